/*
 * Exercises the Excel side of the office layer end to end. SetExcelTableData and ExportLVToExcel
 * write workbooks; an openpyxl probe script reports on them, and ReadExcelToAry reads them back.
 * OoxmlPackage builds small hand-made workbooks that drive ReadFirstSheet and
 * XlsxWorkbook::loadTemplate through unusual cell kinds and out-of-range addresses. AddPackageBase
 * and then SheetBook assemble those packages, and Str turns probe JSON into comparable text.
 * Fixture tests find the produced paths in opened and lastOpened and check what was said through
 * Boxes, so a case clears both before it acts.
 */
#include "core/OfficeTestSupport.h"
#include "core/office/OoxmlPackage.h"
#include "core/office/XlsxReader.h"
#include "core/office/XlsxWorkbook.h"
#include "core/office/mdlMSExcel.h"
#include "core/office/mdlMSWord.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QStandardItemModel>

using namespace vt;
using vt::test::Boxes;
using vt::test::RunPython;

namespace
{

// What openpyxl sees of the first sheet: values (numbers as numbers), column
// widths, wrap flags, number formats, merged ranges.
const char* kXlsxProbe = R"(
import sys, json, openpyxl
from openpyxl.utils import get_column_letter
ws = openpyxl.load_workbook(sys.argv[1]).worksheets[0]
rows = [[c.value for c in r] for r in ws.iter_rows(min_row=1, max_row=ws.max_row, max_col=ws.max_column)]
out = {
  "rows": rows,
  "widths": {get_column_letter(i): v.width for v in ws.column_dimensions.values() if v.customWidth
             for i in range(v.min, v.max + 1)},
  "wrap": [c.coordinate for r in ws.iter_rows() for c in r if c.alignment is not None and c.alignment.wrap_text],
  "formats": {c.coordinate: c.number_format for r in ws.iter_rows() for c in r},
  "merged": [str(m) for m in ws.merged_cells.ranges],
  "heights": {k: v.height for k, v in ws.row_dimensions.items() if v.height},
}
print(json.dumps(out, ensure_ascii=False, default=str))
)";

// The content types and the package relationship to the workbook part
// "/xl/wb.xml" that the hand-made test workbooks share.
void AddPackageBase(OoxmlPackage& pkg)
{
    // The Default entry types every .xml part as application/xml, so a part that needs its own
    // content type must get an override, as SheetBook gives the workbook.
    pkg.setEntry(
        "[Content_Types].xml",
        R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="xml" ContentType="application/xml"/></Types>)");
    // The workbook is targeted at /xl/wb.xml rather than the customary xl/workbook.xml, so these
    // test workbooks are found only through this relationship.
    pkg.setEntry(
        "_rels/.rels",
        R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="r1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="/xl/wb.xml"/></Relationships>)");
}

// A workbook of one sheet whose sheetData holds the given rows, with a date
// style (index 1).
OoxmlPackage SheetBook(const QString& sheetData)
{
    OoxmlPackage pkg;
    AddPackageBase(pkg);
    // The one sheet, named A, is reached through relationship s1; the relationship file beside
    // wb.xml resolves s1 to xl/sheet.xml and st to the styles, both relative to xl/.
    pkg.setEntry(
        "xl/wb.xml",
        R"(<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets><sheet name="A" sheetId="1" r:id="s1"/></sheets></workbook>)");
    // Without this override the Default entry would type the workbook part as plain
    // application/xml.
    pkg.setOverride("xl/wb.xml",
                    "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml");
    pkg.setEntry(
        "xl/_rels/wb.xml.rels",
        R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
        R"(<Relationship Id="s1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="sheet.xml"/>)"
        R"(<Relationship Id="st" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/>)"
        R"(</Relationships>)");
    // Style index 0 is general and index 1 uses built-in number format 14, a date format, so a
    // cell written with s="1" holds a date serial.
    pkg.setEntry(
        "xl/styles.xml",
        R"(<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><cellXfs count="2"><xf numFmtId="0"/><xf numFmtId="14"/></cellXfs></styleSheet>)");
    // The caller's rows are spliced in as raw UTF-8 with no escaping, so each case must be a
    // well-formed fragment of row elements.
    pkg.setEntry(
        "xl/sheet.xml",
        R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>)" +
            sheetData.toUtf8() + "</sheetData></worksheet>");
    return pkg;
}

// Turns a probe value into the text a TextTable holds. Whole numbers print without a decimal part
// (12.0 gives "12") and others with up to 15 significant digits (1.5 gives "1.5"). JSON null, an
// empty cell, gives an empty string.
QString Str(const QJsonValue& v)
{
    if (v.isDouble()) {
        const double d = v.toDouble();
        return d == double(qint64(d)) ? QString::number(qint64(d)) : QString::number(d, 'g', 15);
    }
    return v.isNull() ? QString() : v.toString();
}

