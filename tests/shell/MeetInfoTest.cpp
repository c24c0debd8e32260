// The meeting parameters window driven headless over a real meeting file:
// loading, saving, limits, read-only operators, the closing question and the
// Word meeting notice behind the hidden button.
#include "MeetFileFixture.h"
#include "core/Clock.h"
#include "core/FormSwitch.h"
#include "core/OfficeTestSupport.h"
#include "core/mdlMain.h"
#include "core/office/OfficeCommon.h"
#include "core/widgets/ModalScreen.h"
#include "core/widgets/ScreenRegistry.h"
#include "core/widgets/utlNumText.h"
#include "data/mdlMeetMap.h"
#include "data/mdlSysDB.h"
#include "shell/ShellStart.h"
#include "shell/frmMain.h"
#include "shell/frmMeetInfo.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QJsonArray>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

namespace vt::test {
namespace {

// Prints a .docx's paragraph texts as a JSON list, given the document path as the first argument.
// ensure_ascii=False keeps the Chinese text unescaped.
const char* kParagraphs = R"(
import sys, json, docx
print(json.dumps([p.text for p in docx.Document(sys.argv[1]).paragraphs], ensure_ascii=False))
)";

// A notice template of the given paragraphs, written where the window looks for it.
const char* kMakeTemplate = R"(
import sys, docx
d = docx.Document()
for line in sys.argv[2:]:
    d.add_paragraph(line)
d.save(sys.argv[1])
print("[]")
)";

// Opens the meeting parameters window against the fixture's meeting file old_, with modal windows
// shown without blocking and notice paths collected in documents.
class MeetInfo : public MeetFileFixture {
protected:
    void SetUp() override
    {
        MeetFileFixture::SetUp();
        // ShowDialog would otherwise run a modal loop. Showing the window lets ShowDialog return
        // at once, so the test can drive the window.
        SetModalRunner([](QWidget* screen, QWidget*) { screen->show(); });
        // Each opened notice is recorded in documents, and true reports success so that no viewer
        // starts. The previous opener is kept for TearDown.
        prevOpener_ = SetDocumentOpener([this](const QString& path) {
            documents << path;
            return true;
        });
        // Level 2 gives EditMode 2 with editable controls. OperatorOfLevelOneOnlyLooks lowers it
        // to 1.
        gOperatorLevel = 2;
        // Model 4 enables chkKeyShowResult, while model 2 disables it, as SaveWritesRowAndRecord
        // checks.
        gSysPar.keyboardtype = 4;
        // 50 seats is what txtCntSeat shows, and also the limit above which the expected
        // attendance turns red.
        giSeatCount = 50;
    }

    void TearDown() override
    {
        if (frmMeetInfo::exists())
            delete frmMeetInfo::instance();
        // Flushes windows deleted with deleteLater, so none outlives the test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        SetDocumentOpener(prevOpener_);
        SetModalRunner({});
        gOperatorLevel = 0;
        giSeatCount = 0;
        // Undoes the fake clock that the notice tests set.
        Clock::useReal();
        MeetFileFixture::TearDown();
    }

    // Writes the stored row and reads it back into gtMeetInfo, as opening the meeting does.
    void Store(const QString& assignments, const QVariantList& values = {})
    {
        {
            SqliteDb db;
            ASSERT_TRUE(db.open(old_, SqliteDb::Mode::Meeting));
            // The update must touch exactly one row, so the file's T_HY is expected to hold a
            // single row.
            ASSERT_EQ(db.execute(QStringLiteral("Update T_HY Set ") + assignments, values), 1);
        }
        // Runs after the braces have ended db, so LoadMeetInfo reads the committed row.
        ASSERT_TRUE(LoadMeetInfo());
    }

    frmMeetInfo* Open()
    {
        // Only boxes raised from this opening on are left to check.
        Boxes().clear();
        frmMeetInfo::ShowDialog(nullptr);
        return frmMeetInfo::instance();
    }

