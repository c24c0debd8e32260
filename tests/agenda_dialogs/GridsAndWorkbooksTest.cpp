// The in-cell editors of the candidate and sub-item grids, and the workbooks
// both dialogs read and write.
#include "DialogFixture.h"

#include "core/mdlString.h"

namespace vt::test {
namespace {

class Grids : public DialogFixture {
protected:
    FlowParDialog* election(int16_t mode = emNew)
    {
        gtFVYA = YaType{};
        gtFVYA.ya_style = isElection;
        return Open(mode);
    }
    FlowParDialog* batch(int16_t mode = emNew)
    {
        gtFVYA = YaType{};
        gtFVYA.ya_style = isBatchVote;
        return Open(mode);
    }
    // Starts an edit on a cell and types the text at the caret.
    static QLineEdit* Edit(CellEditGrid* g, int row, int col)
    {
        g->grid()->setCurrentCell(row, col);
        g->startEdit();
        return g->editor();
    }
    // As the mouse does it: a click, then the second press that makes it double.
    static void DoubleClick(QTableWidget* grid, QPoint at)
    {
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, at);
    }
    // A sheet as an array of row arrays. Rows({{...}}) always nests, where a
    // brace-initialised QJsonArray{QJsonArray{...}} is a copy under some compilers.
    static QJsonArray Rows(std::initializer_list<QJsonArray> rows)
    {
        QJsonArray out;
        for (const QJsonArray& r : rows)
            out.append(r);
        return out;
    }
};

TEST_F(Grids, EditorStripsBreaksAndHoldsKeypadTextsTo14Bytes)
{
    FlowParDialog* e = election();
    QLineEdit* ed = Edit(Grid(e), 0, 1);
    ASSERT_TRUE(ed->isVisible());
    ed->setText("张\r\n三\n丰\r");
    EXPECT_EQ(Grid(e)->text(0, 1), "张三丰");
    // No length limit on candidate names.
    ed->setText("一二三四五六七八九十");
    EXPECT_EQ(Grid(e)->text(0, 1), "一二三四五六七八九十");
    // Column 0 cannot be edited.
    Edit(Grid(e), 1, 0);
    EXPECT_FALSE(Grid(e)->editor()->isVisible());
    e->close();

    FlowParDialog* b = batch();
    ed = Edit(Grid(b), 1, 2);
    ed->setText("一二三四五六七");
    ed->end(false);
    ed->insert("八");
    EXPECT_EQ(ed->text(), "一二三四五六七");
    EXPECT_EQ(Grid(b)->text(1, 2), "一二三四五六七");
    ed->setText("ab一二三四五");
    ed->end(false);
    ed->insert("c");
    EXPECT_EQ(Grid(b)->text(1, 2), "ab一二三四五c");
    ed->insert("六");
    EXPECT_EQ(Grid(b)->text(1, 2), "ab一二三四五c");
    // The name column takes any length.
    ed = Edit(Grid(b), 1, 1);
    ed->setText("一二三四五六七八九十一二");
    EXPECT_EQ(Grid(b)->text(1, 1), "一二三四五六七八九十一二");
}

TEST_F(Grids, EnterUpAndDownMoveTheCandidateEditor)
{
    FlowParDialog* e = election();
    SetCount(e, 3);
    CellEditGrid* g = Grid(e);
    QLineEdit* ed = Edit(g, 0, 1);
    QTest::keyClick(ed, Qt::Key_Up); // row 1 has no row above
    EXPECT_EQ(g->grid()->currentRow(), 0);
    QTest::keyClick(ed, Qt::Key_Down);
    EXPECT_EQ(g->grid()->currentRow(), 1);
    EXPECT_TRUE(ed->isVisible());
    QTest::keyClick(ed, Qt::Key_Down);
    QTest::keyClick(ed, Qt::Key_Down); // the last row stays
    EXPECT_EQ(g->grid()->currentRow(), 2);
    QTest::keyClick(ed, Qt::Key_Up);
    EXPECT_EQ(g->grid()->currentRow(), 1);
    QTest::keyClick(ed, Qt::Key_Return);
    EXPECT_FALSE(ed->isVisible());
    // Enter on the grid starts an edit again.
    QTest::keyClick(g->grid(), Qt::Key_Return);
    EXPECT_TRUE(ed->isVisible());
    // Scrolling or a button click hides it.
    Button(e, 3)->click();
    EXPECT_FALSE(ed->isVisible());
}

// The operator's own keys, sent to whatever widget has the focus, as the
// keyboard does: a name typed, Down, another name, Up, and so on. The
// candidate grid and both text columns of the sub-item grid behave alike.
TEST_F(Grids, TypedNamesLandInTheCellsTypedIntoAndDownMovesOneRow)
{
    const struct {
        bool election;
        int column;
    } cases[] = {{true, 1}, {false, 1}, {false, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.election ? "candidates" : "sub-items") + ", column " +
                     std::to_string(c.column));
        FlowParDialog* e = c.election ? election() : batch();
        SetCount(e, 5);
        e->show();
        e->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(e));
        CellEditGrid* g = Grid(e);
        QTableWidget* grid = g->grid();
        auto typeHere = [](const QString& text) {
            QWidget* w = QApplication::focusWidget();
            ASSERT_NE(w, nullptr);
            QTest::keyClicks(w, text);
        };
        auto key = [](Qt::Key k) {
            QWidget* w = QApplication::focusWidget();
            ASSERT_NE(w, nullptr);
            QTest::keyClick(w, k);
        };
        // Row 1's name by a double click, then down the column by the arrow key.
        const QRect cell = grid->visualRect(grid->model()->index(0, c.column));
        DoubleClick(grid, cell.center());
        ASSERT_TRUE(g->editor()->isVisible());
        typeHere("Zhang San");
        key(Qt::Key_Down);
        EXPECT_EQ(grid->currentRow(), 1);
        EXPECT_EQ(grid->currentColumn(), c.column);
        EXPECT_TRUE(g->editor()->isVisible());
        EXPECT_EQ(QApplication::focusWidget(), g->editor());
        typeHere("Li Si");
        key(Qt::Key_Down);
        typeHere("3 Wang");
        key(Qt::Key_Up);
        EXPECT_EQ(grid->currentRow(), 1);
        key(Qt::Key_End);
        typeHere("2");
        key(Qt::Key_Return);
        EXPECT_FALSE(g->editor()->isVisible());
        // The grid has the focus now: typed digits neither jump to a row by its
        // number nor write into the number column.
        typeHere("45");
        key(Qt::Key_Return); // an edit again, where the grid's cell is
        typeHere("x");
        key(Qt::Key_Return);
        EXPECT_EQ(Column(e, c.column), (QStringList{"Zhang San", "x", "3 Wang", "", ""}));
        EXPECT_EQ(Column(e, 0), (QStringList{"1", "2", "3", "4", "5"}));
        // The other text column took nothing.
        if (!c.election) {
            EXPECT_EQ(Column(e, 3 - c.column), (QStringList{"", "", "", "", ""}));
        }
        // A number cell never takes an edit, by Enter or a double click.
        grid->setCurrentCell(3, 0);
        grid->setFocus();
        key(Qt::Key_Return);
        EXPECT_FALSE(g->editor()->isVisible());
        DoubleClick(grid, grid->visualRect(grid->model()->index(4, 0)).center());
        EXPECT_FALSE(g->editor()->isVisible());
        typeHere("77");
        EXPECT_EQ(Column(e, 0), (QStringList{"1", "2", "3", "4", "5"}));
        EXPECT_EQ(grid->currentRow(), 4);
        e->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(Grids, CountChangesKeepOrDropNames)
{
    FlowParDialog* e = election();
    SetCount(e, 5);
    for (int r = 0; r < 5; ++r)
        Grid(e)->setText(r, 1, QString::number(r + 1) + "号");
    SetCount(e, 4, "untEleCount");
    SetCount(e, 3);
    EXPECT_EQ(Column(e, 1), (QStringList{"1号", "2号", "3号"}));
    EXPECT_EQ(Column(e, 0), (QStringList{"1", "2", "3"}));
    // The number to elect followed the candidates down.
    EXPECT_EQ(e->findChild<QWidget*>("untEleCount")->property("Value").toDouble(), 3);
    SetCount(e, 5);
    EXPECT_EQ(Column(e, 1), (QStringList{"1号", "2号", "3号", "", ""}));
    SetCount(e, 250);
    EXPECT_EQ(Count(e), 200);
    e->close();

    for (int model : {0, 5}) {
        SetKeyboardType(model);
        FlowParDialog* b = batch();
        SetCount(b, 150);
        EXPECT_EQ(Count(b), model == 5 ? 80 : 150);
        EXPECT_EQ(Grid(b)->rows(), Count(b));
        b->close();
    }
}

TEST_F(Grids, CandidateWorkbookImport)
{
    const QJsonArray three = Rows({{"编号", "姓名", "单位"}, {"1", "张三", "甲"}, {"2", "李四", "乙"}});
    struct Case {
        const char* what;
        QJsonArray book;
        QString answer; // "" asks no question
        bool ok;
        QStringList names;
    };
    QJsonArray many = Rows({{"姓名"}});
    for (int i = 1; i <= 250; ++i)
        many.append(QJsonArray{QStringLiteral("候选人%1").arg(i)});
    const Case cases[] = {
        {"one column", Rows({{"姓名"}, {"张三"}, {"李四"}, {"王五"}}), "", true, {"张三", "李四", "王五"}},
        {"two columns", Rows({{"姓名", "备注"}, {"张三", "x"}, {"李四", "y"}}), "", true, {"张三", "李四"}},
        {"one data row", Rows({{"姓名"}, {"张三"}}), "", true, {"张三", ""}},
        {"three columns, 2", three, "2", true, {"张三", "李四"}},
        {"three columns, 3", three, "3", true, {"甲", "乙"}},
        {"answer 2.6", three, "2.6", true, {"甲", "乙"}},
        {"answer 2abc", three, "2abc", true, {"张三", "李四"}},
        {"answer 0", three, "0", false, {"旧1", "旧2"}},
        {"answer 4", three, "4", false, {"旧1", "旧2"}},
        {"empty answer", three, "x", false, {"旧1", "旧2"}},
        {"cancel", three, "\x1b", false, {"旧1", "旧2"}},
        {"header only", Rows({{"姓名"}}), "", false, {"旧1", "旧2"}},
    };
    // Every case's workbook, and the long one, written at once.
    std::vector<std::pair<QString, QJsonArray>> books;
    for (const Case& c : cases)
        books.push_back({app_->root() + QStringLiteral("/book%1.xlsx").arg(books.size()), c.book});
    books.push_back({app_->root() + QStringLiteral("/many.xlsx"), many});
    WriteWorkbooks(books);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.what);
        FlowParDialog* e = election();
        Grid(e)->setText(0, 1, "旧1");
        Grid(e)->setText(1, 1, "旧2");
        picks = {books[i].first};
        Boxes().clear();
        if (!c.answer.isEmpty())
            Boxes().inputAnswers = {c.answer == "x" ? QString() : c.answer};
        Button(e, 2)->click();
        EXPECT_EQ(Column(e, 1), c.names);
        EXPECT_EQ(Boxes().inputs.size(), c.answer.isEmpty() ? 0u : 1u);
        if (!Boxes().inputs.empty()) {
            EXPECT_EQ(Boxes().inputs.front().title, "列号:1-3");
            EXPECT_EQ(Boxes().inputs.front().prompt, "请输入候选人姓名的所在表格的列号");
        }
        if (!c.ok) {
            ASSERT_EQ(Boxes().boxes.size(), 1u);
            EXPECT_EQ(Boxes().boxes.front().text,
                      QString(c.book.size() < 2 ? "没有要导入的记录！" : "输入列号无效!"));
        }
        e->close();
    }
    EXPECT_EQ(requests.back().title, "加载候选人名单");

    FlowParDialog* e = election();
    picks = {books.back().first};
    Button(e, 2)->click();
    EXPECT_EQ(Count(e), 200);
    EXPECT_EQ(Grid(e)->text(199, 1), "候选人200");
}

