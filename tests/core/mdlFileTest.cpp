#include "core/mdlFile.h"

#include "common/TestSupport.h"
#include "core/ErrLogRepeats.h"
#include "core/IniFile.h"
#include "core/PicFile.h"
#include "core/SysPar.h"
#include "core/mdlIniFile.h"
#include "core/office/OoxmlPackage.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <iostream>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace vt;

namespace {

void makeFile(const QString& path, const QByteArray& data)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

// A small JPEG picture, with the mark of a picture sent to the chairman
// screen inside when `marked`.
QByteArray Jpeg(bool marked)
{
    QImage picture(16, 16, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    if (marked)
        picture.setText(QStringLiteral("Comment"), QString::fromLatin1(kChairmanPictureMark));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "JPEG");
    return bytes;
}

// A name of exactly `bytes` bytes (UTF-8): Chinese characters, then ASCII
// letters to make up the rest, then the extension.
QString NameOfBytes(int bytes, const QString& ext, const QString& character = QStringLiteral("会"))
{
    QString name;
    const int each = int(character.toUtf8().size());
    while (int(name.toUtf8().size()) + each + int(ext.toUtf8().size()) <= bytes)
        name += character;
    while (int(name.toUtf8().size()) + int(ext.toUtf8().size()) < bytes)
        name += QLatin1Char('a');
    return name + ext;
}

int Bytes(const QString& name) { return int(QFile::encodeName(name).size()); }

} // namespace

