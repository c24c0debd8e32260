/*
 * Tests the login screen by driving frmLogin's name box, password field and buttons. Each test
 * adds operator rows through the fixture, types a name and password, and then checks the boxes the
 * fixture recorded and the globals a login sets (gbLoginDone, gOperatorName, gOperatorLevel). It
 * also checks whether frmMain was created. The first call to frmLogin::instance(), through login()
 * or cboName(), is what raises the screen's loading boxes, so several tests clear Boxes() just
 * before it and delete the screen after each case so the next case loads it again.
 */
#include "ShellFixture.h"
#include "core/IniFile.h"
#include "links/sdk/BaseConnection.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace vt::test
{
namespace
{

class Login : public ShellFixture
{
protected:
    frmLogin* login() { return frmLogin::instance(); }
    QComboBox* cboName() { return login()->findChild<QComboBox*>(QStringLiteral("cboName")); }
    QLineEdit* txtPassword() { return login()->findChild<QLineEdit*>(QStringLiteral("txtPassword")); }
    // Shows the screen, types both fields and clicks OK; it returns nothing, so the outcome is
    // read from the globals, the boxes and the screen's state afterwards.
    void TryLogin(const QString& name, const QString& password)
    {
        frmLogin* f = login();
        f->show();
        cboName()->setEditText(name);
        txtPassword()->setText(password);
        QTest::mouseClick(f->findChild<QPushButton*>(QStringLiteral("cmdOK")), Qt::LeftButton);
    }
};

TEST_F(Login, RefusedLoginsNameTheirReasonAndStayOnTheScreen)
{
    // The last argument is 0 for an enabled operator and 1 for a disabled one, as the cases below
    // show; the third is the level.
    AddOperator(QStringLiteral("张三"), QStringLiteral("right"), 2, 0);
    AddOperator(QStringLiteral("停用者"), QStringLiteral("right"), 3, 1);
    const struct {
        const char* name;
        const char* password;
        // An empty string here means no box at all; the loop turns it into an empty list rather
        // than a list holding one empty text.
        const char* box; // "" = no box
    } cases[] = {
        // Disabled comes first, whatever password was typed.
        {"停用者", "wrong", "对不起，此用户已被停止使用"},
        {"停用者", "right", "对不起，此用户已被停止使用"},
        {"张三", "wrong", "用户名或密码不正确，请重试！"},
        {"张三", "Right", "用户名或密码不正确，请重试！"},
        {"李四", "right", "该用户名不存在或已被删除！"},
        {"O'Brien", "x", "该用户名不存在或已被删除！"},
        {"   ", "right", ""},
        {"qadrel", "wrong", "该用户名不存在或已被删除！"},
    };
    // The globals are not reset between cases: a refused login must leave them untouched, so any
    // case that set them would fail this one and every later one.
    for (const auto& c : cases) {
        Boxes().clear();
        TryLogin(QString::fromUtf8(c.name), QString::fromUtf8(c.password));
        const QStringList expected = *c.box ? QStringList{QString::fromUtf8(c.box)} : QStringList();
        EXPECT_EQ(BoxTexts(), expected) << c.name << " / " << c.password;
        // Each refusal clears the password field, whichever box was shown or not shown.
        EXPECT_TRUE(txtPassword()->text().isEmpty()) << c.name;
        EXPECT_FALSE(gbLoginDone) << c.name;
        EXPECT_TRUE(gOperatorName.isEmpty()) << c.name;
        EXPECT_FALSE(frmMain::exists()) << c.name;
    }
    // No exit step ran, so a refusal never takes the ending path.
    EXPECT_TRUE(steps.isEmpty());
}

TEST_F(Login, RightPasswordLogsInWithTheOperatorsLevel)
{
    const struct {
        const char* stored;
        const char* typed;
        int level;
    } cases[] = {{"普通员", "普通员", 1}, {"Alice", "alice", 2}, {"管理员甲", "管理员甲", 3}};
    for (const auto& c : cases)
        AddOperator(QString::fromUtf8(c.stored), QStringLiteral("pw-") + QString::fromUtf8(c.stored), c.level,
                    0);
    for (const auto& c : cases) {
        // Reset before each login so that the checks below show what this login set, not what the
        // previous case left behind.
        gbLoginDone = false;
        gOperatorName.clear();
        gOperatorLevel = 0;
        if (frmMain::exists())
            delete frmMain::instance();
        TryLogin(QString::fromUtf8(c.typed), QStringLiteral("pw-") + QString::fromUtf8(c.stored));
        // frmLogin removes itself with a deferred delete; without this flush, exists() below would
        // still see the old screen.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(gbLoginDone) << c.typed;
        // The name as typed, not as stored.
        EXPECT_EQ(gOperatorName, QString::fromUtf8(c.typed));
        EXPECT_EQ(gOperatorLevel, c.level);
        EXPECT_FALSE(frmLogin::exists()) << c.typed;
        ASSERT_TRUE(frmMain::exists());
        EXPECT_TRUE(frmMain::instance()->isVisible());
        // Shown directly, not through the switcher.
        EXPECT_EQ(gCurFormIdx, FormNo::Login);
    }
    EXPECT_TRUE(steps.isEmpty()) << steps.join(',').toStdString();
}

TEST_F(Login, MasterLoginNeedsNoRowAndOutranksOne)
{
    // A disabled operator of the same name with another password changes nothing.
    AddOperator(QStringLiteral("qadrel"), QStringLiteral("other"), 1, 1);
    // The built-in name with the same word as its password logs in as 系统管理员 at level 3, even
    // though a disabled row with that name exists.
    TryLogin(QStringLiteral("qadrel"), QStringLiteral("qadrel"));
    EXPECT_TRUE(gbLoginDone);
    EXPECT_EQ(gOperatorName, QStringLiteral("系统管理员"));
    EXPECT_EQ(gOperatorLevel, 3);
}

TEST_F(Login, ListsEnabledOperatorsEvenWhenTheBaseStationFails)
{
    AddOperator(QStringLiteral("b"), QString(), 1, 0);
    AddOperator(QStringLiteral("a"), QString(), 1, 0);
    AddOperator(QStringLiteral("off"), QString(), 1, 1);
    // The system connection is closed first, so the screen has to open the database again when it
    // loads.
    CloseADOConnSys();
    // The screen's load replaces this value with "50", which the check below relies on.
    gsYfNameMaxLen = QStringLiteral("-1");
    // A TCP/IP base without a usable address, then one whose link key is unusable.
    const QString keyFile = app_->sysRes() + QStringLiteral("short.key");
    QFile key(keyFile);
    ASSERT_TRUE(key.open(QIODevice::WriteOnly));
    // A key file with too little content, for the case that expects the 基站连接密钥太短 reason.
    key.write("short\n");
    key.close();
    const struct {
        const char* ip;
        const char* keyFile;
        const char* why;
    } cases[] = {
        {"", "", "基站IP地址无效"},
        {"127.0.0.1", "SysRes/short.key", "基站连接密钥太短"},
    };
    for (const auto& c : cases) {
        Boxes().clear();
        gSysPar.ConnectType = 1;
        gSysPar.BaseIP = QString::fromUtf8(c.ip);
        IniFile::write(gSysPath.VoteIni, QStringLiteral("Connect"), QStringLiteral("BaseKeyFile"),
                       QString::fromUtf8(c.keyFile));
        // Creating the screen here runs its load, which raises the single base-station box checked
        // next.
        QComboBox* names = cboName();
        ASSERT_EQ(Boxes().boxes.size(), 1u) << c.why;
        EXPECT_EQ(Boxes().boxes[0].title, QStringLiteral("frmLogin_Form_Load"));
        EXPECT_TRUE(Boxes().boxes[0].text.startsWith(QStringLiteral("错误-1，") + QString::fromUtf8(c.why)))
            << Boxes().boxes[0].text.toStdString();
        // The SDK screen exists even though its connection failed, and the name list is still
        // filled below.
        EXPECT_TRUE(frmSDK::exists());
        QStringList listed;
        for (int i = 0; i < names->count(); ++i)
            listed << names->itemText(i);
        // Only the enabled operators are listed, in sorted order ("a" before "b"), and the
        // disabled "off" is left out.
        EXPECT_EQ(listed, (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
        EXPECT_EQ(names->currentText(), QStringLiteral("a"));
        EXPECT_EQ(gsYfNameMaxLen, QStringLiteral("50"));
        EXPECT_EQ(login()->windowTitle(), QStringLiteral("登录"));
        // Deleted and reset so that the next case runs the whole load again with its own base
        // settings.
        delete frmLogin::instance();
        gsYfNameMaxLen = QStringLiteral("-1");
    }
}

TEST_F(Login, ABackupMachineLeavesTheBaseToTheMainMachine)
{
    // A base that would refuse at once: the main machine hears why, the backup never tries.
    struct Case {
        const char* name;
        bool backupEnabled;
        int32_t mode;
        bool opens;
    };
    const Case cases[] = {
        {"backup machine", true, 1, false},
        {"main machine", true, 0, true},
        {"link off, backup mode kept", false, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Boxes().clear();
        gSysPar.BackupEnabled = c.backupEnabled;
        gSysPar.OperateMode = c.mode;
        gSysPar.ConnectType = 1;
        gSysPar.BaseIP.clear();
        login();
        // Only the machines that try the base get the refusal box; the backup machine gets none.
        EXPECT_EQ(Boxes().boxes.size(), c.opens ? 1u : 0u);
        // BaseIP is empty, so the connection never opens, whether it was tried or not.
        EXPECT_FALSE(frmSDK::instance()->baseConnection()->IsOpen());
        const QString log = QString::fromUtf8([] {
            QFile f(gSysPath.ErrLog);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }());
        // The note in the error log appears exactly when the base was not tried.
        EXPECT_EQ(log.contains(QStringLiteral("本机为备份机，基站由主控机连接")), !c.opens)
            << log.toStdString();
        delete frmLogin::instance();
        frmSDK::Unload();
        QFile::remove(gSysPath.ErrLog);
    }
    // The built-in base opens on a main machine and stays closed on a backup.
    for (const int32_t mode : {1, 0}) {
        gSysPar.BackupEnabled = true;
        gSysPar.OperateMode = mode;
        gSysPar.ConnectType = 0;
        login();
        EXPECT_EQ(frmSDK::instance()->baseConnection()->IsOpen(), mode == 0) << mode;
        delete frmLogin::instance();
        frmSDK::Unload();
    }
    gSysPar.BackupEnabled = false;
    gSysPar.OperateMode = 0;
}

// The system database the login screen opens is held to the program's own
// schema: one whose tables are defined otherwise is refused unwritten and
// lists no operator.
TEST_F(Login, ASystemDatabaseWithRedefinedTablesIsRefusedUnwritten)
{
    const auto bytes = [](const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    CloseADOConnSys();
    // A copy of the untouched database, so that each schema change starts from the same file.
    const QString pristine = app_->root() + QStringLiteral("/pristine.mdb");
    ASSERT_TRUE(QFile::copy(gSysPath.SysDB, pristine));
    for (const SchemaChange& c : SystemSchemaChanges()) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(QFile::remove(gSysPath.SysDB));
        ASSERT_TRUE(QFile::copy(pristine, gSysPath.SysDB));
        QString why;
        // The schema change is made before the screen loads; `why` carries the reason if the
        // change itself fails.
        ASSERT_TRUE(ChangeSchema(gSysPath.SysDB, c, &why)) << why.toStdString();
        const QByteArray before = bytes(gSysPath.SysDB);
        Boxes().clear();

        // Loading the screen here is what reads the changed database.
        QComboBox* names = cboName();

        ASSERT_FALSE(Boxes().boxes.empty());
        EXPECT_TRUE(Boxes().boxes[0].text.startsWith(QStringLiteral("数据库文件已损坏：")))
            << Boxes().boxes[0].text.toStdString();
        EXPECT_EQ(names->count(), 0);
        EXPECT_FALSE(gAdoConnSys && gAdoConnSys->isOpen());
        // Refusing the database must leave its bytes as they were and must not create a WAL,
        // shared-memory or journal file beside it.
        EXPECT_EQ(bytes(gSysPath.SysDB), before);
        for (const char* beside : {"-wal", "-shm", "-journal"})
            EXPECT_FALSE(QFile::exists(gSysPath.SysDB + beside)) << beside;
        delete frmLogin::instance();
    }
}

// A system database that must be refused (a journal beside it that would
// be rolled back into it, tables holding each other's rows, a pipe or a
// device in its place) keeps its bytes and the files beside it; one box, said
// once though the login screen reads the database twice, names it, says why
// and what to do, and no operator is listed. A file beside it refused by the
// program's own check is no error of the opening: its box is titled plainly.
TEST_F(Login, ARefusedSystemDatabaseIsNamedWithWhatToDoAndLeftAsItWas)
{
    CloseADOConnSys();
    QDir().mkpath(gSysPath.Temp);
    const QString pristine = app_->root() + QStringLiteral("/pristine.mdb");
    ASSERT_TRUE(QFile::copy(gSysPath.SysDB, pristine));
    for (const RefusedFile& r : RefusedSystemDatabases()) {
        SCOPED_TRACE(r.name);
        // The database and any files beside it left by the previous case are removed before a
        // fresh copy is made.
        for (const char* suffix : {"", "-wal", "-journal", "-shm"})
            QFile::remove(gSysPath.SysDB + QLatin1String(suffix));
        ASSERT_TRUE(QFile::copy(pristine, gSysPath.SysDB));
        QString why;
        ASSERT_TRUE(r.make(gSysPath.SysDB, &why)) << why.toStdString();
        const QStringList before = RefusedFileState(gSysPath.SysDB);
        Boxes().clear();

        QComboBox* names = cboName();

        // Exactly one box, although the screen reads the database twice while loading.
        ASSERT_EQ(Boxes().boxes.size(), 1u) << BoxTexts().join('\n').toStdString();
        const QString text = Boxes().boxes[0].text;
        // The box title depends on the case: 系统数据库 for a refusal made by the program's own check,
        // 打开连接 when the reason text starts with 是, and otherwise the name of the opening routine.
        EXPECT_EQ(Boxes().boxes[0].title, r.byLog ? QStringLiteral("系统数据库")
                                          : QString::fromUtf8(r.why).startsWith(QStringLiteral("是"))
                                              ? QStringLiteral("打开连接")
                                              : QStringLiteral("mdlSysDB_OpenADOConnSys"));
        EXPECT_TRUE(text.contains(QString::fromUtf8(r.why))) << text.toStdString();
        EXPECT_TRUE(text.contains(gSysPath.SysDB)) << text.toStdString();
        // A file beside it that is not ours is moved away; the database itself may be sound.
        EXPECT_TRUE(r.byLog ? text.contains(QStringLiteral("请移走"))
                            : text.endsWith(QStringLiteral("请用本程序安装时带的SysDB.mdb或它的备份替换这个文件，然后重新启动程序。")))
            << text.toStdString();
        EXPECT_EQ(names->count(), 0);
        EXPECT_FALSE(gAdoConnSys && gAdoConnSys->isOpen());
        EXPECT_EQ(RefusedFileState(gSysPath.SysDB), before);
        // The temporary folder stays empty, so no working copy is left behind after the check.
        EXPECT_TRUE(QDir(gSysPath.Temp).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
        delete frmLogin::instance();
    }
}

// A system database that cannot be used is said once by the start-up (the
// login screen reads it twice, the main window once more), and again at each
// login that needs it: the operator learns why the password was cleared. The
// master login needs no row and gets in.
TEST_F(Login, ARefusedSystemDatabaseIsSaidAtEveryLoginThatNeedsIt)
{
    AddOperator(QStringLiteral("张三"), QStringLiteral("right"), 2, 0);
    CloseADOConnSys();
    const QString pristine = app_->root() + QStringLiteral("/pristine.mdb");
    ASSERT_TRUE(QFile::copy(gSysPath.SysDB, pristine));
    for (const RefusedFile& r : RefusedSystemDatabases()) {
        SCOPED_TRACE(r.name);
        for (const char* suffix : {"", "-wal", "-journal", "-shm"})
            QFile::remove(gSysPath.SysDB + QLatin1String(suffix));
        ASSERT_TRUE(QFile::copy(pristine, gSysPath.SysDB));
        QString why;
        ASSERT_TRUE(r.make(gSysPath.SysDB, &why)) << why.toStdString();
        const QStringList before = RefusedFileState(gSysPath.SysDB);
        Boxes().clear();

        // The load's box is raised when the screen is created, before any login is tried.
        login()->show();

        ASSERT_EQ(Boxes().boxes.size(), 1u) << BoxTexts().join('\n').toStdString();
        const MsgBoxRequest said = Boxes().boxes[0];
        EXPECT_TRUE(said.text.contains(QString::fromUtf8(r.why))) << said.text.toStdString();
        // Each attempt that needs the database repeats the load's box word for word, with the same
        // title, and clears the password.
        for (int attempt = 1; attempt <= 3; ++attempt) {
            SCOPED_TRACE(attempt);
            Boxes().clear();

            TryLogin(QStringLiteral("张三"), QStringLiteral("right"));

            ASSERT_EQ(Boxes().boxes.size(), 1u) << BoxTexts().join('\n').toStdString();
            EXPECT_EQ(Boxes().boxes[0].text, said.text);
            EXPECT_EQ(Boxes().boxes[0].title, said.title);
            EXPECT_TRUE(txtPassword()->text().isEmpty());
            EXPECT_FALSE(gbLoginDone);
            EXPECT_TRUE(frmLogin::exists());
        }
        Boxes().clear();

        // The master login needs no row from the database, so it gets in without that box.
        TryLogin(QStringLiteral("qadrel"), QStringLiteral("qadrel"));

        EXPECT_TRUE(gbLoginDone);
        EXPECT_FALSE(BoxTexts().contains(said.text)) << BoxTexts().join('\n').toStdString();
        EXPECT_EQ(RefusedFileState(gSysPath.SysDB), before);
        // Cleanup so the next refused file starts with no screens open and the login globals
        // cleared.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (frmLogin::exists())
            delete frmLogin::instance();
        if (frmMain::exists())
            delete frmMain::instance();
        gbLoginDone = false;
        gOperatorName.clear();
        gOperatorLevel = 0;
    }
}

TEST_F(Login, CancelBeforeLoginEndsThroughExitSystem)
{
    for (bool byEscape : {false, true}) {
        steps.clear();
        // The Escape round also turns sound on, which is why only its expected steps include
        // "sound" before "end".
        gSysPar.playsound = byEscape ? 1 : 0;
        frmLogin* f = login();
        f->show();
        if (byEscape)
            QTest::keyClick(txtPassword(), Qt::Key_Escape);
        else
            QTest::mouseClick(f->findChild<QPushButton*>(QStringLiteral("cmdCancel")), Qt::LeftButton);
        QStringList expected{QStringLiteral("meeting"), QStringLiteral("system"), QStringLiteral("forms"),
                             QStringLiteral("end")};
        if (byEscape)
            expected.insert(3, QStringLiteral("sound"));
        // Both ways of cancelling run the same exit steps, in this order.
        EXPECT_EQ(steps, expected);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(frmLogin::exists());
        EXPECT_FALSE(frmMain::exists());
    }
}

TEST_F(Login, EnterInTheNameMovesOnAndEnterInThePasswordConfirms)
{
    frmLogin* f = login();
    f->show();
    // The window is activated so that the key clicks below reach the focused widgets.
    f->activateWindow();
    cboName()->setEditText(QStringLiteral("qadrel"));
    cboName()->setFocus();
    QTest::keyClick(cboName()->lineEdit(), Qt::Key_Return);
    // Enter in the name box moves on to the password field and does not log in.
    EXPECT_FALSE(gbLoginDone);
    txtPassword()->setText(QStringLiteral("qadrel"));
    QTest::keyClick(txtPassword(), Qt::Key_Return);
    EXPECT_TRUE(gbLoginDone);
}

} // namespace
} // namespace vt::test
