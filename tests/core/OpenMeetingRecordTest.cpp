#include "core/OpenMeetingRecord.h"

#include "common/TestSupport.h"
#include "core/ErrLogRepeats.h"
#include "core/LogsAside.h"
#include "core/OpenDatabases.h"
#include "core/SysPar.h"
#include "core/mdlFile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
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

namespace {

ContentState SomeState(quint32 frames)
{
    ContentState s;
    s.pageSize = 4096;
    s.pages = 9;
    s.mark = 0xfedcba9876543210ULL;
    s.log = {true, 0x89abcdefU, 0x01234567U, 3, frames, 0xffffffffU, 0x10U};
    return s;
}

void WriteRecord(const QByteArray& bytes) { MakeFile(OpenMeetingRecordFile(), bytes); }

QString IdText(const FileIdentity& id)
{
    return QStringLiteral("%1,%2").arg(id.device).arg(id.inode) +
           (id.hasBirth ? QStringLiteral(",%1").arg(id.birth) : QString());
}

QString LogNow()
{
    FlushLog();
    return QString::fromUtf8(Bytes(gSysPath.ErrLog));
}

} // namespace

// The record reads back as it was written: the place and identity of the
// file, what its database held and where its log stood, and a copy the end
// wrote, which each commit after keeps naming. A record of a place only (an
// earlier version's) tells no contents; one the program could not read its
// contents for says so.
TEST(OpenMeetingRecord, ARecordReadsBackAsWritten)
{
    Place p;
    MakeFile(p.file, "the meeting");
    EXPECT_EQ(ReadMeetingRecord().kind, MeetingRecord::Kind::None);

    const FileIdentity id = IdentityOf(p.file);
    RecordOpenMeeting(p.file, id, SomeState(7));
    MeetingRecord r = ReadMeetingRecord();
    ASSERT_EQ(r.kind, MeetingRecord::Kind::Read) << r.why.toStdString();
    EXPECT_EQ(r.place, FilePlace(p.file));
    EXPECT_EQ(r.id, id);
    EXPECT_EQ(r.contents, MeetingRecord::Contents::Known);
    EXPECT_EQ(r.state, SomeState(7));
    EXPECT_TRUE(r.rescue.isEmpty());

    const QString copy = p.folder + QStringLiteral("会议.救援副本-20261212090000.QMF");
    RecordRescueCopy(p.file, copy);
    ContentState noLog = SomeState(0);
    noLog.log = LogPosition();
    RecordMeetingContents(p.file, noLog);
    r = ReadMeetingRecord();
    EXPECT_EQ(r.state, noLog);
    EXPECT_EQ(r.rescue, copy);
    EXPECT_EQ(r.id, id);

    RecordMeetingContents(p.file, std::nullopt);
    r = ReadMeetingRecord();
    ASSERT_EQ(r.kind, MeetingRecord::Kind::Read);
    EXPECT_EQ(r.contents, MeetingRecord::Contents::Unknown);

    // Another file's contents: a record of its place, without the copy.
    const QString other = p.folder + QStringLiteral("另一个.QMF");
    RecordMeetingContents(other, SomeState(1));
    r = ReadMeetingRecord();
    EXPECT_EQ(r.place, FilePlace(other));
    EXPECT_FALSE(r.id.present);
    EXPECT_TRUE(r.rescue.isEmpty());

    WriteRecord(QStringLiteral("[meeting]\r\nplace=%1\r\ndevice=%2\r\ninode=%3\r\n")
                    .arg(QString::fromLatin1(QUrl::toPercentEncoding(p.file)))
                    .arg(id.device)
                    .arg(id.inode)
                    .toUtf8());
    r = ReadMeetingRecord();
    ASSERT_EQ(r.kind, MeetingRecord::Kind::Read) << r.why.toStdString();
    EXPECT_EQ(r.contents, MeetingRecord::Contents::NotRecorded);
    EXPECT_TRUE(r.id.present);
}

