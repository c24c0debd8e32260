/*
 * Tests the Word export end to end. WriteWordDoc fills a template's first table from a TextTable,
 * swaps placeholders and sizes columns, then hands the saved .docx to OfficeFixture's recording
 * opener, and python-docx reads it back through kDocxProbe. MakeDocx, Para and Table build small
 * templates in the temp root, so a case controls exactly what the document holds. Lower-level
 * tests drive WordDocument, ReplaceWordText, the table helpers and the quit prompt directly.
 * Boxes() captures message boxes: its queued answers reply to prompts and its records hold the
 * reported failures.
 */
#include "core/OfficeTestSupport.h"
#include "core/office/OoxmlPackage.h"
#include "core/office/mdlMSWord.h"
#include "core/Clock.h"
#include "core/mdlFile.h"

#include <QJsonArray>
#include <QJsonObject>

using namespace vt;
using vt::test::Boxes;
using vt::test::RunPython;

namespace
{

// A minimal document: the given body on an A4 page with 90-point side margins.
QString MakeDocx(const QString& path, const QString& body)
{
    // The package holds only the three parts a reader needs: the content types, the root
    // relationship pointing at word/document.xml, and the document itself.
    OoxmlPackage pkg;
    pkg.setEntry(
        "[Content_Types].xml",
        R"(<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
        R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
        R"(<Default Extension="xml" ContentType="application/xml"/>)"
        R"(<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/></Types>)");
    pkg.setEntry(
        "_rels/.rels",
        R"(<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
        R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/></Relationships>)");
    // Sizes are in twentieths of a point: 11906 by 16838 is A4, 595.3 by 841.9 points, and 1800
    // per side gives the 90-point margins, leaving 595.3 - 180 = 415.3 points of text width.
    pkg.setEntry(
        "word/document.xml",
        (R"(<?xml version="1.0" encoding="UTF-8"?><w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:body>)" +
         body +
         R"(<w:sectPr><w:pgSz w:w="11906" w:h="16838"/><w:pgMar w:left="1800" w:right="1800" w:top="1440" w:bottom="1440"/></w:sectPr></w:body></w:document>)")
            .toUtf8());
    QString err;
    // EXPECT rather than ASSERT, because gtest's ASSERT cannot be used in a function that returns
    // a value; a failed save marks the test failed and the path is still returned.
    EXPECT_TRUE(pkg.save(path, &err)) << err.toStdString();
    return path;
}

QString Para(const QString& text)
{
    return "<w:p><w:r><w:t>" + text + "</w:t></w:r></w:p>";
}

// Every cell reads t followed by its one-based row and column, e.g. t21 for row 2, column 1, so
// template text can be told from written data; each grid column is 1000 twips, 50 points.
QString Table(int rows, int cols)
{
    QString t = "<w:tbl><w:tblPr/><w:tblGrid>";
    for (int c = 0; c < cols; ++c)
        t += R"(<w:gridCol w:w="1000"/>)";
    t += "</w:tblGrid>";
    for (int r = 0; r < rows; ++r) {
        t += "<w:tr>";
        for (int c = 0; c < cols; ++c)
            t += QString("<w:tc><w:p><w:r><w:t>t%1%2</w:t></w:r></w:p></w:tc>").arg(r + 1).arg(c + 1);
        t += "</w:tr>";
    }
    return t + "</w:tbl>";
}

// Row 0 is a heading of 列1, 列2 and so on; later rows read r<row>c<col> with the row counted from 1
// after the heading and the column from 0, so Data(4, 3) ends in r3c2.
TextTable Data(int rows, int cols)
{
    TextTable t(rows, cols);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            t.at(r, c) = r == 0 ? QString("列%1").arg(c + 1) : QString("r%1c%2").arg(r).arg(c);
    return t;
}

// What python-docx sees of a document: body text, the first table's cells,
// the heading flags of its rows, first-row widths in points, orientation.
const char* kDocxProbe = R"(
import sys, json, docx
from docx.oxml.ns import qn
d = docx.Document(sys.argv[1])
t = d.tables[0] if d.tables else None
out = {
  "paras": [p.text for p in d.paragraphs],
  "cells": [[c.text for c in r.cells] for r in t.rows] if t else [],
  "heading": [r._tr.trPr is not None and r._tr.trPr.find(qn('w:tblHeader')) is not None for r in t.rows] if t else [],
  "widths": [c.width.pt if c.width is not None else 0 for c in t.rows[0].cells] if t else [],
  "landscape": d.sections[-1].orientation == 1,
  "pageWidth": d.sections[-1].page_width.pt,
}
print(json.dumps(out, ensure_ascii=False))
)";

} // namespace