TEST(StoredFileNames, ShowFilePathBothWays)
{
    const QString base = QStringLiteral("/opt/vt/SysRes/SysPic/");
    struct Case {
        const char* name;
        bool toUsable;
        const char* want;
    };
    const Case cases[] = {
        {"/opt/vt/SysRes/SysPic/bg.jpg", false, "bg.jpg"},
        {"/opt/vt/SysRes/SysPic/sub/bg.jpg", false, "sub/bg.jpg"},
        {"/opt/VT/SysRes/SysPic/bg.jpg", false, "/opt/VT/SysRes/SysPic/bg.jpg"}, // another folder here
        {"/home/u/bg.jpg", false, "/home/u/bg.jpg"},
        {"/x/opt/vt/SysRes/SysPic/bg.jpg", false, "/x/opt/vt/SysRes/SysPic/bg.jpg"}, // base not at the start
        {"bg.jpg", false, "bg.jpg"},
        {"", false, ""},
        {"bg.jpg", true, "/opt/vt/SysRes/SysPic/bg.jpg"},
        {"sub/bg.jpg", true, "/opt/vt/SysRes/SysPic/sub/bg.jpg"},
        {"/home/u/bg.jpg", true, "/home/u/bg.jpg"},
        {"C:bg.jpg", true, "/opt/vt/SysRes/SysPic/C:bg.jpg"}, // a drive letter means nothing here
        {"", true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(GetShowFilePath(base, QString::fromUtf8(c.name), c.toUsable), QString::fromUtf8(c.want));
    }
}

TEST(StoredFileNames, AvailAppPathActsOnlyWhenTheFolderExists)
{
    QTemporaryDir dir;
    const QString base = dir.path() + QStringLiteral("/MeetFile/");
    const QString file = base + QStringLiteral("会议.qmf");
    // No folder: nothing changes either way.
    EXPECT_EQ(GetAvailAppPath(false, file, base), file);
    EXPECT_EQ(GetAvailAppPath(true, QStringLiteral("会议.qmf"), base), QStringLiteral("会议.qmf"));

    ASSERT_TRUE(QDir().mkpath(base));
    EXPECT_EQ(GetAvailAppPath(false, file, base), QStringLiteral("会议.qmf"));
    EXPECT_EQ(GetAvailAppPath(true, QStringLiteral("会议.qmf"), base), file);
    EXPECT_EQ(GetAvailAppPath(true, QStringLiteral("/m/a.qmf"), base), QStringLiteral("/m/a.qmf"));
    EXPECT_EQ(GetAvailAppPath(false, QString(), base), QString());
    EXPECT_TRUE(IsAbsolutePath(QStringLiteral("/a")));
    EXPECT_FALSE(IsAbsolutePath(QStringLiteral("a/b")));
}

TEST(FileHelpers, ExistenceAndFolders)
{
    QTemporaryDir dir;
    const QString d = dir.path();
    makeFile(d + "/f.txt", "x");
    EXPECT_TRUE(ExistFile(d + "/f.txt"));
    EXPECT_FALSE(ExistFile(d)); // a folder is no file
    EXPECT_FALSE(ExistFile(d + "/"));
    EXPECT_FALSE(ExistFile(QString()));
    EXPECT_FALSE(ExistFile(d + "/none"));
    EXPECT_TRUE(ExistFolder(d + "/f.txt")); // any entry
    EXPECT_TRUE(ExistFolder(d));
    EXPECT_FALSE(ExistFolder(QString()));
    EXPECT_TRUE(ExistDir(d));
    EXPECT_TRUE(ExistDir(d + "/"));
    EXPECT_FALSE(ExistDir(d + "/f.txt"));
    EXPECT_EQ(AddBackslash("a"), "a/");
    EXPECT_EQ(AddBackslash("a/"), "a/");
    EXPECT_EQ(AddBackslash(""), "/");

    // The part after the last "/" is not created.
    EXPECT_TRUE(SetupDir(d + "/a/b/c"));
    EXPECT_TRUE(ExistDir(d + "/a/b"));
    EXPECT_FALSE(ExistFolder(d + "/a/b/c"));
    EXPECT_TRUE(SetupDir(d + "/a/b/c/"));
    EXPECT_TRUE(ExistDir(d + "/a/b/c"));
    test::Boxes().clear();
    EXPECT_FALSE(SetupDir(d + "/f.txt/sub/")); // a file stands in the way
    ASSERT_EQ(test::Boxes().boxes.size(), 1u);
    EXPECT_EQ(test::Boxes().boxes[0].title, QStringLiteral("mdlFile_SetupDir"));

    // Emptying the temporary folder takes what the program put there, and
    // leaves a user's files and the sub-folders.
    makeFile(d + "/a/1.txt", "1");
    makeFile(d + "/a/093015123.jpg", Jpeg(true));
    makeFile(d + "/a/093015124.jpg", Jpeg(false));
    KillFolderFiles(d + "/a");
    EXPECT_EQ(QDir(d + "/a").entryList(QDir::Files), (QStringList{"093015124.jpg", "1.txt"}));
    EXPECT_TRUE(ExistDir(d + "/a/b"));

    EXPECT_EQ(DelFile(d + "/none"), 1);
    EXPECT_NE(DelFile(d + "/f.txt"), 0);
    EXPECT_FALSE(ExistFile(d + "/f.txt"));
}

// The files of an open database are known by name and by inode, never by
// opening them; emptying their folder leaves them.
TEST(FileHelpers, OpenDatabaseFilesAreKnownAndKept)
{
    QTemporaryDir dir;
    const QString d = dir.path();
    // Names the program gives received files landing: what emptying the folder takes when they are not open.
    const QString m = QFileInfo(ReceivedLandingName(d, QStringLiteral("m.QMF"))).fileName();
    const QString s = QFileInfo(ReceivedLandingName(d, QStringLiteral("s.mdb"))).fileName();
    EXPECT_EQ(m, QStringLiteral(".m.QMF.vtrecv"));
    for (const QString& n : {m, m + "-wal", m + "-shm", s, s + "-journal", QStringLiteral("other.txt")})
        makeFile(d + "/" + n, "x");
    ASSERT_TRUE(QFile::link(d + "/" + m, d + "/link.QMF"));
    int meeting = 0, system = 0;
    RegisterOpenDatabase(&meeting, d + "/" + m, true);
    RegisterOpenDatabase(&system, d + "/sub/../" + s, false);
    struct Case {
        QString name;
        OpenDatabaseUse use;
    } cases[] = {
        {m, OpenDatabaseUse::MeetingFile},           {"link.QMF", OpenDatabaseUse::MeetingFile},
        {"./" + m, OpenDatabaseUse::MeetingFile},    {m + "-wal", OpenDatabaseUse::Other},
        {m + "-shm", OpenDatabaseUse::Other},        {m + "-journal", OpenDatabaseUse::Other},
        {s, OpenDatabaseUse::Other},                 {s + "-journal", OpenDatabaseUse::Other},
        {"other.txt", OpenDatabaseUse::None},        {m + "2", OpenDatabaseUse::None}};
    for (const Case& c : cases)
        EXPECT_EQ(UseOfOpenDatabase(d + "/" + c.name), c.use) << c.name.toStdString();
    KillFolderFiles(d);
    EXPECT_EQ(QDir(d).entryList(QDir::Files | QDir::Hidden, QDir::Name),
              (QStringList{m, m + "-shm", m + "-wal", s, s + "-journal", "link.QMF", "other.txt"}));
    UnregisterOpenDatabase(&meeting);
    UnregisterOpenDatabase(&system);
    EXPECT_EQ(UseOfOpenDatabase(d + "/" + m), OpenDatabaseUse::None);
    KillFolderFiles(d);
    EXPECT_EQ(QDir(d).entryList(QDir::Files | QDir::Hidden), QStringList{"other.txt"});
}

// The program's temporary folder is emptied at every start of what the
// program put there itself, each file known by the program's mark: pictures
// sent to the chairman screen (the mark inside), received databases that a
// stop left landing (with their logs) and leftovers of a whole-file write
// (marked names). A user's files of names like the program's (a picture
// named by a date, "recv-会议纪要.docx"), what earlier versions left under
// unmarked names, and a meeting the operator saved or opened there stay,
// with its logs, whether it is open, named by the settings or none of
// these. The log names each file that went and each that stayed, and says
// of none that it is what it is not.
// A database the program has open in the temporary folder keeps its locks
// through the clean-up: no file of it is opened (and closed) to be looked at,
// which would drop every lock the process holds on it.
TEST(FileHelpers, TheTempCleanUpLeavesTheLocksOfAnOpenDatabase)
{
    test::TempApp app;
    QTemporaryDir dir;
    const QString meeting = dir.filePath(QStringLiteral("会议.QMF"));
    makeFile(meeting, QByteArray("SQLite format 3", 16) + QByteArray(1024, '\0'));
    makeFile(meeting + QStringLiteral("-shm"), QByteArray(1024, '\0'));
    std::vector<int> fds;
    for (const QString& f : {meeting, meeting + QStringLiteral("-shm")}) {
        const int fd = ::open(QFile::encodeName(f).constData(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        struct flock lock {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        lock.l_start = 100;
        lock.l_len = 1;
        ASSERT_EQ(::fcntl(fd, F_SETLK, &lock), 0);
        fds.push_back(fd);
    }
    int owner = 0;
    RegisterOpenDatabase(&owner, meeting, true);
    KillFolderFiles(dir.path());
    EXPECT_TRUE(QFile::exists(meeting));
    // Another process sees the locks still held.
    for (const QString& f : {meeting, meeting + QStringLiteral("-shm")}) {
        SCOPED_TRACE(f.toStdString());
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0)
            ::_exit(LockedByAnother(f) ? 0 : 1);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    UnregisterOpenDatabase(&owner);
    for (const int fd : fds)
        ::close(fd);
}

TEST(FileHelpers, TheTempFolderLosesOnlyWhatTheProgramMarked)
{
    test::TempApp app; // the log
    QTemporaryDir dir;
    const QString d = dir.path() + QStringLiteral("/Temp/");
    ASSERT_TRUE(QDir().mkpath(d + QStringLiteral("backup-push/meeting/1")));
    const QByteArray database = QByteArray("SQLite format 3", 16) + QByteArray(4080, 'd');
    struct File {
        const char* name;
        QByteArray bytes;
        bool stays;
    };
    const File files[] = {
        {"093015123.jpg", Jpeg(true), false},
        {"09301512.jpg", Jpeg(true), false},
        {".093015123.jpg.Ab12Cd.vtsave", "\xff\xd8 part", false},
        {".乙.QMF.vtrecv", database, false},
        {".乙.QMF.vtrecv-journal", "its journal", false},
        {".丙.mdb.vtrecv", "cut short", false},
        {"20241201.jpg", Jpeg(false), true},
        {"1234567.jpg", Jpeg(false), true},
        {"7654321.jpg", "\xff\xd8 no picture", true},
        {"0930151.jpg.AbCdEf", "\xff\xd8 part", true},
        {"recv-会议纪要.docx", "minutes", true},
        {"recv-乙.QMF", "cut short", true},
        {"recv-甲.QMF", database, true},
        {"recv-甲.QMF-wal", "its log", true},
        {"临时.QMF", database, true},
        {"临时.QMF-wal", "its log", true},
        {"另一个.QMF", database, true},
        {"上次.QMF", database, true},
        {"上次.QMF-journal", "its journal", true},
        {"笔记.txt", "notes", true},
        {"photo.jpg", Jpeg(true), true},
        {"1234.jpg", Jpeg(true), true},
        {"093015123.jpg.bak", Jpeg(true), true},
        {".vtrecv", "mine", true},
        {"x.vtrecv", "mine", true},
        {"backup-push/meeting/1/会议.QMF", database, true},
    };
    for (const File& f : files)
        makeFile(d + QString::fromUtf8(f.name), f.bytes);
    gSysPar.meetfile = d + QStringLiteral("上次.QMF");
    int open = 0;
    RegisterOpenDatabase(&open, d + QStringLiteral("另一个.QMF"), true);

    KillFolderFiles(d.chopped(1));

    UnregisterOpenDatabase(&open);
    gSysPar.meetfile.clear();
    for (const File& f : files)
        EXPECT_EQ(QFileInfo::exists(d + QString::fromUtf8(f.name)), f.stays) << f.name;
    QFile log(gSysPath.ErrLog);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString logged = QString::fromUtf8(log.readAll());
    const QString removed =
        QStringLiteral("正在删除临时文件夹 %1 中本程序留下的 ").arg(QDir::toNativeSeparators(d.chopped(1)));
    for (const QString& line :
         {removed + QStringLiteral(".093015123.jpg.Ab12Cd.vtsave  "),
          removed + QStringLiteral(".乙.QMF.vtrecv-journal  "), removed + QStringLiteral("09301512.jpg  "),
          removed + QStringLiteral("093015123.jpg  "),
          QStringLiteral("的子文件夹 backup-push 中的 meeting/1/会议.QMF 予以保留"),
          QStringLiteral("中的 .乙.QMF.vtrecv 是本程序上次接收 乙.QMF "
                         "时中断留下的，正在删除；主控机下次连接时会重新发送"),
          QStringLiteral("中的 .丙.mdb.vtrecv 是本程序上次接收 丙.mdb 时中断留下的，正在删除"),
          QStringLiteral(
              "中的 recv-甲.QMF 是数据库文件，名字像本程序的旧版本接收文件时所用的，但没有本程序的标记，"
              "无法确认，予以保留"),
          QStringLiteral("中的 上次.QMF、临时.QMF、另一个.QMF 是数据库文件（如会议文件）"),
          QStringLiteral(
              "中的 .vtrecv、0930151.jpg.AbCdEf、093015123.jpg.bak、1234.jpg、1234567.jpg、20241201.jpg、"
              "7654321.jpg、photo.jpg、recv-乙.QMF、recv-会议纪要.docx、x.vtrecv、笔记.txt "
              "没有本程序临时文件的标记，予以保留")})
        EXPECT_TRUE(logged.contains(line)) << line.toStdString() << "\n" << logged.toStdString();
    // Nothing that stayed is called the program's, nor a received file a meeting.
    EXPECT_FALSE(logged.contains(QStringLiteral("不是本程序留下的"))) << logged.toStdString();
    EXPECT_EQ(logged.count(QStringLiteral(".乙.QMF.vtrecv")), 2) << logged.toStdString();
}

// Each file the temporary folder's clean-up removes is in the log before it
// is removed: a stop at any step leaves no removal unsaid. The log is a pipe
// the test keeps full, so that the clean-up waits in each line it writes
// while the test compares the folder with what the log says so far.
TEST(FileHelpers, TheTempCleanUpSaysEachRemovalBeforeTheNext)
{
    test::TempApp app;
    QTemporaryDir dir;
    const QString temp = dir.filePath(QStringLiteral("Temp"));
    ASSERT_TRUE(QDir().mkpath(temp));
    const QStringList marked{QStringLiteral(".a.ini.Ab12Cd.vtsave"), QStringLiteral(".b.QMF.vtrecv"),
                             QStringLiteral(".b.QMF.vtrecv-journal"), QStringLiteral("093015123.jpg")};
    for (const QString& name : marked)
        makeFile(temp + QLatin1Char('/') + name, name.endsWith(QLatin1String(".jpg")) ? Jpeg(true) : "left");
    const QString fifo = dir.filePath(QStringLiteral("System.elg"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // Held open both ways until the clean-up has ended: its opens never wait,
    // its writes always have a reader (no SIGPIPE), and no read meets an end.
    const int pipe = ::open(QFile::encodeName(fifo).constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(pipe, 0);
    // One page, when the system allows it: fewer bytes to fill.
    ::fcntl(pipe, F_SETPIPE_SZ, 4096);
    const auto fill = [pipe] {
        for (const int chunk : {4096, 1}) {
            const QByteArray blanks(chunk, ' ');
            while (::write(pipe, blanks.constData(), size_t(chunk)) == chunk) {
            }
        }
    };
    // A thread waiting in write() shows that call's number first.
    const auto inWrite = [](pid_t tid) {
        QFile f(QStringLiteral("/proc/self/task/%1/syscall").arg(tid));
        return f.open(QIODevice::ReadOnly) &&
               f.readAll().split(' ').value(0) == QByteArray::number(SYS_write);
    };
    ASSERT_TRUE(QFile(QStringLiteral("/proc/self/task/%1/syscall").arg(::syscall(SYS_gettid))).exists());
    // A name the log gives as a word of its own (not a part of a longer one).
    const auto named = [](const QString& said, const QString& name) {
        return said.contains(QRegularExpression(QStringLiteral("(^|\\s)") + QRegularExpression::escape(name) +
                                                QStringLiteral("(\\s|$)")));
    };
    const QString logBefore = gSysPath.ErrLog;
    gSysPath.ErrLog = fifo;
    fill();
    std::atomic<pid_t> tid{0};
    std::atomic<bool> done{false};
    std::thread sweep([&] {
        tid = pid_t(::syscall(SYS_gettid));
        KillFolderFiles(temp);
        done = true;
    });
    QString said;
    int stops = 0;
    for (bool ended = false; !ended;) {
        // The clean-up waits in a line of the log, or has ended.
        const bool waits = QTest::qWaitFor([&] { return done || (tid != 0 && inWrite(tid)); }, 60000);
        EXPECT_TRUE(waits);
        ended = done || !waits;
        const QStringList left = QDir(temp).entryList(QDir::Files | QDir::Hidden);
        // All the log has taken so far, and no more.
        int pending = 0;
        EXPECT_EQ(::ioctl(pipe, FIONREAD, &pending), 0);
        QByteArray bytes(pending, '\0');
        qsizetype got = 0;
        for (ssize_t n = 1; got < pending && n > 0; got += std::max<ssize_t>(n, 0))
            n = ::read(pipe, bytes.data() + got, size_t(pending - got));
        EXPECT_EQ(got, pending);
        said += QString::fromUtf8(bytes.left(got));
        for (const QString& name : marked)
            if (!left.contains(name))
                EXPECT_TRUE(named(said, name))
                    << name.toStdString() << " is gone unsaid after " << said.simplified().toStdString();
        if (!ended) {
            ++stops;
            fill();
        }
    }
    // Whatever was found above, the clean-up ends before the pipe goes.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            char drop[4096];
            while (::read(pipe, drop, sizeof drop) > 0) {
            }
            return done.load();
        },
        60000));
    sweep.join();
    gSysPath.ErrLog = logBefore;
    ::close(pipe);
    EXPECT_GE(stops, 1);
    for (const QString& name : marked)
        EXPECT_TRUE(named(said, name)) << name.toStdString();
    EXPECT_TRUE(QDir(temp).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

// A file a save left under its marked name that opens as a sound database is
// a whole copy (after a rescue, maybe the meeting's only one): every sweep
// keeps it beside the file it belongs to as "<stem>.保留-<time>.<ext>", with
// its logs, and says so. One that cannot be checked stays where it is; a
// broken one, and one that is no database, go as before. A name cut short
// gives a kept name that fits the folder with its logs.
TEST(FileHelpers, AWholeDatabaseASaveLeftIsKeptAsideByEverySweep)
{
    test::TempApp app; // the log
    QTemporaryDir dir;
    // What the check finds is written after the database header.
    const auto database = [](const char* state) { return QByteArray("SQLite format 3", 16) + state; };
    const SoundnessCheck byContent = [](const QString& file, QString* why) {
        QFile f(file);
        const QByteArray state = f.open(QIODevice::ReadOnly) ? f.readAll().mid(16) : QByteArray();
        if (state.startsWith("sound"))
            return DbSoundness::Sound;
        *why = QStringLiteral("测试中无法检查");
        return state.startsWith("broken") ? DbSoundness::Broken : DbSoundness::Unknown;
    };
    const int longest = LongestNameIn(dir.path());
    const QString longName = NameOfBytes(longest - 4, QStringLiteral(".QMF"));
    struct Sweep {
        const char* name;
        std::function<void(const QString& folder, const QStringList& files, const SoundnessCheck&)> run;
    };
    const Sweep sweeps[] = {
        {"marked", [](const QString& f, const QStringList&,
                      const SoundnessCheck& c) { RemoveMarkedLeftovers(f, false, c); }},
        {"beside", [](const QString&, const QStringList& files,
                      const SoundnessCheck& c) { RemoveSaveLeftovers(files, c); }},
        {"temp",
         [](const QString& f, const QStringList&, const SoundnessCheck& c) { KillFolderFiles(f, c); }},
    };
    for (const Sweep& sweep : sweeps) {
        SCOPED_TRACE(sweep.name);
        const QString d = dir.filePath(QString::fromUtf8(sweep.name)) + QLatin1Char('/');
        ASSERT_TRUE(QDir().mkpath(d));
        const QString sound = SaveLeftoverName(d + QStringLiteral("会议.QMF"), QStringLiteral("qiRjY0"), 8);
        const QString cut = SaveLeftoverName(d + longName, QStringLiteral("Ab12Cd"), 8);
        const QString broken = SaveLeftoverName(d + QStringLiteral("旧.QMF"), QStringLiteral("Cd34Ef"), 8);
        const QString unknown = SaveLeftoverName(d + QStringLiteral("不明.QMF"), QStringLiteral("Ef56Gh"), 8);
        const QString text = SaveLeftoverName(d + QStringLiteral("笔记.txt"), QStringLiteral("Gh78Ij"));
        ASSERT_TRUE(QFileInfo(cut).fileName().contains(QStringLiteral("…")));
        makeFile(sound, database("sound 会议"));
        makeFile(sound + QStringLiteral("-wal"), "its log");
        makeFile(cut, database("sound long"));
        makeFile(cut + QStringLiteral("-wal"), "its long log");
        makeFile(broken, database("broken"));
        makeFile(unknown, database("unknown"));
        makeFile(unknown + QStringLiteral("-wal"), "its own log");
        makeFile(text, "no database");
        const QStringList files{d + QStringLiteral("会议.QMF"), d + longName, d + QStringLiteral("旧.QMF"),
                                d + QStringLiteral("不明.QMF"), d + QStringLiteral("笔记.txt")};

        // Without a check nothing that starts as a database goes.
        sweep.run(d, files, {});
        for (const QString& f : {sound, cut, broken, unknown})
            EXPECT_TRUE(QFileInfo::exists(f)) << f.toStdString();
        EXPECT_FALSE(QFileInfo::exists(text));

        sweep.run(d, files, byContent);
        EXPECT_FALSE(QFileInfo::exists(broken));
        EXPECT_TRUE(QFileInfo::exists(unknown));
        EXPECT_TRUE(QFileInfo::exists(unknown + QStringLiteral("-wal")));
        for (const QString& f : {sound, cut, sound + QStringLiteral("-wal"), cut + QStringLiteral("-wal")})
            EXPECT_FALSE(QFileInfo::exists(f)) << f.toStdString();
        const QStringList keptSound =
            QDir(d).entryList({QStringLiteral("会议.保留-??????????????.QMF")}, QDir::Files);
        ASSERT_EQ(keptSound.size(), 1)
            << QDir(d).entryList(QDir::Files | QDir::Hidden).join(' ').toStdString();
        QFile kept(d + keptSound[0]);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), database("sound 会议"));
        QFile keptLog(d + keptSound[0] + QStringLiteral("-wal"));
        ASSERT_TRUE(keptLog.open(QIODevice::ReadOnly));
        EXPECT_EQ(keptLog.readAll(), "its log");
        // The long one under a name cut short, its log beside it under the same.
        const QStringList keptLong =
            QDir(d).entryList({QStringLiteral("*….保留-*")}, QDir::Files, QDir::Name);
        ASSERT_EQ(keptLong.size(), 2)
            << QDir(d).entryList(QDir::Files | QDir::Hidden).join(' ').toStdString();
        EXPECT_EQ(keptLong[1], keptLong[0] + QStringLiteral("-wal"));
        EXPECT_LE(Bytes(keptLong[0] + QStringLiteral("-journal")), longest);
        EXPECT_TRUE(keptLong[0].startsWith(longName.left(20)));

        const QString logged = [] {
            QFile log(gSysPath.ErrLog);
            return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
        }();
        for (const QString& line :
             {QStringLiteral("时中断留下的 %1 是完好的数据库，可能存有别处没有的内容，未删除，已另存为 %2")
                  .arg(QFileInfo(sound).fileName(), keptSound[0]),
              QStringLiteral("时中断留下的 %1 是完好的数据库，可能存有别处没有的内容，未删除，已另存为 %2")
                  .arg(QFileInfo(cut).fileName(), keptLong[0]),
              QStringLiteral("时中断留下的 %1 是数据库文件，无法检查它是否完好（测试中无法检查），予以保留")
                  .arg(QFileInfo(unknown).fileName())})
            EXPECT_TRUE(logged.contains(line)) << line.toStdString() << "\n" << logged.toStdString();
    }
}

// A name the program derives from another is cut short only where the
// folder would not take it whole: at a whole character (a Chinese one of
// three bytes, one of four written as two UTF-16 units), "…" after the part
// kept, the tail whole.
TEST(FileHelpers, DerivedNamesAreCutShortAtAWholeCharacter)
{
    struct Case {
        QString head, tail;
        int room;
        QString want;
    };
    const QString smile = QStringLiteral("\U0001F600");
    const Case cases[] = {
        {"abc", ".x", 10, "abc.x"},
        {"abc", ".x", 5, "abc.x"},
        {"abcdef", ".x", 6, QStringLiteral("a….x")},
        {QStringLiteral("会议纪要"), ".x", 14, QStringLiteral("会议纪要.x")},
        {QStringLiteral("会议纪要"), ".x", 13, QStringLiteral("会议….x")},
        {QStringLiteral("会议纪要"), ".x", 10, QStringLiteral("会….x")},
        {"a" + smile + "bc", "", 7, "a" + smile + "bc"},
        {"a" + smile + "bc", "", 6, QStringLiteral("a…")},
        {smile + smile, ".x", 9, smile + QStringLiteral("….x")},
        // Nothing to cut it to: it stays, and the file system says why.
        {"abc", ".long tail", 3, "abc.long tail"},
    };
    for (const Case& c : cases) {
        const QString got = FitName(c.head, c.tail, c.room);
        EXPECT_EQ(got, c.want) << c.head.toStdString() << " " << c.room;
        EXPECT_EQ(QString::fromUtf8(got.toUtf8()), got); // no character cut in two
    }
}

// Every name the folder takes is written whole, as the earlier writer wrote
// it: the temporary file of a write, a database built beside its target and
// the second name of a replaced file fit beside it (cut short, still under
// the program's mark), and start-up knows each for the file it belongs to.
TEST(FileHelpers, EveryNameTheFolderTakesIsWrittenWhole)
{
    test::TempApp app; // the log
    QTemporaryDir dir;
    const QString d = dir.path() + QStringLiteral("/");
    const int longest = LongestNameIn(dir.path());
    ASSERT_GE(longest, 64);
    const QString source = d + QStringLiteral("source.bin");
    makeFile(source, "copied");
    struct Case {
        const char* why;
        QString name;
    };
    const Case cases[] = {
        {"15 bytes short of the longest", NameOfBytes(longest - 15, QStringLiteral(".ini"))},
        {"14 bytes short", NameOfBytes(longest - 14, QStringLiteral(".ini"))},
        {"5 bytes short, Chinese", NameOfBytes(longest - 5, QStringLiteral(".docx"))},
        {"the longest, letters", QString(longest - 4, QLatin1Char('x')) + QStringLiteral(".jpg")},
        {"the longest, Chinese", NameOfBytes(longest, QStringLiteral(".QMF"))},
        {"the longest, four-byte characters",
         NameOfBytes(longest, QStringLiteral(".jpg"), QStringLiteral("\U0001F600"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const QString file = d + c.name;
        ASSERT_LE(Bytes(c.name), longest);
        QString why;
        ASSERT_TRUE(SaveFileWhole(file, "whole", &why)) << why.toStdString();
        QFile written(file);
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        EXPECT_EQ(written.readAll(), "whole");
        written.close();
        ASSERT_TRUE(CopyFileTo(source, file, &why)) << why.toStdString();
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        EXPECT_EQ(written.readAll(), "copied");
        written.close();
        EXPECT_EQ(QDir(d).entryList(QDir::Files | QDir::Hidden).size(), 2); // nothing left beside it

        // What a write stopped midway leaves is the program's, and of this file.
        const QString leftover = SaveLeftoverName(file, QStringLiteral("Ab12Cd"));
        const QString leftName = QFileInfo(leftover).fileName();
        EXPECT_LE(Bytes(leftName), longest);
        EXPECT_EQ(QString::fromUtf8(leftName.toUtf8()), leftName);
        EXPECT_TRUE(IsSaveLeftoverOf(leftName, file));
        EXPECT_FALSE(IsSaveLeftoverOf(leftName, d + QStringLiteral("other.ini")));
        makeFile(leftover, "part");
        EXPECT_EQ(RemoveSaveLeftovers({d + QStringLiteral("other.ini")}), 0);
        EXPECT_EQ(RemoveSaveLeftovers({file}), 1);
        EXPECT_FALSE(QFile::exists(leftover));

        // A database built beside it, with room for its journal.
        const QString built = NewMarkedFileFor(file, &why);
        ASSERT_FALSE(built.isEmpty()) << why.toStdString();
        EXPECT_LE(Bytes(QFileInfo(built).fileName() + QStringLiteral("-journal")), longest);
        makeFile(built + QStringLiteral("-journal"), "its journal");
        EXPECT_EQ(RemoveMarkedLeftovers(dir.path()), 2);
        EXPECT_FALSE(QFile::exists(built));

        // A second name of it, and that one's copy on its way.
        for (const int n : {1, 2, 12}) {
            const QString aside = ReplacedAsideName(file, n);
            EXPECT_LE(Bytes(QFileInfo(aside).fileName() + QStringLiteral(".vtcopy")), longest);
            EXPECT_EQ(QFileInfo(aside).path(), QFileInfo(file).path());
        }
        ASSERT_EQ(::link(QFile::encodeName(file).constData(),
                         QFile::encodeName(ReplacedAsideName(file, 2)).constData()),
                  0);
        QFile::remove(ReplacedAsideName(file, 2));
        QFile::remove(file);
    }
    EXPECT_EQ(QDir(d).entryList(QDir::Files | QDir::Hidden), QStringList{"source.bin"});
}

// A second name cut short for a long file name is still known for the file
// it belongs to: put back for a broken file, removed beside a sound one. One
// that no file, or more than one, in the folder can own is kept and said.
TEST(FileHelpers, SecondNamesCutShortAreKnownForTheirFile)
{
    test::TempApp app; // the log
    QTemporaryDir dir;
    const QString d = dir.path() + QStringLiteral("/");
    const int longest = LongestNameIn(dir.path());
    const SoundnessCheck byBytes = [](const QString& file, QString* why) {
        QFile f(file);
        if (f.open(QIODevice::ReadOnly) && f.read(2) == "ok")
            return DbSoundness::Sound;
        *why = QStringLiteral("坏");
        return DbSoundness::Broken;
    };
    const auto older = [](const QString& file) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime);
    };
    const QString broken = d + NameOfBytes(longest - 5, QStringLiteral(".QMF"), QStringLiteral("甲"));
    const QString sound = d + NameOfBytes(longest - 5, QStringLiteral(".QMF"), QStringLiteral("乙"));
    const QString gone = d + NameOfBytes(longest - 5, QStringLiteral(".QMF"), QStringLiteral("丁"));
    // Two files whose second names are cut to the same.
    const QString twinA = d + QString(80, QChar(0x4E19)) + QStringLiteral("a.QMF");
    const QString twinB = d + QString(80, QChar(0x4E19)) + QStringLiteral("b.QMF");
    ASSERT_EQ(ReplacedAsideName(twinA), ReplacedAsideName(twinB));
    for (const QString& f : {broken, sound, gone})
        ASSERT_TRUE(ReplacedAsideName(f).contains(QStringLiteral("….替换前"))) << f.toStdString();
    makeFile(broken, "bad");
    makeFile(ReplacedAsideName(broken), "ok copy of 甲");
    makeFile(sound, "ok 乙");
    makeFile(ReplacedAsideName(sound, 2), "ok older 乙");
    older(ReplacedAsideName(sound, 2));
    makeFile(ReplacedAsideName(gone), "ok only copy of 丁");
    makeFile(twinA, "ok a");
    makeFile(twinB, "ok b");
    makeFile(ReplacedAsideName(twinA), "ok one of them");

    EXPECT_EQ(RecoverReplacedFiles(dir.path(), byBytes), 1);

    QFile f(broken);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "ok copy of 甲");
    EXPECT_FALSE(QFile::exists(ReplacedAsideName(broken)));
    EXPECT_FALSE(QFile::exists(ReplacedAsideName(sound, 2)));
    EXPECT_TRUE(QFile::exists(ReplacedAsideName(gone)));
    EXPECT_TRUE(QFile::exists(ReplacedAsideName(twinA)));
    QFile log(gSysPath.ErrLog);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString logged = QString::fromUtf8(log.readAll());
    for (const QString& kept : {ReplacedAsideName(gone), ReplacedAsideName(twinA)})
        EXPECT_TRUE(logged.contains(QStringLiteral("上次替换时留下的 %1 予以保留：它的名字因过长而被截短")
                                        .arg(QDir::toNativeSeparators(kept))))
            << logged.toStdString();
    EXPECT_TRUE(logged.contains(QStringLiteral("已从 %1 放回").arg(QFileInfo(ReplacedAsideName(broken)).fileName())))
        << logged.toStdString();
}

// What a clean-up may not remove whole: a file of a database the program has
// open (a log of one too), a folder holding one at any depth, and the meeting
// file Vote.ini names, or a folder holding it or only its logs (a meeting
// deleted while it was open leaves them). Each is said once in the log.
TEST(FileHelpers, NothingOpenOrNamedByTheSettingsIsRemovedWhole)
{
    test::TempApp app; // Vote.ini and the log
    QTemporaryDir dir;
    const QString d = dir.path() + QStringLiteral("/push/");
    for (const char* sub : {"1/a", "2", "3", "4", "5"})
        ASSERT_TRUE(QDir().mkpath(d + QLatin1String(sub)));
    const QString meeting = d + QStringLiteral("1/a/会议.QMF");
    const QString system = d + QStringLiteral("2/SysDB.mdb");
    const QString named = d + QStringLiteral("3/上次.QMF");
    const QString gone = d + QStringLiteral("4/已删除.QMF");
    for (const QString& f : {meeting, meeting + "-wal", system, system + "-journal", named, named + "-shm",
                             gone + "-wal", d + QStringLiteral("5/其他.QMF")})
        makeFile(f, "x");
    ASSERT_TRUE(QFile::link(d + QStringLiteral("1"), dir.path() + QStringLiteral("/link")));
    int m = 0, s = 0;
    RegisterOpenDatabase(&m, meeting, true);
    RegisterOpenDatabase(&s, system, false);
    ASSERT_TRUE(SetIniKey(QStringLiteral("syspar"), QStringLiteral("meetfile"), named, gSysPath.VoteIni));
    gSysPar.meetfile = gone;
    struct Case {
        QString path;
        const char* says; // "" when it may go
    };
    const Case cases[] = {
        {meeting, "它是本程序打开着的数据库文件"},
        {meeting + "-wal", "它是本程序打开着的数据库文件"},
        {system + "-journal", "它是本程序打开着的数据库文件"},
        {d + QStringLiteral("1"), "其中的"},
        {d + QStringLiteral("1/"), "是本程序打开着的数据库文件"},
        {dir.path() + QStringLiteral("/link/a"), "是本程序打开着的数据库文件"},
        {d + QStringLiteral("2"), "是本程序打开着的数据库文件"},
        {named, "它是 Vote.ini 指定的会议文件"},
        {named + "-shm", "的日志"},
        {d + QStringLiteral("3"), "是 Vote.ini 指定的会议文件"},
        {gone + "-wal", "的日志"},
        {d + QStringLiteral("4"), "是 Vote.ini 指定的会议文件的日志"},
        {d + QStringLiteral("5"), ""},
        {d + QStringLiteral("5/其他.QMF"), ""},
        {d + QStringLiteral("6"), ""},
        {d, "其中的"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const QString why = WhyKeptFromRemoval(c.path);
        EXPECT_EQ(why.isEmpty(), !*c.says) << why.toStdString();
        EXPECT_TRUE(why.contains(QString::fromUtf8(c.says))) << why.toStdString();
    }
    // A clean-up that meets it again says it once.
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(KeptFromRemoval(d + QStringLiteral("1"), QStringLiteral("test_CleanUp")));
        EXPECT_FALSE(KeptFromRemoval(d + QStringLiteral("5"), QStringLiteral("test_CleanUp")));
    }
    UnregisterOpenDatabase(&m);
    UnregisterOpenDatabase(&s);
    gSysPar.meetfile.clear();
    FlushLog();
    QFile log(gSysPath.ErrLog);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString logged = QString::fromUtf8(log.readAll());
    EXPECT_EQ(logged.count(QStringLiteral("未删除")), 1) << logged.toStdString();
    EXPECT_TRUE(logged.contains(QStringLiteral("文件夹 ") +
                                QDir::toNativeSeparators(d + QStringLiteral("1")) +
                                QStringLiteral(" 未删除：其中的 ") + QDir::toNativeSeparators(meeting)))
        << logged.toStdString();
    // Nothing was removed.
    EXPECT_TRUE(QFileInfo::exists(meeting));
}

TEST(FileHelpers, CopyCompareAndInfo)
{
    QTemporaryDir dir;
    const QString d = dir.path();
    makeFile(d + "/e1", "");
    makeFile(d + "/e2", "");
    EXPECT_TRUE(CompareFile(d + "/e1", d + "/e2"));
    QByteArray big(25000, 'a');
    makeFile(d + "/b1", big);
    big[24999] = 'b'; // differs in the last, partial block
    makeFile(d + "/b2", big);
    EXPECT_FALSE(CompareFile(d + "/b1", d + "/b2"));
    makeFile(d + "/b3", big.left(24999));
    EXPECT_FALSE(CompareFile(d + "/b1", d + "/b3"));
    EXPECT_FALSE(CompareFile(d + "/b1", d + "/none"));

    EXPECT_TRUE(CopyFileTo(d + "/b2", d + "/b1")); // replaces the target
    EXPECT_TRUE(CompareFile(d + "/b1", d + "/b2"));
    EXPECT_FALSE(CopyFileTo(d + "/none", d + "/b1"));
    EXPECT_TRUE(ExistFile(d + "/b1")); // a failed copy keeps the old target

    QDateTime when;
    int64_t size = -1;
    EXPECT_TRUE(GetFileInfo(d + "/b1", when, size));
    EXPECT_EQ(size, 25000);
    EXPECT_TRUE(when.isValid());
    EXPECT_FALSE(GetFileInfo(d + "/none", when, size));
}

TEST(FileHelpers, NamesAndExtensions)
{
    struct Case {
        const char* path;
        const char* nameWithExt;
        const char* nameNoExt;
        const char* ext;
        const char* extLower;
    };
    const Case cases[] = {
        {"/a/b/report.DOCX", "report.DOCX", "report", "DOCX", "docx"},
        {"/a/v1.2/readme", "readme", "readme", "2/readme", "2/readme"},
        {"/a/x.tar.gz", "x.tar.gz", "x.tar", "gz", "gz"},
        {"noext", "noext", "noext", "noext", ""},
        {"  /p/Pic.JPG  ", "Pic.JPG  ", "Pic", "JPG  ", "jpg"},
        {"", "", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const QString p = QString::fromUtf8(c.path);
        EXPECT_EQ(GetFileName(p, true), QString::fromUtf8(c.nameWithExt));
        EXPECT_EQ(GetFileName(p, false), QString::fromUtf8(c.nameNoExt));
        EXPECT_EQ(GetFileExt(p), QString::fromUtf8(c.ext));
        EXPECT_EQ(GetFileExetention(p), QString::fromUtf8(c.extLower));
    }
}

// A live file replaced by a received one is renamed over in one step while a
// second name of it stands beside; a replacement stopped at any step, by this
// program or by the one before it (which renamed the live file aside first),
// leaves a layout from which start-up makes one live file again that opens as
// a sound database. A copy goes only while the file in its place is sound; a
// broken file gives way to the newest sound copy and is kept beside; files
// that are no database of the program's, and any file while soundness cannot
// be told, stay as they are.
TEST(FileHelpers, AReplacementStoppedMidwayLeavesOneSoundLiveFileAtStartUp)
{
    // name, bytes ("<dir>" a folder), seconds before now it was last written.
    // Bytes starting with "ok" open as a sound database, "??" cannot be told,
    // anything else is broken.
    struct File {
        const char* name;
        const char* bytes;
        int age = 0;
    };
    struct Case {
        const char* name;
        std::vector<File> before;
        std::vector<File> after; // a broken file kept beside shows its time as "T"
        int putBack;
        const char* onlyLive = "";
    };
    const char* const kept = "m.被替换-20260512093000.QMF";
    const Case cases[] = {
        {"stopped before the swap", {{"m.QMF", "ok old"}}, {{"m.QMF", "ok old"}}, 0},
        {"stopped after the second name was made",
         {{"m.QMF", "ok old"}, {"m.QMF.替换前", "ok old"}},
         {{"m.QMF", "ok old"}},
         0},
        {"stopped after the rename over it",
         {{"m.QMF", "ok new"}, {"m.QMF.替换前", "ok old"}},
         {{"m.QMF", "ok new"}},
         0},
        {"stopped between two renames (the live file moved aside first)",
         {{"m.QMF.替换前", "ok old"}},
         {{"m.QMF", "ok old"}},
         1},
        {"stopped after the second rename, time and again",
         {{"m.QMF", "ok new"},
          {"m.QMF.替换前", "ok a"},
          {"m.QMF.替换前-2", "ok b"},
          {"m.QMF.替换前-3", "ok c"}},
         {{"m.QMF", "ok new"}},
         0},
        {"stopped between two renames with older ones left",
         {{"m.QMF.替换前", "ok older", 60},
          {"m.QMF.替换前-2", "ok last", 0},
          {"m.QMF.替换前-3", "ok oldest", 120}},
         {{"m.QMF", "ok last"}},
         1},
        {"the newest copy broken: the newest sound one goes back, the broken one is kept aside",
         {{"m.QMF.替换前", "ok older", 60},
          {"m.QMF.替换前-2", "zeroed", 0},
          {"m.QMF.替换前-3", "ok oldest", 120}},
         {{"m.QMF", "ok older"}, {"m.损坏-T.QMF", "zeroed"}},
         1},
        {"a newer copy that cannot be checked is kept aside, not deleted",
         {{"m.QMF", "zeros"}, {"m.QMF.替换前", "ok older", 60}, {"m.QMF.替换前-2", "?? unreadable", 0}},
         {{"m.QMF", "ok older"}, {"m.损坏-T.QMF", "zeros"}, {"m.保留-T.QMF", "?? unreadable"}},
         1},
        {"an older copy that cannot be checked is kept aside too",
         {{"m.QMF", "ok now"}, {"m.QMF.替换前", "?? unreadable", 60}},
         {{"m.QMF", "ok now"}, {"m.保留-T.QMF", "?? unreadable"}},
         0},
        {"a broken copy beside a sound file is kept aside",
         {{"m.QMF", "ok now"}, {"m.QMF.替换前", "cut short", 60}},
         {{"m.QMF", "ok now"}, {"m.损坏-T.QMF", "cut short"}},
         0},
        {"a sound copy newer than the sound file in place is kept aside",
         {{"m.QMF", "ok now", 60}, {"m.QMF.替换前", "ok newer", 0}},
         {{"m.QMF", "ok now"}, {"m.保留-T.QMF", "ok newer"}},
         0},
        {"an empty file in the live file's place",
         {{"m.QMF", ""}, {"m.QMF.替换前", "ok old"}},
         {{"m.QMF", "ok old"}},
         1},
        {"a broken file in the live file's place is kept beside, with its log",
         {{"m.QMF", "zeros"}, {"m.QMF-wal", "its log"}, {"m.QMF.替换前", "ok old"}},
         {{"m.QMF", "ok old"}, {"m.损坏-T.QMF", "zeros"}, {"m.损坏-T.QMF-wal", "its log"}},
         1},
        {"a broken file and no sound copy: nothing is touched",
         {{"m.QMF", "cut short"}, {"m.QMF.替换前", "zeros"}, {"m.QMF.替换前-2", "??"}},
         {{"m.QMF", "cut short"}, {"m.QMF.替换前", "zeros"}, {"m.QMF.替换前-2", "??"}},
         0},
        {"no file and no sound copy: nothing is touched",
         {{"m.QMF.替换前", "zeros"}},
         {{"m.QMF.替换前", "zeros"}},
         0},
        {"a file that cannot be told sound keeps its copies",
         {{"m.QMF", "?? read-only"}, {"m.QMF.替换前", "ok old"}},
         {{"m.QMF", "?? read-only"}, {"m.QMF.替换前", "ok old"}},
         0},
        {"a user's files of the same endings",
         {{"议程备注.txt", "notes"}, {"议程备注.txt.替换前", "older notes"}, {"会议纪要.替换前", "minutes"}},
         {{"议程备注.txt", "notes"}, {"议程备注.txt.替换前", "older notes"}, {"会议纪要.替换前", "minutes"}},
         0},
        {"the system database and a meeting file",
         {{"SysDB.mdb.替换前", "ok sys"}, {"m.QMF", "ok x"}, {"m.QMF.替换前", "ok y"}},
         {{"SysDB.mdb", "ok sys"}, {"m.QMF", "ok x"}},
         1},
        {"only the file named",
         {{"SysDB.mdb.替换前", "ok sys"}, {"Vote.ini.替换前", "ok ini"}, {"Vote.ini.替换前.vtcopy", "ok"}},
         {{"SysDB.mdb", "ok sys"}, {"Vote.ini.替换前", "ok ini"}, {"Vote.ini.替换前.vtcopy", "ok"}},
         1,
         "SysDB.mdb"},
        {"copies cut short on their way",
         {{"m.QMF", "ok old"},
          {"m.被替换-20260512093000.QMF.vtcopy", "ol"},
          {"m.被替换-20260512093000-2.QMF-wal.vtcopy", "lo"},
          {"m.QMF.替换前-2.vtcopy", "o"}},
         {{"m.QMF", "ok old"}},
         0},
        {"a user's file of that ending", {{"报告.vtcopy", "mine"}}, {{"报告.vtcopy", "mine"}}, 0},
        {"a copy on its way to a second name, and nothing else left: it goes back",
         {{"m.QMF.替换前.vtcopy", "ok whole"}},
         {{"m.QMF", "ok whole"}},
         1},
        {"a copy on its way beside a broken file and an older sound copy: the newest goes back",
         {{"m.QMF", "zeros"}, {"m.QMF.替换前-2.vtcopy", "ok copied", 0}, {"m.QMF.替换前", "ok older", 60}},
         {{"m.QMF", "ok copied"}, {"m.损坏-T.QMF", "zeros"}},
         1},
        {"a copy on its way to a kept copy, with no meeting file beside it, stays",
         {{"m.被替换-20260512093000.QMF.vtcopy", "ok only copy"},
          {"m.被替换-20260512093000.QMF-wal.vtcopy", "its log"}},
         {{"m.被替换-20260512093000.QMF.vtcopy", "ok only copy"},
          {"m.被替换-20260512093000.QMF-wal.vtcopy", "its log"}},
         0},
        {"a kept copy stays",
         {{"m.QMF", "ok new"}, {kept, "ok old"}},
         {{"m.QMF", "ok new"}, {kept, "ok old"}},
         0},
        {"names that only look alike",
         {{"m.QMF.替换前x", "ok"}, {"m.QMF.替换前-", "ok"}, {"m.QMF.替换前-2a", "ok"}},
         {{"m.QMF.替换前x", "ok"}, {"m.QMF.替换前-", "ok"}, {"m.QMF.替换前-2a", "ok"}},
         0},
        {"a folder in the live file's place",
         {{"m.QMF", "<dir>"}, {"m.QMF.替换前", "ok old"}},
         {{"m.QMF", "<dir>"}, {"m.QMF.替换前", "ok old"}},
         0},
    };
    const SoundnessCheck byBytes = [](const QString& file, QString* why) {
        QFile f(file);
        const QByteArray head = f.open(QIODevice::ReadOnly) ? f.read(2) : QByteArray();
        *why = QStringLiteral("测试");
        return head == "ok" ? DbSoundness::Sound : head == "??" ? DbSoundness::Unknown : DbSoundness::Broken;
    };
    static const QRegularExpression stamp(QStringLiteral("\\.(损坏|保留)-[0-9]{14}"));
    const QString logBefore = vt::gSysPath.ErrLog;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        vt::gSysPath.ErrLog = dir.filePath(QStringLiteral("log/System.elg"));
        ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("log"))));
        const QString folder = dir.filePath(QStringLiteral("MeetFile"));
        ASSERT_TRUE(QDir().mkpath(folder));
        const QDateTime now = QDateTime::currentDateTime();
        for (const File& f : c.before) {
            const QString path = folder + QLatin1Char('/') + QString::fromUtf8(f.name);
            if (QByteArray(f.bytes) == "<dir>") {
                ASSERT_TRUE(QDir().mkpath(path));
                continue;
            }
            makeFile(path, f.bytes);
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            ASSERT_TRUE(file.setFileTime(now.addSecs(-f.age), QFileDevice::FileModificationTime));
        }
        EXPECT_EQ(RecoverReplacedFiles(folder, byBytes, QString::fromUtf8(c.onlyLive)), c.putBack);
        QStringList want, got;
        for (const File& f : c.after)
            want << QString::fromUtf8(f.name) + QLatin1Char('=') + QString::fromUtf8(f.bytes);
        for (const QFileInfo& fi :
             QDir(folder).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
            QFile f(fi.filePath());
            got << fi.fileName().replace(stamp, QStringLiteral(".\\1-T")) + QLatin1Char('=') +
                       (fi.isDir()
                            ? QStringLiteral("<dir>")
                            : (f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString("?")));
        }
        want.sort();
        got.sort();
        EXPECT_EQ(got, want);
        // What start-up put back, and what it kept beside, is in the log.
        QFile log(vt::gSysPath.ErrLog);
        const QString logged = log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
        EXPECT_EQ(logged.count(QStringLiteral("时程序中断，已从")), c.putBack) << logged.toStdString();
        static const QRegularExpression keptAside(QStringLiteral("^m\\.(损坏|保留)-T(-[0-9]+)?\\.QMF="));
        EXPECT_EQ(logged.count(QStringLiteral("已另存为 m.")), got.filter(keptAside).size())
            << logged.toStdString();
        // A copy that could not be checked is never called broken.
        if (!got.filter(QStringLiteral("m.保留-")).isEmpty()) {
            EXPECT_TRUE(logged.contains(QStringLiteral("无法检查它是否完好")) ||
                        logged.contains(QStringLiteral("比 m.QMF 新")))
                << logged.toStdString();
        }
    }
    vt::gSysPath.ErrLog = logBefore;
}

// A broken file kept aside takes a name whose logs are free too: an earlier
// kept file keeps its own write-ahead log, and the new one gets its own.
TEST(FileHelpers, AFileKeptAsideTakesNoEarlierKeptFilesLog)
{
    test::TempApp app; // the log
    QTemporaryDir dir;
    const QString d = dir.path() + QLatin1Char('/');
    makeFile(d + "m.QMF", "zeros");
    makeFile(d + "m.QMF-wal", "the new log");
    makeFile(d + "m.QMF.替换前", "ok old");
    // Kept at an earlier start, in this very second or the next ones: only its log is left beside.
    const QDateTime now = QDateTime::currentDateTime();
    QStringList earlier;
    for (int s = 0; s < 3; ++s) {
        earlier << d + QStringLiteral("m.损坏-") + now.addSecs(s).toString(QStringLiteral("yyyyMMddhhmmss")) +
                       QStringLiteral(".QMF-wal");
        makeFile(earlier.last(), "an earlier log");
    }
    const SoundnessCheck byBytes = [](const QString& file, QString*) {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) && f.read(2) == "ok" ? DbSoundness::Sound : DbSoundness::Broken;
    };
    EXPECT_EQ(RecoverReplacedFiles(d, byBytes), 1);
    for (const QString& log : earlier) {
        QFile f(log);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << log.toStdString();
        EXPECT_EQ(f.readAll(), "an earlier log");
    }
    const QStringList kept = QDir(d).entryList({QStringLiteral("m.损坏-*-2.QMF*")}, QDir::Files, QDir::Name);
    ASSERT_EQ(kept.size(), 2) << QDir(d).entryList().join(' ').toStdString();
    QFile keptLog(d + kept[1]);
    ASSERT_TRUE(kept[1].endsWith(QStringLiteral("-wal")) && keptLog.open(QIODevice::ReadOnly));
    EXPECT_EQ(keptLog.readAll(), "the new log");
}

