#pragma once
// The main machine's push to its backup machine, run by the operator console
// of dual-screen mode: on a new connection the settings, then - each step
// released by the backup machine's reply - the system database, the meeting
// database, the file list one file per reply, and the display state; later
// pushes of a fresh meeting database, the background picture, sign-in times,
// results and the display state. The console shows the link state in its
// mode frame's caption.
#include <QColor>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>

class QTimer;

#include "links/BackupMessages.h"
#include "shell/BackupLinks.h"

namespace vt
{

// What the push needs of the operator console; members not set fall back to
// plain defaults (mode 0, not switching, no projection item, the play list
// read from the meeting database).
struct BackupPushConsole {
    // Sets the caption and colour of the mode frame fraGzt.
    std::function<void(const QString& caption, const QColor& colour)> SetGztCaption;
    // The display mode eCurShow (0 background, 1 sign-in, 2 vote, 3 projection).
    std::function<int()> CurShow;
    // The console is switching display modes (bSwitching).
    std::function<bool()> Switching;
    // The projection item shown (giCurTVNo).
    std::function<int16_t()> CurTVNo;
    // The console's play list: ty_no and ty_path of each item to play, in list order.
    std::function<std::vector<std::pair<int16_t, QString>>()> PlayList;
};

class BackupPush : public QObject
{
public:
    static BackupPush* instance();
    BackupPushConsole console;
    // The console is closing: the caption it showed goes with it, so the next console is told afresh.
    void DetachConsole();

    void BackupConnectState(bool bClient, int32_t ConnState);
    void SckBackupClient_ReceiveCmd(int32_t CmdMode, int32_t CmdType, int32_t CmdState, const QString& CmdContent);
    // A step got no reply after its re-send: the caption turns red and says so.
    void BackupUnanswered(const QString& what);
    // The backup machine refused the link (another link key): the caption turns red and says why.
    void BackupRefused(const QString& why);
    // Every step reported unanswered has had its answer after all: the caption
    // no longer says so; what the backup did not store it still says.
    void BackupAnsweredLate();
    void BkClientSendNowState(bool bInit);
    void SendBKVoteData(int16_t YaNo);
    // A fresh copy of the meeting goes out; asked for while one is still going
    // out or unanswered, it is made once that one is answered (or given up on);
    // asked for before a whole push reached its meeting, the push's own copy is it.
    void UpdateBackupMeetDB();
    // Builds the list of the mode and sends its first file, or the display state when it is empty.
    void SendFileList(int mode);