// Uses OfficeFixture's recording opener, so the document that would be shown is only noted in
// opened.
class WordDoc : public vt::test::OfficeFixture
{
};

TEST_F(WordDoc, ReportFromShippedTemplateReadsBackInPythonDocx)
{
    TextTable data = Data(4, 3);
    // A CRLF inside a cell must come back as one line break in python-docx's cell text, as the
    // cell loop below checks.
    data.at(2, 1) = "两行\r\n文字";
    const TextTable repl = TextTable::fromRows(
        {{"@TITLE1", "第一次会议"}, {"@TITLE2", "签到结果"}, {"@MEN", "30"}, {"@DATE", "28"}});
    int maximum = -1, last = -1;
    bool hidden = false;
    // The three callbacks record the maximum that was set, the last value reached and whether the
    // bar was hidden.
    OfficeProgress bar{[&](int m) { maximum = m; }, [&](int v) { last = v; }, [&] { hidden = true; }};
    // Callers name the template as it was called before it became a .dotx.
    ASSERT_TRUE(WriteWordDoc(templet("签到情况表模板.dot"), data, repl, 1, 1, "1,1,2", &bar));
    // 4 rows by 3 columns are 12 cell steps, and 5 more steps belong to the rest of the write,
    // making 17.
    EXPECT_EQ(maximum, 4 * 3 + 5);
    EXPECT_EQ(last, maximum); // every step and every cell advanced the bar
    EXPECT_TRUE(hidden);
    ASSERT_EQ(opened.size(), 1u);
    // The file lands in the Export folder under the template's name without 模板, followed by a
    // space.
    EXPECT_TRUE(lastOpened().startsWith(app.sysRes() + "Export/签到情况表 ")) << lastOpened().toStdString();
    EXPECT_TRUE(lastOpened().endsWith(".docx"));
    EXPECT_TRUE(Boxes().boxes.empty());

    const QJsonObject o = RunPython(kDocxProbe, {lastOpened()}).object();
    const QString text = o["paras"].toVariant().toStringList().join("\n");
    EXPECT_TRUE(text.contains("第一次会议")) << text.toStdString();
    EXPECT_TRUE(text.contains("应到人数：30")) << text.toStdString();
    EXPECT_TRUE(text.contains("实到人数：28")) << text.toStdString();
    // No placeholder may survive; @MEN and @DATE feed the 应到 and 实到 counts.
    EXPECT_FALSE(text.contains("@")) << text.toStdString();
    const QJsonArray cells = o["cells"].toArray();
    ASSERT_EQ(cells.size(), 4);
    for (int r = 0; r < 4; ++r) {
        ASSERT_EQ(cells[r].toArray().size(), 3);
        for (int c = 0; c < 3; ++c) {
            QString want = data.at(r, c);
            want.replace("\r\n", "\n");
            EXPECT_EQ(cells[r].toArray()[c].toString(), want) << r << "," << c;
        }
    }
    const QJsonArray heading = o["heading"].toArray();
    // Only the first row carries the repeat-as-heading flag, w:tblHeader.
    EXPECT_TRUE(heading[0].toBool());
    EXPECT_FALSE(heading[1].toBool());
    // Weights 1,1,2 share the page width less 100 points: 595 - 100 = 495.
    EXPECT_NEAR(o["pageWidth"].toDouble(), 595.3, 0.01);
    const QJsonArray widths = o["widths"].toArray();
    ASSERT_EQ(widths.size(), 3);
    // 495 / (1 + 1 + 2) gives 123.75 points per weight unit, so the third column, with weight 2,
    // gets 247.5.
    EXPECT_DOUBLE_EQ(widths[0].toDouble(), 123.75);
    EXPECT_DOUBLE_EQ(widths[1].toDouble(), 123.75);
    EXPECT_DOUBLE_EQ(widths[2].toDouble(), 247.5);
    EXPECT_FALSE(o["landscape"].toBool());
}

