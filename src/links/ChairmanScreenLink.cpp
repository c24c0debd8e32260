#include "links/ChairmanScreenLink.h"

#include "core/MsgBox.h"
#include "core/PicFile.h"
#include "core/SysPar.h"
#include "core/mdlFile.h"
#include "core/mdlGeneralSub.h"
#include "core/mdlMain.h"
#include "core/mdlSys.h"
#include "core/widgets/mdlBkPicture.h"
#include "links/KeypadEventRouting.h"
#include "links/ScreenReceivers.h"
#include "links/frmSDK.h"
#include "links/net/BaseLinkSettings.h"
#include "links/net/SocketClient.h"
#include "links/net/SocketSession.h"
#include "links/sdk/BaseConnection.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTime>
#include <QTimer>
#include <QWidget>

namespace vt
{

bool IsUseChairmanScreen()
{
    return gSysPar.ChairmanEnabled && (!gSysPar.BackupEnabled || IsMainMachine());
}

QString ChairmanPicName(const QString& tempFolder)
{
    const QTime t = QTime::currentTime();
    return tempFolder + t.toString(QStringLiteral("hhmmss")) + QString::number(t.msec()) +
           QStringLiteral(".jpg");
}

QString ChairmanKeyFile()
{
    return gSysPath.SysData.isEmpty() ? QString()
                                      : gSysPath.SysData + QStringLiteral("ChairmanLink.key");
}

int ChairmanJpegQuality()
{
    return std::clamp(gSysPar.SendPicQuality + 10, 0, 100);
}

namespace
{
const QString kChairmanWhere = QStringLiteral("SckClient");

QString ChairmanAddress()
{
    return gSysPar.ChairmanIP + QLatin1Char(':') + gSysPar.ChairmanPort;
}

// The loaded display screen of a capture code; null for any other code or a
// screen not loaded. Nothing here is made static: the end of the program
// calls it too.
QWidget* DisplayScreen(int eRunfrm)
{
    const char* name = nullptr;
    switch (eRunfrm) {
    case kChairmanSignScreen:
        name = "frmSign";
        break;
    case kChairmanVoteScreen:
        name = "frmVote";
        break;
    case kChairmanTvScreen:
        name = "frmTV";
        break;
    case kChairmanBackgroundScreen:
        name = "frmShowScreen";
        break;
    default:
        return nullptr;
    }
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String(name))
            return w;
    return nullptr;
}
} // namespace

void frmSDK::RunSendChairmanScreen(int16_t eRunfrm, bool IsVoteResult)
{
    // Every step goes on after a failed one; nothing here shows a message.
    if (IsVoteResult) {
        const QImage pic = gVoteResultPicture ? gVoteResultPicture() : QImage();
        picTemp_->resize(pic.size());
        SetBoxPicture(picTemp_, QPixmap::fromImage(pic));
    } else {
        QWidget* screen = DisplayScreen(eRunfrm);
        if (!screen)
            return;
        CaptureFormPicture(screen, picTemp_, QString());
    }
    KeypadEventRouting::ChairmanPreview(BoxPicture(picTemp_).toImage());
    if (!gSysPar.ChairmanEnabled)
        return;
    const QString name = ChairmanPicName(gSysPath.Temp);
    SaveSendPic(name);
    SendChairmanScreen(name);
}

bool frmSDK::SaveSendPic(const QString& sPicName)
{
    QDir().mkpath(gSysPath.Temp);
    QImage pic = BoxPicture(picTemp_).toImage();
    // The mark inside tells the picture from any other of its name: the start
    // clears the temporary folder of marked ones only (KillFolderFiles).
    pic.setText(QStringLiteral("Comment"), QString::fromLatin1(kChairmanPictureMark));
    return SavePicToFile(pic, sPicName, quint8(ChairmanJpegQuality()), 24, 6);
}

void frmSDK::ConnChairmanScreen(bool bUse)
{
    // Asked for anew: the link closes without a retry, and a new one starts from the first pause.
    chairmanWanted_ = false;
    tmrReconnectChairman_->stop();
    SckClient_->Close();
    if (!bUse || !IsControlMode())
        return;
    chairmanWanted_ = true;
    chairmanAttempt_ = 0;
    chairmanUp_ = false;
    connectChairman();
}

void frmSDK::connectChairman()
{
    // The key file is read again at every try: a key put right takes effect at the next one.
    // An unusable key leaves the secret empty, and the connect then fails as refused.
    const QByteArray secret = LoadOrCreateLinkSecret(ChairmanKeyFile());
    chairmanKeyUnusable_ = secret.isEmpty();
    // Its failures are logged once per kind with their reason, below, not at every try.
    SckClient_->SetLogSocketErrors(false);
    SckClient_->SetLinkSecret(secret);
    SckClient_->SetHost(gSysPar.ChairmanIP);
    SckClient_->SetPort(gSysPar.ChairmanPort);
    SckClient_->Connect();
}

void frmSDK::tmrReconnectChairman_Timer()
{
    tmrReconnectChairman_->stop();
    // The console asks again when it opens; a closed one leaves the link as it is.
    if (!chairmanWanted_ || !gbControlOpen || !IsControlMode() || SckClient_->Connected())
        return;
    connectChairman();
}