// A copy that could not be checked (unreadable, read-only, in use) is said
// as such, never called broken, and always said: also the system
// database's, which holds no header that could be read.
TEST(FileHelpers, ACopyThatCouldNotBeCheckedIsSaidAsSuch)
{
    test::TempApp app; // the log
    QTemporaryDir dir;
    const QString d = dir.path() + QLatin1Char('/');
    makeFile(d + "SysDB.mdb.替换前", "?? unreadable");
    makeFile(d + "m.QMF.替换前", "?? read-only");
    makeFile(d + "m.QMF.替换前-2", "cut short");
    const SoundnessCheck byBytes = [](const QString& file, QString* why) {
        QFile f(file);
        const QByteArray bytes = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        const bool unknown = bytes.startsWith("??");
        *why = QString::fromUtf8(unknown ? bytes.mid(3) : bytes);
        return unknown ? DbSoundness::Unknown : DbSoundness::Broken;
    };
    EXPECT_EQ(RecoverReplacedFiles(d, byBytes, QStringLiteral("SysDB.mdb")), 0);
    EXPECT_EQ(RecoverReplacedFiles(d, byBytes), 0);
    EXPECT_EQ(QDir(d).entryList(QDir::Files).size(), 3);
    QFile log(gSysPath.ErrLog);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString logged = QString::fromUtf8(log.readAll());
    for (const QString& line :
         {QStringLiteral("SysDB.mdb 不在了，SysDB.mdb.替换前（unreadable） 无法检查是否完好，均保留未动"),
          QStringLiteral("m.QMF 不在了，它旁边的 m.QMF.替换前-2（cut short） 不是完好的数据库，"
                         "m.QMF.替换前（read-only） 无法检查是否完好，均保留未动")})
        EXPECT_TRUE(logged.contains(line)) << line.toStdString() << "\n" << logged.toStdString();
}

