// The backup window: its state line, its log, the question on Esc and on the
// close box, and the switch to the main role.
#include "../links/BaseSimProcess.h"
#include "BackupFixture.h"

#include "core/IniFile.h"
#include "live/frmRecvFile.h"

#include <QLabel>
#include <QPushButton>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTreeWidget>

namespace vt::test
{
namespace
{

class BackupWindowTest : public BackupFixture
{
protected:
    void SetUp() override
    {
        BackupFixture::SetUp();
        gSysPar.OperateMode = 1;
        // The built-in base: a switch opens the base, and only ever on this machine.
        gSysPar.ConnectType = 0;
        gSysPar.BaseIP = QStringLiteral("127.0.0.1");
        gSysPar.BaseID = 1;
        gSysPar.LocalPort = FreeLoopbackPort();
        gRecvFileReceiver = {};
        gbRecvFileOpen = false;
        InstallRecvFile();
    }
    void TearDown() override
    {
        if (frmRecvFile::exists()) {
            Boxes().answers = {vbYes};
            frmRecvFile::instance()->close();
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        BackupFixture::TearDown();
    }
    bool listening() const { return frmSDK::instance()->sckBackupServer()->ListenPort() != 0; }
    // Shows the backup window, answers "确认切换为主控机?" with Yes and gives the box that follows;
    // line and colour get the window's state line as it stands while that box is shown.
    static QString SwitchToMain(QString* line = nullptr, QColor* colour = nullptr)
    {
        frmRecvFile* w = frmRecvFile::instance();
        w->show();
        Boxes().clear();
        Boxes().answers = {vbYes};
        MsgBoxHandler recorder = SetMsgBoxHandler(nullptr);
        SetMsgBoxHandler([&](const MsgBoxRequest& r) {
            if (frmRecvFile::exists() && r.text.startsWith(QStringLiteral("已切换为主控机"))) {
                if (line)
                    *line = frmRecvFile::instance()->lblTitle()->text();
                if (colour)
                    *colour = frmRecvFile::instance()->lblTitle()->palette().color(QPalette::WindowText);
            }
            return recorder(r);
        });
        w->cmdControl()->click();
        SetMsgBoxHandler(recorder);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(Boxes().boxes.size(), 2u);
        return Boxes().boxes.size() == 2 ? Boxes().boxes[1].text : QString();
    }
};

const QString kLeave = QStringLiteral("确认退出备份状态?\n注：点击开始会议中的按钮,重新进入备份状态");

TEST_F(BackupWindowTest, ShowsTheStateAndLogsWhatArrived)
{
    frmRecvFile* w = frmRecvFile::instance();
    w->show();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("备份机"));
    EXPECT_TRUE(gbRecvFileOpen);
    EXPECT_TRUE(listening());
    gRecvFileReceiver.ShowConnState(1, QStringLiteral("test"));
    EXPECT_EQ(w->lblTitle()->text(), QStringLiteral("已连接"));
    EXPECT_EQ(w->lblTitle()->palette().color(QPalette::WindowText), QColor(Qt::black));
    gRecvFileReceiver.ShowConnState(0, QStringLiteral("test"));
    EXPECT_EQ(w->lblTitle()->text(), QStringLiteral("连接中..."));
    EXPECT_EQ(w->lblTitle()->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    EXPECT_TRUE(LogText().contains(QStringLiteral("ShowConnState=0")));

    KeypadEventRouting::AddRecvLog(QStringLiteral("备份系统设置成功"));
    KeypadEventRouting::AddRecvLog(QStringLiteral("备份签到数据成功"));
    QTreeWidget* lv = w->lvRecord();
    ASSERT_EQ(lv->topLevelItemCount(), 2);
    EXPECT_EQ(lv->topLevelItem(1)->text(1), QStringLiteral("备份签到数据成功"));
    EXPECT_TRUE(lv->topLevelItem(1)->isSelected());
    EXPECT_TRUE(lv->isHeaderHidden());

    // Screenshot on request (run under Xvfb with VT_BACKUP_SHOT=<png>).
    const QString shot = qEnvironmentVariable("VT_BACKUP_SHOT");
    if (!shot.isEmpty()) {
        for (const QString& m : {QStringLiteral("备份会议文件成功 (测试会议.QMF)"), QStringLiteral("备份背景界面成功 (bg.jpg)"),
                                 QStringLiteral("拒绝接收文件 bad?.jpg：文件名或类型不允许"),
                                 QStringLiteral("备份投票数据成功 (议程1-预算)")})
            KeypadEventRouting::AddRecvLog(m);
        gRecvFileReceiver.ShowConnState(1, QStringLiteral("shot"));
        QTest::qWait(300);
        EXPECT_TRUE(w->grab().save(shot));
    }
}

TEST_F(BackupWindowTest, EscAsksLikeTheCloseBoxAndYesStopsListening)
{
    frmRecvFile* w = frmRecvFile::instance();
    w->show();
    Boxes().answers = {vbNo, vbNo};
    QTest::keyClick(w, Qt::Key_Escape);
    w->close();
    ASSERT_EQ(Boxes().boxes.size(), 2u);
    for (const MsgBoxRequest& b : Boxes().boxes) {
        EXPECT_EQ(b.text, kLeave);
        EXPECT_EQ(b.title, QStringLiteral("提示"));
        EXPECT_EQ(b.style, vbQuestion | vbYesNo);
    }
    EXPECT_TRUE(frmRecvFile::exists());
    EXPECT_TRUE(listening());

    Boxes().answers = {vbYes};
    QTest::keyClick(w, Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(frmRecvFile::exists());
    EXPECT_FALSE(gbRecvFileOpen);
    EXPECT_FALSE(listening());
}

TEST_F(BackupWindowTest, SwitchingMakesThisTheMainMachineWithoutAskingToLeave)
{
    frmRecvFile* w = frmRecvFile::instance();
    w->show();
    Boxes().answers = {vbNo};
    w->cmdControl()->click();
    EXPECT_EQ(gSysPar.OperateMode, 1);
    EXPECT_TRUE(frmRecvFile::exists());

    Boxes().clear();
    Boxes().answers = {vbYes};
    w->cmdControl()->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(Boxes().boxes.size(), 2u);
    EXPECT_EQ(Boxes().boxes[0].text, QStringLiteral("确认切换为主控机?"));
    EXPECT_EQ(Boxes().boxes[0].title, QStringLiteral("提示："));
    // The base is ours now: opened with the running settings (here the built-in one), and its state told.
    EXPECT_TRUE(Boxes().boxes[1].text.startsWith(QStringLiteral("已切换为主控机。\n基站 1 已连接")))
        << Boxes().boxes[1].text.toStdString();
    EXPECT_EQ(gBaseState, 1);
    EXPECT_EQ(gSysPar.OperateMode, 0);
    EXPECT_TRUE(QString::fromUtf8(ReadBytes(gSysPath.VoteIni)).contains(QStringLiteral("OperateMode=0")));
    EXPECT_FALSE(frmRecvFile::exists());
    EXPECT_FALSE(listening());
}

TEST_F(BackupWindowTest, ASwitchThatCannotReachTheBaseSaysWhatToCheck)
{
    struct Case {
        const char* name;
        QString baseIp;
        const char* reason;
    };
    const Case cases[] = {
        {"nothing listens on the base's port", QStringLiteral("127.0.0.1"), "基站连接失败"},
        {"no base address", QString(), "基站IP地址无效"},
    };
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const QString port = QString::number(probe.serverPort());
    probe.close();
    ASSERT_TRUE(
        IniFile::write(gSysPath.VoteIni, QStringLiteral("Connect"), QStringLiteral("BasePort"), port));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gSysPar.OperateMode = 1;
        gSysPar.ConnectType = 1;
        gSysPar.BaseIP = c.baseIp;
        gBaseState = 0;
        const QString text = SwitchToMain();
        EXPECT_TRUE(
            text.startsWith(QStringLiteral("已切换为主控机，但基站未连接：\n") + QString::fromUtf8(c.reason)))
            << text.toStdString();
        for (const QString& what : {QStringLiteral("端口 ") + port, QStringLiteral("BaseLink.key"),
                                    QStringLiteral("与原主控机相同")})
            EXPECT_TRUE(text.contains(what)) << what.toStdString() << "\n" << text.toStdString();
        EXPECT_NE(gBaseState, 1);
        EXPECT_EQ(gSysPar.OperateMode, 0);
        EXPECT_FALSE(frmRecvFile::exists());
        // Its log says so too.
        EXPECT_TRUE(QString::fromUtf8(ReadBytes(gSysPath.ErrLog))
                        .contains(QStringLiteral("切换为主控机后基站未连接")));
        frmSDK::instance()->CloseConnect();
    }
}

// Under the box that tells how the switch went, the state line says the same,
// not "正在连接基站..." any more.
TEST_F(BackupWindowTest, TheStateLineUnderTheSwitchsBoxSaysHowItWent)
{
    struct Case {
        const char* name;
        int16_t connectType;
        QString baseIp;
        QString line;
        QColor colour;
    };
    const Case cases[] = {
        {"the built-in base", 0, QStringLiteral("127.0.0.1"), QStringLiteral("已切换为主控机：基站 1 已连接"),
         QColor(Qt::black)},
        {"no base address", 1, QString(), QStringLiteral("已切换为主控机：基站未连接"), QColor(255, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gSysPar.OperateMode = 1;
        gSysPar.ConnectType = c.connectType;
        gSysPar.BaseIP = c.baseIp;
        gBaseState = 0;
        // Waiting for a main machine: the state line is red.
        frmRecvFile::instance()->show();
        gRecvFileReceiver.ShowConnState(0, QStringLiteral("test"));
        QString line;
        QColor colour;
        EXPECT_TRUE(SwitchToMain(&line, &colour).startsWith(QStringLiteral("已切换为主控机")));
        EXPECT_EQ(line, c.line);
        EXPECT_EQ(colour, c.colour);
        frmSDK::instance()->CloseConnect();
    }
}

// The base answers but says it is off line: the link is fine, so the operator
// is told that the base is off line and what to check on it, not the address,
// port or key.
TEST_F(BackupWindowTest, ASwitchToABaseThatIsOffLineNamesTheBaseNotTheLink)
{
    BaseSimProcess base;
    QTemporaryDir keys;
    ASSERT_TRUE(base.start(keys.filePath("base.key"), "switch-offline-base-secret-0123456789"));
    EXPECT_EQ(base.say("online 0"), QStringLiteral("ok"));
    ASSERT_TRUE(IniFile::write(gSysPath.VoteIni, QStringLiteral("Connect"), QStringLiteral("BasePort"),
                               QString::number(base.port())));
    const QString baseKey = DefaultBaseKeyFile(gSysPath.AppPath);
    QFile::remove(baseKey);
    ASSERT_TRUE(QFile::copy(keys.filePath("base.key"), baseKey));
    gSysPar.ConnectType = 1;
    gSysPar.BaseIP = QStringLiteral("127.0.0.1");
    gBaseState = 0;
    QString line;
    QColor colour;
    const QString text = SwitchToMain(&line, &colour);
    EXPECT_EQ(text, QStringLiteral(
                        "已切换为主控机，但基站 1 离线（已连接，但基站报告不在线）：按键暂时无法送达。\n\n") +
                        BaseOfflineAdvice());
    EXPECT_EQ(line, QStringLiteral("已切换为主控机：基站 1 离线"));
    EXPECT_EQ(colour, QColor(255, 0, 0));
    EXPECT_EQ(Boxes().boxes[1].title, QStringLiteral("提示"));
    EXPECT_EQ(gSysPar.OperateMode, 0);
    // The link stays up: once the base is on line again it serves this machine.
    EXPECT_TRUE(frmSDK::instance()->baseConnection()->LinkUp());
    EXPECT_TRUE(QString::fromUtf8(ReadBytes(gSysPath.ErrLog))
                    .contains(QStringLiteral("切换为主控机后基站 1 离线（已连接，但基站报告不在线）")));
    EXPECT_EQ(base.say("online 1"), QStringLiteral("ok"));
    EXPECT_TRUE(WaitUntil([] { return gBaseState == 1; }));
    frmSDK::instance()->CloseConnect();
}

// The main machine stopped after a named vote's result reached the backup
// and before the meeting file that brings its named answers did: after the
// switch the backup names each named item that holds a result here without
// its answers, in a box, in its record and in the log.
TEST_F(BackupWindowTest, ASwitchNamesTheNamedItemsWhoseAnswersNeverCame)
{
    Delegates({QStringLiteral("甲")});
    const auto item = [](int no, const QString& name, int rule, int state) {
        EXPECT_EQ(
            gAdoConn->execute("Insert Into T_YA(ya_no, ya_name, ya_style, ya_rule, ya_state, ya_result) "
                              "Values(?,?,0,?,?,'r')",
                              {no, name, rule, state}),
            1);
        return gAdoConn->lastInsertId();
    };
    const qint64 withAnswers = item(1, QStringLiteral("记名有明细"), 1, 2);
    ASSERT_EQ(gAdoConn->execute("Insert Into T_AJ(ya_id, ry_id, aj_key) Select ?, ry_id, '|1' From T_RY",
                                {withAnswers}),
              1);
    item(2, QStringLiteral("记名无明细"), 1, 3);
    item(3, QStringLiteral("不记名"), 0, 2);
    item(4, QStringLiteral("记名未表决"), 1, 0);
    item(5, QStringLiteral("另一记名无明细"), 1, 1);
    const QString what =
        QStringLiteral("以下记名议程在本机有表决结果，但没有每位代表的记名表决（原主控机未及传来）：");
    const QString names = QStringLiteral("议程 2 记名无明细、议程 5 另一记名无明细");

    frmRecvFile* w = frmRecvFile::instance();
    w->show();
    Boxes().clear();
    Boxes().answers = {vbYes};
    QString recorded;
    MsgBoxHandler recorder = SetMsgBoxHandler(nullptr);
    SetMsgBoxHandler([&](const MsgBoxRequest& r) {
        if (frmRecvFile::exists() && r.text.startsWith(what)) {
            QTreeWidget* record = frmRecvFile::instance()->lvRecord();
            recorded = record->topLevelItem(record->topLevelItemCount() - 1)->text(1);
        }
        return recorder(r);
    });
    w->cmdControl()->click();
    SetMsgBoxHandler(recorder);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(Boxes().boxes.size(), 3u);
    EXPECT_TRUE(Boxes().boxes[1].text.startsWith(QStringLiteral("已切换为主控机")));
    EXPECT_EQ(Boxes().boxes[2].text,
              what + QStringLiteral("\n议程 2 记名无明细\n议程 5 另一记名无明细\n\n"
                                    "这些议程每位代表的表决只在原主控机的会议文件中，请保留该文件。"
                                    "原主控机作为备份机接入本机时，它的会议文件若有本机没有的记名表决，"
                                    "会保留在它的 SysRes/MeetFile 文件夹中（…被替换-….QMF），并在本机告知。"));
    // Nothing it says sends the operator to a report the main window keeps disabled.
    EXPECT_FALSE(Boxes().boxes[2].text.contains(QStringLiteral("报表")));
    EXPECT_FALSE(Boxes().boxes[2].text.contains(QStringLiteral("投票明细")));
    EXPECT_EQ(recorded, what + names);
    EXPECT_TRUE(QString::fromUtf8(ReadBytes(gSysPath.ErrLog)).contains(what + names));
    EXPECT_EQ(gSysPar.OperateMode, 0);
}

// The main machine stopped while a count its file refused stood in its
// question: the count reached the backup (here in a copy that carries it,
// said kept ahead of it), never the main machine's file. After the switch it
// is said as such, with no named answers anywhere; a result whose answers
// only the old main machine's file holds is still said as before.
TEST_F(BackupWindowTest, ASwitchSaysAKeptCountWasNeverStoredOnTheOldMainMachine)
{
    Delegates({QStringLiteral("甲")});
    const auto item = [](int no, const QString& name) {
        EXPECT_EQ(gAdoConn->execute("Insert Into T_YA(ya_no, ya_name, ya_style, ya_rule) Values(?,?,0,1)", {no, name}),
                  1);
        return gAdoConn->lastInsertId();
    };
    const qint64 keptId = item(4, QStringLiteral("预算"));
    const qint64 storedId = item(5, QStringLiteral("决算"));
    frmRecvFile* w = frmRecvFile::instance();
    w->show();
    ASSERT_TRUE(listening());

    // The main machine: the kept count said ahead of its copy, which carries it.
    const QString date = QStringLiteral("2026-12-12  09:00:00");
    CountStates kept;
    kept.results[keptId] = {2, QStringLiteral("1|0|0"), date};
    QTemporaryDir src;
    const QString copy = MeetingCopy(
        src.filePath(QFileInfo(meeting_).fileName()),
        {QStringLiteral("Update T_YA Set ya_state=2, ya_result='1|0|0', ya_date='%1' Where ya_id=%2")
             .arg(date)
             .arg(keptId),
         QStringLiteral("Update T_YA Set ya_state=2, ya_result='0|1|0', ya_date='%1' Where ya_id=%2")
             .arg(date)
             .arg(storedId)},
        QDateTime(QDate(2020, 1, 1), QTime(8, 0)));
    SocketClient main;
    main.SetLinkSecret(BackupKey());
    main.SetHost(QStringLiteral("127.0.0.1"));
    main.SetPort(gSysPar.LocalPort);
    QSignalSpy replies(&main, &SocketClient::ReceiveCmd);
    main.Connect();
    ASSERT_TRUE(WaitUntil([&] { return main.Connected(); }));
    main.SendCmd(CmdModeFile, 1, FileStateKeptCounts, BuildCountStates(kept));
    main.SendFile(copy, BackupFileParamText(FileKindMeetDb), 0);
    ASSERT_TRUE(WaitUntil([&] {
        return std::any_of(replies.begin(), replies.end(), [&](const QList<QVariant>& r) {
            return r[2].toInt() == FileStateStored && r[3].toString() == copy;
        });
    }));
    // The main machine is killed with the question standing.
    main.Close();
    ASSERT_TRUE(WaitUntil([&] { return giSckBackupServerConnState == 0; }));

    Boxes().clear();
    Boxes().answers = {vbYes};
    w->cmdControl()->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(Boxes().boxes.size(), 3u);
    const QString keptWhat = QStringLiteral("以下结果原主控机未能存入其会议文件，原主控机停止时只保留在它的内存中：");
    const QString namedWhat =
        QStringLiteral("以下记名议程在本机有表决结果，但没有每位代表的记名表决（原主控机未及传来）：");
    EXPECT_EQ(Boxes().boxes[2].text,
              keptWhat + QStringLiteral("\n议程 4 预算\n\n这些结果从未存入原主控机的会议文件，"
                                        "每位代表的记名表决也没有存入任何文件：本机只有表决结果。\n\n") +
                  namedWhat +
                  QStringLiteral("\n议程 5 决算\n\n"
                                 "这些议程每位代表的表决只在原主控机的会议文件中，请保留该文件。"
                                 "原主控机作为备份机接入本机时，它的会议文件若有本机没有的记名表决，"
                                 "会保留在它的 SysRes/MeetFile 文件夹中（…被替换-….QMF），并在本机告知。"));
    const QString log = QString::fromUtf8(ReadBytes(gSysPath.ErrLog));
    EXPECT_TRUE(log.contains(keptWhat + QStringLiteral("议程 4 预算"))) << log.toStdString();
    EXPECT_TRUE(log.contains(namedWhat + QStringLiteral("议程 5 决算"))) << log.toStdString();
}

// A main machine with another link key: the backup window says why it waits,
// and names its key file once in its log, however often the main machine tries.
TEST_F(BackupWindowTest, AMainMachineWithAnotherLinkKeyIsNamedOnTheBackupWindow)
{
    frmRecvFile* w = frmRecvFile::instance();
    w->show();
    ASSERT_TRUE(listening());
    gRecvFileReceiver.ShowConnState(0, QStringLiteral("test"));
    QTemporaryDir other;
    SocketClient main;
    main.SetLinkSecret(LoadOrCreateLinkSecret(other.filePath(QStringLiteral("BackupLink.key"))));
    main.SetHost(QStringLiteral("127.0.0.1"));
    main.SetPort(gSysPar.LocalPort);
    QSignalSpy states(&main, &SocketClient::ConnectState);
    const QString keyFile = QDir::toNativeSeparators(gSysPath.SysData + QStringLiteral("BackupLink.key"));
    for (int attempt = 1; attempt <= 3; ++attempt) {
        main.Connect();
        ASSERT_TRUE(WaitUntil([&] { return states.size() == attempt; }));
        ASSERT_TRUE(WaitUntil([&] { return w->lblTitle()->text() != QStringLiteral("连接中..."); }));
        EXPECT_EQ(w->lblTitle()->text(), QStringLiteral("连接中... 主控机连接密钥不一致"));
        EXPECT_EQ(w->lblTitle()->palette().color(QPalette::WindowText), QColor(255, 0, 0));
        EXPECT_TRUE(w->lblTitle()->toolTip().contains(keyFile)) << w->lblTitle()->toolTip().toStdString();
    }
    QTreeWidget* lv = w->lvRecord();
    QStringList rows;
    for (int i = 0; i < lv->topLevelItemCount(); ++i)
        rows << lv->topLevelItem(i)->text(1);
    EXPECT_EQ(rows.filter(QStringLiteral("主控机 127.0.0.1 的连接密钥与本机不一致")).size(), 1)
        << rows.join('\n').toStdString();
    EXPECT_EQ(rows.filter(QStringLiteral("本机的密钥文件: ") + keyFile).size(), 1)
        << rows.join('\n').toStdString();

    // The right key: connected, and the reason is gone.
    main.SetLinkSecret(BackupKey());
    main.Connect();
    ASSERT_TRUE(WaitUntil([&] { return w->lblTitle()->text() == QStringLiteral("已连接"); }));
    EXPECT_TRUE(w->lblTitle()->toolTip().isEmpty());
    main.Close();
}

} // namespace
} // namespace vt::test
