// The temporary folder of a run of a test program: what each run (and the
// processes it starts) makes there lies in a folder of the run's own, which
// goes with the run; what runs that were killed left goes at the next start,
// and nothing of a run that still runs.
#include "common/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <optional>

namespace vt::test {
namespace {

bool MakeFile(const QString& path)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write("x") == 1;
}

// The id of a process that has ended (and been waited for).
qint64 EndedProcess()
{
    QProcess p;
    p.start(QStringLiteral("true"), {});
    if (!p.waitForStarted())
        return 0;
    const qint64 pid = p.processId();
    p.waitForFinished();
    return pid;
}

QString RunName(qint64 pid) { return QStringLiteral("vantrelle-test-%1").arg(pid); }

TEST(RunFolders, OnlyTheFoldersOfEndedRunsGo)
{
    const QTemporaryDir top;
    ASSERT_TRUE(top.isValid());
    const qint64 self = QCoreApplication::applicationPid();
    const qint64 ended[] = {EndedProcess(), EndedProcess(), EndedProcess(), EndedProcess()};
    for (const qint64 pid : ended)
        ASSERT_GT(pid, 0);
    const QString dir = top.path() + QLatin1Char('/');

    // Gone: an ended run's folder, with a folder of an ended child of its own in it.
    const QString endedRun = dir + RunName(ended[0]);
    ASSERT_TRUE(MakeFile(endedRun + QStringLiteral("/test_live-AbC123/SysRes/MeetFile/测试会议.QMF")));
    ASSERT_TRUE(MakeFile(endedRun + QLatin1Char('/') + RunName(ended[1]) + QStringLiteral("/qt_temp-xyz/a")));
    // Kept: a running run's folder; an ended run's folder holding the folder
    // of a child that still runs; names that are not a run's; a link named as one.
    const QString running = dir + RunName(self);
    const QString orphanParent = dir + RunName(ended[1]);
    const QString orphan = orphanParent + QLatin1Char('/') + RunName(self) + QStringLiteral("/f");
    const QString otherName = dir + RunName(ended[2]) + QStringLiteral("x/f");
    const QString otherPrefix = dir + QStringLiteral("vantrelle-%1/f").arg(ended[2]);
    const QString linkTarget = dir + QStringLiteral("target/f");
    const QString link = dir + RunName(ended[3]);
    for (const QString& f : {running + QStringLiteral("/f"), orphan, otherName, otherPrefix, linkTarget})
        ASSERT_TRUE(MakeFile(f)) << f.toStdString();
    ASSERT_TRUE(QFile::link(QFileInfo(linkTarget).path(), link));

    EXPECT_EQ(RemoveFoldersOfEndedRuns(top.path()), 1);
    EXPECT_FALSE(QFileInfo::exists(endedRun));
    for (const QString& f : {running + QStringLiteral("/f"), orphan, otherName, otherPrefix, linkTarget})
        EXPECT_TRUE(QFileInfo::exists(f)) << f.toStdString();
    EXPECT_TRUE(QFileInfo(link).isSymLink());
}

// A run's folder holds what Qt and the run's children make in the temporary
// folder, and goes with the run, also what a killed test left there that
// cannot be written or removed as it is.
TEST(RunFolders, ARunsFolderHoldsItsTemporaryFilesAndGoesWithIt)
{
    const QByteArray before = qgetenv("TMPDIR");
    QString path, madeByQt, madeByChild;
    {
        const RunFolder run;
        path = run.path();
        ASSERT_FALSE(path.isEmpty());
        EXPECT_EQ(QFileInfo(path).fileName(), RunName(QCoreApplication::applicationPid()));
        EXPECT_EQ(QDir::tempPath(), path);
        QTemporaryDir inside;
        inside.setAutoRemove(false);
        madeByQt = inside.path();
        EXPECT_TRUE(madeByQt.startsWith(path + QLatin1Char('/'))) << madeByQt.toStdString();
        QProcess child;
        child.start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("mktemp -d")});
        ASSERT_TRUE(child.waitForFinished());
        madeByChild = QString::fromLocal8Bit(child.readAllStandardOutput()).trimmed();
        EXPECT_TRUE(madeByChild.startsWith(path + QLatin1Char('/'))) << madeByChild.toStdString();
        // Left unwritable as a killed test leaves it: put back only when the program ends.
        const QString stuck = madeByQt + QStringLiteral("/stuck");
        ASSERT_TRUE(MakeFile(stuck));
        static std::optional<UnwritableFile> unwritable;
        unwritable.emplace(stuck);
        QFile::setPermissions(madeByQt, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    }
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_EQ(qgetenv("TMPDIR"), before);
}

} // namespace
} // namespace vt::test
