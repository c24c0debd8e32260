#include "core/mdlMain.h"

#include "common/TestSupport.h"
#include "core/FormIdx.h"
#include "core/MsgBox.h"
#include "core/SysPar.h"
#include "core/mdlFile.h"
#include "core/mdlSys.h"
#include "data/SqliteDb.h"
#include "data/mdlDb.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <algorithm>
#include <gtest/gtest.h>
#include <map>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <utility>
#include <vector>

using namespace vt;

namespace {

class ExitSystemTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        gExitSteps = {};
        kept_ = std::exchange(gExitDataKept, {});
        gSysPar = SysParType{};
    }
    void TearDown() override
    {
        gExitSteps = {};
        gExitDataKept = kept_;
        gSysPar = SysParType{};
    }
    std::function<void()> kept_;
    std::vector<std::string> order;
    std::function<void()> step(const char* name, bool fail = false)
    {
        return [this, name, fail] {
            order.push_back(name);
            if (fail)
                throw std::runtime_error(name);
        };
    }
};

} // namespace

// The steps that keep data come before those that need the display, which
// may never finish (a display that no longer answers); the point between
// them is told. What the screens keep without asking is written first, while
// the databases are open.
TEST_F(ExitSystemTest, EveryStepRunsInOrderEvenWhenOneFails)
{
    gSysPar.playsound = 1;
    gExitSteps.keepScreens = step("keeps", true);
    gExitSteps.unloadAllForms = step("forms", true);
    gExitSteps.releaseAllSound = step("sound", true);
    gExitSteps.closeMeetingDb = step("meeting", true);
    gExitSteps.closeSystemDb = step("system", true);
    gExitSteps.endProcess = step("end");
    gExitDataKept = step("kept", true);
    ExitSystem();
    EXPECT_EQ(order,
              (std::vector<std::string>{"keeps", "meeting", "system", "kept", "forms", "sound", "end"}));
}

TEST_F(ExitSystemTest, SoundsOffLeaveTheSoundDeviceAlone)
{
    for (int16_t playsound : {0, 2}) {
        order.clear();
        gSysPar.playsound = playsound;
        gExitSteps.unloadAllForms = step("forms");
        gExitSteps.releaseAllSound = step("sound");
        gExitSteps.endProcess = step("end"); // unset database steps are skipped
        ExitSystem();
        EXPECT_EQ(order, (std::vector<std::string>{"forms", "end"})) << playsound;
    }
}

TEST(CheckOffice, BuiltInWritersNeverAsk)
{
    test::Boxes().clear();
    EXPECT_TRUE(CheckOffice());
    EXPECT_TRUE(test::Boxes().boxes.empty());
}

TEST(CheckOffice, MissingKindsAreNamedAccessExcelWord)
{
    struct Case {
        std::vector<int> missing;
        int answer;
        QString firstLine;
        bool result;
    };
    const Case cases[] = {
        {{1}, vbNo, "请确认系统已安装Office的Excel", false},
        {{0, 2}, vbYes, "请确认系统已安装Office的Access、Word", true},
        {{0, 1, 2}, vbYes, "请确认系统已安装Office的Access、Excel、Word", true},
    };
    for (const Case& c : cases) {
        test::Boxes().clear();
        test::Boxes().answers.push_back(c.answer);
        const auto installed = [&](int kind) {
            return std::find(c.missing.begin(), c.missing.end(), kind) == c.missing.end();
        };
        EXPECT_EQ(CheckOffice(installed), c.result);
        ASSERT_EQ(test::Boxes().boxes.size(), 1u);
        const MsgBoxRequest& box = test::Boxes().boxes[0];
        EXPECT_EQ(box.title, QStringLiteral("提示"));
        EXPECT_EQ(box.style, vbYesNo | vbQuestion);
        EXPECT_EQ(box.text, c.firstLine + "\r\n如未安装以上Office组件则系统不能正常运行!\r\n是否继续运行?");
    }
}