bool frmSDK::chairmanReconnectPending() const
{
    return tmrReconnectChairman_->isActive();
}

void frmSDK::SckClient_ConnectState(int ConnState)
{
    // The link's own event: nothing it leads to may open a box that runs a loop.
    NoModalBoxes held;
    const bool keyRefused = ConnState != 1 && SckClient_->SecretRefused();
    KeypadEventRouting::ChairmanConnectState(keyRefused ? kChairmanKeyRefused : ConnState);
    if (!chairmanWanted_)
        return;
    const QString key = SckClient_->FailureKey();
    if (ConnState == 1) {
        chairmanUp_ = true;
        chairmanResends_ = 0;
        tmrReconnectChairman_->stop();
        // After a failure was logged, one line says the link is back.
        if (net::LinkFailuresLogged(key))
            net::LogLinkFailure(key, QStringLiteral("up"), kChairmanWhere,
                                QStringLiteral("主席屏已连接: ") + ChairmanAddress());
        return;
    }
    const QString why = SckClient_->LastError();
    const QString retry = (why.isEmpty() ? QString() : why + QStringLiteral("；")) + QStringLiteral("本机会自动重连");
    QString failure;
    if (chairmanKeyUnusable_) {
        failure = QStringLiteral("主席屏连接密钥文件无法读取或创建: %1 (改好后本机会自动重连)")
                      .arg(QDir::toNativeSeparators(ChairmanKeyFile()));
    } else if (keyRefused) {
        failure = QStringLiteral("主席屏连接密钥不一致: %1 (主席屏不接受本机的连接密钥。两端的 "
                                 "SysRes/SysData/ChairmanLink.key 必须相同，本机的密钥文件: %2；改好后本机会自动重连)")
                      .arg(ChairmanAddress(), QDir::toNativeSeparators(ChairmanKeyFile()));
    } else if (chairmanUp_) {
        failure = QStringLiteral("主席屏连接已断开: %1 (%2)").arg(ChairmanAddress(), retry);
    } else {
        failure = QStringLiteral("无法连接主席屏: %1 (%2)").arg(ChairmanAddress(), retry);
    }
    // A link that stayed up starts again from the first pause; one that drops at once waits longer each time.
    if (SckClient_->LinkStayed())
        chairmanAttempt_ = 0;
    chairmanUp_ = false;
    // A failure repeated at every try is one line.
    net::LogLinkFailure(key, failure, kChairmanWhere, failure);
    tmrReconnectChairman_->start(ReconnectDelayMs(chairmanAttempt_));
    chairmanAttempt_ = std::min(chairmanAttempt_ + 1, 8);
}

void frmSDK::SendChairmanScreen(const QString& sPicName)
{
    const QString pic = sPicName.isEmpty() ? chairmanPic_ : sPicName;
    if (pic.isEmpty() || !QFile::exists(pic))
        return;
    if (pic != chairmanPic_) {
        // A newer picture replaces an unacknowledged one, whose late answer then matches nothing.
        if (!chairmanPic_.isEmpty())
            QFile::remove(chairmanPic_);
        chairmanPic_ = pic;
        chairmanResends_ = 0;
    }
    if (!SckClient_->Connected())
        return;
    tmrReSendChairmanScreen_->stop();
    SckClient_->SendPicture(pic, 0);
    tmrReSendChairmanScreen_->start();
    KeypadEventRouting::ChairmanSendState(0);
}

bool frmSDK::IsChairmanScreenConn() const
{
    return SckClient_->Connected();
}

void frmSDK::tmrReSendChairmanScreen_Timer()
{
    if (!gbControlOpen) {
        tmrReSendChairmanScreen_->stop();
        return;
    }
    if (SckClient_->Connected() && chairmanResends_ >= kMaxChairmanResends) {
        // A screen that takes the pictures and never answers gets no more of
        // them: the picture waits for the next connection, or a newer one goes.
        tmrReSendChairmanScreen_->stop();
        net::LogLinkFailure(SckClient_->FailureKey(), QStringLiteral("unanswered"), kChairmanWhere,
                            QStringLiteral("主席屏没有确认收到图片（已重发%1次），不再重发: %2")
                                .arg(kMaxChairmanResends)
                                .arg(ChairmanAddress()));
        return;
    }
    if (SckClient_->Connected())
        ++chairmanResends_;
    // Each re-send tries a smaller picture; the lowered quality lasts until the program restarts.
    if (gSysPar.SendPicQuality > 30) {
        gSysPar.SendPicQuality = int16_t(gSysPar.SendPicQuality - 10);
        if (!chairmanPic_.isEmpty())
            SaveSendPic(chairmanPic_);
    }
    SendChairmanScreen(chairmanPic_);
}

bool frmSDK::chairmanResendActive() const
{
    return tmrReSendChairmanScreen_->isActive();
}

void frmSDK::SckClient_ReceiveCmd(int CmdMode, int CmdType, int, const QString& CmdContent)
{
    NoModalBoxes held;
    if (CmdMode != 3 || CmdType != 1 || chairmanPic_.isEmpty() || CmdContent != chairmanPic_)
        return;
    tmrReSendChairmanScreen_->stop();
    QFile::remove(chairmanPic_);
    KeypadEventRouting::ChairmanSendState(1);
}

} // namespace vt
