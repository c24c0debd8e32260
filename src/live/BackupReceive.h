#pragma once
// The backup machine's handling of the backup link: answers every message of
// the main machine, takes offered files into their folders and applies
// settings, databases, pictures, photos, projection files, sign-in times and
// item results. Everything from the link is checked before it is applied: a
// push that fails a check is answered (where the link always answers) and
// logged, and changes nothing.
#include "links/BackupMessages.h"
#include "live/ReceivedFile.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>

namespace vt
{

class SocketServer;
class SqliteDb;

// Points the projection item numbered no at the received copy place (relative
// to the projection folder): a text page's background, any other item's whole
// path. True when a row changed; *failed (when given) set when the meeting
// file did not take a change.
bool PointShowItemAt(int no, const QString& place, bool* failed = nullptr);
// After a meeting file arrived: every played item whose file has a received
// copy here names that copy. The number of items changed.
int PointShowItemsAtOwnCopies();

// One item's result as T_YA holds it.
struct ItemResult {
    int state = 0;
    QString result;
    QString date;
    bool operator==(const ItemResult&) const = default;
};

// What the main machine's own messages put into the live meeting file on this
// connection: the last result of each item, every delegate's sign-in time.
// It is the main machine's data, not this machine's, so a received meeting
// file that lacks it is no reason to keep the live one: it is written again
// over the received file, unless that file holds it already.
struct FromMain {
    std::map<qint64, ItemResult> results; // by ya_id
    std::map<qint64, QString> signIns;    // by ry_id, "" for not signed in
    // Where writing it into a received file notes what that file held already
    // (an item's result as said, or no row of an item said cleared; a
    // delegate's sign-in time as said).
    FromMain* heldAlready = nullptr;
};

// Writes what the main machine said into a meeting file that is not open,
// in one transaction, and merges its log into it, so that the file alone
// holds it: an item's result (the named answers of the result it replaces go,
// they belong to that one) and each delegate's sign-in time. The items written
// go to *items ("议程3-名称"), *signIns says whether a sign-in time changed;
// false, with why, when the file did not take it all.
bool WriteFromMain(const QString& file, const FromMain& fromMain, QStringList* items, bool* signIns,
                   QString* why);

// What a meeting file holds that another one lacks: item results (an item's
// state, result and date, unless the other holds the very same), delegates
// signed in (at whatever time) and named answers; what the backup machine
// tells the main machine of a meeting file it kept.
struct HeldOnlyHere : KeptHoldings {
    bool any() const { return unreadable || results > 0 || signIns > 0 || answers > 0; }
    // "2 项结果（议程 3、5）、1 个签到" for the log; for a file that could
    // not be read, what and why ("无法读取它（…）").
    QString describe() const;
};
// What the meeting file `held` holds that `incoming` lacks, leaving out a
// result or a sign-in that `held` holds as the main machine said it, or as a
// count its operator gave up. Named answers count by the vote they belong
// to: all of an item's when `incoming` has another result of it.
HeldOnlyHere MeetFileHeldOnlyHere(const QString& held, const QString& incoming, const FromMain& fromMain = {},
                                  const CountStates& givenUp = {});

// A meeting file kept beside the one that replaced it and not yet told to the
// main machine carries a mark beside it, "<kept name>.未告知", written before
// the kept name is made and removed once the main machine says it told its
// operator: a stop at any step leads to telling again, never to silence.
QString UntoldMarkOf(const QString& kept);

// Puts the file received at place in one step, as long as it is the file
// that was checked (isChecked tells by a file's stamps), and never at the cost
// of the file it replaces: that one keeps a second name beside it until the
// received one is known to be in place, and is put back when another file
// took the received one's name meanwhile (Swapped: then nothing is changed).
// The place is never without a file. Failed, with why, when the file cannot
// be kept or moved: then nothing is changed either.
enum class Placing { Placed, Swapped, Failed };
Placing PlaceCheckedFile(const QString& received, const QString& place,
                         const std::function<bool(const QString&)>& isChecked, QString* why);

// The main machine's meeting as far as this machine was told of it or read
// a copy of it (stored here or refused), kept across connections: a takeover
// without a meeting names from it each count this machine cannot hold.
struct MainsMeetingKnown {
    QString place;   // where the main machine's meeting belongs here; empty while none was offered
    QString refused; // why its last copy was not stored here; empty once one was
    struct Item {
        int no = 0; // 0 while its number is not known
        QString name;
        bool named = false;
        ItemResult result; // none while it holds no result there
        int answers = -1;  // the named answers of that result there; -1 when not known
    };
    std::map<qint64, Item> items; // by ya_id
    int signIns = 0;              // delegates signed in there
    CountStates kept;             // what its file refused and its memory kept, as said last
    // The meeting open here when a copy's arrival last closed it, as it was
    // then, and the file that holds it now (its own place, or the name it was
    // kept under); empty while none was closed so.
    QString heldFile;
    std::map<qint64, Item> held;
    int heldSignIns = 0;
};

// A meeting's items, each with its result and the number of its named
// answers, and the delegates signed in; false when it does not read whole.
bool ReadMeetingItems(SqliteDb& db, std::map<qint64, MainsMeetingKnown::Item>* items, int* signIns);

class BackupReceiver : public QObject
{
public:
    // The one receiver, created on first use and bound to server (again when it changed).
    static BackupReceiver* attach(SocketServer* server);
    static BackupReceiver* current();

