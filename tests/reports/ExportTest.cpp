// The reports' Word and Excel exports, read back by python-docx and openpyxl.
#include "reports/ReportFixture.h"

#include "core/Clock.h"
#include "core/OfficeTestSupport.h"
#include "core/mdlFile.h"
#include "reports/ReportGrid.h"
#include "reports/frmTJSign.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QProgressBar>
#include <QPushButton>

using namespace vt;

namespace
{

// Run with the workbook path as its only argument, it prints the first sheet as a JSON array of
// rows, with every cell as a string and every empty cell as "". The test can then compare plain
// text whatever cell type openpyxl reads back.
const char* kXlsxProbe = R"(
import sys, json, openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).worksheets[0]
print(json.dumps([[("" if c is None else str(c)) for c in r] for r in ws.iter_rows(values_only=True)], ensure_ascii=False))
)";

// Prints "paras" and "cells". "paras" is every body paragraph followed by every cell of the first
// table, joined with newlines, so one contains() check finds a title in either place. "cells" is
// the first table as rows of cell texts.
const char* kDocxProbe = R"(
import sys, json, docx
d = docx.Document(sys.argv[1])
t = d.tables[0]
print(json.dumps({"paras": "\n".join(p.text for p in d.paragraphs) + "\n".join(c.text for r in d.tables[0].rows for c in r.cells),
                  "cells": [[c.text for c in r.cells] for r in t.rows]}, ensure_ascii=False))
)";

// A value in row i that is not a JSON string becomes an empty string through toString(), so a
// number cell shows up as a mismatch instead of a crash.
QStringList RowOf(const QJsonArray& rows, int i)
{
    QStringList out;
    for (const auto& v : rows.at(i).toArray())
        out << v.toString();
    return out;
}

// Swaps the document opener for one that only records the path and reports success, so each export
// is checked by reading back the file it wrote. The fixture stores three delegates, and the second
// has no sign-in time.
class SignExport : public test::ReportFixture
{
protected:
    void SetUp() override
    {
        ReportFixture::SetUp();
        // The opener that SetDocumentOpener returns is kept in previous_ and put back in TearDown,
        // so the recording lambda, which captures this, never outlives the fixture.
        previous_ = SetDocumentOpener([this](const QString& path) {
            opened.push_back(path);
            return true;
        });
        addDelegates({{"D1", "张三", 1, 1, "甲单位", "2026-03-01  08:01:00"},
                      {"D2", "李四", 2, 2, "乙单位", ""},
                      {"D3", "王五", 3, 3, "丙单位", "2026-03-01  08:03:00"}});
        // Only number, name and unit of the delegate columns are shown.
        gSysPar.StatSign = "0,0,1,0,0,0,0,0,0,1,0,0,0,0,0,0,0";
        // Nineteen widths, one per grid column. The table test below reads 1000, 2000 and 2400
        // from positions 2, 9 and 17 of this list.
        gSysPar.StatSignW = "800,900,1000,800,800,800,800,800,800,2000,800,800,800,800,800,800,800,2400,600";
        // Called last, after the delegates and column settings are in place, so the form each test
        // builds sees both.
        openMeeting();
    }
    void TearDown() override
    {
        // The form is a single instance reached through instance(). Deleting it here makes the
        // next test build a fresh one on its own meeting.
        if (frmTJSign::exists())
            delete frmTJSign::instance();
        SetDocumentOpener(previous_);
        SetOfficeOutputFolder(QString());
        ReportFixture::TearDown();
    }
    // Every path the exports asked to open, in the order they asked.
    std::vector<QString> opened;

private:
    DocumentOpener previous_;
};

TEST_F(SignExport, ExcelAndWordHoldTheShownColumnsOfTheMarkedRows)
{
    frmTJSign* f = frmTJSign::instance();
    // Column 18 is the mark column and grid row 1 is the second delegate, so only the first and
    // third delegates stay marked for export.
    emit f->grid()->cellDoubleClicked(1, 18); // unmark 李四
    f->findChild<QPushButton*>("cmdMenu_3")->click();
    ASSERT_EQ(opened.size(), 1u);
    ASSERT_TRUE(opened.back().endsWith(".xlsx"));
    const QJsonArray rows = test::RunPython(kXlsxProbe, {opened.back()}).array();
    // A header plus the two marked rows, each with only the shown columns: name (2), unit (9) and
    // sign-in time (17).
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(RowOf(rows, 0), QStringList({"姓名", "单位", "签到时间"}));
    EXPECT_EQ(RowOf(rows, 1), QStringList({"张三", "甲单位", "2026-03-01  08:01:00"}));
    EXPECT_EQ(RowOf(rows, 2), QStringList({"王五", "丙单位", "2026-03-01  08:03:00"}));

    f->findChild<QPushButton*>("cmdMenu_2")->click();
    ASSERT_EQ(opened.size(), 2u);
    ASSERT_TRUE(opened.back().endsWith(".docx"));
    const QJsonObject doc = test::RunPython(kDocxProbe, {opened.back()}).object();
    const QJsonArray cells = doc.value("cells").toArray();
    ASSERT_GE(cells.size(), 3);
    // Only the first three cells are compared, because the Word table may hold more cells per row
    // than the shown columns.
    EXPECT_EQ(RowOf(cells, 0).mid(0, 3), QStringList({"姓名", "单位", "签到时间"}));
    EXPECT_EQ(RowOf(cells, 2).mid(0, 3), QStringList({"王五", "丙单位", "2026-03-01  08:03:00"}));
    const QString text = doc.value("paras").toString();
    // The fixture stores the meeting name with a CR LF in the middle; the document must hold it
    // joined on one line.
    EXPECT_TRUE(text.contains("第一次全体会议")) << text.toStdString();
    EXPECT_TRUE(text.contains("签到结果"));
    // Only the literal placeholder is checked here: none may be left in the text.
    EXPECT_FALSE(text.contains("@TITLE1"));
    EXPECT_TRUE(test::Boxes().boxes.empty());
    EXPECT_TRUE(f->findChild<QProgressBar*>("ProgressBar1")->isHidden());
}

