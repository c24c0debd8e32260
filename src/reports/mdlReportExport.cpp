/*
 * Exports a report grid whose last column holds the export mark. Row 0 is the header and rows 1
 * and up are data rows. ReportExportTable keeps the header, every marked row and every column
 * except the mark column. ExportReport passes that table and its column widths to the Excel writer
 * or the Word writer. ReportReplaceTable builds the placeholder rows that a Word export fills in.
 */
#include "reports/mdlReportExport.h"

#include "core/SysPar.h"
#include "core/mdlString.h"
#include "core/office/mdlMSExcel.h"
#include "core/office/mdlMSWord.h"
#include "reports/ReportGrid.h"

namespace vt
{

void ToggleExportMark(ReportGrid& grid, int row, int col)
{
    // Only data rows (row 0 is the header) in the last column toggle; any other cell, or a row
    // beyond the grid, is left as it is.
    if (row <= 0 || row >= grid.rows() || col != grid.cols() - 1)
        return;
    // A cell holding exactly the mark is cleared; any other text, including an empty cell, becomes
    // the mark.
    grid.setText(row, col, grid.text(row, col) == kExportMark ? QString() : kExportMark);
}

void SetExportMarks(ReportGrid& grid, bool selected)
{
    const int last = grid.cols() - 1;
    if (last < 0)
        return;
    for (int r = 1; r < grid.rows(); ++r)
        grid.setText(r, last, selected ? kExportMark : QString());
}

TextTable ReportExportTable(const ReportGrid& grid, bool visibleOnly, QList<int>* widths)
{
    const int last = grid.cols() - 1;
    // With no columns there is no mark column, so the result is the 1 x 0 table of an empty
    // header.
    if (last < 0)
        return TextTable(1, 0);
    QList<int> columns;
    for (int c = 0; c < last; ++c)
        if (!visibleOnly || grid.colWidth(c) > 0)
            columns << c;
    if (widths) {
        widths->clear();
        for (int c : columns)
            widths->append(grid.colWidth(c));
    }
    // The header row is always kept; a data row is kept when its mark cell holds any text at all,
    // not only the mark.
    std::vector<int> rows{0};
    for (int r = 1; r < grid.rows(); ++r)
        if (!grid.text(r, last).isEmpty())
            rows.push_back(r);
    TextTable table(int(rows.size()), int(columns.size()));
    const QString crlf = QStringLiteral("\r\n");
    for (int i = 0; i < int(rows.size()); ++i)
        for (int j = 0; j < columns.size(); ++j)
            table.at(i, j) = ReplaceLineBreak(grid.text(rows[size_t(i)], columns[j]), crlf);
    return table;
}

namespace
{
// Joins the widths with commas, each one integer-divided by divisor when divisor is above 1;
// widths 1500 and 900 with divisor 150 give "10,6".
QString WidthList(const QList<int>& widths, int divisor)
{
    QStringList parts;
    for (int w : widths)
        parts << QString::number(divisor > 1 ? w / divisor : w);
    return parts.join(QLatin1Char(','));
}
} // namespace

bool ExportReport(const ReportGrid& grid, int kind, const ReportExportSpec& spec, const OfficeProgress* progress)
{
    QList<int> widths;
    // Every column's own width counts for the lists, as the table holds them.
    const TextTable table = ReportExportTable(grid, spec.visibleOnly, &widths);
    // Only kind 1 goes to Excel; every other kind, not just 0, goes to Word.
    if (kind == 1)
        return SetExcelTableData(QString(), table, progress, 1, 1, false,
                                 WidthList(widths, spec.excelDivisor), QString(), spec.name);
    // A Word divisor of 0 sends no widths. A divisor of 1 sends the widths unchanged, since
    // WidthList divides only when the divisor is above 1.
    const QString widthText = spec.wordDivisor == 0 ? QString() : WidthList(widths, spec.wordDivisor);
    return WriteWordDoc(gSysPath.Templet + spec.wordTemplate, table, spec.replaceTable, 1, 1, widthText,
                        progress, spec.name);
}

TextTable ReportReplaceTable(const QString& title1, const QString& title2, const QString& men,
                             const QString& date, const QList<QPair<QString, QString>>& extra)
{
    std::vector<std::vector<QString>> rows{{QStringLiteral("@TITLE1"), title1},
                                           {QStringLiteral("@TITLE2"), title2},
                                           {QStringLiteral("@MEN"), men},
                                           {QStringLiteral("@DATE"), date}};
    for (const auto& e : extra)
        rows.push_back({e.first, e.second});
    return TextTable::fromRows(rows);
}

} // namespace vt
