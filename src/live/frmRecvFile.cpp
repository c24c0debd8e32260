#include "live/frmRecvFile.h"

#include "core/MsgBox.h"
#include "core/SysPar.h"
#include "core/Twips.h"
#include "core/mdlGeneralSub.h"
#include "core/mdlIniFile.h"
#include "core/widgets/mdlCommonCtl6.h"
#include "core/widgets/mdlForm.h"
#include "core/widgets/OpenBox.h"
#include "data/mdlAgendaItem.h"
#include "data/mdlDb.h"
#include "data/mdlDbPrivate.h"
#include "links/ScreenReceivers.h"
#include "links/frmSDK.h"
#include "links/net/BaseLinkSettings.h"
#include "links/net/SocketServer.h"
#include "links/sdk/BaseConnection.h"
#include "live/BackupReceive.h"

#include <QCloseEvent>
#include <QDateTime>
#include <QDir>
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
    setFixedSize(InsideOfDesign(14760, 10260));
    // The list ends, and the state line and the button stand, that much
    // higher than designed: the frame takes its part of the size.
    const int up = kDesignFrame.height() * kTwipsPerPixel;

    lvRecord_ = new QTreeWidget(this);
    lvRecord_->setObjectName(QStringLiteral("lvRecord"));
    lvRecord_->setGeometry(TwipsToPx(195), TwipsToPx(225), TwipsToPx(14340), TwipsToPx(8565 - up));

    lblTitle_ = new QLabel(QStringLiteral("请稍候..."), this);
    lblTitle_->setObjectName(QStringLiteral("lblTitle"));
    lblTitle_->setGeometry(TwipsToPx(270), TwipsToPx(9360 - up), TwipsToPx(7770), TwipsToPx(330));

    cmdControl_ = new QPushButton(QStringLiteral("切换为主控机"), this);
    cmdControl_->setObjectName(QStringLiteral("cmdControl"));
    cmdControl_->setGeometry(TwipsToPx(12135), TwipsToPx(9255 - up), TwipsToPx(2310), TwipsToPx(540));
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
    connect(host->sckBackupServer(), &SocketServer::SecretRefused, this, &frmRecvFile::ShowKeyRefused);
    host->RunBackupOperate();

    lvRecord_->setRootIsDecorated(false);
    lvRecord_->setHeaderHidden(true);
    lvRecord_->setSelectionMode(QAbstractItemView::SingleSelection);
    lvRecord_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvRecord_->setColumnCount(2);
    lvRecord_->setHeaderLabels({QStringLiteral("时间"), QStringLiteral("说明")});
    lvRecord_->setColumnWidth(0, TwipsToPx(2800));
    lvRecord_->setColumnWidth(1, TwipsToPx(int(GetLVLastColWidth(lvRecord_))));
    // A meeting file kept at an earlier push that the main machine never heard of.
    if (BackupReceiver* r = BackupReceiver::current())
        r->TellUntoldKept();
}

void frmRecvFile::applyState()
{
    lblTitle_->setText(stateText_.isEmpty() ? QStringLiteral("请稍候...") : stateText_);
    lblTitle_->setToolTip(QString());
    QPalette p = lblTitle_->palette();
    p.setColor(QPalette::WindowText, stateRed_ ? QColor(255, 0, 0) : QColor(Qt::black));
    lblTitle_->setPalette(p);
}

void frmRecvFile::ShowConnState(int32_t ConnState, const QString& sCall)
{
    stateText_ = ConnState == 1 ? QStringLiteral("已连接") : QStringLiteral("连接中...");
    stateRed_ = ConnState != 1;
    if (ConnState == 1)
        keyRefusedTold_ = false;
    ShowErr(QStringLiteral("ShowConnState=") + QString::number(ConnState), sCall, false, true);
    if (gbRecvFileOpen && self_) {
        self_->applyState();
        return;
    }
    ExecBox(instance());
}

