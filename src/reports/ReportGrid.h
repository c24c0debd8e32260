#pragma once
// The table of a report window: a grid whose row 0 is the header row and
// whose data rows count from 1, with column widths kept in twips. A column of
// width 0 is hidden. The last column of every report grid is the export mark.
#include <QString>
#include <QTableWidget>
#include <vector>

namespace vt
{

class ReportGrid : public QTableWidget
{
    Q_OBJECT
public:
    explicit ReportGrid(QWidget* parent = nullptr);

    // Rows including the header row (at least 1).
    int rows() const { return rowCount() + 1; }
    void setRows(int rows);
    int cols() const { return columnCount(); }
    void setCols(int cols);
    QString text(int row, int col) const;
    void setText(int row, int col, const QString& text);
    // Empties every cell of one row (row 0: the headers).
    void clearRow(int row);
    // Empties every cell, the header row included; sizes stay.
    void clearCells();
    int colWidth(int col) const;
    void setColWidth(int col, int twips);
    // Widens a shown column to its header and texts on one line (never narrows it);
    // least (in pixels) is the width it gets at the least.
    void fitColToContents(int col, int leastPx = 0);
    // The grid's row and column of the current cell (row 0 when none).
    int rowSel() const { return currentRow() + 1; }
    int colSel() const { return currentColumn(); }
    // Makes every data row as tall as its text once a cell holds more than one line.
    void fitRows();

signals:
    // A double click on a data cell, in grid rows.
    void cellDblClick(int row, int col);

private:
    void resizeWidths();
    std::vector<int> widths_;
    bool sizing_ = false; // our own width changes are not the operator's drags
    bool multiLine_ = false;
};

} // namespace vt