TEST(ScreenMode, ControlModeAndChairmanScreen)
{
    int calls = 0;
    gRunSendChairmanScreen = [&](int eRunfrm, bool result) {
        ++calls;
        EXPECT_EQ(eRunfrm, 3);
        EXPECT_TRUE(result);
    };
    for (int32_t control : {0, 1, 2, -1}) {
        gSysPar.control = control;
        EXPECT_EQ(IsControlMode(), control == 1) << control;
        RequestChairmanScreen(3, true);
    }
    EXPECT_EQ(calls, 1);
    gRunSendChairmanScreen = nullptr;
    gSysPar = SysParType{};
}

TEST(StartUp, MainLoadsSettingsAndMarksTheLoginScreen)
{
    test::TempApp app;
    gCurFormIdx = 0;
    gbInIDE = true;
    ASSERT_TRUE(Main(app.root()));
    EXPECT_EQ(gCurFormIdx, 100);
    EXPECT_EQ(gPrevFormIdx, 0);
    EXPECT_FALSE(gbInIDE);
    EXPECT_EQ(gSysPath.AppPath, app.root());
    EXPECT_GT(gSysPar.resultpageline, 0);
    // The same folder is now held by this process.
    SingleInstance second(app.root());
    EXPECT_FALSE(second.acquire());
}

// The backup machine stopped between the two renames of a swap of its system
// database and of its meeting file: neither lies under its own name. The
// next start finds both where they belong, without a box.
TEST(StartUp, MainPutsBackDatabasesThatAReplacementLeftAside)
{
    test::TempApp app;
    test::Boxes().clear();
    BuildSysPath(app.root());
    const QString sysDb = gSysPath.SysDB;
    const QString meeting = test::NewMeetingFile(QStringLiteral("会议.QMF"));
    ASSERT_FALSE(meeting.isEmpty());
    QFile f(sysDb);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray sysBytes = f.readAll();
    f.close();
    ASSERT_TRUE(QFile::rename(sysDb, sysDb + QStringLiteral(".替换前")));
    ASSERT_TRUE(QFile::rename(meeting, meeting + QStringLiteral(".替换前-2")));
    ASSERT_TRUE(Main(app.root()));
    EXPECT_TRUE(test::Boxes().boxes.empty());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), sysBytes);
    EXPECT_TRUE(QFileInfo(meeting).isFile());
    EXPECT_TRUE(QDir(gSysPath.SysData).entryList({QStringLiteral("*替换前*")}).isEmpty());
    EXPECT_TRUE(QDir(gSysPath.MeetFile).entryList({QStringLiteral("*替换前*")}).isEmpty());
}

namespace {
QByteArray FileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
}

bool PutBytes(const QString& path, const QByteArray& bytes, int secondsAgo = 0)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size() &&
           f.setFileTime(QDateTime::currentDateTime().addSecs(-secondsAgo),
                         QFileDevice::FileModificationTime);
}

// The one file of the folder whose name matches, "" for none or several.
QString OnlyMatch(const QString& folder, const QString& pattern)
{
    const QStringList names = QDir(folder).entryList({pattern}, QDir::Files);
    return names.size() == 1 ? folder + names[0] : QString();
}
} // namespace