// A copy of the meeting the program writes while its file is gone is
// recorded with the file it is written into before anything is in it, and
// the copy's own record, once it is the meeting, keeps what the file left
// was (which file, what it last held), also through a clean close; so is the
// end's copy. A record of an earlier version, without them, is still read,
// telling no file; a malformed one is unreadable.
TEST(OpenMeetingRecord, ACopyIsRecordedWithTheFileWrittenAndTheFileLeft)
{
    Place p;
    MakeFile(p.file, "the meeting");
    const FileIdentity id = IdentityOf(p.file);
    RecordOpenMeeting(p.file, id, SomeState(7));
    const QString copy = p.folder + QStringLiteral("会议.救援副本-20261212090000.QMF");
    const QString temp = SaveLeftoverName(copy, QStringLiteral("Ab12Cd"), 8);
    MakeFile(temp, "");
    const FileIdentity written = IdentityOf(temp);
    RecordCarryingInto(p.file, copy, temp, written);
    CarryOnRecord c = CarryOnRecorded(p.file);
    EXPECT_EQ(c.copy, copy);
    EXPECT_EQ(c.temp, temp);
    EXPECT_EQ(c.written, written);
    EXPECT_FALSE(c.opened);
    EXPECT_EQ(c.from, id);
    EXPECT_TRUE(c.fromState.sameContents(SomeState(7)));
    EXPECT_EQ(RecordedCopyTemps(), QStringList{temp});

    ASSERT_TRUE(QFile::rename(temp, copy));
    RecordOpenMeeting(copy, IdentityOf(copy), SomeState(2));
    for (const bool closed : {false, true}) {
        SCOPED_TRACE(closed ? "closed" : "open");
        c = CarryOnRecorded(p.file);
        EXPECT_EQ(c.copy, FilePlace(copy));
        EXPECT_TRUE(c.opened);
        EXPECT_EQ(c.written, written);
        EXPECT_EQ(c.holds.pageSize != 0, !closed);
        EXPECT_EQ(c.from, id);
        EXPECT_TRUE(c.fromState.sameContents(SomeState(7)));
        EXPECT_TRUE(RecordedCopyTemps().isEmpty());
        ForgetOpenMeeting(copy);
    }

    RecordOpenMeeting(p.file, id, SomeState(1));
    RecordRescueCopy(p.file, copy, temp, written);
    MeetingRecord r = ReadMeetingRecord();
    ASSERT_EQ(r.kind, MeetingRecord::Kind::Read) << r.why.toStdString();
    EXPECT_EQ(r.rescue, copy);
    EXPECT_EQ(r.rescueTemp, temp);
    EXPECT_EQ(r.rescueId, written);
    EXPECT_EQ(RecordedCopyTemps(), QStringList{temp});
    const QByteArray good = Bytes(OpenMeetingRecordFile());

    WriteRecord(QStringLiteral("[meeting]\r\nversion=2\r\nplace=%1\r\ncontents=none\r\ncarryto=%2\r\ncarrytemp=%3\r\n")
                    .arg(QString::fromLatin1(QUrl::toPercentEncoding(FilePlace(p.file))),
                         QString::fromLatin1(QUrl::toPercentEncoding(copy)),
                         QString::fromLatin1(QUrl::toPercentEncoding(temp)))
                    .toUtf8());
    c = CarryOnRecorded(p.file);
    EXPECT_EQ(c.copy, copy);
    EXPECT_EQ(c.temp, temp);
    EXPECT_FALSE(c.written.present);

    for (const QByteArray& bad : {QByteArray("rescueid=12"), QByteArray("rescueid=1,x,3")}) {
        SCOPED_TRACE(bad.toStdString());
        QByteArray body = good.left(good.indexOf("check="));
        body.replace(QByteArray("rescueid=") + IdText(written).toLatin1(), bad);
        WriteRecord(body + "check=" + QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex() + "\r\n");
        EXPECT_EQ(ReadMeetingRecord().kind, MeetingRecord::Kind::Unreadable);
    }
}

