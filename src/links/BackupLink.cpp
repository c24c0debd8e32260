// The device host's end of the backup link: starting it in either role, the
// main machine's sends with their one re-send and acknowledgement test, and
// the connection memory of both ends.
#include "core/Clock.h"
#include "core/SysPar.h"
#include "core/mdlGeneralSub.h"
#include "core/mdlSys.h"
#include "links/BackupMessages.h"
#include "links/KeypadEventRouting.h"
#include "links/ScreenReceivers.h"
#include "links/frmSDK.h"
#include "links/net/BaseLinkSettings.h"
#include "links/net/SocketClient.h"
#include "links/net/SocketServer.h"
#include "links/net/SocketSession.h"
#include "links/sdk/BaseConnection.h"

#include <QDir>
#include <QFileInfo>
#include <QTimer>

#include <algorithm>
#include <climits>

namespace vt
{

namespace
{
// How long a send waits for its answer before it is repeated (and, once
// repeated, before it counts as unanswered).
constexpr uint32_t kFileWaitMs = 3000;
constexpr uint32_t kMessageWaitMs = 1000;

uint32_t WaitOf(const BackupLastSend& s) { return s.kind == 2 ? kFileWaitMs : kMessageWaitMs; }
// More unanswered sends than this means the backup machine is gone; the oldest are dropped.
constexpr size_t kMaxPending = 64;
constexpr size_t kMaxAwaiting = 256;

QString BackupKeyFile()
{
    return gSysPath.SysData + QStringLiteral("BackupLink.key");
}

QByteArray BackupSecret()
{
    // An unusable key leaves the secret empty: the client then fails as refused, the server does not listen.
    return gSysPath.SysData.isEmpty() ? QByteArray() : LoadOrCreateLinkSecret(BackupKeyFile());
}

QString BackupWhere()
{
    return gSysPar.BackupIP + QLatin1Char(':') + gSysPar.LocalPort;
}

QString Describe(const BackupLastSend& s)
{
    switch (s.kind) {
    case 0:
        return QStringLiteral("系统设置");
    case 2:
        return QStringLiteral("文件 ") + QFileInfo(s.filePath).fileName();
    default:
        return QStringLiteral("命令 (%1, %2)").arg(s.cmd.CmdType).arg(s.cmd.CmdState);
    }
}

// Two sends are one step when a reply to either would answer both.
bool SameStep(const BackupLastSend& a, const BackupLastSend& b)
{
    if (a.kind != b.kind)
        return false;
    if (a.kind == 2)
        return a.filePath == b.filePath;
    return a.cmd.CmdType == b.cmd.CmdType && a.cmd.CmdState == b.cmd.CmdState;
}
} // namespace

bool frmSDK::RunBackupOperate()
{
    if (!gSysPar.BackupEnabled) {
        CloseBackupClient();
        StopBackupServer();
        return true;
    }
    if (gSysPar.OperateMode == 1) {
        CloseBackupClient();
        if (backupServerClient_.isEmpty()) {
            backupServerClient_.clear();
            SckBackupServer_->SetLinkSecret(BackupSecret());
            SckBackupServer_->SetAllowedPeer(gSysPar.MainIP);
            SckBackupServer_->SetPort(gSysPar.LocalPort);
            if (SckBackupServer_->Listen() != SocketServer::Ok)
                ShowErr(QStringLiteral("RunBackupOperate"),
                        gSysPar.MainIP.trimmed().isEmpty()
                            ? QStringLiteral("未设置主控机地址 ([BackupOperate] MainIP)，备份机不接受任何连接")
                            : QStringLiteral("备份机无法在端口 %1 监听").arg(gSysPar.LocalPort),
                        false, true);
            return true;
        }
        KeypadEventRouting::BackupConnectState(false, 1);
        return false;
    }
    if (gSysPar.OperateMode == 0) {
        backupServerClient_.clear();
        giSckBackupServerConnState = 0;
        SckBackupServer_->Stop();
        if (!backupClientPeer_.isEmpty() && backupClientPeer_ == gSysPar.BackupIP) {
            backupWanted_ = true;
            KeypadEventRouting::BackupConnectState(true, 1);
            return false;
        }
        CloseBackupClient();
        backupWanted_ = true;
        backupAttempt_ = 0;
        backupWasUp_ = false;
        backupStayed_ = false;
        net::ForgetLinkFailures(SckBackupClient_->FailureKey());
        connectBackupClient();
        backupClientPeer_.clear();
        return true;
    }
    return false;
}

void frmSDK::connectBackupClient()
{
    // The key file is read again on every try: a key put right takes effect at the next one.
    SckBackupClient_->SetLinkSecret(BackupSecret());
    SckBackupClient_->SetPort(gSysPar.LocalPort);
    SckBackupClient_->SetHost(gSysPar.BackupIP);
    SckBackupClient_->Connect();
}

void frmSDK::CloseBackupClient()
{
    backupWanted_ = false;
    tmrReconnectBackup_->stop();
    SckBackupClient_->Close();
}

bool frmSDK::backupReconnectPending() const
{
    return tmrReconnectBackup_->isActive();
}

void frmSDK::tmrReconnectBackup_Timer()
{
    tmrReconnectBackup_->stop();
    if (!backupWanted_ || !IsNetMainMachine() || SckBackupClient_->Connected())
        return;
    connectBackupClient();
}

void frmSDK::StopBackupServer()
{
    backupServerClient_.clear();
    SckBackupServer_->Stop();
}

int16_t frmSDK::backupSend(const BackupLastSend& item, bool remember)
{
    int r = 0;
    if (item.kind == 2)
        r = SckBackupClient_->SendFile(item.filePath, item.fileParam, 0);
    else
        r = SckBackupClient_->SendCmd(item.cmd.CmdMode, item.cmd.CmdType, item.cmd.CmdState, item.cmd.CmdContent);
    // Nothing is outstanding on a link that is down; the caption says so already.
    if (remember && r != SocketClient::NotConnected) {
        // A newer send of the same step replaces the older one; other steps keep their own memory.
        std::erase_if(backupPending_, [&](const BackupPending& p) { return SameStep(p.item, item); });
        if (backupPending_.size() >= kMaxPending)
            backupPending_.erase(backupPending_.begin());
        backupPending_.push_back({item, Clock::tickCount(), false});
        scheduleBackupResend();
        const auto same = [&](const BackupLastSend& a) { return SameStep(a, item); };
        std::erase_if(backupAwaiting_, same);
        std::erase_if(backupAnswered_, same);
        if (backupAwaiting_.size() >= kMaxAwaiting)
            backupAwaiting_.erase(backupAwaiting_.begin());
        backupAwaiting_.push_back(item);
    }
    return int16_t(r);
}

int16_t frmSDK::BackupClientSendFile(const QString& sFile, const QString& sParam)
{
    if (!QFileInfo(sFile).isFile())
        return -1;
    BackupLastSend s;
    s.kind = 2;
    s.filePath = sFile;
    s.fileParam = sParam;
    const int16_t r = backupSend(s, true);
    if (r == SocketClient::Ok && sParam == BackupFileParamText(FileKindMeetDb))
        backupMeetOffer_ = BackupMeetOffer{sFile, ++backupMeetSeq_};
    return r;
}

int16_t frmSDK::BackupClientSendNetCmd(int32_t eNetCmd, int32_t iState, const QString& sContent)
{
    BackupLastSend s;
    s.kind = 4;
    s.cmd = {CmdModeNetCmd, eNetCmd, iState, sContent};
    return backupSend(s, true);
}

int16_t frmSDK::BackupClientSendSysSet()
{
    BackupLastSend s;
    s.kind = 0;
    s.cmd = {CmdModeSysSet, 0, 0, BuildBackupSysSet(gSysPar)};
    return backupSend(s, true);
}

int16_t frmSDK::BackupClientSendNotice(int32_t CmdState, const QString& sContent)
{
    BackupLastSend s;
    s.kind = 4;
    s.cmd = {CmdModeFile, 1, CmdState, sContent};
    return backupSend(s, false);
}

bool frmSDK::backupFileAwaited(const QString& path) const
{
    return std::any_of(backupPending_.begin(), backupPending_.end(),
                       [&](const BackupPending& p) { return p.item.kind == 2 && p.item.filePath == path; });
}

bool frmSDK::backupSettingsAwaited() const
{
    return std::any_of(backupPending_.begin(), backupPending_.end(),
                       [](const BackupPending& p) { return p.item.kind == 0; });
}

void frmSDK::scheduleBackupResend()
{
    if (backupPending_.empty()) {
        tmrReSendBackupClient_->stop();
        return;
    }
    const uint32_t now = Clock::tickCount();
    uint32_t next = UINT32_MAX;
    for (const BackupPending& p : backupPending_) {
        const uint32_t waited = now - p.sentAt;
        const uint32_t wait = WaitOf(p.item);
        next = std::min(next, waited >= wait ? 0u : wait - waited);
    }
    // While parts still go out, the waits are pushed on as they go.
    if (SckBackupClient_->Sending())
        next = std::min<uint32_t>(next, 200);
    tmrReSendBackupClient_->start(int(std::max<uint32_t>(next, 1)));
}

void frmSDK::tmrReSendBackupClient_Timer()
{
    std::vector<BackupLastSend> again, lost;
    const uint32_t now = Clock::tickCount();
    // No answer is due while parts of a file are still going out, nor for what
    // was sent after a file the backup machine accepted and has not answered
    // yet: it may still be storing that file when it comes to them (and an
    // older backup machine takes a message sent meanwhile only after the file).
    // Their time counts from the last part taken.
    const bool sending = SckBackupClient_->Sending();
    bool fileAhead = false;
    for (auto it = backupPending_.begin(); it != backupPending_.end();) {
        const bool behind = sending || fileAhead;
        fileAhead = fileAhead || (it->item.kind == 2 && SckBackupClient_->FileAccepted(it->item.filePath));
        if (behind)
            it->sentAt = now;
        if (now - it->sentAt < WaitOf(it->item)) {
            ++it;
            continue;
        }
        if (!it->resent) {
            it->resent = true;
            it->sentAt = now;
            again.push_back(it->item);
            ++it;
        } else {
            lost.push_back(it->item);
            it = backupPending_.erase(it);
        }
    }
    scheduleBackupResend();
    for (const BackupLastSend& s : again)
        backupSend(s, false);
    for (const BackupLastSend& s : lost) {
        std::erase_if(backupUnanswered_, [&](const BackupLastSend& u) { return SameStep(u, s); });
        backupUnanswered_.push_back(s);
        const QString what = Describe(s);
        ShowErr(QStringLiteral("tmrReSendBackupClient"), QStringLiteral("备份机未应答: ") + what, false, true);
        if (gbControlOpen && gControlReceiver.BackupUnanswered)
            gControlReceiver.BackupUnanswered(what);
    }
}

void frmSDK::SckBackupClient_ConnectState(int ConnState)
{
    backupClientPeer_ = ConnState == 1 ? gSysPar.BackupIP : QString();
    // Nothing unanswered survives the connection it was sent on.
    backupPending_.clear();
    backupAwaiting_.clear();
    backupAnswered_.clear();
    backupUnanswered_.clear();
    backupUnasked_.flush();
    tmrReSendBackupClient_->stop();
    backupMeetOffer_.reset();
    otherMainTold_ = false;
    // Turned away on the connection that ended (never on one that begins).
    const bool turnedAway = std::exchange(backupTurnedAway_, false) && ConnState != 1;
    KeypadEventRouting::BackupConnectState(true, ConnState);
    if (!backupWanted_)
        return;
    if (ConnState == 1) {
        // A backup that takes the link and drops it again is no better than one
        // that refuses it: the pause keeps growing until a link stays up.
        tmrReconnectBackup_->stop();
        backupWasUp_ = true;
        backupStayed_ = false;
        return;
    }
    const QString where = QStringLiteral("SckBackupClient");
    // Only a link that stayed up a while starts the pause again from 1 s (its
    // session forgets the failures logged); one that ends each push by
    // dropping is tried less and less often, like any other.
    if (SckBackupClient_->LinkStayed())
        backupAttempt_ = 0;
    const QString why = SckBackupClient_->LastError();
    const QString because = why.isEmpty() ? QString() : why + QStringLiteral("；");
    QString failure, told;
    if (turnedAway) {
        told = QStringLiteral("备份机已与另一台主控机连接");
        failure = QStringLiteral("备份机 %1 已与另一台主控机连接，未接受本机的连接 (备份机同时只接一台主控机；"
                                 "另一台断开后本机会自动连接)")
                      .arg(BackupWhere());
    } else if (SckBackupClient_->SecretRefused()) {
        const QString key = QDir::toNativeSeparators(BackupKeyFile());
        told = QStringLiteral("备份机连接密钥不一致，密钥文件: %1").arg(key);
        failure = QStringLiteral("备份机连接密钥不一致: %1 (备份机不接受本机的连接密钥。两台机器的 "
                                 "SysRes/SysData/BackupLink.key 必须相同，本机的密钥文件: %2；改好后本机会自动重连)")
                      .arg(BackupWhere(), key);
    } else if (backupWasUp_ && backupStayed_) {
        failure = QStringLiteral("备份机连接已断开: %1 (%2本机会自动重连)").arg(BackupWhere(), because);
    } else if (backupWasUp_) {
        failure = QStringLiteral("备份机连接后未等推送完成即断开: %1 (%2本机会自动重连，间隔逐次加长)")
                      .arg(BackupWhere(), because);
    } else {
        failure = QStringLiteral("无法连接备份机: %1 (%2本机会自动重连)").arg(BackupWhere(), because);
    }
    backupWasUp_ = false;
    backupStayed_ = false;
    // Each kind of failure is logged once, however often the tries give it in
    // whatever order, until a link stays up.
    net::LogLinkFailure(SckBackupClient_->FailureKey(), failure, where, failure);
    if (!told.isEmpty() && gbControlOpen && gControlReceiver.BackupRefused)
        gControlReceiver.BackupRefused(told);
    tmrReconnectBackup_->start(ReconnectDelayMs(backupAttempt_));
    backupAttempt_ = std::min(backupAttempt_ + 1, 8);
}

bool frmSDK::takeBackupAnswer(const BackupCmd& reply)
{
    const auto answers = [&](const BackupLastSend& s) { return IsBackupAck(s, reply); };
    const auto it = std::find_if(backupAwaiting_.begin(), backupAwaiting_.end(), answers);
    if (it != backupAwaiting_.end()) {
        if (backupAnswered_.size() >= kMaxAwaiting)
            backupAnswered_.erase(backupAnswered_.begin());
        backupAnswered_.push_back(*it);
        backupAwaiting_.erase(it);
        // A late answer: once every send reported unanswered has its answer, the link is in step again.
        if (std::erase_if(backupUnanswered_, answers) > 0 && backupUnanswered_.empty() && gbControlOpen &&
            gControlReceiver.BackupAnsweredLate)
            gControlReceiver.BackupAnsweredLate();
        return true;
    }
    // A second answer to one send (the backup got it and its re-send) is no
    // news; anything else is a reply to nothing this machine sent.
    if (std::none_of(backupAnswered_.begin(), backupAnswered_.end(), answers))
        backupUnasked_.note(QStringLiteral("已忽略备份机的应答：本机没有发出与之对应的内容 (%1)").arg(BackupWhere()));
    return false;
}

void frmSDK::SckBackupClient_ReceiveCmd(int CmdMode, int CmdType, int CmdState, const QString& CmdContent)
{
    const BackupCmd reply{CmdMode, CmdType, CmdState, CmdContent};
    // The kept-file notices and the token of the copy the backup holds are no
    // answers; the push judges them itself. Every other reply moves the push
    // on only as the answer to something sent.
    const bool notice = CmdMode == CmdModeFile &&
                        (CmdState == FileStateKept || CmdState == FileStateKeptHolds ||
                         CmdState == FileStateKeptEarlier || CmdState == FileStateHeldToken);
    if (CmdMode == CmdModeFile && CmdState == FileStateTurnedAway) {
        // The backup machine serves another main machine: this connection goes, said why when it has.
        backupTurnedAway_ = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (backupTurnedAway_ && SckBackupClient_->Connected())
                    SckBackupClient_->Close();
            },
            Qt::QueuedConnection);
        return;
    }
    if (CmdMode == CmdModeFile && CmdState == FileStateOtherTurnedAway) {
        // Said once a connection: another main machine tries again and again.
        if (!std::exchange(otherMainTold_, true))
            ShowErr(QStringLiteral("SckBackupClient"),
                    QStringLiteral("另一台主控机（%1）要连接本机的备份机 %2，备份机已拒绝：备份机同时只接一台主控机，"
                                   "本机的连接不受影响")
                        .arg(CmdContent.left(64), BackupWhere()),
                    false, true);
        return;
    }
    if (backupTurnedAway_)
        return;
    if (!notice && !takeBackupAnswer(reply))
        return;
    bool pushEnded = false;
    std::erase_if(backupPending_, [&](const BackupPending& p) {
        if (!IsBackupAck(p.item, reply))
            return false;
        // The display state is the last step of a push.
        pushEnded = pushEnded || (p.item.kind == 4 && p.item.cmd.CmdState == 0);
        return true;
    });
    scheduleBackupResend();
    if (backupMeetOffer_ && CmdMode == CmdModeFile && CmdContent == backupMeetOffer_->path &&
        (CmdState == FileStateStored || CmdState == FileStateSame))
        backupMeetOffer_.reset();
    if (pushEnded && backupWanted_ && !backupStayed_) {
        backupStayed_ = true;
        // Said once after a failure was logged; the failure stays known, so
        // that the same failure again is not logged again.
        if (const QString key = SckBackupClient_->FailureKey(); net::LinkFailuresLogged(key))
            net::LogLinkFailure(key, QStringLiteral("up"), QStringLiteral("SckBackupClient"),
                                QStringLiteral("备份机已连接: ") + BackupWhere());
    }
    KeypadEventRouting::BackupClientReceiveCmd(CmdMode, CmdType, CmdState, CmdContent);
}

void frmSDK::SckBackupClient_FileRefused(const QString& path, const QString& why)
{
    // Refused by the backup's link itself (too many offers, a full disk): the
    // file is not stored there, as its handling would have answered; never unanswered.
    SckBackupClient_ReceiveCmd(CmdModeFile, 1, CmdStateNotStored, BuildFileNotStored(path, why));
}

void frmSDK::SckBackupServer_ConnectState(const QString& ClientIP, int ConnState)
{
    backupServerClient_ = ConnState == 1 ? ClientIP : QString();
    KeypadEventRouting::BackupServerConnectState(ConnState);
}

} // namespace vt
