/*
 * Tests the frmSysSet settings dialog against the running gSysPar and the Vote.ini file. The
 * Settings fixture writes a known ini whose values differ from gSysPar. It stubs the reconnect,
 * local address and keypad model hooks with counters and plugs in a silent sound device. Each test
 * opens the dialog through OpenScreen, sets controls found by object name, presses OK and checks
 * gSysPar, the hook counts and the ini lines against Expected. Cases cover address checks, the
 * dual screen rule, sound cues, reconnect failure, a write that fails, and presses made while the
 * refusal box stands.
 */
#include "AdminFixture.h"
#include "core/IniFile.h"
#include "core/mdlDirectSound.h"
#include "core/widgets/WidgetMsgBox.h"
#include "core/widgets/utlNumText.h"
#include "data/mdlDbPrivate.h"
#include "data/mdlVote.h"
#include "data/mdlVoteItem.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTimeEdit>
#include <QTimer>

namespace vt::test {
namespace {

// Every key the dialog may write holds a value unlike gSysPar's, so the file
// shows which keys were written; the other lines must come through untouched.
const QStringList kIniLines = {
    QStringLiteral("; settings of the test"),
    QStringLiteral("[Connect]"),
    QStringLiteral("ConnectType=9"),
    QStringLiteral("BaseID=0"),
    QStringLiteral("BaseIP=file-ip"),
    QStringLiteral("BasePort=7036"),
    QString(),
    QStringLiteral("[syspar]"),
    QStringLiteral("playsound=7"),
    QStringLiteral("; 0 single, 1 dual"),
    QStringLiteral("control=5"),
    QStringLiteral("keyboardtype=9"),
    QStringLiteral("keyfunction=99"),
    QStringLiteral("meetfile=keep.QMF"),
    QString(),
    QStringLiteral("[vote]"),
    QStringLiteral("tiptime=999"),
    QString(),
    QStringLiteral("[ChairmanScreen]"),
    QStringLiteral("Enabled=5"),
    QStringLiteral("IP=file-chair"),
    QString(),
    QStringLiteral("[BackupOperate]"),
    QStringLiteral("Enabled=5"),
    QStringLiteral("OperateMode=5"),
    QStringLiteral("BackupIP=file-backup"),
    QStringLiteral("MainIP=file-main"),
    QStringLiteral("; end"),
};

class NullSoundBuffer : public SoundBuffer {
public:
    // Plays and stops nothing, so cue loading needs no audio output.
    void play(bool) override {}
    void stop() override {}
};

class NullSoundDevice : public SoundDevice {
public:
    QString open() override { return QString(); }
    // Each wave gets a fresh silent buffer.
    std::unique_ptr<SoundBuffer> createBuffer(const QString&, const WaveData&) override
    {
        return std::make_unique<NullSoundBuffer>();
    }
};

class Settings : public AdminFixture {
protected:
    void SetUp() override
    {
        AdminFixture::SetUp();
        WriteIni(kIniLines);
        gSysPar.ConnectType = 1;
        gSysPar.BaseID = 3;
        gSysPar.BaseIP = QStringLiteral("10.0.0.9");
        gSysPar.playsound = 0;
        gSysPar.control = 1;
        gSysPar.keyboardtype = 2;
        gSysPar.keyfunction = 4;
        gSysPar.tiptime = 90;
        gSysPar.ChairmanEnabled = true;
        gSysPar.ChairmanIP = QStringLiteral("10.0.0.5");
        gSysPar.BackupEnabled = false;
        gSysPar.OperateMode = 0;
        gSysPar.BackupIP = QStringLiteral("10.0.0.7");
        gtMeetInfo = MeetInfoType{};
        // Counts each reconnection and answers with connectOk, so a test can make it fail without
        // a base.
        gSysSetLinks.reconnect = [this] {
            ++connects;
            return connectOk;
        };
        gSysSetLinks.localIP = [] { return QStringLiteral("192.168.1.20"); };
        gMainHooks.setKeyboardType = [this](int32_t model) { models << model; };
        // The previous factory is kept and put back in TearDown.
        prevSound_ = SetSoundDeviceFactory([] { return std::make_unique<NullSoundDevice>(); });
    }

    void TearDown() override
    {
        // Cues loaded through the silent device are released before the previous factory returns.
        ReleaseAllSound();
        SetSoundDeviceFactory(prevSound_);
        gtMeetInfo = MeetInfoType{};
        gSysSetLinks = {};
        AdminFixture::TearDown();
    }

