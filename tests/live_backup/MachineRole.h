#pragma once
// The side of a multi-machine test that runs in the child: a live meeting on
// the machine's own program folder with the backup link on loopback, and the
// lines it says to the parent.
#include "../live/LiveFixture.h"
#include "MachineProcess.h"

#include "core/SysPar.h"
#include "links/ScreenReceivers.h"
#include "live/BackupPush.h"
#include "live/frmRecvFile.h"
#include "links/frmSDK.h"
#include "links/net/SocketServer.h"

#include <QTreeWidget>

#include <cstdio>

namespace vt::test
{

// Starts the test `suite`.Main or `suite`.Backup in a child with its environment.
inline bool StartRole(Machine& m, const QString& suite, const QString& role, const QMap<QString, QString>& env)
{
    return m.start(suite + (role == QLatin1String("main") ? QStringLiteral(".Main") : QStringLiteral(".Backup")),
                   env);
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
    bool start(const QString& role, const QString& dir, const QString& linkPort, QMap<QString, QString> more = {})
    {
        more.insert(QString::fromLatin1(names_.role), role);
        more.insert(QString::fromLatin1(names_.dir), dir);
        more.insert(QString::fromLatin1(names_.linkPort), linkPort);
        return StartRole(*this, names_.suite, role, more);
    }

private:
    RoleNames names_;
};

// The backup machine listening, then the main machine, until the backup has
// received the main machine's whole push.
inline void StartBackupThenMain(RoleMachine& backup, RoleMachine& main, const QString& dir, const QString& linkPort)
{
    ASSERT_TRUE(backup.start(QStringLiteral("backup"), dir, linkPort));
    ASSERT_TRUE(backup.waitFor(QStringLiteral("LISTENING"))) << backup.text();
    ASSERT_TRUE(main.start(QStringLiteral("main"), dir, linkPort));
    ASSERT_TRUE(main.waitFor(QStringLiteral("PUSHED"))) << main.text();
    ASSERT_TRUE(backup.waitFor(QStringLiteral("RECEIVED"))) << backup.text();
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
        gSysPar.BackupEnabled = true;
        gSysPar.BackupIP = QStringLiteral("127.0.0.1");
        gSysPar.MainIP = QStringLiteral("127.0.0.1");
        gSysPar.LocalPort = qEnvironmentVariable(linkPortEnv);
        gSysPar.screen2pic.clear();
        gRecvFileReceiver = {};
        gControlReceiver = {};
    }
    void TearDown() override
    {
        if (!ready_)
            return;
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
};

} // namespace vt::test
