#include "core/OfficeTestSupport.h"
#include "data/DataFixture.h"

#include "core/FormSwitch.h"
#include "core/SysPar.h"
#include "core/mdlFile.h"
#include "core/office/OfficeCommon.h"
#include "core/widgets/CommonDialog.h"
#include "core/widgets/ModalScreen.h"
#include "core/widgets/ScreenRegistry.h"
#include "core/widgets/mdlGeneralCtl.h"
#include "data/mdlDbPrivate.h"
#include "data/mdlMeetMap.h"
#include "data/mdlSysDB.h"
#include "seating/SeatingStart.h"
#include "seating/delegates/frmMeetMan.h"
#include "seating/delegates/frmSeatHave.h"

#include <QComboBox>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <optional>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTreeWidget>
#include <map>

namespace vt::test
{
namespace
{

// Four real seats numbered 1, 2, 3 and 0 around an aisle; keypads 11 to 14 on base 1.
const QString kMap = QStringLiteral("1,5,4/1,1,0,0,1,1,11,0,/1,2,0,1,0,0,0,0,/1,3,0,0,2,1,12,0,"
                                    "/1,4,0,0,3,1,13,0,/1,5,0,0,0,1,14,0,");

// One T_RY record as Stored() reads it back, field for field from ry_no, ry_seat, ry_ic, ry_name,
// ry_photo and ry_function.
struct Row {
    QString no;
    int seat = 0;
    int ic = 0;
    QString name;
    QString photo;
    QString function;
};

// Test fixture: SetUp puts kMap in as the only seat map and loads it, and TearDown closes any
// screen left open and restores the globals it changed.
class DelegatesScreen : public MeetingFixture
{
protected:
    void SetUp() override
    {
        MeetingFixture::SetUp();
        // Starts every test from empty meeting info so no state from an earlier test leaks in.
        gtMeetInfo = MeetInfoType{};
        // Level 2 leaves the editing commands enabled; ALevelOneOperatorOnlyBrowses lowers it to 1
        // to see them disabled.
        gOperatorLevel = 2;
        // Keypad model 0 is what gives the list its fifth, microphone column in the first test.
        gSysPar.keyboardtype = 0;
        gSysPar.keyfunction = 0;
        // The runner shows the widget and returns at once, so a chooser opened from the screen
        // stays open for the test to drive; the old runner is kept for TearDown.
        previousRunner_ = SetModalRunner([](QWidget* w, QWidget*) { w->show(); });
        office_.emplace(requests, picks, opened, app_->root() + QStringLiteral("/out/"));
        AdoConnExecute("Delete From T_ZX");
        // The map row must be in T_ZX before LoadSeatMap below reads it; exactly one row must be
        // affected.
        ASSERT_EQ(AdoConnExecute("Insert Into T_ZX(zx_par) Values(?)", {kMap}), 1);
        IniFieldMaxLen();
        LoadSeatMap();
    }
    void TearDown() override
    {
        // A test may end with the screen open and a record changed; up to two No answers let the
        // close go through without saving.
        if (frmMeetMan::exists()) {
            Boxes().answers = {vbNo, vbNo};
            frmMeetMan::instance()->close();
            // close() only schedules deletion; flushing DeferredDelete is what lets exists() turn
            // false before the check below.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        EXPECT_FALSE(frmMeetMan::exists());
        gOperatorLevel = 0;
        SetModalRunner(previousRunner_);
        office_.reset();
        GetSeatMap(QString());
        MeetingFixture::TearDown();
    }
    // Writes a delegate straight into T_RY, bypassing the screen. An ASSERT inside this void
    // helper returns only from the helper, so the calling test goes on.
    static void AddMan(const QString& no, int seat, int ic, const QString& name = {})
    {
        ASSERT_EQ(AdoConnExecute("Insert Into T_RY(ry_no, ry_seat, ry_ic, ry_name) Values(?,?,?,?)",
                                 {no, seat, ic, name}),
                  1);
    }
    // Rows come back in ry_id order, which is insertion order, so indices follow AddMan calls and
    // not the seat order of the on-screen list.
    static std::vector<Row> Stored()
    {
        std::vector<Row> out;
        // The query result lives in the shared gAdoRst, so it is closed before returning to keep
        // later queries from reading a stale set.
        EXPECT_TRUE(OpenAdoRst("Select * From T_RY Order By ry_id"));
        for (int i = 0; i < gAdoRst.count(); ++i)
            out.push_back({gAdoRst.text(i, "ry_no"), int(gAdoRst.number(i, "ry_seat")),
                           int(gAdoRst.number(i, "ry_ic")), gAdoRst.text(i, "ry_name"),
                           gAdoRst.text(i, "ry_photo"), gAdoRst.text(i, "ry_function")});
        CloseAdoRst();
        return out;
    }
    frmMeetMan* Open()
    {
        frmMeetMan::ShowScreen(nullptr);
        return frmMeetMan::instance();
    }
    // Looks a child widget up by object name and records a failure naming it when absent, without
    // stopping the test.
    template <class T>
    static T* Ctl(QWidget* f, const char* name)
    {
        T* c = f->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
    // A real mouse click, so the button's clicked handler runs as it would for the user.
    static void Click(QWidget* f, const char* name) { QTest::mouseClick(Ctl<QPushButton>(f, name), Qt::LeftButton); }
    // The texts of one column over all top-level rows, in on-screen order.
    static QStringList Column(QTreeWidget* lv, int col)
    {
        QStringList out;
        for (int i = 0; i < lv->topLevelItemCount(); ++i)
            out << lv->topLevelItem(i)->text(col);
        return out;
    }
    // Modifies the delegate of that list row and opens the seat chooser over him.
    static frmSeatHave* OpenChooser(frmMeetMan* f, int row)
    {
        f->ItemClick(row);
        // Modify mode must be entered first; the seat button then opens the chooser, which stays
        // open because the modal runner only shows it.
        Click(f, "cmdMenu5");
        Click(f, "cmdSeatNumber");
        return frmSeatHave::current();
    }
    // Gives an empty string when no box was shown, so an equality check against an expected
    // message then fails instead of crashing.
    static QString LastBox() { return Boxes().boxes.empty() ? QString() : Boxes().boxes.back().text; }
    // The JSON is an array of rows with the header first; every call overwrites the same book.xlsx
    // under the test root.
    QString WriteBook(const QString& rowsJson)
    {
        const QString file = app_->root() + QStringLiteral("/book.xlsx");
        WriteWorkbook(file, QJsonDocument::fromJson(rowsJson.toUtf8()).array());
        return file;
    }

    // Each file dialog's request, so tests can check which folder a dialog starts in.
    std::vector<FileDialogRequest> requests;
    QStringList picks;
    // Files the screen asks to open, such as the exported workbook.
    std::vector<QString> opened;

private:
    ModalRunner previousRunner_;
    std::optional<OfficeStandIns> office_;
};

TEST_F(DelegatesScreen, OpensWithListSeatsAndCommandStates)
{
    AddMan("1", 3, 10, "甲");
    AddMan("2", 3, 11, "乙"); // the same seat: the one listed later is invalid
    AddMan("3", 9, 0, "丙");  // no seat carries 9
    AddMan("4", 0, 0);
    frmMeetMan* f = Open();
    EXPECT_EQ(gCurFormIdx, FormNo::MeetMan);
    auto* lv = f->list();
    ASSERT_EQ(lv->topLevelItemCount(), 4);
    EXPECT_EQ(lv->columnCount(), 5) << "keypad model 0 has the microphone column";
    // Seat order puts seat 0 first, then the two delegates on seat 3 in insertion order, then seat
    // 9.
    EXPECT_EQ(Column(lv, 0), QStringList({"4", "1", "2", "3"})) << "ordered by seat";
    EXPECT_EQ(Column(lv, 3), QStringList({"0", "3", "3(无效)", "9(无效)"}));
    EXPECT_EQ(Column(lv, 4).first(), "空");
    EXPECT_TRUE(gdSeatTaken.contains(3));
    // The free seats come in seat-map order, which is why 0 follows 2.
    EXPECT_EQ(gdSeatFree.keys(), std::vector<int16_t>({1, 2, 0}));

    // Browse mode with the first row loaded.
    EXPECT_EQ(Ctl<QLineEdit>(f, "txtNo")->text(), "4");
    EXPECT_FALSE(Ctl<QLineEdit>(f, "txtNo")->isEnabled());
    // cmdMenu1 and cmdMenu2 are the two left off in browse mode; cmdMenu1 is the save command in
    // the later tests.
    for (const char* on : {"cmdMenu0", "cmdMenu3", "cmdMenu4", "cmdMenu5", "cmdMenu6", "cmdMenu7", "cmdMenu8"})
        EXPECT_TRUE(Ctl<QPushButton>(f, on)->isEnabled()) << on;
    for (const char* off : {"cmdMenu1", "cmdMenu2"})
        EXPECT_FALSE(Ctl<QPushButton>(f, off)->isEnabled()) << off;

    // The seat box lists "0", free seats and the delegate's own seat, sorted as text.
    f->ItemClick(2);
    auto* seat = Ctl<QComboBox>(f, "cboSeatNumber");
    QStringList items;
    for (int i = 0; i < seat->count(); ++i)
        items << seat->itemText(i);
    EXPECT_EQ(items, QStringList({"0", "1", "2", "3"}));
    EXPECT_EQ(seat->currentText(), "3");
    EXPECT_EQ(Ctl<QLineEdit>(f, "txtSeat")->text(), "键盘/基站 13/1");
    // Opening and browsing must not raise any message box.
    EXPECT_TRUE(Boxes().boxes.empty());
}

TEST_F(DelegatesScreen, SavingChecksNumbersAndCardsAndMovesSeats)
{
    AddMan("1", 1, 10, "甲");
    AddMan("2", 2, 0, "乙");
    frmMeetMan* f = Open();
    auto* no = Ctl<QLineEdit>(f, "txtNo");
    auto* ic = Ctl<QLineEdit>(f, "txtICCode");
    auto* seat = Ctl<QComboBox>(f, "cboSeatNumber");

    // New mode appends a row to the list at once, before anything is saved.
    Click(f, "cmdMenu3");
    ASSERT_EQ(f->editMode(), frmMeetMan::emNew);
    EXPECT_EQ(f->list()->topLevelItemCount(), 3);
    EXPECT_EQ(f->list()->topLevelItem(2)->text(0), "3");
    // Seats 1 and 2 are taken by the two delegates, so 3 is the first free seat.
    EXPECT_EQ(seat->currentText(), "3") << "the first free seat";
    EXPECT_TRUE(no->text().isEmpty());

    struct Case {
        QString no, ic, message;
    } cases[] = {
        {"", "0", "请输入编号！"},
        {"1", "5", "该编号已存在,请重新输入"},
        {"1", "10", "该编号已存在,请重新输入"}, // the number message comes first
        {"7", "10", "该IC卡号已存在,请重新输入"},
    };
    // Every refused save keeps the screen in new mode and writes nothing, so the stored count
    // stays at 2.
    for (const Case& c : cases) {
        Boxes().clear();
        no->setText(c.no);
        ic->setText(c.ic);
        Click(f, "cmdMenu1");
        EXPECT_EQ(LastBox(), c.message) << c.no.toStdString();
        EXPECT_EQ(f->editMode(), frmMeetMan::emNew);
        EXPECT_EQ(Stored().size(), 2u);
    }
    // Two delegates may both have card 0; the name is cut to its field's size.
    no->setText("7");
    ic->setText("0");
    // 60 characters go in and 50 are stored, the name field's size.
    Ctl<QLineEdit>(f, "txtName")->setText(QString(60, QChar(0x5f20)));
    Boxes().clear();
    Click(f, "cmdMenu1");
    EXPECT_TRUE(Boxes().boxes.empty()) << LastBox().toStdString();
    auto rows = Stored();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[2].no, "7");
    EXPECT_EQ(rows[2].seat, 3);
    EXPECT_EQ(rows[2].name.size(), 50);
    // A newly saved delegate gets ry_function "1,1".
    EXPECT_EQ(rows[2].function, "1,1");
    EXPECT_TRUE(gdSeatTaken.contains(3));
    EXPECT_EQ(f->list()->topLevelItem(2)->text(0), "7");
    EXPECT_EQ(f->editMode(), frmMeetMan::emBrowse);

    // Modify: move delegate 7 from seat 3 to seat 0 frees seat 3.
    Click(f, "cmdMenu5");
    // Puts seat 0 in the seat box; saving then frees seat 3.
    f->FlashCboSeatNumberList(0);
    no->setText("8");
    Click(f, "cmdMenu1");
    rows = Stored();
    EXPECT_EQ(rows[2].no, "8");
    EXPECT_EQ(rows[2].seat, 0);
    EXPECT_TRUE(gdSeatFree.contains(3));

    // Modify to another delegate's number is refused.
    Click(f, "cmdMenu5");
    no->setText("1");
    Boxes().clear();
    Click(f, "cmdMenu1");
    EXPECT_EQ(LastBox(), "该编号已存在,请重新输入");
    EXPECT_EQ(Stored()[2].no, "8");

    // Leaving the changed record asks; Cancel stays, No discards.
    Boxes().clear();
    // Cancel to the save question makes close() return false and leaves the screen open; No on
    // switching rows drops the change and returns to browse.
    Boxes().answers = {vbCancel};
    EXPECT_FALSE(f->close());
    EXPECT_EQ(LastBox(), "是否保存与会人员修改?");
    EXPECT_TRUE(frmMeetMan::exists());
    Boxes().answers = {vbNo};
    f->ItemClick(1);
    EXPECT_EQ(f->editMode(), frmMeetMan::emBrowse);
    EXPECT_EQ(Stored()[2].no, "8");
}

TEST_F(DelegatesScreen, DeletingAsksAndFreesTheSeat)
{
    AddMan("1", 1, 0);
    AddMan("2", 2, 0);
    frmMeetMan* f = Open();
    // Chooses the second row, delegate "2". A No to the question must leave both rows.
    f->ItemClick(2);
    Boxes().answers = {vbNo};
    Click(f, "cmdMenu4");
    EXPECT_EQ(LastBox(), "确定要删除吗?");
    EXPECT_EQ(Stored().size(), 2u);
    Boxes().answers = {vbYes};
    Click(f, "cmdMenu4");
    ASSERT_EQ(Stored().size(), 1u);
    EXPECT_EQ(Stored()[0].no, "1");
    EXPECT_TRUE(gdSeatFree.contains(2));
    // Deleting frees the seat in gdSeatFree and removes the row from the list at once.
    EXPECT_EQ(f->list()->topLevelItemCount(), 1);
    Boxes().answers = {vbYes};
    Click(f, "cmdMenu4");
    EXPECT_TRUE(Stored().empty());
    EXPECT_EQ(f->list()->topLevelItemCount(), 0);
    // With no delegates left, modify and export are off and only adding stays on.
    EXPECT_FALSE(Ctl<QPushButton>(f, "cmdMenu5")->isEnabled());
    EXPECT_FALSE(Ctl<QPushButton>(f, "cmdMenu7")->isEnabled());
    EXPECT_TRUE(Ctl<QPushButton>(f, "cmdMenu3")->isEnabled());
}

TEST_F(DelegatesScreen, PhotosAreCopiedIntoThePhotoFolderAndStoredRelative)
{
    AddMan("1", 1, 0);
    // A picture outside the photo folder, with a non-Latin name that must survive the copy.
    const QString outside = app_->root() + QStringLiteral("/pic/张三.jpg");
    QDir().mkpath(app_->root() + QStringLiteral("/pic"));
    QImage img(8, 8, QImage::Format_RGB32);
    img.fill(Qt::red);
    ASSERT_TRUE(img.save(outside, "JPG"));
    // A picture already in a sub-folder of the photo folder, which must be referred to where it
    // is.
    QDir().mkpath(gSysPath.Photo + QStringLiteral("2026"));
    ASSERT_TRUE(img.save(gSysPath.Photo + QStringLiteral("li.jpg"), "JPG"));
    ASSERT_TRUE(img.save(gSysPath.Photo + QStringLiteral("2026/zs.jpg"), "JPG"));

    frmMeetMan* f = Open();
    struct Case {
        QString pick, stored;
    } cases[] = {
        {outside, "张三.jpg"},
        {gSysPath.Photo + QStringLiteral("li.jpg"), "li.jpg"},
        // a sub-folder of the photo folder is kept, and nothing is copied
        {gSysPath.Photo + QStringLiteral("2026/zs.jpg"), "2026/zs.jpg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored.toStdString());
        Click(f, "cmdMenu5");
        picks = {c.pick};
        Click(f, "cmdPhoto0");
        EXPECT_EQ(requests.back().folder, gSysPath.Photo) << "加入 starts in the photo folder";
        // Saving is what copies the picture and stores its path relative to the photo folder.
        Click(f, "cmdMenu1");
        EXPECT_EQ(Stored()[0].photo, c.stored);
        EXPECT_TRUE(QFile::exists(gSysPath.Photo + c.stored));
        // shown again when the delegate is chosen later
        f->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        f = Open();
        f->ItemClick(1);
        EXPECT_FALSE(Ctl<QLabel>(f, "imgPhoto")->pixmap().isNull());
    }
    // The picture from the sub-folder was never copied up to the photo folder's top.
    EXPECT_FALSE(QFile::exists(gSysPath.Photo + QStringLiteral("zs.jpg")));
    // Removing asks first.
    Click(f, "cmdMenu5");
    Boxes().answers = {vbYes};
    // A Yes answers the removal question; saving then stores an empty photo.
    Click(f, "cmdPhoto1");
    EXPECT_EQ(LastBox(), "确实要删除照片吗?");
    Click(f, "cmdMenu1");
    EXPECT_EQ(Stored()[0].photo, QString());
}

// A photo the disk does not take is said with why; no part of it is left in
// the photo folder and the delegate keeps the photo he had.
TEST_F(DelegatesScreen, APhotoTheDiskDoesNotTakeIsSaidAndLeavesNothing)
{
    AddMan("1", 1, 0);
    const QString outside = app_->root() + QStringLiteral("/pic/大照片.bmp");
    QDir().mkpath(app_->root() + QStringLiteral("/pic"));
    // A 64 by 64 picture of at least 3 bytes per pixel is well over the 1024-byte limit below.
    QImage img(64, 64, QImage::Format_RGB32);
    img.fill(Qt::blue);
    ASSERT_TRUE(img.save(outside, "BMP"));
    frmMeetMan* f = Open();
    Click(f, "cmdMenu5");
    picks = {outside};
    Click(f, "cmdPhoto0");
    Boxes().clear();
    {
        // The limit lives only in this scope, so the later checks and TearDown write files
        // normally.
        test::FileSizeLimit full(1024);
        ASSERT_TRUE(full.ok());
        Click(f, "cmdMenu1");
    }
    EXPECT_TRUE(LastBox().contains(QStringLiteral("照片无法复制到照片文件夹："))) << LastBox().toStdString();
    EXPECT_GT(LastBox().size(), QStringLiteral("照片无法复制到照片文件夹：").size()) << "and why";
    EXPECT_EQ(Stored()[0].photo, QString());
    // Hidden files are counted too, so a partly written temporary copy would also fail the check.
    const QStringList left = QDir(gSysPath.Photo).entryList(QDir::Files | QDir::Hidden);
    EXPECT_TRUE(left.isEmpty()) << left.join(' ').toStdString();
}

// A stored or imported photo name that points elsewhere is taken as its base
// name inside the photo folder, never opened where it points; a name inside a
// sub-folder of it keeps its sub-folder.
TEST_F(DelegatesScreen, PhotoNamesStayInsideThePhotoFolder)
{
    const QString base = gSysPath.Photo;
    // Each stored name and the full path PhotoFilePath must give for it: backslashes become
    // slashes, any name that leaves the folder or is absolute keeps only its base name, and a name
    // with no base name gives an empty path.
    const struct {
        QString stored, full;
    } names[] = {
        {"zs.jpg", base + "zs.jpg"},
        {"2026/zs.jpg", base + "2026/zs.jpg"},
        {"2026\\三月\\zs.jpg", base + "2026/三月/zs.jpg"},
        {"../x.jpg", base + "x.jpg"},
        {"2026/../../x.jpg", base + "x.jpg"},
        {"./x.jpg", base + "x.jpg"},
        {"2026//x.jpg", base + "x.jpg"},
        {"/etc/x.jpg", base + "x.jpg"},
        {"C:\\照片\\x.jpg", base + "x.jpg"},
        {":/res/x.jpg", base + "x.jpg"},
        {"2026/", ""},
        {"..", ""},
        {"", ""},
    };
    for (const auto& n : names)
        EXPECT_EQ(PhotoFilePath(n.stored), n.full) << n.stored.toStdString();

    QImage img(8, 8, QImage::Format_RGB32);
    img.fill(Qt::blue);
    QDir().mkpath(gSysPath.Photo);
    // The picture is one level above the photo folder, where '../x.jpg' would point if followed.
    ASSERT_TRUE(img.save(gSysPath.Photo + QStringLiteral("../x.jpg"), "JPG")); // SysRes/x.jpg
    ASSERT_EQ(AdoConnExecute("Insert Into T_RY(ry_no, ry_seat, ry_photo) Values('1', 1, '../x.jpg')"), 1);
    frmMeetMan* f = Open();
    f->ItemClick(1);
    const QLabel* photo = Ctl<QLabel>(f, "imgPhoto");
    // The stored name is cut to x.jpg inside the folder, where no picture exists yet, so nothing
    // is shown.
    EXPECT_TRUE(photo->pixmap().isNull()) << "the picture outside the photo folder is not shown";

    // The same base name inside the folder is the delegate's photo.
    ASSERT_TRUE(img.save(gSysPath.Photo + QStringLiteral("x.jpg"), "JPG"));
    f->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    f = Open();
    f->ItemClick(1);
    EXPECT_FALSE(Ctl<QLabel>(f, "imgPhoto")->pixmap().isNull());
    f->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // Imported names keep only their base name.
    f = Open();
    Boxes().clear();
    Boxes().answers = {vbYes};
    // Seventeen columns with the photo last; each delegate has a number, seat and card so only the
    // photo names differ.
    picks = {WriteBook(QStringLiteral(
        R"([["编号","姓名","性别","代表团","民族","语言","座位","IC","单位","","","","","","","","照片"],)"
        R"(["7","甲","男","","","","1","1","","","","","","","","","../../x.jpg"],)"
        R"(["8","乙","男","","","","2","2","","","","","","","","","/etc/y.jpg"],)"
        R"(["9","丙","男","","","","3","3","","","","","","","","","2026/zs.jpg"]])"))};
    Click(f, "cmdMenu6");
    const auto rows = Stored();
    ASSERT_EQ(rows.size(), 3u) << LastBox().toStdString();
    EXPECT_EQ(rows[0].photo, "x.jpg");
    EXPECT_EQ(rows[1].photo, "y.jpg");
    EXPECT_EQ(rows[2].photo, "2026/zs.jpg");
}

TEST_F(DelegatesScreen, WorkbookImportReplacesDelegatesAndExportReadsBack)
{
    AddMan("old", 1, 0);
    frmMeetMan* f = Open();
    // Builds one 17-cell JSON row with the number, name, seat and card in columns 1, 2, 7 and 8
    // and a photo in the last column.
    auto row = [](const QString& no, const QString& name, const QString& seat, const QString& ic) {
        QStringList r{no, name, "男", "一团", "汉", "汉语", seat, ic, "单位", "", "", "", "", "", "", "", "p.jpg"};
        return "[" + [&] {
            QStringList q;
            for (const QString& s : r)
                q << "\"" + s + "\"";
            return q.join(',');
        }() + "]";
    };
    const QString head = row("编号", "姓名", "座位", "IC");
    // Wrong shapes change nothing.
    struct Shape {
        QString json, message;
    } shapes[] = {
        {"[" + head + "]", "没有要导入的记录！"},
        {R"([["a","b"],["1","2"]])", "文件格式不对，导入无效!"},
        {"[" + head + "," + row("1", "甲", "1", "1") + "," + row("2", QString(51, 'x'), "2", "2") + "]",
         "错误"},
    };
    // After every refused shape the original delegate remains and the screen is enabled again.
    for (const Shape& s : shapes) {
        Boxes().clear();
        Boxes().answers = {vbYes};
        picks = {WriteBook(s.json)};
        Click(f, "cmdMenu6");
        ASSERT_FALSE(Boxes().boxes.empty());
        EXPECT_TRUE(Boxes().boxes.back().text.startsWith(s.message) ||
                    Boxes().boxes.back().title.contains("ImportTable"))
            << Boxes().boxes.back().text.toStdString();
        ASSERT_EQ(Stored().size(), 1u);
        EXPECT_EQ(Stored()[0].no, "old");
        EXPECT_TRUE(f->isEnabled());
    }

    // More delegates than the program numbers: refused before the question.
    {
        const QString big = app_->root() + QStringLiteral("/big.xlsx");
        // Writes the header plus 32768 numbered rows with openpyxl, one more than the program
        // numbers.
        RunPython(R"(
import sys, json, openpyxl
wb = openpyxl.Workbook(); ws = wb.active
ws.append(json.loads(sys.argv[2]))
for n in range(1, 32769):
    ws.append([str(n)])
wb.save(sys.argv[1]); print("{}")
)",
                  {big, head});
        Boxes().clear();
        Boxes().answers = {vbYes};
        picks = {big};
        Click(f, "cmdMenu6");
        // The only box is the refusal, so the overwrite question is never asked.
        ASSERT_EQ(Boxes().boxes.size(), 1u);
        EXPECT_EQ(LastBox(), "导入的文件中有32768名代表，本系统最多可用32767名，导入无效。");
        ASSERT_EQ(Stored().size(), 1u);
        EXPECT_TRUE(f->isEnabled());
    }

    Boxes().clear();
    Boxes().answers = {vbYes};
    // The empty row in the middle is skipped. Number "007" is stored as "7" and "A12" as "0".
    picks = {WriteBook("[" + head + "," + row("007", "甲", "2", "5") + ",[]," + row("A12", "乙", "3", "6") + "]")};
    Click(f, "cmdMenu6");
    EXPECT_EQ(LastBox(), "导入操作将会覆盖现有所有记录，确定要继续吗？");
    auto rows = Stored();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].no, "7");
    EXPECT_EQ(rows[0].seat, 2);
    EXPECT_EQ(rows[0].ic, 5);
    EXPECT_EQ(rows[1].no, "0");
    EXPECT_EQ(rows[1].function, "1,1");
    // The list orders the two by seat, 2 then 3.
    EXPECT_EQ(Column(f->list(), 0), QStringList({"7", "0"}));