// Start-up after replacements stopped midway, with what a disk fault or an
// older program left: the system database and a meeting file broken in their
// places (zeros, cut to 4 KB) beside a sound copy; a meeting file gone with
// three copies left, the newest zeroed; a user's files of the same endings;
// what saves stopped midway left. Every place gets the newest copy that opens
// as a sound database; a broken file, and the zeroed copy, are kept beside it
// and said in the log; the older sound copy goes; the user's files and names
// stay, also those that earlier versions took for a save's leftovers.
TEST(StartUp, MainPutsTheNewestSoundCopyInABrokenPlaceAndKeepsTheBrokenFile)
{
    test::TempApp app;
    test::Boxes().clear();
    BuildSysPath(app.root());
    const QString sysDb = gSysPath.SysDB;
    const QByteArray sysBytes = FileBytes(sysDb);
    ASSERT_TRUE(QFile::copy(sysDb, sysDb + QStringLiteral(".替换前")));
    ASSERT_TRUE(PutBytes(sysDb, QByteArray(sysBytes.size(), '\0')));

    const QString cut = test::NewMeetingFile(QStringLiteral("截断.QMF"));
    ASSERT_FALSE(cut.isEmpty());
    const QByteArray cutBytes = FileBytes(cut);
    ASSERT_GT(cutBytes.size(), 4096);
    ASSERT_TRUE(QFile::copy(cut, cut + QStringLiteral(".替换前")));
    ASSERT_TRUE(QFile::resize(cut, 4096));

    const QString gone = test::NewMeetingFile(QStringLiteral("多份.QMF"));
    ASSERT_FALSE(gone.isEmpty());
    const QByteArray oldest = FileBytes(gone);
    ASSERT_EQ(test::Rows(gone, QStringLiteral("Select count(*) From T_YA")), QStringList{"0"});
    {
        SqliteDb db;
        ASSERT_TRUE(db.open(gone, SqliteDb::Mode::System));
        ASSERT_EQ(db.execute(QStringLiteral("Insert Into T_YA(ya_name, ya_no) Values('较新', 1)")), 1);
    }
    const QByteArray newerSound = FileBytes(gone);
    ASSERT_TRUE(QFile::remove(gone));
    ASSERT_TRUE(PutBytes(gone + QStringLiteral(".替换前"), newerSound, 60));
    ASSERT_TRUE(PutBytes(gone + QStringLiteral(".替换前-2"), QByteArray(newerSound.size(), '\0'), 0));
    ASSERT_TRUE(PutBytes(gone + QStringLiteral(".替换前-3"), oldest, 120));

    const QString meetFolder = gSysPath.MeetFile;
    const std::map<QString, QByteArray> users{
        {meetFolder + QStringLiteral("议程备注.txt"), "notes"},
        {meetFolder + QStringLiteral("议程备注.txt.替换前"), "older notes"},
        {meetFolder + QStringLiteral("会议纪要.替换前"), "minutes"},
        {gSysPath.VoteIni + QStringLiteral(".backup"), "[syspar]"},
        {gSysPath.VoteIni + QStringLiteral(".OldSet"), "[syspar] old"},
        {gSysPath.VoteIni + QStringLiteral(".bakNew"), "[syspar] new"},
        {gSysPath.VoteIni + QStringLiteral(".myCopy"), "[syspar] mine"},
        {gSysPath.VoteIni + QStringLiteral(".QxWvEr"), "[syspar] an earlier version's"},
        {gSysPath.FlashRecordFile + QStringLiteral("Election.ini.copying"), "an earlier version's"},
    };
    for (const auto& [path, bytes] : users)
        ASSERT_TRUE(PutBytes(path, bytes));
    const QStringList leftovers{SaveLeftoverName(gSysPath.VoteIni, QStringLiteral("QxWvEr")),
                                SaveLeftoverName(gSysPath.FlashRecordFile + QStringLiteral("Election.ini"),
                                                 QStringLiteral("a1B2c3"))};
    for (const QString& path : leftovers)
        ASSERT_TRUE(PutBytes(path, "part"));

    ASSERT_TRUE(Main(app.root()));

    EXPECT_TRUE(test::Boxes().boxes.empty());
    EXPECT_EQ(FileBytes(sysDb), sysBytes);
    EXPECT_EQ(FileBytes(OnlyMatch(gSysPath.SysData, QStringLiteral("SysDB.损坏-*.mdb"))),
              QByteArray(sysBytes.size(), '\0'));
    EXPECT_EQ(FileBytes(cut), cutBytes);
    EXPECT_EQ(FileBytes(OnlyMatch(meetFolder, QStringLiteral("截断.损坏-*.QMF"))).size(), 4096);
    EXPECT_EQ(test::Rows(gone, QStringLiteral("Select ya_name From T_YA")), QStringList{"较新"});
    EXPECT_EQ(FileBytes(OnlyMatch(meetFolder, QStringLiteral("多份.损坏-*.QMF"))),
              QByteArray(newerSound.size(), '\0'));
    EXPECT_TRUE(QDir(gSysPath.SysData).entryList({QStringLiteral("*替换前*")}).isEmpty());
    EXPECT_EQ(QDir(meetFolder).entryList({QStringLiteral("*替换前*")}, QDir::Files, QDir::Name),
              (QStringList{QStringLiteral("会议纪要.替换前"), QStringLiteral("议程备注.txt.替换前")}));
    for (const auto& [path, bytes] : users)
        EXPECT_EQ(FileBytes(path), bytes) << path.toStdString();
    for (const QString& path : leftovers)
        EXPECT_FALSE(QFileInfo::exists(path)) << path.toStdString();
    QFile log(gSysPath.ErrLog);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString logged = QString::fromUtf8(log.readAll());
    for (const QString& line :
         {QStringLiteral("已从 SysDB.mdb.替换前 放回；原来的文件不是完好的数据库"),
          QStringLiteral("已从 截断.QMF.替换前 放回；原来的文件不是完好的数据库"),
          QStringLiteral("多份.QMF 时程序中断，已从 多份.QMF.替换前 放回"),
          QStringLiteral("多份.QMF 时留下的 多份.QMF.替换前-2 未删除（它不是完好的数据库"),
          QStringLiteral("多份.QMF 时留下的 多份.QMF.替换前-3"), QStringLiteral("正在删除上次保存")})
        EXPECT_TRUE(logged.contains(line)) << line.toStdString() << "\n" << logged.toStdString();
}

