#include "live/BackupReceive.h"

#include "core/MsgBox.h"
#include "core/SysPar.h"
#include "core/mdlGeneralSub.h"
#include "core/mdlIniFile.h"
#include "core/mdlString.h"
#include "core/mdlSys.h"
#include "core/mdlFile.h"
#include "data/DbFileCheck.h"
#include "data/mdlAgendaItem.h"
#include "data/mdlDb.h"
#include "data/mdlDbPrivate.h"
#include "data/mdlFlowPar.h"
#include "data/mdlSysDB.h"
#include "links/BackupMessages.h"
#include "links/KeypadEventRouting.h"
#include "links/net/SocketServer.h"
#include "shell/mdlMeetFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QRegularExpression>
#include <QScopeGuard>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <tuple>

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
        *why = QString::fromLocal8Bit(ec.message().c_str());
    return !ec;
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

// Moves the meeting file that a received one is about to replace aside, beside
// it under a dated name (with its write-ahead log, which holds committed
// results). The name it got; empty when there was nothing to keep (no file, or
// the same bytes as the received one); nullopt, with why, when it could not be moved.
std::optional<QString> SetAsideReplaced(const QString& place, const QString& received, QString* why)
{
    const QFileInfo fi(place);
    const QString wal = place + QStringLiteral("-wal");
    if (!fi.exists())
        return QString();
    if (!QFile::exists(wal) && SameBytes(place, received))
        return QString();
    const QString stem = fi.path() + QLatin1Char('/') + fi.completeBaseName() + QStringLiteral(".被替换-") +
                         QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddhhmmss"));
    const QString ext = fi.suffix().isEmpty() ? QString() : QLatin1Char('.') + fi.suffix();
    QString aside = stem + ext;
    for (int n = 2; QFile::exists(aside) || QFile::exists(aside + QStringLiteral("-wal")); ++n)
        aside = stem + QLatin1Char('-') + QString::number(n) + ext;
    if (!ReplaceFile(place, aside, why))
        return std::nullopt;
    if (QFile::exists(wal) && !ReplaceFile(wal, aside + QStringLiteral("-wal"), why)) {
        ReplaceFile(aside, place, nullptr);
        return std::nullopt;
    }
    // The shared-memory index is rebuilt from the log when the file is next opened.
    QFile::remove(place + QStringLiteral("-shm"));
    return aside;
}

void PutBack(const QString& aside, const QString& place)
{
    ReplaceFile(aside, place, nullptr);
    if (QFile::exists(aside + QStringLiteral("-wal")))
        ReplaceFile(aside + QStringLiteral("-wal"), place + QStringLiteral("-wal"), nullptr);
}

// The records of a meeting file that only a vote or a sign-in makes.
struct MeetRecords {
    struct Result {
        int state = 0;
        QString result;
        QString date;
        bool operator==(const Result&) const = default;
    };
    std::map<qint64, Result> results;                                             // voted items by ya_id
    std::map<qint64, int> itemNo;                                                 // ya_no by ya_id
    std::map<qint64, QString> signs;                                              // signed-in delegates by ry_id
    std::map<qint64, std::set<std::tuple<qint64, QString, QString>>> answers;     // by ya_id: ry_id, key, time
};