    // Export: the delegates from row 2, read back by openpyxl.
    Click(f, "cmdMenu7");
    ASSERT_FALSE(opened.empty());
    // Named after what it holds and when.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^代表资料表 \\d{4}-\\d\\d-\\d\\d \\d{4}\\.xlsx$"))
                    .match(QFileInfo(opened.back()).fileName())
                    .hasMatch())
        << opened.back().toStdString();
    // openpyxl reads the export from its second row, skipping the header, over the 17 columns the
    // import uses.
    const QJsonDocument d = RunPython(R"(
import sys, json, openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).worksheets[0]
print(json.dumps([[("" if c.value is None else str(c.value)) for c in r] for r in ws.iter_rows(min_row=2, max_col=17)], ensure_ascii=False))
)",
                                      {opened.back()});
    const QJsonArray out = d.array();
    ASSERT_EQ(out.size(), 2);
    EXPECT_EQ(out[0].toArray()[0].toString(), "7");
    EXPECT_EQ(out[0].toArray()[1].toString(), "甲");
    EXPECT_EQ(out[0].toArray()[6].toString(), "2");
    EXPECT_EQ(out[1].toArray()[8].toString(), "单位");
}

// A cell the 16-bit seat or card field cannot hold, or a text too long for its
// field, is refused by its sheet row, its column and what the field takes; the
// delegates stay as they were.
TEST_F(DelegatesScreen, WorkbookImportNamesTheRowAndColumnItRefuses)
{
    AddMan("old", 1, 0);
    frmMeetMan* f = Open();
    // Every row has number "1"; only name, seat and card vary per case.
    auto row = [](const QString& name, const QString& seat, const QString& ic) {
        QStringList q;
        for (const QString& s : QStringList{"1", name, "", "", "", "", seat, ic, "", "", "", "", "", "", "", "", "p.jpg"})
            q << "\"" + s + "\"";
        return "[" + q.join(',') + "]";
    };
    struct Case {
        QString seat, ic, name;
        QStringList wanted;
    } cases[] = {
        {"1", "20240017", "甲", {"第4行 H列", "IC卡号 20240017", "-32768 到 32767"}},
        {"40000", "5", "甲", {"第4行 G列", "座位编号 40000", "-32768 到 32767"}},
        {"1", "-40000", "甲", {"第4行 H列", "IC卡号 -40000"}},
        {"1", "5", QString(51, 'x'), {"第4行 B列", "姓名", "50 个字符"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wanted.join(' ').toStdString());
        Boxes().clear();
        Boxes().answers = {vbYes};
        // Header, a good delegate, an empty row, then the row at fault on sheet row 4.
        picks = {WriteBook("[" + row("姓名", "座位", "IC") + "," + row("乙", "2", "7") + ",[]," +
                           row(c.name, c.seat, c.ic) + "]")};
        Click(f, "cmdMenu6");
        ASSERT_FALSE(Boxes().boxes.empty());
        const QString text = LastBox();
        for (const QString& w : c.wanted)
            EXPECT_TRUE(text.contains(w)) << text.toStdString();
        // The message names columns as the sheet does and never uses a database field name.
        EXPECT_FALSE(text.contains("ry_")) << text.toStdString();
        ASSERT_EQ(Stored().size(), 1u);
        EXPECT_EQ(Stored()[0].no, "old");
        EXPECT_TRUE(f->isEnabled());
    }
    // The largest card number the field takes is imported as it stands.
    Boxes().clear();
    Boxes().answers = {vbYes};
    // 32767, the largest value a 16-bit field holds, must be taken unchanged.
    picks = {WriteBook("[" + row("姓名", "座位", "IC") + "," + row("乙", "2", "32767") + "]")};
    Click(f, "cmdMenu6");
    ASSERT_EQ(Stored().size(), 1u);
    EXPECT_EQ(Stored()[0].ic, 32767);
}

TEST_F(DelegatesScreen, AnonymousDelegatesOnePerRealSeat)
{
    AddMan("x", 1, 0);
    // Vote-delegate state is loaded before the screen opens, as the meeting would have it.
    LoadVoteMan();
    frmMeetMan* f = Open();
    Boxes().answers = {vbNo};
    // A No to the question changes nothing.
    Click(f, "cmdMenu8");
    EXPECT_TRUE(LastBox().startsWith("自动生成不记名代表"));
    EXPECT_EQ(Stored().size(), 1u);
    Boxes().answers = {vbYes};
    Click(f, "cmdMenu8");
    const auto rows = Stored();
    ASSERT_EQ(rows.size(), 4u);
    // One delegate per real seat in seat-map order, numbered and carded 1 to 4.
    const int seats[] = {1, 2, 3, 0};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(rows[i].no, QString::number(i + 1));
        EXPECT_EQ(rows[i].ic, i + 1);
        EXPECT_EQ(rows[i].seat, seats[i]);
    }
    EXPECT_EQ(f->list()->topLevelItemCount(), 4);
}