// A header plus three rows of edge cases: "007" must stay text with its zeros, a CRLF sits inside
// a cell, and "x_x0041_y" is shaped like the _xHHHH_ escape yet must come back verbatim. Empty
// cells, a negative and a decimal complete it.
TextTable Sample()
{
    return TextTable::fromRows({
        {"编号", "姓名", "说明", "票数"},
        {"007", "张三", "第一行\r\n第二行", "12"},
        {"8", "李四", "x_x0041_y", "1.5"},
        {"", "王五", "", "-3"},
    });
}

} // namespace

class ExcelBook : public vt::test::OfficeFixture
{
};

TEST_F(ExcelBook, NewWorkbookReadsBackInOpenpyxl)
{
    const TextTable data = Sample();
    // An empty template name makes a new workbook; start row and column 1 put array row 0 on sheet
    // row 1, and no widths or title are given.
    ASSERT_TRUE(SetExcelTableData("", data, nullptr, 1, 1, false, "", ""));
    ASSERT_EQ(opened.size(), 1u);
    // The new workbook lands in the Export folder under a name starting with 工作簿 and a space.
    EXPECT_TRUE(lastOpened().startsWith(app.sysRes() + "Export/工作簿 "));
    EXPECT_TRUE(Boxes().boxes.empty());
    const QJsonObject o = RunPython(kXlsxProbe, {lastOpened()}).object();
    const QJsonArray rows = o["rows"].toArray();
    ASSERT_EQ(rows.size(), 4);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            QString want = data.at(r, c);
            // Cells store line breaks as LF, so the expected text drops the CR.
            want.replace("\r\n", "\n");
            EXPECT_EQ(Str(rows[r].toArray()[c]), want) << r << "," << c;
        }
    // Plain numbers are numbers; "007" keeps its zeros as text.
    EXPECT_TRUE(rows[1].toArray()[0].isString());
    // "1.5" in D3 is stored as a number while "007" in A2 stays a string.
    EXPECT_TRUE(rows[2].toArray()[3].isDouble());
    // Column C wraps from row 2; every column was fitted to its texts.
    const QStringList wrap = o["wrap"].toVariant().toStringList();
    // Only data rows wrap: the header C1 does not, and neither does the empty C4.
    EXPECT_EQ(wrap, (QStringList{"C2", "C3"}));
    const QJsonObject widths = o["widths"].toObject();
    // One custom width for each of A to D, since no widths were passed.
    EXPECT_EQ(widths.size(), 4);
    EXPECT_GT(widths["C"].toDouble(), widths["A"].toDouble());
    // The two-line cell made its row taller.
    EXPECT_GT(o["heights"].toObject()["2"].toDouble(), 20);

    // Our own reader gives the same texts back.
    const TextTable back = ReadExcelToAry(lastOpened());
    // ReadExcelToAry pads the table with an empty row 0 and column 0, so zero-based array cell (r,
    // c) reads back at (r + 1, c + 1).
    ASSERT_EQ(back.rows(), 4 + 1);
    ASSERT_EQ(back.cols(), 4 + 1);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            if (r == 3 && c == 0)
                continue; // an empty first cell stays empty
            QString want = data.at(r, c);
            want.replace("\r\n", "\n");
            EXPECT_EQ(back.at(r + 1, c + 1), want) << r << "," << c;
        }
}

TEST_F(ExcelBook, ColumnWidthsApplyOnlyWithOneEntryPerColumn)
{
    struct Case {
        QString widths;
        QStringList set;        // columns with a width afterwards
        QList<double> expected; // their widths in characters (plus the cell padding)
    } cases[] = {
        {"10,0,20,5", {"A", "C", "D"}, {10, 20, 5}}, // 0 leaves column B alone; nothing fitted
        {"10,20", {"A", "B", "C", "D"}, {}},         // wrong count: every column fitted
        {"", {"A", "B", "C", "D"}, {}},
    };
    for (const Case& c : cases) {
        // Clearing opened makes lastOpened name this case's workbook rather than an earlier one.
        opened.clear();
        ASSERT_TRUE(SetExcelTableData("", Sample(), nullptr, 1, 1, false, c.widths, ""));
        const QJsonObject widths = RunPython(kXlsxProbe, {lastOpened()}).object()["widths"].toObject();
        // QJsonObject keys come sorted, so each expected list runs in column order.
        EXPECT_EQ(widths.keys(), c.set) << c.widths.toStdString();
        for (int i = 0; i < c.expected.size(); ++i)
            EXPECT_NEAR(widths[c.set[i]].toDouble(), c.expected[i] + 0.71, 0.01) << c.widths.toStdString();
    }
}

