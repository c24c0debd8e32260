// List-view helpers on the report-style QTreeWidget: rows 1..n, column 0 the
// row number, columns 1 and 2 texts, a tag, a key and an icon number per row.
#include "common/TestSupport.h"
#include "core/widgets/mdlCommonCtl6.h"

#include <QSet>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

using namespace vt;
using vt::test::Boxes;

namespace {

// Row i holds "i", "ri" and "xi", tag "Ti", key "Ki" and icon number i. Because every value
// carries its row number, any moved, swapped or removed row can be recognised afterwards.
std::unique_ptr<QTreeWidget> makeList(int rows)
{
    auto lv = std::make_unique<QTreeWidget>();
    SetupListView(lv.get());
    lv->setColumnCount(3);
    for (int i = 1; i <= rows; ++i) {
        auto* item = new QTreeWidgetItem(lv.get());
        item->setText(0, QString::number(i));
        item->setText(1, QStringLiteral("r%1").arg(i));
        item->setText(2, QStringLiteral("x%1").arg(i));
        SetLVTag(item, QStringLiteral("T%1").arg(i));
        SetLVKey(item, QStringLiteral("K%1").arg(i));
        SetLVSmallIcon(item, i);
    }
    return lv;
}

// Returns the 1-based row of the current item. indexOfTopLevelItem gives -1 when there is no
// current item, so 0 means none.
int currentRow(const QTreeWidget* lv) { return lv->indexOfTopLevelItem(lv->currentItem()) + 1; }

// Returns the 1-based numbers of the selected rows, in list order.
QList<int> selectedRows(const QTreeWidget* lv)
{
    QList<int> rows;
    for (int i = 0; i < lv->topLevelItemCount(); ++i) {
        if (lv->topLevelItem(i)->isSelected())
            rows << i + 1;
    }
    return rows;
}

QStringList column(const QTreeWidget* lv, int c)
{
    QStringList out;
    for (int i = 0; i < lv->topLevelItemCount(); ++i)
        out << lv->topLevelItem(i)->text(c);
    return out;
}

// "where" picks what the text is compared with (column 0, the other columns or the tag). "index"
// is empty, an int 1-based position, or a string key.
struct FindCase {
    const char* name;
    int rows;
    const char* text;
    int where;
    QVariant index;
    int found; // row index, 0 for not found
};

void PrintTo(const FindCase& c, std::ostream* os) { *os << c.name; }

class FindRows : public ::testing::TestWithParam<FindCase> {};

// Row 1 is selected first, so a miss can be seen leaving the selection alone. The first two
// lookups pass select false, and GetLVItemIndex and FindLVItem must agree on the same case.
TEST_P(FindRows, FindAndSelectAgree)
{
    const FindCase& c = GetParam();
    auto lv = makeList(c.rows);
    if (c.rows > 0)
        SelectLVItem(lv.get(), 1);
    const QString text = QString::fromUtf8(c.text);
    EXPECT_EQ(GetLVItemIndex(lv.get(), text, c.where, c.index), c.found);
    EXPECT_EQ(FindLVItem(lv.get(), text, c.where, c.index, false), c.found != 0);
    // The lookups without select must not move the current item off row 1, or leave one on an
    // empty list.
    EXPECT_EQ(currentRow(lv.get()), c.rows > 0 ? 1 : 0); // no select, no move

    // With select the found row becomes the one selected row; a miss leaves
    // the selection alone and raises no box.
    Boxes().clear();
    EXPECT_EQ(FindLVItem(lv.get(), text, c.where, c.index, true), c.found != 0);
    if (c.found) {
        EXPECT_EQ(selectedRows(lv.get()), QList<int>{c.found});
    } else if (c.rows > 0) {
        EXPECT_EQ(selectedRows(lv.get()), QList<int>{1});
    }
    EXPECT_TRUE(Boxes().boxes.empty());
}

// From these cases: texts match whole, never by prefix ("r" finds nothing). lvwText compares
// column 0 only. lvwSubItem reaches both column 1 and column 2 ("x4" finds row 4). Tags match
// without regard to case. With empty text, an int index picks a 1-based row and a string index a
// key; with neither, nothing is found.
const FindCase kFinds[] = {
    {"EmptyListText", 0, "1", lvwText, {}, 0},
    {"EmptyListIndex", 0, "", lvwText, 1, 0},
    {"EmptyListKey", 0, "", lvwText, QStringLiteral("K1"), 0},
    {"OneRowText", 1, "1", lvwText, {}, 1},
    {"OneRowSubItem", 1, "r1", lvwSubItem, {}, 1},
    {"OneRowTagAnyCase", 1, "t1", lvwTag, {}, 1},
    {"OneRowMissingText", 1, "zz", lvwText, {}, 0},
    {"OneRowTextIsNotSubItem", 1, "r1", lvwText, {}, 0},
    {"OneRowNoTextNoIndex", 1, "", lvwText, {}, 0},
    {"OneRowByPosition", 1, "", lvwText, 1, 1},
    {"OneRowPositionPastEnd", 1, "", lvwText, 2, 0},
    {"OneRowByKey", 1, "", lvwText, QStringLiteral("K1"), 1},
    {"OneRowMissingKey", 1, "", lvwText, QStringLiteral("K9"), 0},
    {"FiveRowsSecondColumn", 5, "x4", lvwSubItem, {}, 4},
    {"FiveRowsWholeTextOnly", 5, "r", lvwSubItem, {}, 0},
    {"FiveRowsTag", 5, "T5", lvwTag, {}, 5},
    {"FiveRowsByKey", 5, "", lvwText, QStringLiteral("K4"), 4},
    {"FiveRowsMissingText", 5, "6", lvwText, {}, 0},
};

// Each instance is named after its case, so a failure reports which row of the table broke.
INSTANTIATE_TEST_SUITE_P(Cases, FindRows, ::testing::ValuesIn(kFinds),
                         [](const auto& info) { return std::string(info.param.name); });

// SelectLVItem succeeds only for rows 1..count. Lists of two or more rows start with row 2
// selected, so every refused row, 0, -1 or past the end, must leave that selection unchanged.
TEST(ListView, SelectRowWithinBoundsOnly)
{
    struct {
        int rows, row;
        bool ok;
    } const cases[] = {{0, 0, false}, {0, 1, false}, {1, 0, false}, {1, 1, true},
                       {1, 2, false}, {5, 5, true},  {5, 6, false}, {5, -1, false}};
    for (const auto& c : cases) {
        auto lv = makeList(c.rows);
        if (c.rows >= 2)
            SelectLVItem(lv.get(), 2);
        const QList<int> before = selectedRows(lv.get());
        EXPECT_EQ(SelectLVItem(lv.get(), c.row), c.ok) << c.rows << " rows, row " << c.row;
        EXPECT_EQ(selectedRows(lv.get()), c.ok ? QList<int>{c.row} : before) << c.rows << " rows, row " << c.row;
    }
}

// On a list allowing several selected rows, selecting one row clears the others, and the selection
// mode is set back afterwards.
TEST(ListView, SelectOnMultiSelectListLeavesOneRowAndRestoresMode)
{
    auto lv = makeList(5);
    lv->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lv->topLevelItem(0)->setSelected(true);
    lv->topLevelItem(2)->setSelected(true);
    EXPECT_TRUE(SelectLVItem(lv.get(), 4));
    EXPECT_EQ(selectedRows(lv.get()), QList<int>{4});
    EXPECT_EQ(lv->selectionMode(), QAbstractItemView::ExtendedSelection);
}

// A freshly built list has no selected row, and a null list reads as none.
TEST(ListView, HasSelectedItem)
{
    auto empty = makeList(0);
    EXPECT_FALSE(LVHasSelItem(empty.get()));
    auto one = makeList(1);
    EXPECT_FALSE(LVHasSelItem(one.get()));
    SelectLVItem(one.get(), 1);
    EXPECT_TRUE(LVHasSelItem(one.get()));
    EXPECT_FALSE(LVHasSelItem(nullptr));
}

// DelAndMoveLVItem removes the selected rows and then selects the row now at the first removed
// position, or the new last row if the end was removed. Deleting row 5 of 5 selects 4. Deleting
// rows 2 and 3 of 5 leaves "1,4,5" and selects row 2, the former row 4; column 0 is not
// renumbered.
TEST(ListView, DeleteSelectsTheRowThatTakesItsPlace)
{
    {
        auto lv = makeList(5);
        SelectLVItem(lv.get(), 5);
        DelAndMoveLVItem(lv.get(), false);
        EXPECT_EQ(column(lv.get(), 0), QStringList({"1", "2", "3", "4"}));
        EXPECT_EQ(selectedRows(lv.get()), QList<int>{4});
    }
    {
        auto lv = makeList(5);
        lv->setSelectionMode(QAbstractItemView::ExtendedSelection);
        SelectLVItem(lv.get(), 2);
        lv->topLevelItem(2)->setSelected(true);
        DelAndMoveLVItem(lv.get(), true);
        EXPECT_EQ(column(lv.get(), 0), QStringList({"1", "4", "5"}));
        EXPECT_EQ(selectedRows(lv.get()), QList<int>{2});
    }
    {
        auto lv = makeList(1);
        SelectLVItem(lv.get(), 1);
        DelAndMoveLVItem(lv.get(), false);
        EXPECT_EQ(lv->topLevelItemCount(), 0);
    }
    {
        auto lv = makeList(3); // nothing selected: nothing removed
        DelAndMoveLVItem(lv.get(), true);
        EXPECT_EQ(lv->topLevelItemCount(), 3);
    }
}

// ReSortLVItemNo(list, fromRow, column) writes 1-based row numbers into the column from that row
// to the end. Starting at 3 turns "a".."e" into "a,b,3,4,5". Row 0, a row past the end, and a
// column equal to the column count all return false without a box.
TEST(ListView, RenumberFromARow)
{
    auto lv = makeList(5);
    for (int i = 0; i < 5; ++i)
        lv->topLevelItem(i)->setText(0, QString(QChar('a' + i)));
    EXPECT_TRUE(ReSortLVItemNo(lv.get(), 3, 0));
    EXPECT_EQ(column(lv.get(), 0), QStringList({"a", "b", "3", "4", "5"}));
    EXPECT_TRUE(ReSortLVItemNo(lv.get(), 1, 2));
    EXPECT_EQ(column(lv.get(), 2), QStringList({"1", "2", "3", "4", "5"}));

    Boxes().clear();
    EXPECT_FALSE(ReSortLVItemNo(lv.get(), 1, 3)); // column past the headers
    EXPECT_FALSE(ReSortLVItemNo(lv.get(), 0, 0));
    EXPECT_FALSE(ReSortLVItemNo(lv.get(), 6, 0));
    EXPECT_TRUE(Boxes().boxes.empty());
}

// ChangLVItem(list, a, b, keyColumn) swaps two rows except for the key column. The itemChanged
// handler checks after every single change that all keys are still distinct, so the swap must
// never write a key into one row while the other row still holds it.
TEST(ListView, SwapKeepsTheKeyColumnInPlace)
{
    auto lv = makeList(4);
    // No two rows may share a key at any moment of the swap.
    bool clash = false;
    QObject::connect(lv.get(), &QTreeWidget::itemChanged, [&] {
        QSet<QString> keys;
        for (int i = 0; i < lv->topLevelItemCount(); ++i)
            keys.insert(LVKey(lv->topLevelItem(i)));
        clash = clash || keys.size() != lv->topLevelItemCount();
    });

    // With key column 0, the column 0 numbers stay in place while columns 1 and 2, the tag, the
    // key and the icon number all move between rows 2 and 3.
    ASSERT_TRUE(ChangLVItem(lv.get(), 2, 3, 0));
    EXPECT_FALSE(clash);
    EXPECT_EQ(column(lv.get(), 0), QStringList({"1", "2", "3", "4"}));
    EXPECT_EQ(column(lv.get(), 1), QStringList({"r1", "r3", "r2", "r4"}));
    EXPECT_EQ(column(lv.get(), 2), QStringList({"x1", "x3", "x2", "x4"}));
    EXPECT_EQ(LVTag(LVRow(lv.get(), 2)), QStringLiteral("T3"));
    EXPECT_EQ(LVKey(LVRow(lv.get(), 2)), QStringLiteral("K3"));
    EXPECT_EQ(LVKey(LVRow(lv.get(), 3)), QStringLiteral("K2"));
    EXPECT_EQ(LVSmallIcon(LVRow(lv.get(), 2)), 3);
    EXPECT_EQ(LVSmallIcon(LVRow(lv.get(), 3)), 2);

    // Key column 1: the item texts move, column 1 stays.
    ASSERT_TRUE(ChangLVItem(lv.get(), 1, 4, 1));
    EXPECT_EQ(column(lv.get(), 0), QStringList({"4", "2", "3", "1"}));
    EXPECT_EQ(column(lv.get(), 1), QStringList({"r1", "r3", "r2", "r4"}));
    EXPECT_EQ(column(lv.get(), 2), QStringList({"x4", "x3", "x2", "x1"}));

    // Swapping a row with itself, row 0 and row 5 of 4 are all refused.
    EXPECT_FALSE(ChangLVItem(lv.get(), 2, 2, 0));
    EXPECT_FALSE(ChangLVItem(lv.get(), 0, 2, 0));
    EXPECT_FALSE(ChangLVItem(lv.get(), 2, 5, 0));
    EXPECT_FALSE(clash);
}

// With a null list, the three editing helpers raise one titled box each, in call order. The lookup
// and select helpers return false or 0 with no box.
TEST(ListView, FailuresShowTheirTitledBox)
{
    Boxes().clear();
    DelAndMoveLVItem(nullptr, false);
    EXPECT_FALSE(ReSortLVItemNo(nullptr, 1, 0));
    EXPECT_FALSE(ChangLVItem(nullptr, 1, 2, 0));
    ASSERT_EQ(Boxes().boxes.size(), 3u);
    EXPECT_EQ(Boxes().boxes[0].title, QStringLiteral("mdlCommonCtl6_DelAndMoveLVItem"));
    EXPECT_EQ(Boxes().boxes[1].title, QStringLiteral("mdlCommonCtl6_ReSortLVItemNo"));
    EXPECT_EQ(Boxes().boxes[2].title, QStringLiteral("mdlCommonCtl6_ChangLVItem"));
    // The silent ones stay silent.
    EXPECT_FALSE(FindLVItem(nullptr, QStringLiteral("1")));
    EXPECT_EQ(GetLVItemIndex(nullptr, QStringLiteral("1")), 0);
    EXPECT_FALSE(SelectLVItem(nullptr, 1));
    EXPECT_EQ(Boxes().boxes.size(), 3u);
}

// The width left for the last column is the list width minus every column width minus a margin of
// 350 twips (20 pixels with lvScalePixels), at 15 twips per pixel: 4995 - 990 - 1995 - 350 = 1660.
// Widening column 1 to 250 would leave -95 twips (-3 pixels), and 450 twips (30 pixels) comes back
// instead. A null list gives 300.
TEST(ListView, LastColumnWidth)
{
    auto lv = makeList(1);
    lv->resize(333, 200); // 4995 twips
    lv->setColumnCount(2);
    lv->setColumnWidth(0, 66);  // 990 twips
    lv->setColumnWidth(1, 133); // 1995 twips
    EXPECT_FLOAT_EQ(GetLVLastColWidth(lv.get()), 4995 - 990 - 1995 - 350);
    EXPECT_FLOAT_EQ(GetLVLastColWidth(lv.get(), lvScalePixels), 333 - 66 - 133 - 20);
    lv->setColumnWidth(1, 250);
    EXPECT_FLOAT_EQ(GetLVLastColWidth(lv.get()), 450);
    EXPECT_FLOAT_EQ(GetLVLastColWidth(lv.get(), lvScalePixels), 30);
    EXPECT_FLOAT_EQ(GetLVLastColWidth(nullptr), 300);
}

} // namespace
