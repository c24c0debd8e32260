#include "core/OpenMeetingRecord.h"

#include "common/TestSupport.h"
#include "core/SysPar.h"
#include "core/mdlFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace vt;

namespace {

void MakeFile(const QString& path, const QByteArray& data)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write(data) == data.size());
}

QByteArray Bytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList Names(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

// A meeting file "会议.QMF" in a folder of its own, with the given logs beside it.
struct Place {
    test::TempApp app; // SysData for the record
    QString folder = gSysPath.MeetFile;
    QString file = gSysPath.MeetFile + QStringLiteral("会议.QMF");
    Place() { QDir().mkpath(folder); }
    void logs(const QStringList& suffixes)
    {
        for (const QString& s : suffixes)
            MakeFile(file + s, QStringLiteral("log %1").arg(s).toUtf8());
    }
};

} // namespace

// The logs beside a file go under "<log>.保留-<time>", one time and number for
// all, a number added where that is taken, and the names cut short where the
// folder would not take them whole; a log that is a link goes as the link.
TEST(LogsAside, EachLogGoesUnderANameSqlitePairsWithNoFile)
{
    Place p;
    EXPECT_FALSE(SetLogsAside(p.file, {QStringLiteral("-wal"), QStringLiteral("-shm")}).any());

    p.logs({QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal")});
    LogsAside first = SetLogsAside(p.file, {QStringLiteral("-wal"), QStringLiteral("-shm")});
    ASSERT_EQ(first.kept.size(), 2);
    EXPECT_EQ(first.from, (QStringList{"会议.QMF-wal", "会议.QMF-shm"}));
    EXPECT_TRUE(first.kept[0].startsWith(QStringLiteral("会议.QMF-wal.保留-")))
        << first.kept[0].toStdString();
    EXPECT_EQ(first.kept[1],
              QString(first.kept[0]).replace(QStringLiteral("-wal."), QStringLiteral("-shm.")));
    EXPECT_EQ(Bytes(p.folder + first.kept[0]), QByteArray("log -wal"));
    EXPECT_EQ(first.text(),
              QStringLiteral("会议.QMF-wal、会议.QMF-shm 已改名为 ") + first.kept.join(QStringLiteral("、")));
    // Asked only for those two: the journal stays.
    EXPECT_EQ(Bytes(p.file + QStringLiteral("-journal")), QByteArray("log -journal"));

    // Within the same second: the next free number.
    p.logs({QStringLiteral("-wal")});
    const LogsAside second = SetLogsAside(p.file, {QStringLiteral("-wal"), QStringLiteral("-shm")});
    ASSERT_EQ(second.kept.size(), 1);
    EXPECT_NE(second.kept[0], first.kept[0]);
    EXPECT_EQ(Bytes(p.folder + first.kept[0]), QByteArray("log -wal"));

    // The longest name the folder takes: the aside names are cut short, never refused.
    const int longest = LongestNameIn(p.folder);
    const QString longName = p.folder + QString(longest - 4, QLatin1Char('a'));
    MakeFile(longName + QStringLiteral("-wal"), "long");
    const LogsAside cut = SetLogsAside(longName, {QStringLiteral("-wal")});
    ASSERT_EQ(cut.kept.size(), 1) << cut.failed.toStdString();
    EXPECT_LE(QFile::encodeName(cut.kept[0]).size(), longest);
    EXPECT_TRUE(cut.kept[0].contains(QStringLiteral(".保留-")));
    EXPECT_FALSE(QFileInfo::exists(longName + QStringLiteral("-wal")));

    const QString link = p.folder + QStringLiteral("链.QMF");
    ASSERT_TRUE(QFile::link(p.folder + QStringLiteral("无此文件"), link + QStringLiteral("-wal")));
    const LogsAside linked = SetLogsAside(link, {QStringLiteral("-wal")});
    ASSERT_EQ(linked.kept.size(), 1);
    EXPECT_TRUE(QFileInfo(p.folder + linked.kept[0]).isSymLink());
}

// Logs another program holds a lock on are that program's, with the file it
// has open there: all of them stay, and the text says so.
TEST(LogsAside, LogsAnotherProgramHoldsStay)
{
    Place p;
    p.logs({QStringLiteral("-wal"), QStringLiteral("-shm")});
    int ready[2], release[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(release), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const int fd = ::open(QFile::encodeName(p.file + QStringLiteral("-shm")).constData(), O_RDWR);
        struct flock lock {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        lock.l_start = 120;
        lock.l_len = 1;
        const char ok = fd >= 0 && ::fcntl(fd, F_SETLK, &lock) == 0 ? 1 : 0;
        [[maybe_unused]] ssize_t n = ::write(ready[1], &ok, 1);
        char c;
        n = ::read(release[0], &c, 1);
        ::_exit(0);
    }
    char ok = 0;
    ASSERT_EQ(::read(ready[0], &ok, 1), 1);
    ASSERT_EQ(ok, 1);
    const LogsAside held = SetLogsAside(p.file, {QStringLiteral("-wal"), QStringLiteral("-shm")});
    const char go = 1;
    EXPECT_EQ(::write(release[1], &go, 1), 1);
    int status = 0;
    EXPECT_EQ(::waitpid(child, &status, 0), child);
    for (const int fd : {ready[0], ready[1], release[0], release[1]})
        ::close(fd);
    EXPECT_TRUE(held.kept.isEmpty());
    EXPECT_EQ(held.inUse, (QStringList{"会议.QMF-wal", "会议.QMF-shm"}));
    EXPECT_TRUE(held.text().contains(QStringLiteral("正被其他程序使用"))) << held.text().toStdString();
    EXPECT_EQ(Bytes(p.file + QStringLiteral("-wal")), QByteArray("log -wal"));
    EXPECT_EQ(Bytes(p.file + QStringLiteral("-shm")), QByteArray("log -shm"));
}

// What the start makes of the logs beside the meeting Vote.ini names, by the
// record of the file the program last had open there: set aside when the file
// is missing (all of them) or another file is there (the write-ahead log and
// its index: a rollback journal is none of the meeting connection's); left
// as they are with the same file there, with no record, or with a record of
// another place.
TEST(OpenMeetingRecord, TheStartSetsAsideOnlyLogsOfAFileNoLongerThere)
{
    struct Case {
        const char* name;
        std::function<void(Place&)> change; // after the record is made
        bool recordOfIt;
        bool missing, replaced;
        QStringList stay;
    };
    const QStringList all{QStringLiteral("-wal"), QStringLiteral("-journal"), QStringLiteral("-shm")};
    const Case cases[] = {
        {"the same file", [](Place&) {}, true, false, false, all},
        {"deleted", [](Place& p) { ASSERT_TRUE(QFile::remove(p.file)); }, true, true, false, {}},
        {"another file renamed over it",
         [](Place& p) {
             MakeFile(p.folder + QStringLiteral("别的.QMF"), "another");
             ASSERT_EQ(::rename(QFile::encodeName(p.folder + QStringLiteral("别的.QMF")).constData(),
                                QFile::encodeName(p.file).constData()),
                       0);
         },
         true,
         false,
         true,
         {QStringLiteral("-journal")}},
        {"a folder in its place",
         [](Place& p) {
             ASSERT_TRUE(QFile::remove(p.file));
             ASSERT_TRUE(QDir().mkpath(p.file));
         },
         true,
         true,
         false,
         {}},
        {"deleted, no record", [](Place& p) { ASSERT_TRUE(QFile::remove(p.file)); }, false, false, false,
         all},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Place p;
        MakeFile(p.file, "the meeting");
        if (c.recordOfIt)
            RecordOpenMeeting(p.file, IdentityOf(p.file));
        else
            RecordOpenMeeting(p.folder + QStringLiteral("另一个.QMF"), IdentityOf(p.file));
        c.change(p);
        p.logs(all);

        const LastMeetingCheck last = CheckLastMeeting(p.file);

        EXPECT_EQ(last.recorded, c.recordOfIt);
        EXPECT_EQ(last.missing, c.missing);
        EXPECT_EQ(last.replaced, c.replaced);
        for (const QString& s : all)
            EXPECT_EQ(QFileInfo::exists(p.file + s), c.stay.contains(s)) << s.toStdString();
        EXPECT_EQ(last.logs.kept.size(), all.size() - c.stay.size());
        EXPECT_TRUE(last.rescue.isEmpty());
        EXPECT_EQ(last.said(p.file).isEmpty(), !c.missing && !c.replaced);
    }
}

// The record names a copy the end wrote, until a meeting opens again; a
// record the disk does not take is removed rather than left to name the file
// before; a clean close forgets it.
TEST(OpenMeetingRecord, ARecordNamesTheEndsCopyAndNeverAFileBefore)
{
    Place p;
    MakeFile(p.file, "the meeting");
    // The file renamed back to its place before the end: the copy is no news.
    {
        RecordOpenMeeting(p.file, IdentityOf(p.file));
        const QString away = p.file + QStringLiteral(".改名");
        ASSERT_TRUE(QFile::rename(p.file, away));
        const QString early = p.folder + QStringLiteral("会议.救援副本-20261212080000.QMF");
        MakeFile(early, "what was open");
        RecordRescueCopy(p.file, early);
        ASSERT_TRUE(QFile::rename(away, p.file));
        const LastMeetingCheck back = CheckLastMeeting(p.file);
        EXPECT_TRUE(back.rescue.isEmpty());
        EXPECT_TRUE(back.said(p.file).isEmpty()) << back.said(p.file).toStdString();
        ASSERT_TRUE(QFile::remove(early));
    }
    RecordOpenMeeting(p.file, IdentityOf(p.file));
    const QString copy = p.folder + QStringLiteral("会议.救援副本-20261212090000.QMF");
    MakeFile(copy, "what was open");
    RecordRescueCopy(p.file, copy);
    ASSERT_TRUE(QFile::remove(p.file));
    LastMeetingCheck last = CheckLastMeeting(p.file);
    EXPECT_EQ(last.rescue, copy);
    EXPECT_TRUE(
        last.said(p.file).contains(QStringLiteral("它打开着的内容已写入 ") + QDir::toNativeSeparators(copy)));
    // Said again while the meeting is missing.
    EXPECT_EQ(CheckLastMeeting(p.file).rescue, copy);

    // Another file opened there: the record is of it, without the copy.
    MakeFile(p.file, "put back");
    RecordOpenMeeting(p.file, IdentityOf(p.file));
    last = CheckLastMeeting(p.file);
    EXPECT_TRUE(last.rescue.isEmpty());
    EXPECT_FALSE(last.replaced);

    // A record the disk refuses: none is left to claim the file recorded before.
    const QByteArray before = Bytes(OpenMeetingRecordFile());
    ASSERT_FALSE(before.isEmpty());
    {
        test::FileSizeLimit full(16);
        ASSERT_TRUE(full.ok());
        RecordOpenMeeting(p.folder + QStringLiteral("另一个.QMF"), IdentityOf(p.file));
    }
    EXPECT_FALSE(QFileInfo::exists(OpenMeetingRecordFile()));
    EXPECT_FALSE(CheckLastMeeting(p.file).recorded);

    // Closed cleanly: forgotten.
    RecordOpenMeeting(p.file, IdentityOf(p.file));
    ASSERT_TRUE(CheckLastMeeting(p.file).recorded);
    ForgetOpenMeeting(p.file);
    EXPECT_FALSE(QFileInfo::exists(OpenMeetingRecordFile()));
    EXPECT_FALSE(CheckLastMeeting(p.file).recorded);
    EXPECT_EQ(Names(p.folder), (QStringList{"会议.QMF", "会议.救援副本-20261212090000.QMF"}));
}

// One file is one identity; a later file given the inode number of one
// deleted differs by its birth time, where the file system keeps one.
TEST(OpenMeetingRecord, AFileIsKnownByDeviceInodeAndBirth)
{
    Place p;
    MakeFile(p.file, "x");
    const FileIdentity id = IdentityOf(p.file);
    ASSERT_TRUE(id.present);
    EXPECT_TRUE(id.sameFile(IdentityOf(p.file)));
    const QString link = p.folder + QStringLiteral("链.QMF");
    ASSERT_TRUE(QFile::link(p.file, link));
    EXPECT_TRUE(id.sameFile(IdentityOf(link)));
    EXPECT_FALSE(IdentityOf(p.folder + QStringLiteral("无此文件")).present);
    FileIdentity reused = id;
    reused.hasBirth = true;
    reused.birth = id.birth + 1;
    EXPECT_EQ(id.sameFile(reused), !id.hasBirth);
    FileIdentity other = id;
    other.inode = id.inode + 1;
    EXPECT_FALSE(id.sameFile(other));
}