    static void WriteIni(const QStringList& lines)
    {
        QFile f(gSysPath.VoteIni);
        // Truncate so each call starts the file afresh; the lines are joined with CRLF and end
        // with one.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write((lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8());
    }
    static QStringList IniLines()
    {
        QFile f(gSysPath.VoteIni);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        // Splits on LF with an optional CR, so either line ending reads the same; the empty piece
        // after the final newline is dropped below.
        QStringList lines = QString::fromUtf8(f.readAll()).split(QRegularExpression(QStringLiteral("\r?\n")));
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        return lines;
    }
    // kIniLines with the given "section/key" lines replaced.
    static QStringList Expected(const std::map<QString, QString>& values)
    {
        QStringList out;
        QString section;
        for (const QString& line : kIniLines) {
            // A "[name]" line sets the section for the lines after it; mid drops both brackets,
            // e.g. "[vote]" gives "vote".
            if (line.startsWith(QLatin1Char('[')))
                section = line.mid(1, line.size() - 2);
            // The part before the first '=', so "tiptime=999" gives "tiptime"; the section prefix
            // keeps the two Enabled keys apart.
            const QString key = line.section(QLatin1Char('='), 0, 0);
            const auto it = values.find(section + QLatin1Char('/') + key);
            // Lines without '=' (comments, blanks, headers) pass unchanged; e.g.
            // {"syspar/control","1"} turns "control=5" into "control=1".
            out << (line.contains(QLatin1Char('=')) && it != values.end()
                        ? key + QLatin1Char('=') + it->second
                        : line);
        }
        return out;
    }

    frmSysSet* Open()
    {
        // Boxes are cleared first, so a later size check counts only this dialog's boxes.
        Boxes().clear();
        EXPECT_TRUE(OpenScreen(QStringLiteral("frmSysSet"), nullptr));
        return frmSysSet::instance();
    }
    frmSysSet* f() { return frmSysSet::instance(); }
    QRadioButton* Opt(const char* name) { return Ctl<QRadioButton>(f(), name); }
    QCheckBox* Chk(const char* name) { return Ctl<QCheckBox>(f(), name); }
    QLineEdit* Txt(const char* name) { return Ctl<QLineEdit>(f(), name); }
    QComboBox* Cbo(const char* name) { return Ctl<QComboBox>(f(), name); }
    QTimeEdit* Picker() { return Ctl<QTimeEdit>(f(), "DTPicker"); }
    // OK; true when the dialog closed.
    bool PressOK()
    {
        // The QPointer becomes null when the dialog object is destroyed, so true means OK ended it
        // by the time Settle returned.
        QPointer<frmSysSet> screen(f());
        QTest::mouseClick(Ctl<QPushButton>(f(), "cmdMenu_1"), Qt::LeftButton);
        Settle();
        return screen.isNull();
    }

