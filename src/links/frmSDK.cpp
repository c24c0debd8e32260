#include "links/frmSDK.h"

#include "core/GeneralHelpers.h"
#include "core/MsgBox.h"
#include "core/SysPar.h"
#include "core/mdlGeneralSub.h"
#include "core/mdlMain.h"
#include "core/mdlSys.h"
#include "core/widgets/mdlForm.h"
#include "data/mdlFlashTable.h"
#include "data/mdlFlowPar.h"
#include "data/mdlVote.h"
#include "data/mdlVoteItem.h"
#include "links/KeypadEventRouting.h"
#include "links/net/BaseLinkSettings.h"
#include "links/net/SocketClient.h"
#include "links/net/SocketServer.h"
#include "links/net/SocketSession.h"
#include "links/sdk/BaseConnection.h"
#include "links/sdk/SdkObjects.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <exception>
#include <utility>

namespace vt
{

namespace
{
constexpr int kDelayMs = 100;
constexpr int kChairmanResendMs = 1000;
// The late answers of one stop go to the log together, this long after the first.
constexpr int kLatePressMs = 1000;
// Keypads named in that line; the count tells the rest.
constexpr int kLateKeysNamed = 20;

QString KeyText(int keyId) { return QString::number(keyId); }
QString KeyText(const QString& keySN) { return keySN; }
// Every answer event gives the base's tag first and then the keypad, by number or by SN.
template <typename Tag, typename Key, typename... Rest> QString AnswerKey(const Tag&, const Key& key, const Rest&...)
{
    return KeyText(key);
}

// An answer event as the log names it: the keypad and what it gave (a card by
// its number); empty for an event that is no answer.
QString DescribeAnswer(const SdkEvent& ev)
{
    const QString key = ev.keySN.isEmpty() ? QString::number(ev.keyId) : ev.keySN;
    switch (ev.kind) {
    case SdkEventKind::KeyStatus:
    case SdkEventKind::KeyStatusSN:
        break;
    case SdkEventKind::Elector:
        return QStringLiteral("键盘%1 填写%2").arg(key, ev.text);
    default:
        return {};
    }
    if (const QString card = ev.text.section(QLatin1Char(','), 1, 1);
        ev.target == SdkTarget::Signin && !card.isEmpty())
        return QStringLiteral("键盘%1 卡号%2").arg(key, card);
    // A list answer carries its commit flag first, as the console takes it.
    const bool list = ev.target == SdkTarget::Election || ev.target == SdkTarget::BatchVote;
    return QStringLiteral("键盘%1 按键%2")
        .arg(key, list ? QString::number(ev.n[0]) + QLatin1Char(',') + ev.text : ev.text);
}
} // namespace

frmSDK* frmSDK::instance()
{
    if (!self_) {
        self_ = new frmSDK();
        FormLoaded(self_);
        self_->Form_Load();
    }
    return self_;
}

void frmSDK::Unload()
{
    if (self_)
        self_->close();
}

void frmSDK::LogUnhandledAnswers()
{
    if (!self_ || !self_->baseConnection_)
        return;
    QStringList named;
    for (const SdkEvent& ev : self_->baseConnection_->TakeUndelivered())
        if (const QString d = DescribeAnswer(ev); !d.isEmpty())
            named << d;
    if (named.isEmpty())
        return;
    ShowErr(QStringLiteral("frmSDK_Unload"),
            QStringLiteral("程序结束时，基站已送到本机的%1个按键还没有处理，没有存入也没有计入：%2")
                .arg(named.size())
                .arg(named.join(QStringLiteral("、"))),
            false, true);
}

frmSDK::frmSDK() : QWidget(nullptr)
{
    setObjectName(QStringLiteral("frmSDK"));
    setAttribute(Qt::WA_DeleteOnClose);
    tmrDelay_ = new QTimer(this);
    tmrDelay_->setObjectName(QStringLiteral("tmrDelay"));
    tmrDelay_->setInterval(kDelayMs);
    connect(tmrDelay_, &QTimer::timeout, this, &frmSDK::tmrDelay_Timer);
    tmrReSendChairmanScreen_ = new QTimer(this);
    tmrReSendChairmanScreen_->setObjectName(QStringLiteral("tmrReSendChairmanScreen"));
    tmrReSendChairmanScreen_->setInterval(kChairmanResendMs);
    connect(tmrReSendChairmanScreen_, &QTimer::timeout, this, &frmSDK::tmrReSendChairmanScreen_Timer);
    tmrReconnectChairman_ = new QTimer(this);
    tmrReconnectChairman_->setObjectName(QStringLiteral("tmrReconnectChairman"));
    tmrReconnectChairman_->setSingleShot(true);
    connect(tmrReconnectChairman_, &QTimer::timeout, this, &frmSDK::tmrReconnectChairman_Timer);
    tmrReSendBackupClient_ = new QTimer(this);
    tmrReSendBackupClient_->setObjectName(QStringLiteral("tmrReSendBackupClient"));
    tmrReSendBackupClient_->setSingleShot(true);
    connect(tmrReSendBackupClient_, &QTimer::timeout, this, &frmSDK::tmrReSendBackupClient_Timer);
    tmrReconnectBackup_ = new QTimer(this);
    tmrReconnectBackup_->setObjectName(QStringLiteral("tmrReconnectBackup"));
    tmrReconnectBackup_->setSingleShot(true);
    connect(tmrReconnectBackup_, &QTimer::timeout, this, &frmSDK::tmrReconnectBackup_Timer);
    tmrLatePress_ = new QTimer(this);
    tmrLatePress_->setObjectName(QStringLiteral("tmrLatePress"));
    tmrLatePress_->setSingleShot(true);
    tmrLatePress_->setInterval(kLatePressMs);
    connect(tmrLatePress_, &QTimer::timeout, this, &frmSDK::tmrLatePress_Timer);
    picTemp_ = new QWidget(this);
    picTemp_->setObjectName(QStringLiteral("picTemp"));
    picTemp_->hide();
}

frmSDK::~frmSDK()
{
    Form_Unload();
}

void frmSDK::Form_Load()
{
    baseConnection_ = new BaseConnection(this);
    signin_ = new Signin(this);
    vote_ = new Vote(this);
    election_ = new Election(this);
    evaluation_ = new Evaluation(this);
    keypadManage_ = new KeypadManage(this);
    baseManage_ = new BaseManage(this);
    hardwareTest_ = new HardwareTest(this);
    fileDownload_ = new FileDownload(this);
    batchVote_ = new BatchVote(this);
    for (SdkObject* o : std::initializer_list<SdkObject*>{fileDownload_, signin_, vote_, election_, evaluation_,
                                                          keypadManage_, baseManage_, hardwareTest_, batchVote_})
        o->Bind(baseConnection_);
    if (gbInIDE)
        baseConnection_->SetDevelopMode(true);
    SckClient_ = new SocketClient(this);
    SckClient_->setObjectName(QStringLiteral("SckClient"));
    SckBackupClient_ = new SocketClient(this);
    SckBackupClient_->setObjectName(QStringLiteral("SckBackupClient"));
    // Its failures are logged once with their reason by the link (BackupLink.cpp), not at every try,
    // and the backup's refusals of files are told by the push as files not stored.
    SckBackupClient_->SetLogSocketErrors(false);
    SckBackupClient_->SetLogRefusals(false);
    SckBackupServer_ = new SocketServer(this);
    SckBackupServer_->setObjectName(QStringLiteral("SckBackupServer"));
    // Part of the socket library that nothing here calls.
    SckPublicModule_ = new QObject(this);
    SckPublicModule_->setObjectName(QStringLiteral("SckPublicModule"));
    connectEvents();
    gRunSendChairmanScreen = [](int eRunfrm, bool IsVoteResult) {
        if (frmSDK::exists())
            frmSDK::instance()->RunSendChairmanScreen(int16_t(eRunfrm), IsVoteResult);
    };
}

void frmSDK::connectEvents()
{
    namespace R = KeypadEventRouting;
    connect(baseConnection_, &BaseConnection::BaseOnLine, this, &frmSDK::BaseConnection_BaseOnLine);
    connect(baseConnection_, &BaseConnection::LinkError, this, &frmSDK::BaseConnection_LinkError);
    connect(baseManage_, &BaseManage::BaseAddConfig, this, &frmSDK::BaseManage_BaseAddConfig);
    connect(baseManage_, &BaseManage::BaseConfig, this, &R::BaseManage_BaseConfig);
    connect(keypadManage_, &KeypadManage::KeyConfig, this, &R::KeypadManage_KeyConfig);
    for (SdkObject* o : std::initializer_list<SdkObject*>{signin_, vote_, evaluation_, election_, batchVote_,
                                                          hardwareTest_})
        connect(o, &SdkObject::ScanCommand, this, [this, o](bool started) { ScanCommand(o, started); });
    // Answers reach the screens only from the object whose scan runs: an
    // event of another object (a sign-in or election event during a vote)
    // changes nothing, and one of the scan last stopped is logged as late.
    const auto scanOnly = [this](SdkObject* o, auto handler) {
        return [this, o, handler](auto&&... a) {
            if (scanOwner_ == o->target())
                handler(a...);
            else
                NoteLatePress(o->target(), AnswerKey(a...));
        };
    };
    connect(signin_, &Signin::KeyStatus, this, scanOnly(signin_, &R::Signin_KeyStatus));
    connect(signin_, &Signin::KeyStatusSN, this, scanOnly(signin_, &R::Signin_KeyStatusSN));
    for (Vote* v : {vote_, static_cast<Vote*>(evaluation_)}) {
        connect(v, &Vote::KeyStatus, this, scanOnly(v, &R::Vote_KeyStatus));
        connect(v, &Vote::KeyStatusSN, this, scanOnly(v, &R::Vote_KeyStatusSN));
    }
    for (ListScan* l : {static_cast<ListScan*>(election_), static_cast<ListScan*>(batchVote_)}) {
        connect(l, &ListScan::KeyStatus, this, scanOnly(l, &R::List_KeyStatus));
        connect(l, &ListScan::KeyStatusSN, this, scanOnly(l, &R::List_KeyStatusSN));
        connect(l, &ListScan::DataDownload, this, &R::List_DataDownload);
        connect(l, &ListScan::DataDownloadSN, this, &R::List_DataDownloadSN);
    }
    connect(election_, &Election::Elector, this, scanOnly(election_, &R::Election_Elector));
    connect(hardwareTest_, &HardwareTest::KeyMonitorStatus, this, &R::HardwareTest_KeyMonitorStatus);
    connect(hardwareTest_, &HardwareTest::KeyMonitorStatusSN, this, &R::HardwareTest_KeyMonitorStatusSN);
    // A file download (the election list of keypad model 1) ends its keypads and its run with the same
    // events as a list download; without them the download screen would wait for an end that never comes.
    connect(fileDownload_, &FileDownload::DataDownload, this, &R::List_DataDownload);
    connect(fileDownload_, &FileDownload::DataDownloadSN, this, &R::List_DataDownloadSN);

    connect(SckClient_, &SocketClient::ConnectState, this, &frmSDK::SckClient_ConnectState);
    connect(SckClient_, &SocketClient::ReceiveCmd, this, &frmSDK::SckClient_ReceiveCmd);
    connect(SckBackupClient_, &SocketClient::ConnectState, this, &frmSDK::SckBackupClient_ConnectState);
    connect(SckBackupClient_, &SocketClient::ReceiveCmd, this, &frmSDK::SckBackupClient_ReceiveCmd);
    connect(SckBackupClient_, &SocketClient::FileRefused, this, &frmSDK::SckBackupClient_FileRefused);
    connect(SckBackupServer_, &SocketServer::ConnectState, this, &frmSDK::SckBackupServer_ConnectState);
    // The server's messages and files go to the backup machine's handling, which connects itself.
    // Send progress of the backup client is not shown anywhere.
}

void frmSDK::Form_Unload()
{
    if (unloaded_)
        return;
    unloaded_ = true;
    if (self_ == this)
        self_.clear();
    tmrDelay_->stop();
    tmrReSendChairmanScreen_->stop();
    tmrReconnectChairman_->stop();
    chairmanWanted_ = false;
    tmrReSendBackupClient_->stop();
    tmrReconnectBackup_->stop();
    backupWanted_ = false;
    tmrLatePress_Timer();
    gRunSendChairmanScreen = nullptr;
    if (baseConnection_)
        baseConnection_->Close();
    // The screens are going too: the closing link is not reported to them.
    if (SckClient_) {
        SckClient_->disconnect(this);
        SckClient_->Close();
    }
    if (SckBackupClient_) {
        SckBackupClient_->disconnect(this);
        SckBackupClient_->Close();
    }
    if (SckBackupServer_) {
        SckBackupServer_->disconnect(this);
        SckBackupServer_->Stop();
    }
}

void frmSDK::closeEvent(QCloseEvent* e)
{
    Form_Unload();
    e->accept();
}

bool frmSDK::OpenConnect()
{
    // The keypad model's settings go with every open; a failure there does not stop it.
    try {
        SetKeyboardType(gSysPar.keyboardtype);
    } catch (...) {
    }
    QString why;
    opening_ = true;
    linkBoxDue_ = true;
    try {
        baseConnection_->SetIP(gSysPar.BaseIP);
        const int type = gSysPar.ConnectType + 1;
        if (type == BaseConnection::Tcp && !ApplyBaseLinkSettings(*baseConnection_, &why)) {
            baseConnection_->Close();
            if (why.isEmpty())
                why = QStringLiteral("无法读取基站连接密钥");
        } else {
            why = baseConnection_->Open(type, QString::number(gSysPar.BaseID));
        }
    } catch (const std::exception& e) {
        why = QString::fromLocal8Bit(e.what());
    } catch (...) {
        why = QStringLiteral("未知错误");
    }
    opening_ = false;
    lastOpenError_ = why;
    if (why.isEmpty())
        return true;
    SetLastError(-1, why, QStringLiteral("frmSDK_OpenConnect"));
    // The screens must not go on showing a base that is no longer connected.
    if (gBaseState == 1)
        DispatchBaseOnline(gBaseID, 0);
    return false;
}

void frmSDK::CloseConnect()
{
    baseConnection_->Close();
    if (gBaseState == 1)
        DispatchBaseOnline(gBaseID, 0);
}

QString BaseOfflineText(int baseId)
{
    return QStringLiteral("基站 %1 离线（已连接，但基站报告不在线）").arg(baseId);
}

QString BaseOfflineAdvice()
{
    return QStringLiteral(
        "请检查基站：是否通电并处于工作状态，系统设置 → 基站连接 中的基站编号是否与基站相符。"
        "基站恢复在线后（计数标签变为绿色）再开始。");
}

QString frmSDK::OpenConnectAndWait(int timeoutMs)
{
    awaiting_ = true;
    awaitedOnline_ = false;
    awaitedError_.clear();
    if (!OpenConnect()) {
        awaiting_ = false;
        return lastOpenError_;
    }
    QElapsedTimer waited;
    waited.start();
    QPointer<frmSDK> alive(this);
    // The base's own report that it is off line is an answer too: the link is fine, the base is not.
    while (alive && !awaitedOnline_ && awaitedError_.isEmpty() && !baseConnection_->BaseOffline() &&
           !waited.hasExpired(timeoutMs) && !EventProcessingStopped())
        // The operator waits for the answer; clicks meanwhile would act on a half-open link.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::WaitForMoreEvents,
                                        50);
    if (!alive)
        return QStringLiteral("程序正在退出");
    awaiting_ = false;
    if (EventProcessingStopped())
        return QStringLiteral("程序正在退出");
    if (awaitedOnline_)
        return {};
    if (!awaitedError_.isEmpty())
        return awaitedError_;
    if (baseConnection_->BaseOffline())
        return BaseOfflineText(gBaseID);
    return QStringLiteral("基站在 %1 秒内没有应答").arg(timeoutMs / 1000);
}