TEST_F(Grids, CandidateNamesAreCutByKeypadModel)
{
    const QString longName = QStringLiteral("一二三四五六七八九十甲乙");
    for (int model : {0, 1}) {
        SetKeyboardType(model);
        FlowParDialog* e = election();
        picks = {WriteBook(Rows({{"姓名"}, {longName}, {"abcdefghijklmnopqrstuvwxyz"}}))};
        Button(e, 2)->click();
        const int bytes = model == 1 ? 20 : 14;
        EXPECT_EQ(Column(e, 1), (QStringList{LimitStrLenB(longName, bytes),
                                             QString("abcdefghijklmnopqrstuvwxyz").left(bytes)}));
        EXPECT_TRUE(Ctl<QTableWidget>(e, "mshEdit")
                        ->horizontalHeaderItem(1)
                        ->text()
                        .contains(model == 1 ? "最多8个汉字" : "最多7个汉字"));
        e->close();
    }
}

TEST_F(Grids, CandidateExportReadsBackInOpenpyxl)
{
    FlowParDialog* e = election();
    SetCount(e, 3);
    Grid(e)->setText(0, 1, "张三");
    Grid(e)->setText(2, 1, "王/五|");
    Button(e, 3)->click();
    ASSERT_EQ(opened.size(), 1u);
    const QJsonArray rows = ReadBook(opened.front());
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows.at(0).toArray().at(0).toString(), "姓名");
    EXPECT_EQ(rows.at(1).toArray().at(0).toString(), "张三");
    EXPECT_EQ(rows.at(2).toArray().at(0).toString(), "");
    EXPECT_EQ(rows.at(3).toArray().at(0).toString(), "王/五|");
    // The empty name is skipped when the list comes back.
    picks = {opened.front()};
    Button(e, 2)->click();
    EXPECT_EQ(Column(e, 1), (QStringList{"张三", "王/五|"}));
}