    // Consistent copy into SysRes/Temp and its offer. A failed copy is told
    // once in a notice and the log, the caption stays red until a copy goes
    // out, and it is made again at the next quiet moment; the push goes on
    // to the meeting past a failed system database.
    // Never made over a copy still going out or unanswered: a meeting copy then
    // follows that one's answer, and a system database's answer moves the push on.
    void UploadBackupDB(bool bSys);
    // Makes a copy that failed again once nothing else goes out; its timer
    // calls it after 5 s, then less and less often while it keeps failing.
    void tmrRetryCopy_Timer();
    static constexpr int kCopyRetryMs = 5000;
    static constexpr int kMaxCopyRetryMs = 30000;
    bool InitSendFile(int mode);
    void SendNextFile(int index);
    void StartBackupPush();
    // The backup machine kept its meeting file under that name: the operator is
    // told in the log and a modeless box. Taken only as the answer to the
    // meeting file offered last and in the form the backup gives the name; one
    // box at a time, and at most one per kKeptBoxIntervalMs from one backup.
    void TellKeptOnBackup(const QString& name);
    // What the kept file holds, sent by the backup machine just before the name.
    void NoteKeptHoldings(const QString& text);
    // A meeting file the backup machine kept earlier and never told of, said at
    // the start of a push: told as a kept file is (log, box), and acknowledged.
    void TellKeptEarlier(const QString& content);
    // The backup machine says which copy of this machine's meeting it has open
    // (its token, empty for none): when it is a copy of the meeting open here,
    // made in this run since it was opened, this machine says so, and what it
    // says of the meeting goes ahead of its file from then on, on this connection.
    void TakeHeldToken(const QString& token);
    // After a sign-in (0 or less) or an item (its ya_no) stopped, or after
    // corrections: its data, then the meeting file, which alone carries what
    // else the stop stored (the named answers, the seats taken by card), so
    // that a backup that takes over holds it.
    void SendAfterStop(int16_t YaNo);
    // A sign-in (0 or less) or the current item was started again, which
    // cleared what was stored: the cleared state goes at once, with no copy.
    void SendCleared(int16_t YaNo);
    // A stop's count that the meeting file refused and the console keeps
    // (under the item's ya_id, the sign-in times under 0): it goes to the
    // backup at once as a stop's would, so that it outlives this machine, and
    // whenever the file would say otherwise (ahead of every copy, and in it,
    // and once the backup's word comes), until ForgetKept. state: the
    // item's state text (BackupVoteData); the sign-in times are memory's.
    void SendKept(int32_t key, const QString& state);
    // Stored or given up: the caller sends the state the meeting file now holds.
    // A count given up (the file holds another state) is told to the backup
    // ahead of each meeting copy until one made since is stored there: it may
    // hold it from a message or a copy, and holds no result of its own by it.
    void ForgetKept(int32_t key);
    // How far the count kept under key has reached the backup machine.
    KeptReach ReachOfKept(int32_t key) const;
    // The backup machine's words when it did not store the count kept under key.
    QString WhyKeptRefused(int32_t key) const;
    // An item's result changed outside its own stop (cleared or deleted in the
    // agenda editor, a kept result stored once another item is current): its
    // state as the meeting file holds it goes at once, cleared for an item no
    // longer there; with thenFile the meeting file follows it.
    void SendItemState(int32_t yaId, bool thenFile);
    // The backup machine did not store a push (the answer CmdStateNotStored):
    // the log and the caption say what and why; no box.
    void TellNotStored(int32_t CmdMode, int32_t CmdType, const QString& CmdContent);
    // The text of the box for a kept file and what it holds (nullopt: not told);
    // earlier: a file kept at an earlier push and told only now.
    static QString KeptNotice(const QString& name, const std::optional<KeptHoldings>& holds, bool earlier = false);
    static QString KeptNoticeTitle() { return QStringLiteral("双机备份"); }
    // One kept-file box from one backup machine at most this often; the others go to the log.
    static constexpr int kKeptBoxIntervalMs = 5 * 60 * 1000;

    // State, for the console and the tests.
    QString caption() const { return caption_; }
    QColor colour() const { return colour_; }
    const QStringList& sendFileList() const { return gsSendFileList_; }
    int listMode() const { return listMode_; }
    bool sendSysDB() const { return gbSendSysDB_; }
    bool sendMeetDB() const { return gbSendMeetDB_; }
    // A meeting copy asked for has not yet been answered by the backup machine
    // (not yet made, or made and still going out or unanswered).
    bool meetCopyOwed() const { return meetAgain_ || copyAwaited(false); }
    // The display-state value of a display mode.
    QString NowStateValue(int show) const;
    // Where the copies offered to the backup machine are made, each in a
    // folder of its own under "sys/" or "meeting/": a copy still offered is
    // never written over.
    static QString CopyFolder();

private:
    BackupPush() = default;
    void setCaption(const QString& caption, const QColor& colour);
    int curShow() const;

    QStringList gsSendFileList_{QString()};
    int listMode_ = 0;
    int sentIndex_ = 0;
    QString sentPath_;
    bool gbSendSysDB_ = false;
    bool gbSendMeetDB_ = false;
    // A fresh copy of the meeting was asked for while the last one was still
    // awaited, or before the whole push made its own.
    bool meetAgain_ = false;
    // Makes the copy asked for meanwhile once the last one is no longer awaited; false when none is due.
    bool sendMeetAgain();
    // A copy of the system database is still owed (its copy failed).
    bool sysAgain_ = false;
    // Each kind of copy (0 the meeting, 1 the system database) is told once while it keeps failing.
    bool copyFailing_[2] = {false, false};
    QTimer* retryCopy_ = nullptr;
    int retryDelay_ = kCopyRetryMs;
    void copyFailed(bool bSys, const QString& source, const QString& folder, const QString& error);