// A meeting opened without delegates: those added in this visit are asked
// about before the automatic creation replaces them.
TEST_F(DelegatesScreen, AutomaticCreationAsksAboutDelegatesAddedInThisVisit)
{
    LoadVoteMan();
    // The meeting starts with no delegates, so the delegate saved next is one added in this visit.
    ASSERT_EQ(giVoteManCount, 0);
    frmMeetMan* f = Open();
    Click(f, "cmdMenu3");
    Ctl<QLineEdit>(f, "txtNo")->setText("5");
    Click(f, "cmdMenu1");
    ASSERT_EQ(Stored().size(), 1u);
    Boxes().clear();
    Boxes().answers = {vbNo};
    Click(f, "cmdMenu8");
    // Exactly one box: the question is asked, and No keeps the delegate added in this visit.
    ASSERT_EQ(Boxes().boxes.size(), 1u);
    EXPECT_TRUE(LastBox().startsWith("自动生成不记名代表"));
    ASSERT_EQ(Stored().size(), 1u);
    EXPECT_EQ(Stored()[0].no, "5");
}

TEST_F(DelegatesScreen, SeatChooserTakesAndReleasesSeats)
{
    AddMan("1", 1, 0);
    AddMan("2", 2, 0);
    frmMeetMan* f = Open();
    frmSeatHave* c = OpenChooser(f, 1);
    ASSERT_NE(c, nullptr);
    // Free seats come first with an empty delegate column, then the seats held by delegates 1 and
    // 2.
    EXPECT_EQ(Column(c->list(), 0), QStringList({"", "", "1", "2"})) << "free seats first";
    // Take delegate 2's seat after a Yes: 2 loses it in T_RY at once.
    c->list()->setCurrentItem(c->list()->topLevelItem(3));
    c->ItemClick();
    Boxes().answers = {vbYes};
    // Taking a held seat asks first; after Yes delegate 2 loses the seat in T_RY before the edited
    // record is saved.
    c->EditClick(0);
    EXPECT_TRUE(LastBox().startsWith("该座位编号已经被代表编号[2]所使用。"));
    EXPECT_EQ(Stored()[1].seat, 0);
    EXPECT_EQ(Ctl<QComboBox>(f, "cboSeatNumber")->currentText(), "2");
    // Saving gives delegate 1 the taken seat and frees his old seat 1.
    Click(f, "cmdMenu1");
    EXPECT_EQ(Stored()[0].seat, 2);
    EXPECT_TRUE(gdSeatFree.contains(1));
}

