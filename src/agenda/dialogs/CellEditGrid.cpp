/*
 * Edits a QTableWidget in place through one line edit placed over a single cell at a time. A
 * double click or Enter calls startEdit, which places the editor, records its target cell in
 * editRow_ and editCol_, and loads that cell's text under busy_ so the load is not taken as
 * typing. Each text change then runs editorChanged, which removes line breaks, trims the text to
 * the column's byte limit and writes it straight into the cell. hideEditor clears the target, and
 * a cell change, a scroll or a new row count all call it. The event filter, installed on both
 * table and editor, handles Enter, Up and Down.
 */
#include "agenda/dialogs/CellEditGrid.h"

#include "core/mdlString.h"
#include "core/widgets/mdlGeneralCtl.h"

#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollBar>
#include <QTableWidget>

namespace vt {

CellEditGrid::CellEditGrid(QWidget* parent, int columns, const QString& gridName) : QObject(parent)
{
    grid_ = new QTableWidget(0, columns, parent);
    grid_->setObjectName(gridName);
    // With the table's own triggers off, its built-in item editor never opens, so all editing goes
    // through txtInputValue_.
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->verticalHeader()->hide();
    grid_->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    grid_->installEventFilter(this);

    // As a child of the viewport, the editor is placed in the same viewport coordinates that
    // visualItemRect returns.
    txtInputValue_ = new QLineEdit(grid_->viewport());
    txtInputValue_->setObjectName(QStringLiteral("txtInputValue"));
    txtInputValue_->setFrame(false);
    QFont f(QStringLiteral("宋体"), 10);
    f.setPointSizeF(10.5);
    f.setBold(true);
    txtInputValue_->setFont(f);
    txtInputValue_->setAlignment(Qt::AlignCenter);
    txtInputValue_->setStyleSheet(QStringLiteral("background: white;"));
    txtInputValue_->hide();
    txtInputValue_->installEventFilter(this);

    connect(grid_, &QTableWidget::cellDoubleClicked, this, [this](int r, int c) {
        grid_->setCurrentCell(r, c);
        startEdit();
    });
    // Any move of the current cell closes the editor; the double-click and arrow paths call
    // startEdit after setCurrentCell to reopen it.
    connect(grid_, &QTableWidget::currentCellChanged, this, [this] { hideEditor(); });
    connect(grid_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { hideEditor(); });
    connect(grid_->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { hideEditor(); });
    connect(txtInputValue_, &QLineEdit::textChanged, this, [this] { editorChanged(); });
}

int CellEditGrid::rows() const { return grid_->rowCount(); }

void CellEditGrid::setRows(int n)
{
    // The editor is closed first, because shrinking may remove the row it writes to.
    hideEditor();
    const int old = grid_->rowCount();
    grid_->setRowCount(std::max(0, n));
    // Only newly added rows are filled. Growing from 3 to 5 rows puts "4" and "5" in column 0 and
    // empty items elsewhere. Shrinking, or a negative n, fills nothing.
    for (int r = old; r < n; ++r) {
        setText(r, 0, QString::number(r + 1));
        for (int c = 1; c < grid_->columnCount(); ++c)
            setText(r, c, QString());
    }
}

void CellEditGrid::fillColumn(int column, const QStringList& texts)
{
    for (int i = 0; i < texts.size() && i < rows(); ++i)
        setText(i, column, texts.at(i));
}

QString CellEditGrid::text(int row, int column) const
{
    const QTableWidgetItem* item = grid_->item(row, column);
    // A cell that was never set has no item and reads as an empty string.
    return item ? item->text() : QString();
}

void CellEditGrid::setText(int row, int column, const QString& text)
{
    QTableWidgetItem* item = grid_->item(row, column);
    // A missing item is created, so later reads and visualItemRect find it.
    if (!item) {
        item = new QTableWidgetItem;
        grid_->setItem(row, column, item);
    }
    item->setText(text);
}

void CellEditGrid::startEdit()
{
    // An unset editable hook means editing is allowed.
    if (editable && !editable())
        return;
    const int r = grid_->currentRow();
    const int c = grid_->currentColumn();
    // Column 0 holds the row numbers and never opens the editor. A column rejected by editColumn,
    // or no current cell (-1), closes the editor instead.
    if (r < 0 || c < 1 || (editColumn && !editColumn(c))) {
        hideEditor();
        return;
    }
    const QRect cell = grid_->visualItemRect(grid_->item(r, c) ? grid_->item(r, c) : nullptr);
    // When the cell has no item, its rectangle is built from the column and row positions in the
    // viewport.
    QRect place = cell.isValid() ? cell
                                 : QRect(grid_->columnViewportPosition(c), grid_->rowViewportPosition(r),
                                         grid_->columnWidth(c), grid_->rowHeight(r));
    txtInputValue_->setGeometry(place.adjusted(0, 0, -1, -1));
    editRow_ = r;
    editCol_ = c;
    // busy_ makes the textChanged raised by this load return early in editorChanged.
    busy_ = true;
    txtInputValue_->setText(text(r, c));
    busy_ = false;
    txtInputValue_->selectAll();
    txtInputValue_->show();
    txtInputValue_->setFocus();
}

void CellEditGrid::hideEditor()
{
    // The target is cleared even when the editor is already hidden, so a later text change finds
    // no cell to write.
    editRow_ = editCol_ = -1;
    if (txtInputValue_->isHidden())
        return;
    // Hiding the focused editor would hand the focus on as the Tab key does,
    // which the table takes as a move to the next cell while the hidden
    // editor keeps the keyboard. The table takes the focus first.
    if (txtInputValue_->hasFocus())
        grid_->setFocus(Qt::OtherFocusReason);
    txtInputValue_->hide();
}

void CellEditGrid::editorChanged()
{
    if (busy_)
        return;
    const int r = editRow_;
    const int c = editCol_;
    // The target is checked again because the row count may have changed since the editor opened.
    if (r < 0 || c < 1 || r >= grid_->rowCount() || c >= grid_->columnCount() || txtInputValue_->isHidden())
        return;
    // busy_ stops the setText calls below from running this method again through textChanged.
    busy_ = true;
    if (stripBreaks) {
        QString t = txtInputValue_->text();
        const int caret = txtInputValue_->cursorPosition();
        const int before = t.size();
        t.remove(QStringLiteral("\r\n")).remove(QLatin1Char('\n')).remove(QLatin1Char('\r'));
        if (t.size() != before) {
            txtInputValue_->setText(t);
            // The caret moves back by the number of characters removed. For "ab\r\ncd" with the
            // caret at 6, the text becomes "abcd" and the caret moves to 4.
            txtInputValue_->setCursorPosition(std::max(0, caret - (before - int(t.size()))));
        }
    }
    const int limit = byteLimit ? byteLimit(c) : 0;
    if (limit > 0) {
        // Undo what went beyond the limit, character by character before the caret.
        while (LenAnsiB(txtInputValue_->text()) > limit && !txtInputValue_->text().isEmpty()) {
            // A caret at the start is moved to the end first, so there is text before it to undo.
            if (txtInputValue_->cursorPosition() == 0)
                txtInputValue_->setCursorPosition(int(txtInputValue_->text().size()));
            LimitTextLenB(txtInputValue_, limit);
        }
    }
    busy_ = false;
    const QString t = txtInputValue_->text();
    // Only text that differs from the cell is written and reported through changed.
    if (t != text(r, c)) {
        setText(r, c, t);
        if (changed)
            changed(r, c);
    }
}

bool CellEditGrid::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    const auto* ke = static_cast<QKeyEvent*>(event);
    const int key = ke->key();
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    if (watched == grid_ && enter) {
        startEdit();
        return true;
    }
    // Typing on the table itself is no search that jumps to a row whose
    // number starts with the digit typed.
    if (watched == grid_ && !ke->text().isEmpty() && ke->text().at(0).isPrint() &&
        !(ke->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
        return true;
    if (watched == txtInputValue_ && editRow_ >= 0) {
        const int r = editRow_;
        const int c = editCol_;
        if (enter) {
            hideEditor();
            grid_->setFocus();
            return true;
        }
        // Moving the current cell hides the editor, and startEdit reopens it one row away in the
        // same column. Up on row 0 and Down on the last row are swallowed without moving.
        if ((key == Qt::Key_Down && r < grid_->rowCount() - 1) || (key == Qt::Key_Up && r > 0)) {
            grid_->setCurrentCell(key == Qt::Key_Down ? r + 1 : r - 1, c);
            startEdit();
            return true;
        }
        if (key == Qt::Key_Down || key == Qt::Key_Up)
            return true;
    }
    // Every other key passes on unchanged.
    return QObject::eventFilter(watched, event);
}

} // namespace vt
