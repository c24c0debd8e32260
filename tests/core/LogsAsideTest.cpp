#include "core/LogsAside.h"

#include "common/TestSupport.h"
#include "core/SysPar.h"
#include "core/mdlFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

using namespace vt;

namespace {

const QStringList kLogs{QStringLiteral("-wal"), QStringLiteral("-journal"), QStringLiteral("-shm")};

// A meeting file name of exactly `bytes` bytes, Chinese as the operators' are.
QString MeetingNameOf(int bytes)
{
    const QString ext = QStringLiteral(".QMF");
    QString name;
    while (QFile::encodeName(name + QStringLiteral("会") + ext).size() <= bytes)
        name += QStringLiteral("会");
    while (QFile::encodeName(name + ext).size() < bytes)
        name += QLatin1Char('a');
    return name + ext;
}

void MakeLogs(const QString& file)
{
    for (const QString& suffix : kLogs) {
        QFile f(file + suffix);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write(suffix.toUtf8()) == suffix.size());
    }
}

QByteArray Bytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// Each log set aside keeps what it is in its new name, however long the
// meeting's name: where the folder would not take the name whole, the
// meeting's part is cut short and the suffix stays, so the write-ahead log,
// the journal and the index never come to one name, and none stays behind.
TEST(LogsAside, ALongMeetingNameIsCutNeverTheLogsSuffix)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + QLatin1Char('/');
    const int longest = LongestNameIn(dir.path());
    // The longest name whose journal the folder still takes, and those just
    // short of it, where the time after the suffix no longer fits.
    const struct {
        const char* name;
        int bytes;
    } cases[] = {
        {"a short name", 12},
        {"238 bytes", 238},
        {"241 bytes", 241},
        {"244 bytes", 244},
        {"the longest a journal takes", longest - 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = folder + MeetingNameOf(c.bytes);
        MakeLogs(file);

        const LogsAside r = SetLogsAside(file, kLogs);

        ASSERT_EQ(r.from.size(), kLogs.size());
        ASSERT_EQ(r.kept.size(), kLogs.size()) << r.failed.toStdString();
        EXPECT_TRUE(r.failed.isEmpty()) << r.failed.toStdString();
        EXPECT_EQ(QSet<QString>(r.kept.begin(), r.kept.end()).size(), kLogs.size());
        for (int i = 0; i < kLogs.size(); ++i) {
            SCOPED_TRACE(kLogs[i].toStdString());
            EXPECT_EQ(r.from[i], QFileInfo(file).fileName() + kLogs[i]);
            EXPECT_TRUE(r.kept[i].contains(kLogs[i] + QStringLiteral(".保留-"))) << r.kept[i].toStdString();
            EXPECT_LE(QFile::encodeName(r.kept[i]).size(), longest);
            EXPECT_EQ(Bytes(folder + r.kept[i]), kLogs[i].toUtf8());
            EXPECT_FALSE(QFileInfo::exists(file + kLogs[i]));
        }
        // A name cut short still begins as the meeting's does.
        EXPECT_TRUE(r.kept[0].startsWith(QFileInfo(file).fileName().left(4)));
        for (const QString& name : r.kept)
            QFile::remove(folder + name);
    }
}

// A file that cannot be set aside stays where it is, and why is said in the
// program's words, never in the system's English: the logs beside a meeting,
// and a whole database a save left, which is kept aside rather than removed.
TEST(LogsAside, WhatCannotBeSetAsideIsSaidInTheProgramsWords)
{
    test::TempApp app;
    QTemporaryDir dir;
    ASSERT_TRUE(QFile::setPermissions(dir.path(), QFileDevice::Permissions(0x7755)));
    const QString logs = dir.path() + QStringLiteral("/log/");
    ASSERT_TRUE(QDir().mkpath(logs));
    ASSERT_TRUE(QFile::setPermissions(logs, QFileDevice::Permissions(0x7777)));
    const QString logBefore = gSysPath.ErrLog;
    gSysPath.ErrLog = logs + QStringLiteral("System.elg");
    const struct {
        const char* name;
        // Makes what is to be set aside in the folder; the path that must stay.
        std::function<QString(const QString& folder)> make;
        // Sets it aside; what the program said.
        std::function<QString(const QString& folder)> run;
        QString said;
    } cases[] = {
        {"the logs beside a meeting",
         [](const QString& folder) {
             MakeLogs(folder + QStringLiteral("会议.QMF"));
             return folder + QStringLiteral("会议.QMF-wal");
         },
         [](const QString& folder) {
             return SetLogsAside(folder + QStringLiteral("会议.QMF"),
                                 {QStringLiteral("-wal"), QStringLiteral("-shm")})
                 .text();
         },
         QStringLiteral("会议.QMF-wal、会议.QMF-shm 未能改名（没有权限），仍在原处")},
        {"a whole database a save left",
         [](const QString& folder) {
             const QString left =
                 SaveLeftoverName(folder + QStringLiteral("会议.QMF"), QStringLiteral("Ab12Cd"), 8);
             QFile f(left);
             EXPECT_TRUE(f.open(QIODevice::WriteOnly) && f.write(QByteArray("SQLite format 3", 16)) == 16);
             return left;
         },
         [&](const QString& folder) {
             RemoveMarkedLeftovers(folder, false,
                                   [](const QString&, QString*) { return DbSoundness::Sound; });
             QFile log(gSysPath.ErrLog);
             return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
         },
         QStringLiteral("是完好的数据库，可能存有别处没有的内容，未删除；也无法另存（没有权限），予以保留")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = dir.path() + QStringLiteral("/%1/").arg(QString::fromUtf8(c.name));
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString stays = c.make(folder);
        const QByteArray before = Bytes(stays);
        ASSERT_TRUE(QFile::setPermissions(folder, QFileDevice::Permissions(0x5555)));
        QString said;
        {
            test::AsAnotherUser user;
            ASSERT_TRUE(user.ok());
            said = c.run(folder);
        }
        ASSERT_TRUE(QFile::setPermissions(folder, QFileDevice::Permissions(0x7755)));
        EXPECT_TRUE(said.contains(c.said)) << said.toStdString();
        EXPECT_EQ(Bytes(stays), before);
    }
    gSysPath.ErrLog = logBefore;
}
