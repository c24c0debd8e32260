#pragma once
// The live console "综合控制": signs the delegates in and walks the agenda,
// starting and stopping the keypad scan of each item, with a countdown, live
// counts and the result. Top-level in single-screen mode; embedded in the
// operator console's strip in dual-screen mode (ShowParent). Display commands,
// the toolbar layouts and the hot keys are filled in through LiveLinks.h.
#include "data/mdlDbPrivate.h"
#include "data/mdlFlowPar.h"
#include "data/mdlVoteKey.h"

#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

namespace vt
{

// The console's mode.
enum FlowScanModeKind : int16_t {
    fsmSignIn = 0,  // "会议签到"
    fsmAgenda = 1,  // "议程控制"
};

// True only while the console's window is being closed.
inline bool gbFlowScanClosing = false;
// Sign-in data were changed outside the console; the next item start re-reads them.
inline bool gbSignChanged = false;

class frmFlowScan : public QWidget
{
    Q_OBJECT
public:
    static frmFlowScan* instance();
    static bool exists() { return !self_.isNull(); }
    // A scan of the live console runs: no other item may become current until it stops.
    static bool scanRunning() { return exists() && self_->running(); }
    // Closes the console as "返回&Esc" does (asking while a scan runs in
    // single-screen mode); false while it stays.
    static bool Unload();
    ~frmFlowScan() override;

    // Entry points.
    void ShowSign();
    void ShowFlow(int16_t iVoteNo, bool bCmdControl);
    void PreviewFlow(int16_t iVoteNo, bool bCmdControl);
    void LoadYA();
    void ShowParent(QWidget* objPic);
    void ShowFrmTop(bool bTop);
    void ShowNotScan();
    void IniToolBarStyle(int16_t iStyle);
    bool KeyDown(int keyCode, int shift);
    void ChangFrmShow(double fY);
    void BaseOnline(int16_t BaseID, int16_t BaseState);
    void ShowScanID(const QString& sID);
    void ShowMicCmd(int16_t, int16_t, int16_t) {}
    void ExitScanWatchScreen2() {}
    int16_t GetYaNo(int32_t lYaID) const;

    // Counters.
    void DrawSeat(bool bSend);
    void DrawSign(int16_t iSeatNo, bool bSign);
    void RefreshSignRate();
    void FitSignRate();
    void ShowSigner(int16_t iSeatNo, bool bSign);
    void ShowVoteInfoTxt(int16_t kind, const QString& text);

    // Scans.
    void cmdScan_Click(int index);
    // False only when a stop could not store the sign-ins (the operator has
    // been told, and memory follows the file): nothing is to be pushed.
    bool ScanSignBoxKey(int iIndex, bool bManual);
    void ScanBoxKey(int index);
    void SetVoteResult(bool bSave);
    // The stop of an item could not store its result: the count is kept until
    // the operator has it stored again (重试) or gives it up (取消, confirmed).
    bool resultUnstored() const { return unstored_.has_value(); }
    // Asks 重试/取消 for a kept result until it is stored or given up; Esc or
    // the box's close button leave it kept. From a link's handler the question
    // waits for the event loop. Given up, the item is shown again as the file
    // holds it, unless the console is closing.
    void ResolveUnstoredResult(bool showAgain = true);
    // Before the console goes, or the agenda editor opens: asks for a kept
    // result and kept sign-ins; false while one stays kept (the console then
    // stays too, and the editor does not open).
    bool SettleUnstoredResult(bool showAgain = false);
    // Asks for kept sign-ins until they are stored or given up; false while kept.
    bool SettleUnstoredSignIns();
    // The sign-ins of the last stop are on the screen but not in the file.
    bool signInsUnstored() const { return signInsKept_; }
    // At an end from outside (an end signal, the display lost), asking
    // nothing: a running scan is stopped as the operator's stop does, then
    // every result and sign-in kept from a refused stop is stored once more,
    // or its loss is logged with what it held. `said` (why the program ends,
    // "收到结束信号SIGTERM") starts each line it logs.
    void StopForEndSignal(const QString& said);
    // Card reads of the running (or last) sign-in the file refused, and their seats.
    int refusedCardReads() const { return refusedReads_; }
    QList<int16_t> refusedCardSeats() const { return refusedSeats_; }
    // Clears every sign-in time, in the meeting file and then on the screen;
    // false (and nothing cleared) when the file refused.
    bool CleanSignData();
    // The sign-ins in the meeting file were changed here (全部销报, 补签 or
    // 销报) while a vote runs: should its stop be refused, its result is
    // stored later only while the file holds the sign-ins as they are now.
    void SignInsChangedHere();
    void SendVoteResult(int16_t iPage);
    void chkResult_Click();
    // Shows the sign-in (99) or vote result on keypads that can show it, or
    // ends that display; for the result view.
    void ShowKeypadResult(int16_t kind, bool bShow);