TEST_F(Grids, BatchWorkbookExportImportsBackUnchanged)
{
    FlowParDialog* b = batch();
    SetCount(b, 3);
    const QStringList names{"关于/预算|的议案", "人事任免", "章程修改"};
    const QStringList texts{"预算", "任免/甲", "章程"};
    for (int r = 0; r < 3; ++r) {
        Grid(b)->setText(r, 1, names.at(r));
        Grid(b)->setText(r, 2, texts.at(r));
    }
    Button(b, 3)->click();
    ASSERT_EQ(opened.size(), 1u);
    const QJsonArray rows = ReadBook(opened.front());
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows.at(0).toArray(), (QJsonArray{"序号", "名称", "液晶显示(7个汉字)"}));
    EXPECT_EQ(rows.at(1).toArray(), (QJsonArray{"1", "关于/预算|的议案", "预算"}));
    b->close();

    FlowParDialog* again = batch();
    picks = {opened.front()};
    Button(again, 2)->click();
    EXPECT_EQ(Column(again, 1), names);
    EXPECT_EQ(Column(again, 2), texts);
    EXPECT_EQ(requests.back().title, "加载文件");
}

TEST_F(Grids, BatchWorkbookImportCases)
{
    // Two columns are refused whatever they hold.
    FlowParDialog* b = batch();
    Grid(b)->setText(0, 1, "旧");
    picks = {WriteBook(Rows({{"序号", "名称"}, {"1", "甲"}, {"2", "乙"}}))};
    Button(b, 2)->click();
    ASSERT_EQ(Boxes().boxes.size(), 1u);
    EXPECT_EQ(Boxes().boxes.front().text, "没有要导入的记录！");
    EXPECT_EQ(Boxes().boxes.front().title, "提示");
    EXPECT_EQ(Column(b, 1), (QStringList{"旧", ""}));

    // One data row: row 2 is emptied; a nine-character text comes in as seven.
    Grid(b)->setText(1, 1, "旧2");
    picks = {WriteBook(
        Rows({{"序号", "名称", "显示"}, {"1", "一二三四五六七八九十一二三四五", "一二三四五六七八九"}}))};
    Button(b, 2)->click();
    EXPECT_EQ(Column(b, 1), (QStringList{"一二三四五六七八九十一二三四五", ""}));
    EXPECT_EQ(Column(b, 2), (QStringList{"一二三四五六七", ""}));
    b->close();

    SetKeyboardType(5);
    QJsonArray hundred = Rows({{"序号", "名称", "显示"}});
    for (int i = 1; i <= 100; ++i)
        hundred.append(QJsonArray{i, QStringLiteral("议案%1").arg(i), QStringLiteral("显示%1").arg(i)});
    b = batch();
    picks = {WriteBook(hundred)};
    Button(b, 2)->click();
    EXPECT_EQ(Count(b), 80);
    EXPECT_EQ(Grid(b)->text(79, 1), "议案80");
}

TEST_F(Grids, ImportIsOffInBrowseModeAndCancelChangesNothing)
{
    FlowParDialog* e = election(emNew);
    picks = {};
    Button(e, 2)->click(); // the file dialog cancelled
    EXPECT_TRUE(Boxes().boxes.empty());
    EXPECT_EQ(Count(e), 2);
    e->close();
    gtFVYA.ya_par = "||1||2||1||0||0||1";
    FlowParDialog* browse = Open(emBrowse);
    EXPECT_FALSE(Button(browse, 2)->isEnabled());
    EXPECT_TRUE(Button(browse, 3)->isEnabled());
}

} // namespace
} // namespace vt::test
