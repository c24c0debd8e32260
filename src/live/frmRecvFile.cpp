#include "live/frmRecvFile.h"

#include "core/MsgBox.h"
#include "core/SysPar.h"
#include "core/Twips.h"
#include "core/mdlGeneralSub.h"
#include "core/mdlIniFile.h"
#include "core/widgets/mdlCommonCtl6.h"
#include "core/widgets/mdlForm.h"
#include "links/ScreenReceivers.h"
#include "links/frmSDK.h"
#include "links/net/SocketServer.h"
#include "live/BackupReceive.h"

#include <QCloseEvent>
#include <QDateTime>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

namespace vt
{

namespace
{
QFont SongTi()
{
    QFont f(QStringLiteral("宋体"));
    f.setPointSizeF(10.5);
    return f;
}
} // namespace

frmRecvFile* frmRecvFile::instance()
{
    if (!self_) {
        self_ = new frmRecvFile();
        FormLoaded(self_);
        self_->Form_Load();
    }
    return self_;
}

frmRecvFile::frmRecvFile()
    : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                           Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("frmRecvFile"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("备份机"));
    setFont(SongTi());
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    setAutoFillBackground(true);
    setFixedSize(TwipsToPx(14760), TwipsToPx(10260));

    lvRecord_ = new QTreeWidget(this);
    lvRecord_->setObjectName(QStringLiteral("lvRecord"));
    lvRecord_->setGeometry(TwipsToPx(195), TwipsToPx(225), TwipsToPx(14340), TwipsToPx(8565));

    lblTitle_ = new QLabel(QStringLiteral("请稍候..."), this);
    lblTitle_->setObjectName(QStringLiteral("lblTitle"));
    lblTitle_->setGeometry(TwipsToPx(270), TwipsToPx(9360), TwipsToPx(7770), TwipsToPx(330));

    cmdControl_ = new QPushButton(QStringLiteral("切换为主控机"), this);
    cmdControl_->setObjectName(QStringLiteral("cmdControl"));
    cmdControl_->setGeometry(TwipsToPx(12135), TwipsToPx(9255), TwipsToPx(2310), TwipsToPx(540));
    cmdControl_->setAutoDefault(false);
    cmdControl_->setStyleSheet(QStringLiteral("background-color: rgb(192, 255, 192);"));
    connect(cmdControl_, &QPushButton::clicked, this, &frmRecvFile::cmdControl_Click);
}

frmRecvFile::~frmRecvFile()
{
    gbRecvFileOpen = false;
    gRecvFileReceiver.AddRecord = nullptr;
}

void frmRecvFile::Form_Load()
{
    applyState();
    gbRecvFileOpen = true;
    gRecvFileReceiver.AddRecord = [this](const QString& m) { AddRecord(m); };
    switching_ = false;
    frmSDK* host = frmSDK::instance();
    BackupReceiver::attach(host->sckBackupServer());
    host->RunBackupOperate();

    lvRecord_->setRootIsDecorated(false);
    lvRecord_->setHeaderHidden(true);
    lvRecord_->setSelectionMode(QAbstractItemView::SingleSelection);
    lvRecord_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvRecord_->setColumnCount(2);
    lvRecord_->setHeaderLabels({QStringLiteral("时间"), QStringLiteral("说明")});
    lvRecord_->setColumnWidth(0, TwipsToPx(2800));
    lvRecord_->setColumnWidth(1, TwipsToPx(int(GetLVLastColWidth(lvRecord_))));
}

void frmRecvFile::applyState()
{
    lblTitle_->setText(stateText_.isEmpty() ? QStringLiteral("请稍候...") : stateText_);
    QPalette p = lblTitle_->palette();
    p.setColor(QPalette::WindowText, stateRed_ ? QColor(255, 0, 0) : QColor(Qt::black));
    lblTitle_->setPalette(p);
}

void frmRecvFile::ShowConnState(int32_t ConnState, const QString& sCall)
{
    stateText_ = ConnState == 1 ? QStringLiteral("已连接") : QStringLiteral("连接中...");
    stateRed_ = ConnState != 1;
    ShowErr(QStringLiteral("ShowConnState=") + QString::number(ConnState), sCall, false, true);
    if (gbRecvFileOpen && self_) {
        self_->applyState();
        return;
    }
    instance()->exec();
}

void frmRecvFile::AddRecord(const QString& sMsg)
{
    auto* row = new QTreeWidgetItem(lvRecord_);
    row->setText(0, QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
    row->setText(1, sMsg);
    SelectLVItem(lvRecord_, lvRecord_->topLevelItemCount());
    if (lvRecord_->isVisible())
        lvRecord_->setFocus();
}

void frmRecvFile::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QDialog::keyPressEvent(e);
}

void frmRecvFile::reject()
{
    // Esc of a dialog: the same question as the close box.
    close();
}

void frmRecvFile::closeEvent(QCloseEvent* e)
{
    if (!switching_) {
        const int a = MsgBox(QStringLiteral("确认退出备份状态?\n注：点击开始会议中的按钮,重新进入备份状态"),
                             vbQuestion | vbYesNo, QStringLiteral("提示"));
        if (a != vbYes) {
            e->ignore();
            return;
        }
        if (frmSDK::exists())
            frmSDK::instance()->StopBackupServer();
    }
    gbRecvFileOpen = false;
    // Hiding ends a modal run of the window.
    e->accept();
}

void frmRecvFile::cmdControl_Click()
{
    if (MsgBox(QStringLiteral("确认切换为主控机?"), vbQuestion | vbYesNo, QStringLiteral("提示：")) != vbYes)
        return;
    gSysPar.OperateMode = 0;
    SetIniKey(QStringLiteral("BackupOperate"), QStringLiteral("OperateMode"), QStringLiteral("0"), gSysPath.VoteIni);
    switching_ = true;
    if (frmSDK::exists())
        frmSDK::instance()->sckBackupServer()->Stop();
    close();
}

frmSendFile::frmSendFile()
    : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                           Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("frmSendFile"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("发送数据"));
    setFixedSize(TwipsToPx(6315), TwipsToPx(3780));
    auto* l = new QLabel(QStringLiteral("正在发送数据中，请稍候..."), this);
    l->setFont(SongTi());
    l->setAlignment(Qt::AlignCenter);
    l->setGeometry(0, 0, width(), height());
    gbSendFileOpen = true;
}

frmSendFile::~frmSendFile()
{
    gbSendFileOpen = false;
}

void InstallRecvFile()
{
    gRecvFileReceiver.ShowConnState = [](int32_t s, const QString& call) { frmRecvFile::ShowConnState(s, call); };
}

} // namespace vt
