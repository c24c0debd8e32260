// Two programs: this test program relaunched as the backup machine on its own
// temporary program folder, and the main machine here pushing a meeting to it
// and then a vote result, which must land in the backup's own T_YA.
#include "BackupFixture.h"

#include "core/Clock.h"
#include "core/mdlFile.h"
#include "live/frmRecvFile.h"

#include <QDir>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTreeWidget>

namespace vt::test
{
namespace
{

const char* const kPortEnv = "VT_BACKUP_CHILD_PORT";
const char* const kKeyEnv = "VT_BACKUP_CHILD_KEY";
// A file whose coming ends the backup machine; without it, it ends once it has what it waits for.
const char* const kEndEnv = "VT_BACKUP_CHILD_END";

class BackupProcessTest : public BackupFixture
{
protected:
    // This test program again as the backup machine, listening on a free
    // loopback port with the link key made here, handed to it by its path;
    // this one is the main machine, its console open, pointed at it.
    void StartBackupChild(QProcess& child, QByteArray& out, QString& port, const QString& endFile = QString())
    {
        {
            QTcpServer s;
            ASSERT_TRUE(s.listen(QHostAddress::LocalHost, 0));
            port = QString::number(s.serverPort());
        }
        BackupKey();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kPortEnv), port);
        env.insert(QString::fromLatin1(kKeyEnv), gSysPath.SysData + QStringLiteral("BackupLink.key"));
        if (!endFile.isEmpty())
            env.insert(QString::fromLatin1(kEndEnv), endFile);
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=BackupMachineProcess.*")});
        ASSERT_TRUE(WaitUntil([&] {
            out += child.readAll();
            return out.contains("LISTENING") || child.state() == QProcess::NotRunning;
        }, 60000)) << out.toStdString();
        ASSERT_TRUE(out.contains("LISTENING")) << out.toStdString();
        gSysPar.OperateMode = 0;
        gSysPar.LocalPort = port;
        InstallBackupPush();
        gbControlOpen = true;
    }
};

// A vote stopped while the meeting is still going out to the backup machine,
// whose own meeting of that name is another (older) one: the result waits,
// logged, for the backup to hold this very meeting, and the meeting file that
// follows the stop brings it into the backup's file.
TEST_F(BackupProcessTest, AResultStoppedWhileTheMeetingGoesOutLandsInIt)
{
    Delegates({QStringLiteral("甲"), QStringLiteral("乙")});
    const int32_t ya = Item(QStringLiteral("年度预算"), 1);
    // A meeting of several parts.
    ASSERT_EQ(gAdoConn->execute("Update T_YA Set ya_memo=? Where ya_id=?",
                                {QString(6 * 1024 * 1024, QLatin1Char('m')), ya}),
              1);
    // The answers are waited for on a clock that stands still: a backup machine
    // that a loaded computer slows answers late, and what it never answers is
    // still waiting once the push has ended.
    Clock::useFake(QDateTime(QDate(2026, 12, 12), QTime(10, 0)));
    struct RealClockAfter {
        ~RealClockAfter() { Clock::useReal(); }
    } realClockAfter;
    QTemporaryDir endDir;
    ASSERT_TRUE(endDir.isValid());
    const QString endFile = endDir.filePath(QStringLiteral("end"));
    QProcess child;
    QByteArray out;
    QString port;
    ASSERT_NO_FATAL_FAILURE(StartBackupChild(child, out, port, endFile));
    frmSDK* h = frmSDK::instance();
    QSignalSpy replies(h->sckBackupClient(), &SocketClient::ReceiveCmd);
    // At the meeting's first part the vote stops: its result is stored and
    // handed on as the console hands on every stop.
    bool stopped = false;
    QObject::connect(h->sckBackupClient(), &SocketClient::SendProgress, h, [&] {
        if (stopped || !h->backupMeetingOffer())
            return;
        stopped = true;
        ASSERT_TRUE(SaveVoteState(ya, 2, QStringLiteral("2|0|0"), QStringLiteral("2026-12-12  10:00:00")));
        ASSERT_TRUE(GetgtFVYA(ya));
        gCurFlowIdx = gtFVYA.ya_no;
        gBackupLinks.SendBKVoteData(gCurFlowIdx);
    });
    ASSERT_TRUE(h->RunBackupOperate());
    // The backup machine has the result; the push has reached its end, and the
    // backup has answered everything sent to it, while it still serves the link.
    const auto pushEnded = [&] {
        return std::any_of(replies.begin(), replies.end(), [](const QList<QVariant>& r) {
            return r[0].toInt() == CmdModeNetCmd && r[2].toInt() == 0;
        });
    };
    const bool settled = WaitUntil([&] {
        out += child.readAll();
        return (out.contains("BACKUP SET ASIDE") && pushEnded() && h->backupPendingCount() == 0) ||
               child.state() == QProcess::NotRunning;
    }, 90000);
    const int unanswered = h->backupPendingCount();
    EXPECT_TRUE(QFile(endFile).open(QIODevice::WriteOnly));
    ASSERT_TRUE(WaitUntil([&] {
        out += child.readAll();
        return child.state() == QProcess::NotRunning;
    }, 90000));
    out += child.readAll();
    const QString text = QString::fromUtf8(out);
    EXPECT_TRUE(settled) << unanswered << " sent and not answered\n" << text.toStdString();
    EXPECT_TRUE(stopped);
    EXPECT_EQ(child.exitCode(), 0) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("BACKUP T_YA 年度预算 2 2|0|0 2026-12-12  10:00:00"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("BACKUP SET ASIDE 0"))) << text.toStdString();
    // The main machine never called anything unanswered; nothing it sent was refused.
    EXPECT_FALSE(LogText().contains(QStringLiteral("备份机未应答"))) << LogText().toStdString();
    EXPECT_FALSE(LogText().contains(QStringLiteral("备份机未保存"))) << LogText().toStdString();
    EXPECT_TRUE(LogText().contains(QStringLiteral("备份机尚未确认存有本会议 测试会议.QMF：议程1-年度预算的投票数据暂不发送")))
        << LogText().toStdString();
}

