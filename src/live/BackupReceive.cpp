#include "live/BackupReceive.h"

#include "core/MsgBox.h"
#include "core/OpenMeetingRecord.h"
#include "core/SysPar.h"
#include "core/mdlFile.h"
#include "core/mdlGeneralSub.h"
#include "core/mdlIniFile.h"
#include "core/mdlString.h"
#include "core/mdlSys.h"
#include "data/DbFileCheck.h"
#include "data/MeetingLimits.h"
#include "data/ReplaceLock.h"
#include "data/mdlAgendaItem.h"
#include "data/mdlDb.h"
#include "data/mdlDbPrivate.h"
#include "data/mdlFlowPar.h"
#include "data/mdlSysDB.h"
#include "links/BackupMessages.h"
#include "links/KeypadEventRouting.h"
#include "links/net/SocketServer.h"
#include "live/ReceivedFile.h"
#include "shell/mdlMeetFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QRegularExpression>
#include <QScopeGuard>
#include <algorithm>
#include <climits>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <tuple>
#include <utility>
#include <unistd.h>

namespace vt
{

namespace
{
QPointer<BackupReceiver> gReceiver;

void Log(const QString& text)
{
    KeypadEventRouting::AddRecvLog(text);
}

// A push that fails its checks: in the window's log and the program's log.
bool Refuse(const QString& what, const QString& why)
{
    Log(what + QStringLiteral("：") + why);
    ShowErr(QStringLiteral("BackupReceiver"), what + QStringLiteral(": ") + why, false, true);
    return false;
}

// Runs a write into a database of this machine, through the connection `db`.
// Whether the database took it; else why, in the operator's words: the
// database's own words for this failure, or `otherwise` when it gave none.
bool WrittenInto(SqliteDb* db, const std::function<bool()>& write, const QString& otherwise, QString* why)
{
    if (db)
        db->clearError();
    if (write())
        return true;
    *why = db && !db->error().isEmpty() ? db->error() : otherwise;
    return false;
}

// Decimal digits with an optional minus sign, within the range; nothing else.
std::optional<int> StrictInt(const QString& text, int lo, int hi)
{
    // Anchored at the very end: "5\n" is no number here.
    static const QRegularExpression re(QRegularExpression::anchoredPattern(QStringLiteral("-?[0-9]{1,9}")));
    if (!re.match(text).hasMatch())
        return std::nullopt;
    const int v = text.toInt();
    if (v < lo || v > hi)
        return std::nullopt;
    return v;
}

bool HasControl(const QString& text)
{
    for (const QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return true;
    return false;
}

// A name from the link as it may be shown: control characters as "?", at most 80 characters.
QString Printable(QString text)
{
    text.truncate(80);
    for (QChar& c : text)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            c = QLatin1Char('?');
    return text;
}

// A literal IPv4 or IPv6 address (never a name to look up), or empty.
bool IsAddressOrEmpty(const QString& text)
{
    if (text.isEmpty())
        return true;
    QHostAddress a;
    return text == text.trimmed() && a.setAddress(text);
}

// The stored form of a sign-in time or result date: "YYYY-MM-DD  HH:MM:SS", or empty.
bool IsStoredDateOrEmpty(const QString& text)
{
    static const QRegularExpression re(QRegularExpression::anchoredPattern(
        QStringLiteral("[0-9]{4}-[0-9]{2}-[0-9]{2}  [0-9]{2}:[0-9]{2}:[0-9]{2}")));
    return text.isEmpty() || re.match(text).hasMatch();
}

bool ReplaceFile(const QString& from, const QString& to, QString* why)
{
    std::error_code ec;
    std::filesystem::rename(QFile::encodeName(from).toStdString(), QFile::encodeName(to).toStdString(), ec);
    if (ec && why)
        *why = SystemFailureWords(ec.value());
    return !ec;
}

// A second name for the file (a link; a copy where the file system has none),
// so that it outlives a rename over its own name.
bool SecondName(const QString& file, const QString& name, QString* why)
{
    if (::link(QFile::encodeName(file).constData(), QFile::encodeName(name).constData()) == 0)
        return true;
    // A copy cut short would pass for the file: it is written under a name of its own first.
    const QString part = name + QStringLiteral(".vtcopy");
    QFile::remove(part);
    if (CopyFileTo(file, part, why) && ReplaceFile(part, name, why))
        return true;
    QFile::remove(part);
    return false;
}

bool SameBytes(const QString& a, const QString& b)
{
    QFile fa(a), fb(b);
    if (fa.size() != fb.size() || !fa.open(QIODevice::ReadOnly) || !fb.open(QIODevice::ReadOnly))
        return false;
    constexpr qint64 kChunk = 1 << 16;
    while (!fa.atEnd())
        if (fa.read(kChunk) != fb.read(kChunk))
            return false;
    return true;
}

// A free name beside the meeting file place for a file kept in its stead:
// "<name>.被替换-<date and time>[-n].<ext>", with no logs nor mark of that
// name. The kept name takes its mark, its log and the copies of both on their
// way beside it: a name too long for them is cut short (FitName).
QString KeptNameBeside(const QString& place)
{
    const QFileInfo fi(place);
    const QString middle = QStringLiteral(".被替换-") +
                           QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddhhmmss"));
    const QString ext = fi.suffix().isEmpty() ? QString() : QLatin1Char('.') + fi.suffix();
    const int room = LongestNameIn(fi.absolutePath()) -
                     std::max<int>(QFile::encodeName(UntoldMarkOf(QString())).size(),
                                   QFile::encodeName(QStringLiteral("-wal.vtcopy")).size());
    const auto keptName = [&](int n) {
        return fi.path() + QLatin1Char('/') +
               FitName(fi.completeBaseName(),
                       middle + (n > 1 ? QLatin1Char('-') + QString::number(n) : QString()) + ext, room);
    };
    QString aside = keptName(1);
    for (int n = 2; !NameFreeWithLogs(aside) || QFile::exists(UntoldMarkOf(aside)); ++n)
        aside = keptName(n);
    return aside;
}

// Keeps the meeting file that a received one is about to replace beside it
// under a dated name (with its write-ahead log, which holds committed
// results), as a second name of the file: it never leaves its place. Before
// the name is made, named(name) is called with it. The name it got; empty
// when there was nothing to keep (no file, or the same bytes as the received
// one); nullopt, with why, when it could not be kept.
std::optional<QString> SetAsideReplaced(const QString& place, const QString& received, QString* why,
                                        const std::function<void(const QString&)>& named)
{
    const QFileInfo fi(place);
    const QString wal = place + QStringLiteral("-wal");
    if (!fi.exists())
        return QString();
    if (!QFile::exists(wal) && SameBytes(place, received))
        return QString();
    const QString aside = KeptNameBeside(place);
    named(aside);
    if (!SecondName(place, aside, why))
        return std::nullopt;
    if (QFile::exists(wal) && !SecondName(wal, aside + QStringLiteral("-wal"), why)) {
        QFile::remove(aside);
        return std::nullopt;
    }
    return aside;
}

// The replacement did not happen: the live file, still in its place, gets its
// log back, and the kept name goes.
void DropAside(const QString& aside, const QString& place)
{
    if (QFile::exists(aside + QStringLiteral("-wal")) && !QFile::exists(place + QStringLiteral("-wal")))
        ReplaceFile(aside + QStringLiteral("-wal"), place + QStringLiteral("-wal"), nullptr);
    QFile::remove(aside + QStringLiteral("-wal"));
    QFile::remove(aside);
    QFile::remove(UntoldMarkOf(aside));
}

// Marks the kept file as not yet told: the live file's name and what the kept
// one holds, written whole. False, logged, when the disk does not take it.
bool MarkUntold(const QString& aside, const QString& place, const KeptHoldings& holds)
{
    QString why;
    const QByteArray text = (QFileInfo(place).fileName() + QLatin1Char('\n') + BuildKeptHoldings(holds) +
                             QLatin1Char('\n'))
                                .toUtf8();
    if (SaveFileWhole(UntoldMarkOf(aside), text, &why))
        return true;
    ShowErr(QStringLiteral("DoRecvSendFile"),
            QStringLiteral("无法记下 %1 尚未告知主控机（%2）：若本机在告知前停止，下次启动不会再提起它")
                .arg(QFileInfo(aside).fileName(), why),
            false, true);
    return false;
}

// The records of a meeting file that only a vote or a sign-in makes.
struct MeetRecords {
    std::map<qint64, ItemResult> results;                                         // voted items by ya_id
    std::map<qint64, int> itemNo;                                                 // ya_no by ya_id
    std::map<qint64, QString> signs;                                              // signed-in delegates by ry_id
    std::map<qint64, std::set<std::tuple<qint64, QString, QString>>> answers;     // by ya_id: ry_id, key, time
};

// The records, or nullopt with why in the operator's words.
std::optional<MeetRecords> ReadRecordsFrom(SqliteDb& db, QString* why)
{
    MeetRecords out;
    SqlStatement ya =
        db.prepare(QStringLiteral("Select ya_id, ya_state, ya_result, ya_date, ya_no From T_YA"));
    while (ya.isValid() && ya.next()) {
        ItemResult r{int(ya.int64(1)), ya.text(2), ya.text(3)};
        if (r.state != 0 || !r.result.isEmpty()) {
            out.results[ya.int64(0)] = r;
            out.itemNo[ya.int64(0)] = int(ya.int64(4));
        }
    }
    SqlStatement ry = db.prepare(QStringLiteral("Select ry_id, ry_signtime From T_RY Where ry_signtime<>''"));
    while (ry.isValid() && ry.next())
        out.signs[ry.int64(0)] = ry.text(1);
    SqlStatement aj = db.prepare(QStringLiteral("Select ya_id, ry_id, aj_key, aj_time From T_AJ"));
    while (aj.isValid() && aj.next())
        out.answers[aj.int64(0)].emplace(aj.int64(1), aj.text(2), aj.text(3));
    for (const SqlStatement* st : {&ya, &ry, &aj}) {
        if (!st->isValid() || st->failed()) {
            *why = st->error().isEmpty() ? db.error() : st->error();
            return std::nullopt;
        }
    }
    return out;
}

std::optional<MeetRecords> ReadRecords(const QString& file, SqliteDb::Mode mode, QString* why)
{
    SqliteDb db;
    if (!db.open(file, mode)) {
        *why = db.error();
        return std::nullopt;
    }
    return ReadRecordsFrom(db, why);
}

// What the records `mine` hold that `theirs` lack (MeetFileHeldOnlyHere);
// when either could not be read, that, with why (mineWhy, theirsWhy).
HeldOnlyHere HeldOnlyIn(const std::optional<MeetRecords>& mine, const std::optional<MeetRecords>& theirs,
                        const FromMain& fromMain, const CountStates& givenUp, const QString& mineWhy,
                        const QString& theirsWhy)
{
    HeldOnlyHere out;
    if (!mine || !theirs) {
        out.unreadable = true;
        const auto said = [](const QString& what, const QString& why) {
            return why.isEmpty() ? what : what + QStringLiteral("（") + why + QStringLiteral("）");
        };
        out.why = !mine ? said(QStringLiteral("无法读取它"), mineWhy)
                        : said(QStringLiteral("无法读取收到的文件"), theirsWhy);
        return out;
    }
    // A count the main machine's operator gave up is no result held here
    // alone, as it went to this machine (it may hold it from a message or a copy).
    const auto gaveUp = [&](qint64 ya, const ItemResult& r) {
        const auto it = givenUp.results.find(ya);
        return it != givenUp.results.end() && it->second.state == r.state && it->second.result == r.result &&
               it->second.date == r.date;
    };
    // Which of two results of an item is the one to keep cannot be told from
    // the files (a vote run again, or one run here after a takeover): any
    // result not there as it is here counts.
    std::set<int> items;
    for (const auto& [ya, r] : mine->results) {
        const auto it = theirs->results.find(ya);
        const auto said = fromMain.results.find(ya);
        if ((said != fromMain.results.end() && said->second == r) || gaveUp(ya, r))
            continue;
        if (it == theirs->results.end() || !(it->second == r)) {
            ++out.results;
            items.insert(mine->itemNo.at(ya));
        }
    }
    for (const int no : items)
        if (out.resultItems.size() < KeptHoldings::kMaxListed)
            out.resultItems << no;
    // A sign-in counts unless the other file has that delegate signed in at the same time.
    for (const auto& [ry, time] : mine->signs) {
        const auto said = fromMain.signIns.find(ry);
        if (said != fromMain.signIns.end() && said->second == time)
            continue;
        const auto gone = givenUp.signIns.find(ry);
        if (gone != givenUp.signIns.end() && gone->second == time)
            continue;
        const auto there = theirs->signs.find(ry);
        if (there == theirs->signs.end() || there->second != time)
            ++out.signIns;
    }
    // Named answers belong to the vote of the item they were given in: all of
    // an item's count when the other file has another vote of it (or none),
    // however many rows look alike; of the same vote, those it lacks.
    const auto resultOf = [](const MeetRecords& m, qint64 ya) {
        const auto it = m.results.find(ya);
        return it == m.results.end() ? ItemResult{} : it->second;
    };
    for (const auto& [ya, rows] : mine->answers) {
        const auto it = theirs->answers.find(ya);
        const bool sameVote = resultOf(*mine, ya) == resultOf(*theirs, ya);
        for (const auto& row : rows)
            if (!sameVote || it == theirs->answers.end() || !it->second.count(row))
                ++out.answers;
    }
    return out;
}

} // namespace

bool ReadMeetingItems(SqliteDb& db, std::map<qint64, MainsMeetingKnown::Item>* items, int* signIns)
{
    std::map<qint64, MainsMeetingKnown::Item> read;
    SqlStatement ya = db.prepare(
        QStringLiteral("Select ya_id, ya_no, ya_name, ya_rule, ya_state, ya_result, ya_date From T_YA"));
    while (ya.isValid() && ya.next() && read.size() < size_t(kMaxMeetingRows))
        read[ya.int64(0)] = {int(ya.int64(1)), ya.text(2), ya.int64(3) == 1,
                             ItemResult{int(ya.int64(4)), ya.text(5), ya.text(6)}, 0};
    SqlStatement aj = db.prepare(QStringLiteral("Select ya_id, Count(*) From T_AJ Group By ya_id"));
    while (aj.isValid() && aj.next())
        if (const auto it = read.find(aj.int64(0)); it != read.end())
            it->second.answers = int(std::min<qint64>(aj.int64(1), INT_MAX));
    SqlStatement ry = db.prepare(QStringLiteral("Select Count(*) From T_RY Where ry_signtime<>''"));
    if (!ya.isValid() || ya.failed() || !aj.isValid() || aj.failed() || !ry.isValid() || !ry.next())
        return false;
    *items = std::move(read);
    *signIns = int(ry.int64(0));
    return true;
}

namespace
{

// False only when the open meeting surely has no item of that ya_id.
bool ItemExists(qint64 yaId)
{
    if (!gAdoConn || !gAdoConn->isOpen())
        return true;
    SqlStatement st = MeetDb().prepare(QStringLiteral("Select Count(*) From T_YA Where ya_id=?"));
    return !(st.isValid() && st.bindInt(1, yaId) && st.next() && st.int64(0) == 0);
}

bool IsOpenMeeting(const QString& place)
{
    return !sPath.isEmpty() && QFileInfo(sPath).absoluteFilePath() == QFileInfo(place).absoluteFilePath() &&
           gAdoConn && gAdoConn->isOpen();
}

// Writes what the main machine said into a received meeting file that
// differs from it, in one transaction: an item's result (with the named
// answers of the result it replaces, which belong to that one) and each
// delegate's sign-in time. The items written go to *items ("议程3-名称").
bool WriteFromMainInto(const QString& file, const FromMain& fromMain, QStringList* items, bool* signIns,
                       QString* why)
{
    SqliteDb db;
    // The file's own journal mode stays: it is still the file received.
    if (!db.open(file, SqliteDb::Mode::System)) {
        *why = db.error();
        return false;
    }
    SqliteDb::Transaction tx(db);
    bool ok = tx.started();
    SqlStatement st =
        db.prepare(QStringLiteral("Select ya_state, ya_result, ya_date, ya_no, ya_name From T_YA Where ya_id=?"));
    for (auto it = fromMain.results.begin(); ok && it != fromMain.results.end(); ++it) {
        const auto& [id, said] = *it;
        if (!st.isValid() || !st.reset() || !st.bindInt(1, id)) {
            ok = false;
            break;
        }
        if (!st.next()) {
            ok = !st.failed();
            // An item said cleared (deleted there) that this file lacks as well.
            if (ok && fromMain.heldAlready && said == ItemResult{})
                fromMain.heldAlready->results[id] = said;
            continue;
        }
        const ItemResult there{int(st.int64(0)), st.text(1), st.text(2)};
        const QString item = QString::number(st.int64(3)) + QLatin1Char('-') + st.text(4);
        st.reset();
        if (there == said) {
            if (fromMain.heldAlready)
                fromMain.heldAlready->results[id] = said;
            continue;
        }
        ok = db.execute(QStringLiteral("Delete From T_AJ Where ya_id=?"), {id}) >= 0 &&
             db.execute(QStringLiteral("Update T_YA Set ya_state=?, ya_result=?, ya_date=? Where ya_id=?"),
                        {said.state, said.result, said.date, id}) >= 0;
        *items << item;
    }
    *signIns = false;
    SqlStatement ry = db.prepare(QStringLiteral("Select ry_signtime From T_RY Where ry_id=?"));
    for (auto it = fromMain.signIns.begin(); ok && it != fromMain.signIns.end(); ++it) {
        if (!ry.isValid() || !ry.reset() || !ry.bindInt(1, it->first)) {
            ok = false;
            break;
        }
        if (!ry.next()) {
            ok = !ry.failed();
            continue;
        }
        const bool same = ry.text(0) == it->second;
        ry.reset();
        if (same) {
            if (fromMain.heldAlready)
                fromMain.heldAlready->signIns[it->first] = it->second;
            continue;
        }
        const int n = db.execute(QStringLiteral("Update T_RY Set ry_signtime=? Where ry_id=?"),
                                 {it->second, it->first});
        ok = n >= 0;
        *signIns = *signIns || n > 0;
    }
    if (ok && tx.commit())
        return true;
    // The connection's words, or the statement's that failed.
    *why = !db.error().isEmpty()   ? db.error()
           : !st.error().isEmpty() ? st.error()
           : !ry.error().isEmpty() ? ry.error()
                                   : QStringLiteral("收到的会议文件未能写入");
    items->clear();
    *signIns = false;
    return false;
}

// The photo name the delegate with that ry_id has here; "" for none.
QString StoredPhotoOf(const QString& id)
{
    const auto ry = StrictInt(id, 0, INT32_MAX);
    const int16_t idx = ry ? FindVoteManById(*ry) : 0;
    return idx > 0 ? gtVoteMan[size_t(idx)].ry_photo : QString();
}

// A folder between base and place is a link, which could lead out of base.
bool PassesThroughLink(const QString& base, const QString& place)
{
    if (!place.startsWith(base))
        return false;
    const QStringList parts = place.mid(base.size()).split(QLatin1Char('/'));
    QString dir = base;
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
        dir += parts[i];
        if (QFileInfo(dir).isSymLink())
            return true;
        dir += QLatin1Char('/');
    }
    return false;
}

// The file a projection item names: a text page's background, any other item's whole path.
QString ShowItemFile(int type, const QString& path)
{
    if (type != 0)
        return path;
    const QStringList parts = path.split(QLatin1Char(','));
    return parts.size() >= 3 ? parts[2] : QString();
}
} // namespace

bool WriteFromMain(const QString& file, const FromMain& fromMain, QStringList* items, bool* signIns,
                   QString* why)
{
    if (!WriteFromMainInto(file, fromMain, items, signIns, why))
        return false;
    // Only the file itself is moved into place: a log left beside it would be lost.
    if (QFile::exists(file + QStringLiteral("-wal")) || QFile::exists(file + QStringLiteral("-journal"))) {
        *why = QStringLiteral("写入后日志文件未能并入");
        items->clear();
        *signIns = false;
        return false;
    }
    return true;
}

Placing PlaceCheckedFile(const QString& received, const QString& place,
                         const std::function<bool(const QString&)>& isChecked, QString* why)
{
    if (!isChecked(received))
        return Placing::Swapped;
    // The file replaced keeps a second name until the received one is known to
    // be in place; the rename over it is the one step that replaces it, so a
    // stop at any point leaves a live file (start-up drops the second name).
    const bool replacing = QFileInfo::exists(place) || QFileInfo(place).isSymLink();
    QString before = ReplacedAsideName(place);
    if (replacing) {
        // One left by a replacement stopped midway goes only as the live
        // file's twin; any other may be the one sound copy (start-up decides).
        if (QFileInfo::exists(before) && SameFileNoOpen(before, place))
            QFile::remove(before);
        for (int n = 2; QFileInfo::exists(before) || QFileInfo(before).isSymLink(); ++n)
            before = ReplacedAsideName(place, n);
        if (!SecondName(place, before, why))
            return Placing::Failed;
    }
    if (!ReplaceFile(received, place, why)) {
        if (replacing)
            QFile::remove(before);
        return Placing::Failed;
    }
    // Another file took the received one's name in the instant between: the
    // file replaced goes back in one step (or the place is empty again).
    if (!isChecked(place)) {
        if (replacing)
            ReplaceFile(before, place, nullptr);
        else
            ReplaceFile(place, received, nullptr);
        return Placing::Swapped;
    }
    if (replacing)
        QFile::remove(before);
    return Placing::Placed;
}

QString HeldOnlyHere::describe() const
{
    if (unreadable)
        return why.isEmpty() ? QStringLiteral("无法读取它") : why;
    QStringList parts;
    if (results > 0) {
        QStringList nos;
        for (const int no : resultItems)
            nos << QString::number(no);
        parts << QStringLiteral("%1 项结果").arg(results) +
                     (nos.isEmpty() ? QString()
                                    : QStringLiteral("（议程 ") + nos.join(QStringLiteral("、")) +
                                          (nos.size() < results ? QStringLiteral(" 等") : QString()) +
                                          QStringLiteral("）"));
    }
    if (signIns > 0)
        parts << QStringLiteral("%1 个签到").arg(signIns);
    if (answers > 0)
        parts << QStringLiteral("%1 条记名表决").arg(answers);
    return parts.join(QStringLiteral("、"));
}

namespace
{
// What the log says of a kept file, after its name: what it holds that
// `than` lacks, lead by `lead` ("：它有收到的文件没有的1 项结果（议程 5）");
// when it could not be read, that and why, that nothing can be said of what
// it holds, and where it lies; nothing when it holds nothing `than` lacks.
QString KeptSaid(const HeldOnlyHere& h, const QString& kept, const QString& than, const QString& lead)
{
    if (h.unreadable)
        return lead + h.describe() +
               QStringLiteral("，无从得知其中有没有%1没有的结果、签到或记名表决；它在 %2 文件夹中")
                   .arg(than, QDir::toNativeSeparators(QFileInfo(kept).absolutePath()));
    return h.any() ? lead + QStringLiteral("它有%1没有的").arg(than) + h.describe() : QString();
}
} // namespace

HeldOnlyHere MeetFileHeldOnlyHere(const QString& held, const QString& incoming, const FromMain& fromMain,
                                  const CountStates& givenUp)
{
    QString mineWhy, theirsWhy;
    // The held file may have results in its log; reading it as a meeting takes them in.
    const auto mine = ReadRecords(held, SqliteDb::Mode::Meeting, &mineWhy);
    // The incoming one is read as it is, without turning it into a meeting's log mode.
    const auto theirs = ReadRecords(incoming, SqliteDb::Mode::System, &theirsWhy);
    return HeldOnlyIn(mine, theirs, fromMain, givenUp, mineWhy, theirsWhy);
}

bool PointShowItemAt(int no, const QString& place, bool* failed)
{
    if (failed)
        *failed = false;
    if (!gAdoConn || !gAdoConn->isOpen())
        return false;
    // Relative to the projection folder, where every received copy lies.
    const QString stored = GetShowFilePath(gSysPath.ShowFile, place, false);
    SqlStatement st = MeetDb().prepare(QStringLiteral("Select ty_Type, ty_path From T_TY Where ty_no=?"));
    if (!st.isValid() || !st.bind(1, no)) {
        if (failed)
            *failed = true;
        return false;
    }
    bool changed = false;
    std::vector<std::pair<QString, QString>> updates;
    while (st.next()) {
        const int type = int(st.int64(0));
        const QString path = st.text(1);
        QString now = stored;
        if (type == 0) {
            QStringList parts = path.split(QLatin1Char(','));
            if (parts.size() < 3)
                continue;
            parts[2] = stored;
            now = parts.join(QLatin1Char(','));
        }
        if (now != path)
            updates.emplace_back(path, now);
    }
    for (const auto& [before, after] : updates) {
        const int n = MeetDb().execute(
            QStringLiteral("Update T_TY Set ty_path=? Where ty_no=? And ty_path=?"), {after, no, before});
        if (n < 0 && failed)
            *failed = true;
        changed = n > 0 || changed;
    }
    return changed;
}

int PointShowItemsAtOwnCopies()
{
    if (!gAdoConn || !gAdoConn->isOpen())
        return 0;
    std::vector<std::pair<int, QString>> found;
    {
        SqlStatement st =
            MeetDb().prepare(QStringLiteral("Select ty_no, ty_Type, ty_path From T_TY Where ty_play<>0"));
        while (st.isValid() && st.next()) {
            const QString name = ConfinedFileName(ShowItemFile(int(st.int64(1)), st.text(2)));
            if (name.isEmpty() || !IsSafeRecvName(name))
                continue;
            const QString own = gSysPath.ShowFile + name;
            if (QFileInfo(own).isFile())
                found.emplace_back(int(st.int64(0)), own);
        }
    }
    int changed = 0;
    for (const auto& [no, own] : found)
        changed += PointShowItemAt(no, own) ? 1 : 0;
    return changed;
}

BackupReceiver::BackupReceiver(QObject* parent) : QObject(parent) {}

BackupReceiver* BackupReceiver::current()
{
    return gReceiver;
}

BackupReceiver* BackupReceiver::attach(SocketServer* server)
{
    if (!gReceiver)
        gReceiver = new BackupReceiver(server);
    if (gReceiver->server_ != server) {
        if (gReceiver->server_)
            gReceiver->server_->disconnect(gReceiver);
        gReceiver->server_ = server;
        gReceiver->offers_.clear();
        gReceiver->forgetSaid();
        gReceiver->mainMeetingPlace_.clear();
        gReceiver->mainsWord_ = false;
        gReceiver->offeredTokens_.clear();
        connect(server, &SocketServer::ReceiveCmd, gReceiver.data(), &BackupReceiver::ReceiveCmd);
        connect(server, &SocketServer::ReceiveFile, gReceiver.data(), &BackupReceiver::ReceiveFile);
        connect(server, &SocketServer::ConnectState, gReceiver.data(), &BackupReceiver::onConnectState);
        connect(server, &SocketServer::TurnedAway, gReceiver.data(), &BackupReceiver::onTurnedAway);
    }
    // What the main machine says holds for the one meeting this machine has
    // open: a second main machine (another program folder at the same
    // address) would have it written into the first one's meeting.
    server->SetOneClient({CmdModeFile, 1, FileStateTurnedAway, FileStateOtherTurnedAway});
    return gReceiver;
}

void BackupReceiver::onTurnedAway(const QString& ClientIP)
{
    // Said once while one main machine stays linked; the others are counted.
    if (turnedAway_++ > 0)
        return;
    const QString line = QStringLiteral("拒绝主控机 %1 的连接：本机已与一台主控机连接，同时只接一台主控机"
                                        "（另一个程序目录中的主控机程序，或主控机重新启动前的连接）")
                             .arg(Printable(ClientIP));
    Log(line);
    ShowErr(QStringLiteral("BackupReceiver"), line, false, true);
}

void BackupReceiver::onConnectState(const QString&, int)
{
    if (turnedAway_ > 1) {
        const QString line =
            QStringLiteral("另有 %1 次主控机的连接因本机已与一台主控机连接而被拒绝").arg(turnedAway_ - 1);
        Log(line);
        ShowErr(QStringLiteral("BackupReceiver"), line, false, true);
    }
    turnedAway_ = 0;
    // What the main machine said belongs to its connection: the next one
    // starts with a whole push of the meeting as it then stands, and its word
    // of which meeting is open here is given anew.
    forgetSaid();
    mainMeetingPlace_.clear();
    mainsWord_ = false;
    offeredTokens_.clear();
    saidKept_ = {};
    givenUp_ = {};
}

bool BackupReceiver::holdsCopy() const
{
    // The token was given for the file received: another file put at its
    // place since (written elsewhere and renamed over it), also once the
    // place was opened again, is no copy of it.
    return held_ && held_->opened == MeetingsOpened() && !sPath.isEmpty() && FilePlace(sPath) == held_->place &&
           held_->file.present && OpenMeetingFile(held_->place) == held_->file;
}

void BackupReceiver::ForgetHeldCopy()
{
    held_.reset();
    mainsWord_ = false;
}

CountStates BackupReceiver::KeptCountsInOpenFile() const
{
    CountStates out;
    if (!keptRecord_ || keptRecord_->opened != MeetingsOpened() || sPath.isEmpty() ||
        FilePlace(sPath) != keptRecord_->place || !keptRecord_->file.present ||
        !(OpenMeetingFile(keptRecord_->place) == keptRecord_->file))
        return out;
    SqlStatement ya =
        MeetDb().prepare(QStringLiteral("Select ya_state, ya_result, ya_date From T_YA Where ya_id=?"));
    for (const auto& [id, r] : keptRecord_->counts.results) {
        if (ya.isValid() && ya.reset() && ya.bindInt(1, id) && ya.next() &&
            CountStates::Result{int(ya.int64(0)), ya.text(1), ya.text(2)} == r)
            out.results[id] = r;
    }
    SqlStatement ry = MeetDb().prepare(QStringLiteral("Select ry_signtime From T_RY Where ry_id=?"));
    for (const auto& [id, time] : keptRecord_->counts.signIns) {
        if (!time.isEmpty() && ry.isValid() && ry.reset() && ry.bindInt(1, id) && ry.next() && ry.text(0) == time)
            out.signIns[id] = time;
    }
    return out;
}

void BackupReceiver::openReceived(const QString& offeredPath, const QString& place)
{
    // Whatever happens below, the file open here is no longer the copy held before.
    held_.reset();
    mainsWord_ = false;
    const std::optional<FileIdentity> placed = std::exchange(placed_, std::nullopt);
    if (FilePlace(sPath) != FilePlace(place) || !IsOpenMeeting(place))
        OpenMeetFile(place, false, moFromBackupLink);
    if (!IsOpenMeeting(place)) {
        known_.refused = QStringLiteral("收到的会议文件未能打开");
        return;
    }
    // The file open is the one received: not another put at its place meanwhile.
    const FileIdentity file = OpenMeetingFile(place);
    if (!file.present || (placed && !(*placed == file))) {
        const QString line = QStringLiteral("本机打开的 %1 不是收到的会议文件（收到后已被其他文件替换或删除），"
                                            "主控机发来的结果和签到数据不写入它")
                                 .arg(QFileInfo(place).fileName());
        Log(line);
        ShowErr(QStringLiteral("BackupReceiver"), line, false, true);
        return;
    }
    held_ = HeldCopy{offeredTokens_.value(offeredPath), FilePlace(place), MeetingsOpened(), file};
    mainsWord_ = true;
    knowCopy(MeetDb());
    known_.refused.clear();
    // The kept counts said ahead of the copy are in it.
    keptRecord_ = KeptRecord{held_->place, held_->opened, held_->file, saidKept_};
    PointShowItemsAtOwnCopies();
}

void BackupReceiver::knowPlace(const QString& place)
{
    // Another meeting: nothing known of the last one is of this one, but for
    // the counts said ahead of its copy on this connection.
    if (known_.place == FilePlace(place))
        return;
    MainsMeetingKnown fresh;
    fresh.place = FilePlace(place);
    fresh.kept = saidKept_;
    // What was open here is this machine's own, whatever meeting comes.
    fresh.heldFile = known_.heldFile;
    fresh.held = std::move(known_.held);
    fresh.heldSignIns = known_.heldSignIns;
    known_ = std::move(fresh);
}

void BackupReceiver::knowCopy(SqliteDb& db)
{
    // Read whole, or what was known stays.
    std::map<qint64, MainsMeetingKnown::Item> items;
    int signIns = 0;
    if (!ReadMeetingItems(db, &items, &signIns))
        return;
    known_.items = std::move(items);
    known_.signIns = signIns;
}

void BackupReceiver::knowHeldHere(const QString& file)
{
    known_.heldFile = file;
    known_.held.clear();
    known_.heldSignIns = 0;
    ReadMeetingItems(MeetDb(), &known_.held, &known_.heldSignIns);
}

void BackupReceiver::knowRefusedCopy(const QString& file)
{
    known_.refused = refusedWhy();
    // Read as it is, as its checks read it.
    SqliteDb db;
    if (db.open(file, SqliteDb::Mode::System))
        knowCopy(db);
}

void BackupReceiver::knowResult(const QString& text, bool stored)
{
    TextArray a;
    if (ArySplit(text, a) != 0 || a.dims() != 1 || a.ubound(1) != 3)
        return;
    const auto id = StrictInt(a.at(0), 1, INT32_MAX);
    const auto state = StrictInt(a.at(1), 0, 3);
    if (!id || !state || !IsStoredDateOrEmpty(a.at(3)) || a.at(2).size() > 4000 ||
        (!known_.items.count(*id) && known_.items.size() >= size_t(kMaxMeetingRows)))
        return;
    MainsMeetingKnown::Item& item = known_.items[*id];
    const ItemResult said{*state, a.at(2), a.at(3)};
    // Another result: its named answers are only in the main machine's file.
    if (!(item.result == said)) {
        item.result = said;
        item.answers = -1;
    }
    if (stored && gtFVYA.ya_id == *id) {
        item.no = gtFVYA.ya_no;
        item.name = gtFVYA.ya_name;
        item.named = gtFVYA.ya_rule == 1;
    }
}

void BackupReceiver::knowSignIns(const QString& text)
{
    TextArray a;
    if (ArySplit(text, a) != 0 || a.dims() != 1)
        return;
    int signedIn = 0;
    for (int i = 1; i <= a.ubound(1); ++i) {
        if (!IsStoredDateOrEmpty(a.at(i)))
            return;
        signedIn += a.at(i).isEmpty() ? 0 : 1;
    }
    known_.signIns = signedIn;
}

void BackupReceiver::forgetSaid()
{
    saidResults_.clear();
    saidSignIns_.reset();
}

QString BackupReceiver::notMainsMeeting() const
{
    const QString open = FilePlace(sPath);
    if (!mainMeetingPlace_.isEmpty() && FilePlace(mainMeetingPlace_) != open)
        return QStringLiteral("主控机的会议是 %1，本机打开的是 %2，等主控机的会议文件送到")
            .arg(Printable(QFileInfo(mainMeetingPlace_).fileName()), Printable(QFileInfo(open).fileName()));
    // Items and delegates of another meeting carry the same numbers: only the
    // main machine's word on this connection tells that this one is its meeting.
    if (mainsWord_ && held_ && held_->place == open && !holdsCopy())
        return QStringLiteral("本机打开的会议 %1 已不是本机收到的主控机会议文件（收到后被替换、删除或重新打开过），"
                              "等主控机的会议文件送到")
            .arg(Printable(QFileInfo(open).fileName()));
    if (!mainsWord_ || !holdsCopy())
        return QStringLiteral("无法确认本机打开的会议 %1 是主控机的会议（本次连接中尚未收到主控机的会议文件），"
                              "等主控机的会议文件送到")
            .arg(Printable(QFileInfo(open).fileName()));
    return QString();
}

void BackupReceiver::spend(const FromMain& held, const QString& place)
{
    const QString meeting = QFileInfo(place).absoluteFilePath();
    for (const auto& [id, r] : held.results) {
        const auto it = saidResults_.find(id);
        if (it != saidResults_.end() && it->second.meeting == meeting && it->second.result == r)
            saidResults_.erase(it);
    }
    if (!saidSignIns_ || saidSignIns_->meeting != meeting)
        return;
    for (const auto& [ry, time] : held.signIns) {
        const auto it = saidSignIns_->times.find(ry);
        if (it != saidSignIns_->times.end() && it->second == time)
            saidSignIns_->times.erase(it);
    }
    if (saidSignIns_->times.empty())
        saidSignIns_.reset();
}

void BackupReceiver::noteResult(qint64 yaId, const ItemResult& r)
{
    saidResults_[yaId] = {QFileInfo(sPath).absoluteFilePath(), r};
}

void BackupReceiver::noteSignIns(const QStringList& times)
{
    // By delegate, as they are applied here: a file with other delegates gets each one's own time.
    SaidSignIns said{QFileInfo(sPath).absoluteFilePath(), {}};
    for (int i = 1; i <= giVoteManCount && i <= times.size(); ++i)
        said.times[gtVoteMan[size_t(i)].ry_id] = times[i - 1];
    saidSignIns_ = said;
}

FromMain BackupReceiver::fromMainFor(const QString& place) const
{
    FromMain out;
    const QString meeting = QFileInfo(place).absoluteFilePath();
    for (const auto& [id, said] : saidResults_)
        if (said.meeting == meeting)
            out.results[id] = said.result;
    if (saidSignIns_ && saidSignIns_->meeting == meeting)
        out.signIns = saidSignIns_->times;
    out.heldAlready = heldAlready_;
    return out;
}

QString UntoldMarkOf(const QString& kept)
{
    return kept + QStringLiteral(".未告知");
}

QStringList BackupReceiver::untoldKept(bool sayHere)
{
    QStringList out;
    const QDir dir(gSysPath.MeetFile);
    if (gSysPath.MeetFile.isEmpty())
        return out;
    const QString suffix = UntoldMarkOf(QString());
    for (const QString& markName : dir.entryList({QLatin1Char('*') + suffix}, QDir::Files | QDir::Hidden)) {
        const QString name = markName.chopped(suffix.size());
        const QString kept = dir.filePath(name);
        const QString mark = dir.filePath(markName);
        if (!IsKeptFileName(name))
            continue;
        QFile f(mark);
        const QStringList lines =
            f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.read(4096)).split(QLatin1Char('\n')) : QStringList();
        const QString liveName = lines.value(0);
        const QString live = IsSafeRecvName(liveName) ? dir.filePath(liveName) : QString();
        if (!QFileInfo::exists(kept)) {
            // Stopped before the kept name was made: nothing was kept.
            QFile::remove(mark);
            continue;
        }
        if (!live.isEmpty() && QFileInfo::exists(live) && SameFileNoOpen(kept, live)) {
            // Stopped before the received file took the live one's place: the
            // kept name is only a second name of the live file, and goes.
            DropAside(kept, live);
            ShowErr(QStringLiteral("BackupReceiver"),
                    QStringLiteral("上次接收会议文件时中断，%1 未被替换，多余的第二个名字 %2 已删除")
                        .arg(liveName, name),
                    false, true);
            continue;
        }
        const auto holds = ParseKeptHoldings(lines.value(1));
        HeldOnlyHere h;
        if (holds)
            static_cast<KeptHoldings&>(h) = *holds;
        if (sayHere) {
            const QString what =
                holds ? KeptSaid(h, kept, QStringLiteral("当时收到的文件"), QStringLiteral("，")) : QString();
            const QString line = QStringLiteral("上次收到主控机的会议文件时保留的 %1 尚未告知主控机%2；主控机连接时告知")
                                     .arg(name, what);
            Log(line);
            ShowErr(QStringLiteral("BackupReceiver"), line, false, true);
        }
        KeptHoldings told = holds.value_or(KeptHoldings{});
        told.unreadable = !holds;
        out << BuildKeptEarlier(name, told);
    }
    return out;
}