// A document is written under every name its folder takes, as the earlier
// writer wrote it; a name that would be longer than the folder takes (a long
// document name with the time, a second document of the minute) is cut short
// before what it says of when and of what kind.
TEST_F(WordDoc, DocumentsOfEveryNameTheFolderTakesAreWritten)
{
    // A fixed clock makes the time part of every file name equal to the when string below.
    Clock::useFake(QDateTime(QDate(2026, 12, 12), QTime(9, 30, 12)));
    const QString folder = app.sysRes() + "Export/";
    QDir().mkpath(folder);
    // The EXPECT_LE in the loop treats this as the byte limit for one name in the folder.
    const int longest = LongestNameIn(folder);
    const QString when = " 2026-12-12 0930";
    // A document name that makes a file name of that many bytes exactly.
    const auto baseFor = [&](int bytes) {
        QString base;
        while (QFile::encodeName(base + "表" + when + ".docx").size() <= bytes)
            base += "表";
        while (QFile::encodeName(base + when + ".docx").size() < bytes)
            base += "x";
        return base;
    };
    // In UTF-8 this is 300 bytes before any suffix, and the case expects it to be cut.
    const QString longer = QString(100, QChar(0x8868));
    struct Case {
        const char* why;
        QString docName;
        QString file; // as written, in the export folder
    };
    const Case cases[] = {
        {"250 bytes", baseFor(250), baseFor(250) + when + ".docx"},
        {"253 bytes", baseFor(253), baseFor(253) + when + ".docx"},
        {"253 bytes, the second of the minute", baseFor(253), FitName(baseFor(253), when + " (2).docx", longest)},
        {"more than the folder takes", longer, FitName(longer, when + ".docx", longest)},
    };
    // The cases run in order and share the folder: the third relies on the second's file already
    // existing.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        ASSERT_TRUE(WriteWordDoc(templet("签到情况表模板.dot"), Data(3, 2), {}, 1, 1, "1,1", nullptr, c.docName));
        EXPECT_EQ(lastOpened(), folder + c.file);
        EXPECT_LE(QFile::encodeName(c.file).size(), longest);
        EXPECT_TRUE(QFileInfo(folder + c.file).isFile());
        EXPECT_TRUE(Boxes().boxes.empty()) << Boxes().boxes.front().text.toStdString();
    }
    EXPECT_TRUE(cases[2].file.endsWith(QStringLiteral("… 2026-12-12 0930 (2).docx")));
    EXPECT_TRUE(cases[3].file.endsWith(QStringLiteral("… 2026-12-12 0930.docx")));
    Clock::useReal();
    // Four cases leave four distinct files, so no write overwrote another.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), 4);
}

TEST_F(WordDoc, PlaceholderSplitOverRunsAndOnlyFirstOccurrenceReplaced)
{
    // The word processor often splits a typed placeholder over several runs.
    const QString tpl =
        MakeDocx(app.root() + "/split.docx",
                 "<w:p><w:r><w:t>标题：@TI</w:t></w:r><w:r><w:rPr><w:b/></w:rPr><w:t>TL</w:t></w:r>"
                 "<w:r><w:t>E1 完</w:t></w:r></w:p>" +
                     Para("再次：@TITLE1") + Para("小写 @title2") + Table(1, 2));
    const TextTable repl = TextTable::fromRows({{"@TITLE1", "大会"}, {"@TITLE2", "结果"}});
    ASSERT_TRUE(WriteWordDoc(tpl, Data(2, 2), repl, 1, 1, ""));
    const QStringList paras =
        RunPython(kDocxProbe, {lastOpened()}).object()["paras"].toVariant().toStringList();
    ASSERT_GE(paras.size(), 3);
    // The three runs merge into one replaced text: 标题：@TI + TL + E1 完 reads 标题：大会 完.
    EXPECT_EQ(paras[0], "标题：大会 完");
    EXPECT_EQ(paras[1], "再次：@TITLE1"); // the second occurrence stays
    EXPECT_EQ(paras[2], "小写 结果");     // case does not matter
}