TEST_F(ExcelBook, TemplateStartRowTwoKeepsTheHeaderRow)
{
    // With start row 2, array rows 1 and 2 fill sheet rows 2 and 3, under the template's own
    // header.
    const TextTable data = TextTable::fromRows({{"忽略", "x"}, {"1", "张三"}, {"2", "李四"}});
    // Callers still name the old .xls; the shipped template is its .xlsx.
    ASSERT_TRUE(SetExcelTableData(templet("代表资料表.xls"), data, nullptr, 2, 1, true, "", ""));
    // The output is named after the template, not with the Export default name.
    EXPECT_TRUE(QFileInfo(lastOpened()).fileName().startsWith("代表资料表"));
    const QJsonArray rows = RunPython(kXlsxProbe, {lastOpened()}).object()["rows"].toArray();
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0].toArray()[0].toString(), "编号"); // array row 0 is not written
    // Column index 16, the seventeenth column, still holds the template's header text.
    EXPECT_EQ(rows[0].toArray()[16].toString(), "照片");
    EXPECT_EQ(Str(rows[1].toArray()[0]), "1");
    EXPECT_EQ(rows[2].toArray()[1].toString(), "李四");
    // The template itself is unchanged.
    EXPECT_EQ(ReadExcelToAry(templet("代表资料表.xlsx")).rows(), 2);
}

TEST_F(ExcelBook, TitleIsMergedOverTheTable)
{
    // The title's CRLF is stored as LF like any cell's, and the table moves down one row to make
    // room for it.
    ASSERT_TRUE(SetExcelTableData("", Sample(), nullptr, 1, 1, false, "", "会议\r\n结果"));
    const QJsonObject o = RunPython(kXlsxProbe, {lastOpened()}).object();
    // The title cell is merged across exactly the table's four columns, A to D.
    EXPECT_EQ(o["merged"].toVariant().toStringList(), QStringList{"A1:D1"});
    EXPECT_EQ(o["rows"].toArray()[0].toArray()[0].toString(), "会议\n结果");
    // Two title lines at 14.25 points each give a row 28.5 points high.
    EXPECT_NEAR(o["heights"].toObject()["1"].toDouble(), 2 * 14.25, 0.01);
    EXPECT_EQ(o["rows"].toArray()[1].toArray()[1].toString(), "张三"); // array row 1 lands on sheet row 2
}

TEST_F(ExcelBook, FailuresAreReported)
{
    // A template path that does not exist is refused with a prompt box that names the path.
    EXPECT_FALSE(SetExcelTableData(app.root() + "/none.xlsx", Sample(), nullptr, 1, 1, true, "", ""));
    ASSERT_EQ(Boxes().boxes.size(), 1u);
    EXPECT_EQ(Boxes().boxes[0].text, "文件 " + app.root() + "/none.xlsx 不存在或已被删除！");
    EXPECT_EQ(Boxes().boxes[0].title, "提示");

    Boxes().clear();
    // A Word template passed to the Excel export is refused under the function's own title, and
    // nothing is opened.
    EXPECT_FALSE(SetExcelTableData(templet("会议通知模板.dotx"), Sample(), nullptr, 1, 1, true, "", ""));
    ASSERT_EQ(Boxes().boxes.size(), 1u);
    EXPECT_EQ(Boxes().boxes[0].title, "mdlExcel_SetExcelTableData");
    EXPECT_TRUE(opened.empty());

    // An output folder that cannot be written: the documents cannot be made,
    // and the folder, the cause the operator can act on, is said first.
    Boxes().clear();
    // A folder under /proc cannot be created, so every output attempt fails at the folder first.
    SetOfficeOutputFolder("/proc/no-such-folder");
    EXPECT_FALSE(CheckOfficeApp(1));
    EXPECT_FALSE(CheckOfficeApp(0));
    // The argument 7 passes and adds no box: the four expected boxes match, in order, the two
    // failing checks before it and the two writes after it.
    EXPECT_TRUE(CheckOfficeApp(7));
    EXPECT_FALSE(SetExcelTableData("", Sample(), nullptr, 1, 1, false, "", ""));
    EXPECT_FALSE(WriteWordDoc(templet("会议通知模板.dotx"), Sample(), TextTable(), 1, 1, "", nullptr, ""));
    // Each box opens with this folder line, then the usual Excel or Word message.
    const QString folder = "无法写入文件夹：/proc/no-such-folder/\r\n";
    QStringList said;
    for (const auto& b : Boxes().boxes)
        said << b.text;
    EXPECT_EQ(said, (QStringList{folder + "请确认系统安装了 Microsoft Office  中的 Excel,并能正常运行!",
                                 folder + "请确认系统安装了 Microsoft Office 中的 Word,并能正常运行!",
                                 folder + "无法创建Excel对象。\r\n请确认系统安装了 Microsoft Office 中的 "
                                          "Excel，并能正常运行！",
                                 folder + "无法创建Word对象。\r\n请确认系统安装了 Microsoft Office 中的 "
                                          "Word，并能正常运行！"}));
}