void BackupReceiver::TellUntoldKept()
{
    if (std::exchange(untoldTold_, true))
        return;
    untoldKept(true);
}

void BackupReceiver::keptTold(const QString& name)
{
    // A name this machine gave, as long as the folder took it (IsKeptFileName
    // leaves no way out of the folder).
    if (!IsKeptFileName(name) || name.startsWith(QLatin1Char('.')))
        return;
    const QString mark = UntoldMarkOf(gSysPath.MeetFile + name);
    if (QFile::exists(mark) && QFile::remove(mark))
        ShowErr(QStringLiteral("BackupReceiver"), QStringLiteral("主控机已告知操作员：保留的会议文件 ") + name,
                false, true);
}

bool BackupReceiver::refuse(const QString& what, const QString& why)
{
    refused_ = why;
    return Refuse(what, why);
}

void BackupReceiver::answerFileNotStored(const QString& ClientIP, const QString& path)
{
    if (server_)
        server_->SendCmd(ClientIP, CmdModeFile, 1, CmdStateNotStored,
                         BuildFileNotStored(path, refusedWhy()));
}

void BackupReceiver::ReceiveCmd(const QString& ClientIP, int CmdMode, int CmdType, int CmdState,
                                const QString& CmdContent)
{
    // The backup logs and answers: a box here would run a loop in which the
    // frames that follow are handled, and undone when it closes.
    NoModalBoxes guard(NoModalBoxes::Log);
    // Answered once applied: "stored" only for what this machine's files now
    // hold, else "not stored" with why, so that the main machine never counts
    // a refused push as delivered.
    refused_.clear();
    auto answer = [&](bool stored) {
        if (!server_)
            return;
        if (stored)
            server_->SendCmd(ClientIP, CmdMode, CmdType, CmdState, QString());
        else
            server_->SendCmd(ClientIP, CmdMode, CmdType, CmdStateNotStored,
                             refusedWhy());
    };
    switch (CmdMode) {
    case CmdModeSysSet:
        // A whole push starts, perhaps of another meeting opened there since:
        // what was said before belongs to the meeting that push's file brings.
        if (CmdType == 0) {
            forgetSaid();
            // Which copy of the main machine's meeting is open here, by its
            // token (none when it cannot be told), and the kept files it was
            // never told of: said before the answer that moves the push on.
            if (server_) {
                server_->SendCmd(ClientIP, CmdModeFile, 1, FileStateHeldToken,
                                 holdsCopy() ? held_->token : QString());
                for (const QString& kept : untoldKept(false))
                    server_->SendCmd(ClientIP, CmdModeFile, 1, FileStateKeptEarlier, kept);
            }
        }
        // Only type 0 carries settings; any other is answered as it comes.
        answer(CmdType != 0 || ApplyBackupSysSet(CmdContent));
        break;
    case CmdModeFile:
        if (CmdState == FileStateOffer) {
            DoRecvSendFile(ClientIP, CmdType, CmdContent);
        } else if (CmdState == FileStateCopyToken) {
            if (const auto t = ParseCopyToken(CmdContent)) {
                if (offeredTokens_.size() >= kMaxOfferedTokens)
                    offeredTokens_.clear();
                offeredTokens_.insert(t->second, t->first);
            }
        } else if (CmdState == FileStateTokenKnown) {
            // The main machine knows the copy open here as one of the meeting it has open.
            if (holdsCopy() && !held_->token.isEmpty() && held_->token == CmdContent)
                mainsWord_ = true;
        } else if (CmdState == FileStateKeptTold) {
            keptTold(CmdContent);
        } else if (CmdState == FileStateKeptCounts) {
            if (const auto counts = ParseCountStates(CmdContent)) {
                saidKept_ = *counts;
                known_.kept = *counts;
                // Of the copy open here, when the main machine said it is its meeting.
                if (mainsWord_ && holdsCopy())
                    keptRecord_ = KeptRecord{held_->place, held_->opened, held_->file, *counts};
            }
        } else if (CmdState == FileStateGivenUp) {
            if (const auto counts = ParseCountStates(CmdContent))
                givenUp_ = *counts;
        }
        break;
    case CmdModeNetCmd:
        if (CmdState == 2 && CmdType == 1) {
            answer(ApplyBackupSignData(CmdContent));
        } else if (CmdState == 2 && CmdType == 2) {
            answer(ApplyBackupVoteData(CmdContent));
        } else {
            // The display state, and pushes of other types, store nothing.
            answer(true);
            if (CmdState == 0)
                Log(QStringLiteral("备份会议文件成功 (") + QFileInfo(sPath).fileName() + QStringLiteral(")"));
        }
        break;
    default:
        break;
    }
}

