/*
 * Keeps the keypad download state of every seat for one run and persists that run's result. The
 * states sit in a flat 1-based grid sized to the seat map when the object is built. A hash maps
 * each key tag to the first real seat that carries it, and it is rebuilt before any step that
 * looks seats up by tag. BuildKeyList and Send hand the keypad list and the table data to the SDK,
 * whose download events then reach SetSeatFlashState, which keeps the success count in step.
 * SaveRecord and LoadRecord write the result under the record folder and read it back.
 */
#include "seating/devices/FlashRun.h"

#include "core/Clock.h"
#include "core/CodePage.h"
#include "core/GeneralHelpers.h"
#include "core/SysPar.h"
#include "core/mdlFile.h"
#include "core/mdlIniFile.h"
#include "core/mdlSys.h"
#include "data/mdlFlashTable.h"
#include "data/mdlKeyTable.h"
#include "data/mdlMeetMap.h"
#include "data/mdlScanList.h"
#include "links/frmSDK.h"
#include "links/sdk/BaseConnection.h"
#include "links/sdk/SdkObjects.h"

#include <QFile>
#include <QFileInfo>
#include <QVariantList>

namespace vt {

// The dimensions are fixed here, but isRealSeat still reads the live map, so a cell that has
// stopped being a seat is skipped.
FlashRun::FlashRun() : rows_(gtSeatMap.rows()), cols_(gtSeatMap.cols())
{
    // Row 0 and column 0 are allocated but unused, so a cell sits at row*(cols+1)+col. For
    // example, 3 rows by 4 columns allocate 4*5=20 slots, and seat (2,3) is slot 13.
    states_.assign(size_t(rows_ + 1) * size_t(cols_ + 1), fsCleared);
    RebuildIndex();
}

bool FlashRun::isRealSeat(int row, int col) const
{
    // A cell counts only if it is inside this run's grid, inside the current map, and marked as a
    // seat.
    return inside(row, col) && gtSeatMap.contains(row, col) && gtSeatMap(row, col).lSeatState == ssSeat;
}

void FlashRun::RebuildIndex()
{
    // The index is rebuilt from nothing because the tags shown on seats can change between builds.
    seatOfTag_.clear();
    seatOfTag_.reserve(rows_ * cols_);
    for (int r = 1; r <= rows_; ++r)
        for (int c = 1; c <= cols_; ++c)
            if (isRealSeat(r, c)) {
                const QString tag = GetSeatKeyTag(int16_t(r), int16_t(c));
                // With a duplicated tag, the first seat in row-major order wins, and later seats
                // with that tag cannot be reached by tag. The point stores the column as x and the
                // row as y.
                if (!seatOfTag_.contains(tag))
                    seatOfTag_.insert(tag, QPoint(c, r));
            }
}

int32_t FlashRun::state(int row, int col) const
{
    // Cells outside the grid read as cleared instead of indexing outside the vector.
    return inside(row, col) ? states_[size_t(row) * size_t(cols_ + 1) + size_t(col)] : fsCleared;
}

std::optional<QPoint> FlashRun::ClearFlashStates(const QString& keyTag)
{
    // An empty tag clears the whole map. The count can be zeroed directly because only real seats
    // are ever set to flashed.
    if (keyTag.isEmpty()) {
        for (int r = 1; r <= rows_; ++r)
            for (int c = 1; c <= cols_; ++c)
                if (isRealSeat(r, c))
                    at(r, c) = fsCleared;
        succ_ = 0;
        return std::nullopt;
    }
    // Going through SetSeatFlashState lets the count drop by one when the seat was flashed.
    RebuildIndex();
    return SetSeatFlashState(keyTag, fsCleared);
}

void FlashRun::ResetUnflashedStates()
{
    // Failed, answered and timed-out seats return to cleared. Flashed seats are untouched, so the
    // success count stays valid.
    for (int r = 1; r <= rows_; ++r)
        for (int c = 1; c <= cols_; ++c)
            if (isRealSeat(r, c) && at(r, c) != fsFlashed)
                at(r, c) = fsCleared;
}

QString FlashRun::GetFirstUnflashedKeyTag() const
{
    for (int r = 1; r <= rows_; ++r)
        for (int c = 1; c <= cols_; ++c)
            if (isRealSeat(r, c) && state(r, c) != fsFlashed)
                return GetSeatKeyTag(int16_t(r), int16_t(c));
    return QString();
}

std::optional<QPoint> FlashRun::SetSeatFlashState(const QString& keyTag, int32_t newState)
{
    const auto it = seatOfTag_.constFind(keyTag);
    // The seat is checked again because the map may have changed since the index was built.
    if (it == seatOfTag_.cend() || !isRealSeat(it->y(), it->x()))
        return std::nullopt;
    int32_t& s = at(it->y(), it->x());
    // The count moves only on transitions into or out of flashed. Flashed to -1 subtracts one,
    // answered to flashed adds one, and flashed to flashed leaves it unchanged.
    if (s == fsFlashed && newState != fsFlashed)
        --succ_;
    else if (s != fsFlashed && newState == fsFlashed)
        ++succ_;
    s = newState;
    return *it;
}

bool FlashRun::GetUnflashedList(std::vector<int16_t>& list) const
{
    // Every cell in the grid is counted, seat or not. An untouched 2×3 map gives 6.
    size_t n = 0;
    for (int r = 1; r <= rows_; ++r)
        for (int c = 1; c <= cols_; ++c)
            n += state(r, c) == fsCleared;
    // Only the size of the list carries meaning; its entries are all zero.
    list.assign(n, 0);
    return n > 0;
}

QString FlashRun::SwapSlashCr(const QString& text, bool toCr)
{
    QString out = text;
    // replace works in place on the copy, so the caller's text is unchanged.
    return toCr ? out.replace(QLatin1Char('/'), QLatin1Char('\r'))
                : out.replace(QLatin1Char('\r'), QLatin1Char('/'));
}

QString FlashRun::BuildKeyList(bool unflashedOnly, const QString& target)
{
    // The index is refreshed so that download events of this run find their seats by the current
    // tags.
    RebuildIndex();
    QStringList tags;
    // The options take precedence in order: unflashedOnly first, then target, then the whole
    // keypad table.
    if (unflashedOnly) {
        for (int r = 1; r <= rows_; ++r)
            for (int c = 1; c <= cols_; ++c)
                if (isRealSeat(r, c) && at(r, c) != fsFlashed)
                    tags << GetSeatKeyTag(int16_t(r), int16_t(c));
    } else if (!target.isEmpty()) {
        return target;
    } else {
        IniScanKey(0, 0);
        // The loop starts at 1, so the last usable index is size-1. With giKeyCount 50 and 41
        // entries, tags 1 to 40 are sent.
        const int n = std::min<int>(giKeyCount, int(gtKey.size()) - 1);
        tags.reserve(n);
        for (int i = 1; i <= n; ++i)
            tags << gtKey[size_t(i)].sKeyTag;
    }
    // With no tags this returns an empty string.
    return tags.join(QLatin1Char(','));
}

bool FlashRun::Send(int32_t kind, const QString& keyList)
{
    frmSDK* host = frmSDK::instance();
    QString refused;
    // For election with keyboard type 1, the election ini file is downloaded as a file, without a
    // table.
    if (kind == ftElection && gSysPar.keyboardtype == 1) {
        refused = host->fileDownload()->DownloadFile(keyList, gSysPath.ElectionIni);
    } else if (kind == ftElection || kind == ftBatchVote) {
        LoadFlashFile(kind);
        FlashPack pack;
        // A false result means no data to send, so no SDK call is made.
        if (!IniFlashMorePack(kind, pack))
            return false;
        QVariantList table;
        table.reserve(pack.texts.size());
        // An election row is the bare text. A batch-vote row is a pair of rule code and text, and
        // value() gives an empty code when the codes list is shorter.
        for (qsizetype i = 0; i < pack.texts.size(); ++i) {
            if (kind == ftElection)
                table << pack.texts[i];
            else
                table << QVariant(QVariantList{pack.ruleCodes.value(i), pack.texts[i]});
        }
        ListScan* obj = kind == ftElection ? static_cast<ListScan*>(host->election())
                                           : static_cast<ListScan*>(host->batchVote());
        refused =
            IsSeatShowKeyTag() ? obj->DownloadListSN(keyList, table) : obj->DownloadList(keyList, table);
    } else {
        // Any other kind returns false without calling the SDK.
        return false;
    }
    // A non-empty string from the SDK is its refusal, and it becomes the exception text.
    if (!refused.isEmpty())
        throw FlashRunError(refused.toStdString());
    return true;
}

QString FlashRun::StatusText(const QString& keyTag, const QString& status)
{
    QString text = status;
    // Only these four status words are translated; any other passes through unchanged.
    if (text == QLatin1String("BEGIN"))
        text = QStringLiteral("开始");
    else if (text == QLatin1String("STOP"))
        text = QStringLiteral("停止");
    else if (text == QLatin1String("FAIL"))
        text = QStringLiteral("失败");
    else if (text == QLatin1String("END"))
        text = QStringLiteral("结束");
    // Tag "0" gives the bare text. Tag 12 with END gives 键盘12 - 结束.
    if (keyTag != QLatin1String("0"))
        text = QStringLiteral("键盘") + keyTag + QStringLiteral(" - ") + text;
    return text;
}

namespace {

// The paths of one kind's record, derived from its table file.
struct RecordFiles {
    QString table;   // the table file of the kind
    QString copy;    // its copy in Record/File
    QString keys;    // the succeeded keypads in Record/Key
    QString section; // the kind's section of Flash.ini
};

std::optional<RecordFiles> FilesOf(int32_t kind)
{
    // Only the election and batch-vote kinds have a record.
    if (kind != ftElection && kind != ftBatchVote)
        return std::nullopt;
    RecordFiles f;
    QString recordPath;
    GetFlashFileInfo(kind, f.table, recordPath, f.section);
    // The copy and the key list share the table's file name, so each kind keeps its own record
    // files.
    const QString name = GetFileName(f.table, true);
    f.copy = gSysPath.FlashRecordFile + name;
    f.keys = gSysPath.FlashRecordKey + name;
    return f;
}

// This counts seats on the live map, which may differ in size from a run built earlier.
int RealSeatCount()
{
    int n = 0;
    for (int r = 1; r <= gtSeatMap.rows(); ++r)
        for (int c = 1; c <= gtSeatMap.cols(); ++c)
            if (gtSeatMap(r, c).lSeatState == ssSeat)
                ++n;
    return n;
}

// Turns a failed step into a FlashRunError carrying the given description.
void Need(bool ok, const QString& what)
{
    if (!ok)
        throw FlashRunError(what.toStdString());
}

} // namespace

void FlashRun::SaveRecord(int32_t kind, QString& time, QString& key) const
{
    const std::optional<RecordFiles> f = FilesOf(kind);
    // An invalid kind throws before any file is touched.
    Need(f.has_value(), QStringLiteral("下载类型无效"));
    // The folders are shipped with the program; a missing one is a broken installation.
    for (const QString& dir :
         {QFileInfo(gSysPath.FlashRecord).path(), gSysPath.FlashRecordFile, gSysPath.FlashRecordKey})
        Need(ExistFolder(dir), QStringLiteral("路径未找到: ") + dir);
    // One timestamp is both written and returned.
    time = FormatDateStyle(Clock::now(), dsDateTime);
    const QString& ini = gSysPath.FlashRecord;
    // The steps run in order: ini entries, table copy, key list, count. A throw partway leaves the
    // earlier writes in place.
    Need(SetIniKeys({{f->section, QStringLiteral("keyboardtype"), QString::number(gSysPar.keyboardtype)},
                     {f->section, QStringLiteral("flashtime"), time}},
                    ini),
         QStringLiteral("不能写入 ") + ini);
    Need(CopyFileTo(f->table, f->copy), QStringLiteral("不能复制 ") + f->table);

    QStringList tags;
    for (int r = 1; r <= rows_; ++r)
        for (int c = 1; c <= cols_; ++c)
            if (isRealSeat(r, c) && state(r, c) == fsFlashed)
                tags << GetSeatKeyTag(int16_t(r), int16_t(c));
    // The key list is written in GBK, one tag per CRLF line, with a final CRLF. An empty list
    // writes just CRLF.
    QByteArray data = CodePage::ToGbk(tags.join(QStringLiteral("\r\n")));
    data += "\r\n";
    QString why;
    Need(SaveFileWhole(f->keys, data, &why),
         QStringLiteral("不能写入 ") + f->keys + QStringLiteral("：") + why);
    // For example, 38 succeeded keypads out of 40 seats give "38/40".
    key = QString::number(tags.size()) + QLatin1Char('/') + QString::number(RealSeatCount());
    Need(SetIniKey(f->section, QStringLiteral("flashkey"), key, ini), QStringLiteral("不能写入 ") + ini);
}

bool FlashRun::LoadRecord(int32_t kind, QString& time, QString& key, std::vector<QPoint>& flashed)
{
    // The list is emptied first, so every false return leaves it empty.
    flashed.clear();
    const std::optional<RecordFiles> f = FilesOf(kind);
    if (!f)
        return false;
    const QString& ini = gSysPath.FlashRecord;
    const QString model = GetIniKey(f->section, QStringLiteral("keyboardtype"), ini).trimmed();
    bool ok = false;
    const int stored = model.toInt(&ok);
    // The record is valid only when its stored model parses and equals the current keyboard type.
    if (!ok || stored != gSysPar.keyboardtype)
        return false;
    // A table that has changed since the copy was made invalidates the record.
    if (!CompareFile(f->table, f->copy))
        return false;
    time = GetIniKey(f->section, QStringLiteral("flashtime"), ini);
    key = GetIniKey(f->section, QStringLiteral("flashkey"), ini);
    QFile in(f->keys);
    // A missing key list still returns true, just without any seats.
    if (in.open(QIODevice::ReadOnly)) {
        RebuildIndex();
        // Splitting on LF and then dropping CR accepts both CRLF and LF files.
        const QStringList lines = CodePage::FromGbk(in.readAll()).split(QLatin1Char('\n'));
        for (QString line : lines) {
            line.remove(QLatin1Char('\r'));
            if (line.isEmpty())
                continue;
            // Unknown tags are skipped. States set earlier are not cleared, and each newly flashed
            // seat raises the success count.
            if (std::optional<QPoint> cell = SetSeatFlashState(line, fsFlashed))
                flashed.push_back(*cell);
        }
    }
    return true;
}

} // namespace vt
