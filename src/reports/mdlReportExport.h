#pragma once
// The export shared by the report windows: the export mark column that ends
// every report grid, the table of marked rows, and its export into a Word
// document made from a report template or into a new Excel workbook.
#include "core/office/OfficeCommon.h"

#include <QList>
#include <QString>

namespace vt
{

class ReportGrid;

inline const QString kExportMark = QStringLiteral("√");

// A double click on (row, col): toggles the mark of a data row when col is
// the mark column; anything else changes nothing.
void ToggleExportMark(ReportGrid& grid, int row, int col);
// Marks (selected) or unmarks every data row; the header row is never touched.
void SetExportMarks(ReportGrid& grid, bool selected);

// The header row and the marked data rows in grid order, every column but the
// mark column (with visibleOnly only those wider than 0, their widths in
// twips noted in widths), line breaks written as CR LF.
TextTable ReportExportTable(const ReportGrid& grid, bool visibleOnly, QList<int>* widths);

// What one report hands the exporters.
struct ReportExportSpec {
    QString wordTemplate;  // file name in the template folder
    QString name;          // what the report holds: the exported file is named after it
    bool visibleOnly = false;
    int excelDivisor = 150;
    int wordDivisor = 0;   // 0: no Word widths; 1: twips; else widths divided by it
    TextTable replaceTable; // (placeholder, value) rows
};

// kind 0 Word, 1 Excel. The exporters report their own failures.
bool ExportReport(const ReportGrid& grid, int kind, const ReportExportSpec& spec,
                  const OfficeProgress* progress);

// The four placeholders every report fills, plus extra rows.
TextTable ReportReplaceTable(const QString& title1, const QString& title2, const QString& men,
                             const QString& date, const QList<QPair<QString, QString>>& extra = {});

} // namespace vt