int16_t BackupReceiver::DoRecvSendFile(const QString& ClientIP, int, const QString& CmdContent)
{
    NoModalBoxes guard(NoModalBoxes::Log);
    // An offer not accepted here is answered (or dropped) here, and forgotten by the link.
    bool accepted = false;
    const auto forget = qScopeGuard([&] {
        if (!accepted && server_)
            server_->DropOffer(ClientIP, CmdContent.section(QLatin1Char('*'), 0, 0));
    });
    const auto offer = ParseFileOffer(CmdContent);
    if (!offer)
        return 0;
    if (offer->param.isEmpty())
        return 0;
    const auto param = ParseBackupFileParam(offer->param);
    if (!param)
        return 0;
    const QString name = offer->path.section(QLatin1Char('\\'), -1).section(QLatin1Char('/'), -1);
    const QString place = param->kind == FileKindPhoto
                              ? GetRecvPhotoPath(offer->path, StoredPhotoOf(param->id))
                              : GetRecvFilePath(offer->path, param->kind);
    refused_.clear();
    // The main machine's meeting: what it says from now on is of that one.
    if (param->kind == FileKindMeetDb && !place.isEmpty()) {
        mainMeetingPlace_ = FilePlace(place);
        knowPlace(place);
    }
    // A copy of it refused at its offer stays unheld here.
    const auto knowRefusal = qScopeGuard([&] {
        if (param->kind == FileKindMeetDb && !refused_.isEmpty())
            known_.refused = refused_;
    });
    if (place.isEmpty()) {
        refuse(QStringLiteral("拒绝接收文件 ") + Printable(name), QStringLiteral("文件名或类型不允许"));
        answerFileNotStored(ClientIP, offer->path);
        return -1;
    }
    const QFileInfo local(place);
    if (local.isSymLink() || (param->kind == FileKindPhoto && PassesThroughLink(gSysPath.Photo, place))) {
        refuse(QStringLiteral("拒绝接收文件 ") + Printable(name), QStringLiteral("目标是链接"));
        answerFileNotStored(ClientIP, offer->path);
        return -1;
    }
    try {
        // A database is offered as a copy made for that push, within a second of the last one
        // perhaps and of the same size: only the same copy, to the millisecond, is present.
        const bool database = param->kind == FileKindSysDb || param->kind == FileKindMeetDb;
        bool okMs = false;
        const qint64 offeredMs = offer->firstTime.toLongLong(&okMs);
        const qint64 localMs = local.lastModified().toMSecsSinceEpoch();
        if (local.isFile() &&
            IsSameRecvFile(local.lastModified(), local.size(), offer->modified, offer->size) &&
            (!database || (okMs && localMs == offeredMs && placedMs_.value(FilePlace(place), -1) == localMs))) {
            // What names the copy here is written before the answer: "present"
            // only when it names it, else "not stored".
            bool saved = true;
            if (param->kind == FileKindBackPic) {
                saved = ApplyBackupBackPic(place, param->id == QLatin1String("1"));
            } else if (param->kind == FileKindShowFile) {
                // The meeting file may have come again since this copy did.
                if (const auto no = StrictInt(param->id, 0, INT16_MAX))
                    saved = pointShowItem(*no, place);
            }
            if (!saved) {
                answerFileNotStored(ClientIP, offer->path);
                return -1;
            }
            const int r =
                server_ ? server_->SendCmd(ClientIP, CmdModeFile, 1, FileStateSame, offer->path) : -1;
            if (param->kind == FileKindMeetDb)
                openReceived(offer->path, place);
            return int16_t(r);
        }
        Offer o;
        o.path = offer->path;
        o.size = offer->size;
        o.param = offer->param;
        o.kind = param->kind;
        o.id = param->id;
        o.place = place;
        // Databases land beside the program first and replace the live one only once checked.
        o.landing = (o.kind == FileKindSysDb || o.kind == FileKindMeetDb)
                        ? ReceivedLandingName(gSysPath.Temp, local.fileName())
                        : place;
        if (!server_)
            return -1;
        const int r = server_->AcceptFile(ClientIP, o.path, o.size, o.landing, offer->firstTime, offer->modified);
        if (r >= 0) {
            accepted = true;
            offers_.insert(o.path, o);
        } else if (r == SocketServer::CannotWrite) {
            // No file can be written there: nothing will come of the offer.
            refuse(QStringLiteral("拒绝接收文件 ") + Printable(name),
                   QStringLiteral("无法写入 ") + QFileInfo(o.landing).fileName());
            answerFileNotStored(ClientIP, o.path);
        }
        return int16_t(r);
    } catch (const std::exception& e) {
        ShowErr(QStringLiteral("DoRecvSendFile"), QString::fromLocal8Bit(e.what()), false, true);
        return -1;
    }
}