TEST(WordReplace, CountsAndValuesWithLineBreaks)
{
    vt::test::TempApp app;
    // Three paragraphs hold four @A in all, one inside x@AB. doc.text() ends each paragraph with a
    // newline, so the counts and the substring match show in one string.
    const QString tpl = MakeDocx(app.root() + "/r.docx", Para("@A-@A") + Para("@A") + Para("x@AB"));
    // A count of 0 replaces all; a positive count replaces that many from the start; 9 is more
    // than there are, so it acts as all. @A inside @AB is matched too, giving x1B.
    struct Case {
        int count;
        QString expect;
    } cases[] = {
        {0, "1-1\n1\nx1B\n"},
        {1, "1-@A\n@A\nx@AB\n"},
        {2, "1-1\n@A\nx@AB\n"},
        {9, "1-1\n1\nx1B\n"},
    };
    for (const Case& c : cases) {
        // Each round loads the template afresh, since replacing changes the loaded document.
        WordDocument doc;
        QString err;
        ASSERT_TRUE(doc.loadTemplate(tpl, &err)) << err.toStdString();
        ReplaceWordText(doc, "@A", "1", c.count);
        EXPECT_EQ(doc.text(), c.expect) << c.count;
    }
    // A value holding its own placeholder is not searched again by replace-all.
    WordDocument doc;
    ASSERT_TRUE(doc.loadTemplate(tpl, nullptr));
    ReplaceWordText(doc, "@A", "@A@A", 0);
    EXPECT_EQ(doc.text(), "@A@A-@A@A\n@A@A\nx@A@AB\n");
    // An empty search text changes nothing.
    ReplaceWordText(doc, "", "zz", 0);
    EXPECT_EQ(doc.text(), "@A@A-@A@A\n@A@A\nx@A@AB\n");
    WordDocument multi;
    ASSERT_TRUE(multi.loadTemplate(tpl, nullptr));
    // A CRLF in the value splits the paragraph, so x一 and 二 become two lines of text().
    ReplaceWordText(multi, "@AB", "一\r\n二", 1);
    EXPECT_EQ(multi.text(), "@A-@A\n@A\nx一\n二\n");
}

// Ten columns keep the page upright; from eleven columns on, the page turns to landscape.
TEST_F(WordDoc, ColumnsAddedAndPageTurnsAtElevenColumns)
{
    struct Case {
        int cols;
        bool landscape;
    } cases[] = {{10, false}, {11, true}, {12, true}};
    for (const Case& c : cases) {
        // Keeps opened to this round's single document.
        opened.clear();
        ASSERT_TRUE(WriteWordDoc(templet("通用模板.dotx"), Data(2, c.cols), TextTable(), 1, 1, "")) << c.cols;
        const QJsonObject o = RunPython(kDocxProbe, {lastOpened()}).object();
        EXPECT_EQ(o["landscape"].toBool(), c.landscape) << c.cols;
        const QJsonArray cells = o["cells"].toArray();
        ASSERT_EQ(cells.size(), 2);
        EXPECT_EQ(cells[0].toArray().size(), c.cols);
        // The last column of the first data row holds r1c<cols-1>, so the added columns received
        // data too.
        EXPECT_EQ(cells[1].toArray()[c.cols - 1].toString(), QString("r1c%1").arg(c.cols - 1));
        // Added columns share the text width of the page, so the table stays on it.
        double sum = 0;
        for (const auto& w : o["widths"].toArray())
            sum += w.toDouble();
        // The test allows the page width less 180 points, e.g. 595.3 - 180 = 415.3 on an upright
        // A4 page.
        EXPECT_LE(sum, o["pageWidth"].toDouble() - 180 + 0.01) << c.cols;
    }
}

TEST_F(WordDoc, StartRowTwoWithFiveRowsGrowsAThreeRowTable)
{
    // A heading row plus two rows of t-texts; the data starts at row 2.
    const QString tpl = MakeDocx(app.root() + "/t3.docx", Para("表") + Table(3, 2));
    const TextTable data = Data(5, 2);
    ASSERT_TRUE(WriteWordDoc(tpl, data, TextTable(), 2, 1, ""));
    const QJsonArray cells = RunPython(kDocxProbe, {lastOpened()}).object()["cells"].toArray();
    // Rows 2 to 6 receive the five data rows, so a three-row table needs three more.
    ASSERT_EQ(cells.size(), 6);                         // 3 rows added at the end
    EXPECT_EQ(cells[0].toArray()[0].toString(), "t11"); // row 1 keeps the template's text
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(cells[i + 1].toArray()[1].toString(), data.at(i, 1)) << i;
}

