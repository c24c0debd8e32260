/*
 * Reads and writes the T_TY rows of the open meeting. Lists and single items go through the shared
 * recordset (gsSQL, gAdoRst). Saves and deletes go through MeetDb transactions; on any failed step
 * they report the failure with the function's location and return without committing. RowToItem is
 * the one place a result row becomes a TYType, so every load sees the same field mapping. File
 * names pass through StoreShowPath on the way in and UsableShowPath on the way out. Text pages
 * pack their size and background into ty_path as "width,height,background".
 */
#include "projection/mdlTVItem.h"

#include "core/SysPar.h"
#include "core/mdlFile.h"
#include "core/mdlGeneralSub.h"
#include "data/MeetingLimits.h"
#include "data/mdlDb.h"

#include <QDir>
#include <QStringList>

namespace vt
{

namespace
{

// Indexed by TVItemType: position 0 is tvText through 3 for tvFile, which is why GetTypeName and
// GetTypeNo work only on the range 0 to 3.
const char* const kTypeNames[] = {"文  本", "图  片", "多媒体", "文  件"};

// The columns in the order every query and insert uses.
const QString kColumns =
    QStringLiteral("ty_no, ty_name, ty_Type, ty_play, ty_path, ty_bcolor, ty_txt, ty_effect");

// Converts one result row. Numeric columns are narrowed to the field's width, and ty_play is true
// for any nonzero stored value.
TYType RowToItem(const Recordset& rst, int row)
{
    TYType t;
    t.ty_id = int32_t(rst.number(row, QStringLiteral("ty_id")));
    t.ty_no = int16_t(rst.number(row, QStringLiteral("ty_no")));
    t.ty_name = rst.text(row, QStringLiteral("ty_name"));
    t.ty_Type = int16_t(rst.number(row, QStringLiteral("ty_Type")));
    t.ty_play = rst.number(row, QStringLiteral("ty_play")) != 0;
    t.ty_path = rst.text(row, QStringLiteral("ty_path"));
    t.ty_bcolor = int32_t(rst.number(row, QStringLiteral("ty_bcolor")));
    t.ty_txt = rst.text(row, QStringLiteral("ty_txt"));
    t.ty_effect = int16_t(rst.number(row, QStringLiteral("ty_effect")));
    return t;
}

// True only when the shared connection exists and is open; the writers check it first so they
// never start a transaction on a closed database.
bool ConnReady()
{
    return gAdoConn && gAdoConn->isOpen();
}

// The projection folder with a trailing separator added, the base every stored relative name is
// resolved against.
QString ShowBase()
{
    return AddBackslash(gSysPath.ShowFile);
}

// Reports a database failure under the given location, taking the connection's own error text, or
// a fixed message when there is no connection object at all.
void ReportDb(const QString& location)
{
    ShowErr(location, gAdoConn ? gAdoConn->error() : QStringLiteral("数据库未打开"), true, true);
}

} // namespace

// Out-of-range values such as -1 or 4 give an empty string rather than reading past the table.
QString GetTypeName(int16_t type)
{
    if (type < 0 || type > 3)
        return QString();
    return QString::fromUtf8(kTypeNames[type]);
}

// Compares against the table in order and returns the first exact match, so the spacing inside the
// texts must match too.
int16_t GetTypeNo(const QString& name)
{
    for (int16_t i = 0; i < 4; ++i) {
        if (name == QString::fromUtf8(kTypeNames[i]))
            return i;
    }
    return -1;
}

bool LoadTYList(std::vector<TYType>& items, bool playOnly)
{
    // The list is cleared first, so on failure the caller gets an empty list, not stale items.
    items.clear();
    gsSQL = playOnly ? QStringLiteral("Select * From T_TY Where ty_play <> 0 Order By ty_no")
                     : QStringLiteral("Select * From T_TY order by ty_no");
    if (!OpenAdoRst(gsSQL)) {
        // The recordset is closed on both paths so the shared gAdoRst is free for the next query.
        CloseAdoRst();
        return false;
    }
    for (int r = 0; r < gAdoRst.count(); ++r)
        items.push_back(RowToItem(gAdoRst, r));
    CloseAdoRst();
    return true;
}

std::optional<TYType> LoadTYItem(int32_t id, bool* failed)
{
    // *failed separates a query that could not run (true) from an id with no row (false, with
    // nullopt).
    if (failed)
        *failed = false;
    gsSQL = QStringLiteral("Select * From T_TY Where ty_id =?");
    if (!OpenAdoRst(gsSQL, {id})) {
        if (failed)
            *failed = true;
        CloseAdoRst();
        return std::nullopt;
    }
    std::optional<TYType> item;
    if (gAdoRst.count() > 0)
        item = RowToItem(gAdoRst, 0);
    CloseAdoRst();
    return item;
}

bool SaveTYItem(TYType& item, bool addNew)
{
    if (!ConnReady()) {
        ReportDb(QStringLiteral("mdlTVItem_SaveTYItem"));
        return false;
    }
    SqliteDb& db = MeetDb();
    SqliteDb::Transaction tx(db);
    if (!tx.started()) {
        ReportDb(QStringLiteral("mdlTVItem_SaveTYItem"));
        return false;
    }
    // Text pages keep ty_path exactly as built (the width,height,background form), while other
    // kinds store the file name by StoreShowPath; ty_effect is always written as 0.
    const QString stored = item.ty_Type == tvText ? item.ty_path : StoreShowPath(item.ty_path);
    const QVariantList values{item.ty_no, item.ty_name, item.ty_Type, item.ty_play ? 1 : 0, stored,
                              item.ty_bcolor, item.ty_txt, 0};
    // Without addNew, the row's existence is checked inside the transaction: a count of 0 means
    // the row was deleted meanwhile, so the item is inserted again and gets a new id.
    bool insert = addNew;
    if (!insert) {
        SqlStatement q = db.prepare(QStringLiteral("Select Count(*) From T_TY Where ty_id=?"));
        if (!q.isValid() || !q.bind(1, item.ty_id) || !q.next()) {
            ReportDb(QStringLiteral("mdlTVItem_SaveTYItem"));
            return false;
        }
        insert = q.int64(0) == 0;
    }
    if (insert) {
        // A new row first needs room under the projection row limit; a false answer leaves without
        // committing and without a report here.
        if (!RoomForOneMore(kProjectionRows))
            return false;
        gsSQL = QStringLiteral("Insert Into T_TY (") + kColumns + QStringLiteral(") Values (?,?,?,?,?,?,?,?)");
        // The insert must touch exactly one row; the new id is read back into item so later saves
        // update that row.
        if (db.execute(gsSQL, values) != 1) {
            ReportDb(QStringLiteral("mdlTVItem_SaveTYItem"));
            return false;
        }
        item.ty_id = int32_t(db.lastInsertId());
    } else {
        gsSQL = QStringLiteral("Update T_TY Set ty_no=?, ty_name=?, ty_Type=?, ty_play=?, ty_path=?, "
                               "ty_bcolor=?, ty_txt=?, ty_effect=? Where ty_id=?");
        QVariantList v = values;
        v << item.ty_id;
        // An update that matches no rows is not a failure here; only a negative result is.
        if (db.execute(gsSQL, v) < 0) {
            ReportDb(QStringLiteral("mdlTVItem_SaveTYItem"));
            return false;
        }
    }
    if (!tx.commit()) {
        ReportDb(QStringLiteral("mdlTVItem_SaveTYItem"));
        return false;
    }
    // Mirrors the 0 written to ty_effect, so the item in memory matches its row.
    item.ty_effect = 0;
    return true;
}

bool DeleteTYItem(int32_t id, int16_t row)
{
    if (!ConnReady()) {
        ReportDb(QStringLiteral("mdlTVItem_DeleteTYItem"));
        return false;
    }
    SqliteDb& db = MeetDb();
    SqliteDb::Transaction tx(db);
    if (!tx.started()) {
        ReportDb(QStringLiteral("mdlTVItem_DeleteTYItem"));
        return false;
    }
    gsSQL = QStringLiteral("Delete From T_TY Where ty_id=?");
    if (db.execute(gsSQL, {id}) < 0) {
        ReportDb(QStringLiteral("mdlTVItem_DeleteTYItem"));
        return false;
    }
    // The rows from the deleted one on take row, row + 1, ... in their order;
    // a failure here undoes the delete too, so the numbers never have a gap.
    std::vector<int64_t> ids;
    {
        // The ids are collected first and renumbered after the query finishes; ordering by ty_id
        // as well fixes the order of rows sharing a number. Example: deleting row 3 of 5 leaves
        // rows numbered 4 and 5, which become 3 and 4.
        SqlStatement q = db.prepare(QStringLiteral("Select ty_id From T_TY Where ty_no>=? Order By ty_no, ty_id"));
        if (!q.isValid() || !q.bind(1, row)) {
            ReportDb(QStringLiteral("mdlTVItem_DeleteTYItem"));
            return false;
        }
        while (q.next())
            ids.push_back(q.int64(0));
        if (q.failed()) {
            ReportDb(QStringLiteral("mdlTVItem_DeleteTYItem"));
            return false;
        }
    }
    int no = row;
    for (int64_t rid : ids) {
        if (db.execute(QStringLiteral("Update T_TY Set ty_no=? Where ty_id=?"), {no++, qint64(rid)}) < 0) {
            ReportDb(QStringLiteral("mdlTVItem_DeleteTYItem"));
            return false;
        }
    }
    if (!tx.commit()) {
        ReportDb(QStringLiteral("mdlTVItem_DeleteTYItem"));
        return false;
    }
    return true;
}

bool SwapTYItems(int32_t id1, int32_t id2)
{
    // ChangeNo is given the table, its number column and its id column.
    return ChangeNo(QStringLiteral("T_TY"), QStringLiteral("ty_no"), QStringLiteral("ty_id"), id1, id2);
}

bool WriteBackTextPage(int32_t id, int32_t bcolor, const QString& txt, const QString& path)
{
    if (!ConnReady())
        return false;
    gsSQL = QStringLiteral("Update T_TY Set ty_bcolor=?, ty_txt=?, ty_path=? Where ty_id=?");
    // Unlike the save, path is written as given; only more than zero rows changed counts as
    // success, so a vanished row gives false.
    return MeetDb().execute(gsSQL, {bcolor, txt, path, id}) > 0;
}

bool UpdateTYPath(int16_t no, const QString& path)
{
    if (!ConnReady())
        return false;
    // The ty_path<>? condition skips a row that already holds path; zero rows updated still
    // succeeds, since only a negative result fails.
    gsSQL = QStringLiteral("Update T_TY Set ty_path=? Where ty_no=? And ty_path<>?");
    return MeetDb().execute(gsSQL, {path, no, path}) >= 0;
}

QString StoreShowPath(const QString& fullPath)
{
    return GetShowFilePath(ShowBase(), fullPath, false);
}

QString UsableShowPath(const QString& stored, bool* refused)
{
    if (refused)
        *refused = false;
    if (stored.isEmpty())
        return QString();
    // Names stored on the old system separate folders with a backslash.
    QString name = stored;
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // Absolute names are returned as they are, without the folder check; only relative ones are
    // resolved against the projection folder and must stay inside it.
    if (IsAbsolutePath(name))
        return name;
    const QString full = GetShowFilePath(ShowBase(), name, true);
    if (!IsInShowFolder(full)) {
        if (refused)
            *refused = true;
        return QString();
    }
    return full;
}

bool IsInShowFolder(const QString& fullPath)
{
    // Both sides are cleaned so ".." parts are resolved before the prefix test. The added '/'
    // keeps a sibling folder whose name merely begins with the folder's name from matching, and
    // the folder itself does not count as inside.
    const QString base = QDir::cleanPath(ShowBase());
    const QString clean = QDir::cleanPath(fullPath);
    return clean.startsWith(base + QLatin1Char('/'));
}

TextPagePath SplitTextPagePath(const QString& path)
{
    TextPagePath p;
    if (path.isEmpty())
        return p;
    // Example: "9600,7200,back.jpg" gives hasSize with 9600 and 7200 and back resolved from
    // back.jpg; "9600" alone gives neither a size nor a background. Numbers that do not parse
    // become 0.
    const QStringList parts = path.split(QLatin1Char(','));
    if (parts.size() >= 2) {
        p.hasSize = true;
        p.width = parts[0].trimmed().toInt();
        p.height = parts[1].trimmed().toInt();
    }
    if (parts.size() >= 3) {
        // A file name may hold commas of its own.
        const QString back = parts.mid(2).join(QLatin1Char(','));
        p.hasBack = !back.isEmpty();
        p.back = UsableShowPath(back, &p.backRefused);
    }
    return p;
}

QString BuildTextPagePath(int32_t width, int32_t height, const QString& backFull)
{
    // The background goes through StoreShowPath, so SplitTextPagePath can resolve it back through
    // UsableShowPath; the result always holds both commas.
    return QString::number(width) + QLatin1Char(',') + QString::number(height) + QLatin1Char(',') +
           StoreShowPath(backFull);
}

} // namespace vt
