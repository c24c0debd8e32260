#pragma once
// The device host: a hidden screen that lives from the login to shutdown. It
// owns the keypad SDK objects, opens the base-station connection, stops scans
// and downloads on request, keeps the base station's online state (correcting
// the base's keypad matching mode on the way) and hands every SDK event to the
// screen that takes it (KeypadEventRouting).
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <cstdint>
#include <vector>

#include "links/BackupMessages.h"
#include "links/sdk/SdkProtocol.h"

class QTimer;

namespace vt
{

class BaseConnection;
class BaseManage;
class BatchVote;
class Election;
class Evaluation;
class FileDownload;
class HardwareTest;
class KeypadManage;
class SdkObject;
class Signin;
class SocketClient;
class SocketServer;
class Vote;

// The base of the last online report handed to the screens, and its state
// (1 online). Device maintenance and the live console read them when they load.
inline int32_t gBaseID = 0;
inline int32_t gBaseState = 0;
// Last connection state of the backup machine's server end (1 while a main
// machine is connected); the main window reads it to open the backup window.
inline int32_t giSckBackupServerConnState = 0;

// A base whose link is up but that reports itself off line, in the operator's
// words, and what to check before starting again.
QString BaseOfflineText(int baseId);
QString BaseOfflineAdvice();

class frmSDK : public QWidget
{
    Q_OBJECT
public:
    // Loads the host on first use: creates and binds the SDK objects; opens nothing.
    static frmSDK* instance();
    static bool exists() { return !self_.isNull(); }
    // Unloads the host when it is loaded: closes the base connection.
    static void Unload();
    // For a program that ends: logs the keypad answers the base has sent to
    // this machine and nothing has handled (how many, each keypad with its
    // card number or key), which are then never handled. Nothing when none.
    static void LogUnhandledAnswers();
    ~frmSDK() override;

    // Re-applies the keypad model of the settings, then opens the base
    // connection with [Connect] ConnectType (0 the in-process base, 1 TCP/IP),
    // BaseID and BaseIP. False when the open failed at once, with the reason
    // set as the last error for the caller to report; a link that fails later
    // is reported by the host itself and shown offline.
    bool OpenConnect();
    // Why the last OpenConnect failed at once; empty after one that did not.
    QString lastOpenError() const { return lastOpenError_; }
    // Closes the base connection and shows the base offline: a backup machine
    // leaves the base to the main machine.
    void CloseConnect();
    // OpenConnect, then waits at most timeoutMs for the base to come online, to
    // report itself off line or for the link to fail, without a box of its own.
    // Empty when the base is online, else what went wrong (a timeout included);
    // the link goes on reconnecting by itself after a failure, and a base off
    // line stays connected (baseConnection()->BaseOffline()).
    QString OpenConnectAndWait(int timeoutMs);
    // Stops the SDK object of the current item's type; with bSetScanState also
    // marks the keypad scan as ended.
    void StopScan(bool bSetScanState);
    // Stops the running keypad download of the current download table kind.
    void StopFlash();
    // Asks base gBaseID for its matching mode again, as after it came online.
    void SetBaseAddConfig();
    // This machine's IPv4 address on the network ("127.0.0.1" when it has none).
    QString GetLocalIP() const;

    // The 100 ms delay before the matching-mode query (the timer's work).
    void tmrDelay_Timer();
    bool delayPending() const;

