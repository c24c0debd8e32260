/*
 * Implements the list-view procedures over a QTreeWidget whose top-level items are rows numbered
 * from 1, with tag, key and small-icon number kept as item data on column 0. FindLVItem and
 * GetLVItemIndex both look rows up through findRow. SelectLVItem does the selecting, and the
 * delete and move procedures call it afterwards to put the highlight on a surviving row. MoveLVRow
 * chains SelectedLVRow, the caller's swap of the stored order and ChangLVItem, so the visible rows
 * change only after that swap succeeds.
 */
#include "core/widgets/mdlCommonCtl6.h"

#include "core/MsgBox.h"
#include "core/Twips.h"

#include <QHeaderView>
#include <QTreeWidget>

#include <utility>

namespace vt {

namespace {

// The fixed message that showFailure shows when a procedure gets a null list.
const QString kNoObject = QStringLiteral("对象变量或 With 块变量未设置");

// Reports a null list as an information box, with the procedure's name as caption.
void showFailure(const char* location)
{
    MsgBox(kNoObject, vbInformation, QString::fromLatin1(location));
}

// Compares letter case aside: lvwText looks at column 0 only, lvwSubItem at columns 1 to columns -
// 1 (so a one-column list never matches), lvwTag at the stored tag; any other where matches
// nothing.
bool matches(const QTreeWidgetItem* item, const QString& text, int where, int columns)
{
    switch (where) {
    case lvwText:
        return item->text(0).compare(text, Qt::CaseInsensitive) == 0;
    case lvwSubItem:
        for (int c = 1; c < columns; ++c) {
            if (item->text(c).compare(text, Qt::CaseInsensitive) == 0)
                return true;
        }
        return false;
    case lvwTag:
        return LVTag(item).compare(text, Qt::CaseInsensitive) == 0;
    default:
        return false;
    }
}

// Returns a 1-based row or 0, and a non-empty text takes precedence over index. With an empty
// text, a string index is a key compared exactly (case counts here, unlike the text search); any
// other index is converted to int and accepted only within 1..count, so index 3 in a 2-row list
// gives 0.
int findRow(const QTreeWidget* lv, const QString& text, int where, const QVariant& index)
{
    if (!lv || lv->topLevelItemCount() == 0)
        return 0;
    const int count = lv->topLevelItemCount();
    if (text.isEmpty()) {
        if (!index.isValid())
            return 0;
        if (index.typeId() == QMetaType::QString) {
            const QString key = index.toString();
            for (int i = 0; i < count; ++i) {
                if (LVKey(lv->topLevelItem(i)) == key)
                    return i + 1;
            }
            return 0;
        }
        bool ok = false;
        const int row = index.toInt(&ok);
        return ok && row >= 1 && row <= count ? row : 0;
    }
    // The first match from the top wins, so duplicate texts always find the upper row.
    for (int i = 0; i < count; ++i) {
        if (matches(lv->topLevelItem(i), text, where, lv->columnCount()))
            return i + 1;
    }
    return 0;
}

} // namespace

void SetupListView(QTreeWidget* lv)
{
    // Together these make the tree act as a flat report list: no expand arrows, full-row and
    // single selection.
    lv->setRootIsDecorated(false);
    lv->setItemsExpandable(false);
    lv->setUniformRowHeights(true);
    lv->setAllColumnsShowFocus(true);
    lv->setSelectionBehavior(QAbstractItemView::SelectRows);
    lv->setSelectionMode(QAbstractItemView::SingleSelection);
    lv->header()->setSectionsMovable(false);
    // Column widths are the screens' own; GetLVLastColWidth sizes the last one.
    lv->header()->setStretchLastSection(false);
}

// Tag, key and icon number sit in custom roles on column 0, so they move with the item; a role
// never set reads as an empty string or 0.
QString LVTag(const QTreeWidgetItem* item) { return item->data(0, kLVTagRole).toString(); }
void SetLVTag(QTreeWidgetItem* item, const QString& tag) { item->setData(0, kLVTagRole, tag); }
QString LVKey(const QTreeWidgetItem* item) { return item->data(0, kLVKeyRole).toString(); }
void SetLVKey(QTreeWidgetItem* item, const QString& key) { item->setData(0, kLVKeyRole, key); }
int LVSmallIcon(const QTreeWidgetItem* item) { return item->data(0, kLVIconRole).toInt(); }
void SetLVSmallIcon(QTreeWidgetItem* item, int icon) { item->setData(0, kLVIconRole, icon); }

// Converts the 1-based row to Qt's 0-based index; a null list or an out-of-range row gives null
// without calling topLevelItem.
QTreeWidgetItem* LVRow(const QTreeWidget* lv, int row)
{
    if (!lv || row < 1 || row > lv->topLevelItemCount())
        return nullptr;
    return lv->topLevelItem(row - 1);
}

bool LVHasSelItem(const QTreeWidget* lv)
{
    // Only a current item is required, not that it is selected; SelectedLVRow adds that check.
    return lv && lv->topLevelItemCount() > 0 && lv->currentItem() != nullptr;
}

bool FindLVItem(QTreeWidget* lv, const QString& text, int where, const QVariant& index, bool select)
{
    const int row = findRow(lv, text, where, index);
    if (row == 0)
        return false;
    if (select)
        SelectLVItem(lv, row);
    return true;
}

int GetLVItemIndex(const QTreeWidget* lv, const QString& text, int where, const QVariant& index)
{
    return findRow(lv, text, where, index);
}

bool SelectLVItem(QTreeWidget* lv, int row)
{
    QTreeWidgetItem* item = LVRow(lv, row);
    if (!item)
        return false;
    // Single selection is forced for the moment so that clearSelection plus setSelected leaves
    // exactly one row selected, even when the caller had set another mode; the caller's mode is
    // then put back.
    const QAbstractItemView::SelectionMode mode = lv->selectionMode();
    lv->setSelectionMode(QAbstractItemView::SingleSelection);
    lv->clearSelection();
    lv->setCurrentItem(item);
    item->setSelected(true);
    lv->setSelectionMode(mode);
    lv->scrollToItem(lv->currentItem());
    return true;
}

void DelAndMoveLVItem(QTreeWidget* lv, bool allSelected)
{
    if (!lv) {
        showFailure("mdlCommonCtl6_DelAndMoveLVItem");
        return;
    }
    if (!LVHasSelItem(lv))
        return;
    // Walking from the bottom keeps the indexes of rows not yet visited valid after each take;
    // removed ends as the 1-based position of the topmost deleted row.
    int removed = 0;
    if (allSelected) {
        for (int i = lv->topLevelItemCount(); i >= 1; --i) {
            if (lv->topLevelItem(i - 1)->isSelected()) {
                delete lv->takeTopLevelItem(i - 1);
                removed = i;
            }
        }
    } else {
        // LVHasSelItem has already made sure there is a current item.
        removed = lv->indexOfTopLevelItem(lv->currentItem()) + 1;
        delete lv->takeTopLevelItem(removed - 1);
    }
    const int count = lv->topLevelItemCount();
    if (count == 0 || removed == 0)
        return;
    // Selects the row that slid into the removed place, or the last row when the removal was at
    // the end: with 5 rows and row 5 removed, count is 4 and row 4 is selected. removed stays 0
    // when no row was selected, and the selection is then left alone.
    SelectLVItem(lv, removed > count ? count : removed);
}

bool ReSortLVItemNo(QTreeWidget* lv, int firstRow, int column)
{
    if (!lv) {
        showFailure("mdlCommonCtl6_ReSortLVItemNo");
        return false;
    }
    const int count = lv->topLevelItemCount();
    // column must be an existing column; a firstRow beyond the count, which includes any row of an
    // empty list, is rejected before anything is written.
    if (firstRow < 1 || firstRow > count || column < 0 || column > lv->columnCount() - 1)
        return false;
    // Row i gets the text i, so renumbering from row 3 of 5 writes 3, 4 and 5.
    for (int i = firstRow; i <= count; ++i)
        lv->topLevelItem(i - 1)->setText(column, QString::number(i));
    return true;
}

int SelectedLVRow(const QTreeWidget* lv)
{
    QTreeWidgetItem* it = lv ? lv->currentItem() : nullptr;
    // A current row that is not selected counts as no selection.
    return it && it->isSelected() ? lv->indexOfTopLevelItem(it) + 1 : 0;
}

int MoveLVRow(QTreeWidget* lv, bool up, const std::function<bool(const QString&, const QString&)>& swap)
{
    const int row = SelectedLVRow(lv);
    if (row == 0)
        return 0;
    const int n = lv->topLevelItemCount();
    if (n < 2 || (up && row == 1) || (!up && row == n))
        return 0;
    const int other = up ? row - 1 : row + 1;
    // The caller's swap runs first, with the tags of the selected row and its neighbour. Only when
    // it returns true are the rows exchanged; keyColumn 0 keeps column 0 (the number text) in
    // place.
    if (!swap(LVTag(LVRow(lv, row)), LVTag(LVRow(lv, other))) || !ChangLVItem(lv, row, other, 0))
        return 0;
    lv->setFocus();
    SelectLVItem(lv, other);
    return other;
}

bool ChangLVItem(QTreeWidget* lv, int row1, int row2, int keyColumn)
{
    if (!lv) {
        showFailure("mdlCommonCtl6_ChangLVItem");
        return false;
    }
    QTreeWidgetItem* a = LVRow(lv, row1);
    QTreeWidgetItem* b = LVRow(lv, row2);
    // Swapping a row with itself is refused and returns false.
    if (!a || !b || a == b)
        return false;

    const QString tag = LVTag(a);
    SetLVTag(a, LVTag(b));
    SetLVTag(b, tag);

    // Through a temporary suffix, so that no two rows ever share a key.
    const QString key = LVKey(a);
    // With keys A and B: a becomes "B|", b becomes A, then a drops the suffix and reads B.
    SetLVKey(a, LVKey(b) + QLatin1Char('|'));
    SetLVKey(b, key);
    SetLVKey(a, LVKey(a).chopped(1));

    // The icon number and the shown icon are swapped together, so each row keeps a matching pair.
    const int icon = LVSmallIcon(a);
    const QIcon pic = a->icon(0);
    SetLVSmallIcon(a, LVSmallIcon(b));
    a->setIcon(0, b->icon(0));
    SetLVSmallIcon(b, icon);
    b->setIcon(0, pic);

    // keyColumn <= 0 starts at column 1, keeping column 0; a positive keyColumn starts at 0 and
    // skips only that column, so keyColumn 2 over 4 columns swaps columns 0, 1 and 3.
    for (int c = keyColumn <= 0 ? 1 : 0; c < lv->columnCount(); ++c) {
        if (keyColumn > 0 && c == keyColumn)
            continue;
        const QString t = a->text(c);
        a->setText(c, b->text(c));
        b->setText(c, t);
    }
    return true;
}

float GetLVLastColWidth(const QTreeWidget* lv, int scaleMode)
{
    // A null list gives 300 in whichever unit the caller asked for.
    if (!lv)
        return 300;
    const bool pixels = scaleMode == lvScalePixels;
    // Each pixel width is converted separately before it is subtracted, to twips unless the mode
    // is pixels.
    auto measure = [pixels](int px) { return pixels ? static_cast<double>(px) : PxToTwips(px); };
    double w = measure(lv->width());
    for (int c = 0; c < lv->columnCount(); ++c)
        w -= measure(lv->columnWidth(c));
    if (pixels) {
        // Keeps back 20 pixels (or 350 twips) and clamps to the minimum: a 400-pixel list with
        // columns of 200 and 150 gives 400 - 350 - 20 = 30, and anything lower still gives 30.
        w -= 20;
        return static_cast<float>(w < 30 ? 30 : w);
    }
    w -= 350;
    return static_cast<float>(w < 450 ? 450 : w);
}

} // namespace vt