TEST_F(ExcelBook, TemplateWithARowOrCellBeyondTheSheetIsDamaged)
{
    // A row number or a cell name no sheet can hold (rows 1..1048576, columns
    // A..XFD), however long its digits, makes the template a damaged workbook:
    // refused with the reason the reader gives for the same file.
    struct Case {
        const char* rows;
        const char* reason;
    } cases[] = {
        {R"(<row r="214748377777777777777777777647"><c r="A1"><v>1</v></c></row>)",
         "工作表的行号无效：214748377777777777777777777647"},
        {R"(<row r="9223372036854775807"/>)", "工作表的行号无效：9223372036854775807"},
        {R"(<row r="2147483647"/>)", "工作表的行号无效：2147483647"},
        {R"(<row r="1048577"/>)", "工作表的行号无效：1048577"},
        {R"(<row r="1048576"/><row><c><v>1</v></c></row>)", "工作表的行号无效：1048577"},
        {R"(<row r="0"/>)", "工作表的行号无效：0"},
        {R"(<row r="-3"/>)", "工作表的行号无效：-3"},
        {R"(<row r="1"><c r="XFE1"><v>1</v></c></row>)", "工作表的单元格地址无效：XFE1"},
        {R"(<row r="1"><c r="AAAAAAAAAAAAAAAAAAAAAAA1"><v>1</v></c></row>)",
         "工作表的单元格地址无效：AAAAAAAAAAAAAAAAAAAAAAA1"},
    };
    const QString file = app.root() + "/beyond.xlsx";
    // The rows cover digits past 64 bits, the 64- and 32-bit maxima, the first row past 1048576,
    // and a numberless row that follows 1048576 and so becomes 1048577. Zero, a negative, and
    // columns just past and far past XFD complete the set.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rows);
        ASSERT_TRUE(SheetBook(c.rows).save(file, nullptr));
        QString error;
        XlsxWorkbook book;
        // The template loader and the first-sheet reader must give the same reason, word for word.
        EXPECT_FALSE(book.loadTemplate(file, &error));
        EXPECT_EQ(error, QString::fromUtf8(c.reason));
        SheetCells cells;
        QString readError;
        EXPECT_FALSE(ReadFirstSheet(file, cells, &readError));
        EXPECT_EQ(readError, error);

        Boxes().clear();
        EXPECT_FALSE(SetExcelTableData(file, Sample(), nullptr, 1, 1, true, "", ""));
        ASSERT_EQ(Boxes().boxes.size(), 1u);
        // The box names the file with native separators, then adds the reader's reason on its own
        // line.
        EXPECT_EQ(Boxes().boxes[0].text, "无法用模板生成工作簿：" + QDir::toNativeSeparators(file) + "\r\n" +
                                             QString::fromUtf8(c.reason));
        EXPECT_EQ(Boxes().boxes[0].title, "mdlExcel_SetExcelTableData");
        EXPECT_TRUE(opened.empty());
    }

    // The last row and column of a sheet are its own.
    ASSERT_TRUE(SheetBook(R"(<row r="1048576"><c r="XFD1048576"><v>7</v></c></row>)").save(file, nullptr));
    XlsxWorkbook book;
    QString error;
    ASSERT_TRUE(book.loadTemplate(file, &error)) << error.toStdString();
    // Row and column are both one-based here: 1048576 is the last row and 16384 the column XFD.
    EXPECT_EQ(book.cellText(1048576, 16384), "7");
}

TEST_F(ExcelBook, ListViewExportKeepsTextAndLeadingZeros)
{
    // Two rows of three items; item i goes to row i / 3, column i % 3.
    QStandardItemModel model(2, 3);
    model.setHorizontalHeaderLabels({"座位", "键盘", "状态"});
    const QStringList cells = {"001", "0012", "正常", "2", "3.50", "故障"};
    for (int i = 0; i < cells.size(); ++i)
        model.setItem(i / 3, i % 3, new QStandardItem(cells[i]));
    std::vector<int> steps;
    int maximum = -1;
    bool hidden = false;
    // The three callbacks record the maximum that is set, each step value, and the hide call.
    OfficeProgress bar{[&](int m) { maximum = m; }, [&](int v) { steps.push_back(v); },
                       [&] { hidden = true; }};
    ASSERT_TRUE(ExportLVToExcel(&model, "", &bar));
    // The maximum is the row count, there is one step per row (1, then 2), and the bar is hidden
    // at the end.
    EXPECT_EQ(maximum, 2);
    EXPECT_EQ(steps, (std::vector<int>{1, 2}));
    EXPECT_TRUE(hidden);
    const QJsonObject o = RunPython(kXlsxProbe, {lastOpened()}).object();
    const QJsonArray rows = o["rows"].toArray();
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0].toArray()[1].toString(), "键盘");
    for (int i = 0; i < cells.size(); ++i)
        EXPECT_EQ(rows[1 + i / 3].toArray()[i % 3].toString(), cells[i]) << i; // strings, as listed
    // "@" is the text number format; B3 holds "3.50", kept as typed rather than as the number 3.5.
    EXPECT_EQ(o["formats"].toObject()["B3"].toString(), "@");
    EXPECT_EQ(o["widths"].toObject().size(), 3); // fitted

    opened.clear();
    // One width per column applies as given, so column B gets 7 plus the 0.71 padding.
    ASSERT_TRUE(ExportLVToExcel(&model, "6,7,8"));
    const QJsonObject w = RunPython(kXlsxProbe, {lastOpened()}).object()["widths"].toObject();
    EXPECT_NEAR(w["B"].toDouble(), 7.71, 0.01);
}