// Exports, photos and the pictures and files the link brings are written
// whole too: what a write killed midway left in those folders of the program
// (a hidden ".….docx.<six>.vtsave" in Export, a received photo's in a
// sub-folder of photo) goes at the next start, each said in the log; a
// user's files of names like them stay, and nothing is said of them.
TEST(StartUp, MainRemovesMarkedLeftoversOfExportsPhotosAndReceivedFiles)
{
    test::TempApp app;
    test::Boxes().clear();
    BuildSysPath(app.root());
    const QStringList leftovers{
        SaveLeftoverName(gSysPath.Export + QStringLiteral("签到报表 2026-12-12 0930.docx"), QStringLiteral("Ab12Cd")),
        SaveLeftoverName(gSysPath.Export + QStringLiteral("工作簿 2026-12-12 0931.xlsx"), QStringLiteral("q1W2e3")),
        SaveLeftoverName(gSysPath.Photo + QStringLiteral("2026/张三.jpg"), QStringLiteral("ZZzzQq")),
        SaveLeftoverName(gSysPath.Photo + QStringLiteral("李四.jpg"), QStringLiteral("a1a1a1")),
        SaveLeftoverName(gSysPath.ShowFile + QStringLiteral("开幕.ppt"), QStringLiteral("b2b2b2")),
        SaveLeftoverName(gSysPath.VotePic + QStringLiteral("背景.jpg"), QStringLiteral("c3c3c3")),
        SaveLeftoverName(gSysPath.SysPic + QStringLiteral("会场.jpg"), QStringLiteral("d4d4d4"))};
    const QStringList users{gSysPath.Export + QStringLiteral("签到报表 2026-12-12 0930.docx"),
                            gSysPath.Export + QStringLiteral(".签到报表.docx.backup"),
                            gSysPath.Export + QStringLiteral(".签到报表.docx.Ab12C.vtsave"),
                            gSysPath.Export + QStringLiteral("签到报表.docx.Ab12Cd.vtsave"),
                            gSysPath.Export + QStringLiteral("20241201.jpg"),
                            gSysPath.Photo + QStringLiteral("2026/.张三.jpg.swp"),
                            gSysPath.Photo + QStringLiteral("recv-王五.jpg")};
    for (const QString& path : leftovers + users)
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()) && PutBytes(path, "x")) << path.toStdString();

    ASSERT_TRUE(Main(app.root()));

    for (const QString& path : leftovers)
        EXPECT_FALSE(QFileInfo::exists(path)) << path.toStdString();
    for (const QString& path : users)
        EXPECT_TRUE(QFileInfo::exists(path)) << path.toStdString();
    QFile log(gSysPath.ErrLog);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString logged = QString::fromUtf8(log.readAll());
    for (const QString& path : leftovers) {
        const QFileInfo fi(path);
        const QString line = QStringLiteral("正在删除 %1 中上次保存 %2 时中断留下的 %3")
                                 .arg(QDir::toNativeSeparators(fi.absolutePath()),
                                      SaveLeftoverOf(fi.fileName()), fi.fileName());
        EXPECT_TRUE(logged.contains(line)) << line.toStdString() << "\n" << logged.toStdString();
    }
    for (const QString& path : users)
        EXPECT_FALSE(logged.contains(QStringLiteral("留下的 ") + QFileInfo(path).fileName() + QStringLiteral(" ")))
            << path.toStdString();
    EXPECT_TRUE(test::Boxes().boxes.empty());
}