std::optional<MeetRecords> ReadRecords(const QString& file, SqliteDb::Mode mode)
{
    SqliteDb db;
    if (!db.open(file, mode))
        return std::nullopt;
    MeetRecords out;
    SqlStatement ya =
        db.prepare(QStringLiteral("Select ya_id, ya_state, ya_result, ya_date, ya_no From T_YA"));
    while (ya.isValid() && ya.next()) {
        MeetRecords::Result r{int(ya.int64(1)), ya.text(2), ya.text(3)};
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
    if (!ya.isValid() || ya.failed() || !ry.isValid() || ry.failed() || !aj.isValid() || aj.failed())
        return std::nullopt;
    return out;
}

bool IsOpenMeeting(const QString& place)
{
    return !sPath.isEmpty() && QFileInfo(sPath).absoluteFilePath() == QFileInfo(place).absoluteFilePath() &&
           gAdoConn && gAdoConn->isOpen();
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

Placing PlaceCheckedFile(const QString& received, const QString& place,
                         const std::function<bool(const QString&)>& isChecked, QString* why)
{
    if (!isChecked(received))
        return Placing::Swapped;
    // The file replaced waits under a name of its own (found by hand should
    // the program stop here) until the received one is known to be in place.
    QString aside;
    if (QFileInfo::exists(place) || QFileInfo(place).isSymLink()) {
        aside = place + QStringLiteral(".替换前");
        for (int n = 2; QFileInfo::exists(aside) || QFileInfo(aside).isSymLink(); ++n)
            aside = place + QStringLiteral(".替换前-") + QString::number(n);
        if (!ReplaceFile(place, aside, why))
            return Placing::Failed;
    }
    const auto putBack = [&] {
        if (!aside.isEmpty())
            ReplaceFile(aside, place, nullptr);
    };
    if (!ReplaceFile(received, place, why)) {
        putBack();
        return Placing::Failed;
    }
    // Another file took the received one's name in the instant between: out
    // again, and the file it replaced back.
    if (!isChecked(place)) {
        ReplaceFile(place, received, nullptr);
        putBack();
        return Placing::Swapped;
    }
    if (!aside.isEmpty())
        QFile::remove(aside);
    return Placing::Placed;
}

QString HeldOnlyHere::describe() const
{
    if (unreadable)
        return QStringLiteral("无法读取，无从比较");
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

HeldOnlyHere MeetFileHeldOnlyHere(const QString& held, const QString& incoming)
{
    HeldOnlyHere out;
    // The held file may have results in its log; reading it as a meeting takes them in.
    const auto mine = ReadRecords(held, SqliteDb::Mode::Meeting);
    // The incoming one is read as it is, without turning it into a meeting's log mode.
    const auto theirs = ReadRecords(incoming, SqliteDb::Mode::System);
    if (!mine || !theirs) {
        out.unreadable = true;
        return out;
    }
    // Which of two results of an item is the one to keep cannot be told from
    // the files (a vote run again, or one run here after a takeover): any
    // result not there as it is here counts.
    std::set<int> items;
    for (const auto& [ya, r] : mine->results) {
        const auto it = theirs->results.find(ya);
        if (it == theirs->results.end() || !(it->second == r)) {
            ++out.results;
            items.insert(mine->itemNo.at(ya));
        }
    }
    for (const int no : items)
        if (out.resultItems.size() < KeptHoldings::kMaxListed)
            out.resultItems << no;
    for (const auto& [ry, time] : mine->signs)
        if (!theirs->signs.count(ry))
            ++out.signIns;
    for (const auto& [ya, rows] : mine->answers) {
        const auto it = theirs->answers.find(ya);
        for (const auto& row : rows)
            if (it == theirs->answers.end() || !it->second.count(row))
                ++out.answers;
    }
    return out;
}

bool PointShowItemAt(int no, const QString& place, bool* failed)
{
    if (failed)
        *failed = false;
    if (!gAdoConn || !gAdoConn->isOpen())
        return false;
    // Relative to the projection folder, where every received copy lies.
    const QString stored = GetShowFilePath(gSysPath.ShowFile, place, false);
    SqlStatement st = gAdoConn->prepare(QStringLiteral("Select ty_Type, ty_path From T_TY Where ty_no=?"));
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
        const int n = gAdoConn->execute(QStringLiteral("Update T_TY Set ty_path=? Where ty_no=? And ty_path=?"),
                                        {after, no, before});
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
            gAdoConn->prepare(QStringLiteral("Select ty_no, ty_Type, ty_path From T_TY Where ty_play<>0"));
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
        connect(server, &SocketServer::ReceiveCmd, gReceiver.data(), &BackupReceiver::ReceiveCmd);
        connect(server, &SocketServer::ReceiveFile, gReceiver.data(), &BackupReceiver::ReceiveFile);
    }
    return gReceiver;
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
    // Answered once applied: "stored" only for what this machine's files now
    // hold, else "not stored" with why, so that the main machine never counts
    // a refused push as delivered. Nobody may be there to close a box: a
    // refusal goes to the log and the answer, and what follows is handled.
    const NoModalBoxes unattended(NoModalBoxes::Log);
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
        // Only type 0 carries settings; any other is answered as it comes.
        answer(CmdType != 0 || ApplyBackupSysSet(CmdContent));
        break;
    case CmdModeFile:
        if (CmdState == FileStateOffer)
            DoRecvSendFile(ClientIP, CmdType, CmdContent);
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
        if (local.isFile() &&
            IsSameRecvFile(local.lastModified(), local.size(), offer->modified, offer->size) &&
            (!database || (okMs && local.lastModified().toMSecsSinceEpoch() == offeredMs))) {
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
            if (param->kind == FileKindMeetDb) {
                if (local.fileName() != QFileInfo(sPath).fileName())
                    OpenMeetFile(place, false, 0);
                if (IsOpenMeeting(place))
                    PointShowItemsAtOwnCopies();
            }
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
                        ? gSysPath.Temp + QStringLiteral("recv-") + local.fileName()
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
        const Placing placed = PlaceCheckedFile(received, place, isChecked, &why);
        OpenADOConnSys();
        if (placed == Placing::Swapped)
            return refuse(refused, swapped);
        if (placed == Placing::Failed)
            return refuse(QStringLiteral("无法替换系统数据库"), why);
        return true;
    }
    const bool isOpen = !sPath.isEmpty() && QFileInfo(sPath).absoluteFilePath() == QFileInfo(place).absoluteFilePath();
    if (isOpen)
        CloseADOConn(QStringLiteral("DoRecvSendFile"));
    // What the received file replaces may hold results stored here (after a
    // takeover): then it is kept, never overwritten. A file holding nothing the
    // received one lacks is simply replaced.
    HeldOnlyHere held;
    if (QFileInfo::exists(place))
        held = MeetFileHeldOnlyHere(place, received);
    const bool keep = held.any() || QFile::exists(place + QStringLiteral("-wal"));
    const auto aside = keep ? SetAsideReplaced(place, received, &why) : std::optional<QString>(QString());
    if (!aside) {
        if (isOpen)
            OpenADOConn();
        return refuse(QStringLiteral("无法替换会议文件"), QStringLiteral("原文件无法保留：") + why);
    }
    // Nothing of the old file's log may be replayed into the new one.
    QFile::remove(place + QStringLiteral("-wal"));
    QFile::remove(place + QStringLiteral("-shm"));
    const Placing placed = PlaceCheckedFile(received, place, isChecked, &why);
    if (placed != Placing::Placed) {
        if (!aside->isEmpty())
            PutBack(*aside, place);
        if (isOpen)
            OpenADOConn();
        if (placed == Placing::Swapped)
            return refuse(refused, swapped);
        return refuse(QStringLiteral("无法替换会议文件"), why);
    }
    if (!aside->isEmpty()) {
        *kept = QFileInfo(*aside).fileName();
        *heldOut = held;
        const QString what = held.any() ? QStringLiteral("：它有收到的文件没有的") + held.describe() : QString();
        Log(QStringLiteral("原会议文件已保留为 ") + *kept + what);
        ShowErr(QStringLiteral("DoRecvSendFile"),
                QStringLiteral("收到的会议文件替换了 ") + QFileInfo(place).fileName() +
                    QStringLiteral("，原文件已保留为 ") + *kept + what,
                false, true);
    }
    return true;
}

void BackupReceiver::ReceiveFile(const QString& ClientIP, const QString& FileName, int FileState)
{
    const NoModalBoxes unattended(NoModalBoxes::Log);
    if (!offers_.contains(FileName))
        return;
    const Offer o = offers_.take(FileName);
    if (FileState != 1) {
        const QString why = server_ ? server_->FileFailure(FileName) : QString();
        refused_ = why.isEmpty() ? QStringLiteral("接收失败") : why;
        Log(QStringLiteral("接收文件失败 ") + QFileInfo(o.place).fileName() + QStringLiteral("：") +
            refused_);
        answerFileNotStored(ClientIP, FileName);
        return;
    }
    // A file that a row or a setting names here is stored once it names it; a
    // database once it is in place.
    const bool named = o.kind != FileKindSysDb && o.kind != FileKindMeetDb;
    bool answered = false;
    auto answer = [&](bool stored) {
        answered = true;
        if (!stored)
            answerFileNotStored(ClientIP, FileName);
        else if (server_)
            server_->SendCmd(ClientIP, CmdModeFile, 1, FileStateStored, FileName);
    };
    refused_.clear();
    try {
        QString kept;
        HeldOnlyHere held;
        if ((o.kind == FileKindSysDb || o.kind == FileKindMeetDb) &&
            !swapInDatabase(o.kind, o.landing, o.place, &kept, &held)) {
            QFile::remove(o.landing);
            answer(false);
            return;
        }
        // The main machine's operator learns of it, and what it holds, before the push goes on.
        if (server_ && !kept.isEmpty()) {
            server_->SendCmd(ClientIP, CmdModeFile, 1, FileStateKeptHolds, BuildKeptHoldings(held));
            server_->SendCmd(ClientIP, CmdModeFile, 1, FileStateKept, kept);
        }
        if (!named)
            answer(true);
        bool saved = true;
        switch (o.kind) {
        case FileKindSysDb:
            IniFieldSysMaxLen();
            IniDefMB();
            break;
        case FileKindMeetDb:
            // Its projection items name the main machine's files; the copies already here take their place.
            if (OpenMeetFile(o.place, false, 0) && IsOpenMeeting(o.place))
                PointShowItemsAtOwnCopies();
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
            if (SaveMB(rec))
                gtAllMB[size_t(idx)].mb_showpar = rec.mb_showpar;
            else
                saved = refuse(QStringLiteral("未能记下模板背景 ") + QFileInfo(o.place).fileName(),
                               QStringLiteral("保存失败"));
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
            if (UpdateManPhoto(man.ry_id, stored))
                man.ry_photo = stored;
            else
                saved = refuse(QStringLiteral("未能记下代表照片 ") + QFileInfo(o.place).fileName(),
                               QStringLiteral("保存失败"));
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
        if (named)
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
    // Field i goes under the i-th key; a file that takes none is said once.
    static const char* const keys[][2] = {{"Connect", "ConnectType"},      {"Connect", "BaseID"},
                                          {"Connect", "BaseIP"},           {"syspar", "keyboardtype"},
                                          {"syspar", "keyfunction"},       {"syspar", "playsound"},
                                          {"vote", "tiptime"},             {"ChairmanScreen", "Enabled"},
                                          {"ChairmanScreen", "IP"},        {"syspar", "control"}};
    for (int i = 0; i < 10; ++i)
        if (!SetIniKey(QString::fromLatin1(keys[i][0]), QString::fromLatin1(keys[i][1]), f->at(i),
                       gSysPath.VoteIni)) {
            // The running settings stay those of the file.
            gSysPar = before;
            return refuse(what, QStringLiteral("无法写入 Vote.ini"));
        }
    Log(QStringLiteral("备份系统设置成功"));
    return true;
}

bool BackupReceiver::ApplyBackupSignData(const QString& text)
{
    const QString what = QStringLiteral("拒绝签到数据");
    TextArray a;
    if (ArySplit(text, a) != 0 || a.dims() != 1 || a.ubound(1) != giVoteManCount)
        return refuse(what, QStringLiteral("人数与本机不符"));
    for (int i = 1; i <= giVoteManCount; ++i)
        if (!IsStoredDateOrEmpty(a.at(i)))
            return refuse(what, QStringLiteral("签到时间格式不对"));
    std::vector<QString> before;
    for (int i = 1; i <= giVoteManCount; ++i) {
        before.push_back(gtVoteMan[size_t(i)].ry_signTime);
        gtVoteMan[size_t(i)].ry_signTime = a.at(i);
    }
    if (!SaveSignResult()) {
        // Memory keeps what the database holds.
        for (int i = 1; i <= giVoteManCount; ++i)
            gtVoteMan[size_t(i)].ry_signTime = before[size_t(i - 1)];
        return refuse(what, QStringLiteral("保存失败"));
    }
    Log(QStringLiteral("备份签到数据成功"));
    return true;
}

bool BackupReceiver::ApplyBackupVoteData(const QString& text)
{
    const QString what = QStringLiteral("拒绝投票数据");
    TextArray a;
    if (ArySplit(text, a) != 0 || a.dims() != 1 || a.ubound(1) != 3)
        return refuse(what, QStringLiteral("数据格式不对"));
    const auto id = StrictInt(a.at(0), 1, INT32_MAX);
    const auto state = StrictInt(a.at(1), 0, 3);
    const QString result = a.at(2);
    const QString date = a.at(3);
    if (!id || !state || !IsStoredDateOrEmpty(date) || result.size() > 4000)
        return refuse(what, QStringLiteral("数值无效"));
    if (!GetgtFVYA(*id))
        return refuse(what, QStringLiteral("议程不存在"));
    // Another result (the vote run again) takes the place of the one here, and
    // the named answers of that one go with it: the meeting file that follows
    // the result brings the answers of this one. Answers never stand beside a
    // result they do not belong to.
    const bool another = gtFVYA.ya_state != *state || gtFVYA.ya_result != result || gtFVYA.ya_date != date;
    if (!(another ? ReplaceYaResult(*id, int16_t(*state), result, date, QStringLiteral("BackupReceiver"))
                  : SaveVoteState(*id, int16_t(*state), result, date)))
        return refuse(what, QStringLiteral("保存失败"));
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
    PointShowItemAt(no, place, &failed);
    return !failed || refuse(QStringLiteral("未能记下放映文件 ") + QFileInfo(place).fileName(),
                             QStringLiteral("保存失败"));
}

bool BackupReceiver::ApplyBackupBackPic(const QString& place, bool announce)
{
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