void frmSDK::StopScan(bool bSetScanState)
{
    switch (gtFVYA.ya_style) {
    case 0:
        vote_->Stop();
        break;
    case 1:
        // An evaluation runs on the vote object's scan; stopping either ends it.
        evaluation_->Stop();
        break;
    case 2:
    case 34:
        election_->Stop();
        break;
    case 30:
        batchVote_->Stop();
        break;
    default:
        break;
    }
    if (bSetScanState)
        gbKeyScanning = false;
}

void frmSDK::ScanCommand(SdkObject* o, bool started)
{
    // What came late after the last stop is told before anything of the next scan.
    tmrLatePress_Timer();
    if (started) {
        scanOwner_ = o->target();
        return;
    }
    if (SameScan(o->target(), scanOwner_)) {
        lastStopped_ = scanOwner_;
        scanOwner_ = SdkTarget::Count;
    }
}

void frmSDK::NoteLatePress(SdkTarget target, const QString& keyTag)
{
    if (lastStopped_ == SdkTarget::Count || !SameScan(target, lastStopped_))
        return;
    if (latePresses_++ == 0)
        tmrLatePress_->start();
    if (!lateKeys_.contains(keyTag))
        lateKeys_ << keyTag;
}

void frmSDK::tmrLatePress_Timer()
{
    tmrLatePress_->stop();
    if (latePresses_ == 0)
        return;
    QStringList named = lateKeys_.mid(0, kLateKeysNamed);
    if (lateKeys_.size() > kLateKeysNamed)
        named << QStringLiteral("…");
    const int n = std::exchange(latePresses_, 0);
    lateKeys_.clear();
    ShowErr(QStringLiteral("frmSDK_LatePress"),
            QStringLiteral("按键扫描停止后又收到 %1 个按键，没有计入：键盘 %2")
                .arg(n)
                .arg(named.join(QStringLiteral("、"))),
            false, true);
}