// Copies a replacement left in a folder the program may not write (a
// read-only mount, a folder of mode 0555 to the operator's user) can be
// neither put back nor kept aside nor removed: the log says the folder is
// read-only, and calls no copy broken.
TEST(FileHelpers, CopiesInAReadOnlyFolderAreSaidToBeThere)
{
    test::TempApp app;
    QTemporaryDir dir;
    ASSERT_TRUE(QFile::setPermissions(dir.path(), QFileDevice::Permissions(0x7755)));
    const QString d = dir.path() + QStringLiteral("/MeetFile/");
    const QString logs = dir.path() + QStringLiteral("/log/");
    ASSERT_TRUE(QDir().mkpath(d) && QDir().mkpath(logs));
    ASSERT_TRUE(QFile::setPermissions(logs, QFileDevice::Permissions(0x7777)));
    makeFile(d + "m.QMF.替换前", "ok old");
    makeFile(d + "m.QMF.替换前-2", "ok newer");
    ASSERT_TRUE(QFile::setPermissions(d, QFileDevice::Permissions(0x5555)));
    const QString logBefore = gSysPath.ErrLog;
    gSysPath.ErrLog = logs + QStringLiteral("System.elg");
    const SoundnessCheck byBytes = [](const QString& file, QString*) {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) && f.read(2) == "ok" ? DbSoundness::Sound : DbSoundness::Unknown;
    };
    {
        test::AsAnotherUser user;
        ASSERT_TRUE(user.ok());
        EXPECT_EQ(RecoverReplacedFiles(d, byBytes), 0);
    }
    gSysPath.ErrLog = logBefore;
    ASSERT_TRUE(QFile::setPermissions(d, QFileDevice::Permissions(0x7755)));
    EXPECT_EQ(QDir(d).entryList(QDir::Files, QDir::Name), (QStringList{"m.QMF.替换前", "m.QMF.替换前-2"}));
    QFile log(logs + QStringLiteral("System.elg"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString logged = QString::fromUtf8(log.readAll());
    EXPECT_TRUE(logged.contains(QStringLiteral("m.QMF 所在的文件夹是只读的（")) &&
                logged.contains(QStringLiteral("上次替换它时留下的 m.QMF.替换前、m.QMF.替换前-2 无法检查，"
                                               "也无法放回或删除，均保留未动")))
        << logged.toStdString();
    EXPECT_FALSE(logged.contains(QStringLiteral("不是完好的数据库"))) << logged.toStdString();
}

// A whole-file write stopped midway leaves its temporary file only under a
// name marked as the program's (".<name>.<six>.vtsave"): start-up removes
// those beside the program's own files, and nothing else: a user's
// "Vote.ini.OldSet" and the unmarked names earlier versions left stay.
TEST(FileHelpers, WhatASaveStoppedMidwayLeftGoesAtStartUp)
{
    QTemporaryDir dir;
    test::TempApp app; // the log
    const QString folder = dir.filePath(QStringLiteral("SysData"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QStringList kept{"Vote.ini",
                           "Vote.ini.backup",
                           "Vote.ini.OldSet",
                           "Vote.ini.bakNew",
                           "Vote.ini.myCopy",
                           "Vote.ini.AbCdEf",
                           "Vote.ini.copying",
                           "Vote.ini.Ab12Cd.vtsave",
                           ".Vote.ini.Ab12C.vtsave",
                           ".Vote.ini.Ab12Cd.vtsave.x",
                           "Other.ini",
                           ".Other.ini.AbCdEf.vtsave",
                           "Election.ini"};
    const QStringList removed{".Vote.ini.AbCdEf.vtsave", ".Vote.ini.q1W2e3.vtsave",
                              ".Election.ini.ZZzzQq.vtsave"};
    for (const QString& name : kept + removed)
        makeFile(folder + QLatin1Char('/') + name, "x");
    EXPECT_EQ(
        RemoveSaveLeftovers({folder + QStringLiteral("/Vote.ini"), folder + QStringLiteral("/Election.ini"),
                             folder + QStringLiteral("/Missing.ini")}),
        int(removed.size()));
    QStringList left = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    QStringList want = kept;
    left.sort();
    want.sort();
    EXPECT_EQ(left, want);
}

namespace {
const char* const kWriterChildEnv = "VT_WHOLE_WRITER_FOLDER";
const QByteArray kFirst(700 * 1024, 'a');
const QByteArray kSecond(900 * 1024, 'b');
} // namespace

// A write of the settings killed at any moment (SIGKILL to a child process
// that rewrites Vote.ini without a pause) leaves Vote.ini whole, the one
// content or the other, and nothing beside it but leftovers under the
// program's marked name, which the next start removes.
TEST(FileHelpers, AWriteKilledAtAnyMomentLeavesTheFileWholeAndOnlyMarkedLeftovers)
{
    test::TempApp app; // the log
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("Vote.ini"));
    QStringList marked;
    for (int round = 0; round < 20; ++round) {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kWriterChildEnv), dir.path());
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=FileHelpersChild.*")});
        QByteArray out;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                out += child.readAllStandardOutput();
                return out.contains("WRITING") || child.state() == QProcess::NotRunning;
            },
            30000));
        ASSERT_TRUE(out.contains("WRITING")) << out.toStdString();
        // The moment of the kill moves through the writes: up to two of them.
        QThread::usleep(QRandomGenerator::global()->bounded(20000));
        ::kill(pid_t(child.processId()), SIGKILL);
        ASSERT_TRUE(child.waitForFinished(20000));
        QFile f(ini);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray now = f.readAll();
        EXPECT_TRUE(now == kFirst || now == kSecond) << "round " << round << ": " << now.size() << " bytes";
        for (const QString& name : QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System)) {
            if (name == QLatin1String("Vote.ini"))
                continue;
            EXPECT_EQ(SaveLeftoverOf(name), QStringLiteral("Vote.ini")) << name.toStdString();
            marked << name;
        }
    }
    RemoveSaveLeftovers({ini});
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{"Vote.ini"});
    std::cout << marked.size() << " marked leftovers seen and removed\n";
}