    // Chairman-screen link (ChairmanScreenLink.cpp). Connects SckClient to
    // [ChairmanScreen] IP and Port when bUse is set in dual-screen mode, else closes it.
    void ConnChairmanScreen(bool bUse);
    // Sends the picture file, making it the current one; an empty name re-sends the current picture.
    void SendChairmanScreen(const QString& sPicName);
    bool IsChairmanScreenConn() const;
    // Captures the display screen of the code (or, for a result, the result
    // picture), shows it in the console's preview and, with the link on,
    // saves it as a JPEG and sends it.
    void RunSendChairmanScreen(int16_t eRunfrm, bool IsVoteResult);
    // Saves the last capture as a JPEG at the current send quality.
    bool SaveSendPic(const QString& sPicName);
    // Once a second while a picture waits for its acknowledgement, at most
    // kMaxChairmanResends times for one picture on one connection.
    void tmrReSendChairmanScreen_Timer();
    bool chairmanResendActive() const;
    // A lost or refused chairman-screen link is tried again by itself after 1,
    // 2, 4 … 30 s, as the other links are, while the console wants it (the
    // retry timer's work).
    void tmrReconnectChairman_Timer();
    bool chairmanReconnectPending() const;
    QString chairmanPicture() const { return chairmanPic_; }
    // Backup link (BackupLink.cpp). Starts it by [BackupOperate]: the main
    // machine's client connects to BackupIP, the backup machine's server
    // listens for MainIP only. False when nothing was (re)started.
    bool RunBackupOperate();
    // Main machine: offers the file (-1 when it does not exist), a message, or the settings.
    int16_t BackupClientSendFile(const QString& sFile, const QString& sParam);
    int16_t BackupClientSendNetCmd(int32_t eNetCmd, int32_t iState, const QString& sContent);
    int16_t BackupClientSendSysSet();
    // A mode-2 message with the state and content that nothing answers (a copy's
    // token, a kept file told): neither remembered nor sent again.
    int16_t BackupClientSendNotice(int32_t CmdState, const QString& sContent);
    // Main machine: closes the client for good (the console is closing); no reconnect follows.
    void CloseBackupClient();
    // Main machine: a lost or refused link is tried again by itself, after 1, 2, 4 … 30 s
    // as the base link is, for as long as the console keeps it open (the retry timer's work).
    // The pause starts again from 1 s only after a link that stayed up net::kLinkStayedMs.
    void tmrReconnectBackup_Timer();
    bool backupReconnectPending() const;
    // Backup machine: forgets the main machine and stops listening.
    void StopBackupServer();
    // The main machine's re-send timer, once a second while sends are unanswered:
    // each send is repeated once when its time is up, and reported unanswered
    // when its time is up again.
    void tmrReSendBackupClient_Timer();
    // Sends still waiting for their reply.
    int backupPendingCount() const { return int(backupPending_.size()); }
    // The file is offered to the backup machine and neither answered nor given up on yet.
    bool backupFileAwaited(const QString& path) const;
    // The settings that open a push are sent and neither answered nor given up on yet.
    bool backupSettingsAwaited() const;
    // Main machine: the meeting file offered on this connection and not yet
    // answered as stored or present; seq tells one offer from the next.
    struct BackupMeetOffer {
        QString path;
        quint64 seq = 0;
    };
    std::optional<BackupMeetOffer> backupMeetingOffer() const { return backupMeetOffer_; }
    QString backupClientPeer() const { return backupClientPeer_; }
    QString backupServerClient() const { return backupServerClient_; }

    SocketClient* sckClient() const { return SckClient_; }
    SocketClient* sckBackupClient() const { return SckBackupClient_; }
    SocketServer* sckBackupServer() const { return SckBackupServer_; }

    // The object whose scan runs (SdkTarget::Count for none): the last one
    // started and not stopped since. Only its answers reach the screens.
    SdkTarget runningScan() const { return scanOwner_; }
    // Answers of a stopped scan that came after its stop count nowhere: they go
    // to the log, as one line with their count and keypads a second after the
    // first of them (or at the next start or stop, or the unload).
    void tmrLatePress_Timer();
    int latePressesPending() const { return latePresses_; }

    BaseConnection* baseConnection() const { return baseConnection_; }
    Signin* signin() const { return signin_; }
    Vote* vote() const { return vote_; }
    Election* election() const { return election_; }
    Evaluation* evaluation() const { return evaluation_; }
    KeypadManage* keypadManage() const { return keypadManage_; }
    BaseManage* baseManage() const { return baseManage_; }
    HardwareTest* hardwareTest() const { return hardwareTest_; }
    FileDownload* fileDownload() const { return fileDownload_; }
    BatchVote* batchVote() const { return batchVote_; }

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    frmSDK();
    void Form_Load();
    void Form_Unload();
    void connectEvents();
    void BaseConnection_BaseOnLine(int BaseID, int BaseState);
    void BaseConnection_LinkError(const QString& message);
    void BaseManage_BaseAddConfig(int BaseID, int MatchMode, const QString& BaseName);
    void DispatchBaseOnline(int BaseID, int BaseState);
    void ScanCommand(SdkObject* o, bool started);
    void NoteLatePress(SdkTarget target, const QString& keyTag);
    void SckClient_ReceiveCmd(int CmdMode, int CmdType, int CmdState, const QString& CmdContent);
    void SckClient_ConnectState(int ConnState);
    // Points the client at [ChairmanScreen] IP and Port with the current key file and connects.
    void connectChairman();
    void SckBackupClient_ConnectState(int ConnState);
    void SckBackupClient_ReceiveCmd(int CmdMode, int CmdType, int CmdState, const QString& CmdContent);
    // The backup machine's link refused a file offered or sent: its answer that the file was not stored.
    void SckBackupClient_FileRefused(const QString& path, const QString& why);
    void SckBackupServer_ConnectState(const QString& ClientIP, int ConnState);
    // Sends an item of the backup link and remembers it for its re-send.
    int16_t backupSend(const BackupLastSend& item, bool remember);