void frmSDK::StopFlash()
{
    if (giFlashMode == 30)
        batchVote_->StopDownload();
    else if (giFlashMode == 34)
        election_->StopDownload();
}

void frmSDK::SetBaseAddConfig()
{
    queryBaseId_ = gBaseID;
    tmrDelay_->start();
}

QString frmSDK::GetLocalIP() const
{
    return SckBackupServer_->LocalIP();
}

void frmSDK::tmrDelay_Timer()
{
    tmrDelay_->stop();
    modeCorrected_ = false;
    // A base that cannot be asked is simply never reported online.
    baseManage_->QueryMatchMode(queryBaseId_);
}

bool frmSDK::delayPending() const
{
    return tmrDelay_->isActive();
}

void frmSDK::BaseConnection_BaseOnLine(int BaseID, int BaseState)
{
    // The base link's events raise no box that runs a loop of its own.
    NoModalBoxes guard(NoModalBoxes::Notice);
    // The base itself says it is off line while the link stays up (a lost link
    // reports itself): the log tells when keys could not arrive, and since when again.
    const QString where = QStringLiteral("frmSDK_BaseConnection_BaseOnLine");
    const bool scan = baseConnection_->ScanRunning();
    if (BaseState != 1 && baseConnection_->BaseOffline()) {
        baseOfflineLogged_ = true;
        ShowErr(where,
                QStringLiteral("基站 %1 离线（连接正常，但基站报告不在线）：按键暂时无法送达").arg(BaseID) +
                    (scan ? QStringLiteral("，正在进行的扫描在基站恢复在线后重新开始") : QString()),
                false, true);
    } else if (BaseState == 1 && baseOfflineLogged_) {
        baseOfflineLogged_ = false;
        ShowErr(where,
                QStringLiteral("基站 %1 恢复在线").arg(BaseID) +
                    (scan ? QStringLiteral("，正在进行的扫描已在基站上重新开始") : QString()),
                false, true);
    }
    if (BaseState == 1) {
        // The base is reported online once its matching mode fits the key tags.
        queryBaseId_ = BaseID;
        tmrDelay_->start();
    } else {
        DispatchBaseOnline(BaseID, BaseState);
    }
}