TEST(FileHelpersChild, RewritesVoteIniUntilKilled)
{
    const QString folder = qEnvironmentVariable(kWriterChildEnv);
    if (folder.isEmpty())
        GTEST_SKIP() << "runs in a child process";
    const QString ini = folder + QStringLiteral("/Vote.ini");
    QString why;
    ASSERT_TRUE(SaveFileWhole(ini, kFirst, &why)) << why.toStdString();
    std::cout << "WRITING" << std::endl;
    for (int i = 0;; ++i)
        ASSERT_TRUE(SaveFileWhole(ini, i % 2 ? kFirst : kSecond, &why)) << why.toStdString();
}

// A disk that takes only part of a small file (here a file size limit under
// the new file's size, which a buffered write meets only as the file is put
// in place) leaves each writer's old file whole and nothing beside it: the
// write fails, with why where the writer tells it. Once the disk takes it,
// the same write replaces the file.
TEST(FileHelpers, AFileTheDiskDoesNotTakeWholeLeavesTheOldOneWhole)
{
    test::TempApp app;
    QTemporaryDir dir;
    const QByteArray old(5000, 'o');
    const QByteArray fresh(8000, 'n');
    const QString source = dir.filePath(QStringLiteral("source.bin"));
    makeFile(source, fresh);
    QImage picture(48, 48, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    struct Writer {
        const char* file;
        bool tellsWhy;
        std::function<bool(const QString&, QString*)> write;
    };
    const Writer writers[] = {
        {"whole.bin", true, [&](const QString& p, QString* why) { return SaveFileWhole(p, fresh, why); }},
        {"copy.ini", false, [&](const QString& p, QString*) { return CopyFileTo(source, p); }},
        {"Vote.ini", true,
         [&](const QString& p, QString* why) {
             return IniFile::write(p, QStringLiteral("syspar"), QStringLiteral("meetfile"),
                                   QString::fromLatin1(fresh), why);
         }},
        {"签到报表.docx", true,
         [&](const QString& p, QString* why) { return OoxmlPackage::writeFile(p, fresh, why); }},
        {"picture.bmp", false, [&](const QString& p, QString*) { return SavePicToFile(picture, p, 90); }},
    };
    for (const Writer& w : writers) {
        SCOPED_TRACE(w.file);
        const QString path = dir.filePath(QString::fromUtf8(w.file));
        makeFile(path, old);
        QString why;
        bool written = true;
        {
            test::FileSizeLimit full(4096);
            ASSERT_TRUE(full.ok());
            written = w.write(path, &why);
        }
        EXPECT_FALSE(written);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), old);
        f.close();
        // Part of the bytes taken and no more: as the disk fills.
        if (w.tellsWhy) {
            EXPECT_TRUE(why.endsWith(QStringLiteral("磁盘空间不足"))) << why.toStdString();
        }
        QStringList left = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
        left.removeAll(QStringLiteral("source.bin"));
        EXPECT_EQ(left.filter(QString::fromUtf8(w.file)), QStringList{QString::fromUtf8(w.file)});
        ASSERT_TRUE(w.write(path, &why)) << why.toStdString();
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_GT(f.size(), 4096);
    }
    // Nothing but the files themselves.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), std::size(writers) + 1);
}