bool BackupReceiver::swapInDatabase(int kind, const QString& received, const QString& place, QString* kept,
                                    HeldOnlyHere* heldOut)
{
    kept->clear();
    placed_.reset();
    QString why;
    DbStamps checked;
    const bool ok =
        kind == FileKindSysDb
            // Operator passwords travel only as Argon2id hashes.
            ? DbFileCheck::checkForeignFile(
                  received, {QStringLiteral("T_YF"), QStringLiteral("T_MB"), QStringLiteral("T_ZX")}, &why,
                  QStringLiteral("T_YF.yf_pwd"), QStringLiteral("(\\$argon2id\\$\\S+)?"), SqliteDb::Schema::System,
                  &checked)
            : DbFileCheck::checkForeignFile(received, {}, &why, {}, {}, SqliteDb::Schema::Meeting, &checked) &&
                  IsMeetFile(received);
    const QString refused = QStringLiteral("拒绝接收数据库 ") + QFileInfo(place).fileName();
    if (!ok) {
        if (why.isEmpty())
            why = QStringLiteral("不是本系统的会议文件");
        return refuse(refused, why);
    }
    // What takes our file's place is the file checked, unchanged since: a
    // file put under the received name meanwhile is no such file.
    const QString swapped = DbFileCheck::changedWhileChecked();
    const auto isChecked = [&checked](const QString& file) {
        const FileStamp now = DbFileCheck::stampsOf(file).db;
        return now.device == checked.db.device && now.inode == checked.db.inode && now.size == checked.db.size &&
               now.modified == checked.db.modified;
    };
    if (!isChecked(received))
        return refuse(refused, swapped);
    if (kind == FileKindSysDb) {
        CloseADOConnSys();
        // Another program writing the live file would write on into the one replaced.
        ReplaceLock other;
        if (!other.take(place, &why)) {
            OpenADOConnSys();
            return refuse(QStringLiteral("无法替换系统数据库"), why);
        }
        const Placing placed = PlaceCheckedFile(received, place, isChecked, &why);
        other.release();
        OpenADOConnSys();
        if (placed == Placing::Swapped)
            return refuse(refused, swapped);
        if (placed == Placing::Failed)
            return refuse(QStringLiteral("无法替换系统数据库"), why);
        return true;
    }
    // A copy refused from here on passed its checks: what it holds, read
    // before it goes, is the main machine's meeting as this machine knows it.
    bool placedHere = false;
    const auto knowIfRefused = qScopeGuard([&] {
        if (!placedHere && isChecked(received))
            knowRefusedCopy(received);
    });
    const bool isOpen = !sPath.isEmpty() && QFileInfo(sPath).absoluteFilePath() == QFileInfo(place).absoluteFilePath();
    const FromMain fromMain = fromMainFor(place);
    // The file open here may no longer be the one at its place (another was
    // written elsewhere and renamed over it, or it was deleted): the logs
    // beside the place are then the open file's, never the one's there. The
    // open file is copied from its connection under a name of its own before
    // it is closed, its logs go with it, and the file at the place is judged
    // as it lies, without them. The copy stays, as a kept file, when it holds
    // something the received one lacks or the received one does not take its place.
    QString keptOpen;
    HeldOnlyHere heldOpen;
    const bool connected = isOpen && gAdoConn && gAdoConn->isOpen();
    const bool openMoved = connected && gAdoConn->hasMoved();
    // The file the connection has open at the place: the only one opened
    // again should the received file not take its place.
    const FileIdentity openFile = connected ? OpenMeetingFile(place) : FileIdentity{};
    // A file at the place that this machine did not receive (put there by
    // another program, also after the place was opened again) is set aside,
    // whatever it holds, before the received one replaces it.
    const FileIdentity atPlace = IdentityOf(place);
    const bool notReceived = atPlace.present && (openMoved || (held_ && held_->place == FilePlace(place) &&
                                                               !(held_->file == atPlace)));
    const auto reopen = [&] {
        if (!connected)
            return;
        // Never beside logs that are not its own.
        if (openFile.present && IdentityOf(place) == openFile && !leftLogs_.at(place)) {
            OpenADOConn();
            return;
        }
        const QString line = QStringLiteral("本机没有再打开 %1：那里的文件不是本机打开过的会议文件，等主控机的会议文件送到")
                                 .arg(QFileInfo(place).fileName());
        Log(line);
        ShowErr(QStringLiteral("DoRecvSendFile"), line, false, true);
    };
    if (openMoved) {
        QString mineWhy, theirsWhy;
        const auto theirs = ReadRecords(received, SqliteDb::Mode::System, &theirsWhy);
        const auto heldIn = [&](const std::optional<MeetRecords>& mine, const QString& why) {
            HeldOnlyHere h = HeldOnlyIn(mine, theirs, fromMain, givenUp_, why, theirsWhy);
            if (h.any() && (!fromMain.results.empty() || !fromMain.signIns.empty()))
                h = HeldOnlyIn(mine, theirs, {}, givenUp_, why, theirsWhy);
            return h;
        };
        const auto mine = ReadRecordsFrom(MeetDb(), &mineWhy);
        heldOpen = heldIn(mine, mineWhy);
        keptOpen = KeptNameBeside(place);
        MarkUntold(keptOpen, place, heldOpen);
        // Under its new name only: a file that came to it meanwhile stays as
        // it is. The copy holds this machine's own commits only, never what
        // another program committed to the file now at the place through the
        // logs beside it, which the connection reads too.
        if (!gAdoConn->backupTo(keptOpen, SqliteDb::Into::New)) {
            const QString error = gAdoConn->error();
            QFile::remove(UntoldMarkOf(keptOpen));
            return refuse(QStringLiteral("无法替换会议文件"),
                          QStringLiteral("本机打开的会议文件已被其他文件替换或删除，无法保留它的内容：") + error);
        }
        // What it keeps is what the copy holds.
        QString keptWhy;
        heldOpen = heldIn(ReadRecords(keptOpen, SqliteDb::Mode::System, &keptWhy), keptWhy);
        MarkUntold(keptOpen, place, heldOpen);
        // The logs beside the place that the connection has open are the open
        // file's; any other came with the file there, and is its own.
        const LogIdentities ours = LogsOpenHere(place);
        knowHeldHere(keptOpen);
        CloseADOConn(QStringLiteral("DoRecvSendFile"));
        // Another program may still be reading the closed file with its logs:
        // they stay for it, and until they go nothing here opens the file at
        // the place, for SQLite would take them for that file's.
        if (LogsInUseByAnother(place)) {
            leftLogs_.leave(place, ours);
            reopen();
            return refuse(QStringLiteral("无法替换会议文件"),
                          QStringLiteral("其他程序正在使用 ") + QFileInfo(place).fileName() +
                              QStringLiteral("，本机打开的会议文件已保留为 ") + QFileInfo(keptOpen).fileName());
        }
        RemoveLogs(place, ours);
    } else if (connected) {
        knowHeldHere(place);
        CloseADOConn(QStringLiteral("DoRecvSendFile"));
    }
    if (!leftLogs_.drop(place, &why)) {
        reopen();
        return refuse(QStringLiteral("无法替换会议文件"), why);
    }
    // What the received file replaces may hold results stored here (after a
    // takeover): then it is kept, never overwritten. A file holding nothing the
    // received one lacks, beyond what the main machine said since and counts
    // its operator gave up, is simply replaced.
    HeldOnlyHere held;
    if (QFileInfo::exists(place))
        held = MeetFileHeldOnlyHere(place, received, fromMain, givenUp_);
    const bool keep = held.any() || QFile::exists(place + QStringLiteral("-wal")) || notReceived;
    // A file kept is described whole: all it holds that the received one
    // lacks, also what the main machine said of since (it may hold more of it).
    if (keep && (!fromMain.results.empty() || !fromMain.signIns.empty()))
        held = MeetFileHeldOnlyHere(place, received, {}, givenUp_);
    // Marked as not yet told before its kept name exists, so that a stop at
    // any later step leads to telling it at the next start and connection.
    QString named;
    const auto aside = keep ? SetAsideReplaced(place, received, &why,
                                               [&](const QString& name) {
                                                   named = name;
                                                   MarkUntold(name, place, held);
                                               })
                            : std::optional<QString>(QString());
    if (!aside) {
        if (!named.isEmpty())
            QFile::remove(UntoldMarkOf(named));
        reopen();
        return refuse(QStringLiteral("无法替换会议文件"), QStringLiteral("原文件无法保留：") + why);
    }
    // Nothing was replaced: the live file as it was, open again if it was.
    const auto undo = [&] {
        if (!aside->isEmpty())
            DropAside(*aside, place);
        reopen();
    };
    // The received file may be older than what the main machine said since it
    // was copied: that goes into it before it takes the live one's place, so
    // the file in place holds it from the first instant.
    QStringList items;
    bool signIns = false;
    if (!fromMain.results.empty() || !fromMain.signIns.empty()) {
        const FileStamp before = DbFileCheck::stampsOf(received).db;
        if (!WriteFromMain(received, fromMain, &items, &signIns, &why)) {
            undo();
            return refuse(QStringLiteral("未能在收到的会议文件中写入主控机发来的结果和签到数据"), why);
        }
        // Still the file checked (no other took its name): its new size and time are ours.
        const DbStamps now = DbFileCheck::stampsOf(received);
        if (now.db.device != before.device || now.db.inode != before.inode) {
            undo();
            return refuse(refused, swapped);
        }
        checked.db = now.db;
    }
    // Nothing of the old file's log may be replayed into the new one (a kept
    // file has its own). What it holds, such as another program's commits, is
    // in the live file itself first, and that program is held off until the
    // new file is in place: a stop at any step leaves a live file that lacks nothing.
    ReplaceLock other;
    if (!other.take(place, &why)) {
        undo();
        return refuse(QStringLiteral("无法替换会议文件"), why);
    }
    QFile::remove(place + QStringLiteral("-wal"));
    QFile::remove(place + QStringLiteral("-shm"));
    // No meeting is open here, and no log of one lies beside the place: the
    // record of what the meeting held goes before the received file takes
    // the place, so that the next start judges that file by nothing it never
    // held. Opened, the received file is recorded anew.
    ForgetOpenMeeting(place);
    const Placing placed = PlaceCheckedFile(received, place, isChecked, &why);
    other.release();
    if (placed != Placing::Placed) {
        undo();
        if (placed == Placing::Swapped)
            return refuse(refused, swapped);
        return refuse(QStringLiteral("无法替换会议文件"), why);
    }
    // The file to hold once it is open: the one checked, now in place.
    if (const FileIdentity now = IdentityOf(place); now.device == checked.db.device && now.inode == checked.db.inode)
        placed_ = now;
    leftLogs_ = LeftLogs();
    // The open file's copy goes when it holds nothing the file in place
    // lacks; else it is told now when it is the one kept, and beside another
    // one its mark has it told at the next connection.
    QString keptName = *aside;
    if (openMoved) {
        QString line = QStringLiteral("本机打开的会议文件 %1 已被其他文件替换或删除").arg(QFileInfo(place).fileName());
        if (!heldOpen.any()) {
            QFile::remove(keptOpen);
            QFile::remove(UntoldMarkOf(keptOpen));
            line += QStringLiteral("，它没有收到的文件没有的内容");
        } else if (keptName.isEmpty()) {
            keptName = keptOpen;
            held = heldOpen;
            line += QStringLiteral("，它的内容保留为 ") + QFileInfo(keptOpen).fileName();
        } else {
            line += QStringLiteral("，它的内容保留为 ") + QFileInfo(keptOpen).fileName() +
                    KeptSaid(heldOpen, keptOpen, QStringLiteral("收到的文件"), QStringLiteral("：")) +
                    QStringLiteral("；主控机下次连接时告知");
        }
        Log(line);
        ShowErr(QStringLiteral("DoRecvSendFile"), line, false, true);
    } else if (notReceived && !keptName.isEmpty()) {
        const QString line = QStringLiteral("%1 已不是本机收到的会议文件（收到后被其他文件替换），收到的文件替换它之前已将它保留")
                                 .arg(QFileInfo(place).fileName());
        Log(line);
        ShowErr(QStringLiteral("DoRecvSendFile"), line, false, true);
    }
    for (const QString& item : items)
        Log(QStringLiteral("收到的会议文件早于主控机发来的结果，已重新写入 (议程") + item +
            QStringLiteral(")"));
    if (signIns)
        Log(QStringLiteral("收到的会议文件早于主控机发来的签到数据，已重新写入"));
    if (!keptName.isEmpty()) {
        *kept = QFileInfo(keptName).fileName();
        *heldOut = held;
        const QString what = KeptSaid(held, keptName, QStringLiteral("收到的文件"), QStringLiteral("："));
        Log(QStringLiteral("原会议文件已保留为 ") + *kept + what);
        ShowErr(QStringLiteral("DoRecvSendFile"),
                QStringLiteral("收到的会议文件替换了 ") + QFileInfo(place).fileName() +
                    QStringLiteral("，原文件已保留为 ") + *kept + what,
                false, true);
    }
    placedHere = true;
    return true;
}

