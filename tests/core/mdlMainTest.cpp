#include "core/mdlMain.h"

#include "common/TestSupport.h"
#include "core/FormIdx.h"
#include "core/MsgBox.h"
#include "core/SysPar.h"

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
#include <vector>

using namespace vt;

namespace {

class ExitSystemTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        gExitSteps = {};
        gSysPar = SysParType{};
    }
    void TearDown() override
    {
        gExitSteps = {};
        gSysPar = SysParType{};
    }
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

TEST_F(ExitSystemTest, EveryStepRunsInOrderEvenWhenOneFails)
{
    gSysPar.playsound = 1;
    gExitSteps.unloadAllForms = step("forms", true);
    gExitSteps.releaseAllSound = step("sound", true);
    gExitSteps.closeMeetingDb = step("meeting", true);
    gExitSteps.closeSystemDb = step("system", true);
    gExitSteps.endProcess = step("end");
    ExitSystem();
    EXPECT_EQ(order, (std::vector<std::string>{"forms", "sound", "meeting", "system", "end"}));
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