    void ReceiveCmd(const QString& ClientIP, int CmdMode, int CmdType, int CmdState, const QString& CmdContent);
    void ReceiveFile(const QString& ClientIP, const QString& FileName, int FileState);
    // Answers an offer with "already present" or accepts it; the accept's result, or 0.
    int16_t DoRecvSendFile(const QString& ClientIP, int CmdType, const QString& CmdContent);

    // Each returns false, applying nothing, for a push that fails its checks
    // or that its file does not take; refused() then says why.
    bool ApplyBackupSysSet(const QString& text);
    bool ApplyBackupSignData(const QString& text);
    bool ApplyBackupVoteData(const QString& text);
    // False, the setting unchanged, when Vote.ini does not take it.
    bool ApplyBackupBackPic(const QString& place, bool announce);

    // The file open here may no longer be the copy the main machine sent (a
    // takeover, the backup left): its token is forgotten.
    void ForgetHeldCopy();
    // Of the counts the main machine said it kept for the copy open here
    // (FileStateKeptCounts: refused by its file, never stored there), those
    // the open file holds as they were said; none when the file open is not
    // that copy. Asked at a takeover, also once the main machine is gone.
    CountStates KeptCountsInOpenFile() const;
    // The kept meeting files not yet told to the main machine, each as its
    // name and what it holds, said in the window and the log; marks left by a
    // replacement that never happened go. Once a run, when the window opens.
    void TellUntoldKept();
    // The main machine's meeting as far as this machine knows it.
    const MainsMeetingKnown& MainsMeeting() const { return known_; }

private:
    explicit BackupReceiver(QObject* parent = nullptr);
    // A received database passed its checks and replaces the live one.
    // The name of the replaced meeting file kept beside it goes to *kept (empty when none was kept),
    // what it holds that the received one lacks to *held.
    bool swapInDatabase(int kind, const QString& received, const QString& place, QString* kept,
                        HeldOnlyHere* held);

    struct Offer {
        QString path;
        qint64 size = 0;
        QString param;
        int kind = -1;
        QString id;
        QString place;    // where the file belongs
        QString landing;  // where it is written first (databases land in the temporary folder)
    };
    // Logs a push that was refused or not stored and keeps why, for the answer; false.
    bool refuse(const QString& what, const QString& why);
    // Points the projection item at the copy; false, logged, when the meeting file does not take it.
    bool pointShowItem(int no, const QString& place);
    // Answers the offered file at path as not stored, with why.
    void answerFileNotStored(const QString& ClientIP, const QString& path);
    // Why the last push was not stored, as the answer says it.
    QString refusedWhy() const { return refused_.isEmpty() ? QStringLiteral("保存失败") : refused_; }