void BackupReceiver::ReceiveFile(const QString& ClientIP, const QString& FileName, int FileState)
{
    NoModalBoxes guard(NoModalBoxes::Log);
    if (!offers_.contains(FileName))
        return;
    const Offer o = offers_.take(FileName);
    if (FileState != 1) {
        const QString why = server_ ? server_->FileFailure(FileName) : QString();
        refused_ = why.isEmpty() ? QStringLiteral("接收失败") : why;
        if (o.kind == FileKindMeetDb)
            known_.refused = refused_;
        Log(QStringLiteral("接收文件失败 ") + QFileInfo(o.place).fileName() + QStringLiteral("：") +
            refused_);
        answerFileNotStored(ClientIP, FileName);
        return;
    }
    // A file that a row or a setting names here is stored once it names it; a
    // database once it is in place (a meeting file with what the main machine
    // said since it was copied).
    bool answered = false;
    auto answer = [&](bool stored) {
        answered = true;
        if (!stored)
            answerFileNotStored(ClientIP, FileName);
        else if (server_)
            server_->SendCmd(ClientIP, CmdModeFile, 1, FileStateStored, FileName);
    };
    refused_.clear();
    // A meeting file closes its connection while it takes the place of the
    // one open; should none be open after, the main window shows none.
    const bool meetingWasOpen = MeetingIsOpen();
    const auto noMeetingAfter = qScopeGuard([&] {
        if (o.kind != FileKindMeetDb || !meetingWasOpen || MeetingIsOpen())
            return;
        const QString line = QStringLiteral("本机现在没有打开的会议文件：%1 关闭后未能重新打开")
                                 .arg(Printable(QFileInfo(sPath).fileName()));
        Log(line);
        ShowErr(QStringLiteral("BackupReceiver"), line, false, true);
        MeetingClosed();
    });
    try {
        QString kept;
        HeldOnlyHere held;
        // What of the main machine's word the received meeting file held already, noted as it is written in.
        FromMain heldAlready;
        bool swapped = false;
        {
            // Never left pointing at it, whatever ends the swap.
            heldAlready_ = &heldAlready;
            const auto unset = qScopeGuard([this] { heldAlready_ = nullptr; });
            swapped = (o.kind != FileKindSysDb && o.kind != FileKindMeetDb) ||
                      swapInDatabase(o.kind, o.landing, o.place, &kept, &held);
        }
        if (!swapped) {
            QFile::remove(o.landing);
            answer(false);
            return;
        }
        if (o.kind == FileKindSysDb || o.kind == FileKindMeetDb)
            placedMs_.insert(FilePlace(o.place), QFileInfo(o.place).lastModified().toMSecsSinceEpoch());
        if (o.kind == FileKindMeetDb)
            spend(heldAlready, o.place);
        // The main machine's operator learns of it, and what it holds, before the push goes on.
        if (server_ && !kept.isEmpty()) {
            server_->SendCmd(ClientIP, CmdModeFile, 1, FileStateKeptHolds, BuildKeptHoldings(held));
            server_->SendCmd(ClientIP, CmdModeFile, 1, FileStateKept, kept);
        }
        bool saved = true;
        switch (o.kind) {
        case FileKindSysDb:
            IniFieldSysMaxLen();
            IniDefMB();
            break;
        case FileKindMeetDb:
            // Its projection items name the main machine's files; the copies already here take their place.
            openReceived(FileName, o.place);
            break;
        case FileKindTemplatePic: {
            const auto id = StrictInt(o.id, 0, INT32_MAX);
            const int32_t idx = id ? FindMB(*id) : 0;
            if (idx <= 0)
                break;
            const QString stored = GetShowFilePath(gSysPath.VotePic, o.place, false);
            QStringList f;
            if (SplitEsc(f, gtAllMB[size_t(idx)].mb_showpar, QLatin1Char('|')) < 9 || f[9] == stored)
                break;
            f[9] = stored;
            MBType rec = gtAllMB[size_t(idx)];
            rec.mb_showpar = JoinEsc(f, QLatin1Char('|'));
            QString why;
            if (WrittenInto(
                    gAdoConnSys.get(), [&] { return SaveMB(rec); },
                    QStringLiteral("系统数据库未能写入显示模板"), &why))
                gtAllMB[size_t(idx)].mb_showpar = rec.mb_showpar;
            else
                saved = refuse(QStringLiteral("未能记下模板背景 ") + QFileInfo(o.place).fileName(), why);
            break;
        }
        case FileKindBackPic:
            saved = ApplyBackupBackPic(o.place, o.id == QLatin1String("1"));
            break;
        case FileKindPhoto: {
            const auto id = StrictInt(o.id, 0, INT32_MAX);
            const int16_t idx = id ? FindVoteManById(*id) : 0;
            if (idx <= 0)
                break;
            const QString stored = GetShowFilePath(gSysPath.Photo, o.place, false);
            VoteManType& man = gtVoteMan[size_t(idx)];
            if (stored == man.ry_photo)
                break;
            QString why;
            if (WrittenInto(
                    gAdoConn.get(), [&] { return UpdateManPhoto(man.ry_id, stored); },
                    gAdoConn && gAdoConn->isOpen() ? QStringLiteral("会议文件中没有这位代表")
                                                   : QStringLiteral("本机没有打开会议文件"),
                    &why))
                man.ry_photo = stored;
            else
                saved = refuse(QStringLiteral("未能记下代表照片 ") + QFileInfo(o.place).fileName(), why);
            break;
        }
        case FileKindShowFile: {
            if (const auto no = StrictInt(o.id, 0, INT16_MAX))
                saved = pointShowItem(*no, o.place);
            break;
        }
        default:
            break;
        }
        answer(saved);
    } catch (const std::exception& e) {
        ShowErr(QStringLiteral("SckBackupServer_ReceiveFile"), QString::fromLocal8Bit(e.what()), false, true);
        if (!answered) {
            refused_ = QString::fromLocal8Bit(e.what());
            answer(false);
        }
    }
}