void frmRecvFile::ShowKeyRefused(const QString& ip)
{
    // Three short rows: a row longer than the list is cut off at its end.
    const QStringList why{
        QStringLiteral("主控机 %1 的连接密钥与本机不一致，未接受其连接").arg(ip),
        QStringLiteral("本机的密钥文件: ") +
            QDir::toNativeSeparators(gSysPath.SysData + QStringLiteral("BackupLink.key")),
        QStringLiteral("两台机器的 SysRes/SysData/BackupLink.key 必须相同：把本机的密钥文件复制到主控机即可，"
                       "主控机会自动重连"),
    };
    stateText_ = QStringLiteral("连接中... 主控机连接密钥不一致");
    stateRed_ = true;
    applyState();
    lblTitle_->setToolTip(why.join(QLatin1Char('\n')));
    if (keyRefusedTold_)
        return;
    keyRefusedTold_ = true;
    for (const QString& line : why)
        AddRecord(line);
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
        // Away from the backup window the meeting here may change in any way.
        if (BackupReceiver* r = BackupReceiver::current())
            r->ForgetHeldCopy();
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
    frmSDK* host = frmSDK::instance();
    host->sckBackupServer()->Stop();
    // What is done here from now on is this machine's own: the file is no main machine's copy any more.
    if (BackupReceiver* r = BackupReceiver::current())
        r->ForgetHeldCopy();
    TakeOverBase(host);
    TellResultsWithoutAnswers();
    close();
}

void frmRecvFile::TellResultsWithoutAnswers()
{
    // Counts the main machine kept when it stopped (its file refused them,
    // the question stood) reached this machine, but never its own file: they
    // have no named answers anywhere.
    const BackupReceiver* receiver = BackupReceiver::current();
    const CountStates kept = receiver ? receiver->KeptCountsInOpenFile() : CountStates{};
    QStringList keptNames;
    bool keptNamed = false;
    if (!kept.results.empty() && gAdoConn && gAdoConn->isOpen()) {
        SqlStatement st = gAdoConn->prepare(QStringLiteral("Select ya_id, ya_no, ya_name, ya_rule From T_YA Order By ya_no"));
        while (st.isValid() && st.next())
            if (kept.results.count(st.int64(0))) {
                keptNames << QStringLiteral("议程 %1 %2").arg(st.int64(1)).arg(st.text(2));
                keptNamed = keptNamed || st.int64(3) == 1;
            }
    }
    if (!kept.signIns.empty())
        keptNames << QStringLiteral("签到（%1 人）").arg(kept.signIns.size());
    // The result comes at once, the named answers only with the meeting file
    // that follows it: a main machine that stopped in between left them behind.
    std::vector<ResultWithoutAnswers> items = NamedResultsWithoutAnswers();
    std::erase_if(items, [&](const ResultWithoutAnswers& i) { return kept.results.count(i.ya_id) > 0; });
    QStringList boxes;
    if (!keptNames.isEmpty()) {
        const QString what = QStringLiteral("以下结果原主控机未能存入其会议文件，原主控机停止时只保留在它的内存中：");
        const QString line = what + keptNames.join(QStringLiteral("、"));
        AddRecord(line);
        ShowErr(QStringLiteral("frmRecvFile_cmdControl_Click"), line, false, true);
        boxes << what + QLatin1Char('\n') + keptNames.join(QLatin1Char('\n')) +
                     QStringLiteral("\n\n这些结果从未存入原主控机的会议文件") +
                     (keptNamed ? QStringLiteral("，每位代表的记名表决也没有存入任何文件：本机只有表决结果")
                                : QString()) +
                     QStringLiteral("。");
    }
    if (!items.empty()) {
        QStringList names;
        for (const ResultWithoutAnswers& i : items)
            names << QStringLiteral("议程 %1 %2").arg(i.ya_no).arg(i.ya_name);
        const QString what =
            QStringLiteral("以下记名议程在本机有表决结果，但没有每位代表的记名表决（原主控机未及传来）：");
        const QString line = what + names.join(QStringLiteral("、"));
        AddRecord(line);
        ShowErr(QStringLiteral("frmRecvFile_cmdControl_Click"), line, false, true);
        boxes << what + QLatin1Char('\n') + names.join(QLatin1Char('\n')) +
                     QStringLiteral("\n\n这些议程每位代表的表决只在原主控机的会议文件中，请保留该文件。"
                                    "原主控机作为备份机接入本机时，它的会议文件若有本机没有的记名表决，"
                                    "会保留在它的 SysRes/MeetFile 文件夹中（…被替换-….QMF），并在本机告知。");
    }
    if (!boxes.isEmpty())
        MsgBox(boxes.join(QStringLiteral("\n\n")), vbExclamation, QStringLiteral("提示"));
}