    // Keypad answers.
    void ShowPress(const QString& sKeyTag, const QString& sKey);
    void ShowElector(int16_t iID, int32_t NameID, const QString& sOtherName);
    void ManualVote(int iKey);
    // A bench answer: keypads 1 to 99 press "1,1", keypad 100 "1,2".
    void TestPress();

    // Timers: the 250 ms tick and the one-shot delayed result send.
    void tick();
    void tmrDelaySend_Timer();
    bool flashTimerOn() const;
    bool delaySendOn() const;
    QString blinkTag() const { return blinkTag_; }
    // Plays a sound cue once; tests put a recorder here.
    static inline std::function<void(int32_t slot)> playCue;

    // State the display side reads and sets.
    int16_t FlowScanMode() const { return mode_; }
    bool running() const { return running_; }
    // The console's scan is a sign-in: the running one whatever item is
    // current, or with none running the sign-in mode.
    bool IsSignInScan() const { return running_ ? signScan_ : gtFVYA.ya_style == 99; }
    bool resultView() const { return resultView_; }
    // The item last made current has parameters that cannot be read.
    bool itemUnreadable() const { return itemUnreadable_; }
    void setResultView(bool on) { resultView_ = on; }
    const std::vector<YaType>& agenda() const { return ya_; } // index 0 unused
    int16_t yaCount() const { return yaCount_; }
    QString actionName() const { return actionName_; }
    QString percentText() const { return percentText_; }
    QString signerText() const { return signerText_; }
    QString signerPhoto() const { return signerPhoto_; }
    QString signerName() const { return signerName_; }
    QString attendanceLabel() const { return rateLabel_; }
    int16_t manualKeyCount() const { return manualKeyCount_; }
    int32_t tickCounter() const { return tickCount_; }
    bool redrawPending() const { return redrawPending_; }
    int16_t lastSignSeat() const { return lastSignSeat_; }
    bool creating() const { return creating_; }
    bool previewShown() const { return previewShown_; }
    void setPreviewShown(bool on) { previewShown_ = on; }
    bool toolbarHovered() const { return toolbarHovered_; }
    void setToolbarHovered(bool on) { toolbarHovered_ = on; }
    // Design left positions (twips) of cmdScan(0), cmdScan(1), fraBack(1),
    // chkResult, cmdMenu(3) and cmdMenu(2), saved when the window was created.
    int32_t savedLeft(int i) const { return i >= 0 && i < 6 ? savedLeft_[i] : 0; }