TEST_F(WordDoc, FailuresAreReportedAndShowNothing)
{
    // Each template fails a different check: a missing file, the column count, no table, and a
    // file that starts with the zip signature but is not a zip.
    const QString threeCols = MakeDocx(app.root() + "/c3.docx", Table(2, 3));
    const QString noTable = MakeDocx(app.root() + "/nt.docx", Para("@TITLE1"));
    QFile junk(app.root() + "/junk.dotx");
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("PK\x03\x04 not really a zip");
    junk.close();
    struct Case {
        QString tpl;
        int cols;
        QString title;
        QString textPart;
    } cases[] = {
        {app.root() + "/missing.dotx", 2, AppTitle(), "模板文件未找到：\r\n" + app.root() + "/missing.dotx"},
        // Fewer data columns than the table has: reported, not an empty table.
        {threeCols, 2, "mdlMSWord_WriteWordDoc", "列数不一致"},
        {noTable, 2, "mdlMSWord_WriteWordDoc", "模板中没有表格"},
        {junk.fileName(), 2, "mdlMSWord_WriteWordDoc", "junk.dotx"},
    };
    for (const Case& c : cases) {
        Boxes().clear();
        opened.clear();
        EXPECT_FALSE(WriteWordDoc(c.tpl, Data(3, c.cols), TextTable(), 1, 1, "")) << c.tpl.toStdString();
        // Each failure shows exactly one box and opens nothing.
        ASSERT_EQ(Boxes().boxes.size(), 1u) << c.tpl.toStdString();
        EXPECT_EQ(Boxes().boxes[0].title, c.title);
        EXPECT_TRUE(Boxes().boxes[0].text.contains(c.textPart)) << Boxes().boxes[0].text.toStdString();
        EXPECT_TRUE(opened.empty());
    }
    // Nothing was left behind in the output folder.
    EXPECT_TRUE(QDir(app.sysRes() + "Export").entryList(QDir::Files).isEmpty());
}

TEST_F(WordDoc, WrongReplaceTableAndBadWeightsStillFillTheTable)
{
    // One paragraph holding @TITLE1 and a one-row, three-column table.
    const QString tpl = MakeDocx(app.root() + "/w.docx", Para("@TITLE1") + Table(1, 3));
    // Three columns in the replace table: nothing is replaced. Weights adding to 0 keep the template widths.
    const TextTable repl = TextTable::fromRows({{"@TITLE1", "x", "y"}});
    // Two data rows go into a one-row table, so a row is added, and its last cell must hold r1c2.
    ASSERT_TRUE(WriteWordDoc(tpl, Data(2, 3), repl, 1, 1, "0,0,0"));
    const QJsonObject o = RunPython(kDocxProbe, {lastOpened()}).object();
    EXPECT_EQ(o["paras"].toArray()[0].toString(), "@TITLE1");
    EXPECT_EQ(o["cells"].toArray()[1].toArray()[2].toString(), "r1c2");
    // A wrong count of weights leaves the widths alone too.
    opened.clear();
    // Two weights for three columns; the table must still end with its two rows.
    ASSERT_TRUE(WriteWordDoc(tpl, Data(2, 3), TextTable(), 1, 0, "1,2"));
    EXPECT_EQ(RunPython(kDocxProbe, {lastOpened()}).object()["cells"].toArray().size(), 2);
}