TEST_F(BackupProcessTest, PushedMeetingAndResultLandOnTheBackupMachine)
{
    Delegates({QStringLiteral("甲"), QStringLiteral("乙")});
    const int32_t ya = Item(QStringLiteral("年度预算"), 1);
    // A photo kept in a sub-folder of the photo folder.
    ASSERT_TRUE(QDir().mkpath(gSysPath.Photo + QStringLiteral("2026")));
    ASSERT_TRUE(
        WriteBytes(gSysPath.Photo + QStringLiteral("2026/zs.jpg"), QStringLiteral("甲的照片").toUtf8()));
    ASSERT_EQ(
        gAdoConn->execute("Update T_RY Set ry_photo='2026/zs.jpg' Where ry_name=?", {QStringLiteral("甲")}),
        1);
    LoadVoteMan();
    QProcess child;
    QByteArray out;
    QString port;
    ASSERT_NO_FATAL_FAILURE(StartBackupChild(child, out, port));
    // The main machine connects; the console's push runs to its display state.
    frmSDK* h = frmSDK::instance();
    QSignalSpy replies(h->sckBackupClient(), &SocketClient::ReceiveCmd);
    ASSERT_TRUE(h->RunBackupOperate());
    auto stateAnswered = [&] {
        return std::any_of(replies.begin(), replies.end(), [](const QList<QVariant>& r) {
            return r[0].toInt() == CmdModeNetCmd && r[2].toInt() == 0;
        });
    };
    ASSERT_TRUE(WaitUntil(stateAnswered, 60000)) << QString::fromUtf8(out + child.readAll()).toStdString();

    // A vote ends on the main machine: its result is stored and pushed.
    ASSERT_TRUE(SaveVoteState(ya, 2, QStringLiteral("2|0|0"), QStringLiteral("2026-12-12  10:00:00")));
    ASSERT_TRUE(GetgtFVYA(ya));
    gCurFlowIdx = gtFVYA.ya_no;
    BackupPush::instance()->SendBKVoteData(gCurFlowIdx);

    ASSERT_TRUE(WaitUntil([&] {
        out += child.readAll();
        return child.state() == QProcess::NotRunning;
    }, 60000));
    out += child.readAll();
    const QString text = QString::fromUtf8(out);
    EXPECT_EQ(child.exitCode(), 0) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("BACKUP T_YA 年度预算 2 2|0|0 2026-12-12  10:00:00"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("BACKUP PHOTO 甲 2026/zs.jpg 甲的照片"))) << text.toStdString();
    EXPECT_TRUE(text.contains("[  PASSED  ] 1 test")) << text.toStdString();
}

