#pragma once
// The messages of the backup link between a main machine and its backup
// machine, and of the chairman screen's acknowledgement: their fields and
// texts, the file offer and its parameter, where a received file goes, the
// same-file test and the main machine's acknowledgement test. Pure
// functions; the sending and the windows live elsewhere.
#include "links/net/LeftOutMessages.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <map>
#include <optional>
#include <utility>

namespace vt
{

struct SysParType;

enum BackupCmdMode : int32_t {
    CmdModeSysSet = 0,
    CmdModeFile = 2,
    CmdModePicture = 3,
    CmdModeNetCmd = 4,
};

// CmdState of a file message.
enum BackupFileState : int32_t {
    FileStateOffer = 2,
    FileStateStored = 3,
    FileStateSame = 5,
    // From the backup machine, before its "stored" answer: the meeting file just
    // replaced held results, sign-ins or named answers the received one lacks,
    // and was kept under the name the message carries.
    FileStateKept = 6,
    // From the backup machine, just before its kept notice: what the kept file
    // holds that the received one lacks (KeptHoldings). A main machine that
    // does not know it answers nothing and ignores it.
    FileStateKeptHolds = 7,
    // The states below are never answered; a peer that does not know one
    // ignores it (an older backup machine takes no mode-2 message but an
    // offer, an older main machine counts it as a reply to nothing).
    //
    // From the main machine, just ahead of the offer of a copy of its meeting:
    // the copy's token, "*" and the offered path (BuildCopyToken). The backup
    // machine keeps the token beside the copy while it has that very copy open.
    FileStateCopyToken = 8,
    // From the backup machine at the start of each whole push, before its
    // answer to the settings: the token of the main machine's copy it has open,
    // empty when it has none (or cannot tell that the file open is that copy).
    FileStateHeldToken = 10,
    // From the main machine, in answer to FileStateHeldToken: the token is one
    // it gave a copy of the meeting it has open now. The backup machine takes
    // what is said of that meeting on this connection from then on.
    FileStateTokenKnown = 11,
    // From the backup machine at the start of each whole push: a meeting file
    // it kept that the main machine was never told of, "*" and what it holds
    // (BuildKeptEarlier).
    FileStateKeptEarlier = 12,
    // From the main machine: its operator has been told of the kept file named
    // (a FileStateKept or FileStateKeptEarlier notice); the backup machine
    // stops telling of it.
    FileStateKeptTold = 13,
    // From the main machine, ahead of each copy of its meeting and whenever
    // they change: the counts it keeps that its meeting file refused (each
    // item's result as it goes to the backup machine, the sign-in times), or
    // none (BuildCountStates). The backup machine holds them, in its file, as
    // the main machine said them; they were never stored in the main
    // machine's file and have no named answers there.
    FileStateKeptCounts = 14,
    // From the main machine, ahead of each copy of its meeting until one made
    // after it is stored there: counts its operator gave up (as they went to
    // the backup machine, BuildCountStates). A file that holds one of them
    // holds no result of its own by it.
    FileStateGivenUp = 15,
    // From the backup machine to a main machine whose connection it does not
    // take: another main machine is linked to it (CmdContent: that one's
    // address). The backup machine then closes the connection.
    FileStateTurnedAway = 16,
    // From the backup machine to the main machine linked to it: another main
    // machine tried to link and was turned away (CmdContent: its address).
    FileStateOtherTurnedAway = 17,
};

// CmdState of the backup machine's answer to a settings message, a data push
// or a file that it did not store (refused, or its file would not take it),
// in place of the answer "stored": CmdMode and CmdType as received, and as
// CmdContent why it was not stored (for a file: the offered path, "*" and
// why). A main machine that does not know it finds nothing of its own
// answered by it, as with no answer at all.
inline constexpr int32_t CmdStateNotStored = 9;

enum BackupFileKind : int32_t {
    FileKindSysDb = 0,
    FileKindMeetDb = 1,
    FileKindTemplatePic = 2,
    FileKindBackPic = 3,
    FileKindPhoto = 4,
    FileKindShowFile = 5,
};

struct BackupCmd {
    int32_t CmdMode = 0;
    int32_t CmdType = 0;
    int32_t CmdState = 0;
    QString CmdContent;
    bool operator==(const BackupCmd&) const = default;
};

// The 13 settings the main machine hands to its backup machine, as an array text.
QString BuildBackupSysSet(const SysParType& p);
// The 13 texts of a settings message; nullopt when it is not a one-dimensional array of 13.
std::optional<QStringList> ParseBackupSysSet(const QString& text);
// Element 0 empty, then each delegate's sign-in time text in order ("" when not signed in).
QString BuildBackupSignData(const QStringList& signTimes);
// ya_id, ya_state, ya_result, ya_date of the current item.
QString BuildBackupVoteData(const QString& ya_id, const QString& ya_state, const QString& ya_result,
                            const QString& ya_date);

// The content of a file's "not stored" answer, and back: the offered path and
// why; nullopt without the "*" after the path.
QString BuildFileNotStored(const QString& path, const QString& why);
std::optional<std::pair<QString, QString>> ParseFileNotStored(const QString& content);

// A file offer as the socket server shows it: five "*" fields.
struct BackupFileOffer {
    QString path;
    qint64 size = 0;
    QString firstTime;
    QString modified;
    QString param;
};
// nullopt unless the text has exactly five fields and a size that reads as a number.
std::optional<BackupFileOffer> ParseFileOffer(const QString& content);

// "0" the system database, "1" the meeting database, else kind "|" id.
QString BackupFileParamText(int32_t kind, const QString& id = QString());
struct BackupFileParam {
    int32_t kind = -1;
    QString id;
};
// nullopt for a kind that is no number, or kinds 2 to 5 without exactly two fields.
std::optional<BackupFileParam> ParseBackupFileParam(const QString& param);

// Where a received file goes: the system database's own path for kind 0,
// else the kind's folder and the offered name after its last "\" or "/".
// Empty for another kind or a name that would leave the folder.
QString GetRecvFilePath(const QString& offered, int32_t kind);

// Where a received delegate photo goes: in the sub-folder of the photo folder
// that the delegate's stored photo name here gives ("2026/zs.jpg"), when the
// offered path ends with that name; otherwise as GetRecvFilePath puts it,
// under its base name. Every folder and file name must pass IsSafeRecvName,
// so the place never leaves the photo folder.
QString GetRecvPhotoPath(const QString& offered, const QString& stored);

// A received file's base name that may be stored: no control or reserved
// characters, no device name, no leading dot or trailing dot or blank.
bool IsSafeRecvName(const QString& name);

// True when the sizes agree and the offered time is 0 or 1 whole seconds
// after the local file's time; a time text with another date separator
// than the local one is read with the local one.
bool IsSameRecvFile(const QDateTime& localModified, qint64 localSize, const QString& offeredTime,
                    qint64 offeredSize);

// What a meeting file the backup machine kept holds that the received one
// lacks: the numbers (ya_no) of the items whose results differ, how many
// results that is, sign-ins and named answers; or that it could not be read.
struct KeptHoldings {
    int results = 0;
    QList<int> resultItems; // at most kMaxListed, in order
    int signIns = 0;
    int answers = 0;
    bool unreadable = false; // one of the files could not be read: nothing is known
    // Then what could not be read and why, in the operator's words, as it
    // follows "备份机": "无法读取它（数据库文件已损坏…）"; empty when not said.
    QString why;
    static constexpr int kMaxListed = 50;
    static constexpr int kMaxWhy = 200;
    bool operator==(const KeptHoldings&) const = default;
};
// "results=2:3,5;signins=1;answers=0", or "unreadable" with ":" and why
// after it when that is known.
QString BuildKeptHoldings(const KeptHoldings& h);
// nullopt for anything but that form with numbers in range.
std::optional<KeptHoldings> ParseKeptHoldings(const QString& text);
// The holdings as far as a meeting with these item numbers (ya_no) and this
// many delegates can hold them: items it does not have are left out, and a
// count above what it can hold (one sign-in per delegate, one named answer
// per delegate and item) is not stated (0). Unreadable holdings stay so.
KeptHoldings FitKeptHoldings(const KeptHoldings& h, const QList<int>& items, int delegates);
// Counts of a meeting as the main machine said them to the backup machine:
// item results by ya_id, sign-in times by ry_id.
struct CountStates {
    struct Result {
        int state = 0;
        QString result;
        QString date;
        bool operator==(const Result&) const = default;
    };
    std::map<qint64, Result> results;
    std::map<qint64, QString> signIns;
    bool empty() const { return results.empty() && signIns.empty(); }
    bool operator==(const CountStates&) const = default;
};
// An array text of groups of five: "r", ya_id, state, result, date for a
// result; "s", ry_id, time, "", "" for a sign-in time. "" for none.
QString BuildCountStates(const CountStates& c);
// nullopt for anything but that form with ids of 1 or more, states 0 to 3
// and dates in the stored form.
std::optional<CountStates> ParseCountStates(const QString& text);

// A fresh token for a meeting copy: 32 hexadecimal digits from the system's random source.
QString NewCopyToken();
// Whether text has the form of such a token.
bool IsCopyToken(const QString& text);
// "token*path" of FileStateCopyToken, and back (nullopt unless the token has its form).
QString BuildCopyToken(const QString& token, const QString& path);
std::optional<std::pair<QString, QString>> ParseCopyToken(const QString& content);
// "name*holdings" of FileStateKeptEarlier, and back: the name must be a kept
// meeting file's (IsKeptFileName); holdings that do not read are nullopt.
QString BuildKeptEarlier(const QString& name, const KeptHoldings& holds);
std::optional<std::pair<QString, std::optional<KeptHoldings>>> ParseKeptEarlier(const QString& content);
// Whether name has the form the backup machine gives a meeting file it kept:
// a base name, ".被替换-", the 14 digits of a date and time, perhaps "-" and a
// number, perhaps an extension; a plain file name, no folder.
bool IsKeptFileName(const QString& name);
// Whether name is one the backup machine gives the copy of the meeting file
// offeredName (with its extension) that it kept: the same base name (or, cut
// short for its folder, a beginning of it and "…"), ".被替换-", the 14 digits
// of a date and time, perhaps "-" and a number, and the same extension.
bool IsKeptMeetingName(const QString& name, const QString& offeredName);

// The backup link is on and this PC is its main machine.
bool IsNetMainMachine();

// The main machine's last send, for the re-send and the acknowledgement test.
struct BackupLastSend {
    int32_t kind = -1; // 0 settings, 2 file, 4 message
    QString filePath;
    QString fileParam;
    BackupCmd cmd;
};
// Whether a message from the backup machine acknowledges the last send: its
// "stored" answer, or the answer that it was not stored, which ends the wait
// as well (nothing is sent again; the main machine says what was not stored).
bool IsBackupAck(const BackupLastSend& last, const BackupCmd& reply);

} // namespace vt