TEST_F(ExcelBook, ThreeThousandDelegatesByElevenColumnsExport)
{
    // 3001 rows of 11 columns, each cell naming its own row and column.
    TextTable data(3001, 11);
    for (int r = 0; r < data.rows(); ++r)
        for (int c = 0; c < 11; ++c)
            data.at(r, c) = QString("代表%1-%2").arg(r).arg(c);
    int last = 0;
    OfficeProgress bar{nullptr, [&](int v) { last = v; }, nullptr};
    ASSERT_TRUE(SetExcelTableData("", data, &bar, 1, 1, false, "", ""));
    // The last progress value equals the row count, one step per row.
    EXPECT_EQ(last, 3001);
    const TextTable back = ReadExcelToAry(lastOpened());
    // The table has one padding row and one padding column more than the data, so data cell (3000,
    // 10) reads at (3001, 11).
    ASSERT_EQ(back.rows(), 3002);
    ASSERT_EQ(back.cols(), 12);
    EXPECT_EQ(back.at(3001, 11), "代表3000-10");
    EXPECT_EQ(back.at(1500, 1), "代表1499-0");
}

TEST(ExcelNames, CellRangesAndColumnLetters)
{
    struct Case {
        int r1, c1, r2, c2;
        QString expect;
    } cases[] = {
        {1, 1, 1, 5, "A1:E1"},
        {2, 26, 10, 27, "Z2:AA10"}, // past Z the letters pair up, as the spreadsheet names them
        {1, 702, 1, 703, "ZZ1:AAA1"},
        {1048576, 16384, 1048576, 16384, "XFD1048576:XFD1048576"},
    };
    // Columns 26 and 27 are Z and AA, 702 and 703 are ZZ and AAA, and 16384 is XFD, the last
    // column.
    for (const Case& c : cases)
        EXPECT_EQ(GetCellRange(c.r1, c.c1, c.r2, c.c2), c.expect);
}

// ------------------------------------------------------------------ reading

class ExcelRead : public vt::test::OfficeFixture
{
};

TEST_F(ExcelRead, WorkbookWrittenByOpenpyxl)
{
    const QString file = app.root() + "/py.xlsx";
    // The script fills sheet rows 1 to 7 with rows 3 and 5 empty, and gives B4 a two-decimal
    // format that the reader is expected to ignore.
    RunPython(R"(
import sys, json, datetime, openpyxl
wb = openpyxl.Workbook(); ws = wb.active
ws.append(["名称", "数量", "日期", "有效"])
ws.append(["甲", 3, datetime.date(2024, 3, 5), True])
ws.append([])
ws.append(["乙", 1.5, datetime.datetime(2024, 3, 5, 10, 30), False])
ws["B4"].number_format = "0.00"
ws.append([])
ws.append(["007", 0.1 + 0.2, 12345678901234, "=1+1"])
ws.append(["只有A"])
wb.save(sys.argv[1]); print("{}")
)",
              {file});
    struct Case {
        int startCol;
        std::vector<std::vector<QString>> rows; // kept rows 1..k, columns 0..4
    } cases[] = {
        {1,
         {{"", "名称", "数量", "日期", "有效"},
          {"", "甲", "3", "2024/3/5", "True"},
          {"", "乙", "1.5", "2024/3/5 10:30:00", "False"}, // the value, not the displayed 1.50
          {"", "007", "0.3", "12345678901234", ""},        // a formula is not evaluated
          {"", "只有A", "", "", ""}}},
        {2,
         {{"", "", "数量", "日期", "有效"},
          {"", "", "3", "2024/3/5", "True"},
          {"", "", "1.5", "2024/3/5 10:30:00", "False"},
          {"", "", "0.3", "12345678901234", ""}}},
    };
    // With start column 2, column A is blanked; the row holding only 只有A then has nothing left and
    // is dropped.
    for (const Case& c : cases) {
        // The arguments after the path are the progress, the start row and the start column.
        const TextTable t = ReadExcelToAry(file, nullptr, 1, c.startCol);
        ASSERT_EQ(t.cols(), 5) << c.startCol;
        // Empty sheet rows are dropped, so the count is the kept rows plus the padding row.
        ASSERT_EQ(t.rows(), int(c.rows.size()) + 1) << c.startCol;
        for (int col = 0; col < 5; ++col)
            EXPECT_EQ(t.at(0, col), "");
        for (size_t r = 0; r < c.rows.size(); ++r)
            for (int col = 0; col < 5; ++col)
                EXPECT_EQ(t.at(int(r) + 1, col), c.rows[r][size_t(col)])
                    << c.startCol << ":" << r << "," << col;
    }
    // Start row 4 keeps sheet rows 4, 6 and 7; values below 1 count as 1.
    EXPECT_EQ(ReadExcelToAry(file, nullptr, 4, 1).rows(), 4);
    // 0 and 0 read as 1 and 1: five kept rows plus padding give 6.
    EXPECT_EQ(ReadExcelToAry(file, nullptr, 0, 0).rows(), 6);
    EXPECT_TRUE(Boxes().boxes.empty());
}