    // Number of reconnect calls since it was last reset.
    int connects = 0;
    // What the stubbed reconnect returns.
    bool connectOk = true;
    // Each model passed to setKeyboardType, in order.
    QList<int32_t> models;
    SoundDeviceFactory prevSound_;
};

TEST_F(Settings, OpensWithTheRunningSettings)
{
    gSysPar.tiptime = 3725; // an hour and more shows only the rest below the hour
    Open();
    EXPECT_EQ(f()->windowTitle(), QStringLiteral("系统设置"));
    EXPECT_EQ(Ctl<QTabWidget>(f(), "stabSys")->currentIndex(), 0);
    // ConnectType 1 shows as TCP/IP, with the address box shown.
    EXPECT_EQ(Cbo("cboConnectType")->currentText(), QStringLiteral("TCP/IP"));
    EXPECT_FALSE(Txt("txtBaseIP")->isHidden());
    EXPECT_EQ(Txt("txtBaseIP")->text(), QStringLiteral("10.0.0.9"));
    EXPECT_EQ(Ctl<utlNumText>(f(), "utlBaseID")->Value(), 3);
    QStringList models;
    for (int i = 0; i < Cbo("cboKeyType")->count(); ++i)
        models << Cbo("cboKeyType")->itemText(i);
    EXPECT_EQ(models, (QStringList{QStringLiteral("Ovmel"), QStringLiteral("Q73"), QStringLiteral("T28"),
                                   QStringLiteral("T28M"), QStringLiteral("Q15")}));
    // Here the list position matches the stored model: 2 selects index 2, and index 4 later writes
    // model 4.
    EXPECT_EQ(Cbo("cboKeyType")->currentIndex(), 2);
    EXPECT_EQ(Txt("txtKeyFunction")->text(), QStringLiteral("4"));
    EXPECT_TRUE(Opt("optControl_1")->isChecked());
    EXPECT_TRUE(Chk("chkChairmanScreen")->isEnabled());
    EXPECT_FALSE(Chk("chkSound")->isChecked());
    // 3725 is 3600 + 125 seconds, and 125 seconds shows as 02:05.
    EXPECT_EQ(Picker()->time().toString(QStringLiteral("mm:ss")), QStringLiteral("02:05"));
    EXPECT_EQ(Txt("txtChairmanScreenIP")->text(), QStringLiteral("10.0.0.5"));
    EXPECT_TRUE(Opt("optOperateMode_0")->isChecked());
    EXPECT_EQ(Txt("txtLocalIP")->text(), QStringLiteral("192.168.1.20"));
    EXPECT_TRUE(Txt("txtLocalIP")->isReadOnly());
    EXPECT_TRUE(Ctl<QLabel>(f(), "slabCommPort")->text().isEmpty());

    // A model the list does not offer leaves it without a selection and is kept.
    delete f();
    gSysPar.keyboardtype = 6;
    gSysPar.tiptime = 0;
    Open();
    EXPECT_EQ(Cbo("cboKeyType")->currentIndex(), -1);
    EXPECT_EQ(Picker()->time().toString(QStringLiteral("mm:ss")), QStringLiteral("00:00"));
    // OK with no model selected and a zero tip must leave both values as they were.
    ASSERT_TRUE(PressOK());
    EXPECT_EQ(gSysPar.keyboardtype, 6);
    EXPECT_EQ(gSysPar.tiptime, 0);
}

TEST_F(Settings, OkWithoutChangesWritesOnlyTheAlwaysWrittenKeys)
{
    // Only the listed keys change in the file, each to the running value; playsound and the
    // chairman and backup keys keep their file values because nothing on the page changed them.
    Open();
    ASSERT_TRUE(PressOK());
    EXPECT_TRUE(Boxes().boxes.empty()) << BoxTexts().join('|').toStdString();
    EXPECT_EQ(IniLines(), Expected({{QStringLiteral("Connect/ConnectType"), QStringLiteral("1")},
                                    {QStringLiteral("Connect/BaseID"), QStringLiteral("3")},
                                    {QStringLiteral("Connect/BaseIP"), QStringLiteral("10.0.0.9")},
                                    {QStringLiteral("syspar/control"), QStringLiteral("1")},
                                    {QStringLiteral("syspar/keyboardtype"), QStringLiteral("2")},
                                    {QStringLiteral("syspar/keyfunction"), QStringLiteral("4")},
                                    {QStringLiteral("vote/tiptime"), QStringLiteral("90")}}));
    // The connection is reopened and the keypad model applied on every OK.
    EXPECT_EQ(connects, 1);
    EXPECT_EQ(models, QList<int32_t>{2});
}

// A backup machine leaves the base to the main machine: OK closes its link
// instead of reopening it; choosing either role on the page decides.
TEST_F(Settings, OkOnABackupMachineLeavesTheBaseToTheMainMachine)
{
    // The stored OperateMode is always the opposite of the option clicked, so each case changes
    // the role before OK.
    const struct {
        const char* name;
        bool backupOption; // "备份机" chosen on the page
        int connects;
        int leaves;
    } cases[] = {
        {"backup machine", true, 0, 1},
        {"main machine", false, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int leaves = 0;
        connects = 0;
        models.clear();
        // A new counter each pass, so the hook records only this case's calls.
        gSysSetLinks.leaveBase = [&leaves] { ++leaves; };
        gSysPar.BackupEnabled = true;
        gSysPar.OperateMode = c.backupOption ? 0 : 1;
        gSysPar.MainIP = QStringLiteral("10.0.0.8");
        Open();
        f()->findChild<QRadioButton*>(c.backupOption ? QStringLiteral("optOperateMode_1")
                                                     : QStringLiteral("optOperateMode_0"))
            ->setChecked(true);
        ASSERT_TRUE(PressOK()) << BoxTexts().join('|').toStdString();
        // Option 1 stores OperateMode 1 and option 0 stores 0.
        EXPECT_EQ(gSysPar.OperateMode, c.backupOption ? 1 : 0);
        EXPECT_EQ(connects, c.connects);
        EXPECT_EQ(leaves, c.leaves);
        // The keypad model is applied either way.
        EXPECT_EQ(models, QList<int32_t>{2});
    }
}

TEST_F(Settings, ChangedEntriesReachTheSettingsAndTheFile)
{
    gtMeetInfo.hy_keyshowresult = 1;
    Open();
    // Index 0 stores ConnectType 0, which hides the base address box.
    Cbo("cboConnectType")->setCurrentIndex(0);
    // Hidden with USB, but what was typed is saved.
    EXPECT_TRUE(Txt("txtBaseIP")->isHidden());
    Txt("txtBaseIP")->setText(QStringLiteral("10.1.1.1"));
    Ctl<utlNumText>(f(), "utlBaseID")->setValue(17);
    Cbo("cboKeyType")->setCurrentIndex(4);
    Txt("txtKeyFunction")->clear();
    // Typed "12ab" keeps only "12": the box takes no letters.
    QTest::keyClicks(Txt("txtKeyFunction"), QStringLiteral("12ab"));
    EXPECT_EQ(Txt("txtKeyFunction")->text(), QStringLiteral("12"));
    // 2 minutes 30 seconds is stored as 150.
    Picker()->setTime(QTime(0, 2, 30));
    Txt("txtChairmanScreenIP")->setText(QStringLiteral("10.2.2.2"));
    Chk("chkEnabledBackup")->setChecked(true);
    Opt("optOperateMode_1")->setChecked(true);
    Txt("txtBackupIP")->setText(QStringLiteral("10.3.3.3"));
    Txt("txtMainIP")->setText(QStringLiteral("10.4.4.4"));
    ASSERT_TRUE(PressOK());

    EXPECT_EQ(gSysPar.ConnectType, 0);
    EXPECT_EQ(gSysPar.BaseID, 17);
    EXPECT_EQ(gSysPar.BaseIP, QStringLiteral("10.1.1.1"));
    EXPECT_EQ(gSysPar.keyboardtype, 4);
    EXPECT_EQ(gSysPar.keyfunction, 12);
    EXPECT_EQ(gSysPar.tiptime, 150);
    EXPECT_TRUE(gSysPar.ChairmanEnabled);
    EXPECT_EQ(gSysPar.ChairmanIP, QStringLiteral("10.2.2.2"));
    EXPECT_TRUE(gSysPar.BackupEnabled);
    EXPECT_EQ(gSysPar.OperateMode, 1);
    EXPECT_EQ(gSysPar.BackupIP, QStringLiteral("10.3.3.3"));
    EXPECT_EQ(gSysPar.MainIP, QStringLiteral("10.4.4.4"));
    // Keypads keep showing results with the model that can.
    EXPECT_EQ(gtMeetInfo.hy_keyshowresult, 1);
    EXPECT_EQ(models, QList<int32_t>{4});
    EXPECT_EQ(IniLines(), Expected({{QStringLiteral("Connect/ConnectType"), QStringLiteral("0")},
                                    {QStringLiteral("Connect/BaseID"), QStringLiteral("17")},
                                    {QStringLiteral("Connect/BaseIP"), QStringLiteral("10.1.1.1")},
                                    {QStringLiteral("syspar/control"), QStringLiteral("1")},
                                    {QStringLiteral("syspar/keyboardtype"), QStringLiteral("4")},
                                    {QStringLiteral("syspar/keyfunction"), QStringLiteral("12")},
                                    {QStringLiteral("vote/tiptime"), QStringLiteral("150")},
                                    {QStringLiteral("ChairmanScreen/IP"), QStringLiteral("10.2.2.2")},
                                    {QStringLiteral("BackupOperate/Enabled"), QStringLiteral("1")},
                                    {QStringLiteral("BackupOperate/OperateMode"), QStringLiteral("1")},
                                    {QStringLiteral("BackupOperate/BackupIP"), QStringLiteral("10.3.3.3")},
                                    {QStringLiteral("BackupOperate/MainIP"), QStringLiteral("10.4.4.4")}}));

    // Another model turns the keypads' results off.
    Open();
    Cbo("cboKeyType")->setCurrentIndex(1);
    ASSERT_TRUE(PressOK());
    EXPECT_EQ(gtMeetInfo.hy_keyshowresult, 0);
}

// Addresses in use are checked before anything is written: a refused one
// keeps the dialog open with its field focused, the file and the settings
// as they were.
TEST_F(Settings, AnAddressInUseMustBeALiteralIPv4Address)
{
    // ConnectType, the chairman tick and the backup tick decide which addresses are in use; an
    // empty message means OK must pass.
    const struct {
        const char* box;
        const char* text;
        bool tcp, chairman, backup;
        const char* message; // "" = taken
    } cases[] = {
        {"txtBaseIP", "", true, true, false, "基站IP地址不能为空。"},
        {"txtBaseIP", "10.0.0", true, true, false, "基站IP地址无效：10.0.0"},
        {"txtBaseIP", "10.0.0.256", true, true, false, "基站IP地址无效：10.0.0.256"},
        {"txtBaseIP", " 10.0.0.1", true, true, false, "基站IP地址无效： 10.0.0.1"},
        {"txtBaseIP", "base.local", true, true, false, "基站IP地址无效：base.local"},
        {"txtChairmanScreenIP", "10.0.0.x", true, true, false, "主席屏IP地址无效：10.0.0.x"},
        {"txtBackupIP", "", true, true, true, "备份机IP地址不能为空。"},
        // Not in use: kept as typed.
        {"txtBaseIP", "", false, true, false, ""},
        {"txtChairmanScreenIP", "", true, false, false, ""},
        {"txtBackupIP", "later", true, true, false, ""},
        {"txtBaseIP", "192.168.1.100", true, true, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.box) + " '" + c.text + "'");
        // A fresh file each pass, so before is the untouched file.
        WriteIni(kIniLines);
        const QStringList before = IniLines();
        gSysPar.ConnectType = c.tcp ? 1 : 0;
        gSysPar.BaseIP = QStringLiteral("10.0.0.9");
        gSysPar.ChairmanIP = QStringLiteral("10.0.0.5");
        gSysPar.BackupIP = QStringLiteral("10.0.0.7");
        gSysPar.ChairmanEnabled = c.chairman;
        gSysPar.BackupEnabled = c.backup;
        connects = 0;
        Open();
        // Whatever page holds the refused field must end showing, which the isVisibleTo check
        // below needs.
        Ctl<QTabWidget>(f(), "stabSys")->setCurrentIndex(0);
        Txt(c.box)->setText(QString::fromUtf8(c.text));
        const bool closed = PressOK();
        if (!*c.message) {
            EXPECT_TRUE(closed);
            EXPECT_TRUE(Boxes().boxes.empty()) << BoxTexts().join('|').toStdString();
            continue;
        }
        ASSERT_FALSE(closed);
        ASSERT_EQ(Boxes().boxes.size(), 1u);
        EXPECT_TRUE(Boxes().boxes[0].text.startsWith(QString::fromUtf8(c.message)))
            << Boxes().boxes[0].text.toStdString();
        EXPECT_EQ(f()->focusWidget(), Txt(c.box));
        EXPECT_TRUE(Txt(c.box)->isVisibleTo(f()));
        EXPECT_EQ(IniLines(), before);
        EXPECT_EQ(gSysPar.BaseIP, QStringLiteral("10.0.0.9"));
        EXPECT_EQ(connects, 0);
        // A refused dialog stays open and must go before the next Open.
        delete f();
    }
}

// The backup machine's accepted sender sits with the other backup settings
// and is checked like them, but only where it is used: on a backup machine.
// The backup machine's address is the main machine's only: a backup machine
// takes an empty or unfinished one as typed.
TEST_F(Settings, TheMainMachineAddressIsCheckedOnABackupMachine)
{
    const struct {
        const char* box;
        const char* key;
        const char* text;
        bool backupMachine;
        const char* message; // "" = taken
    } cases[] = {
        {"txtMainIP", "MainIP", "", true, "主控机IP地址不能为空。"},
        {"txtMainIP", "MainIP", "main.local", true, "主控机IP地址无效：main.local"},
        {"txtMainIP", "MainIP", "10.0.0.1", true, ""},
        {"txtMainIP", "MainIP", "", false, ""},
        {"txtBackupIP", "BackupIP", "", true, ""},
        {"txtBackupIP", "BackupIP", "later", true, ""},
        {"txtBackupIP", "BackupIP", "", false, "备份机IP地址不能为空。"},
        {"txtBackupIP", "BackupIP", "10.0.0.3", false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.box) + " '" + c.text + "'" + (c.backupMachine ? " backup" : " main"));
        WriteIni(kIniLines);
        gSysPar.BackupEnabled = true;
        gSysPar.BackupIP = QStringLiteral("10.0.0.7");
        gSysPar.OperateMode = c.backupMachine ? 1 : 0;
        gSysPar.MainIP = QStringLiteral("10.0.0.8");
        // The box must open with this stored value and keep it in gSysPar when refused.
        const QString stored = QString::fromUtf8(c.box) == QLatin1String("txtMainIP") ? QStringLiteral("10.0.0.8")
                                                                                        : QStringLiteral("10.0.0.7");
        auto value = [&] { return QString::fromUtf8(c.key) == QLatin1String("MainIP") ? gSysPar.MainIP : gSysPar.BackupIP; };
        Open();
        auto* box = Txt(c.box);
        EXPECT_EQ(box->text(), stored);
        EXPECT_EQ(box->parentWidget()->objectName(), QStringLiteral("tabBackup"));
        box->setText(QString::fromUtf8(c.text));
        const bool closed = PressOK();
        if (!*c.message) {
            EXPECT_TRUE(closed) << BoxTexts().join('|').toStdString();
            EXPECT_EQ(value(), QString::fromUtf8(c.text));
            // An accepted value is written as typed, empty or unfinished ones included.
            EXPECT_EQ(IniFile::read(gSysPath.VoteIni, QStringLiteral("BackupOperate"), QString::fromUtf8(c.key)),
                      QString::fromUtf8(c.text));
            continue;
        }
        ASSERT_FALSE(closed);
        ASSERT_EQ(Boxes().boxes.size(), 1u);
        EXPECT_TRUE(Boxes().boxes[0].text.startsWith(QString::fromUtf8(c.message)))
            << Boxes().boxes[0].text.toStdString();
        EXPECT_EQ(f()->focusWidget(), box);
        EXPECT_EQ(value(), stored);
        delete f();
    }
}

// The picker shows minutes and seconds only: a stored tip of an hour or more
// survives every OK that leaves the picker alone.
TEST_F(Settings, AnUntouchedCountdownTipKeepsTheStoredValue)
{
    // 3700 is one hour and 100 seconds, shown as 01:40; OK must not store 100. 59 and 0 check the
    // low ends.
    for (const int32_t stored : {3700, 59, 0}) {
        gSysPar.tiptime = stored;
        Open();
        ASSERT_TRUE(PressOK());
        EXPECT_EQ(gSysPar.tiptime, stored);
        EXPECT_EQ(IniFile::read(gSysPath.VoteIni, QStringLiteral("vote"), QStringLiteral("tiptime")),
                  QString::number(stored));
    }
    gSysPar.tiptime = 3700;
    Open();
    // Set by hand, the picker's minutes and seconds replace the whole value: 2*60 + 5 = 125, the
    // hour is dropped.
    Picker()->setTime(QTime(0, 2, 5));
    ASSERT_TRUE(PressOK());
    EXPECT_EQ(gSysPar.tiptime, 125);
}

TEST_F(Settings, ChairmanScreenAndBackupNeedDualScreenMode)
{
    // Single screen (control 0) with the chairman screen or backup ticked is refused; the chairman
    // box is enabled only in dual mode.
    const struct {
        int storedControl;
        bool chairman;
        bool backup;
        const char* choose; // option clicked before OK, "" = none
        bool refused;
    } cases[] = {
        // A stored tick stays on the disabled box and still refuses single screen.
        {0, true, false, "", true},
        {1, true, false, "optControl_0", true},
        {1, false, true, "optControl_0", true},
        {1, true, true, "", false},
        {0, false, false, "", false},
    };
    for (const auto& c : cases) {
        WriteIni(kIniLines);
        const QStringList before = IniLines();
        gSysPar.control = c.storedControl;
        gSysPar.ChairmanEnabled = c.chairman;
        gSysPar.BackupEnabled = c.backup;
        connects = 0;
        Open();
        EXPECT_EQ(Chk("chkChairmanScreen")->isEnabled(), c.storedControl == 1);
        EXPECT_EQ(Chk("chkChairmanScreen")->isChecked(), c.chairman);
        if (*c.choose)
            Opt(c.choose)->setChecked(true);
        const bool closed = PressOK();
        EXPECT_EQ(closed, !c.refused) << c.storedControl << c.chairman << c.backup;
        if (!c.refused)
            continue;
        ASSERT_EQ(Boxes().boxes.size(), 1u);
        EXPECT_EQ(Boxes().boxes[0].text, QStringLiteral("只有双屏控制才支持主席屏和双机备份"));
        EXPECT_EQ(Boxes().boxes[0].style, vbOKOnly);
        // The box may come without a title or with the application's.
        EXPECT_TRUE(Boxes().boxes[0].title.isEmpty() || Boxes().boxes[0].title == AppTitle());
        // Not even the connection keys are written.
        EXPECT_EQ(IniLines(), before);
        EXPECT_EQ(connects, 0);
        delete f();
    }

    // Single screen with a stored tick: tick off in dual mode, back to single, then OK passes.
    gSysPar.control = 0;
    gSysPar.ChairmanEnabled = true;
    gSysPar.BackupEnabled = false;
    Open();
    Opt("optControl_1")->setChecked(true);
    EXPECT_TRUE(Chk("chkChairmanScreen")->isEnabled());
    Chk("chkChairmanScreen")->setChecked(false);
    Opt("optControl_0")->setChecked(true);
    EXPECT_TRUE(PressOK());
    EXPECT_FALSE(gSysPar.ChairmanEnabled);
    EXPECT_EQ(IniFile::read(gSysPath.VoteIni, QStringLiteral("ChairmanScreen"), QStringLiteral("Enabled")),
              QStringLiteral("0"));
}

TEST_F(Settings, LeavingDualScreenClosesTheDisplayBackground)
{
    gSysPar.ChairmanEnabled = false;
    for (const char* choice : {"optControl_1", "optControl_0"}) {
        gSysPar.control = 1;
        // Registered through FormLoaded and deleted on close, so the QPointer shows whether OK
        // closed it.
        QPointer<QWidget> background(new QWidget(nullptr, Qt::Window));
        background->setObjectName(QStringLiteral("frmShowScreen"));
        background->setAttribute(Qt::WA_DeleteOnClose);
        FormLoaded(background);
        background->show();
        Open();
        Opt(choice)->setChecked(true);
        ASSERT_TRUE(PressOK());
        const bool leaving = QByteArray(choice) == "optControl_0";
        EXPECT_EQ(background.isNull(), leaving) << choice;
        EXPECT_EQ(gSysPar.control, leaving ? 0 : 1);
        // Deletes the one that stayed; for the closed one data() is null and the delete does
        // nothing.
        delete background.data();
    }
}

TEST_F(Settings, SoundSwitchLoadsAndReleasesTheCues)
{
    // An empty written value means the key keeps the file's 7, i.e. OK did not write it.
    const struct {
        int stored;
        bool tick;
        const char* written; // "" = not written
        bool loaded;
    } cases[] = {
        {0, true, "1", true},
        {1, false, "0", false},
        {1, true, "", true},
        {0, false, "", false},
    };
    for (const auto& c : cases) {
        WriteIni(kIniLines);
        gSysPar.playsound = static_cast<int16_t>(c.stored);
        // Cues start loaded or released to match the stored switch, so the check sees what OK
        // itself did.
        if (c.stored == 1)
            LoadAllSound();
        else
            ReleaseAllSound();
        Open();
        Chk("chkSound")->setChecked(c.tick);
        ASSERT_TRUE(PressOK());
        EXPECT_EQ(gSysPar.playsound, c.tick ? 1 : 0);
        EXPECT_EQ(IsSoundSlotLoaded(SoundClock), c.loaded) << c.stored << c.tick;
        EXPECT_EQ(IniFile::read(gSysPath.VoteIni, QStringLiteral("syspar"), QStringLiteral("playsound")),
                  *c.written ? QString::fromUtf8(c.written) : QStringLiteral("7"))
            << c.stored << c.tick;
    }
}

TEST_F(Settings, AFailedReconnectionKeepsTheDialogWithTheSettingsSaved)
{
    // The host reported the failure itself.
    connectOk = false;
    Open();
    Txt("txtBaseIP")->setText(QStringLiteral("10.9.9.9"));
    EXPECT_FALSE(PressOK());
    EXPECT_EQ(connects, 1);
    EXPECT_EQ(gSysPar.BaseIP, QStringLiteral("10.9.9.9"));
    EXPECT_EQ(IniFile::read(gSysPath.VoteIni, QStringLiteral("Connect"), QStringLiteral("BaseIP")),
              QStringLiteral("10.9.9.9"));

    // An error raised while reopening is reported under the OK handler.
    gSysSetLinks.reconnect = []() -> bool { throw std::runtime_error("base gone"); };
    Boxes().clear();
    EXPECT_FALSE(PressOK());
    ASSERT_EQ(Boxes().boxes.size(), 1u);
    EXPECT_EQ(Boxes().boxes[0].title, QStringLiteral("frmSysSet_cmdMenu_Click"));

    // Cancel and Esc leave without saving.
    Txt("txtBaseIP")->setText(QStringLiteral("never"));
    QPointer<frmSysSet> screen(f());
    QTest::mouseClick(Ctl<QPushButton>(f(), "cmdMenu_0"), Qt::LeftButton);
    Settle();
    EXPECT_TRUE(screen.isNull());
    Open();
    Txt("txtBaseIP")->setText(QStringLiteral("never"));
    screen = f();
    QTest::keyClick(Txt("txtBaseIP"), Qt::Key_Escape);
    Settle();
    EXPECT_TRUE(screen.isNull());
    EXPECT_EQ(gSysPar.BaseIP, QStringLiteral("10.9.9.9"));
}

// A file that does not take the settings (a full disk) is said once; the
// dialog stays, the file and the running settings are as they were, and the
// same OK with room again takes them.
TEST_F(Settings, ASaveTheFileDoesNotTakeChangesNothingAndKeepsTheDialog)
{
    Open();
    Txt("txtBaseIP")->setText(QStringLiteral("10.9.9.9"));
    Chk("chkSound")->setChecked(true);
    Opt("optControl_0")->setChecked(true);
    Chk("chkChairmanScreen")->setChecked(false);
    const QStringList before = IniLines();
    {
        // While full is in scope the write of Vote.ini fails.
        FileSizeLimit full(16);
        ASSERT_TRUE(full.ok());
        EXPECT_FALSE(PressOK());
    }
    ASSERT_EQ(Boxes().boxes.size(), 1u) << BoxTexts().join('|').toStdString();
    EXPECT_TRUE(Boxes().boxes[0].text.contains(QStringLiteral("Vote.ini")))
        << BoxTexts().join('|').toStdString();
    // The box says that nothing was changed, not only that a file was not written.
    EXPECT_TRUE(
        Boxes().boxes[0].text.endsWith(QStringLiteral("设置未保存：正在使用的设置和 Vote.ini 都保持原样。")))
        << BoxTexts().join('|').toStdString();
    EXPECT_EQ(IniLines(), before);
    EXPECT_EQ(gSysPar.BaseIP, QStringLiteral("10.0.0.9"));
    EXPECT_EQ(gSysPar.playsound, 0);
    EXPECT_EQ(gSysPar.control, 1);
    EXPECT_TRUE(gSysPar.ChairmanEnabled);
    EXPECT_FALSE(IsSoundSlotLoaded(SoundClock));
    EXPECT_EQ(connects, 0);
    // No file named like Vote.ini.* stays beside the settings file, hidden ones included.
    const QStringList left = QDir(QFileInfo(gSysPath.VoteIni).path())
                                 .entryList({QStringLiteral("Vote.ini.*")}, QDir::Files | QDir::Hidden);
    EXPECT_TRUE(left.isEmpty()) << left.join(' ').toStdString();

    // The same dialog, with the same entries, passes once the limit is gone: sound loads, the
    // control and BaseIP change and one reconnection follows.
    Boxes().clear();
    EXPECT_TRUE(PressOK()) << BoxTexts().join('|').toStdString();
    EXPECT_EQ(gSysPar.BaseIP, QStringLiteral("10.9.9.9"));
    EXPECT_EQ(gSysPar.control, 0);
    EXPECT_TRUE(IsSoundSlotLoaded(SoundClock));
    EXPECT_EQ(IniFile::read(gSysPath.VoteIni, QStringLiteral("Connect"), QStringLiteral("BaseIP")),
              QStringLiteral("10.9.9.9"));
    EXPECT_EQ(connects, 1);
}

// The refusal box of a full disk stands while 取消 and 确定 of the dialog are
// pressed through the accessibility interface (a screen reader's or an
// automation tool's press, which modality does not stop) and the dialog is
// asked to go (a deleteLater run in the box's loop): none of it runs under the
// box, no second box comes, the dialog is there until the box is answered and
// goes only then; the settings and Vote.ini are as they were.
TEST_F(Settings, PressesAndADeletionWhileTheRefusalBoxStandsWaitForIt)
{
    Open();
    Txt("txtBaseIP")->setText(QStringLiteral("10.9.9.9"));
    const QStringList before = IniLines();
    // Real message boxes replace the recorder; Restore puts the recorder back on every way out, an
    // ASSERT's early return included.
    InstallWidgetMsgBox();
    struct Restore {
        ~Restore() { InstallBoxRecorder(); }
    } restore;
    QPointer<frmSysSet> screen(f());
    QPushButton* ok = Ctl<QPushButton>(f(), "cmdMenu_1");
    QPushButton* cancel = Ctl<QPushButton>(f(), "cmdMenu_0");
    screen->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(screen));