    static inline QPointer<frmSDK> self_;

    BaseConnection* baseConnection_ = nullptr;
    Signin* signin_ = nullptr;
    Vote* vote_ = nullptr;
    Election* election_ = nullptr;
    Evaluation* evaluation_ = nullptr;
    KeypadManage* keypadManage_ = nullptr;
    BaseManage* baseManage_ = nullptr;
    HardwareTest* hardwareTest_ = nullptr;
    FileDownload* fileDownload_ = nullptr;
    BatchVote* batchVote_ = nullptr;

    SocketClient* SckClient_ = nullptr;
    SocketClient* SckBackupClient_ = nullptr;
    SocketServer* SckBackupServer_ = nullptr;
    QObject* SckPublicModule_ = nullptr;
    // The hidden capture buffer of the chairman screen's pictures.
    QWidget* picTemp_ = nullptr;
    QString chairmanPic_; // the current picture file, sent or waiting to be
    int chairmanResends_ = 0; // re-sends of the current picture on this connection
    bool chairmanWanted_ = false; // the console wants the link: a lost one is tried again
    bool chairmanUp_ = false;     // the link came up since it was last lost
    bool chairmanKeyUnusable_ = false; // the last try found no usable key file
    int chairmanAttempt_ = 0;

    QTimer* tmrDelay_ = nullptr;
    QTimer* tmrReSendChairmanScreen_ = nullptr;
    QTimer* tmrReconnectChairman_ = nullptr;
    QTimer* tmrReSendBackupClient_ = nullptr;
    QTimer* tmrReconnectBackup_ = nullptr;
    // The console wants the client connected: a lost link is tried again.
    bool backupWanted_ = false;
    int backupAttempt_ = 0;
    bool backupWasUp_ = false;     // the client had connected since it was last lost
    // The push of this link ran to its end.
    bool backupStayed_ = false;
    // The backup machine turned this connection away: it serves another main machine.
    bool backupTurnedAway_ = false;
    // Another main machine's try at the backup machine was logged on this connection.
    bool otherMainTold_ = false;
    std::optional<BackupMeetOffer> backupMeetOffer_;
    // Counts on across device hosts, so that an offer is never taken for one of an earlier host.
    static inline quint64 backupMeetSeq_ = 0;
    // Points the client at BackupIP with the current key file and connects.
    void connectBackupClient();
    struct BackupPending {
        BackupLastSend item;
        uint32_t sentAt = 0; // Clock tick of the last send
        bool resent = false;
    };
    // Arms the re-send timer for the first outstanding send that falls due.
    void scheduleBackupResend();
    std::vector<BackupPending> backupPending_;
    // Sent on this link and not yet answered, also once the re-send timer has
    // given up on them: a late answer still moves the push on. A reply that
    // answers none of them (nor repeats an answer) is no answer and is dropped.
    std::vector<BackupLastSend> backupAwaiting_, backupAnswered_;
    // Reported unanswered on this link and not answered since.
    std::vector<BackupLastSend> backupUnanswered_;
    LeftOutMessages backupUnasked_{QStringLiteral("SckBackupClient"),
                                   QStringLiteral("本次连接共忽略备份机对本机未发出内容的应答 %1 条")};
    // Takes the reply off backupAwaiting_; false for a reply to nothing sent.
    bool takeBackupAnswer(const BackupCmd& reply);
    QString backupClientPeer_;   // BackupIP while the client is connected
    QString backupServerClient_; // the main machine's IP while it is connected
    SdkTarget scanOwner_ = SdkTarget::Count;
    // The scan last stopped, whose answers that still come are late.
    SdkTarget lastStopped_ = SdkTarget::Count;
    QTimer* tmrLatePress_ = nullptr;
    int latePresses_ = 0;
    QStringList lateKeys_; // the keypads of the late answers, each once, in order
    int queryBaseId_ = 0;  // base of the pending matching-mode query
    bool modeCorrected_ = false;
    bool baseOfflineLogged_ = false; // the log holds the base's off-line report, not yet its return
    bool opening_ = false; // a failure during OpenConnect is its result, not a report
    bool linkBoxDue_ = true; // the next link failure is the first since OpenConnect and is shown
    bool unloaded_ = false;
    QString lastOpenError_;
    // While OpenConnectAndWait waits: the first link failure and whether the base came online.
    bool awaiting_ = false;
    bool awaitedOnline_ = false;
    QString awaitedError_;
};

} // namespace vt