bool BackupReceiver::ApplyBackupSysSet(const QString& text)
{
    NoModalBoxes guard(NoModalBoxes::Log);
    const QString what = QStringLiteral("拒绝系统设置");
    const auto f = ParseBackupSysSet(text);
    if (!f)
        return refuse(what, QStringLiteral("数据格式不对"));
    for (const QString& v : *f)
        if (HasControl(v))
            return refuse(what, QStringLiteral("含有控制字符"));
    const auto connectType = StrictInt(f->at(0), 0, 1);
    const auto baseId = StrictInt(f->at(1), 0, 32767);
    const auto keyboardType = StrictInt(f->at(3), 0, 99);
    const auto keyFunction = StrictInt(f->at(4), 0, 99);
    const auto playSound = StrictInt(f->at(5), 0, 1);
    const auto tipTime = StrictInt(f->at(6), 0, 86400);
    const auto chairman = StrictInt(f->at(7), 0, 1);
    const auto control = StrictInt(f->at(9), 0, 9999);
    if (!connectType || !baseId || !keyboardType || !keyFunction || !playSound || !tipTime || !chairman || !control)
        return refuse(what, QStringLiteral("数值无效"));
    if (!IsAddressOrEmpty(f->at(2)) || !IsAddressOrEmpty(f->at(8)))
        return refuse(what, QStringLiteral("IP地址无效"));

    const SysParType before = gSysPar;
    gSysPar.ConnectType = int16_t(*connectType);
    gSysPar.BaseID = int16_t(*baseId);
    gSysPar.BaseIP = f->at(2);
    gSysPar.keyboardtype = *keyboardType;
    gSysPar.keyfunction = int16_t(*keyFunction);
    gSysPar.playsound = int16_t(*playSound);
    gSysPar.tiptime = *tipTime;
    gSysPar.ChairmanEnabled = *chairman == 1;
    gSysPar.ChairmanIP = f->at(8);
    gSysPar.control = *control;
    // Field i goes under the i-th key, all in one write of the file: it takes
    // the whole push or none of it.
    static const char* const keys[][2] = {{"Connect", "ConnectType"},      {"Connect", "BaseID"},
                                          {"Connect", "BaseIP"},           {"syspar", "keyboardtype"},
                                          {"syspar", "keyfunction"},       {"syspar", "playsound"},
                                          {"vote", "tiptime"},             {"ChairmanScreen", "Enabled"},
                                          {"ChairmanScreen", "IP"},        {"syspar", "control"}};
    QList<IniKeyValue> entries;
    for (int i = 0; i < 10; ++i)
        entries.append({QString::fromLatin1(keys[i][0]), QString::fromLatin1(keys[i][1]), f->at(i)});
    if (!SetIniKeys(entries, gSysPath.VoteIni)) {
        // The running settings stay those of the file.
        gSysPar = before;
        return refuse(what, QStringLiteral("无法写入 Vote.ini"));
    }
    Log(QStringLiteral("备份系统设置成功"));
    return true;
}