    QStringList shown;
    bool aliveInBox = false, openInBox = false;
    int step = 0;
    QTimer poll;
    // Runs every 10 ms inside the box's own event loop. Step 0 presses both buttons and step 1
    // deletes the dialog and records if it lives. Step 2 answers the box and refuses any later
    // one.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // Only the first box and any box seen at step 2 are recorded, so a second refusal would
        // make shown longer than one.
        if (box && box->isVisible() && (shown.isEmpty() || step == 2)) {
            shown << box->text();
            if (step == 2) {
                box->reject();
                return;
            }
        }
        if (step == 0 && box) {
            EXPECT_TRUE(PressThroughAccessibility(cancel));
            EXPECT_TRUE(PressThroughAccessibility(ok));
            step = 1;
        } else if (step == 1 && (!screen || (!ok->isDown() && !cancel->isDown()))) {
            if (screen)
                screen->deleteLater();
            // Deferred deletions run here, within the box's loop; the dialog must still exist and
            // be visible after it.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            aliveInBox = !screen.isNull();
            openInBox = screen && screen->isVisible();
            step = 2;
            if (box)
                box->button(QMessageBox::Ok)->click();
        }
    });
    poll.start(10);
    {
        FileSizeLimit full(16);
        ASSERT_TRUE(full.ok());
        ASSERT_TRUE(PressThroughAccessibility(ok));
        // Waits up to 60 seconds for step 2 with no modal widget left, i.e. every box answered.
        ASSERT_TRUE(QTest::qWaitFor([&] { return step == 2 && !QApplication::activeModalWidget(); }, 60000));
    }
    poll.stop();
    EXPECT_TRUE(aliveInBox);
    EXPECT_TRUE(openInBox);
    ASSERT_EQ(shown.size(), 1) << shown.join('|').toStdString();
    EXPECT_TRUE(shown[0].endsWith(QStringLiteral("设置未保存：正在使用的设置和 Vote.ini 都保持原样。")))
        << shown[0].toStdString();
    EXPECT_EQ(IniLines(), before);
    EXPECT_EQ(gSysPar.BaseIP, QStringLiteral("10.0.0.9"));
    EXPECT_EQ(connects, 0);
    // The deletion asked for while the box stood.
    EXPECT_TRUE(QTest::qWaitFor([&] { return screen.isNull(); }));
}