TEST_F(ExcelRead, EmptySheetGivesOneEmptyRow)
{
    const QString file = app.root() + "/empty.xlsx";
    RunPython("import sys, openpyxl; openpyxl.Workbook().save(sys.argv[1]); print('{}')", {file});
    const TextTable t = ReadExcelToAry(file);
    // Even an empty sheet yields the padding row and one column beside the padding column.
    EXPECT_EQ(t.rows(), 1);
    EXPECT_EQ(t.cols(), 2);
    EXPECT_TRUE(t.at(0, 1).isEmpty());
}

TEST_F(ExcelRead, CellKindsOtherWritersUse)
{
    // Inline strings, rich shared strings, formula results, error values,
    // ISO dates, escaped control characters, a second sheet never read.
    OoxmlPackage pkg;
    // The workbook and its sheets put an x: prefix on the main namespace, so the reader has to go
    // by namespace rather than by tag text.
    AddPackageBase(pkg);
    // Sheet B, listed first, is the one read, even though sheet A has the lower sheetId.
    pkg.setEntry(
        "xl/wb.xml",
        R"(<x:workbook xmlns:x="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><x:sheets><x:sheet name="B" sheetId="2" r:id="s2"/><x:sheet name="A" sheetId="1" r:id="s1"/></x:sheets></x:workbook>)");
    pkg.setEntry(
        "xl/_rels/wb.xml.rels",
        R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
        R"(<Relationship Id="s1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="sheets/one.xml"/>)"
        R"(<Relationship Id="s2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="sheets/two.xml"/>)"
        R"(<Relationship Id="ss" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="strings.xml"/>)"
        R"(</Relationships>)");
    // A rich shared string of two runs plus a phonetic rPh run; only the runs count, giving 富文本.
    pkg.setEntry(
        "xl/strings.xml",
        R"(<x:sst xmlns:x="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><x:si><x:r><x:t>富</x:t></x:r><x:r><x:t>文本</x:t></x:r><x:rPh><x:t>ふ</x:t></x:rPh></x:si></x:sst>)");
    // A1 to G1 in order: an inline string, shared string 0, a formula's cached result, an error,
    // an ISO date, an escaped CR, and 1E+20.
    pkg.setEntry(
        "xl/sheets/two.xml",
        R"(<x:worksheet xmlns:x="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><x:sheetData><x:row r="1">)"
        R"(<x:c r="A1" t="inlineStr"><x:is><x:t>行内</x:t></x:is></x:c><x:c r="B1" t="s"><x:v>0</x:v></x:c>)"
        R"(<x:c r="C1" t="str"><x:f>A1</x:f><x:v>结果</x:v></x:c><x:c r="D1" t="e"><x:v>#N/A</x:v></x:c>)"
        R"(<x:c r="E1" t="d"><x:v>2024-03-05T00:00:00</x:v></x:c><x:c r="F1" t="inlineStr"><x:is><x:t>a_x000D_b</x:t></x:is></x:c>)"
        R"(<x:c r="G1"><x:v>1E+20</x:v></x:c></x:row></x:sheetData></x:worksheet>)");
    pkg.setEntry(
        "xl/sheets/one.xml",
        R"(<x:worksheet xmlns:x="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><x:sheetData><x:row r="1"><x:c r="A1" t="inlineStr"><x:is><x:t>不读</x:t></x:is></x:c></x:row></x:sheetData></x:worksheet>)");
    const QString file = app.root() + "/kinds.xlsx";
    ASSERT_TRUE(pkg.save(file, nullptr));
    // Padding row plus row 1, and padding column plus A to G, hence 2 by 8.
    const TextTable t = ReadExcelToAry(file);
    ASSERT_EQ(t.rows(), 2);
    ASSERT_EQ(t.cols(), 8);
    const QStringList want = {"",     "行内",     "富文本", "结果",
                              "#N/A", "2024/3/5", "a\rb",   "100000000000000000000"};
    for (int c = 0; c < 8; ++c)
        EXPECT_EQ(t.at(1, c), want[c]) << c;
}

