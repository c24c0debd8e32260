// The open meeting file keeps its database locks whatever the program does
// around it. Each case runs in a child process (this test program started
// again) that opens a meeting and runs one path: a file dialog listing the
// meeting folder, 另存, the backup push's copies, a file dialog in which the
// operator names the open meeting file. This process then reads the file as
// another program would, the child stores a result, this process must see it,
// and after the child is killed with SIGKILL the file must still hold it.
//
// Why it matters: SQLite's locks are POSIX record locks, dropped when any
// other handle of the file in the same process is closed. An unlocked file
// looks unused to the reader, which folds the write-ahead log into the file
// and deletes it while the child keeps writing into the deleted log.
#include "MeetFileFixture.h"

#include "core/widgets/frmShowCdlg.h"
#include "core/widgets/mdlDialog.h"
#include "data/mdlFlowPar.h"
#include "live/BackupPush.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QImageReader>
#include <QLineEdit>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <iostream>
#include <sqlite3.h>
#include <string>

namespace vt::test {
namespace {

const char* const kCaseEnv = "VT_LOCKS_CHILD_CASE";
const QString kResult = QStringLiteral("187|13|0");

// Reads one value as an outside program does: a plain connection of its own,
// closed again at once (the close is what folds an unlocked log away).
QString OutsideRead(const QString& file, const char* sql)
{
    sqlite3* db = nullptr;
    QString value = QStringLiteral("<cannot open>");
    if (sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) ==
        SQLITE_OK) {
        sqlite3_busy_timeout(db, 5000);
        sqlite3_stmt* st = nullptr;
        value = QStringLiteral("<no row>");
        if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK)
            value = QString::fromUtf8(sqlite3_errmsg(db));
        else if (sqlite3_step(st) == SQLITE_ROW)
            value = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        sqlite3_finalize(st);
    }
    sqlite3_close_v2(db);
    return value;
}

const char* const kStoredResult = "Select ifnull(max(ya_result),'') From T_YA Where ya_name='锁定测试'";

struct LockCase {
    const char* name;
    const char* what;
};

const LockCase kCases[] = {
    {"open-dialog", "打开 lists the meeting folder, cancelled"},
    {"save-dialog", "a save dialog (an export's) lists the meeting folder, cancelled"},
    {"many-dialog", "a dialog of several files lists the meeting folder, cancelled"},
    {"save-as", "另存 through its dialog: the copy is the open meeting"},
    {"backup-push", "the backup push copies the meeting and the system database"},
    {"backup-push-in-temp", "the backup push of a meeting that lies in the folder the push copies into"},
    {"save-as-onto-log", "另存 onto the open meeting's own write-ahead log"},
    {"pick-open-file", "the operator names the open meeting file in a picture dialog"},
};

class MeetFileLocks : public ::testing::TestWithParam<LockCase> {};

TEST_P(MeetFileLocks, AResultStoredAfterThePathReachesOtherReadersAndSurvivesAKill)
{
    const LockCase c = GetParam();
    SCOPED_TRACE(c.what);
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kCaseEnv), QString::fromLatin1(c.name));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=MeetFileLocksChild.*")});
    QByteArray out;
    auto lineWith = [&](const char* word) {
        return QTest::qWaitFor(
                   [&] {
                       out += child.readAllStandardOutput();
                       return out.contains(word) || child.state() == QProcess::NotRunning;
                   },
                   60000) &&
               out.contains(word);
    };
    ASSERT_TRUE(lineWith("READY ")) << out.toStdString();
    const int at = out.indexOf("READY ") + 6;
    const QString file = QString::fromUtf8(out.mid(at, out.indexOf('\n', at) - at));
    ASSERT_TRUE(QFileInfo(file).isFile()) << file.toStdString();

    // Another program looks into the file while the meeting is open.
    EXPECT_EQ(OutsideRead(file, kStoredResult), QString());

    // The program stores a result: every reader sees it ...
    child.write("STORE\n");
    ASSERT_TRUE(lineWith("STORED")) << out.toStdString();
    EXPECT_EQ(OutsideRead(file, kStoredResult), kResult);

    // ... and a crash keeps it.
    child.kill();
    ASSERT_TRUE(child.waitForFinished(20000));
    EXPECT_EQ(OutsideRead(file, kStoredResult), kResult);
    QDir(QFileInfo(file).absolutePath() + QStringLiteral("/../..")).removeRecursively();
}

INSTANTIATE_TEST_SUITE_P(EveryPath, MeetFileLocks, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<LockCase>& i) {
                             std::string n = i.param.name;
                             for (char& ch : n)
                                 if (ch == '-')
                                     ch = '_';
                             return n;
                         });

// ---- the program, run in the child ----