bool BackupReceiver::ApplyBackupSignData(const QString& text)
{
    NoModalBoxes guard(NoModalBoxes::Log);
    const QString what = QStringLiteral("拒绝签到数据");
    knowSignIns(text);
    if (const QString other = notMainsMeeting(); !other.isEmpty())
        return refuse(what, other);
    TextArray a;
    if (ArySplit(text, a) != 0 || a.dims() != 1 || a.ubound(1) != giVoteManCount)
        return refuse(what, QStringLiteral("人数与本机不符"));
    QStringList times;
    for (int i = 1; i <= giVoteManCount; ++i) {
        if (!IsStoredDateOrEmpty(a.at(i)))
            return refuse(what, QStringLiteral("签到时间格式不对"));
        times << a.at(i);
    }
    // The main machine's word, also when this file does not take it now: a
    // meeting file that arrives later gets it.
    noteSignIns(times);
    // No box opens on the way (the guard): nothing can reload the delegates
    // between here and the restore below.
    std::vector<QString> before;
    for (int i = 1; i <= giVoteManCount; ++i) {
        before.push_back(gtVoteMan[size_t(i)].ry_signTime);
        gtVoteMan[size_t(i)].ry_signTime = a.at(i);
    }
    QString why;
    if (!WrittenInto(
            gAdoConn.get(), [] { return SaveSignResult(); }, QStringLiteral("会议文件未能写入签到时间"),
            &why)) {
        // Memory keeps what the database holds.
        for (int i = 1; i <= giVoteManCount; ++i)
            gtVoteMan[size_t(i)].ry_signTime = before[size_t(i - 1)];
        return refuse(what, why);
    }
    Log(QStringLiteral("备份签到数据成功"));
    return true;
}