// Start-up where the program (an operator's user, not root) cannot read
// copies that a replacement left: a newer sound copy of a broken meeting file
// (mode 000, two results in it) and the one copy of a missing system
// database. The older sound copy goes back; the newer one is kept aside as
// one that could not be checked, never deleted; the system database's copy
// stays and the log names it.
TEST(StartUp, ACopyTheCheckCannotReadIsKeptAndSaid)
{
    test::TempApp app;
    test::Boxes().clear();
    BuildSysPath(app.root());
    ASSERT_TRUE(test::AsAnotherUser().ok()) << "the file-system user cannot be changed here";
    const QString meeting = test::NewMeetingFile(QStringLiteral("会议.QMF"));
    ASSERT_FALSE(meeting.isEmpty());
    const QByteArray older = FileBytes(meeting);
    {
        SqliteDb db;
        ASSERT_TRUE(db.open(meeting, SqliteDb::Mode::System));
        ASSERT_EQ(
            db.execute(QStringLiteral("Insert Into T_YA(ya_name, ya_no, ya_result) Values('一', 1, '3|0|0'), "
                                      "('二', 2, '2|1|0')")),
            2);
    }
    const QByteArray newer = FileBytes(meeting);
    ASSERT_TRUE(PutBytes(meeting + QStringLiteral(".替换前"), older, 60));
    ASSERT_TRUE(PutBytes(meeting + QStringLiteral(".替换前-2"), newer, 0));
    ASSERT_TRUE(PutBytes(meeting, QByteArray(newer.size(), '\0'), 0));
    const QString sysDb = gSysPath.SysDB;
    ASSERT_TRUE(QFile::rename(sysDb, sysDb + QStringLiteral(".替换前")));
    for (const QString& unreadable :
         {meeting + QStringLiteral(".替换前-2"), sysDb + QStringLiteral(".替换前")})
        ASSERT_TRUE(QFile::setPermissions(unreadable, {}));
    const auto soundness = gDatabaseSoundness;
    gDatabaseSoundness = [](const QString& file, bool isMeeting, QString* why) {
        struct stat st {};
        if (::stat(QFile::encodeName(file).constData(), &st) == 0 && (st.st_mode & 0777) == 0) {
            test::AsAnotherUser user;
            return DatabaseSoundness(file, isMeeting, why);
        }
        return DatabaseSoundness(file, isMeeting, why);
    };

    RecoverInterruptedWrites();

    gDatabaseSoundness = soundness;
    EXPECT_TRUE(test::Boxes().boxes.empty());
    EXPECT_EQ(FileBytes(meeting), older);
    const QString kept = OnlyMatch(gSysPath.MeetFile, QStringLiteral("会议.保留-*.QMF"));
    ASSERT_FALSE(kept.isEmpty()) << QDir(gSysPath.MeetFile).entryList().join(' ').toStdString();
    EXPECT_EQ(FileBytes(kept), newer);
    EXPECT_EQ(FileBytes(OnlyMatch(gSysPath.MeetFile, QStringLiteral("会议.损坏-*.QMF"))),
              QByteArray(newer.size(), '\0'));
    EXPECT_FALSE(QFileInfo::exists(sysDb));
    EXPECT_TRUE(QFileInfo::exists(sysDb + QStringLiteral(".替换前")));
    const QString logged = QString::fromUtf8(FileBytes(gSysPath.ErrLog));
    for (const QString& line :
         {QStringLiteral("会议.QMF 时程序中断，已从 会议.QMF.替换前 放回"),
          QStringLiteral("会议.QMF 时留下的 会议.QMF.替换前-2 未删除（无法检查它是否完好"),
          QStringLiteral("SysDB.mdb 不在了，SysDB.mdb.替换前（"),
          QStringLiteral("无法检查是否完好，均保留未动")})
        EXPECT_TRUE(logged.contains(line)) << line.toStdString() << "\n" << logged.toStdString();
    // The box that ends the start names the copy too: the log is not all the operator sees.
    EXPECT_FALSE(CheckSysRes(app.root()));
    ASSERT_EQ(test::Boxes().boxes.size(), 1u);
    EXPECT_TRUE(test::Boxes().boxes[0].text.contains(
        QStringLiteral("它旁边有上次替换它时留下的 SysDB.mdb.替换前，启动时未能放回，已保留未动")))
        << test::Boxes().boxes[0].text.toStdString();
}