void frmSDK::BaseConnection_LinkError(const QString& message)
{
    NoModalBoxes guard(NoModalBoxes::Notice);
    // During OpenConnect the failure is its result, reported by the caller.
    if (opening_)
        return;
    if (awaiting_) {
        // The caller waiting for the link says what failed, with what to check.
        if (awaitedError_.isEmpty())
            awaitedError_ = message;
        linkBoxDue_ = false;
        ShowErr(QStringLiteral("frmSDK_BaseConnection_LinkError"), message, false, true);
        return;
    }
    // The operator hears once that an opened link does not come up; a link that
    // drops shows offline on the screens and reopens itself, so its failures
    // and the failed attempts to reopen it only go to the log.
    const bool box = linkBoxDue_;
    linkBoxDue_ = false;
    // A base failing alike at every try is one line, until a link stays up.
    const QString where = QStringLiteral("frmSDK_BaseConnection_LinkError");
    if (const QString key = baseConnection_->FailureKey(); key.isEmpty())
        ShowErr(where, message, false, true);
    else
        net::LogLinkFailure(key, message, where, message);
    // The link is already being tried again: the box holds up nothing while it is open.
    if (box)
        MsgBox(message + QStringLiteral("\n程序正在自动重新连接基站。"), vbExclamation, QStringLiteral("基站连接"));
}

void frmSDK::BaseManage_BaseAddConfig(int BaseID, int MatchMode, const QString& BaseName)
{
    NoModalBoxes guard(NoModalBoxes::Notice);
    if (!modeCorrected_) {
        // Modes 1 to 3 know keypads by number, 4 to 6 by SN.
        int wanted = MatchMode;
        if (IsSeatShowKeyTag()) {
            if (MatchMode >= 1 && MatchMode <= 3)
                wanted = MatchMode + 3;
        } else if (MatchMode >= 4 && MatchMode <= 6) {
            wanted = MatchMode - 3;
        }
        if (wanted != MatchMode) {
            modeCorrected_ = true;
            baseManage_->SetMatchMode(BaseID, wanted, BaseName);
            return;
        }
    }
    DispatchBaseOnline(BaseID, 1);
}

void frmSDK::DispatchBaseOnline(int BaseID, int BaseState)
{
    if (BaseState == 1) {
        linkBoxDue_ = false;
        awaitedOnline_ = awaitedOnline_ || awaiting_;
    }
    gBaseID = BaseID;
    gBaseState = BaseState;
    KeypadEventRouting::BaseOnline(BaseID, BaseState);
}

} // namespace vt
