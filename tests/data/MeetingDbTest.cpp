/*
 * Tests the meeting-database layer: opening a meeting file with OpenADOConn, reading through
 * OpenAdoRst into the global gAdoRst and glCntRecord, writing with AdoConnExecute, quoting with
 * SqlStr, and renumbering or swapping numbers with ReSortNo and ChangeNo. The tests share global
 * state: the connection gAdoConn, the path sPath read by OpenADOConn, the error log, and the
 * message boxes gathered by Boxes(), which many tests expect to stay empty. Each OpenAdoRst that
 * succeeds is followed by CloseAdoRst before the next query. Failures are checked through return
 * values, glCntRecord, box titles and texts, and log lines.
 */
#include "DataFixture.h"
#include "core/MsgBox.h"
#include "data/MeetingLimits.h"
#include "data/mdlAgendaItem.h"
#include "data/mdlFlowPar.h"

#include <QFile>

namespace vt::test
{
namespace
{

using MeetingDb = MeetingFixture;

// Texts that break SQL built by hand, paths, escaping or code pages.
const QString kNasty[] = {
    QStringLiteral("O'Brien"),    QStringLiteral("''"),
    QStringLiteral("\"双引号\""), QStringLiteral("C:\\SysRes\\photo\\张三.jpg"),
    QStringLiteral("\\'"),        QStringLiteral("x'; Drop Table T_RY; --"),
    QStringLiteral("100%_like"),  QStringLiteral("第一行\r\n第二行"),
    QStringLiteral("a||b|\\c"),   QStringLiteral("表决结果:通过 ✓ 𠀀"),
    QStringLiteral(""),
};

// The template holds all six tables and one T_HY row with a pass rate of 50 and an empty name.
TEST_F(MeetingDb, MadeFromShippedTemplateOpensWithEveryTable)
{
    // The table name is streamed into the failure message, so a failed check names the table that
    // could not be read.
    for (const char* t : {"T_HY", "T_RY", "T_YA", "T_AJ", "T_TY", "T_ZX"}) {
        EXPECT_TRUE(OpenAdoRst(QStringLiteral("Select * From ") + t)) << t;
        CloseAdoRst();
    }
    ASSERT_TRUE(OpenAdoRst("Select * From T_HY"));
    EXPECT_EQ(glCntRecord, 1);
    EXPECT_EQ(gAdoRst.number(0, "hy_passrate"), 50.0);
    EXPECT_EQ(gAdoRst.text(0, "hy_name"), QString());
    CloseAdoRst();
    EXPECT_TRUE(Boxes().boxes.empty());
}

TEST_F(MeetingDb, NastyTextsSurviveEveryWritePath)
{
    for (const QString& s : kNasty) {
        SCOPED_TRACE(s.toStdString());
        // T_RY is emptied first so that the lookup by ry_name finds exactly one row; the delete
        // may affect zero rows, hence the >= 0 check.
        ASSERT_GE(AdoConnExecute("Delete From T_RY"), 0);
        ASSERT_EQ(AdoConnExecute("Insert Into T_RY(ry_no, ry_name, ry_photo, ry_resume) Values(?,?,?,?)",
                                 {s, s, s, s}),
                  1);
        ASSERT_TRUE(OpenAdoRst("Select * From T_RY Where ry_name=?", {s}));
        ASSERT_EQ(glCntRecord, 1);
        EXPECT_EQ(gAdoRst.text(0, "ry_no"), s);
        EXPECT_EQ(gAdoRst.text(0, "ry_photo"), s);
        EXPECT_EQ(gAdoRst.text(0, "ry_resume"), s);
        CloseAdoRst();

        // Quoted as a literal it reads back unchanged too.
        ASSERT_TRUE(OpenAdoRst("Select " + SqlStr(s) + " As v"));
        EXPECT_EQ(gAdoRst.text(0, "v"), s);
        CloseAdoRst();

        ASSERT_GE(AdoConnExecute("Delete From T_ZX"), 0);
        ASSERT_EQ(AdoConnExecute("Insert Into T_ZX(zx_par) Values(?)", {s}), 1);
        // The update expects exactly one affected row because the template gives T_HY a single
        // row.
        ASSERT_EQ(AdoConnExecute("Update T_HY Set hy_name=?, hy_memo=?", {s, s}), 1);
        // A cross join of one T_ZX row and one T_HY row gives a single result row that carries all
        // three columns.
        ASSERT_TRUE(OpenAdoRst("Select zx_par, hy_name, hy_memo From T_ZX, T_HY"));
        EXPECT_EQ(gAdoRst.text(0, "zx_par"), s);
        EXPECT_EQ(gAdoRst.text(0, "hy_name"), s);
        EXPECT_EQ(gAdoRst.text(0, "hy_memo"), s);
        CloseAdoRst();

        // Rows found by a bound condition are renumbered, whatever the text.
        ASSERT_EQ(AdoConnExecute("Insert Into T_TY(ty_no, ty_name) Values(9, ?)", {s}), 1);
        // Starting at 1, the row inserted with ty_no 9 is renumbered to 1.
        ASSERT_TRUE(ReSortNo("T_TY", "ty_no", "ty_name=?", 1, {s}));
        ASSERT_TRUE(OpenAdoRst("Select ty_no From T_TY Where ty_name=?", {s}));
        EXPECT_EQ(gAdoRst.number(0, "ty_no"), 1);
        CloseAdoRst();
        // A count of 1 shows that only this text's row was in T_TY, and the table is left empty
        // for the next text.
        ASSERT_EQ(AdoConnExecute("Delete From T_TY"), 1);
    }
    EXPECT_TRUE(Boxes().boxes.empty());
}

// Each apostrophe inside the text is doubled and the result is wrapped in apostrophes, so "''"
// becomes six apostrophes.
TEST(SqlStrTest, DoublesApostrophes)
{
    EXPECT_EQ(SqlStr("it's"), "'it''s'");
    EXPECT_EQ(SqlStr(""), "''");
    EXPECT_EQ(SqlStr("''"), "''''''");
    EXPECT_EQ(SqlStr(QStringLiteral("张三")), QStringLiteral("'张三'"));
}

TEST_F(MeetingDb, QueryBeforeAnyMeetingFileFailsQuietlyWithOneTrace)
{
    // With the connection closed, OpenAdoRst takes its no-connection path.
    CloseADOConn("test");
    // The old log is removed so the single trace line can be counted.
    QFile::remove(gSysPath.ErrLog);
    // The sentinel 7 shows that a query without a connection leaves glCntRecord alone. Failing
    // SQL, by contrast, sets it to -1.
    glCntRecord = 7;
    EXPECT_FALSE(OpenAdoRst("Select * From T_RY"));
    EXPECT_EQ(glCntRecord, 7);
    EXPECT_TRUE(Boxes().boxes.empty());
    const QStringList lines = LogText().split("\r\n", Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].endsWith("OpenADORst  gAdoConn Is Nothing"));
    EXPECT_EQ(AdoConnExecute("Delete From T_RY"), -1); // a write reports its failure
}

TEST_F(MeetingDb, MissingFileLeavesPreviousConnection)
{
    // The row written before the failed open shows later that the old connection still answers.
    ASSERT_EQ(AdoConnExecute("Insert Into T_RY(ry_name) Values(?)", {QStringLiteral("王五")}), 1);
    // The raw pointer is kept so the check can prove the same connection object survives, not just
    // an equal one.
    SqliteDb* before = gAdoConn.get();
    const QString missing = gSysPath.MeetFile + QStringLiteral("不存在.QMF");
    sPath = missing;
    EXPECT_FALSE(OpenADOConn());
    ASSERT_EQ(Boxes().boxes.size(), 1u);
    EXPECT_EQ(Boxes().boxes[0].text, QStringLiteral("库文件不存在或已被删除：\n") + missing);
    EXPECT_EQ(Boxes().boxes[0].title, QStringLiteral("打开文件"));
    EXPECT_EQ(gAdoConn.get(), before);
    EXPECT_EQ(gAdoConn->path(), meeting_);
    ASSERT_TRUE(OpenAdoRst("Select ry_name From T_RY"));
    EXPECT_EQ(glCntRecord, 1);
    CloseAdoRst();
}

TEST_F(MeetingDb, BrokenFileReleasesConnection)
{
    const QString junk = gSysPath.MeetFile + QStringLiteral("坏.QMF");
    QFile f(junk);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // A file filled with one repeated byte cannot be opened as a database.
    f.write(QByteArray(8192, '\x7f'));
    f.close();
    sPath = junk;
    EXPECT_FALSE(OpenADOConn());
    ASSERT_EQ(Boxes().boxes.size(), 1u);
    EXPECT_EQ(Boxes().boxes[0].title, QStringLiteral("打开数据库"));
    EXPECT_TRUE(Boxes().boxes[0].text.endsWith(QStringLiteral("数据库打开出错：\n") + junk));
    // A broken file drops the connection, unlike a missing one. The next query then fails through
    // the no-connection path with no box.
    EXPECT_FALSE(gAdoConn);
    Boxes().clear();
    EXPECT_FALSE(OpenAdoRst("Select * From T_RY"));
    EXPECT_TRUE(Boxes().boxes.empty());
}

// The system database is no meeting file: it is refused and left exactly as it was.
TEST_F(MeetingDb, DatabaseWithoutMeetingTablesIsRefusedUntouched)
{
    // The system database lacks T_HY, so it is refused. Its journal mode is read afterwards to
    // show that the refused open did not change it.
    sPath = gSysPath.SysDB;
    EXPECT_FALSE(OpenADOConn());
    ASSERT_EQ(Boxes().boxes.size(), 1u);
    EXPECT_EQ(Boxes().boxes[0].title, QStringLiteral("打开数据库"));
    EXPECT_TRUE(Boxes().boxes[0].text.startsWith(QStringLiteral("缺少数据表T_HY\n")));
    SqliteDb sys;
    ASSERT_TRUE(sys.open(gSysPath.SysDB, SqliteDb::Mode::System));
    SqlStatement st = sys.prepare("PRAGMA journal_mode");
    ASSERT_TRUE(st.next());
    EXPECT_EQ(st.text(0), "delete");
}

// Reopening traces the close with the new file's path; no connection text or
// password ever reaches the log.
TEST_F(MeetingDb, SecondFileTracesCloseWithPathOnly)
{
    const QString second = newMeetingFile(QStringLiteral("second.QMF"));
    QFile::remove(gSysPath.ErrLog);
    sPath = second;
    ASSERT_TRUE(OpenADOConn());
    const QString log = LogText();
    // The close of the previous file is traced together with the new file's path.
    EXPECT_TRUE(log.contains("OpenADOConn " + second + "  CloseADOConn")) << log.toStdString();
    EXPECT_TRUE(log.contains("OpenADOConn  sPath=" + second));
    // None of these words may appear anywhere in the log.
    EXPECT_FALSE(log.contains("Password", Qt::CaseInsensitive));
    EXPECT_FALSE(log.contains("qadrel"));
    EXPECT_FALSE(log.contains("Provider"));
    EXPECT_EQ(gAdoConn->path(), second);
}

// Save-as and the backup transfer copy the file after closing it: by then
// everything written must be in the file itself, not in a side journal.
TEST_F(MeetingDb, ClosedMeetingFileIsCompleteOnItsOwn)
{
    ASSERT_EQ(AdoConnExecute("Insert Into T_YA(ya_no, ya_name) Values(1, ?)", {QStringLiteral("议案一")}), 1);
    // A write to the open meeting file leaves a -wal side file. Closing it must fold that file
    // back in, so a plain file copy holds every row.
    EXPECT_TRUE(QFile::exists(meeting_ + "-wal"));
    CloseADOConn("FileSaveAs");
    EXPECT_FALSE(QFile::exists(meeting_ + "-wal"));
    const QString copy = gSysPath.MeetFile + QStringLiteral("copy.QMF");
    ASSERT_TRUE(QFile::copy(meeting_, copy));
    sPath = copy;
    ASSERT_TRUE(OpenADOConn());
    ASSERT_TRUE(OpenAdoRst("Select ya_name From T_YA"));
    ASSERT_EQ(glCntRecord, 1);
    EXPECT_EQ(gAdoRst.text(0, "ya_name"), QStringLiteral("议案一"));
    CloseAdoRst();
}

TEST_F(MeetingDb, FailedQueriesAndWritesReportFailure)
{
    // The sentinel 3 must become -1 when the SQL itself fails.
    glCntRecord = 3;
    EXPECT_FALSE(OpenAdoRst("Select * From T_NOPE"));
    EXPECT_EQ(glCntRecord, -1);
    ASSERT_EQ(Boxes().boxes.size(), 1u);
    EXPECT_EQ(Boxes().boxes[0].title, "mdlDB_OpenAdoRst");
    EXPECT_TRUE(Boxes().boxes[0].text.startsWith(QStringLiteral("错误")));
    EXPECT_TRUE(Boxes().boxes[0].text.endsWith(QStringLiteral("\nSQL语句：\"Select * From T_NOPE\"")));
    // After a failed query the recordset holds nothing left over from earlier.
    EXPECT_TRUE(gAdoRst.isEmpty());

    Boxes().clear();
    EXPECT_EQ(AdoConnExecute("Update T_RY Set ry_nope=1"), -1);
    ASSERT_EQ(Boxes().boxes.size(), 1u);
    EXPECT_EQ(Boxes().boxes[0].title, "mdlDB_AdoConnExecute");
    EXPECT_TRUE(Boxes().boxes[0].text.endsWith(QStringLiteral("SQL语句：Update T_RY Set ry_nope=1")));
}

// The ya_no of every agenda row in key order.
std::vector<int> AgendaNumbers()
{
    std::vector<int> got;
    // Ordering by ya_id returns the numbers in insertion order, which is the order the expected
    // vectors use.
    EXPECT_TRUE(OpenAdoRst("Select ya_no From T_YA Order By ya_id"));
    for (int i = 0; i < glCntRecord; ++i)
        got.push_back(static_cast<int>(gAdoRst.number(i, "ya_no")));
    CloseAdoRst();
    return got;
}

// Fields: before holds the ya_no values inserted in order; condition and values select the rows to
// renumber; start is the first new number; after holds the expected numbers by ya_id.
struct SortCase {
    const char* name;
    std::vector<int> before;
    const char* condition;
    QVariantList values;
    int start;
    std::vector<int> after;
};

// A meeting holding as many agenda items or delegates as the program numbers
// (16 bits) takes no more: the one too many is refused with how many the
// meeting holds and how many the program takes, and the table stays as it was.
TEST_F(MeetingDb, ATableAtItsLimitTakesNoMoreRows)
{
    // The connection is closed so the fill helpers can write the file directly; it is reopened
    // below.
    CloseADOConn(QStringLiteral("test"));
    QString why;
    // 32766 agenda rows leave room for exactly one more, which SaveYaItem adds as number 32767
    // before the next save is refused.
    ASSERT_TRUE(AddNumberedRows(meeting_, "Insert Into T_YA(ya_no, ya_name) Values(?1, '议案')", 1, 32766, &why))
        << why.toStdString();
    ASSERT_TRUE(FillDelegates(meeting_, 32767, &why)) << why.toStdString();
    ASSERT_TRUE(OpenADOConn());
    // Rows are counted straight through the connection, with -1 if the count cannot be read.
    const auto rows = [](const char* table) {
        SqlStatement st = gAdoConn->prepare(QStringLiteral("Select Count(*) From ") + QLatin1String(table));
        return st.next() ? st.int64(0) : -1;
    };

    YaType last;
    last.ya_no = 32767;
    EXPECT_TRUE(SaveYaItem(last, true));
    EXPECT_TRUE(Boxes().boxes.empty());
    YaType more;
    EXPECT_FALSE(SaveYaItem(more, true));
    EXPECT_FALSE(RoomForOneMore(kDelegateRows));

    // There is one box for each refusal, agenda first and delegates second, and neither table
    // grew.
    ASSERT_EQ(Boxes().boxes.size(), 2u);
    EXPECT_EQ(Boxes().boxes[0].text, QStringLiteral("会议中已有32767项议程，本系统最多可用32767项，不能再添加。"));
    EXPECT_EQ(Boxes().boxes[1].text, QStringLiteral("会议中已有32767名代表，本系统最多可用32767名，不能再添加。"));
    EXPECT_EQ(rows("T_YA"), 32767);
    EXPECT_EQ(rows("T_RY"), 32767);
}

TEST_F(MeetingDb, ReSortNoRenumbersSelectedRowsInOrder)
{
    // In the first case, only rows with ya_no >= 3 (4, 5, 7) are selected and become 3, 4, 5. In
    // the tie case, 2, 2, 8 become 1, 2, 3 with the equal rows kept in ya_id order.
    const SortCase cases[] = {
        {"gap after a deletion", {1, 2, 4, 5, 7}, "ya_no>=?", {3}, 3, {1, 2, 3, 4, 5}},
        {"all rows from one", {5, 9, 12}, "", {}, 1, {1, 2, 3}},
        {"nothing selected", {1, 2, 3}, "ya_no>=?", {10}, 1, {1, 2, 3}},
        {"ties keep their order", {2, 2, 8}, "", {}, 1, {1, 2, 3}},
        {"empty table", {}, "", {}, 1, {}},
    };
    for (const SortCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_GE(AdoConnExecute("Delete From T_YA"), 0);
        for (int no : c.before)
            ASSERT_EQ(AdoConnExecute("Insert Into T_YA(ya_no) Values(?)", {no}), 1);
        EXPECT_TRUE(ReSortNo("T_YA", "ya_no", c.condition, c.start, c.values));
        EXPECT_EQ(AgendaNumbers(), c.after);
    }
    EXPECT_TRUE(Boxes().boxes.empty());
}

// A step that fails mid-way leaves every row as it was and reports False.
TEST_F(MeetingDb, ReSortNoIsAllOrNothing)
{
    for (int no : {1, 5, 9})
        ASSERT_EQ(AdoConnExecute("Insert Into T_YA(ya_no) Values(?)", {no}), 1);
    // The trigger aborts any update that sets ya_no to 3. Renumbering 1, 5, 9 from 1 changes 5 to
    // 2 and then fails on 9 to 3, so the whole renumbering must roll back. Creating the trigger
    // reports 0 affected rows.
    ASSERT_EQ(AdoConnExecute("Create Trigger no_three Before Update Of ya_no On T_YA When NEW.ya_no=3 "
                             "Begin Select Raise(Abort, 'refused'); End"),
              0);
    EXPECT_FALSE(ReSortNo("T_YA", "ya_no", "", 1));
    ASSERT_EQ(Boxes().boxes.size(), 1u);
    EXPECT_EQ(Boxes().boxes[0].title, "mdlDB_ReSortNo");
    EXPECT_EQ(AgendaNumbers(), (std::vector<int>{1, 5, 9}));

    Boxes().clear();
    // A table name that carries a second statement and a table that does not exist are both
    // refused; T_RY still being readable shows that nothing was dropped.
    EXPECT_FALSE(ReSortNo("T_YA; Drop Table T_RY", "ya_no", "", 1));
    EXPECT_FALSE(ReSortNo("T_NONE", "x_no", "", 1));
    EXPECT_TRUE(OpenAdoRst("Select * From T_RY"));
}

TEST_F(MeetingDb, ChangeNoSwapsTwoRows)
{
    const struct {
        const char* name;
        std::vector<int> nos; // ya_no of ya_id 1, 2, 3
        int id1, id2;
        bool result;
        std::vector<int> after;
    } cases[] = {
        {"swap", {1, 2, 3}, 1, 3, true, {3, 2, 1}},
        {"swap back and forth", {4, 7, 9}, 2, 1, true, {7, 4, 9}},
        {"equal values", {5, 5, 6}, 1, 2, true, {5, 5, 6}},
        {"missing id", {1, 2, 3}, 1, 99, false, {1, 2, 3}},
        {"same id twice", {1, 2, 3}, 2, 2, false, {1, 2, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_GE(AdoConnExecute("Delete From T_YA"), 0);
        // ya_id is given explicitly as 1, 2, 3, so id1 and id2 refer to known rows.
        for (size_t i = 0; i < c.nos.size(); ++i)
            ASSERT_EQ(AdoConnExecute("Insert Into T_YA(ya_id, ya_no) Values(?,?)", {int(i + 1), c.nos[i]}),
                      1);
        EXPECT_EQ(ChangeNo("T_YA", "ya_no", "ya_id", c.id1, c.id2), c.result);
        EXPECT_EQ(AgendaNumbers(), c.after);
    }
    EXPECT_TRUE(Boxes().boxes.empty());
    // A key column name containing an apostrophe makes ChangeNo return false.
    EXPECT_FALSE(ChangeNo("T_TY", "ty_no", "ty_id'", 1, 2));
}

} // namespace
} // namespace vt::test
