#include "shell/mdlMeetFile.h"

#include "core/FileIdentity.h"
#include "core/GeneralHelpers.h"
#include "core/IniFile.h"
#include "core/LogsAside.h"
#include "core/MsgBox.h"
#include "core/OpenMeetingRecord.h"
#include "core/SysPar.h"
#include "core/mdlFile.h"
#include "core/mdlGeneralSub.h"
#include "core/mdlIniFile.h"
#include "core/widgets/frmShowCdlg.h"
#include "core/widgets/mdlForm.h"
#include "data/DbFileCheck.h"
#include "data/LastMeetingCheck.h"
#include "data/MeetingLimits.h"
#include "data/mdlDb.h"
#include "data/mdlDbPrivate.h"
#include "data/mdlFlowPar.h"
#include "data/mdlMeetMap.h"
#include "data/mdlSeatMapStore.h"
#include "data/mdlSysDB.h"
#include "data/mdlVote.h"
#include "shell/frmMeetInfo.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QStorageInfo>
#include <QTimer>
#include <algorithm>
#include <exception>
#include <optional>

namespace vt {

namespace {

const QString kHint = QStringLiteral("提示");

void Fail(const QString& location, const std::exception* e = nullptr)
{
    if (e)
        SetLastError(-1, QString::fromLocal8Bit(e->what()));
    ShowErr(location, QString(), true, true);
}

// Runs a command body; an escaping error is reported under its location.
template <class F> void Guarded(const QString& location, F body)
{
    try {
        body();
    } catch (const std::exception& e) {
        Fail(location, &e);
    } catch (...) {
        SetLastError(-1, QStringLiteral("未知错误"));
        Fail(location);
    }
}

void FlashMeetTitle()
{
    if (gMeetFileWindow.flashMeetTitle)
        gMeetFileWindow.flashMeetTitle();
    if (gMeetFileWindow.consoleTitle)
        gMeetFileWindow.consoleTitle();
}

void EnableMeetMenu(bool enabled)
{
    if (gMeetFileWindow.enableMeetMenu)
        gMeetFileWindow.enableMeetMenu(enabled);
}

// A meeting starts with no agenda item and no projection item chosen.
void ResetPositions()
{
    gCurFlowIdx = 0;
    gtFVYA.ya_id = 0;
    gsActionName.clear();
    if (gResetProjectionItem)
        gResetProjectionItem();
}

// The reason of the meeting database's last failure becomes the current error.
void TakeDbError()
{
    SetLastError(gAdoConn ? gAdoConn->errorCode() : -1,
                 gAdoConn ? gAdoConn->error() : QStringLiteral("数据库未打开"), QString(),
                 gAdoConn ? gAdoConn->errorDetail() : QString());
}

QString CleanPath(const QString& file) { return QDir::cleanPath(QFileInfo(file).absoluteFilePath()); }

int16_t RealSeatCount()
{
    return static_cast<int16_t>(std::min(CountMapSeats(), int(INT16_MAX)));
}

void RemoveDbFile(const QString& file)
{
    for (const char* suffix : {"", "-wal", "-shm", "-journal"})
        QFile::remove(file + QLatin1String(suffix));
}

// Why a file could not be written, in the words a whole-file write uses
// ("磁盘空间不足" for a full disk), with the file.
QString WriteFailure(const QString& file, const QString& words)
{
    return QStringLiteral("无法写入文件 %1：%2").arg(QDir::toNativeSeparators(file), words);
}

// A copy of the shipped empty meeting database under a marked name of its
// own in the target's folder (NewMarkedFileFor), so that the finished file
// can be renamed into place. Why it could not be made goes to *problem.
QString CopyTemplateBeside(const QString& target, QString* problem)
{
    if (!QFile(gSysPath.MeetVoteTemplate).open(QIODevice::ReadOnly)) {
        *problem = QStringLiteral("无法读取会议模板文件：") + gSysPath.MeetVoteTemplate;
        return QString();
    }
    QString made;
    const QString name = NewMarkedFileFor(target, &made);
    if (name.isEmpty()) {
        *problem = WriteFailure(target, made);
        return QString();
    }
    // Written whole, as every file: a full disk is said as such.
    QString why;
    if (!CopyFileTo(gSysPath.MeetVoteTemplate, name, &why)) {
        *problem = WriteFailure(target, why);
        QFile::remove(name);
        return QString();
    }
    QFile::setPermissions(name, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                    QFileDevice::ReadOther);
    return name;
}

enum class SeatMapCopy { Copied, NoSystemMap, Failed };

SeatMapCopy CopySystemSeatMap()
{
    const QString where = QStringLiteral("frmMain_IniMeetFile");
    SeatMapCopy result = SeatMapCopy::Failed;
    Guarded(where, [&] {
        // A system database that cannot be read (it has said why) gives the meeting an empty map.
        QString zxPar;
        gsSQLSys = QStringLiteral("Select zx_par From T_ZX Order By rowid Limit 1");
        if (OpenAdoRstSys(gsSQLSys)) {
            const bool none = gAdoRstSys.isEmpty();
            zxPar = none ? QString() : gAdoRstSys.text(0, QStringLiteral("zx_par"));
            CloseAdoRstSys();
            if (none) {
                result = SeatMapCopy::NoSystemMap;
                return;
            }
        }
        // A map of more seats than the program numbers makes no meeting.
        if (const int seats = SeatsOverTheLimit(zxPar); seats > 0) {
            MsgBox(QStringLiteral("系统数据库中的") + TooManySeatsText(seats) + QStringLiteral("，不能用于新建会议。"),
                   vbInformation, QStringLiteral("新建会议"));
            return;
        }
        if (!gAdoConn || !gAdoConn->isOpen()) {
            SetLastError(-1, QStringLiteral("数据库未打开"));
            Fail(where);
            return;
        }
        SqliteDb::Transaction tx(MeetDb());
        if (!tx.started() || !WriteZxPar(MeetDb(), zxPar) || !tx.commit()) {
            TakeDbError();
            Fail(where);
            return;
        }
        result = SeatMapCopy::Copied;
    });
    return result;
}

// Fills the open meeting database (a fresh template copy) as a new meeting:
// the system seat map, the default meeting record and one anonymous delegate
// per real seat. Every failure has been reported when it returns false.
bool FillNewMeeting()
{
    if (!OpenADOConn())
        return false;
    IniFieldMaxLen();    // the meeting window cuts its texts to this file's fields
    if (!LoadMeetInfo()) // the template's parameters are the new meeting's defaults
        return false;
    // Without a system seat map the template's own stays.
    if (CopySystemSeatMap() == SeatMapCopy::Failed)
        return false;
    if (!LoadSeatMap())
        return false;
    // AutoCreatDBMan goes by the map's seat count; a map that claims none gets no delegates.
    const int16_t seats = giSeatCount > 0 ? RealSeatCount() : 0;
    MeetInfoType& m = gtMeetInfo;
    m.hy_manproper = seats;
    m.hy_name = QStringLiteral("新建会议");
    m.hy_place.clear();
    m.hy_man.clear();
    m.hy_memo.clear();
    m.hy_datebegin.clear();
    m.hy_dateend.clear();
    // The first row goes through the meeting parameters window, unseen, so
    // it obeys the window's rules (the sign-in count within the expected
    // attendance, the keypad display only for the keypads that have one).
    frmMeetInfo* info = frmMeetInfo::instance();
    const bool written = info->MeetEdit();
    delete info;
    if (!written)
        return false;
    return seats == 0 || AutoCreatDBMan(0);
}

// The meeting file as the settings give it: a full path, "" for none.
// Vote.ini names the meeting the next start opens. When the file does not
// take the new name (a full disk), the box says which meeting the next start
// opens instead, and the name is held: it goes with the next write of
// Vote.ini, is tried again every 30 seconds and at the program's end.
void RecordLastMeeting(const QString& file)
{
    const QString key = QStringLiteral("meetfile");
    const QString stored = GetAvailAppPath(false, file, gSysPath.MeetFile);
    const QList<IniKeyValue> entry{{QStringLiteral("syspar"), key, stored}};
    QString error;
    if (SetIniKeys(entry, gSysPath.VoteIni, &error))
        return;
    const QString next = RecordedMeeting();
    if (GetAvailAppPath(false, next, gSysPath.MeetFile) == stored) {
        // The file names it already: nothing waits.
        IniFile::dropHeld(gSysPath.VoteIni, QStringLiteral("syspar"), key);
        return;
    }
    HoldIniKeys(entry, gSysPath.VoteIni);
    const QString shown = QDir::toNativeSeparators(file);
    ShowErr(QStringLiteral("frmMian_OpenMeetFile"),
            error + QStringLiteral("\r\n") + NextStartOpens(next) +
                QStringLiteral("，而不是现在打开的 %1。能写入 Vote.ini 时（最迟在退出程序时），"
                               "本程序会再记下 %1。")
                    .arg(shown),
            true, true);
}

// The program's temporary folder is emptied of the program's own files at
// every start, and a backup push makes and removes its copies under it: no
// meeting is made there, nor opened from there.
bool RefusedInTemp(const QString& file, const QString& title, bool opening = false)
{
    const QString temp = FilePlace(gSysPath.Temp);
    const auto inTemp = [&temp](const QString& folder) {
        return folder == temp || folder.startsWith(AddBackslash(temp));
    };
    // A file opened is the one a link of that name leads to.
    if (temp.isEmpty() || (!inTemp(FilePlace(QFileInfo(file).absolutePath())) &&
                           !(opening && inTemp(QFileInfo(FilePlace(file)).absolutePath()))))
        return false;
    const QString shown = QDir::toNativeSeparators(QDir::cleanPath(gSysPath.Temp));
    MsgBox(opening
               ? QStringLiteral(
                     "文件夹 %1 是程序的临时文件夹，每次启动时都会清理，双机备份也在其中放入和删除"
                     "会议文件的副本，会议文件不能从这里打开。请先把它复制到其他文件夹，再打开复制的文件。")
                     .arg(shown)
               : QStringLiteral("文件夹 %1 是程序的临时文件夹，每次启动时都会清理，会议文件不能保存在这里。"
                                "请另选文件夹。")
                     .arg(shown),
           vbInformation, title);
    return true;
}

} // namespace

bool IsSameFile(const QString& a, const QString& b)
{
    return QFileInfo::exists(a) && QFileInfo::exists(b) && SameFileNoOpen(a, b);
}

namespace
{
quint64 gMeetingsOpened = 0;
} // namespace

namespace {

const QString kMovedWhere = QStringLiteral("mdlMeetFile_MeetFileMoved");
const QString kSaveAsTitle = QStringLiteral("会议文件另存为");
// Boxes shown of a meeting file gone from its place: a check queued before one
// of them need not ask again.
int gMovedBoxes = 0;

// The open meeting's file is gone from its name: what the program still holds
// (once a copy of it is written, as that copy holds it: what the connection
// reads may hold another program's commits made under the name since).
QString MovedText(const QString& holds = MeetingHoldings(), const QString& file = sPath)
{
    return QStringLiteral(
               "会议文件 %1 已不在原处（已被删除、改名，或被另一个文件替换），本程序仍打开着它原来的内容%2。")
        .arg(QDir::toNativeSeparators(file),
             holds.isEmpty() ? QString() : QStringLiteral("（") + holds + QStringLiteral("）"));
}

// What the looks at the open meeting's place (KeepMovedMeetingCopied) found
// for the connection they saw gone from its name: the refusals said (each
// cause once) and the last one, for the boxes.
struct Carrying {
    quint64 opening = 0; // SqliteDb::opening() of that connection
    QStringList said;
    QString why;
};
Carrying gCarrying;

Carrying& CarryingOf(quint64 opening)
{
    if (gCarrying.opening != opening)
        gCarrying = Carrying{opening, {}, {}};
    return gCarrying;
}

// The meeting carried on in a rescue copy: the opening of the connection
// whose file was gone, its name, and the copy.
struct CarriedOn {
    quint64 from = 0;
    QString was;
    QString copy;
};
CarriedOn gCarriedOn;

// What becomes of the open meeting's contents while its file is gone.
QString AtTheEndText()
{
    if (gAdoConn && gAdoConn->isOpen() && gCarrying.opening == gAdoConn->opening() &&
        !gCarrying.why.isEmpty())
        return QStringLiteral(
                   "救援副本暂时无法写入（%1），本程序每秒再试一次，写入后会议即转到救援副本中继续；"
                   "到退出程序时仍未写入的，这些内容全部记入日志。")
            .arg(gCarrying.why);
    return QStringLiteral(
        "本程序会随即把这些内容写入一个救援副本，会议转到其中继续，之后存入的内容都存入它。");
}

// The box of a meeting whose file was gone (the connection of `opening`, at
// `was`) while it stands, once the meeting carries on in its rescue copy:
// nothing is left to ask. `then` says what goes on ("本次表决的结果在此框关闭后才存入它…"),
// may be empty. "" while it has not carried on.
QString CarriedOnText(quint64 opening, const QString& was, const QString& then)
{
    if (!gAdoConn || !gAdoConn->isOpen() || MeetFileMoved() || gCarriedOn.from != opening ||
        gCarriedOn.copy != sPath)
        return QString();
    return QStringLiteral(
               "会议文件 %1 已不在原处，本程序打开着的内容已写入救援副本 %2，会议已转到其中继续%3。"
               "无需另存：选“否”即可。")
        .arg(QDir::toNativeSeparators(was), QDir::toNativeSeparators(sPath),
             then.isEmpty() ? QString() : QStringLiteral("，") + then);
}

// A copy 另存 wrote of the open meeting while its file was gone, which did
// not become the open meeting (it could not be opened), and the opening it
// was made in: the end names it rather than call the contents lost.
QString gMovedCopy;
FileIdentity gMovedCopyId; // the file it was written into
quint64 gMovedCopyOpening = 0;

std::optional<quint64> FolderDevice(const QString& folder)
{
    if (gFolderDevice)
        return gFolderDevice(folder);
    const FileIdentity id = IdentityOf(folder);
    return id.present ? std::optional<quint64>(id.device) : std::nullopt;
}

// Where a rescue copy of the open meeting may go, in order: the meeting's
// own folder, the meeting-file folder, the program folder; each once, none
// in the temporary folder (emptied at every start). The meeting's folder
// only while the folder of its file is still on the disk the file was on
// when it opened: a disk gone (pulled, unmounted) leaves its bare mount
// point there, under which a copy would hide once it is back; why it was
// passed goes to *passed.
QStringList RescueFolders(QStringList* passed = nullptr, const QString& meeting = sPath)
{
    QStringList folders;
    QStringList places;
    const QString temp = FilePlace(gSysPath.Temp);
    const QString own = QFileInfo(meeting).absolutePath();
    const FileIdentity file = MeetConnFileAtOpening();
    const QString fileFolder = gAdoConn && gAdoConn->isOpen() && !gAdoConn->realPath().isEmpty()
                                   ? QFileInfo(gAdoConn->realPath()).absolutePath()
                                   : own;
    const bool offTheDisk = file.present && FolderDevice(fileFolder) != std::optional<quint64>(file.device);
    for (const QString& folder : {own, gSysPath.MeetFile, gSysPath.AppPath}) {
        if (folder.isEmpty())
            continue;
        const QString place = FilePlace(folder);
        if (places.contains(place) ||
            (!temp.isEmpty() && (place == temp || place.startsWith(temp + QLatin1Char('/')))))
            continue;
        places << place;
        if (offTheDisk && place == FilePlace(own)) {
            if (passed)
                *passed << QDir::toNativeSeparators(QDir::cleanPath(folder)) +
                               QStringLiteral("：已不在会议文件原来所在的磁盘上（磁盘已拔出或卸载），不写入");
            continue;
        }
        folders << QDir::cleanPath(folder);
    }
    return folders;
}

// Bytes the open meeting's database takes (its pages), -1 when unknown.
qint64 DatabaseBytes()
{
    const auto pragma = [](const QString& sql) -> qint64 {
        SqlStatement st = gAdoConn->prepare(sql);
        return st.isValid() && st.next() ? st.int64(0) : -1;
    };
    const qint64 pages = pragma(QStringLiteral("PRAGMA page_count"));
    const qint64 size = pragma(QStringLiteral("PRAGMA page_size"));
    return pages < 0 || size < 0 ? -1 : pages * size;
}

// The open meeting's file gone from its name: a copy of what the connection
// holds, written as 另存 writes one, under a name of its own
// ("演练.救援副本-20260512093000.QMF") in the first folder that takes it,
// renamed in only while nothing is under that name (never over anything).
// Its path, and in *written the file written; "" when every folder refused
// it, each with its reason in *why and the same without the names of the
// copies tried in *cause (what tells one cause from another); `naming` runs
// at each step of a copy's writing (SqliteDb::backupTo: its file made, then
// the copy whole in it, before it takes its name; false drops it). A disk without
// room for the whole database is not written to: tried every second, it
// would hold the screens each time for nothing.
using CopyNaming =
    std::function<bool(SqliteDb::CopyStep step, const QString& temp, const QString& copy)>;
QString WriteRescueCopy(QString* why, QString* cause = nullptr, FileIdentity* written = nullptr,
                        const CopyNaming& naming = {})
{
    QStringList refused;
    QStringList causes;
    const QStringList folders = RescueFolders(&refused);
    causes = refused;
    const QString name = QFileInfo(sPath).fileName();
    const qint64 bytes = DatabaseBytes();
    for (const QString& folder : folders) {
        const QString shown = QDir::toNativeSeparators(folder);
        const QStorageInfo disk(folder);
        if (bytes > 0 && disk.isValid() && disk.isReady() && disk.bytesFree() >= 0 &&
            disk.bytesFree() < bytes) {
            const QString full = shown + QStringLiteral("：磁盘空间不足（需要 %1 字节，剩余 %2 字节）")
                                             .arg(bytes)
                                             .arg(disk.bytesFree());
            refused << full;
            causes << shown + QStringLiteral("：磁盘空间不足");
            continue;
        }
        QString error;
        QString errorCause;
        // A name someone took between the choice and the rename: another one.
        for (int tries = 0; tries < 3; ++tries) {
            const QString copy = KeptAsideName(folder + QLatin1Char('/') + name, QStringLiteral("救援副本"));
            const auto named = [&](SqliteDb::CopyStep step, const QString& temp) {
                return !naming || naming(step, temp, copy);
            };
            if (gAdoConn->backupTo(copy, SqliteDb::Into::New, written, named))
                return copy;
            error = gAdoConn->error();
            errorCause = QString(error).remove(QDir::toNativeSeparators(copy)).remove(copy);
            if (NameFreeWithLogs(copy))
                break;
        }
        refused << shown + QStringLiteral("：") + error;
        causes << shown + QStringLiteral("：") + errorCause;
    }
    *why = refused.join(QStringLiteral("；"));
    if (cause)
        *cause = causes.join(QStringLiteral("；"));
    return QString();
}

// Every result, named answer and sign-in the open meeting holds, for the log
// when no copy of it could be written; *whole false when some could not be read.
QString MeetingContentsText(bool* whole)
{
    *whole = true;
    const auto rows = [whole](const QString& sql, const std::function<QString(const SqlStatement&)>& line,
                              const QString& what) {
        QStringList out;
        SqlStatement st = MeetDb().prepare(sql);
        while (st.next())
            out << line(st);
        if (!st.isValid() || st.failed()) {
            out << QStringLiteral("（无法读取%1：%2）").arg(what, st.error());
            *whole = false;
        }
        return out;
    };
    const QStringList results = rows(
        QStringLiteral(
            "Select ya_id, ya_no, ya_name, ya_state, ya_date, ya_result From T_YA Where ya_state>0 "
            "Order By ya_no, ya_id"),
        [](const SqlStatement& st) {
            return QStringLiteral("议案ya_id=%1（编号%2，%3）：状态%4，%5，结果%6")
                .arg(st.text(0), st.text(1), st.text(2), st.text(3), st.text(4), st.text(5));
        },
        QStringLiteral("议案结果"));
    const QStringList answers = rows(
        QStringLiteral("Select ya_id, ry_id, aj_key, aj_time From T_AJ Order By ya_id, rowid"),
        [](const SqlStatement& st) {
            return QStringLiteral("%1:%2=%3（%4）").arg(st.text(0), st.text(1), st.text(2), st.text(3));
        },
        QStringLiteral("记名表决"));
    const QStringList signIns = rows(
        QStringLiteral("Select ry_id, ry_signTime From T_RY Where ry_signTime<>'' Order By ry_id"),
        [](const SqlStatement& st) { return st.text(0) + QLatin1Char('=') + st.text(1); },
        QStringLiteral("签到"));
    const QString sep = QStringLiteral("；");
    return QStringLiteral("议案结果%1项：%2。记名表决%3条（议案ya_id:代表ry_id=按键（时间））：%4。"
                          "已签到%5人（代表ry_id=签到时间）：%6")
        .arg(results.size())
        .arg(results.join(sep))
        .arg(answers.size())
        .arg(answers.join(sep))
        .arg(signIns.size())
        .arg(signIns.join(sep));
}

// The open meeting's file gone from its name, and its connection about to
// close: what it holds goes to a rescue copy first (WriteRescueCopy), said in
// the log after `lead`. With no folder taking one, a copy 另存 wrote earlier
// in this opening is named, and the log holds every result, named answer and
// sign-in; `lost` says what becomes of what could not be read for it, `told`
// where the copy is told. The copy the next start (or the operator) is to be
// told of, "" for none.
QString RescueMovedMeeting(const QString& lead, const QString& lost, const QString& told = {},
                           const CopyNaming& naming = {})
{
    const HalfDoneStep step;
    const QString said = lead + MovedText();
    QString why;
    const QString copy = WriteRescueCopy(&why, nullptr, nullptr, naming);
    if (!copy.isEmpty()) {
        ShowErr(kMovedWhere,
                lead + MovedText(MeetingHoldingsIn(copy)) + QStringLiteral("这些内容已写入救援副本 %1").arg(QDir::toNativeSeparators(copy)) + told,
                false, true);
        return copy;
    }
    const QString earlier =
        gMeetingsOpened == gMovedCopyOpening && ExistFile(gMovedCopy) ? gMovedCopy : QString();
    bool whole = true;
    const QString contents = MeetingContentsText(&whole);
    // Held by the log, nothing is called lost.
    ShowErr(kMovedWhere,
            said + QStringLiteral("救援副本无法写入（%1）").arg(why) +
                (earlier.isEmpty() ? QString()
                                   : QStringLiteral("；另存时写入的 %1 有另存那时的内容")
                                             .arg(QDir::toNativeSeparators(earlier)) +
                                         told) +
                (whole ? QStringLiteral("。本程序打开着的内容全部记入日志：")
                       : QStringLiteral("。本程序打开着的内容记入日志，其中未能读取的部分") + lost +
                             QStringLiteral("：")) +
                contents,
            false, true);
    return earlier;
}

// Logs with no file of theirs beside a name: what is left of a meeting file
// deleted while it was open. A new file under that name would take them as
// its own, and a copy written there removes them.
QString LogsLeftText(const QString& name)
{
    const QStringList logs = LogsBeside(name);
    return QStringLiteral("文件名 %1 旁边有没有对应文件的日志文件 %2（可能是一个已被删除的会议文件留下的，"
                          "其中可能有它最后的改动），予以保留。请另选文件名。")
        .arg(QDir::toNativeSeparators(name), logs.join(QStringLiteral("、")));
}

void CarryStepDone(CarryStep step)
{
    if (gCarryStepWatch)
        gCarryStepWatch(step);
}

// What a copy of the meeting at `from` (its file gone) that is to take the
// name `copy` does at each step of its writing: once its file `temp` is made,
// before anything of the copy is in it, the record names both and which file
// it is, so that no stop leaves a whole copy unnamed, nor the next start
// taking another file for it.
bool NameCarriedCopy(const QString& from, SqliteDb::CopyStep step, const QString& temp, const QString& copy)
{
    if (step == SqliteDb::CopyStep::Made) {
        RecordCarryingInto(from, copy, temp, IdentityOf(temp));
        CarryStepDone(CarryStep::Recorded);
    } else {
        CarryStepDone(CarryStep::Written);
    }
    return true;
}

// The copy just made of the open meeting becomes the open meeting with
// everything in memory as it is (it holds what the connection held): the
// connection, sPath, the caption and Vote.ini go to the copy; the current
// item, the sign-ins and a kept count stay. `written`: the file the copy was
// written as (one put under its name since is not opened). `carriedFrom`:
// the file the open meeting was at, gone from there, which the record keeps
// for a next start whose Vote.ini still names it (RecordCarriedOn). Why it
// did not open goes into *problem when given, else into a box.
bool TakeCopyInPlace(const QString& name, const FileIdentity* written = nullptr,
                     const QString& carriedFrom = {}, QString* problem = nullptr)
{
    // The connection, the record and Vote.ini follow the copy before anything is said.
    const HalfDoneStep step;
    const QString file = CleanPath(name);
    QString why;
    if (!OpenMeetConn(file, &why, written)) {
        if (problem)
            *problem = why;
        else
            MsgBox(why, vbExclamation, QStringLiteral("打开会议文件"));
        return false;
    }
    if (!carriedFrom.isEmpty()) {
        RecordCarriedOn(carriedFrom, file);
        CarryStepDone(CarryStep::Opened);
    }
    gSysPar.meetfile = file;
    sPath = file;
    ++gMeetingsOpened;
    FlashMeetTitle();
    RecordLastMeeting(file);
    if (!carriedFrom.isEmpty())
        CarryStepDone(CarryStep::VoteIniTried);
    return true;
}

// The 另存 dialog and the copy, written from the open connection (also when
// the file its name gave is gone), which is closed only once the copy opens.
// reopen: the copy is opened as any meeting is (positions reset); else it
// takes the open meeting's place (TakeCopyInPlace). True when the copy is the
// open meeting.
bool SaveMeetCopy(bool reopen)
{
    const QString location = QStringLiteral("frmMian_mnuFileSaveAs_Click");
    bool saved = false;
    Guarded(location, [&] {
        const QString name = frmShowCdlg::EditMeetFile(frmShowCdlg::mfSaveAs);
        if (name.isEmpty())
            return;
        const bool moved = MeetFileMoved();
        // gSysPar.meetfile names the copy once it is made and open (OpenMeetFile).
        if (name == sPath || IsSameFile(name, sPath)) {
            // Its own name gives another file now, or only the logs the open connection writes.
            if (moved)
                MsgBox(
                    QStringLiteral("%1 是已不在原处的会议文件原来的名字，那里还有本程序正在写入的日志文件，"
                                   "或已是另一个文件，本程序打开着的内容不能另存为这个名字。请另选文件名。")
                        .arg(QDir::toNativeSeparators(name)),
                    vbInformation, kSaveAsTitle);
            return;
        }
        if (RefusedInTemp(name, kSaveAsTitle))
            return;
        // Refused before anything is written: a copy its logs cannot go beside does not open.
        if (const QString tooLong = MeetNameTooLong(name); !tooLong.isEmpty()) {
            MsgBox(tooLong, vbInformation, kSaveAsTitle);
            return;
        }
        const bool exists = QFileInfo::exists(name);
        if (exists && MsgBox(QStringLiteral("文件") + name + QStringLiteral("已存在，是否替换"),
                             vbYesNo | vbQuestion, kHint) != vbYes)
            return;
        if (!exists && !NameFreeWithLogs(name)) {
            MsgBox(LogsLeftText(name), vbInformation, kSaveAsTitle);
            return;
        }
        const bool open = gAdoConn && gAdoConn->isOpen();
        if (!open && !ExistFile(sPath)) {
            MsgBox(QStringLiteral("文件") + sPath + QStringLiteral("不存在，或已被删除"), vbInformation,
                   kHint);
            OpenMeetFile(name, false, moSaveAs);
            return;
        }
        if (!open && !OpenADOConn())
            return;
        const QString was = QDir::toNativeSeparators(sPath);
        const QString wasReal = moved ? gAdoConn->realPath() : QString();
        const QString holds = moved ? MeetingHoldings() : QString();
        // The online backup copies a consistent state while the meeting stays open.
        // With the file gone, nothing runs from the copy written to the switch
        // into it: what is said meanwhile comes once the copy is the meeting.
        std::optional<HalfDoneStep> step;
        if (moved)
            step.emplace();
        FileIdentity written;
        const auto naming = [&](SqliteDb::CopyStep s, const QString& temp) {
            return NameCarriedCopy(wasReal, s, temp, CleanPath(name));
        };
        if (!gAdoConn->backupTo(name, SqliteDb::Into::Replace, &written,
                                moved ? std::function<bool(SqliteDb::CopyStep, const QString&)>(naming)
                                      : nullptr)) {
            if (moved)
                RecordCarryingInto(wasReal, {}, {});
            TakeDbError();
            // A copy meant to keep a meeting whose file is gone: nothing else holds it.
            if (moved)
                SetLastError(
                    gAdoConn->errorCode(),
                    gAdoConn->error() + QStringLiteral("\n\n") + MovedText() +
                        QStringLiteral("会议文件已不在，这些内容现在只在本程序的内存中，没有存入任何文件。"
                                       "请腾出磁盘空间或另选文件夹后再另存；") +
                        AtTheEndText(),
                    QString(), gAdoConn->errorDetail());
            Fail(location);
            return;
        }
        if (moved)
            CarryStepDone(CarryStep::Named);
        const quint64 opening = gMeetingsOpened;
        saved = reopen ? OpenMeetFile(name, false, moSaveAs) && gAdoConn && gAdoConn->isOpen() &&
                             sPath == CleanPath(name)
                       : TakeCopyInPlace(name, &written, wasReal);
        if (saved && reopen && moved) {
            RecordCarriedOn(wasReal, sPath);
            CarryStepDone(CarryStep::Opened);
        }
        if (moved && gMeetingsOpened == opening)
            RecordCarryingInto(wasReal, {}, {});
        if (moved && !saved && gMeetingsOpened == opening) {
            // Written whole, though it did not open: never called lost.
            gMovedCopy = CleanPath(name);
            gMovedCopyId = written;
            gMovedCopyOpening = opening;
            ShowErr(kMovedWhere,
                    MovedText() +
                        QStringLiteral("这些内容已另存为 %1，但它未能作为会议打开，本程序仍使用原来的内容")
                            .arg(QDir::toNativeSeparators(gMovedCopy)),
                    false, true);
        }
        if (!moved || !saved)
            return;
        const QString said =
            QStringLiteral("会议文件 %1 已不在原处，本程序打开着的内容%2已另存为 %3，现在使用的是 %3。")
                .arg(was, holds.isEmpty() ? QString() : QStringLiteral("（") + holds + QStringLiteral("）"),
                     QDir::toNativeSeparators(sPath));
        ShowErr(kMovedWhere, said, false, true);
        MsgBox(said, vbInformation, kSaveAsTitle);
    });
    return saved;
}

// What the exit does with the open meeting's contents when its file is gone.
QString AtTheExitText()
{
    const bool refused = gAdoConn && gAdoConn->isOpen() && gCarrying.opening == gAdoConn->opening() &&
                         !gCarrying.why.isEmpty();
    return QStringLiteral("退出程序时，本程序会把这些内容写入一个救援副本，下次启动时提示它的名字") +
           (refused ? QStringLiteral("（救援副本暂时无法写入：%1；到时仍写不成的，这些内容全部记入日志）")
                          .arg(gCarrying.why)
                    : QString()) +
           QStringLiteral("。");
}

// The open meeting's file is gone and its connection is about to close
// (`doing`: "退出程序", "打开其他会议文件", "新建会议"): the operator is asked
// once. 是 saves a copy first (written from the open connection, which
// becomes the meeting), 否 goes on with a rescue copy (now when rescueNow,
// else at the end), 取消 (Esc) stops `doing`; false for the last. Once the
// meeting carries on in its rescue copy meanwhile (the box standing), the box
// says so and 是 and 否 go on alike. Where nobody can be asked it goes on.
bool AskAboutMovedMeeting(const QString& doing, const QString& stop, bool rescueNow)
{
    if (!MeetFileMoved())
        return true;
    const auto said = [doing, rescueNow] {
        return MovedText() +
               (rescueNow ? QStringLiteral("%1后这些内容不再由本程序打开。").arg(doing) : AtTheExitText());
    };
    ShowErr(kMovedWhere, said(), false, true);
    if (!QuestionsAsked())
        return true;
    ++gMovedBoxes;
    const quint64 opening = gAdoConn->opening();
    const QString was = sPath;
    for (;;) {
        const auto text = [=] {
            const QString carried = CarriedOnText(opening, was, QString());
            if (!carried.isEmpty())
                return carried + QStringLiteral("\n\n是、否：%1。\n取消：不%2。").arg(doing, stop);
            return said() + QStringLiteral("\n\n是：先另存会议文件，再%1。\n"
                                           "否：不另存，%1（这些内容写入救援副本）。\n"
                                           "取消：不%2。")
                                .arg(doing, stop);
        };
        const int answer = MsgBox(text, vbYesNoCancel | vbExclamation, kHint);
        if (answer != vbYes && answer != vbNo)
            return false;
        // Carried on meanwhile: nothing of it is left only in memory.
        if (!MeetFileMoved())
            return true;
        if (answer == vbYes) {
            if (SaveMeetCopy(false) || !MeetFileMoved())
                return true;
            continue;
        }
        if (answer == vbNo) {
            ShowErr(kMovedWhere,
                    QStringLiteral("会议文件已不在原处，操作员选择不另存，%1（写入救援副本）").arg(doing), false,
                    true);
            return true;
        }
        return false;
    }
}

// 打开 and 新建 (`doing`: "打开其他会议文件", "新建会议") close the open
// meeting. With its file gone the operator is asked first
// (AskAboutMovedMeeting); what is not saved goes to a rescue copy, named in a
// box. From the copy written on, *step holds every box back: the caller
// drops it once another meeting is open in its place (or it stays the
// meeting), so that nothing is stored into that connection after the copy
// was taken of it. False when the operator keeps the meeting open.
bool KeepMovedMeetingBeforeAnother(const QString& doing, QString* rescued, std::optional<HalfDoneStep>* step)
{
    if (!AskAboutMovedMeeting(doing, doing, true))
        return false;
    if (!MeetFileMoved())
        return true;
    const bool asked = QuestionsAsked();
    step->emplace();
    *rescued = RescueMovedMeeting(doing + QStringLiteral("前："), QStringLiteral("随之丢失"));
    if (!rescued->isEmpty() && asked)
        MsgBox(QStringLiteral("会议文件 %1 已不在原处，本程序打开着的内容已写入救援副本 %2。")
                   .arg(QDir::toNativeSeparators(sPath), QDir::toNativeSeparators(*rescued)),
               vbInformation, kHint);
    return true;
}

} // namespace

void MeetingClosed()
{
    // Nothing of the last meeting stays in memory to be shown or written against another file.
    gtMeetInfo = MeetInfoType{};
    gsSeatMapPar.clear();
    GetSeatMap(QString()); // empties the seat map and, with no connection, the delegates
    if (gMeetFileWindow.meetingClosed)
        gMeetFileWindow.meetingClosed();
    else
        EnableMeetMenu(false);
}

quint64 MeetingsOpened()
{
    return gMeetingsOpened;
}

bool OpenMeetFile(QString sFile, bool bShowCdlg, int32_t eOpen)
{
    bool opened = false;
    Guarded(QStringLiteral("frmMian_OpenMeetFile"), [&] {
        if (bShowCdlg)
            sFile = frmShowCdlg::EditMeetFile(frmShowCdlg::mfOpen);
        // A pipe or a device named as the file goes on to be refused with a reason.
        if (!ExistFile(sFile) && DbFileCheck::specialFileKind(sFile).isEmpty()) {
            if (!bShowCdlg)
                EnableMeetMenu(false);
            return;
        }
        sFile = CleanPath(sFile);
        // The operator's 打开 takes no file from the temporary folder: the
        // open meeting stays as it was.
        if (bShowCdlg && RefusedInTemp(sFile, QStringLiteral("打开会议文件"), true))
            return;
        // The open meeting's file is gone from this very name, where its logs
        // lie: what it holds is saved elsewhere first (which sets them aside),
        // else the file there is refused (OpenMeetConn).
        if (MeetFileMoved() && FilePlace(sFile) == gAdoConn->realPath())
            MeetFileInPlace(QString());
        // Another file takes the place of a meeting whose file is gone: what
        // it holds is saved or rescued first, or the operator keeps it.
        QString rescued;
        // With a rescue copy taken, what is said comes once the other meeting
        // is open (or the old one stays): nothing meanwhile is stored into
        // the connection the copy was taken of.
        std::optional<HalfDoneStep> step;
        if (eOpen == moOpen && MeetFileMoved() && FilePlace(sFile) != gAdoConn->realPath() &&
            !KeepMovedMeetingBeforeAnother(QStringLiteral("打开其他会议文件"), &rescued, &step))
            return;
        // A foreign or damaged file is turned away before anything changes:
        // the open meeting stays open and Vote.ini keeps naming it. The file
        // is checked once, by the connection that then serves the meeting.
        QString problem;
        if (!OpenMeetConn(sFile, &problem)) {
            MsgBox(problem, vbExclamation, QStringLiteral("打开会议文件"));
            if (!bShowCdlg && !(gAdoConn && gAdoConn->isOpen()))
                EnableMeetMenu(false);
            return;
        }
        gSysPar.meetfile = sFile;
        sPath = sFile;
        if (eOpen != moFromBackupLink)
            ++gMeetingsOpened;
        opened = IniDBMeet(eOpen);
        // Recorded also when it failed (a file of ours that could not be read
        // now), so the next start tries it again.
        RecordLastMeeting(sFile);
    });
    return opened;
}

bool IniDBMeet(int32_t eOpen)
{
    bool done = false;
    Guarded(QStringLiteral("frmMain_IniDBMeet"), [&] {
        // A connection just opened on the file (and checked) serves as it is.
        const bool open = gAdoConn && gAdoConn->isOpen() && gAdoConn->path() == sPath;
        if (!open && !OpenADOConn()) {
            MeetingClosed();
            return;
        }
        IniFieldMaxLen();
        if (!LoadMeetInfo()) {
            // The caption and the data would otherwise show the last meeting against this file.
            CloseADOConn(QStringLiteral("IniDBMeet"));
            MeetingClosed();
            return;
        }
        // A new file arrives complete (NewMeetFile); eOpen only tells how it came.
        (void)eOpen;
        // A map or delegates that cannot be read (reported) fail the opening.
        if (!LoadSeatMap()) {
            CloseADOConn(QStringLiteral("IniDBMeet"));
            MeetingClosed();
            return;
        }
        FlashMeetTitle();
        ResetPositions();
        EnableMeetMenu(true);
        done = true;
    });
    return done;
}

bool IniMeetFile() { return CopySystemSeatMap() == SeatMapCopy::Copied; }

bool WriteMeetInfoRow()
{
    const QString where = QStringLiteral("mdlMeetFile_WriteMeetInfoRow");
    if (!gAdoConn || !gAdoConn->isOpen()) {
        SetLastError(-1, QStringLiteral("数据库未打开"));
        Fail(where);
        return false;
    }
    const MeetInfoType& m = gtMeetInfo;
    // An end cut into its commit writes the meeting's parameters again, in
    // a transaction of its own.
    const SqliteDb::Holding holding(
        MeetDb(),
        [&m] {
            return QStringLiteral("会议参数的保存：会议名称%1，地点%2，主持人%3，日期%4至%5，应到人数%6")
                .arg(m.hy_name, m.hy_place, m.hy_man, m.hy_datebegin, m.hy_dateend)
                .arg(m.hy_manproper);
        },
        [] { return WriteMeetInfoRow(); });
    SqliteDb::Transaction tx(MeetDb());
    SqlStatement st = MeetDb().prepare(QStringLiteral("Select rowid From T_HY Order By rowid Limit 1"));
    bool ok = tx.started() && st.isValid();
    qlonglong row = 0;
    if (ok && st.next()) {
        row = st.int64(0);
    } else if (ok && !st.failed()) {
        ok = MeetDb().execute(QStringLiteral("Insert Into T_HY Default Values")) == 1;
        row = MeetDb().lastInsertId();
    } else {
        ok = false;
    }
    st = SqlStatement();
    if (ok) {
        const int16_t attendance = std::clamp<int16_t>(m.hy_manproper, 1, 9999);
        ok = MeetDb().execute(
                 QStringLiteral(
                     "Update T_HY Set hy_name=?, hy_place=?, hy_man=?, hy_datebegin=?, hy_dateend=?, "
                     "hy_memo=?, hy_manproper=?, hy_countpass=?, hy_ratetype=?, hy_passrate=?, "
                     "hy_passman=?, hy_resultshow=?, hy_icvote=?, hy_signvote=?, hy_keyshowresult=? "
                     "Where rowid=?"),
                 {m.hy_name, m.hy_place, m.hy_man, m.hy_datebegin, m.hy_dateend, m.hy_memo, attendance,
                  m.hy_countpass, m.hy_ratetype, double(m.hy_passrate), m.hy_passman, m.hy_resultshow,
                  m.hy_icvote, m.hy_signvote, m.hy_keyshowresult, row}) == 1;
    }
    if (!ok || !tx.commit()) {
        if (holding.storedAgain())
            return true;
        TakeDbError();
        Fail(where);
        return false;
    }
    gtMeetInfo.hy_manproper = std::clamp<int16_t>(m.hy_manproper, 1, 9999);
    return true;
}

void LoadMeetFile()
{
    Guarded(QStringLiteral("frmMian_mnuLoad_Click"), [] { OpenMeetFile(gSysPar.meetfile, true, moOpen); });
}

void CloseMeetFile() { UnloadSpecifyFrom(QStringLiteral("frmMain"), false, false); }

void NewMeetFile()
{
    const QString location = QStringLiteral("frmMian_mnuNew_Click");
    Guarded(location, [&] {
        QString name;
        for (;;) {
            CloseMeetFile();
            name = frmShowCdlg::EditMeetFile(frmShowCdlg::mfNew);
            if (name.isEmpty())
                return; // the open meeting stays open and usable
            if (RefusedInTemp(name, QStringLiteral("新建会议")))
                continue;
            if (const QString tooLong = MeetNameTooLong(name); !tooLong.isEmpty()) {
                MsgBox(tooLong, vbInformation, QStringLiteral("新建会议"));
                continue;
            }
            // gSysPar.meetfile names the new file once it is open (OpenMeetFile):
            // until then the meeting open before is the one written.
            if (!QFileInfo::exists(name) && NameFreeWithLogs(name))
                break;
            MsgBox(QFileInfo::exists(name)
                       ? QStringLiteral("文件名") + name + QStringLiteral("已存在，请另命名。")
                       : LogsLeftText(name),
                   vbInformation, QStringLiteral("新建会议"));
        }

        // The meeting open now closes: with its file gone, what it holds is
        // saved or rescued first, or the operator keeps it.
        QString rescued;
        // With a rescue copy taken, what is said comes once the new meeting
        // is open (or the old one given back): nothing meanwhile is stored
        // into the connection the copy was taken of.
        std::optional<HalfDoneStep> step;
        if (!KeepMovedMeetingBeforeAnother(QStringLiteral("新建会议"), &rescued, &step))
            return;
        QString problem;
        const QString tmp = CopyTemplateBeside(name, &problem);
        if (tmp.isEmpty()) {
            ShowErr(location, problem, true, true);
            return;
        }
        // The new meeting is built under its hidden name; the meeting open
        // before is given back if that fails (its rescue copy, when its own
        // file was gone: the file at its name is another).
        const QString oldPath = sPath;
        const bool wasOpen = gAdoConn && gAdoConn->isOpen();
        sPath = tmp;
        bool built = FillNewMeeting();
        CloseADOConn(QStringLiteral("NewMeetFile"));
        if (built && QFileInfo::exists(tmp + QStringLiteral("-wal"))) {
            SetLastError(-1, QStringLiteral("数据库未能完整写入：") + name);
            Fail(location);
            built = false;
        }
        // rename() never replaces: a file that appeared under the name meanwhile stays untouched.
        QFile made(tmp);
        if (built && !made.rename(name)) {
            ShowErr(location, WriteFailure(name, WriteFailureWords(made.errorString())), true, true);
            built = false;
        }
        if (!built) {
            RemoveDbFile(tmp);
            sPath = oldPath;
            if (wasOpen && !rescued.isEmpty())
                OpenMeetFile(rescued, false, moOpen);
            else if (wasOpen)
                IniDBMeet(moOpen);
            else
                MeetingClosed();
            return;
        }
        OpenMeetFile(name, false, moNew);
    });
}

void SaveMeetFileAs() { SaveMeetCopy(true); }

bool MeetFileInPlace(const QString& what)
{
    if (!MeetFileMoved())
        return true;
    const auto said = [what] {
        return MovedText() + (what.isEmpty() ? QString() : what + QStringLiteral("也只能存入这些内容。")) +
               AtTheEndText();
    };
    ShowErr(kMovedWhere, said(), false, true);
    // What the caller stores comes right after: the meeting goes on in its
    // rescue copy first (the look, now rather than within a second), so that
    // it is stored there, in a file the record and Vote.ini name, before
    // anything else runs. A copy that cannot be written leaves it moved.
    const auto carriedOn = [&what] {
        if (!what.isEmpty())
            KeepMovedMeetingCopied();
        return !MeetFileMoved();
    };
    // At an end signal, in a link's handler: the log has it; 返回 and the exit say it again.
    if (!QuestionsAsked())
        return carriedOn();
    ++gMovedBoxes;
    const quint64 opening = gAdoConn->opening();
    const QString was = sPath;
    for (;;) {
        // Once the meeting carries on in its rescue copy (the look runs
        // while the box stands), the box says so: nothing is left to ask.
        const auto text = [=] {
            // What the caller stores comes only once the box has closed: until
            // then it is in memory alone, and the box says so.
            const QString carried = CarriedOnText(
                opening, was,
                what.isEmpty() ? QString()
                               : what + QStringLiteral("在此框关闭后才存入它，存入之前只在本程序的内存中"));
            if (!carried.isEmpty())
                return carried;
            const bool refused = gAdoConn && gAdoConn->isOpen() && gCarrying.opening == gAdoConn->opening() &&
                                 !gCarrying.why.isEmpty();
            return said() +
                   QStringLiteral("\n\n是：现在另存会议文件（由本程序打开着的内容写出，之后使用另存的文件）。\n") +
                   (what.isEmpty() ? QStringLiteral("否：暂不另存（返回主窗口和退出程序时会再提示）。")
                    : refused
                        ? QStringLiteral("否：暂不另存。本程序先再试写入救援副本，写成则%1存入它；"
                                         "写不成则%1存入本程序打开着的内容（返回主窗口和退出程序时会再提示）。")
                              .arg(what)
                        : QStringLiteral("否：暂不另存。本程序先把这些内容写入救援副本，会议转到其中继续，"
                                         "再把%1存入它。")
                              .arg(what));
        };
        const int answer = MsgBox(text, vbYesNo | vbExclamation, kHint);
        if (!MeetFileMoved())
            return true;
        if (answer != vbYes) {
            ShowErr(kMovedWhere, QStringLiteral("会议文件已不在原处，操作员选择暂不另存"), false, true);
            return carriedOn();
        }
        if (SaveMeetCopy(false) || !MeetFileMoved())
            return !MeetFileMoved();
    }
}

QString MeetFileGoneText()
{
    return MeetFileMoved() ? MovedText() + QStringLiteral("保留的结果没有存入。") : QString();
}

void MeetFileInPlaceSoon(const std::function<bool()>& stillWanted)
{
    if (!MeetFileMoved())
        return;
    const int shown = gMovedBoxes;
    QTimer::singleShot(0, QCoreApplication::instance(), [shown, stillWanted] {
        if (shown == gMovedBoxes && (!stillWanted || stillWanted()))
            MeetFileInPlace(QString());
    });
}

bool MeetFileAtExit()
{
    return AskAboutMovedMeeting(QStringLiteral("退出程序"), QStringLiteral("退出程序"), false);
}

void KeepMovedMeetingCopied()
{
    // Not inside itself (a notice it shows), nor once the program ends (the
    // end writes its own copy), nor in the middle of a transaction or of a
    // step half done (a commit's record, a switch).
    static bool running = false;
    if (running || EventProcessingStopped() || StepHalfDone() || !MeetFileMoved() ||
        gAdoConn->inTransaction())
        return;
    running = true;
    const auto done = qScopeGuard([] { running = false; });
    // From the copy written to the switch into it nothing else runs: what
    // is said meanwhile comes once the meeting goes on in the copy, or the
    // look has given up for now.
    const HalfDoneStep step;
    const quint64 opening = gAdoConn->opening();
    const QString was = sPath;
    const QString wasReal = gAdoConn->realPath();
    const QString gone = MovedText();
    // Each cause of a failure is said once (in the log and in a notice); the
    // next look tries again, whether anything changed or not.
    const auto refused = [&](const QString& why, const QString& cause) {
        Carrying& carrying = CarryingOf(opening);
        carrying.why = why;
        if (carrying.said.contains(cause))
            return;
        carrying.said << cause;
        const QString text = gone + AtTheEndText();
        ShowErr(kMovedWhere, text, false, true);
        const NoModalBoxes notice(NoModalBoxes::Notice);
        MsgBox(text, vbExclamation, kHint);
    };
    QString why;
    QString cause;
    FileIdentity written;
    // The record names the copy before it takes its name: a stop at any step
    // from there on leaves the next start opening it.
    const QString copy =
        WriteRescueCopy(&why, &cause, &written, [&](SqliteDb::CopyStep s, const QString& temp, const QString& to) {
            return NameCarriedCopy(wasReal, s, temp, to);
        });
    if (copy.isEmpty()) {
        RecordCarryingInto(wasReal, {}, {});
        refused(why, cause);
        return;
    }
    CarryStepDone(CarryStep::Named);
    QString problem;
    bool taken = false;
    {
        // What the opening has to say (Vote.ini not written) stands as a
        // notice: a running console goes on.
        const NoModalBoxes notices(NoModalBoxes::Notice);
        taken = TakeCopyInPlace(copy, &written, wasReal, &problem);
    }
    if (!taken) {
        // Exactly as written, it holds nothing the connection does not:
        // it goes, and the next look writes another.
        const bool untouched = IdentityOf(copy).sameFile(written) && LogsBeside(copy).isEmpty();
        const bool removed = untouched && QFile::remove(copy);
        // The meeting did not go on in it: one kept is named as a copy written.
        RecordCarryingInto(wasReal, {}, {});
        if (!removed)
            RecordRescueCopy(wasReal, copy, {}, written);
        const QString shown = QDir::toNativeSeparators(copy);
        refused(
            QStringLiteral("写入的 %1 未能作为会议打开：%2；%3")
                .arg(shown, problem,
                     removed ? QStringLiteral("它已删除") : QStringLiteral("它保留在那里，有写入时的内容")),
            QStringLiteral("打开：") + QString(problem).remove(shown).remove(copy));
        return;
    }
    gCarriedOn = {opening, was, sPath};
    const QString said =
        MovedText(MeetingHoldings(), was) + QStringLiteral("这些内容已写入救援副本 %1，会议已转到其中继续，之后存入的内容都存入它。")
                   .arg(QDir::toNativeSeparators(sPath));
    ShowErr(kMovedWhere, said, false, true);
    {
        const NoModalBoxes notice(NoModalBoxes::Notice);
        MsgBox(said, vbInformation, kHint);
    }
    // A box standing that says the file is gone now says where the meeting is.
    RenewBoxTexts();
}

namespace {

// The file at the name the meeting carried on from is that meeting back:
// the very file it was (the disk back, the file renamed back), or one that
// holds what it last held (a copy of it put back); any other is another file.
bool MeetingBack(const QString& file, const CarryOnRecord& carried)
{
    return IsRecordedFile(file, carried.from, carried.fromState);
}

} // namespace

QString ChooseCarriedOnAtStart(QString* meetfile)
{
    const CarryOnRecord carried = CarryOnRecorded(*meetfile);
    if (carried.copy.isEmpty())
        return QString();
    // Only the program's own copy, as far as the record tells it: the file it
    // wrote, or its marked file beside the copy's name, whole.
    using State = RecordedCopy::State;
    const RecordedCopy found = FindRecordedCopy(carried.copy, carried.temp, carried.written, carried.holds);
    const QString was = QDir::toNativeSeparators(*meetfile);
    const QString named = QDir::toNativeSeparators(found.copy.isEmpty() ? carried.copy : found.copy);
    const QString temp = QDir::toNativeSeparators(found.temp);
    const QString gone = QStringLiteral("本程序上次运行时会议文件 %1 已不在原处，").arg(was);
    // Another file under the copy's name (the older file a 另存 was replacing) stays as it is.
    const QString taken =
        found.nameTaken ? QStringLiteral("（%1 现在是另一个文件，未作改动）").arg(named) : QString();
    switch (found.state) {
    case State::None:
        return QString();
    case State::Gone:
        return gone + QStringLiteral("会议已转到救援副本 %1 中继续，但那里现在没有这个文件。").arg(named);
    case State::Foreign:
        return gone + QStringLiteral("本程序的记录说会议已转到 %1 中继续%2，但%3；本程序没有打开、改名或改动它们。")
                          .arg(named,
                               temp.isEmpty() ? QString() : QStringLiteral("（写入时用的是 %1）").arg(temp),
                               found.why);
    case State::Unfinished:
        return gone + QStringLiteral("本程序正在把会议写入救援副本 %1 时中断%4，副本没有写完（%2：%3），没有打开它，"
                                     "它保留在原处。")
                          .arg(named, temp, found.why, taken);
    case State::Unsure:
        return gone + QStringLiteral("会议转入的救援副本写入了 %1（要改名为 %2%4），现在无法检查它是否完好（%3），"
                                     "没有改名，也没有打开它。")
                          .arg(temp, named, found.why, taken);
    case State::Unproven:
    case State::AtName:
    case State::InTemp:
        break;
    }
    // A copy whole under its marked name takes its name (never over
    // anything: beside it when another file lies there), once the operator
    // has answered where a file lies under the old name.
    const bool inTemp = found.state == State::InTemp;
    const QString target = inTemp ? NameForRecordedCopy(found, QStringLiteral("救援副本")) : found.copy;
    const QString copy = QDir::toNativeSeparators(target);
    const QString lead =
        gone + QStringLiteral("会议已转到救援副本 %1 中继续").arg(copy);
    bool openCopy = found.proven;
    bool back = false;
    // The file is back (a restore, the disk back), or another file lies
    // under its name, beside the copy the meeting went on in: the operator
    // says which one to open. Esc and the close button open the copy, which
    // loses nothing.
    if (found.proven && QFileInfo(*meetfile).isFile()) {
        back = MeetingBack(*meetfile, carried);
        const QString there =
            back ? QStringLiteral("会议文件 %1 现在又在原处。本程序上次运行时它曾不在原处，").arg(was)
                 : QStringLiteral("会议文件 %1 处现在是另一个文件（不是本程序上次打开的那个会议文件，也没有它最后的内容）。"
                                  "本程序上次运行时会议文件曾不在原处，")
                       .arg(was);
        const QString other = back ? was : QStringLiteral("%1 处现在的文件").arg(was);
        const int answer = MsgBox(
            there +
                QStringLiteral("会议已转到救援副本 %1 中继续，之后存入的内容都在 %1 中，不在 %2 中。\n\n"
                               "是：打开 %1（会议继续所在的救援副本）。\n"
                               "否：打开 %3。\n"
                               "关闭此框（Esc）：同“是”。\n")
                    .arg(copy, was, other) +
                (inTemp ? QStringLiteral("救援副本已写成，现在还在 %1 中：无论选哪一项，都先把它改名为 %2%3。\n")
                              .arg(temp, copy, taken)
                        : QString()) +
                QStringLiteral("另一个文件保留在原处，不作改动。"),
            vbYesNo | vbQuestion | vbCloseKeeps, kHint);
        openCopy = answer != vbNo;
    }
    QString renamed;
    if (inTemp) {
        QString why;
        if (!NameRecordedCopy(found, target, &why)) {
            // Nothing opens in its place: not the file the operator did not choose.
            if (openCopy && QFileInfo(*meetfile).isFile())
                meetfile->clear();
            return gone + QStringLiteral("会议转入的救援副本已写成，在 %1 中，但无法改名为 %2（%3），没有打开它。")
                              .arg(temp, copy, why);
        }
        renamed = QStringLiteral("（它写成后还没来得及改名，现已从 %1 改名为 %2%3）").arg(temp, copy, taken);
    }
    // Which file was written the record does not tell (an earlier version's): named, never opened.
    if (!found.proven)
        return gone + QStringLiteral("本程序的记录说会议已转到 %1 中继续%2，但记录中没有能确认它就是本程序写出的"
                                     "那个副本的信息（较早的版本写的记录没有这些信息），本程序没有打开它：请确认它是"
                                     "会议继续所在的副本后，用“打开”打开它。")
                          .arg(copy, renamed);
    if (!openCopy)
        return QStringLiteral("本程序上次运行时会议已转到救援副本 %2 中继续%3；%1按操作员的选择打开，%2 保留在原处。")
            .arg(back ? QStringLiteral("现在又在原处的会议文件 %1 ").arg(was)
                      : QStringLiteral("%1 处现在的文件").arg(was),
                 copy, renamed);
    const bool wasThere = QFileInfo(*meetfile).isFile();
    *meetfile = target;
    if (!wasThere)
        return lead + renamed + QStringLiteral("，之后存入的内容都在其中：现在打开的是它。");
    return lead + renamed +
           QStringLiteral("，之后存入的内容都在其中：现在打开的是它；%1保留在那里，未作改动。")
               .arg(back ? QStringLiteral("又在原处的 %1 ").arg(was) : QStringLiteral("%1 处现在的文件").arg(was));
}

QString RescueCopiesFoundText(const QString& meetfile, const QString& said)
{
    if (meetfile.isEmpty())
        return QString();
    // Where a copy of it is written, as when it was open (no connection now: no disk is passed).
    const QFileInfo file(meetfile);
    const QString head = file.suffix().isEmpty() ? file.fileName() : file.completeBaseName();
    const QString pattern = head + QStringLiteral(".救援副本-*") +
                            (file.suffix().isEmpty() ? QString() : QLatin1Char('.') + file.suffix());
    QFileInfoList found;
    for (const QString& folder : RescueFolders(nullptr, meetfile))
        for (const QFileInfo& copy : QDir(folder).entryInfoList({pattern}, QDir::Files, QDir::Time))
            if (!said.contains(QDir::toNativeSeparators(copy.absoluteFilePath())))
                found << copy;
    if (found.isEmpty())
        return QString();
    std::stable_sort(found.begin(), found.end(), [](const QFileInfo& a, const QFileInfo& b) {
        return a.lastModified() > b.lastModified();
    });
    QStringList named;
    for (const QFileInfo& copy : found)
        named << QStringLiteral("%1（最后写入于 %2）")
                     .arg(QDir::toNativeSeparators(copy.absoluteFilePath()),
                          copy.lastModified().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
    return QStringLiteral("找到它的救援副本（本程序在它不在原处时写出的，会议可能已转到其中继续，"
                          "最后的内容可能只在其中），新的在前：%1。本程序没有打开其中任何一个：请用“打开”"
                          "打开要继续使用的那个。")
        .arg(named.join(QStringLiteral("、")));
}

void WatchMeetFilePlace()
{
    static QTimer* watch = nullptr;
    if (watch)
        return;
    watch = new QTimer(QCoreApplication::instance());
    watch->setInterval(1000);
    QObject::connect(watch, &QTimer::timeout, [] { KeepMovedMeetingCopied(); });
    watch->start();
}

void CloseMeetingAtEnd()
{
    // What the connection still holds is copied before it closes; the close
    // then sets its logs aside (SqliteDb::close).
    if (MeetFileMoved()) {
        // Named in the record before it takes its name: no stop leaves it unnamed,
        // and nothing is said before it is recorded.
        const HalfDoneStep step;
        const QString real = gAdoConn->realPath();
        QString named; // the copy the record names
        const QString copy = RescueMovedMeeting(
            QStringLiteral("程序结束："), QStringLiteral("随程序结束而丢失"), QStringLiteral("，下次启动时提示"),
            [&](SqliteDb::CopyStep s, const QString& temp, const QString& to) {
                if (s == SqliteDb::CopyStep::Made) {
                    RecordRescueCopy(real, to, temp, IdentityOf(temp));
                    named = to;
                    CarryStepDone(CarryStep::Recorded);
                } else {
                    CarryStepDone(CarryStep::Written);
                }
                return true;
            });
        // None written (the one recorded is dropped), or the copy 另存 wrote earlier.
        if (copy != named)
            RecordRescueCopy(real, copy, {}, copy == gMovedCopy ? gMovedCopyId : FileIdentity());
        else if (!copy.isEmpty())
            CarryStepDone(CarryStep::Named);
        // Closed before anything is said: nothing goes into it after its copy.
        CloseADOConn(QStringLiteral("ExitSystem"));
        return;
    }
    CloseADOConn(QStringLiteral("ExitSystem"));
}

} // namespace vt