TEST_F(Settings, MainWindowCommandsOpenBothDialogs)
{
    // Starts and ends with model 0 so the keypad globals this test changes are reset.
    SetKeyboardType(0);
    // InstallShell would replace the fixture's recorded exit steps, so they are saved and put back
    // around it.
    const ExitSteps recorded = gExitSteps;
    InstallShell(); // the real keypad model hook
    gExitSteps = recorded;
    gSysPar.control = 0;
    gSysPar.ChairmanEnabled = false;
    ASSERT_TRUE(frmMain::instance()->LoadAndShow());
    frmMain::instance()->findChild<QAction*>(QStringLiteral("munSysSet"))->trigger();
    ASSERT_TRUE(frmSysSet::exists());
    EXPECT_TRUE(f()->isVisible());
    Cbo("cboKeyType")->setCurrentIndex(1);
    ASSERT_TRUE(PressOK());
    // Model 1 offers no batch votes and has eight characters a line.
    EXPECT_EQ(gAvailStyle, (std::vector<int32_t>{0, 1, 2}));
    EXPECT_EQ(giKeyLineWidth, 8);
    SetKeyboardType(0);

    frmMain::instance()->findChild<QAction*>(QStringLiteral("Operator"))->trigger();
    ASSERT_TRUE(frmOperator::exists());
    EXPECT_TRUE(frmOperator::instance()->isVisible());
}

} // namespace
} // namespace vt::test