// A file at the record's name that is no record the program wrote, or one
// with a key missing or malformed, is said as such, never taken for no record.
TEST(OpenMeetingRecord, ARecordThatIsNoneOfOursIsUnreadable)
{
    Place p;
    MakeFile(p.file, "the meeting");
    RecordOpenMeeting(p.file, IdentityOf(p.file), SomeState(4));
    const QByteArray good = Bytes(OpenMeetingRecordFile());
    const auto without = [&good](const char* key) {
        QByteArrayList lines = good.split('\n');
        lines.removeIf([key](const QByteArray& line) { return line.startsWith(key); });
        return lines.join('\n');
    };
    const auto with = [&good](const char* key, const char* value) {
        QByteArrayList lines = good.split('\n');
        for (QByteArray& line : lines)
            if (line.startsWith(key))
                line = QByteArray(key) + value + "\r";
        return lines.join('\n');
    };
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"empty", QByteArray()},
        {"binary", QByteArray("\x00\xff\xfe garbage\x01", 12)},
        {"no section", "place=/x\r\n"},
        {"another section", "[other]\r\nplace=/x\r\n"},
        {"a line that is no key", good + "garbage\r\n"},
        {"no place", without("place=")},
        {"no mark", without("mark=")},
        {"no log", without("log=")},
        {"a mark that is no number", with("mark=", "xyz")},
        {"a page size that is none", with("pagesize=", "1000")},
        {"a log short of a field", with("log=", "1,2,3,4,5")},
        {"a log field too large", with("log=", "1,2,3,4,5,100000000")},
        {"an unknown version", with("version=", "9")},
        {"unknown contents", with("contents=", "maybe")},
        {"an inode that is no number", with("inode=", "x")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteRecord(c.bytes);
        const MeetingRecord r = ReadMeetingRecord();
        EXPECT_EQ(r.kind, MeetingRecord::Kind::Unreadable);
        EXPECT_FALSE(r.why.isEmpty());
    }
    WriteRecord(good);
    EXPECT_EQ(ReadMeetingRecord().kind, MeetingRecord::Kind::Read);
}