    QWidget* picVoteShow() const { return picVoteShow_; }
    // The preview area takes the window above the toolbar strip, so nothing the
    // display screen shows at its bottom lies behind the strip.
    void PlacePreview();
    QWidget* picControl() const { return picControl_; }
    QPushButton* cmdScan(int i) const { return i >= 0 && i < 3 ? cmdScan_[i] : nullptr; }
    QPushButton* cmdMenu(int i) const { return i >= 0 && i < 5 ? cmdMenu_[i] : nullptr; }
    QCheckBox* chkResult() const { return chkResult_; }
    QLabel* labRevKey() const { return labRevKey_; }
    QLineEdit* txtVotes() const { return txtVotes_; }

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;

private:
    frmFlowScan();
    void BuildUi();
    void Form_Load();
    void Form_Unload();
    bool QueryUnload();
    void SendRemoteCmd(int16_t kind, int16_t code);
    void ShowPosition();
    // What the operator is told of a current item whose parameters cannot be read.
    QString UnreadableItemText() const;
    void IniManualKeyCount();
    void StartItem();
    void StopItem();
    // The first step of every stop: hands on every answer the base sent
    // before it that has reached this machine, so that the count takes it.
    void TakePressesReceived();
    // Configures and starts the SDK object of the item type; the SDK's error text, "" when started.
    QString StartKeypadScan(bool bNew);
    void PlayCue(int32_t slot);
    void SaveVoteResult(int16_t state, const QString& date, const QString& tallies, const QString& resultText,
                        const QString& otherNames);
    // The stored state, result and date as the current item and its agenda copy hold them.
    void SetStoredResult(int16_t state, const QString& result, const QString& date);
    void PlayScanSound(bool bStart);
    void ShowCountdownTip(bool bWholeSecond);
    void SignEnd();
    void ItemEnd();
    // False when the file refused a card's sign-in (logged always; the first
    // of a sign-in leaves its notice in cardRefusalText_): nothing of it was taken.
    bool RecordSignIn(int keyIndex, const QString& keyTag, const QStringList& fields);
    // The card reads the file refused, with the meeting's attendance warning, in labSignMan.
    void ShowSignWarning();
    // Drops the seats of refused card reads that are signed in now; true when any went.
    bool ForgetSignedInSeats();
    // Stores the kept result with its named answers into the item it was
    // counted for, as its start left it; false when refused again, or when
    // that item is deleted or changed, holds a result or named answers stored
    // since, or the meeting's sign-ins changed since (said in unstorable).
    bool StoreUnstoredResult();
    // The question about the kept result, once the event loop is back.
    void AskUnstoredSoon(bool showAgain);
    struct UnstoredResult;
    // What the meeting file holds of the item a kept result was counted for.
    static QString KeptItemState(const UnstoredResult& u);
    // What became of the item in the meeting file since the start of the
    // count, and of the meeting's sign-ins: empty while the item is as the
    // start left it. *failed when the file could not be read.
    static QString KeptItemChange(const UnstoredResult& u, bool* failed);
    // Takes the change into the kept result (which can then only be given up) and logs it.
    void NoteKeptItemChange(const QString& change);
    // Before the kept result is asked about: a change made since is said in the question.
    void CheckKeptItem();
    // The log line's name of the item a kept result was counted for.
    static QString KeptItemName(const UnstoredResult& u);
    // The log line of a kept result that is not stored: the item, what became
    // of the result (fate), its counts and named answers.
    static void LogKeptResult(const UnstoredResult& u, const QString& lead, const QString& fate);
    // The log line of a kept result that is lost.
    void LogLostResult(const QString& when);
    // Stores every sign-in time at a sign-in's stop, offering to try again
    // when the file refuses; false when it stays refused.
    bool StoreSignIns();
    // One quiet try to store the kept sign-ins, only while the file holds the
    // sign-ins as the refused stop found them; the refusal in signInsWhy_,
    // a change of them since in signInsUnstorable_.
    bool StoreKeptSignIns();
    // What changed in the file's sign-ins since the refused stop; empty when
    // nothing did. *failed when the file could not be read.
    QString SignInsChangedSinceStop(bool* failed) const;
    // Before the kept sign-ins are asked about: a change made since is said in the question.
    void CheckKeptSignIns();
    // Asks 重试/取消 for kept sign-ins until stored (true) or given up; Esc
    // asks again. Where nobody can be asked, the question waits for the event loop.
    bool AskKeptSignIns();
    void AskSignInsSoon();
    // The log line of kept sign-ins that are not stored, with every sign-in time.
    void LogKeptSignIns(const QString& lead, const QString& fate, const QString& why) const;
    // Memory and the keypads take the sign-ins the file holds again.
    void RestoreSignIns();
    // Logs a key text that the running scan cannot take, once per keypad and fault.
    void LogDroppedKey(const QString& keyTag, const QString& fault, const QString& keyText);
    // Logs the codes of a list answer that name no option of the item, once per keypad.
    void LogSkippedCodes(const QString& keyTag, const QList<int>& codes);
    // Logs an election answer or write-in refused for choosing more than the item elects, once per keypad.
    void LogTooManyChoices(const QString& keyTag);

    static inline QPointer<frmFlowScan> self_;

    QWidget* picVoteShow_ = nullptr;
    QWidget* picControl_ = nullptr;
    QPushButton* cmdScan_[3] = {};
    QPushButton* cmdMenu_[5] = {};
    QCheckBox* chkResult_ = nullptr;
    QLabel* labRevKey_ = nullptr;
    QLabel* labPageTitle_ = nullptr;
    QLineEdit* txtVotes_ = nullptr;
    QLineEdit* txtScanID_ = nullptr;
    QLabel* labSignMan_ = nullptr;
    QLabel* labSignRate_ = nullptr;
    QLabel* shpScanState_ = nullptr;
    QWidget* picSign_ = nullptr;
    QWidget* picMask_ = nullptr;
    QWidget* picWindow_ = nullptr;
    QTimer* tmrFlash_ = nullptr;
    QTimer* tmrDelaySend_ = nullptr;

