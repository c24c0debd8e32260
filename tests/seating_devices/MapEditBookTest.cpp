// The seat table's workbook and the fault list's export, read and written
// with openpyxl as an operator's spreadsheet program would.
#include "MapEditFixture.h"

#include <QFile>
#include <QJsonArray>

namespace vt::test {
namespace {

// Each test first exports with cmdMenu3 then cmdEdit1, and reads or rewrites that workbook. A
// written file reaches the import through picks.
class MapEditBook : public MapEditFixture {
protected:
    // The first sheet as rows of texts.
    static QJsonArray ReadBook(const QString& file)
    {
        return ReadWorkbook(file);
    }
    // Writes rows (JSON) into a new workbook; blank rows stay blank.
    QString WriteBook(const QString& rowsJson)
    {
        // Every call writes the same path, so a case must queue the file in picks before it writes
        // the next one.
        const QString file = app_->root() + QStringLiteral("/edited.xlsx");
        // An empty JSON row is appended as a single None cell, so the blank line keeps its place
        // between data rows.
        RunPython(R"(
import sys, json, openpyxl
wb = openpyxl.Workbook(); ws = wb.active
for r in json.loads(sys.argv[2]):
    ws.append(r if r else [None])
wb.save(sys.argv[1]); print("{}")
)",
                  {file, rowsJson});
        return file;
    }
    // The exported table of a 2 x 2 map, edited as given, written back.
    QString Exported()
    {
        // opened is cleared first, so a count of exactly one proves this click produced one
        // document. If it did not, an empty path is returned instead of reading an empty vector.
        opened.clear();
        Click("cmdEdit1");
        EXPECT_EQ(opened.size(), 1u);
        return opened.empty() ? QString() : opened.back();
    }
    static QString Json(const QJsonArray& rows) { return QString::fromUtf8(QJsonDocument(rows).toJson()); }
};

TEST_F(MapEditBook, ExportHoldsTheHeadersAndEveryCellInMapOrder)
{
    StoreGrid(2, 2);
    // Cell (2,1) is third in map order. Making it an aisle with seat 0 gives seat numbers 1, 2, 0,
    // 4 and states 0, 0, 1, 0 in the data rows.
    gtSeatMap(2, 1).lSeatState = ssAisle;
    gtSeatMap(2, 1).iSeatNo = 0;
    StoreMap(LetSeatMap());
    Open();
    Click("cmdMenu3");
    const QJsonArray rows = ReadBook(Exported());
    // One header row plus the four cells of the 2 x 2 grid.
    ASSERT_EQ(rows.size(), 5);
    const QStringList headers{"座位编号", "分区",     "行(排)", "列(座)",
                              "基站编号", "键盘编号", "键盘SN", "座位状态"};
    for (int c = 0; c < 8; ++c)
        EXPECT_EQ(rows[0].toArray()[c].toString(), headers[c]);
    const char* seats[] = {"1", "2", "0", "4"};
    const char* states[] = {"0", "0", "1", "0"};
    for (int r = 1; r <= 4; ++r) {
        const QJsonArray row = rows[r].toArray();
        EXPECT_EQ(row[0].toString(), seats[r - 1]) << r;
        // Keypad numbers and SNs come from StoreGrid, which gives cell n keypad n and
        // SimBaseStation::SnFor(n).
        EXPECT_EQ(row[5].toString(), QString::number(r)) << r;
        EXPECT_EQ(row[6].toString(), SimBaseStation::SnFor(r)) << r;
        EXPECT_EQ(row[7].toString(), states[r - 1]) << r;
    }

    // Without its template nothing is written, and the export says so.
    ASSERT_TRUE(QFile::remove(gSysPath.Templet + QStringLiteral("键盘布局表.xlsx")));
    opened.clear();
    Boxes().clear();
    // Called directly with false, the export path, it returns false, opens nothing and leaves one
    // message box.
    EXPECT_FALSE(frmMapEdit::instance()->SeatTableSheet(false));
    EXPECT_TRUE(opened.empty());
    EXPECT_TRUE(LastBox().contains("不存在或已被删除")) << LastBox().toStdString();
}

TEST_F(MapEditBook, AnEditedSheetImportsAndReachesBothDatabases)
{
    StoreGrid(2, 2);
    frmMapEdit* f = Open();
    Click("cmdMenu3");
    QJsonArray rows = ReadBook(Exported());
    ASSERT_EQ(rows.size(), 5);
    // Seat numbers reversed, zones set, the last cell an aisle, a ninth column of notes.
    for (int r = 1; r <= 4; ++r) {
        QJsonArray row = rows[r].toArray();
        row[0] = QString::number(5 - r);
        row[1] = QStringLiteral("7");
        row.append(QStringLiteral("备注"));
        rows[r] = row;
    }
    // The fourth data row becomes an aisle: seat number 0 and state 1.
    QJsonArray last = rows[4].toArray();
    last[0] = QStringLiteral("0");
    last[7] = QStringLiteral("1");
    rows[4] = last;
    rows.insert(2, QJsonArray()); // a blank row between data rows is skipped
    // Queued so that the import's file dialog returns this workbook.
    picks << WriteBook(Json(rows));
    Click("cmdEdit0");
    // Table column 0 holds the position, so sheet column c lands in table column c + 1. Seat 4
    // appears in table column 1 and the aisle state in column 8. Neither the notes column nor the
    // blank row leaves a trace.
    EXPECT_EQ(Cell(1, 1), "4");
    EXPECT_EQ(Cell(4, 8), "1");
    Click("cmdSeatSave");
    ASSERT_TRUE(Ctl<QFrame>("picSeatTable")->isHidden()) << LastBox().toStdString();
    EXPECT_EQ(gtSeatMap(1, 1).iSeatNo, 4);
    EXPECT_EQ(gtSeatMap(1, 2).iZoneNo, 7);
    EXPECT_EQ(gtSeatMap(2, 2).lSeatState, ssAisle);
    // A return of 1 means the save wrote; StoredMaps then reads the same map back from the meeting
    // and system databases.
    EXPECT_EQ(f->SaveSeatMap(false), 1);
    const QStringList stored = StoredMaps();
    EXPECT_EQ(stored[0], LetSeatMap());
    EXPECT_EQ(stored[1], stored[0]);
    EXPECT_TRUE(stored[0].startsWith("2,2,3/"));
}

TEST_F(MapEditBook, SheetsOfTheWrongShapeOrWithUnstorableValuesAreRefused)
{
    StoreGrid(2, 2);
    Open();
    Click("cmdMenu3");
    const QJsonArray good = ReadBook(Exported());
    const QString before = LetSeatMap();
    // Copies the good export and replaces one cell, addressed by sheet row (header at 0) and sheet
    // column.
    const auto withCell = [&](int row, int col, const QString& text) {
        QJsonArray rows = good;
        QJsonArray r = rows[row].toArray();
        r[col] = text;
        rows[row] = r;
        return rows;
    };
    // Dropping the last column from every row, header included, leaves seven columns.
    QJsonArray sevenCols;
    for (const auto& r : good) {
        QJsonArray row = r.toArray();
        row.removeLast();
        sevenCols.append(row);
    }
    QJsonArray oneMore = good;
    // Repeating the last data row gives five seats against the map's four.
    oneMore.append(good[4]);
    const struct {
        const char* name;
        QJsonArray rows;
        bool imports;
        QString box;
    } cases[] = {
        {"seven columns", sevenCols, false,
         "座位名单的列数与所需的不一致，可先导出填写后再导入！\n" + gSysPath.Templet + "键盘布局表.xlsx"},
        {"a row more", oneMore, false, "导入的座位个数[5]与设置的座位个数[4]不一致！"},
        {"keypad beyond 16 bits", withCell(3, 5, "70000"), true, "错误6，溢出"},
        {"SN with a comma", withCell(2, 6, "AB,CD"), true, "第2行的键盘SN“AB,CD”含有“,”或“/”，不能保存！"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        frmMapEdit::instance()->FlashSeatTable(true);
        picks << WriteBook(Json(c.rows));
        Boxes().clear();
        // Shape errors are refused at import. Value errors import into the table, and cmdSeatSave
        // then refuses them and keeps the table panel open. In every case the seat map stays as it
        // was.
        EXPECT_EQ(frmMapEdit::instance()->SeatTableSheet(true), c.imports);
        if (c.imports) {
            Click("cmdSeatSave");
            EXPECT_FALSE(Ctl<QFrame>("picSeatTable")->isHidden());
        } else {
            EXPECT_EQ(Cell(1, 1), "1") << "the table stays";
        }
        EXPECT_EQ(LastBox(), c.box);
        EXPECT_EQ(LetSeatMap(), before);
    }
    // A cancelled pick is no import and says nothing.
    Boxes().clear();
    // Each case used up its own pick, so picks is empty and the dialog returns no file.
    EXPECT_FALSE(frmMapEdit::instance()->SeatTableSheet(true));
    EXPECT_TRUE(Boxes().boxes.empty());
}

TEST_F(MapEditBook, FaultListExportReadsBack)
{
    StoreGrid(1, 3);
    ASSERT_TRUE(Online());
    // Model 4 puts the weak-battery threshold at 3.6 V, so 3.1 and 3.0 are both weak, and keypads
    // 1 and 3 are listed.
    gSysPar.keyboardtype = 4;
    frmMapEdit* f = Open();
    Click("cmdScan1");
    f->ShowPress("1", "3.1");
    f->ShowPress("3", "3.0");
    Click("cmdScan0");
    Click("cmdNoScan");
    opened.clear();
    Click("cmdExport");
    ASSERT_EQ(opened.size(), 1u);
    const QJsonArray rows = ReadBook(opened.back());
    // A header plus one row per weak keypad. Column 0 is the seat and column 1 the keypad; they
    // are equal here because StoreGrid pairs seat n with keypad n.
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0].toArray()[0].toString(), "座号");
    EXPECT_EQ(rows[0].toArray()[1].toString(), "键盘");
    EXPECT_EQ(rows[1].toArray()[0].toString(), "1");
    EXPECT_EQ(rows[2].toArray()[1].toString(), "3");
}

} // namespace
} // namespace vt::test