TEST_F(ExcelRead, BrokenFilesAreReportedWithTheirName)
{
    const QString dir = app.root() + "/";
    QFile junk(dir + "junk.xlsx");
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("this is no workbook");
    junk.close();
    QFile cut(dir + "cut.xlsx");
    ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
    QFile whole(templet("键盘布局表.xlsx"));
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    // The first 600 bytes of a shipped template make a truncated package.
    cut.write(whole.readAll().left(600));
    cut.close();
    // evil.xlsx holds an entry whose name climbs out of the folder; bomb.xlsx packs 130 MB of
    // zeros that deflate to a small file.
    RunPython(R"(
import sys, zipfile
d = sys.argv[1]
with zipfile.ZipFile(d + "evil.xlsx", "w") as z:
    z.writestr("[Content_Types].xml", "<Types/>")
    z.writestr("../../outside.txt", "x")
with zipfile.ZipFile(d + "bomb.xlsx", "w", zipfile.ZIP_DEFLATED) as z:
    z.writestr("[Content_Types].xml", "<Types/>")
    z.writestr("xl/worksheets/sheet1.xml", b"\0" * (130 * 1024 * 1024))
print("{}")
)",
              {dir});
    const QStringList names = {"junk.xlsx", "cut.xlsx", "evil.xlsx", "bomb.xlsx"};
    // Each broken file gives an empty table and exactly one box whose text contains the file's
    // name.
    for (const QString& n : names) {
        Boxes().clear();
        const TextTable t = ReadExcelToAry(dir + n);
        EXPECT_TRUE(t.isEmpty()) << n.toStdString();
        ASSERT_EQ(Boxes().boxes.size(), 1u) << n.toStdString();
        EXPECT_TRUE(Boxes().boxes[0].text.contains(n)) << Boxes().boxes[0].text.toStdString();
    }
    // The climbing entry was never written above the test folder.
    EXPECT_FALSE(QFileInfo::exists(app.root() + "/../outside.txt"));

    Boxes().clear();
    EXPECT_TRUE(ReadExcelToAry(dir + "missing.xlsx").isEmpty());
    ASSERT_EQ(Boxes().boxes.size(), 1u);
    // A missing file is told apart from a broken one, with its own English message and title.
    EXPECT_EQ(Boxes().boxes[0].text, "File not find\r\n" + dir + "missing.xlsx");
    EXPECT_EQ(Boxes().boxes[0].title, "Prompt");
}

TEST_F(ExcelRead, ExtremeCellsAreRefusedNamingTheCell)
{
    // A date cell far outside the calendar or not a number, and a row number
    // near 2^31, are refused with the cell in the message; in-range values read.
    struct Case {
        const char* rows;
        const char* inMessage; // empty: the sheet reads
        // What cell B2 reads as when the sheet is accepted.
        const char* b2;
    } cases[] = {
        {R"(<row r="2"><c r="B2" s="1"><v>1e300</v></c></row>)", "B2", ""},
        {R"(<row r="2"><c r="B2" s="1"><v>NaN</v></c></row>)", "B2", ""},
        {R"(<row r="2"><c r="B2" s="1"><v>-1</v></c></row>)", "B2", ""},
        {R"(<row r="2"><c r="B2" s="1"><v>2958466</v></c></row>)", "B2", ""},
        {R"(<row r="2"><c r="B2"><v>1e999</v></c></row>)", "B2", ""},
        {R"(<row r="2147483647"><c r="B1"><v>1</v></c></row>)", "2147483647", ""},
        {R"(<row r="2147483648"><c r="B1"><v>1</v></c></row>)", "2147483648", ""},
        {R"(<row r="214748377777777777777777777647"><c r="B1"><v>1</v></c></row>)",
         "214748377777777777777777777647", ""},
        {R"(<row r="1048576"/><row><c r="B1"><v>1</v></c></row>)", "1048577", ""},
        {R"(<row r="2"><c r="B2" s="1"><v>2958465</v></c></row>)", "", "9999/12/31"},
        {R"(<row r="2"><c r="B2" s="1"><v>45356.5</v></c></row>)", "", "2024/3/5 12:00:00"},
    };
    // Refused: a date serial of 1e300, NaN, a negative, or one past 2958465 (the serial that reads
    // as 9999/12/31); 1e999, which overflows a double even without a date style; and row numbers
    // of 2^31 - 1 or more, or past the sheet's last row.
    for (const Case& c : cases) {
        const QString file = app.root() + "/extreme.xlsx";
        ASSERT_TRUE(SheetBook(c.rows).save(file, nullptr));
        SheetCells cells;
        QString error;
        const bool ok = ReadFirstSheet(file, cells, &error);
        if (*c.inMessage) {
            EXPECT_FALSE(ok) << c.rows;
            EXPECT_TRUE(error.contains(c.inMessage)) << c.rows << " -> " << error.toStdString();
        } else {
            ASSERT_TRUE(ok) << c.rows << " -> " << error.toStdString();
            // cells.rows is indexed one-based, so [2][2] is B2.
            EXPECT_EQ(cells.rows[2][2], c.b2);
        }
    }

    Boxes().clear();
    // The same bad date through ReadExcelToAry gives an empty table and one box that still names
    // B2.
    ASSERT_TRUE(SheetBook(cases[0].rows).save(app.root() + "/extreme.xlsx", nullptr));
    EXPECT_TRUE(ReadExcelToAry(app.root() + "/extreme.xlsx").isEmpty());
    ASSERT_EQ(Boxes().boxes.size(), 1u);
    EXPECT_TRUE(Boxes().boxes[0].text.contains("B2")) << Boxes().boxes[0].text.toStdString();
}