void frmRecvFile::TakeOverBase(frmSDK* host)
{
    // The base was left to the main machine; it is ours now, with the settings
    // the main machine pushed (what 系统设置 → 确定 does with them).
    const BaseLinkSettings link = ReadBaseLinkSettings();
    const QString where =
        (gSysPar.ConnectType == 1 ? gSysPar.BaseIP : QStringLiteral("USB")) +
        (gSysPar.ConnectType == 1 ? QStringLiteral(":") + QString::number(link.port) : QString());
    lblTitle_->setText(QStringLiteral("正在连接基站..."));
    AddRecord(QStringLiteral("切换为主控机，正在连接基站 ") + where);
    const QString why = host->OpenConnectAndWait(kBaseWaitMs);
    // The state line says how it went before the box does, not "正在连接基站..." under it.
    const auto outcome = [this](const QString& text, bool red) {
        lblTitle_->setText(QStringLiteral("已切换为主控机：") + text);
        QPalette p = lblTitle_->palette();
        p.setColor(QPalette::WindowText, red ? QColor(255, 0, 0) : QColor(Qt::black));
        lblTitle_->setPalette(p);
    };
    if (why.isEmpty()) {
        const QString state = QStringLiteral("基站 ") + QString::number(gBaseID) +
                              QStringLiteral(" 已连接 (") + where + QStringLiteral(")");
        outcome(QStringLiteral("基站 %1 已连接").arg(gBaseID), false);
        AddRecord(state);
        ShowErr(QStringLiteral("frmRecvFile_cmdControl_Click"), state, false, true);
        MsgBox(QStringLiteral("已切换为主控机。\n") + state + QStringLiteral("。"), vbInformation,
               QStringLiteral("提示"));
        return;
    }
    if (host->baseConnection()->BaseOffline()) {
        // Address, port and key are fine: the base itself is off line.
        outcome(QStringLiteral("基站 %1 离线").arg(gBaseID), true);
        AddRecord(why);
        ShowErr(QStringLiteral("frmRecvFile_cmdControl_Click"), QStringLiteral("切换为主控机后") + why, false,
                true);
        MsgBox(QStringLiteral("已切换为主控机，但") + why + QStringLiteral("：按键暂时无法送达。\n\n") +
                   BaseOfflineAdvice(),
               vbExclamation, QStringLiteral("提示"));
        return;
    }
    outcome(QStringLiteral("基站未连接"), true);
    AddRecord(QStringLiteral("基站未连接：") + why);
    ShowErr(QStringLiteral("frmRecvFile_cmdControl_Click"),
            QStringLiteral("切换为主控机后基站未连接：") + why, false, true);
    QString text =
        QStringLiteral("已切换为主控机，但基站未连接：\n") + why + QStringLiteral("\n\n请检查：\n");
    if (gSysPar.ConnectType == 1)
        text += QStringLiteral("1. 基站IP地址 %1 和端口 %2 与原主控机相同（系统设置 → 基站连接；"
                               "Vote.ini [Connect] BaseIP、BasePort）；\n"
                               "2. 本机的连接密钥文件 %3 与原主控机的相同；\n"
                               "3. 基站已通电并接入网络，原主控机已断开基站。\n")
                    .arg(gSysPar.BaseIP, QString::number(link.port), QDir::toNativeSeparators(link.keyFile));
    else
        text +=
            QStringLiteral("基站已接到本机，系统设置 → 基站连接 中的连接方式和基站编号与原主控机相同。\n");
    text += host->baseConnection()->IsOpen()
                ? QStringLiteral("连接恢复前按键无法送达；本机会继续自动重连基站。")
                : QStringLiteral("改正后在 系统设置 中点 确定，重新连接基站。");
    MsgBox(text, vbExclamation, QStringLiteral("提示"));
}

frmSendFile::frmSendFile()
    : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                           Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("frmSendFile"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("发送数据"));
    setFixedSize(InsideOfDesign(6315, 3780));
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