    std::vector<YaType> ya_{YaType{}};
    int16_t yaCount_ = 0;
    int32_t savedLeft_[6] = {};
    int16_t mode_ = fsmSignIn;
    bool running_ = false;
    // The running scan is a sign-in.
    bool signScan_ = false;
    // A card the file refused has been told of in this sign-in; the rest go to the log.
    bool cardRefusalShown_ = false;
    // The notice of the first refused card, shown once its keypad is restored.
    QString cardRefusalText_;
    // The last card read was refused (at cardRefusedTick_) and none stored since:
    // the next one, soon after, waits only briefly for the lock.
    bool cardRefusing_ = false;
    uint32_t cardRefusedTick_ = 0;
    // A card read waited for the lock and was refused (its wait ending at
    // cardWaitEndTick_) since the console last returned to its event loop.
    bool cardWaitSpent_ = false;
    uint32_t cardWaitEndTick_ = 0;
    // Every card read the file refused in this sign-in, and the seats it came from.
    int refusedReads_ = 0;
    QList<int16_t> refusedSeats_;
    // The attendance warning of the meeting, shown with the refused card reads.
    QString signWarning_;
    // A counted result the file refused at the stop: what the stop would have
    // stored, answers and all, for 重试.
    struct UnstoredResult {
        int16_t idx = 0;
        int32_t yaId = 0;
        int16_t state = 0;
        QString result, date;
        bool named = false;
        std::vector<NamedAnswer> answers;
        QString action;
        QString why;
        // The item as the count was made under it.
        YaType countedUnder;
        // The start cleared a result the item had before.
        bool revote = false;
        // Set once the file shows the item deleted or changed since the count:
        // what happened to it. Such a result can only be given up.
        QString unstorable;
        // The meeting's sign-ins in the file when the count started (or were
        // last changed here while it ran); nullopt when they could not be read.
        std::optional<SignInMark> signInsAtStart;
    };
    std::optional<UnstoredResult> unstored_;
    // The question about it is asked now, or waits for the event loop.
    bool askingUnstored_ = false;
    bool askQueued_ = false;
    bool askShowAgain_ = true;
    // The sign-ins of the last stop are on the screen but not in the file:
    // their 重试/取消 question stands, or waits for the event loop.
    bool signInsKept_ = false;
    // Why the file refused them last.
    QString signInsWhy_;
    // The file's sign-ins when it refused the stop's (nullopt when they could
    // not be read), and what changed in them since: kept sign-ins that
    // would overwrite another program's can only be given up.
    std::optional<SignInMark> signInsAtStop_;
    QString signInsUnstorable_;
    bool askingSignIns_ = false;
    bool signInsQueued_ = false;
    // The last stop's result or sign-ins were committed to the meeting file.
    bool stopStored_ = false;
    // The running item's start cleared a result it had before (a re-vote).
    bool runClearedResult_ = false;
    // The meeting's sign-ins in the file when the running item started.
    std::optional<SignInMark> runSignIns_;
    // The current item's parameters were read and the item prepared for
    // counting; an item whose parameters cannot be read is shown but not started.
    bool itemReady_ = false;
    bool itemUnreadable_ = false;
    int32_t tickCount_ = 0;
    bool redrawPending_ = false;
    bool resultView_ = false;
    int16_t manualKeyCount_ = 0;
    int16_t lastSignSeat_ = 0;
    QString signerText_, signerPhoto_, signerName_;
    QString actionName_;
    // Tells the operator that no key press can arrive (the base link is down,
    // or, for a start that did not happen, the base is off line) after a scan
    // started, or instead of the failure of a start; false when the base is there.
    bool WarnBaseDown(bool started);
    QString percentText_;
    QString rateLabel_;
    QString blinkTag_ = QStringLiteral("1");
    bool previewShown_ = false;
    bool creating_ = false;
    bool toolbarHovered_ = false;
    bool unloaded_ = false;
    QSet<QString> droppedLogged_; // keypad and fault already logged in this scan
};

} // namespace vt