    // The meeting a copy is made of: its file, never its name (a meeting of the
    // same name opened from another folder is another meeting).
    struct MeetingKey {
        QString path;
        bool operator==(const MeetingKey&) const = default;
    };
    static MeetingKey KeyOf(const QString& file);
    // The copies made for the backup machine and not yet removed, oldest
    // first, and what each was made of; the last of each kind (0 the meeting,
    // 1 the system database).
    struct Copy {
        QString path;
        bool sys = false;
        MeetingKey of;
        quint64 holds = 0;   // the last change it holds
        quint64 opened = 0;  // MeetingsOpened() when it was made
        // The kept counts written into it, by key, as they were said then.
        std::map<int32_t, QString> kept;
    };
    std::vector<Copy> copies_;
    QString lastCopy_[2];
    quint64 copySeq_ = 0;
    // A new copy's place, in a folder of its own (made here, and given in *folder).
    QString newCopyPlace(const QString& source, bool bSys, QString* folder);
    // The last copy of the kind is offered and neither answered nor given up on yet.
    bool copyAwaited(bool bSys) const;
    // The backup machine answered the copy at path: the older ones of its kind
    // can no longer be asked for (it takes offers in order), and go.
    void copyAnswered(const QString& path);
    const Copy* copyAt(const QString& path) const;
    static constexpr size_t kMaxCopiesKept = 4; // of each kind
    void dropCopies(const std::function<bool(const Copy&)>& which);

    // What the operator changed here on purpose and sent as a message (a
    // result stored or cleared, the sign-in times), until a meeting copy made
    // after it is stored on the backup machine: offered without the message,
    // the copy would seem to lack a result that only the backup holds.
    std::map<int32_t, quint64> changedItems_; // ya_id: its change number
    quint64 changedSigns_ = 0;                 // change number, 0 none
    quint64 changeNo_ = 0;
    MeetingKey changesOf_;   // the meeting they were made in
    // The token given to each copy of the meeting made since it was opened,
    // newest last: the backup machine names the copy it has open by it.
    struct Given {
        QString token;
        MeetingKey of;
        quint64 opened = 0; // MeetingsOpened() when the copy was made
    };
    std::vector<Given> tokens_;
    static constexpr size_t kMaxTokens = 64;
    // A copy made of the meeting open now, since it was opened.
    static bool OfThisOpening(const MeetingKey& of, quint64 opened);
    // The backup machine's word, given on this connection, that the file it
    // has open is a copy of the meeting open here: its answer that it stored
    // such a copy, or the token of one that it said. Never a memory of this
    // machine's own, a path or a name; no word survives a connection, nor a
    // meeting opened here (even the same one again).
    struct Word {
        MeetingKey of;
        quint64 opened = 0;
    };
    std::optional<Word> word_;
    void takeWord();
    // The backup machine holds this very meeting: what is said of it may go
    // ahead of its file. The one place that decides it.
    bool backupHasThisMeeting() const;
    // Data pushes the backup refused (CmdType 1 sign-in, 2 result): the change
    // number then, which a meeting copy stored later holds.
    std::map<int32_t, quint64> refusedUpTo_;
    // What this connection carried last of each changed item (the sign-in
    // times under 0), so that nothing goes twice ahead of a copy.
    QHash<int32_t, QString> sentOnLink_;
    void forgetOtherMeetingsChanges();
    void noteChange(int32_t yaId);
    // The sign-in times go ahead of the meeting copy about to be made.
    bool timesAhead_ = false;
    // Sends a data push of this meeting; false when it waits for the meeting's copy (logged).
    bool sendState(int32_t key, int32_t type, const QString& content);
    // Logs that the states (the sign-in times under 0) wait for the meeting's copy.
    void logHeld(const QList<int32_t>& keys);
    QHash<int32_t, bool> heldSaid_; // said to wait on this connection
    // Kept counts the meeting file lacks, by key as in SendKept (of the
    // meeting changesOf_): their state text, "" for the sign-in times.
    std::map<int32_t, QString> kept_;
    // The state the backup is to hold under key: a kept count, else the file's (memory's sign-in times).
    QString stateToSay(int32_t key) const;
    // Kept counts the backup answered that it stored, by key, as they were
    // said: by a data push, or in a meeting copy it stored. The backup's
    // file holds them beyond the connection that carried them.
    std::map<int32_t, QString> keptHeld_;
    // The data pushes sent on this connection and not answered yet, one of
    // each type at most: the backup answers each in turn.
    struct DataSent {
        int32_t type = 0;
        int32_t key = 0;
        QString content;
    };
    std::vector<DataSent> dataSent_;
    // The backup answered the oldest data push of that type: stored or not (why: its words).
    void dataAnswered(int32_t type, bool stored, const QString& why);
    // A kept count the backup holds now as content says it.
    void noteKeptHeld(int32_t key, const QString& content);
    // Kept counts that went to the backup on this connection (a data push, a
    // meeting copy), as they were said, until it answers them.
    std::map<int32_t, QString> keptSent_;
    void noteKeptSent(int32_t key, const QString& content);
    // Kept counts the backup answered that it did not store, as they were
    // said, with its words; until they go again.
    struct Refusal {
        QString content;
        QString why;
    };
    std::map<int32_t, Refusal> keptRefused_;
    void noteKeptRefused(int32_t key, const QString& content, const QString& why);
    // Forgets what the backup was told and answered of the kept count under key.
    void forgetKeptReach(int32_t key);
    // Every copy of the meeting carries the kept counts, which the file lacks:
    // a backup that cannot yet say it holds this meeting (started again, its
    // file replaced) takes them with the file, and keeps no file aside for
    // them. False, with why, when the copy did not take them (it goes
    // without them then, as the file holds it).
    bool writeKeptInto(const QString& copy, QString* why);
    // Each kept count this connection has not carried goes now, once the backup's word is there.
    void sayKept();
    // The kept counts as the backup takes them (CountStates), the sign-in
    // times as memory holds them now.
    CountStates keptCounts() const;
    // Tells the backup machine which counts are kept (FileStateKeptCounts)
    // and, when any, which were given up (FileStateGivenUp): ahead of each
    // meeting copy, and the kept ones whenever they change.
    void tellCounts(bool givenUpToo);
    // The sign-in times each delegate had when they were last said as kept.
    std::map<qint64, QString> keptTimes_;
    void noteKeptTimes();
    // Counts given up (of the meeting changesOf_), as they went to the
    // backup, and the change number of the last give-up: a copy holding it
    // that the backup stored ends the telling.
    CountStates givenUp_;
    quint64 givenUpAt_ = 0;
    // The sign-in times (0 or less) or the current item's result; false when it waits.
    bool sendVoteData(int16_t YaNo);
    // A copy of the meeting carries what waits: made now, or after the one going out.
    void carryInCopy();
    // The state of the item as the meeting file holds it: cleared when it is not there.
    QString itemStateNow(int32_t yaId) const;
    // Ahead of a meeting copy: what was changed here and has not reached the
    // backup on this connection, read as the copy holds it.
    void sendChangesBeforeCopy();