// The chooser row of a seat.
static QTreeWidgetItem* SeatRow(frmSeatHave* c, const QString& seat)
{
    // Matches on column 1, the seat number; returns nullptr when no row carries it.
    for (int i = 0; i < c->list()->topLevelItemCount(); ++i)
        if (c->list()->topLevelItem(i)->text(1) == seat)
            return c->list()->topLevelItem(i);
    return nullptr;
}

// Releasing another delegate's seat, or taking the seat of one renumbered in
// this visit, never costs the delegate being edited his own seat.
TEST_F(DelegatesScreen, SeatChooserKeepsTheCurrentDelegatesSeat)
{
    AddMan("1", 1, 0);
    AddMan("2", 2, 0);
    frmMeetMan* f = Open();
    frmSeatHave* c = OpenChooser(f, 1);
    ASSERT_NE(c, nullptr);
    c->list()->setCurrentItem(SeatRow(c, "2"));
    c->ItemClick();
    Boxes().answers = {vbYes};
    // Releasing delegate 2's seat changes his T_RY row at once but leaves delegate 1's seat box on
    // his own seat.
    c->EditClick(1); // 解除 delegate 2's seat
    EXPECT_EQ(LastBox(), "确定要解除代表编号[2]的座位吗？");
    EXPECT_EQ(Stored()[1].seat, 0);
    EXPECT_EQ(Ctl<QComboBox>(f, "cboSeatNumber")->currentText(), "1");
    c->EditClick(3);
    Click(f, "cmdMenu1");
    // Delegate 1 still holds seat 1 after saving.
    EXPECT_EQ(Stored()[0].seat, 1);

    // Delegate 2 takes seat 3 and becomes 20; then delegate 1 takes seat 3 from him.
    f->ItemClick(2);
    Click(f, "cmdMenu5");
    Ctl<QLineEdit>(f, "txtNo")->setText("20");
    SetComboText(Ctl<QComboBox>(f, "cboSeatNumber"), "3");
    Click(f, "cmdMenu1");
    ASSERT_EQ(Stored()[1].no, "20");
    ASSERT_EQ(Stored()[1].seat, 3);
    c = OpenChooser(f, 1);
    ASSERT_NE(c, nullptr);
    ASSERT_NE(SeatRow(c, "3"), nullptr);
    EXPECT_EQ(SeatRow(c, "3")->text(0), "20");
    c->list()->setCurrentItem(SeatRow(c, "3"));
    c->ItemClick();
    Boxes().answers = {vbYes};
    // Taking seat 3 from delegate 20 clears his seat in T_RY and moves it to delegate 1 once
    // saved.
    c->EditClick(0);
    EXPECT_TRUE(LastBox().startsWith("该座位编号已经被代表编号[20]所使用。")) << LastBox().toStdString();
    EXPECT_EQ(Stored()[1].seat, 0);
    EXPECT_EQ(Ctl<QComboBox>(f, "cboSeatNumber")->currentText(), "3");
    Click(f, "cmdMenu1");
    EXPECT_EQ(Stored()[0].seat, 3);
}

