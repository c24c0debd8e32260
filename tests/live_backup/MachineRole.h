#pragma once
// The two sides of a multi-machine test: the parent that starts the machines
// and tells them the steps of the run, and the machine in the child: a live
// meeting on the machine's own program folder with the backup link on
// loopback, and the lines it says to the parent.
#include "../live/LiveFixture.h"
#include "BackupFixture.h"
#include "MachineProcess.h"

#include "core/SysPar.h"
#include "links/BackupMessages.h"
#include "links/ScreenReceivers.h"
#include "live/BackupPush.h"
#include "live/frmRecvFile.h"
#include "links/frmSDK.h"
#include "links/net/SocketClient.h"
#include "links/net/SocketServer.h"
#include "shell/BackupLinks.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace vt::test
{

// Starts the test `suite`.Main or `suite`.Backup in a child with its environment.
inline bool StartRole(Machine& m, const QString& suite, const QString& role, const QMap<QString, QString>& env,
                      const QStringList& wrapper = {})
{
    return m.start(suite + (role == QLatin1String("main") ? QStringLiteral(".Main") : QStringLiteral(".Backup")),
                   env, wrapper);
}

// The environment of one suite's roles: the role, the folder both machines
// share, and the backup link's port.
struct RoleNames {
    QString suite;
    const char* role;
    const char* dir;
    const char* linkPort;
};

// One machine of a suite in a role: the main or the backup; more names more of its environment.
class RoleMachine : public Machine
{
public:
    explicit RoleMachine(const RoleNames& names) : names_(names) {}
    bool start(const QString& role, const QString& dir, const QString& linkPort, QMap<QString, QString> more = {},
               const QStringList& wrapper = {})
    {
        more.insert(QString::fromLatin1(names_.role), role);
        more.insert(QString::fromLatin1(names_.dir), dir);
        more.insert(QString::fromLatin1(names_.linkPort), linkPort);
        return StartRole(*this, names_.suite, role, more, wrapper);
    }

private:
    RoleNames names_;
};

// The parent's side of a run: the folder both machines share, holding the
// link's key made here, a free loopback port for the link, the two machines,
// and more of the environment both are started with.
struct TwoMachines {
    explicit TwoMachines(const RoleNames& names) : backup(names), main(names) {}
    // The folder is there and holds the link's key.
    bool prepare() { return dir.isValid() && !LoadOrCreateLinkSecret(dir.filePath("backup.key")).isEmpty(); }
    bool startBackup(const QStringList& wrapper = {})
    {
        return backup.start(QStringLiteral("backup"), dir.path(), linkPort, env, wrapper);
    }
    bool startMain(const QMap<QString, QString>& more = {})
    {
        QMap<QString, QString> e = env;
        e.insert(more);
        return main.start(QStringLiteral("main"), dir.path(), linkPort, e);
    }
    // The backup machine listening, then the main machine, until the backup
    // has received the main machine's whole push.
    void startBoth(const QMap<QString, QString>& mainMore = {})
    {
        ASSERT_TRUE(startBackup());
        ASSERT_TRUE(backup.waitFor(QStringLiteral("LISTENING"))) << backup.text();
        ASSERT_TRUE(startMain(mainMore));
        ASSERT_TRUE(main.waitFor(QStringLiteral("PUSHED"))) << main.text();
        ASSERT_TRUE(backup.waitFor(QStringLiteral("RECEIVED"))) << backup.text();
    }
    // Tells the machines that a step of the run has come: a file of that name
    // in the shared folder (MachineRoleFixture::Told); false when it cannot be made.
    bool tell(const QString& what)
    {
        QFile f(dir.filePath(what));
        return f.open(QIODevice::WriteOnly);
    }

    QTemporaryDir dir;
    QString linkPort = FreeLoopbackPort();
    RoleMachine backup, main;
    QMap<QString, QString> env;
};

// The operator console's part on the main machine: the push, and what follows
// each stop, as the console hands it on.
inline void OpenConsolePush()
{
    InstallBackupPush();
    gbControlOpen = true;
    gControlForFlowScan.SendBKVoteData = [](int16_t item) {
        if (gBackupLinks.SendBKVoteData)
            gBackupLinks.SendBKVoteData(item);
    };
}

class MachineRoleFixture : public LiveFixture
{
protected:
    // Skips the test unless it runs as a machine (roleEnv set); then the
    // meeting is open and the link points both ways at loopback on the port in linkPortEnv.
    void SetUpRole(const char* roleEnv, const char* dirEnv, const char* linkPortEnv)
    {
        role_ = qEnvironmentVariable(roleEnv);
        if (role_.isEmpty())
            GTEST_SKIP() << "runs in a child process as the main or the backup machine";
        LiveFixture::SetUp();
        ready_ = true;
        InstallBoxRecorder();
        dir_ = qEnvironmentVariable(dirEnv);
        LinkOnLoopback();
        gSysPar.LocalPort = qEnvironmentVariable(linkPortEnv);
        gRecvFileReceiver = {};
        gControlReceiver = {};
    }
    void TearDown() override
    {
        if (!ready_)
            return;
        answers_.reset();
        BackupPush::instance()->DetachConsole();
        gRecvFileReceiver = {};
        gControlReceiver = {};
        gbControlOpen = false;
        gbRecvFileOpen = false;
        gSysPar.BackupEnabled = false;
        LiveFixture::TearDown();
    }
    static void Say(const QString& line)
    {
        printf("%s\n", line.toUtf8().constData());
        fflush(stdout);
    }

    // The link's key the parent made, as this machine's own.
    void TakeLinkKey()
    {
        const QString key = gSysPath.SysData + QStringLiteral("BackupLink.key");
        QFile::remove(key);
        ASSERT_TRUE(QFile::copy(dir_ + QStringLiteral("/backup.key"), key));
    }
    // The parent has told this step of the run (TwoMachines::tell).
    bool Told(const QString& what) const { return QFile::exists(dir_ + QLatin1Char('/') + what); }
    bool WaitTold(const QString& what, int ms) const
    {
        return WaitUntil([&] { return Told(what); }, ms);
    }

    // On the main machine: the backup machine's answers on the link are watched from here on.
    void WatchAnswers()
    {
        answers_ = std::make_unique<QSignalSpy>(Host()->sckBackupClient(), &SocketClient::ReceiveCmd);
    }
    const QSignalSpy& Answers() const { return *answers_; }
    // How many pushes have reached their end since WatchAnswers: the backup
    // answers the display state that closes each with 0.
    qsizetype PushesEnded() const
    {
        return std::count_if(answers_->begin(), answers_->end(), [](const QList<QVariant>& r) {
            return r[0].toInt() == CmdModeNetCmd && r[2].toInt() == 0;
        });
    }
    // Waits up to ms until that many pushes have ended and nothing waits for an answer.
    bool Settled(qsizetype pushes, int ms)
    {
        return WaitUntil([&] { return PushesEnded() >= pushes && Host()->backupPendingCount() == 0; }, ms);
    }
    // As Settled, and the meeting copy asked for last (after a stop, say) has
    // been answered: one made later, after a failed attempt, is waited for too.
    bool SettledWithCopy(qsizetype pushes, int ms)
    {
        return WaitUntil(
            [&] {
                return PushesEnded() >= pushes && Host()->backupPendingCount() == 0 &&
                       !BackupPush::instance()->meetCopyOwed();
            },
            ms);
    }

    // Opens the backup window as the backup machine does, says LISTENING once
    // it listens, waits up to ms for the meeting file to arrive and says every
    // line of the window's record as LOG; false when the file did not arrive.
    bool ServeAsBackupUntilTheMeetingArrives(int ms)
    {
        InstallRecvFile();
        frmRecvFile* w = frmRecvFile::instance();
        w->show();
        if (frmSDK::instance()->sckBackupServer()->ListenPort() == 0)
            return false;
        Say(QStringLiteral("LISTENING"));
        QTreeWidget* record = w->lvRecord();
        const bool received = WaitUntil(
            [&] {
                for (int i = 0; i < record->topLevelItemCount(); ++i)
                    if (record->topLevelItem(i)->text(1).startsWith(QStringLiteral("备份会议文件成功")))
                        return true;
                return false;
            },
            ms);
        for (int i = 0; i < record->topLevelItemCount(); ++i)
            Say(QStringLiteral("LOG ") + record->topLevelItem(i)->text(1));
        return received;
    }

    QString role_, dir_;
    bool ready_ = false;
    std::unique_ptr<QSignalSpy> answers_;
};

} // namespace vt::test