    // What the caption says in red, newest last, each under its key; none:
    // the link is up and in step.
    std::vector<std::pair<QString, QString>> red_;
    void tell(const QString& key, const QString& caption);
    void settle(const QString& key);
    void showState();
    // A whole push has not made its meeting copy yet: the settings or the
    // system database are still awaited.
    bool beforeMeetingStep() const;
    // Kept notices that do not answer the meeting file offered last.
    void ignoreNotice();
    // Logs the kept file's notice, acknowledges it to the backup machine and shows it in a box.
    void tellKept(const QString& name, const QString& text);
    // Files kept earlier told on this connection; past the most, the rest wait for the next one.
    int earlierTold_ = 0;
    static constexpr int kMaxEarlierTold = 20;
    LeftOutMessages ignoredNotices_{QStringLiteral("frmControl_BackupPush"),
                                    QStringLiteral("本次连接共忽略备份机的保留文件通知 %1 条")};
    // Files the backup did not store, told in the log once each on a connection;
    // past kMaxToldFiles only counted, so that a push of many files fills no log.
    QSet<QString> toldFiles_;
    static constexpr int kMaxToldFiles = 100;
    LeftOutMessages untoldFiles_{QStringLiteral("frmControl_BackupPush"),
                                 QStringLiteral("本次连接中备份机未保存文件的应答共 %1 条，未逐一记录")};
    void forgetToldFiles();
    quint64 keptTakenSeq_ = 0; // the meeting offer a kept notice was taken for
    quint64 holdingsSeq_ = 0;  // the meeting offer holdings_ came with
    std::optional<KeptHoldings> holdings_;
    bool keptBoxOpen_ = false;
    // The last kept-file box: when (Clock tick) and from which backup machine.
    uint32_t keptBoxAt_ = 0;
    QString keptBoxFrom_;
    QString caption_;
    QColor colour_;
};

// Fills gBackupLinks and the operator console's backup events with the push.
void InstallBackupPush();

} // namespace vt