// Row 1: seats 1, 2, 10; row 2: seat 3 carrying the hall labels row 5, column 7,
// zone 2, then seat 20 and an aisle. Delegates 100, 9 and 10 hold seats 2, 10 and 20.
static void MapWithoutHallLabels()
{
    AdoConnExecute("Delete From T_ZX");
    ASSERT_EQ(AdoConnExecute("Insert Into T_ZX(zx_par) Values(?)",
                             {QStringLiteral("2,3,5/0,0,0,0,1,1,11,0,/0,0,0,0,2,1,12,0,/0,0,0,0,10,1,13,0,"
                                             "/5,7,2,0,3,1,14,0,/0,0,0,0,20,1,15,0,/0,0,0,1,0,0,0,0,")}),
              1);
    LoadSeatMap();
    // Three delegates on seats 2, 10 and 20, leaving seats 1 and 3 free.
    for (const auto& [no, seat] : {std::pair{"100", 2}, {"9", 10}, {"10", 20}})
        ASSERT_EQ(AdoConnExecute("Insert Into T_RY(ry_no, ry_seat, ry_ic) Values(?,?,0)",
                                 {QString::fromLatin1(no), seat}),
                  1);
}

// A seat map drawn without hall labels: the chooser shows each seat's own row and
// column; seat and delegate numbers sort as numbers, free seats first.
TEST_F(DelegatesScreen, SeatChooserShowsSeatPlacesAndSortsNumbersAsNumbers)
{
    MapWithoutHallLabels();
    frmMeetMan* f = Open();
    frmSeatHave* c = OpenChooser(f, 1);
    ASSERT_NE(c, nullptr);
    // Delegate numbers sort as numbers, so 9 comes before 10 and 100, and the free seats come
    // first.
    EXPECT_EQ(Column(c->list(), 0), QStringList({"", "", "9", "10", "100"}));
    // Seat order follows the holders: free seats 1 and 3, then those of delegates 9, 10 and 100.
    EXPECT_EQ(Column(c->list(), 1), QStringList({"1", "3", "10", "20", "2"}));
    struct Place {
        QString seat, zone, row, col;
    } places[] = {{"1", "0", "1", "1"}, {"2", "0", "1", "2"}, {"10", "0", "1", "3"}, {"3", "2", "5", "7"},
                  {"20", "0", "2", "2"}};
    for (const Place& p : places) {
        QTreeWidgetItem* r = SeatRow(c, p.seat);
        ASSERT_NE(r, nullptr) << p.seat.toStdString();
        // Columns 2 to 4 give zone, row and column; only seat 3 carries its own labels, and the
        // others take their place in the map.
        EXPECT_EQ(QStringList({r->text(2), r->text(3), r->text(4)}), QStringList({p.zone, p.row, p.col}))
            << "seat " << p.seat.toStdString();
    }
    c->EditClick(3);
}

