#include "links/ChairmanScreenLink.h"

#include "core/PicFile.h"
#include "core/SysPar.h"
#include "core/mdlMain.h"
#include "core/mdlSys.h"
#include "core/widgets/mdlBkPicture.h"
#include "links/KeypadEventRouting.h"
#include "links/ScreenReceivers.h"
#include "links/frmSDK.h"
#include "links/net/BaseLinkSettings.h"
#include "links/net/SocketClient.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHash>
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
// The loaded display screen of a capture code; null for any other code or a screen not loaded.
QWidget* DisplayScreen(int eRunfrm)
{
    static const QHash<int, QString> names{{kChairmanSignScreen, QStringLiteral("frmSign")},
                                           {kChairmanVoteScreen, QStringLiteral("frmVote")},
                                           {kChairmanTvScreen, QStringLiteral("frmTV")},
                                           {kChairmanBackgroundScreen, QStringLiteral("frmShowScreen")}};
    const QString name = names.value(eRunfrm);
    if (!name.isEmpty())
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == name)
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
    const QImage pic = BoxPicture(picTemp_).toImage();
    return SavePicToFile(pic, sPicName, quint8(ChairmanJpegQuality()), 24, 6);
}

void frmSDK::ConnChairmanScreen(bool bUse)
{
    SckClient_->Close();
    if (!bUse || !IsControlMode())
        return;
    // An unusable key leaves the secret empty, and the connect then fails as refused.
    SckClient_->SetLinkSecret(LoadOrCreateLinkSecret(ChairmanKeyFile()));
    SckClient_->SetHost(gSysPar.ChairmanIP);
    SckClient_->SetPort(gSysPar.ChairmanPort);
    SckClient_->Connect();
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
    if (CmdMode != 3 || CmdType != 1 || chairmanPic_.isEmpty() || CmdContent != chairmanPic_)
        return;
    tmrReSendChairmanScreen_->stop();
    QFile::remove(chairmanPic_);
    KeypadEventRouting::ChairmanSendState(1);
}

} // namespace vt
