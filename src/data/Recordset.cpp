/*
 * Keeps every row of one query in memory. load() prepares and binds through SqliteDb, copies the
 * column names, then steps the statement and copies each value. value(), text() and number() find
 * a column by name and read one cell. OpenRecordset wraps load() so that a failure shows a box or
 * logs, and the count comes back as -1.
 */
#include "data/Recordset.h"

#include "core/GeneralHelpers.h"
#include "core/MsgBox.h"
#include "core/mdlGeneralSub.h"
#include "data/SqliteDb.h"

namespace vt
{

void Recordset::clear()
{
    fields.clear();
    rows.clear();
}

// A linear scan: with duplicate column names, the first one wins.
int Recordset::field(const QString& name) const
{
    for (int i = 0; i < fields.size(); ++i) {
        if (fields.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QVariant Recordset::value(int row, const QString& name) const
{
    const int c = field(name);
    // An out-of-range row or an unknown field gives an invalid QVariant, so text() reads it as ""
    // and number() as 0.
    if (row < 0 || row >= count() || c < 0)
        return {};
    return rows[static_cast<size_t>(row)].value(c);
}

QString Recordset::text(int row, const QString& name) const
{
    const QVariant v = value(row, name);
    return v.isValid() ? v.toString() : QString();
}

double Recordset::number(int row, const QString& name) const
{
    const QVariant v = value(row, name);
    switch (v.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::Double:
        return v.toDouble();
    case QMetaType::QString:
        return LeadingNumber(v.toString());
    default:
        return 0;
    }
}

bool Recordset::load(SqliteDb& db, const QString& sql, const QVariantList& values, QString* error, int* code,
                     QString* detail)
{
    // Cleared first, so a failed load never leaves rows from the previous query.
    clear();
    SqlStatement st = db.prepare(sql);
    // error and code are written without a null check and must point somewhere; only detail may be
    // null.
    if (!st.isValid() || !st.bindAll(values)) {
        *error = st.error();
        *code = st.errorCode();
        if (detail)
            *detail = st.errorDetail();
        return false;
    }
    const int n = st.columnCount();
    for (int i = 0; i < n; ++i)
        fields << st.columnName(i);
    while (st.next()) {
        QVariantList row;
        row.reserve(n);
        for (int i = 0; i < n; ++i)
            row << st.value(i);
        rows.push_back(std::move(row));
    }
    // A step error ends the loop like the last row does; failed() tells the two apart, and the
    // partial rows are dropped.
    if (st.failed()) {
        *error = st.error();
        *code = st.errorCode();
        if (detail)
            *detail = st.errorDetail();
        clear();
        return false;
    }
    return true;
}

bool OpenRecordset(SqliteDb& db, Recordset& rst, int32_t& count, const QString& sql,
                   const QVariantList& values, const QString& location)
{
    QString err, detail;
    int code = 0;
    if (!rst.load(db, sql, values, &err, &code, &detail)) {
        // -1 keeps a failure apart from an empty result, whose count is 0.
        count = -1;
        rst.clear();
        // A cause the operator can act on is told in plain words; the number
        // and SQLite's text go to the log.
        if (!detail.isEmpty()) {
            SetLastError(code, err, location, detail);
            ShowErr(location, QString());
            return false;
        }
        MsgBox(QStringLiteral("错误") + QString::number(code) + QStringLiteral("，") + err +
                   QStringLiteral("\n") + QStringLiteral("SQL语句：\"") + sql + QStringLiteral("\""),
               vbInformation, location);
        rst.clear();
        return false;
    }
    count = rst.count();
    return true;
}

} // namespace vt