    // What the main machine said last on this connection, and the meeting file it went to.
    void noteResult(qint64 yaId, const ItemResult& r);
    void noteSignIns(const QStringList& times);
    // What of it went to the meeting file at place.
    FromMain fromMainFor(const QString& place) const;
    // A meeting file received whole held this of what the main machine had
    // said: every later file of the connection is newer, so it is not written
    // into them any more.
    void spend(const FromMain& held, const QString& place);
    // What was said belongs to the main machine's push; the next starts afresh.
    void forgetSaid();
    void onConnectState(const QString& ClientIP, int ConnState);
    // A second main machine was turned away while one is linked: said once a connection.
    void onTurnedAway(const QString& ClientIP);
    int turnedAway_ = 0;
    // Why the meeting open here cannot be told to be the main machine's (its
    // sign-in times and results would change another meeting); empty when the
    // main machine's word on this connection says it is.
    QString notMainsMeeting() const;
    // The copy of the main machine's meeting that is open here, as received
    // (or found present) from the link in this run, with the token the main
    // machine gave it (empty when it gave none); held while that very file
    // (by its identity, whatever opened its place again) stays open and at
    // its place: no meeting opened here since, no takeover, not left, no
    // other file put in its place.
    struct HeldCopy {
        QString token;
        QString place;
        quint64 opened = 0; // MeetingsOpened() then
        FileIdentity file;  // the file received
    };
    std::optional<HeldCopy> held_;
    bool holdsCopy() const;
    // The copy offered at offeredPath is in place at place: open it and hold it.
    void openReceived(const QString& offeredPath, const QString& place);
    // The file a received meeting file's swap just put in place: the one to hold.
    std::optional<FileIdentity> placed_;
    // The logs of the meeting file closed here that another program kept open beside its place.
    LeftLogs leftLogs_;
    // On this connection: a copy of the main machine's meeting was stored and
    // opened here, or the main machine knew the token of the one open here.
    bool mainsWord_ = false;
    // The tokens the main machine gave its copies on this connection, by offered path.
    QHash<QString, QString> offeredTokens_;
    // The modification time (ms) of each database received here as it lay
    // once put in place, by place: a database is present for an offer only
    // while it is unchanged since. Its own writes change its time, which a
    // copy the main machine makes in the same clock tick can share.
    QHash<QString, qint64> placedMs_;
    // What the main machine said last on this connection of the counts it
    // keeps, and of the counts its operator gave up.
    CountStates saidKept_;
    CountStates givenUp_;
    // The counts kept on the main machine that the copy opened here carries
    // (said ahead of it, or since with the main machine's word): of the
    // meeting file opened at `opened` at that place. Kept when the link goes.
    struct KeptRecord {
        QString place;
        quint64 opened = 0;
        FileIdentity file;
        CountStates counts;
    };
    std::optional<KeptRecord> keptRecord_;
    static constexpr int kMaxOfferedTokens = 16;
    // The kept files not yet told, each as "name*holdings"; stale marks go.
    QStringList untoldKept(bool sayHere);
    bool untoldTold_ = false;
    // The main machine told its operator of the kept file named.
    void keptTold(const QString& name);
    // Where the meeting the main machine offered last on this connection belongs here.
    QString mainMeetingPlace_;
    // Notes, while a received meeting file is swapped in, what it held already.
    FromMain* heldAlready_ = nullptr;

    // What this machine learns of the main machine's meeting (known_): the
    // meeting it offers, a copy of it (the open one, or one about to go as
    // refused), a result or sign-in times it says, stored here or not.
    MainsMeetingKnown known_;
    void knowPlace(const QString& place);
    void knowCopy(SqliteDb& db);
    void knowHeldHere(const QString& file);
    void knowRefusedCopy(const QString& file);
    void knowResult(const QString& text, bool stored);
    void knowSignIns(const QString& text);
    bool applyVoteData(const QString& text);

    QPointer<SocketServer> server_;
    QString refused_;
    struct SaidResult {
        QString meeting;
        ItemResult result;
    };
    std::map<qint64, SaidResult> saidResults_; // by ya_id
    struct SaidSignIns {
        QString meeting;
        std::map<qint64, QString> times; // by ry_id
    };
    std::optional<SaidSignIns> saidSignIns_;
    // Offers accepted and still arriving, by the offered path.
    QHash<QString, Offer> offers_;
};

} // namespace vt
