#pragma once
// Excel workbooks: reading the first sheet of an operator's workbook into a
// text array, and writing text arrays and list views into new workbooks that
// are then shown to the operator.
#include "core/office/OfficeCommon.h"
#include "core/office/XlsxWorkbook.h"

#include <QString>
#include <memory>
#include <vector>

class QAbstractItemModel;

namespace vt
{

// The spreadsheet session: the workbooks made and not yet closed.
class ExcelApp
{
public:
    // A new workbook, empty or made from a template; null with a reason.
    // The workbook is named docName, else after its template, else "工作簿".
    XlsxWorkbook* addWorkbook(const QString& templatePath, QString* error,
                              const QString& docName = QString());
    // Saves the workbook in the output folder and opens it with the desktop's
    // default application; false with a reason when it cannot be saved.
    bool showWorkbook(XlsxWorkbook& book, QString* error);
    std::vector<std::unique_ptr<XlsxWorkbook>> workbooks;
};

// kind 0 Word, 1 Excel: true when documents of that kind can be made here.
bool CheckOfficeApp(int kind);

// The used range of the first sheet, rows from startRow and columns from
// startCol (values below 1 count as 1). The result is indexed (row, column):
// rows 0..k, columns 0..colCount; row 0 and the columns before startCol stay
// empty, kept row j holds the j-th non-empty sheet row. A table without bounds
// after a failure. sheetRows, when given, receives the sheet row number of
// each table row (index 0 unused), so that callers can name a row to the operator.
TextTable ReadExcelToAry(const QString& fileName, const OfficeProgress* progress = nullptr, int startRow = 1,
                         int startCol = 1, std::vector<int>* sheetRows = nullptr);

// Writes data (row, column) into a new workbook, empty or from templatePath:
// array row r lands on sheet row r + 1, column c on sheet column c + 1.
bool SetExcelTableData(const QString& templatePath, const TextTable& data,
                       const OfficeProgress* progress = nullptr, int startRow = 1, int startCol = 1,
                       bool useTemplate = false, const QString& columnWidths = QString(),
                       const QString& title = QString(), const QString& docName = QString());

// Writes a list (column headers and rows of a table model) into a new workbook,
// every column formatted as text.
bool ExportLVToExcel(const QAbstractItemModel* listView, const QString& columnWidths = QString(),
                     const OfficeProgress* progress = nullptr);

std::unique_ptr<ExcelApp> CreateExcelApp();
std::unique_ptr<ExcelApp> StartExcelApp();
// saveMode 2 asks, 1 saves the workbooks not saved yet, 0 does not save.
void QuitExcel(std::unique_ptr<ExcelApp>& app, int saveMode);

// "A1:E1"-style range text.
QString GetCellRange(int row1, int col1, int row2, int col2);

} // namespace vt