bool BackupReceiver::ApplyBackupVoteData(const QString& text)
{
    const bool stored = applyVoteData(text);
    knowResult(text, stored);
    return stored;
}

bool BackupReceiver::applyVoteData(const QString& text)
{
    NoModalBoxes guard(NoModalBoxes::Log);
    const QString what = QStringLiteral("拒绝投票数据");
    if (const QString other = notMainsMeeting(); !other.isEmpty())
        return refuse(what, other);
    TextArray a;
    if (ArySplit(text, a) != 0 || a.dims() != 1 || a.ubound(1) != 3)
        return refuse(what, QStringLiteral("数据格式不对"));
    const auto id = StrictInt(a.at(0), 1, INT32_MAX);
    const auto state = StrictInt(a.at(1), 0, 3);
    const QString result = a.at(2);
    const QString date = a.at(3);
    if (!id || !state || !IsStoredDateOrEmpty(date) || result.size() > 4000)
        return refuse(what, QStringLiteral("数值无效"));
    if (!GetgtFVYA(*id)) {
        // An item the main machine cleared or deleted that this meeting lacks:
        // nothing of it is here, as said; an older file that arrives gets it cleared.
        if (ItemResult{*state, result, date} == ItemResult{} && !ItemExists(*id)) {
            noteResult(*id, ItemResult{});
            Log(QStringLiteral("备份投票数据成功 (议程编号 %1 在本机会议中没有，无结果可清空)").arg(*id));
            return true;
        }
        return refuse(what, QStringLiteral("议程不存在"));
    }
    noteResult(*id, ItemResult{*state, result, date});
    // Another result (the vote run again) takes the place of the one here, and
    // the named answers of that one go with it: the meeting file that follows
    // the result brings the answers of this one. Answers never stand beside a
    // result they do not belong to.
    const bool another = gtFVYA.ya_state != *state || gtFVYA.ya_result != result || gtFVYA.ya_date != date;
    QString why;
    if (!WrittenInto(
            gAdoConn.get(),
            [&] {
                return another ? ReplaceYaResult(*id, int16_t(*state), result, date,
                                                 QStringLiteral("BackupReceiver"))
                               : SaveVoteState(*id, int16_t(*state), result, date);
            },
            QStringLiteral("会议文件未能写入投票结果"), &why))
        return refuse(what, ItemExists(*id) ? why : QStringLiteral("议程不存在"));
    gtFVYA.ya_state = int16_t(*state);
    gtFVYA.ya_result = result;
    gtFVYA.ya_date = date;
    Log(QStringLiteral("备份投票数据成功 (议程") + QString::number(gtFVYA.ya_no) + QStringLiteral("-") + gtFVYA.ya_name +
        QStringLiteral(")"));
    gCurFlowIdx = gtFVYA.ya_no;
    return true;
}

bool BackupReceiver::pointShowItem(int no, const QString& place)
{
    bool failed = false;
    QString why;
    WrittenInto(
        gAdoConn.get(),
        [&] {
            PointShowItemAt(no, place, &failed);
            return !failed;
        },
        QStringLiteral("会议文件未能写入放映文件的位置"), &why);
    return !failed || refuse(QStringLiteral("未能记下放映文件 ") + QFileInfo(place).fileName(), why);
}

bool BackupReceiver::ApplyBackupBackPic(const QString& place, bool announce)
{
    NoModalBoxes guard(NoModalBoxes::Log);
    const QString before = gSysPar.screen2pic;
    if (!SaveScreen2Pic(place)) {
        gSysPar.screen2pic = before;
        return refuse(QStringLiteral("未能记下背景图片 ") + QFileInfo(place).fileName(),
                      QStringLiteral("无法写入 Vote.ini"));
    }
    if (announce)
        Log(QStringLiteral("备份背景界面成功 (") + QFileInfo(place).fileName() + QStringLiteral(")"));
    return true;
}

} // namespace vt