    template <typename T> T* Ctl(const char* name)
    {
        T* c = frmMeetInfo::instance()->findChild<T*>(QString::fromUtf8(name));
        // EXPECT and not ASSERT, because gtest's ASSERT needs a void function. A missing control
        // fails the test with its name and returns null.
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
    QLineEdit* Line(const char* name) { return Ctl<QLineEdit>(name); }
    QPlainTextEdit* Memo(const char* name) { return Ctl<QPlainTextEdit>(name); }
    utlNumText* Num(const char* name) { return Ctl<utlNumText>(name); }
    QRadioButton* Opt(const char* name) { return Ctl<QRadioButton>(name); }
    void Click(const char* name) { Ctl<QPushButton>(name)->click(); }

    QString Row() const
    {
        // The columns come in a fixed order, and Rows joins them with '|', which is the form of
        // the expected string in SaveWritesRowAndRecord.
        const QStringList rows =
            Rows(old_, QStringLiteral("Select hy_name,hy_place,hy_man,hy_datebegin,hy_dateend,hy_memo,"
                                      "hy_manproper,hy_countpass,hy_ratetype,hy_passrate,hy_passman,"
                                      "hy_resultshow,hy_icvote,hy_signvote,hy_keyshowresult From T_HY"));
        return rows.join(QStringLiteral("\n"));
    }

    // A deleted window and a hidden one both count as closed.
    static bool Closed() { return !frmMeetInfo::exists() || !frmMeetInfo::instance()->isVisible(); }

    // Paths handed to the document opener, in the order they were opened.
    QStringList documents;
    DocumentOpener prevOpener_;
};

TEST_F(MeetInfo, LoadShowsTheStoredParameters)
{
    // The name and memo are stored with CRLF. The window must show them with LF, and a save turns
    // LF back into CRLF.
    Store(QStringLiteral("hy_name=?, hy_place=?, hy_man=?, hy_datebegin=?, hy_dateend=?, hy_memo=?, "
                         "hy_manproper=30, hy_countpass=1, hy_ratetype=1, hy_passrate=66, hy_passman=40, "
                         "hy_resultshow=1, hy_icvote=1, hy_signvote=1, hy_keyshowresult=1"),
          {QStringLiteral("第一次\r\n全体会议"), QStringLiteral("大会堂'A'"), QStringLiteral("全体代表"),
           QStringLiteral("2024-05-06"), QStringLiteral("2024-05-08"), QStringLiteral("议程\r\n说明")});
    frmMeetInfo* w = Open();
    ASSERT_TRUE(w->isVisible());
    EXPECT_EQ(w->windowTitle(), QStringLiteral("会议资料"));
    EXPECT_EQ(w->EditMode(), 2);
    EXPECT_EQ(Memo("txtName")->toPlainText(), QStringLiteral("第一次\n全体会议"));
    // The whole name is selected when the window opens.
    EXPECT_EQ(Memo("txtName")->textCursor().selectedText().size(), QStringLiteral("第一次\n全体会议").size());
    EXPECT_EQ(Line("txtPlace")->text(), QStringLiteral("大会堂'A'"));
    EXPECT_EQ(Line("txtManName")->text(), QStringLiteral("全体代表"));
    EXPECT_EQ(Line("txtDateBegin")->text(), QStringLiteral("2024-05-06"));
    EXPECT_EQ(Line("txtDateEnd")->text(), QStringLiteral("2024-05-08"));
    EXPECT_EQ(Memo("txtMemo")->toPlainText(), QStringLiteral("议程\n说明"));
    // Seat count 50 comes from giSeatCount, and the box is read-only.
    EXPECT_EQ(Line("txtCntSeat")->text(), QStringLiteral("50"));
    EXPECT_FALSE(Line("txtCntSeat")->isEnabled());
    EXPECT_EQ(Num("utlMeetMan")->Value(), 30);
    // hy_countpass 1 shows as ">=".
    EXPECT_EQ(Ctl<QComboBox>("cboCountPass")->currentText(), QStringLiteral(">="));
    EXPECT_TRUE(Opt("optRateType_1")->isChecked());
    EXPECT_EQ(Num("untSignRate")->Value(), 66);
    // The count is held within the expected attendance.
    EXPECT_EQ(Num("untSignMan")->Value(), 30);
    EXPECT_EQ(Num("untSignMan")->Max(), 30);
    // Card sign-in shows on its option, which cannot be chosen.
    EXPECT_TRUE(Opt("optICVote_1")->isChecked());
    EXPECT_FALSE(Opt("optICVote_1")->isEnabled());
    EXPECT_TRUE(Opt("optValidVote_1")->isChecked());
    EXPECT_TRUE(Opt("optShowMode_1")->isChecked());
    EXPECT_TRUE(Ctl<QCheckBox>("chkKeyShowResult")->isChecked());
    EXPECT_TRUE(Ctl<QCheckBox>("chkKeyShowResult")->isEnabled());
    // The notice button is hidden, although the notice tests still click it programmatically.
    EXPECT_FALSE(Ctl<QPushButton>("cmdMenu_2")->isVisible());
    EXPECT_TRUE(Ctl<QPushButton>("cmdMenu_1")->isEnabled());
}

TEST_F(MeetInfo, MainWindowCommandOpensIt)
{
    // InstallShell may replace gMeetFileWindow, so it is saved before and restored after, keeping
    // the fixture's meeting-file hooks.
    const MeetFileWindow hooks = gMeetFileWindow;
    InstallShell();
    gMeetFileWindow = hooks;
    EXPECT_TRUE(OpenScreen(QStringLiteral("frmMeetInfo"), nullptr));
    EXPECT_TRUE(frmMeetInfo::exists() && frmMeetInfo::instance()->isVisible());
    delete frmMeetInfo::instance();
    // Forms, screen registrations, exit steps and main hooks installed by the shell are removed,
    // so later tests start without them.
    ClearFormRegistry();
    for (const char* n : {"frmMeetInfo", "frmSysSet", "frmOperator", "frmAbout1", "frmAbout"})
        UnregisterScreen(QString::fromUtf8(n));
    gExitSteps = {};
    gMainHooks = {};
}

TEST_F(MeetInfo, ExpectedAttendanceAboveTheSeatsShowsRed)
{
    Open();
    utlNumText* man = Num("utlMeetMan");
    // With 50 seats, 60 and 51 expect 0x0000FF and 50 and 1 expect 0, so only a value above the
    // seat count changes the colour. Going from 60 to 50 and from 51 to 1 also checks that the
    // colour resets.
    const struct {
        double value;
        int colour;
    } cases[] = {{60, 0x0000FF}, {50, 0}, {51, 0x0000FF}, {1, 0}};
    for (const auto& c : cases) {
        man->setValue(c.value);
        EXPECT_EQ(man->ForeColor(), c.colour) << c.value;
        // Each expected attendance also becomes the limit of untSignMan.
        EXPECT_EQ(Num("untSignMan")->Max(), int(c.value));
    }
}

TEST_F(MeetInfo, RangesAndTextLimits)
{
    Open();
    // Numeric boxes hold their ranges; lowering the expected attendance lowers
    // only the count's limit, not a count already there.
    Num("untSignRate")->setValue(150);
    // setValue clamps: 150 becomes 100, 0 becomes 1, and 20000 becomes 9999.
    EXPECT_EQ(Num("untSignRate")->Value(), 100);
    Num("utlMeetMan")->setValue(0);
    EXPECT_EQ(Num("utlMeetMan")->Value(), 1);
    Num("utlMeetMan")->setValue(20000);
    EXPECT_EQ(Num("utlMeetMan")->Value(), 9999);
    Num("untSignMan")->setValue(500);
    // 500 is kept because untSignMan's limit is still 9999 from the line above.
    EXPECT_EQ(Num("untSignMan")->Value(), 500);
    Num("utlMeetMan")->setValue(40);
    EXPECT_EQ(Num("untSignMan")->Max(), 40);
    EXPECT_EQ(Num("untSignMan")->Value(), 500);
    // A count set afterwards is held within it.
    Num("untSignMan")->setValue(500);
    EXPECT_EQ(Num("untSignMan")->Value(), 40);

    // Texts bound to a field are cut to its size in characters; the dates are free.
    const QString longText(1200, QChar(0x4F1A));
    const struct {
        const char* box;
        int kept;
    } lines[] = {{"txtPlace", 100}, {"txtManName", 255}, {"txtDateBegin", 1200}, {"txtDateEnd", 1200}};
    for (const auto& c : lines) {
        Line(c.box)->setText(longText);
        EXPECT_EQ(Line(c.box)->text().size(), c.kept) << c.box;
    }
    Memo("txtName")->setPlainText(longText);
    EXPECT_EQ(Memo("txtName")->toPlainText().size(), 100);
    Memo("txtMemo")->setPlainText(longText);
    EXPECT_EQ(Memo("txtMemo")->toPlainText().size(), 1000);
}

TEST_F(MeetInfo, SaveWritesRowAndRecord)
{
    // The same edits are saved under keyboard model 4 and model 2. Only model 4 stores the
    // key-show flag.
    for (int model : {4, 2}) {
        SCOPED_TRACE(model);
        gSysPar.keyboardtype = model;
        // Clears the fixture's call log for this round.
        calls.clear();
        Open();
        EXPECT_EQ(Ctl<QCheckBox>("chkKeyShowResult")->isEnabled(), model == 4);
        Memo("txtName")->setPlainText(QStringLiteral("  第二次'会议'\n下午"));
        // The quotes and SQL-like text must be stored exactly as typed.
        Line("txtPlace")->setText(QStringLiteral("O'Neil 厅; Drop Table T_HY;--"));
        Line("txtManName")->setText(QStringLiteral("全体"));
        Line("txtDateBegin")->setText(QStringLiteral("2024-06-01"));
        Line("txtDateEnd")->setText(QStringLiteral("六月三日"));
        Memo("txtMemo")->setPlainText(QStringLiteral("说明"));
        Num("utlMeetMan")->setValue(45);
        Ctl<QComboBox>("cboCountPass")->setCurrentIndex(1);
        Opt("optRateType_1")->setChecked(true);
        Num("untSignRate")->setValue(75);
        // 44 lies within the limit of 45 set just above, so it is kept.
        Num("untSignMan")->setValue(44);
        Opt("optValidVote_1")->setChecked(true);
        Opt("optShowMode_1")->setChecked(true);
        Ctl<QCheckBox>("chkKeyShowResult")->setChecked(true);
        Click("cmdMenu_1");

        ASSERT_EQ(Boxes().boxes.size(), 1u);
        EXPECT_EQ(Boxes().boxes[0].text, QStringLiteral("会议参数保存成功！"));
        EXPECT_EQ(Boxes().boxes[0].title, QStringLiteral("提示"));
        EXPECT_TRUE(Closed());
        const QString keyShow = model == 4 ? QStringLiteral("1") : QStringLiteral("0");
        // The name keeps its leading blanks, and its LF is stored as CRLF. Passrate is stored as
        // 75.0, and hy_icvote stays 0.
        EXPECT_EQ(Row(),
                  QStringLiteral("  第二次'会议'\r\n下午|O'Neil 厅; Drop Table T_HY;--|全体|2024-06-01|"
                                 "六月三日|说明|45|1|1|75.0|44|1|0|1|") +
                      keyShow);
        const MeetInfoType& m = gtMeetInfo;
        EXPECT_EQ(m.hy_name, QStringLiteral("  第二次'会议'\r\n下午"));
        EXPECT_EQ(m.hy_manproper, 45);
        EXPECT_EQ(m.hy_passman, 44);
        EXPECT_EQ(m.hy_passrate, 75.0f);
        EXPECT_EQ(m.hy_signvote, 1);
        EXPECT_EQ(m.hy_resultshow, 1);
        EXPECT_EQ(m.hy_keyshowresult, model == 4 ? 1 : 0);
        // The call log must record a title call with the meeting file's name.
        EXPECT_TRUE(calls.contains(QStringLiteral("title:旧会议.QMF"))) << calls.join(',').toStdString();
        // Destroys the closed window before the next model opens a new one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(MeetInfo, EmptyTableGetsItsFirstRow)
{
    {
        SqliteDb db;
        ASSERT_TRUE(db.open(old_, SqliteDb::Mode::Meeting));
        // The delete must remove the file's single row, so the save has to insert one.
        ASSERT_EQ(db.execute(QStringLiteral("Delete From T_HY")), 1);
    }
    Open();
    Memo("txtName")->setPlainText(QStringLiteral("新会议"));
    Click("cmdMenu_1");
    EXPECT_TRUE(Closed());
    const QStringList rows = Rows(old_, QStringLiteral("Select hy_name From T_HY"));
    EXPECT_EQ(rows, QStringList{QStringLiteral("新会议")});
}

TEST_F(MeetInfo, RefusedOrFailedSaveChangesNothing)
{
    const QString stored = Row();
    const MeetInfoType before = gtMeetInfo;
    Open();
    // A name of blanks only is refused.
    Memo("txtName")->setPlainText(QStringLiteral("   "));
    Line("txtPlace")->setText(QStringLiteral("别处"));
    Click("cmdMenu_1");
    ASSERT_EQ(Boxes().boxes.size(), 1u);
    EXPECT_EQ(Boxes().boxes[0].text, QStringLiteral("请输入会议名称！"));
    EXPECT_FALSE(Closed());
    EXPECT_EQ(Row(), stored);
    EXPECT_EQ(gtMeetInfo.hy_place, before.hy_place);

    // A row that cannot be written leaves memory as the file is.
    {
        SqliteDb db;
        ASSERT_TRUE(db.open(old_, SqliteDb::Mode::Meeting));
        // The trigger aborts every update of T_HY, so the save's write fails.
        ASSERT_NE(db.execute(QStringLiteral("Create Trigger no_write Before Update On T_HY "
                                            "Begin Select Raise(Abort, 'read only'); End")),
                  -1);
    }
    Boxes().clear();
    Memo("txtName")->setPlainText(QStringLiteral("改名"));
    Click("cmdMenu_1");
    EXPECT_FALSE(Closed());
    EXPECT_EQ(Row(), stored);
    // gtMeetInfo keeps the old name and place, so memory changes only after a successful write.
    EXPECT_EQ(gtMeetInfo.hy_name, before.hy_name);
    EXPECT_EQ(gtMeetInfo.hy_place, before.hy_place);
    ASSERT_FALSE(Boxes().boxes.empty());
    for (const auto& b : Boxes().boxes)
        EXPECT_NE(b.text, QStringLiteral("会议参数保存成功！"));
}

TEST_F(MeetInfo, SignInModeChangeReloadsDelegates)
{
    {
        SqliteDb db;
        ASSERT_TRUE(db.open(old_, SqliteDb::Mode::Meeting));
        // Card numbers run against the seats.
        ASSERT_EQ(db.execute(QStringLiteral("Update T_RY Set ry_seat=rowid, ry_ic=10-rowid")), 3);
    }
    Store(QStringLiteral("hy_icvote=1"));
    LoadVoteMan();
    ASSERT_EQ(gtVoteMan[1].ry_name, QStringLiteral("王五"));

    // Saving with the same mode keeps the delegates in memory as they are.
    gtVoteMan[1].ry_name = QStringLiteral("marker");
    Open();
    Click("cmdMenu_1");
    EXPECT_EQ(gtVoteMan[1].ry_name, QStringLiteral("marker"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // Only a change of sign-in mode reloads the delegates, so the marker disappears here.
    Open();
    Opt("optICVote_0")->setChecked(true);
    Click("cmdMenu_1");
    EXPECT_EQ(gtMeetInfo.hy_icvote, 0);
    EXPECT_EQ(gtVoteMan[1].ry_name, QStringLiteral("张三"));
    EXPECT_EQ(gtVoteMan[3].ry_name, QStringLiteral("王五"));
}

TEST_F(MeetInfo, OperatorOfLevelOneOnlyLooks)
{
    gOperatorLevel = 1;
    // The loaded count is pulled down to the expected attendance, which still asks nothing.
    Store(QStringLiteral("hy_manproper=30, hy_passman=40"));
    frmMeetInfo* w = Open();
    // Level 1 gives EditMode 0, with every input and the save button disabled and only closing
    // left.
    EXPECT_EQ(w->EditMode(), 0);
    for (const char* name :
         {"txtName", "txtPlace", "txtManName", "txtDateBegin", "txtDateEnd", "txtMemo", "utlMeetMan",
          "cboCountPass", "optRateType_0", "optRateType_1", "untSignRate", "untSignMan", "optICVote_0",
          "optValidVote_0", "optValidVote_1", "optShowMode_0", "optShowMode_1", "chkKeyShowResult"})
        EXPECT_FALSE(Ctl<QWidget>(name)->isEnabled()) << name;
    EXPECT_FALSE(Ctl<QPushButton>("cmdMenu_1")->isEnabled());
    EXPECT_TRUE(Ctl<QPushButton>("cmdMenu_0")->isEnabled());
    // Esc closes without any question, although the shown count differs from the stored 40.
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(w, &esc);
    EXPECT_TRUE(Closed());
    EXPECT_TRUE(Boxes().boxes.empty());
    // Clamping the count to 30 for display leaves gtMeetInfo unchanged.
    EXPECT_EQ(gtMeetInfo.hy_passman, 40);
}

TEST_F(MeetInfo, LeavingWithChangesAsks)
{
    enum Edit { None, VoteOption, KeyShow, Place, BlankName };
    const struct {
        Edit edit;
        // closed and saved describe the window and the file after the answer. BlankName with Yes
        // is refused and stays open.
        int answer; // 0: no question expected
        bool closed;
        bool saved;
    } cases[] = {
        {None, 0, true, false},          {VoteOption, vbNo, true, false}, {KeyShow, vbCancel, false, false},
        {Place, vbCancel, false, false}, {Place, vbNo, true, false},      {BlankName, vbYes, false, false},
        {Place, vbYes, true, true},      {VoteOption, vbYes, true, true}, {KeyShow, vbYes, true, true},
    };
    const QString stored = Row();
    // Each case opens a new window against the same stored row, and saved cases put that row back
    // at the end.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "edit " << c.edit << " answer " << c.answer);
        Open();
        switch (c.edit) {
        case None:
            break;
        case VoteOption:
            Opt("optValidVote_1")->setChecked(true);
            break;
        case KeyShow:
            Ctl<QCheckBox>("chkKeyShowResult")->setChecked(true);
            break;
        case BlankName:
            Memo("txtName")->setPlainText(QStringLiteral(" "));
            // A blank name also edits the place, so the question is asked and then the save is
            // refused.
            [[fallthrough]];
        case Place:
            Line("txtPlace")->setText(QStringLiteral("新地点"));
            break;
        }
        // A queued answer is taken by the next question box.
        if (c.answer)
            Boxes().answers.push_back(c.answer);
        Click("cmdMenu_0");
        if (c.answer) {
            ASSERT_GE(Boxes().boxes.size(), 1u);
            EXPECT_EQ(Boxes().boxes[0].text, QStringLiteral("会议参数已经改变，是否要保存？"));
            EXPECT_EQ(Boxes().boxes[0].title, QStringLiteral("提示"));
            // The low three bits hold the button set, which must be Yes, No and Cancel.
            EXPECT_EQ(Boxes().boxes[0].style & 7, vbYesNoCancel);
        } else {
            EXPECT_TRUE(Boxes().boxes.empty());
        }
        // A Yes on a blank name raises the name message as a second box, and the window stays
        // open.
        if (c.edit == BlankName) {
            ASSERT_EQ(Boxes().boxes.size(), 2u);
            EXPECT_EQ(Boxes().boxes[1].text, QStringLiteral("请输入会议名称！"));
        }
        EXPECT_EQ(Closed(), c.closed);
        EXPECT_EQ(Row() != stored, c.saved);
        // The memory copy changes only for the saved case of that very edit.
        EXPECT_EQ(gtMeetInfo.hy_place == QStringLiteral("新地点"), c.saved && c.edit == Place);
        EXPECT_EQ(gtMeetInfo.hy_signvote, c.saved && c.edit == VoteOption ? 1 : 0);
        EXPECT_EQ(gtMeetInfo.hy_keyshowresult, c.saved && c.edit == KeyShow ? 1 : 0);
        // A window that stayed open is deleted so the next case starts with a new one.
        if (frmMeetInfo::exists())
            delete frmMeetInfo::instance();
        if (c.saved) { // back to the stored parameters for the next case
            gtMeetInfo.hy_place.clear();
            gtMeetInfo.hy_signvote = 0;
            gtMeetInfo.hy_keyshowresult = 0;
            // The saved fields are reset and rewritten, so Row() matches stored again.
            ASSERT_TRUE(WriteMeetInfoRow());
        }
    }
}

TEST_F(MeetInfo, NoticeReplacesThePlaceholdersWithTheWindowTexts)
{
    // The fake clock fixes today's date, which the notice must print as 2024-05-06.
    Clock::useFake(QDateTime(QDate(2024, 5, 6), QTime(9, 30)));
    Open();
    Memo("txtName")->setPlainText(QStringLiteral("未保存的名称"));
    Line("txtPlace")->setText(QStringLiteral("大会堂"));
    Line("txtManName")->setText(QStringLiteral("全体代表"));
    Line("txtDateBegin")->setText(QStringLiteral("五月六日"));
    // An empty end date leaves the paragraph ending after "至 ", and the "\n" in the check is the
    // join between paragraphs.
    Line("txtDateEnd")->setText(QString());
    Memo("txtMemo")->setPlainText(QStringLiteral("议程"));
    Click("cmdMenu_2");
    // Making the notice does not close the window.
    EXPECT_FALSE(Closed());
    ASSERT_EQ(documents.size(), 1) << BoxTexts().join('\n').toStdString();
    EXPECT_TRUE(documents[0].endsWith(QStringLiteral(".docx")));
    // The notice is read back with python-docx, one string per paragraph.
    const QStringList paras = RunPython(kParagraphs, {documents[0]}).toVariant().toStringList();
    const QString text = paras.join(QStringLiteral("\n"));
    // No '@' remains, so every placeholder in the stock template was replaced.
    EXPECT_FALSE(text.contains(QLatin1Char('@'))) << text.toStdString();
    EXPECT_TRUE(paras.contains(QStringLiteral("未保存的名称"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("会议地点：大会堂"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("参会人员：全体代表"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("会议时间：五月六日 至 \n"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("会议内容：议程"))) << text.toStdString();
    EXPECT_TRUE(paras.contains(QStringLiteral("2024-05-06"))) << text.toStdString();
    // The notice uses the unsaved texts from the window, and gtMeetInfo still holds the stored
    // name.
    EXPECT_EQ(gtMeetInfo.hy_name, QStringLiteral("旧会议")); // nothing saved
}

TEST_F(MeetInfo, NoticeReplacesOnlyFirstPlacesAndDateLast)
{
    Clock::useFake(QDateTime(QDate(2025, 1, 2), QTime(8, 0)));
    const QString tpl = gSysPath.Templet + QStringLiteral("会议通知模板.dotx");
    // Any earlier template is removed, and kMakeTemplate writes one with only these four
    // paragraphs.
    QFile::remove(tpl);
    RunPython(kMakeTemplate, {tpl, QStringLiteral("@MEETNAME"), QStringLiteral("@MEETNAME"),
                              QStringLiteral("@DATE_F|@DATE_T|@DATE"), QStringLiteral("[@MAN]")});
    Open();
    Memo("txtName")->setPlainText(QStringLiteral("名称"));
    Line("txtDateBegin")->setText(QStringLiteral("始"));
    Line("txtDateEnd")->setText(QStringLiteral("终"));
    Click("cmdMenu_2");
    ASSERT_EQ(documents.size(), 1) << BoxTexts().join('\n').toStdString();
    const QStringList paras = RunPython(kParagraphs, {documents[0]}).toVariant().toStringList();
    // Only the first @MEETNAME is replaced. @DATE_F and @DATE_T are replaced before @DATE, so
    // @DATE does not consume their prefix, and the empty man field turns [@MAN] into [].
    EXPECT_EQ(paras, (QStringList{QStringLiteral("名称"), QStringLiteral("@MEETNAME"),
                                  QStringLiteral("始|终|2025-01-02"), QStringLiteral("[]")}));
}

TEST_F(MeetInfo, NoticeWithoutTemplateSaysWhere)
{
    // With both the .dot and the .dotx template gone, no document is made.
    for (const char* f : {"会议通知模板.dot", "会议通知模板.dotx"})
        QFile::remove(gSysPath.Templet + QString::fromUtf8(f));
    Open();
    Click("cmdMenu_2");
    EXPECT_TRUE(documents.isEmpty());
    ASSERT_EQ(Boxes().boxes.size(), 1u);
    // The single OK-only box names the .dot path, and the window stays open.
    EXPECT_EQ(Boxes().boxes[0].text,
              QStringLiteral("文件 ") + gSysPath.Templet + QStringLiteral("会议通知模板.dot 未找到！"));
    EXPECT_EQ(Boxes().boxes[0].style, vbOKOnly);
    EXPECT_FALSE(Closed());
}

} // namespace
} // namespace vt::test