// Exports are kept: a folder of their own that the start-up never empties,
// and names that say what they hold and when; a second export in the same
// minute gets a name of its own.
TEST_F(SignExport, ExportsAreKeptUnderNamesThatSayWhatAndWhen)
{
    // With the clock fixed at 09:30:12, names carry the minute "0930" and drop the seconds. The
    // second workbook in that minute gets " (2)", while the Word file keeps the plain name because
    // its extension differs.
    Clock::useFake(QDateTime(QDate(2026, 12, 12), QTime(9, 30, 12)));
    frmTJSign* f = frmTJSign::instance();
    for (const char* button : {"cmdMenu_3", "cmdMenu_3", "cmdMenu_2"})
        f->findChild<QPushButton*>(button)->click();
    Clock::useReal();
    const QString dir = gSysPath.Export;
    EXPECT_EQ(opened, (std::vector<QString>{dir + QStringLiteral("签到报表 2026-12-12 0930.xlsx"),
                                            dir + QStringLiteral("签到报表 2026-12-12 0930 (2).xlsx"),
                                            dir + QStringLiteral("签到报表 2026-12-12 0930.docx")}));
    // Emptying the temporary folder as start-up does must leave every export in place, and the
    // export folder must not lie inside it.
    KillFolderFiles(gSysPath.Temp); // what every start does
    for (const QString& p : opened)
        EXPECT_TRUE(QFileInfo::exists(p)) << p.toStdString();
    EXPECT_FALSE(dir.startsWith(gSysPath.Temp));
}

// An export that the disk does not take whole (here a file size limit, as on
// a full disk) is said with the file and why, leaves no file behind and
// opens nothing; the next export, with room, is written whole.
TEST_F(SignExport, AnExportTheDiskDoesNotTakeIsSaidAndLeavesNoFile)
{
    frmTJSign* f = frmTJSign::instance();
    QDir().mkpath(gSysPath.Export);
    // Hidden files are listed too, so a partly written temporary file left behind would change the
    // listing.
    const QStringList before = QDir(gSysPath.Export).entryList(QDir::Files | QDir::Hidden);
    struct Case {
        const char* button;
        const char* says;
    } cases[] = {{"cmdMenu_2", "无法保存文档："}, {"cmdMenu_3", "无法保存工作簿："}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        test::Boxes().clear();
        {
            // The 2048-byte limit holds only inside this block. ok() confirms the limit was really
            // set, since otherwise the click would succeed and the case would prove nothing.
            test::FileSizeLimit full(2048);
            ASSERT_TRUE(full.ok());
            f->findChild<QPushButton*>(c.button)->click();
        }
        EXPECT_TRUE(opened.empty());
        ASSERT_EQ(test::Boxes().boxes.size(), 1u);
        const QString said = test::Boxes().boxes[0].text;
        // The message is the button's own prefix, then the export folder in native separators, and
        // it ends with the disk-space reason.
        EXPECT_TRUE(said.startsWith(QString::fromUtf8(c.says) + QDir::toNativeSeparators(gSysPath.Export)))
            << said.toStdString();
        EXPECT_TRUE(said.endsWith(QStringLiteral("磁盘空间不足"))) << said.toStdString();
        EXPECT_EQ(QDir(gSysPath.Export).entryList(QDir::Files | QDir::Hidden), before);
    }
    test::Boxes().clear();
    f->findChild<QPushButton*>("cmdMenu_3")->click();
    ASSERT_EQ(opened.size(), 1u);
    // Larger than the limit that made the earlier writes fail, which shows the file is now written
    // whole.
    EXPECT_GT(QFileInfo(opened.back()).size(), 2048);
    EXPECT_TRUE(test::Boxes().boxes.empty());
}

TEST_F(SignExport, TableHoldsHeaderAloneWithoutMarksAndCrLfBreaks)
{
    frmTJSign* f = frmTJSign::instance();
    ReportGrid* g = f->grid();
    // Row 3, column 9 is the third delegate's unit. It gets an LF break and a lone CR break.
    g->setText(3, 9, "一行\n二行\r三行");
    QList<int> widths;
    // With true, the table holds the three shown columns and the header plus the three rows still
    // marked, and their widths come from positions 2, 9 and 17 of StatSignW.
    TextTable t = ReportExportTable(*g, true, &widths);
    ASSERT_EQ(t.rows(), 4);
    ASSERT_EQ(t.cols(), 3);
    EXPECT_EQ(widths, QList<int>({1000, 2000, 2400}));
    // Both the LF and the lone CR come out as CR LF.
    EXPECT_EQ(t.at(3, 1), "一行\r\n二行\r\n三行");
    SetExportMarks(*g, false);
    // With no row marked and false passed, only the header row remains, and it has 18 columns, one
    // fewer than the grid's 19.
    t = ReportExportTable(*g, false, nullptr);
    EXPECT_EQ(t.rows(), 1);
    EXPECT_EQ(t.cols(), 18);
}

} // namespace
