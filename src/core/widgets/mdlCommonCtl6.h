#pragma once
// Report-style list views and the procedures the screens use on them.
//
// A list view is a QTreeWidget set up by SetupListView: top-level items only,
// one row each, counted from 1; column 0 is the item's text, columns 1 to
// columnCount() - 1 its sub-items. Each row carries, on column 0, a tag
// (text), a key (text, unique within the list) and a small-icon number.
#include <QString>
#include <QVariant>
#include <functional>

class QTreeWidget;
class QTreeWidgetItem;

namespace vt {

inline constexpr int kLVTagRole = Qt::UserRole;
inline constexpr int kLVKeyRole = Qt::UserRole + 1;
inline constexpr int kLVIconRole = Qt::UserRole + 2;

// Rows without tree decoration, full-row selection, one row selected.
void SetupListView(QTreeWidget* lv);

QString LVTag(const QTreeWidgetItem* item);
void SetLVTag(QTreeWidgetItem* item, const QString& tag);
QString LVKey(const QTreeWidgetItem* item);
void SetLVKey(QTreeWidgetItem* item, const QString& key);
int LVSmallIcon(const QTreeWidgetItem* item);
void SetLVSmallIcon(QTreeWidgetItem* item, int icon);
// The row at a 1-based index, or null.
QTreeWidgetItem* LVRow(const QTreeWidget* lv, int row);

// Where FindLVItem and GetLVItemIndex look for the text.
enum LVFindWhere : int { lvwText = 0, lvwSubItem = 1, lvwTag = 2 };

// The 1-based position of the current row when it is selected; 0 otherwise.
int SelectedLVRow(const QTreeWidget* lv);
// The list has rows and a current (selected) row.
bool LVHasSelItem(const QTreeWidget* lv);
// With a text: the first row (from the top) whose item text, a sub-item text
// or the tag equals it, letter case aside. With an empty text: the row that
// `index` names, by 1-based position (a number) or by key (a text); a
// missing index names none. With select, the found row is selected.
bool FindLVItem(QTreeWidget* lv, const QString& text, int where = lvwText, const QVariant& index = QVariant(),
                bool select = false);
// The 1-based index of that row, 0 when none.
int GetLVItemIndex(const QTreeWidget* lv, const QString& text, int where = lvwText,
                   const QVariant& index = QVariant());
// Makes the row the only selected one and scrolls to it; False for a row
// outside 1..count, leaving the selection as it was.
bool SelectLVItem(QTreeWidget* lv, int row);
// Removes the current row (allSelected: every selected row) and selects the
// row now at that place, or the last row.
void DelAndMoveLVItem(QTreeWidget* lv, bool allSelected);
// Writes each row's number into `column` from firstRow to the last row.
bool ReSortLVItemNo(QTreeWidget* lv, int firstRow, int column);
// Swaps two rows' tags, keys, icons and texts; the key column stays in place
// (with keyColumn <= 0 the item texts stay and all sub-items swap).
bool ChangLVItem(QTreeWidget* lv, int row1, int row2, int keyColumn);

// Moves the selected row of an ordered list one place up or down once swap,
// given the tags of the row and of its neighbour, has swapped their stored
// order: the rows swap all but their number text and the neighbour's place is
// selected. Returns that place; 0 when nothing moved (first row up, last row
// down, no selection, or swap refused).
int MoveLVRow(QTreeWidget* lv, bool up, const std::function<bool(const QString&, const QString&)>& swap);

// The container's scale modes GetLVLastColWidth distinguishes.
enum LVScaleMode : int { lvScaleTwips = 1, lvScalePixels = 3 };
// The width left for a column added after the existing ones, less room for
// a vertical scroll bar: twips (at least 450), or pixels (at least 30) when
// the caller's container measures in pixels. 300 on failure.
float GetLVLastColWidth(const QTreeWidget* lv, int scaleMode = lvScaleTwips);

} // namespace vt