TEST(WordTableOps, AddRowsBeforeAndCellFonts)
{
    vt::test::TempApp app;
    // Three rows of t-texts in two columns; row and column arguments below are one-based.
    const QString tpl = MakeDocx(app.root() + "/f.docx", Table(3, 2));
    WordDocument doc;
    ASSERT_TRUE(doc.loadTemplate(tpl, nullptr));
    WordTable t = doc.firstTable();
    AddWordTableRows(t, 2, 2); // two empty rows before the former row 2
    ASSERT_EQ(t.rowCount(), 5);
    EXPECT_EQ(t.cellText(1, 1), "t11");
    EXPECT_EQ(t.cellText(2, 1), "");
    EXPECT_EQ(t.cellText(3, 1), "");
    EXPECT_EQ(t.cellText(4, 1), "t21");
    AddWordTableRows(t, 1, 99); // beyond the table: at the end
    // A count of 0 adds nothing, so the count stays 6.
    AddWordTableRows(t, 0, 1);
    ASSERT_EQ(t.rowCount(), 6);
    EXPECT_EQ(t.cellText(5, 2), "t32");

    QFont f(QStringLiteral("黑体"));
    f.setPointSizeF(14);
    f.setBold(true);
    f.setUnderline(true);
    SetTableRangeTxt(t, 1, 1, "粗体", &f, 0x0000FF); // red in the low byte
    // 0x00FF00 reads the same in either byte order, 00FF00.
    SetTableRangeTxt(t, 1, 2, "默认", nullptr, 0x00FF00);
    // With no font and a colour of -1, the expected result is 宋体 at 12 points, checked as c below.
    SetRangeFont(t.cellRange(4, 1), nullptr, -1);
    vt::test::Boxes().clear();
    // Cell 9,9 is outside the table. A final true reports this in a box titled
    // mdlMSWord_SetTableRangeTxt; a final false stays silent.
    SetTableRangeTxt(t, 9, 9, "x", nullptr, -1, true);
    ASSERT_EQ(vt::test::Boxes().boxes.size(), 1u);
    EXPECT_EQ(vt::test::Boxes().boxes[0].title, "mdlMSWord_SetTableRangeTxt");
    SetTableRangeTxt(t, 9, 9, "x", nullptr, -1, false);
    EXPECT_EQ(vt::test::Boxes().boxes.size(), 1u);

    const QString out = app.root() + "/f-out.docx";
    // The saved file is read back in python-docx, which counts from 0: f(3, 0) is row 4, column 1.
    ASSERT_TRUE(doc.save(out, nullptr));
    const QJsonObject o = RunPython(R"(
import sys, json, docx
t = docx.Document(sys.argv[1]).tables[0]
def f(r, c):
    run = t.cell(r, c).paragraphs[0].runs[0]
    return {"text": run.text, "name": run.font.name, "bold": run.font.bold, "underline": bool(run.font.underline),
            "size": run.font.size.pt if run.font.size else 0, "color": str(run.font.color.rgb) if run.font.color.type else ""}
print(json.dumps({"a": f(0, 0), "b": f(0, 1), "c": f(3, 0)}, ensure_ascii=False))
)",
                                    {out})
                              .object();
    const QJsonObject a = o["a"].toObject();
    EXPECT_EQ(a["text"].toString(), "粗体");
    EXPECT_EQ(a["name"].toString(), "黑体");
    EXPECT_TRUE(a["bold"].toBool());
    EXPECT_TRUE(a["underline"].toBool());
    EXPECT_DOUBLE_EQ(a["size"].toDouble(), 14);
    // 0x0000FF, with red in the low byte, comes out as FF0000 in RGB order.
    EXPECT_EQ(a["color"].toString(), "FF0000");
    EXPECT_EQ(o["b"].toObject()["color"].toString(), "00FF00");
    EXPECT_EQ(o["c"].toObject()["name"].toString(), "宋体");
    EXPECT_DOUBLE_EQ(o["c"].toObject()["size"].toDouble(), 12);
}

TEST_F(WordDoc, QuitAsksOnlyForDocumentsNotSavedYet)
{
    // QuitWord empties wordApp when the session ends, so its truth value shows whether quitting
    // went through; -2 is passed throughout.
    auto wordApp = CreateWordApp();
    ASSERT_TRUE(wordApp);
    QuitWord(wordApp, -2); // nothing open: no question
    EXPECT_FALSE(wordApp);
    EXPECT_TRUE(Boxes().boxes.empty());

    wordApp = CreateWordApp();
    WordDocument* doc = wordApp->addDocument(templet("会议通知模板.dotx"), nullptr);
    ASSERT_TRUE(doc);
    // Queued answers reply to the next boxes in order; cancel leaves both the session and the
    // document.
    Boxes().answers = {vbCancel};
    QuitWord(wordApp, -2);
    ASSERT_TRUE(wordApp); // cancel keeps the session
    ASSERT_EQ(Boxes().boxes.size(), 1u);
    EXPECT_EQ(Boxes().boxes[0].text, "是否保存对 " + doc->name + " 的修改？");
    EXPECT_EQ(Boxes().boxes[0].style, vbYesNoCancel | vbInformation);
    EXPECT_EQ(Boxes().boxes[0].title, "提示");
    Boxes().answers = {vbYes};
    // The name is taken while the session still holds doc.
    const QString name = doc->name;
    QuitWord(wordApp, -2);
    EXPECT_FALSE(wordApp);
    // Yes saves the document into Export under its own name before the session ends.
    EXPECT_TRUE(QFileInfo::exists(app.sysRes() + "Export/" + name));
    EXPECT_TRUE(opened.empty()); // saving does not open it
}