// ---- the backup machine, run in the child ----

class BackupMachineProcess : public BackupFixture
{
protected:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty(kPortEnv))
            GTEST_SKIP() << "runs in a child process as the backup machine";
        BackupFixture::SetUp();
    }
};

TEST_F(BackupMachineProcess, ReceivesTheMeetingAndTheResult)
{
    // Our own program folder, holding the main machine's key.
    QFile::remove(gSysPath.SysData + QStringLiteral("BackupLink.key"));
    ASSERT_TRUE(QFile::copy(qEnvironmentVariable(kKeyEnv), gSysPath.SysData + QStringLiteral("BackupLink.key")));
    // Our own meeting of the same name is an older one, not the main machine's.
    ASSERT_TRUE(DateBack(meeting_));
    gSysPar.OperateMode = 1;
    gSysPar.LocalPort = qEnvironmentVariable(kPortEnv);
    gRecvFileReceiver = {};
    InstallRecvFile();
    frmRecvFile* w = frmRecvFile::instance();
    w->show();
    ASSERT_NE(frmSDK::instance()->sckBackupServer()->ListenPort(), 0);
    printf("LISTENING\n");
    fflush(stdout);
    auto logged = [&](const QString& m) {
        for (int i = 0; i < w->lvRecord()->topLevelItemCount(); ++i)
            if (w->lvRecord()->topLevelItem(i)->text(1).startsWith(m))
                return true;
        return false;
    };
    // The result comes as a message or in a meeting file that follows it, before
    // the push's last step or after it.
    const auto voted = [] {
        SqlStatement st = gAdoConn ? gAdoConn->prepare("Select ya_state From T_YA") : SqlStatement();
        return st.isValid() && st.next() && st.int64(0) == 2;
    };
    const bool done = WaitUntil([&] { return voted() && logged(QStringLiteral("备份会议文件成功")); }, 60000);
    for (int i = 0; i < w->lvRecord()->topLevelItemCount(); ++i)
        printf("LOG %s\n", w->lvRecord()->topLevelItem(i)->text(1).toUtf8().constData());
    ASSERT_TRUE(done);
    EXPECT_TRUE(logged(QStringLiteral("备份系统设置成功")));
    EXPECT_TRUE(logged(QStringLiteral("备份会议文件成功 (测试会议.QMF)")));
    // The meeting open here is our own received copy.
    EXPECT_EQ(sPath, gSysPath.MeetFile + QStringLiteral("测试会议.QMF"));
    SqlStatement st = gAdoConn->prepare("Select ya_name, ya_state, ya_result, ya_date From T_YA");
    ASSERT_TRUE(st.next());
    printf("BACKUP T_YA %s %d %s %s\n", st.text(0).toUtf8().constData(), int(st.int64(1)),
           st.text(2).toUtf8().constData(), st.text(3).toUtf8().constData());
    fflush(stdout);
    const QStringList aside =
        QDir(gSysPath.MeetFile).entryList({QStringLiteral("*被替换*.QMF")}, QDir::Files | QDir::NoDotAndDotDot);
    printf("BACKUP SET ASIDE %d\n", int(aside.size()));
    fflush(stdout);
    // Serves the link until the main machine has had every answer.
    if (!qEnvironmentVariableIsEmpty(kEndEnv)) {
        EXPECT_TRUE(WaitUntil([] { return QFile::exists(qEnvironmentVariable(kEndEnv)); }, 90000));
    }
    EXPECT_EQ(giVoteManCount, 2);
    // The photo in its sub-folder here, and the delegate's record naming it there.
    for (int i = 1; i <= giVoteManCount; ++i)
        if (!gtVoteMan[size_t(i)].ry_photo.isEmpty())
            printf("BACKUP PHOTO %s %s %s\n", gtVoteMan[size_t(i)].ry_name.toUtf8().constData(),
                   gtVoteMan[size_t(i)].ry_photo.toUtf8().constData(),
                   ReadBytes(PhotoFilePath(gtVoteMan[size_t(i)].ry_photo)).constData());
    fflush(stdout);
}

} // namespace
} // namespace vt::test
