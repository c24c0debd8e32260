#pragma once
// A grid edited in place: one hidden text box laid over the chosen cell copies
// every change into the cell at once and is hidden whenever the current cell
// changes or the grid scrolls. In the text box Enter closes it and Up and Down
// carry it to the row above or below, in every grid alike. Rows and columns
// are those of the table (the header row is the table's own header).
#include <QObject>
#include <QString>
#include <functional>

class QLineEdit;
class QTableWidget;

namespace vt {

class CellEditGrid : public QObject {
    Q_OBJECT
public:
    // Builds the grid (named mshEdit unless told otherwise) and its editor txtInputValue.
    CellEditGrid(QWidget* parent, int columns, const QString& gridName = QStringLiteral("mshEdit"));

    QTableWidget* grid() const { return grid_; }
    QLineEdit* editor() const { return txtInputValue_; }

    // Editing is allowed (the dialog's mode).
    std::function<bool()> editable;
    // Which columns open the editor.
    std::function<bool(int column)> editColumn;
    // Byte limit of a column's text (system code page), 0 for none: a keystroke
    // beyond it is undone.
    std::function<int(int column)> byteLimit;
    // Line breaks are deleted from what is typed or pasted.
    bool stripBreaks = false;
    // After a cell took the editor's text.
    std::function<void(int row, int column)> changed;

    // Data rows; row numbers in column 0 ("1", "2", ...) for new rows.
    int rows() const;
    void setRows(int n);
    QString text(int row, int column) const;
    void setText(int row, int column, const QString& text);
    // Column column from the top with texts; a list of another length than
    // the rows fills the rows it can.
    void fillColumn(int column, const QStringList& texts);

    // Starts an edit on the current cell (double click, Enter).
    void startEdit();
    void hideEditor();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void editorChanged();

    QTableWidget* grid_;
    QLineEdit* txtInputValue_;
    bool busy_ = false;
    // The cell the editor was opened on: what is typed goes there and nowhere else.
    int editRow_ = -1;
    int editCol_ = -1;
};

} // namespace vt
