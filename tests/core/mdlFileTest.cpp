#include "core/mdlFile.h"

#include "common/TestSupport.h"
#include "core/IniFile.h"
#include "core/PicFile.h"
#include "core/SysPar.h"
#include "core/office/OoxmlPackage.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

using namespace vt;

namespace {

void makeFile(const QString& path, const QByteArray& data)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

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

    makeFile(d + "/a/1.txt", "1");
    makeFile(d + "/a/2.txt", "2");
    KillFolderFiles(d + "/a");
    EXPECT_TRUE(QDir(d + "/a").entryList(QDir::Files).isEmpty());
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
    for (const char* n : {"/m.QMF", "/m.QMF-wal", "/m.QMF-shm", "/s.mdb", "/s.mdb-journal", "/other.txt"})
        makeFile(d + n, "x");
    ASSERT_TRUE(QFile::link(d + "/m.QMF", d + "/link.QMF"));
    int meeting = 0, system = 0;
    RegisterOpenDatabase(&meeting, d + "/m.QMF", true);
    RegisterOpenDatabase(&system, d + "/sub/../s.mdb", false);
    struct Case {
        const char* name;
        OpenDatabaseUse use;
    } cases[] = {{"/m.QMF", OpenDatabaseUse::MeetingFile},   {"/link.QMF", OpenDatabaseUse::MeetingFile},
                 {"/./m.QMF", OpenDatabaseUse::MeetingFile}, {"/m.QMF-wal", OpenDatabaseUse::Other},
                 {"/m.QMF-shm", OpenDatabaseUse::Other},     {"/m.QMF-journal", OpenDatabaseUse::Other},
                 {"/s.mdb", OpenDatabaseUse::Other},         {"/s.mdb-journal", OpenDatabaseUse::Other},
                 {"/other.txt", OpenDatabaseUse::None},      {"/m.QMF2", OpenDatabaseUse::None}};
    for (const Case& c : cases)
        EXPECT_EQ(UseOfOpenDatabase(d + c.name), c.use) << c.name;
    KillFolderFiles(d);
    EXPECT_EQ(QDir(d).entryList(QDir::Files, QDir::Name),
              (QStringList{"link.QMF", "m.QMF", "m.QMF-shm", "m.QMF-wal", "s.mdb", "s.mdb-journal"}));
    UnregisterOpenDatabase(&meeting);
    UnregisterOpenDatabase(&system);
    EXPECT_EQ(UseOfOpenDatabase(d + "/m.QMF"), OpenDatabaseUse::None);
    KillFolderFiles(d);
    EXPECT_TRUE(QDir(d).entryList(QDir::Files).isEmpty());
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
        {"the newest copy broken: the newest sound one goes back",
         {{"m.QMF.替换前", "ok older", 60},
          {"m.QMF.替换前-2", "zeroed", 0},
          {"m.QMF.替换前-3", "ok oldest", 120}},
         {{"m.QMF", "ok older"}},
         1},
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
    static const QRegularExpression stamp(QStringLiteral("\\.损坏-[0-9]{14}"));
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
            got << fi.fileName().replace(stamp, QStringLiteral(".损坏-T")) + QLatin1Char('=') +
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
        EXPECT_EQ(logged.count(QStringLiteral("已另存为 m.损坏-")),
                  got.filter(QStringLiteral("m.损坏-T.QMF=")).size())
            << logged.toStdString();
    }
    vt::gSysPath.ErrLog = logBefore;
}

// A save stopped midway leaves the complete new copy under "<name>.XXXXXX"
// (six letters) or a copy under "<name>.copying": start-up removes them
// beside the program's own files only, and leaves a name a user gave.
TEST(FileHelpers, WhatASaveStoppedMidwayLeftGoesAtStartUp)
{
    QTemporaryDir dir;
    test::TempApp app; // the log
    const QString folder = dir.filePath(QStringLiteral("SysData"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QStringList kept{"Vote.ini",          "Vote.ini.backup",  "Vote.ini.Backup", "Vote.ini.BACKUP",
                           "Vote.ini.abc123",   "Vote.ini.AbCdEfG", "Other.ini",       "Other.ini.AbCdEf",
                           "Other.ini.copying", "Election.ini"};
    const QStringList removed{"Vote.ini.AbCdEf", "Vote.ini.qWeRtY", "Vote.ini.copying", "Election.ini.ZZzzQq",
                              "Election.ini.copying"};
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