TEST(SingleInstance, OneHolderPerProgramFolder)
{
    QTemporaryDir a, b;
    SingleInstance first(a.path());
    ASSERT_TRUE(first.acquire());
    EXPECT_TRUE(first.acquire()); // asking again keeps it
    SingleInstance again(a.path());
    EXPECT_FALSE(again.acquire());
    SingleInstance other(b.path());
    EXPECT_TRUE(other.acquire()); // another folder runs side by side
    first.release();
    EXPECT_TRUE(again.acquire());
}

namespace {

// Every file under a folder with its size and modification time.
std::map<QString, QString> snapshot(const QString& root)
{
    std::map<QString, QString> out;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo fi = it.fileInfo();
        out[fi.filePath()] =
            QString::number(fi.size()) + "@" + QString::number(fi.lastModified().toMSecsSinceEpoch());
    }
    return out;
}

} // namespace

TEST(SingleInstance, SecondProgramEndsAtOnceAndWritesNothing)
{
    test::TempApp app;
    const QString exe = app.root() + "/vantrelle";
    ASSERT_TRUE(QFile::copy(QStringLiteral(VT_BIN_DIR "/vantrelle"), exe));
    QFile::setPermissions(exe, QFile::permissions(exe) | QFileDevice::ExeOwner);
    const QString lock = InstanceLockPath(app.root());
    QFile::remove(lock);

    QProcess first;
    first.setProgram(exe);
    first.start();
    ASSERT_TRUE(first.waitForStarted(30000));
    // The first start holds the lock once its start-up ran.
    QDeadlineTimer deadline(60000);
    while (!QFileInfo::exists(lock) && first.state() == QProcess::Running && !deadline.hasExpired())
        QThread::msleep(20);
    ASSERT_TRUE(QFileInfo::exists(lock)) << first.readAllStandardError().constData();
    const auto before = snapshot(app.root());

    QProcess second;
    second.setProgram(exe);
    second.start();
    ASSERT_TRUE(second.waitForFinished(60000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(first.state(), QProcess::Running);
    EXPECT_EQ(snapshot(app.root()), before);

    first.kill();
    first.waitForFinished(30000);
    // A lock left by a killed run does not keep the next start out.
    SingleInstance next(app.root());
    EXPECT_TRUE(next.acquire());
    next.release();
}