// Drives the next file dialog once its list of the folder is complete: `act`
// gets the dialog and ends it.
void WhenListed(std::function<void(QFileDialog*)> act)
{
    auto* timer = new QTimer(qApp);
    auto seen = std::make_shared<QElapsedTimer>();
    QObject::connect(timer, &QTimer::timeout, timer, [timer, act, seen] {
        auto* dlg = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dlg)
            return;
        if (!seen->isValid())
            seen->start();
        // The folder listed (a filter may hide all of it), then time for the
        // model to take the icons and types of the rows in.
        auto* model = dlg->findChild<QFileSystemModel*>();
        const bool listed = model && model->rowCount(model->index(dlg->directory().absolutePath())) > 0;
        if (seen->elapsed() < (listed ? 1500 : 3000))
            return;
        timer->stop();
        timer->deleteLater();
        act(dlg);
    });
    timer->start(50);
}

// Types the name into the dialog's name box, as the operator does, and accepts.
void TypeAndAccept(QFileDialog* d, const QString& file)
{
    auto* name = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(name, nullptr);
    name->setText(file);
    QMetaObject::invokeMethod(d, "accept");
}

class MeetFileLocksChild : public MeetFileFixture {
protected:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty(kCaseEnv))
            GTEST_SKIP() << "runs in a child process as the program";
        MeetFileFixture::SetUp();
    }
};

TEST_F(MeetFileLocksChild, RunsOnePathThenStoresAResult)
{
    // The parent removes this program folder when it is done.
    ASSERT_TRUE(OpenADOConnSys()); // the system database is open as in the running program
    ASSERT_EQ(gAdoConn->execute(QStringLiteral("Insert Into T_YA(ya_name, ya_no) Values('锁定测试', 1)")), 1);
    const int32_t ya = int32_t(gAdoConn->lastInsertId());
    SetFileDialogHandler(nullptr);
    InstallWidgetDialogs();

    const QString kase = qEnvironmentVariable(kCaseEnv);
    auto cancel = [](QFileDialog* d) { d->reject(); };
    if (kase == QLatin1String("open-dialog")) {
        WhenListed(cancel);
        LoadMeetFile();
    } else if (kase == QLatin1String("save-dialog")) {
        WhenListed(cancel);
        EXPECT_TRUE(frmShowCdlg::ShowSave(QStringLiteral("Excel 文件 (*.xlsx)|*.xlsx"), gSysPath.MeetFile,
                                          QStringLiteral("导出"))
                        .isEmpty());
    } else if (kase == QLatin1String("many-dialog")) {
        WhenListed(cancel);
        EXPECT_TRUE(mdlDialog::ShowOpen(QStringLiteral("所有文件 (*.*)|*.*"), gSysPath.MeetFile,
                                        QStringLiteral("选择"), true, true)
                        .isEmpty());
    } else if (kase == QLatin1String("save-as")) {
        const QString copy = gSysPath.MeetFile + QStringLiteral("另存.QMF");
        WhenListed([copy](QFileDialog* d) { TypeAndAccept(d, copy); });
        SaveMeetFileAs();
        ASSERT_EQ(sPath, copy); // the copy, item included, is the open meeting now
    } else if (kase == QLatin1String("backup-push")) {
        BackupPush::instance()->UploadBackupDB(true);
        BackupPush::instance()->UploadBackupDB(false);
        EXPECT_TRUE(QFileInfo(gSysPath.Temp + QFileInfo(sPath).fileName()).isFile());
    } else if (kase == QLatin1String("backup-push-in-temp")) {
        // A meeting opened from the temporary folder: the push's copy has the same name.
        const QString inTemp = gSysPath.Temp + QStringLiteral("临时.QMF");
        ASSERT_TRUE(gAdoConn->backupTo(inTemp));
        ASSERT_TRUE(OpenMeetFile(inTemp, false, moOpen));
        BackupPush::instance()->UploadBackupDB(false);
    } else if (kase == QLatin1String("save-as-onto-log")) {
        const QString log = sPath + QStringLiteral("-wal");
        ASSERT_TRUE(QFileInfo(log).isFile());
        Boxes().answers = {vbYes}; // replace it
        WhenListed([log](QFileDialog* d) { TypeAndAccept(d, log); });
        SaveMeetFileAs();
    } else if (kase == QLatin1String("pick-open-file")) {
        const QString open = sPath;
        WhenListed([open](QFileDialog* d) { TypeAndAccept(d, open); });
        // As every picture caller does with the chosen file.
        const QString chosen = frmShowCdlg::ShowOpen(QStringLiteral("图片 (*.jpg;*.bmp)|*.jpg;*.bmp"),
                                                     gSysPath.MeetFile, QStringLiteral("加载图片"));
        if (!chosen.isEmpty())
            QImageReader(chosen).read();
    } else {
        FAIL() << "unknown case";
    }
    std::cout << "READY " << sPath.toStdString() << std::endl;

    std::string line;
    ASSERT_TRUE(std::getline(std::cin, line));
    ASSERT_EQ(line, "STORE");
    ASSERT_TRUE(SaveVoteState(ya, 2, kResult, QStringLiteral("2026-12-13  09:00:00")));
    std::cout << "STORED" << std::endl;
    // Held open until the parent kills this process.
    std::getline(std::cin, line);
}

} // namespace
} // namespace vt::test
