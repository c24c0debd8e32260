#pragma once
// The rows of one query, read in full when it is opened: the shared
// recordset of each database holds one of these between an open and a close.
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <cstdint>
#include <vector>

namespace vt
{

class SqliteDb;

struct Recordset {
    QStringList fields;
    std::vector<QVariantList> rows;

    int count() const { return static_cast<int>(rows.size()); }
    bool isEmpty() const { return rows.empty(); }
    void clear();
    // Column of a field name, compared without case; -1 when absent.
    int field(const QString& name) const;
    QVariant value(int row, const QString& name) const;
    // A null or missing value reads as the empty text.
    QString text(int row, const QString& name) const;
    // The numeric value read leniently: a number as it is, a text by its
    // leading numeric part, anything else 0.
    double number(int row, const QString& name) const;

    // Runs a query with bound values on db and keeps every row. False with
    // *error (and *code) set when it cannot be prepared or read.
    bool load(SqliteDb& db, const QString& sql, const QVariantList& values, QString* error, int* code,
              QString* detail = nullptr);
};

// The shared-recordset open of both databases: runs the query into rst and
// sets count to its rows. On an error count is -1, rst is emptied and a box
// titled with the location shows the error and the SQL text.
bool OpenRecordset(SqliteDb& db, Recordset& rst, int32_t& count, const QString& sql,
                   const QVariantList& values, const QString& location);

} // namespace vt