// A record the disk does not take leaves none that claims an older state,
// and says so in the log once however many commits fail for the same cause;
// a clean close forgets the record, also one an earlier run left.
TEST(OpenMeetingRecord, ARecordNeverClaimsAStateItDoesNotHold)
{
    Place p;
    MakeFile(p.file, "the meeting");
    RecordOpenMeeting(p.file, IdentityOf(p.file), SomeState(2));
    ASSERT_EQ(ReadMeetingRecord().kind, MeetingRecord::Kind::Read);
    {
        test::FileSizeLimit full(16);
        ASSERT_TRUE(full.ok());
        for (quint32 n = 3; n < 8; ++n)
            RecordMeetingContents(p.file, SomeState(n));
    }
    EXPECT_FALSE(QFileInfo::exists(OpenMeetingRecordFile()));
    EXPECT_EQ(ReadMeetingRecord().kind, MeetingRecord::Kind::None);
    const QString said = QStringLiteral("无法写入 %1").arg(QDir::toNativeSeparators(OpenMeetingRecordFile()));
    EXPECT_EQ(LogNow().count(said), 1) << LogNow().toStdString();
    // The disk takes it again: the next commit is recorded.
    RecordMeetingContents(p.file, SomeState(9));
    EXPECT_EQ(ReadMeetingRecord().state, SomeState(9));
    {
        // Its folder gone (a disk pulled out): the record is not said removed,
        // and comes back with the folder as it was.
        const QString folder = QFileInfo(OpenMeetingRecordFile()).absolutePath();
        const QString away = folder + QStringLiteral(".away");
        ASSERT_TRUE(QDir().rename(folder, away));
        RecordMeetingContents(p.file, SomeState(10));
        ASSERT_TRUE(QDir().rename(away, folder));
        const QString log = LogNow();
        const QStringList lines = log.split(QLatin1Char('\n')).filter(said);
        ASSERT_EQ(lines.size(), 2) << log.toStdString();
        EXPECT_FALSE(lines[1].contains(QStringLiteral("已删除其中上次的记录"))) << log.toStdString();
        EXPECT_TRUE(lines[1].contains(QStringLiteral("文件夹回来时它仍是上次写入时的样子"))) << log.toStdString();
        EXPECT_EQ(ReadMeetingRecord().state, SomeState(9));
        RecordMeetingContents(p.file, SomeState(9));
    }

    ForgetOpenMeeting(p.file);
    EXPECT_FALSE(QFileInfo::exists(OpenMeetingRecordFile()));
    // What an earlier run left of that place goes too; of another place, stays.
    RecordOpenMeeting(p.file, IdentityOf(p.file), SomeState(2));
    const QByteArray earlier = Bytes(OpenMeetingRecordFile());
    ForgetOpenMeeting(p.folder + QStringLiteral("另一个.QMF"));
    ASSERT_EQ(Bytes(OpenMeetingRecordFile()), earlier);
    ForgetOpenMeeting(p.file);
    WriteRecord(earlier);
    ForgetOpenMeeting(p.folder + QStringLiteral("另一个.QMF"));
    EXPECT_EQ(Bytes(OpenMeetingRecordFile()), earlier);
    ForgetOpenMeeting(p.file);
    EXPECT_FALSE(QFileInfo::exists(OpenMeetingRecordFile()));
    EXPECT_EQ(Names(p.folder), QStringList{"会议.QMF"});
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

// A record damaged anywhere, one digit of its mark or of its checksum, is
// unreadable, never believed; one an older version wrote (no checksum) reads
// as it did, marked as not checked.
TEST(OpenMeetingRecord, ARecordIsCheckedWhole)
{
    Place p;
    MakeFile(p.file, "the meeting");
    RecordOpenMeeting(p.file, IdentityOf(p.file), SomeState(4));
    const QByteArray good = Bytes(OpenMeetingRecordFile());
    MeetingRecord r = ReadMeetingRecord();
    ASSERT_EQ(r.kind, MeetingRecord::Kind::Read) << r.why.toStdString();
    EXPECT_TRUE(r.checked);
    // One hex digit changed where each key's value starts.
    const auto changedAt = [&good](const char* key) {
        QByteArray bytes = good;
        const qsizetype at = bytes.indexOf(QByteArray("\n") + key) + 1 + qsizetype(qstrlen(key));
        bytes[at] = bytes[at] == '1' ? '2' : '1';
        return bytes;
    };
    for (const char* key : {"mark=", "pages=", "log=", "base=", "check="}) {
        SCOPED_TRACE(key);
        WriteRecord(changedAt(key));
        r = ReadMeetingRecord();
        EXPECT_EQ(r.kind, MeetingRecord::Kind::Unreadable);
        EXPECT_FALSE(r.why.isEmpty());
    }
    const auto withoutCheck = [&good] {
        QByteArray bytes = good;
        bytes.truncate(bytes.lastIndexOf("check="));
        return bytes;
    };
    WriteRecord(withoutCheck());
    EXPECT_EQ(ReadMeetingRecord().kind, MeetingRecord::Kind::Unreadable);
    // An older version's record: the same keys under version 2, no checksum.
    WriteRecord(withoutCheck().replace("version=3", "version=2"));
    r = ReadMeetingRecord();
    ASSERT_EQ(r.kind, MeetingRecord::Kind::Read) << r.why.toStdString();
    EXPECT_FALSE(r.checked);
    EXPECT_EQ(r.state, SomeState(4));
    WriteRecord(good);
    EXPECT_EQ(ReadMeetingRecord().state, SomeState(4));
}

// A pipe (or anything but a regular file) at the record's name is said as
// unreadable at once: the start never waits on it.
TEST(OpenMeetingRecord, APipeAsTheRecordIsUnreadableAtOnce)
{
    Place p;
    ASSERT_EQ(::mkfifo(QFile::encodeName(OpenMeetingRecordFile()).constData(), 0600), 0);
    const MeetingRecord r = ReadMeetingRecord();
    EXPECT_EQ(r.kind, MeetingRecord::Kind::Unreadable);
    EXPECT_EQ(r.why, QStringLiteral("它不是普通文件"));
    QFile::remove(OpenMeetingRecordFile());
}