// A picture of the seat chooser for looking at by eye; run on purpose only:
//   QT_QPA_PLATFORM=xcb build/bin/test_seating --gtest_also_run_disabled_tests --gtest_filter=*Shots*
// (VT_SHOTS names the folder, /work/shots by default).
TEST_F(DelegatesScreen, DISABLED_Shots)
{
    MapWithoutHallLabels();
    frmMeetMan* f = Open();
    frmSeatHave* c = OpenChooser(f, 1);
    ASSERT_NE(c, nullptr);
    // Writes the chooser's picture to the folder the comment above names.
    EXPECT_TRUE(SaveScreenShot(QStringLiteral("screen_seat_chooser.png")));
    c->EditClick(3);
}

TEST_F(DelegatesScreen, AVotedMeetingRefusesChangesButExports)
{
    AddMan("1", 1, 0);
    // A motion with ya_state 1 is what the screen takes as a vote already held.
    ASSERT_EQ(AdoConnExecute("Insert Into T_YA(ya_name, ya_state) Values('议案', 1)"), 1);
    frmMeetMan* f = Open();
    // Every changing command shows the same refusal and stays in browse mode.
    for (const char* cmd : {"cmdMenu3", "cmdMenu4", "cmdMenu5", "cmdMenu6", "cmdMenu8"}) {
        Boxes().clear();
        Click(f, cmd);
        EXPECT_EQ(LastBox(), "已有议案表决,不能修改与会人员") << cmd;
        EXPECT_EQ(f->editMode(), frmMeetMan::emBrowse);
    }
    EXPECT_EQ(Stored().size(), 1u);
    Boxes().clear();
    Click(f, "cmdMenu7");
    // Export still runs and opens exactly one file.
    EXPECT_EQ(opened.size(), 1u);
}

TEST_F(DelegatesScreen, ALevelOneOperatorOnlyBrowses)
{
    AddMan("1", 1, 0);
    gOperatorLevel = 1;
    frmMeetMan* f = Open();
    // A level-1 operator gets every command from cmdMenu1 to cmdMenu8 disabled; only cmdMenu0
    // stays on.
    for (int i = 1; i <= 8; ++i)
        EXPECT_FALSE(Ctl<QPushButton>(f, QStringLiteral("cmdMenu%1").arg(i).toLatin1().constData())->isEnabled());
    EXPECT_TRUE(Ctl<QPushButton>(f, "cmdMenu0")->isEnabled());
}

} // namespace
} // namespace vt::test

namespace vt::test
{
TEST(SeatingStart, TheMainWindowCanOpenTheDelegatesScreenByName)
{
    // Unregistering first proves InstallSeating itself registers the screen, and unregistering
    // afterwards leaves no registration behind.
    UnregisterScreen(QStringLiteral("frmMeetMan"));
    InstallSeating();
    EXPECT_TRUE(IsScreenRegistered(QStringLiteral("frmMeetMan")));
    UnregisterScreen(QStringLiteral("frmMeetMan"));
}
} // namespace vt::test
