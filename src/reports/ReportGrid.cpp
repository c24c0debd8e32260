/*
 * Wraps QTableWidget so that callers use grid rows: row 0 is the horizontal header, and grid row r
 * of 1 or more is table row r - 1. Column widths live in widths_ in twips and reach the view only
 * through resizeWidths. That method sets sizing_, so the header's sectionResized handler records
 * only the operator's drags. Texts are shown with LF breaks, and the original text is kept under
 * kTextRole only when it differs from the shown one. Once any shown text holds a line break,
 * fitRows sizes every row to its content.
 */
#include "reports/ReportGrid.h"

#include "core/Twips.h"

#include <QHeaderView>
#include <algorithm>

namespace vt
{

namespace
{
constexpr int kDefaultWidth = 960; // twips, the grid's own default column width
constexpr int kTextRole = Qt::UserRole + 1; // the cell's text as stored, line breaks as CR

// Stored texts break lines with CR (or CR LF); the cell shows them as line breaks.
QString ShownText(const QString& text)
{
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return t;
}
}

ReportGrid::ReportGrid(QWidget* parent) : QTableWidget(parent)
{
    setObjectName(QStringLiteral("mshTable"));
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    verticalHeader()->hide();
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignTop);
    setWordWrap(true);
    setRowCount(1);
    connect(this, &QTableWidget::cellDoubleClicked, this,
            [this](int row, int col) { emit cellDblClick(row + 1, col); });
    // A border the operator drags gives the column its new width.
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int col, int, int px) {
        if (!sizing_ && col >= 0 && col < int(widths_.size()))
            widths_[size_t(col)] = PxToTwips(px);
        if (!sizing_)
            fitRows();
    });
}

void ReportGrid::setRows(int rows)
{
    // The count includes the header, so setRows(5) gives 4 table rows, and 1 or less gives none.
    setRowCount(rows < 1 ? 0 : rows - 1);
}

void ReportGrid::setCols(int cols)
{
    if (cols < 0)
        cols = 0;
    setColumnCount(cols);
    // New columns start at 960 twips and existing widths are kept; shrinking the count drops the
    // trailing widths.
    widths_.resize(size_t(cols), kDefaultWidth);
    resizeWidths();
}

QString ReportGrid::text(int row, int col) const
{
    if (col < 0 || col >= columnCount())
        return {};
    const QTableWidgetItem* it = row == 0 ? horizontalHeaderItem(col) : item(row - 1, col);
    if (!it)
        return QString();
    const QVariant stored = it->data(kTextRole);
    // A text stored with CR breaks comes back exactly as it was given. An empty data slot or an
    // out-of-range row returns "".
    return stored.isValid() ? stored.toString() : it->text();
}

void ReportGrid::setText(int row, int col, const QString& text)
{
    // Writes outside the grid are ignored silently. Row 0 sets the header text without the CR
    // conversion.
    if (col < 0 || col >= columnCount() || row < 0 || row >= rows())
        return;
    if (row == 0) {
        auto* it = horizontalHeaderItem(col);
        if (!it) {
            it = new QTableWidgetItem;
            setHorizontalHeaderItem(col, it);
        }
        it->setText(text);
        return;
    }
    auto* it = item(row - 1, col);
    if (!it) {
        it = new QTableWidgetItem;
        it->setTextAlignment(Qt::AlignLeft | Qt::AlignTop);
        setItem(row - 1, col, it);
    }
    const QString shown = ShownText(text);
    // An invalid QVariant clears any earlier original text, so text() then returns the shown text.
    it->setData(kTextRole, shown == text ? QVariant() : QVariant(text));
    it->setText(shown);
    if (shown.contains(QLatin1Char('\n')))
        multiLine_ = true;
}

void ReportGrid::fitRows()
{
    // Only a grid that holds texts of several lines needs rows of their own height.
    if (!multiLine_)
        return;
    const int least = verticalHeader()->defaultSectionSize();
    for (int r = 0; r < rowCount(); ++r)
        setRowHeight(r, std::max(least, sizeHintForRow(r)));
}

void ReportGrid::clearRow(int row)
{
    for (int c = 0; c < columnCount(); ++c)
        setText(row, c, QString());
}

void ReportGrid::clearCells()
{
    for (int r = 0; r < rows(); ++r)
        clearRow(r);
}

int ReportGrid::colWidth(int col) const
{
    return col >= 0 && col < int(widths_.size()) ? widths_[size_t(col)] : 0;
}

void ReportGrid::setColWidth(int col, int twips)
{
    if (col < 0 || col >= int(widths_.size()))
        return;
    widths_[size_t(col)] = twips < 0 ? 0 : twips;
    resizeWidths();
}

void ReportGrid::fitColToContents(int col, int leastPx)
{
    // Hidden columns of width 0 are left alone, which keeps them hidden.
    if (col < 0 || col >= int(widths_.size()) || widths_[size_t(col)] <= 0)
        return;
    // Cells wrap; their one-line width is what the column needs.
    const int text = std::max({sizeHintForColumn(col), horizontalHeader()->sectionSizeHint(col), leastPx});
    if (text > TwipsToPx(widths_[size_t(col)]))
        setColWidth(col, PxToTwips(text) + 15);
}

void ReportGrid::resizeWidths()
{
    sizing_ = true;
    for (int c = 0; c < int(widths_.size()); ++c) {
        const int w = widths_[size_t(c)];
        // A width of 0 or less hides the column rather than giving it zero pixels.
        setColumnHidden(c, w <= 0);
        if (w > 0)
            setColumnWidth(c, TwipsToPx(w));
    }
    sizing_ = false;
    fitRows();
}

} // namespace vt