TEST(ExcelValues, NumbersAndDatesAsText)
{
    struct Case {
        double v;
        QString text;
    } numbers[] = {{3, "3"},
                   {1.5, "1.5"},
                   {-2.25, "-2.25"},
                   {0.1 + 0.2, "0.3"},
                   {1e20, "100000000000000000000"},
                   {1.0 / 3, "0.333333333333333"},
                   {-0.0, "0"},
                   {123456789012345678.0, "123456789012346000"}};
    // Numbers keep 15 significant digits, so 0.1 + 0.2 prints 0.3 and 123456789012345678 becomes
    // 123456789012346000. Large values print in full rather than with an exponent, and -0 prints
    // as 0.
    for (const Case& c : numbers)
        EXPECT_EQ(ExcelNumberText(c.v), c.text) << c.v;
    struct Date {
        double serial;
        bool y1904;
        QString text;
    } dates[] = {{45356, false, "2024/3/5"},
                 {45356.4375, false, "2024/3/5 10:30:00"},
                 {0.5, false, "12:00:00"},
                 {59, false, "1900/2/28"},
                 {61, false, "1900/3/1"},
                 {0, true, "1904/1/1"},
                 {1e300, false, ""},
                 {-0.5, false, ""},
                 {std::nan(""), false, ""},
                 {2958465 - 1461, true, ""},
                 {2958465.9999999, false, "9999/12/31 23:59:59"}};
    // In the 1900 system, 59 and 61 fall either side of serial 60, the 29 February 1900 the system
    // counts but the calendar lacks. 1904 serials run 1462 days behind, so 2958465 - 1461 is one
    // day past the last day and is refused. A fraction just under a whole day stays on 9999/12/31
    // at 23:59:59.
    for (const Date& d : dates)
        EXPECT_EQ(ExcelDateText(d.serial, d.y1904), d.text) << d.serial;
}

TEST_F(ExcelRead, LegacyWorkbookStillImports)
{
    // An operator's old .xls, told by its content whatever its name says.
    const QString file = app.root() + "/old.xls";
    // The script fills rows 0, 1 and 3 and leaves row 2 empty. It writes "001" as text, a date
    // under a date format, and a second sheet that must not be read.
    RunPython(R"(
import sys, datetime, xlwt
wb = xlwt.Workbook(); ws = wb.add_sheet("代表")
for c, v in enumerate(["编号", "姓名", "日期", "票数"]): ws.write(0, c, v)
ws.write(1, 0, "001"); ws.write(1, 1, "张三")
ws.write(1, 2, datetime.date(2024, 3, 5), xlwt.easyxf(num_format_str="yyyy-mm-dd")); ws.write(1, 3, 1.5)
ws.write(3, 1, "李四"); ws.write(3, 3, 12)
wb.add_sheet("其他").write(0, 0, "不读")
wb.save(sys.argv[1]); print("{}")
)",
              {file});
    // Empty row 2 is dropped: the padding row plus three rows, and the padding column plus four
    // columns.
    const TextTable t = ReadExcelToAry(file);
    EXPECT_TRUE(Boxes().boxes.empty());
    ASSERT_EQ(t.rows(), 4);
    ASSERT_EQ(t.cols(), 5);
    const std::vector<std::vector<QString>> want = {{"", "编号", "姓名", "日期", "票数"},
                                                    {"", "001", "张三", "2024/3/5", "1.5"},
                                                    {"", "", "李四", "", "12"}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 5; ++c)
            EXPECT_EQ(t.at(r + 1, c), want[size_t(r)][size_t(c)]) << r << "," << c;
}

TEST_F(ExcelRead, DamagedLegacyWorkbookIsRefused)
{
    // A damaged .xls on which the legacy reader library reads past its own
    // buffers (seen under the address sanitizer): refused with a reason.
    SheetCells cells;
    QString error;
    // A fixture file from the source tree, read in place.
    EXPECT_FALSE(ReadFirstSheet(QStringLiteral(VT_SOURCE_DIR "/tests/core/fixtures/overread.xls"), cells, &error));
    EXPECT_EQ(error, QStringLiteral("不是有效的Excel 97-2003工作簿"));
    // A refused file leaves the cells untouched, with maxRow still 0.
    EXPECT_EQ(cells.maxRow, 0);
}
