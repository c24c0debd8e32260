/*
 * Reads the first sheet of a workbook into a TextTable, and writes text tables or the contents of
 * a table model into new XlsxWorkbook objects held by an ExcelApp session. Each export first
 * builds an ExportRun, adds one workbook through addWorkbook, fills its cells with setValue or
 * setText, sets or fits widths and heights, and only then calls showWorkbook, which saves the file
 * to the output folder and opens it. A failure after the session exists goes through the run's
 * fail path, which reports the reason and quits the session without saving; on success the session
 * is simply reset. Reading calls ReadFirstSheet directly and keeps only rows that have text at or
 * after startCol.
 */
#include "core/office/mdlMSExcel.h"

#include "core/MsgBox.h"
#include "core/office/XlsxReader.h"

#include <QAbstractItemModel>
#include <QDir>
#include <QFileInfo>
#include <cmath>

namespace vt
{

namespace
{

// The read table holds (kept rows + 1) × (colCount + 1) cells, and a larger table is refused
// rather than allocated. For example, 100,000 kept rows by 300 columns gives 100,001 × 301, about
// 30.1 million cells, so that read fails.
const qint64 kMaxReadCells = 20'000'000; // a bound on the text array of one read
// The size of one sheet. An export whose data exceeds it fails before any cell is written.
const int kMaxSheetRows = 1048576;
const int kMaxSheetCols = 16384;

// An empty string gives an empty list. QString::split would return one empty part, and that count
// of 1 could match a one-column table.
QStringList splitWidths(const QString& widths)
{
    return widths.isEmpty() ? QStringList() : widths.split(QLatin1Char(','));
}

// What the two exports share: the hourglass, the session, the bar, and the
// error path that reports under the routine's location and drops the session.
struct ExportRun {
    // Members are built in declaration order, whatever the initializer list says: the wait cursor
    // first, then the session, then the bar. They are destroyed in reverse. The location is kept
    // as a pointer, so it must outlive the run; string literals do.
    ExportRun(const OfficeProgress* progress, const char* location) : bar(progress), where(location) {}
    // Shows the reason under the routine's location, then hands the session to QuitExcel with mode
    // 0, so nothing is saved. It always returns false, which lets callers write return fail(...).
    bool fail(const QString& why)
    {
        MsgBox(why, vbInformation, QString::fromLatin1(where));
        QuitExcel(app, 0);
        return false;
    }
    WaitCursor wait;
    // Null after CreateExcelApp's message; both exports check run.app before they use it.
    std::unique_ptr<ExcelApp> app = CreateExcelApp();
    ProgressRun bar;
    const char* where;
};

} // namespace

// The workbook is created and named before the session takes ownership of it. On failure nothing
// is added, and error keeps the reason given by createNew or loadTemplate. For example, the
// template "D:/t/Report.xltx" with no docName gives the base "Report", which goes through
// NewOfficeFileName with ".xlsx"; only the file-name part is kept as the name.
XlsxWorkbook* ExcelApp::addWorkbook(const QString& templatePath, QString* error, const QString& docName)
{
    auto book = std::make_unique<XlsxWorkbook>();
    QString base = QStringLiteral("工作簿");
    if (templatePath.isEmpty()) {
        if (!book->createNew(error))
            return nullptr;
    } else {
        if (!book->loadTemplate(templatePath, error))
            return nullptr;
        base = QFileInfo(templatePath).completeBaseName();
    }
    if (!docName.isEmpty())
        base = docName;
    book->name = QFileInfo(NewOfficeFileName(base, QStringLiteral(".xlsx"))).fileName();
    workbooks.push_back(std::move(book));
    return workbooks.back().get();
}

bool ExcelApp::showWorkbook(XlsxWorkbook& book, QString* error)
{
    const QString target = ShownPath(book.name);
    // A shown workbook is a working copy the operator saves from the
    // spreadsheet program: fast compression is worth more than size here.
    if (!book.save(target, error, 1)) {
        // The target path is put in front of the save error, so the message names the file that
        // could not be written.
        if (error)
            *error = QDir::toNativeSeparators(target) + QStringLiteral("\r\n") + *error;
        return false;
    }
    OpenShown(target, QStringLiteral("工作簿"));
    return true;
}

bool CheckOfficeApp(int kind)
{
    // Kinds other than 0 (Word) and 1 (Excel) are not checked and always pass.
    if (kind != 0 && kind != 1)
        return true;
    QString why;
    if (OfficeOutputUsable(&why))
        return true;
    // The folder that cannot be written is what stops the export: it comes first.
    MsgBox(why + QStringLiteral("\r\n") +
               (kind == 0 ? QStringLiteral("请确认系统安装了 Microsoft Office 中的 Word,并能正常运行!")
                          : QStringLiteral("请确认系统安装了 Microsoft Office  中的 Excel,并能正常运行!")),
           vbInformation, QStringLiteral("提示"));
    return false;
}

std::unique_ptr<ExcelApp> CreateExcelApp()
{
    // Every workbook made here is saved before it is shown, so a session is only created when the
    // output folder can be used.
    if (!OfficeOutputUsableOrSay(QStringLiteral(
            "无法创建Excel对象。\r\n请确认系统安装了 Microsoft Office 中的 Excel，并能正常运行！")))
        return nullptr;
    return std::make_unique<ExcelApp>();
}

std::unique_ptr<ExcelApp> StartExcelApp()
{
    // Reading needs nothing but the file; the session always starts.
    return std::make_unique<ExcelApp>();
}

void QuitExcel(std::unique_ptr<ExcelApp>& app, int saveMode)
{
    // Mode 2 maps to CloseDocuments' ask flag and mode 1 to its save flag. The session is reset
    // only when CloseDocuments returns true; a null app is left as it is.
    if (app && CloseDocuments(app->workbooks, saveMode == 2, saveMode == 1, QStringLiteral("工作簿")))
        app.reset();
}

QString GetCellRange(int row1, int col1, int row2, int col2)
{
    return CellName(row1, col1) + QLatin1Char(':') + CellName(row2, col2);
}

TextTable ReadExcelToAry(const QString& fileName, const OfficeProgress* progress, int startRow, int startCol,
                         std::vector<int>* sheetRows)
{
    // Cleared first, so a failed read leaves the row list empty.
    if (sheetRows)
        sheetRows->clear();
    WaitCursor wait;
    if (!QFileInfo(fileName).isFile()) {
        MsgBox(QStringLiteral("File not find\r\n") + fileName, vbInformation, QStringLiteral("Prompt"));
        return {};
    }
    std::unique_ptr<ExcelApp> app = StartExcelApp();
    ProgressRun bar(progress);
    // The bar starts with no maximum while the file is parsed, and is restarted with the row count
    // once the sheet is known.
    bar.start(0);
    auto fail = [&](const QString& why) {
        // A workbook that cannot be read is reported, never taken for an empty sheet.
        MsgBox(QStringLiteral("无法读取Excel文件：\r\n") + QDir::toNativeSeparators(fileName) +
                   QStringLiteral("\r\n") + why,
               vbInformation, QStringLiteral("提示"));
        return TextTable();
    };
    SheetCells sheet;
    QString error;
    if (!ReadFirstSheet(fileName, sheet, &error))
        return fail(error);
    // Both counts are at least 1, so an empty sheet still yields one column and a usable maximum
    // for the bar.
    const int colCount = std::max(1, sheet.maxCol);
    const int rowCount = std::max(1, sheet.maxRow);
    startRow = std::max(1, startRow);
    startCol = std::max(1, startCol);
    bar.start(rowCount);
    // kept points into sheet.rows and stays valid only while sheet lives, which is to the end of
    // this function. keptRows starts with 0 so that its indices line up with table rows.
    std::vector<const std::map<int, QString>*> kept;
    std::vector<int> keptRows{0};
    // Rows are scanned from startRow, and a row is kept when any cell at or after startCol has
    // text. For example, with startRow 3 and startCol 2, a row 3 with text only in column A is
    // dropped, and a row 5 with text in column C becomes table row 1, giving keptRows {0, 5}.
    for (auto it = sheet.rows.lower_bound(startRow); it != sheet.rows.end(); ++it) {
        for (auto c = it->second.lower_bound(startCol); c != it->second.end(); ++c)
            if (!c->second.isEmpty()) {
                kept.push_back(&it->second);
                keptRows.push_back(it->first);
                break;
            }
        bar.set(it->first);
    }
    // The product is taken in qint64, so it cannot overflow int before it is compared.
    if (qint64(kept.size() + 1) * qint64(colCount + 1) > kMaxReadCells)
        return fail(QStringLiteral("工作表过大"));
    // Cells are stored under their sheet column number, so sheet column c lands in table column c
    // and the columns before startCol stay empty.
    TextTable result(int(kept.size()) + 1, colCount + 1);
    for (size_t j = 0; j < kept.size(); ++j)
        for (auto c = kept[j]->lower_bound(startCol); c != kept[j]->end(); ++c)
            result.at(int(j) + 1, c->first) = c->second;
    bar.set(rowCount);
    if (sheetRows)
        *sheetRows = std::move(keptRows);
    return result;
}

bool SetExcelTableData(const QString& templatePath, const TextTable& data, const OfficeProgress* progress,
                       int startRow, int startCol, bool useTemplate, const QString& columnWidths,
                       const QString& title, const QString& docName)
{
    // The template is resolved only when one is used; an empty path makes addWorkbook create a
    // blank workbook.
    const QString tpl = useTemplate ? ResolveTemplatePath(templatePath) : QString();
    if (useTemplate && !QFileInfo(tpl).isFile()) {
        MsgBox(QStringLiteral("文件 ") + templatePath + QStringLiteral(" 不存在或已被删除！"), vbInformation,
               QStringLiteral("提示"));
        return false;
    }
    // The session is built only after the template check, so a missing template is reported
    // without creating one.
    ExportRun run(progress, "mdlExcel_SetExcelTableData");
    if (!run.app)
        return false;
    auto& app = run.app;
    auto& bar = run.bar;
    auto fail = [&run](const QString& why) { return run.fail(why); };
    QString error;
    XlsxWorkbook* book = app->addWorkbook(tpl, &error, docName);
    if (!book)
        return fail(useTemplate ? QStringLiteral("无法用模板生成工作簿：") + QDir::toNativeSeparators(tpl) +
                                      QStringLiteral("\r\n") + error
                                : error);
    // rowsUpper and n are the last array indices; n is -1 for a table without columns.
    const int rowsUpper = data.rows() - 1;
    const int n = data.cols() - 1;
    if (data.rows() > kMaxSheetRows || data.cols() > kMaxSheetCols)
        return fail(QStringLiteral("数据超出了工作表的大小"));
    // The last sheet row the wrap pass looks at, one further with a template. For example, 10
    // array rows (rowsUpper 9) give 10 without a template and 11 with one.
    const int count = useTemplate ? rowsUpper + 2 : rowsUpper + 1;
    bar.start(std::max(0, data.rows()));

    bool widthsApplied = false;
    const QStringList parts = splitWidths(columnWidths);
    // Widths apply only when the count matches the n + 1 columns. Each width is rounded half to
    // even, for example "12.5,8" becomes 12 and 8, and a width of 0 or less leaves that column's
    // width unset. widthsApplied is set even then, which turns off the later auto-fit.
    if (!parts.isEmpty() && parts.size() == n + 1) {
        widthsApplied = true;
        for (int c = 0; c < parts.size(); ++c) {
            const double w = office::RoundHalfEven(office::LeadingValue(parts[c]));
            if (w > 0)
                book->setColumnWidth(c + 1, w);
        }
    }

    // i is the first sheet row to write; e is where the title starts.
    int i = std::max(1, startRow);
    const int e = std::max(1, startCol);
    // The title is merged across e..max(e, n + 1), wrapped in every merged cell, and fitted. Its
    // row is then given the fitted height times the title's line count, marked custom, and the
    // data begins one row lower.
    if (!title.isEmpty()) {
        const int lastCol = std::max(e, n + 1);
        book->merge(i, e, i, lastCol);
        book->setValue(i, e, title);
        for (int c = e; c <= lastCol; ++c)
            book->setWrap(i, c);
        book->autoFitColumns(e, lastCol);
        book->autoFitRows(i, i);
        book->setRowHeight(i, book->rowHeight(i) * office::LineCount(title), true);
        ++i;
    }

    // Array row r goes to sheet row r + 1, and array rows before i - 1 are not written. For
    // example, with startRow 1 and a title, i is 2, so array row 1 is the first written, on sheet
    // row 2. Data columns always start at column 1.
    for (int r = std::max(0, i - 1); r <= rowsUpper; ++r) {
        for (int c = 0; c <= n; ++c)
            book->setValue(r + 1, c + 1, data.at(r, c));
        bar.set(r + 1);
    }
    // Columns are fitted only for a blank workbook without given widths, so a template's own
    // widths stay.
    if (!useTemplate && !widthsApplied && n >= 0)
        book->autoFitColumns(1, n + 1);
    if (title.isEmpty()) {
        // Column C wraps from row 2 on; cells left empty need no format.
        for (int r = 2; r <= count; ++r)
            if (!book->cellText(r, 3).isEmpty())
                book->setWrap(r, 3);
        book->autoFitRows(1, count + 1);
    }

    // On success the session is reset rather than quit, so the shown file is left with the
    // operator.
    if (!app->showWorkbook(*book, &error))
        return fail(QStringLiteral("无法保存工作簿：") + error);
    bar.finish();
    app.reset();
    return true;
}

bool ExportLVToExcel(const QAbstractItemModel* listView, const QString& columnWidths,
                     const OfficeProgress* progress)
{
    // Checked before the session is built, so an unusable output folder is reported with the Excel
    // hint.
    if (!CheckOfficeApp(1))
        return false;
    ExportRun run(progress, "mdlMSExcel_ExportLVToExcel");
    if (!run.app)
        return false;
    auto& app = run.app;
    auto& bar = run.bar;
    auto fail = [&run](const QString& why) { return run.fail(why); };
    if (!listView)
        return fail(QStringLiteral("没有可导出的列表"));
    QString error;
    XlsxWorkbook* book = app->addWorkbook(QString(), &error);
    if (!book)
        return fail(error);
    const int cols = listView->columnCount();
    const int rows = listView->rowCount();
    // rows + 1, because the header takes sheet row 1.
    if (rows + 1 > kMaxSheetRows || cols > kMaxSheetCols)
        return fail(QStringLiteral("列表超出了工作表的大小"));
    const QStringList parts = splitWidths(columnWidths);
    // Unlike SetExcelTableData, these widths are used as given: they are neither rounded nor
    // filtered for positive values.
    const bool widths = !parts.isEmpty() && parts.size() == cols;
    bar.start(rows);
    for (int a = 1; a <= cols; ++a) {
        // The column is formatted as text before anything is written, so both the header and the
        // later cells are text.
        book->setColumnTextFormat(a);
        book->setText(1, a, listView->headerData(a - 1, Qt::Horizontal, Qt::DisplayRole).toString());
        if (widths)
            book->setColumnWidth(a, office::LeadingValue(parts[a - 1]));
    }
    for (int a = 1; a <= rows; ++a) {
        for (int c = 0; c < cols; ++c)
            book->setText(a + 1, c + 1, listView->data(listView->index(a - 1, c)).toString());
        bar.set(a);
    }
    if (!widths)
        book->autoFitColumns(1, std::max(1, cols));
    if (!app->showWorkbook(*book, &error))
        return fail(QStringLiteral("无法保存工作簿：") + error);
    bar.finish();
    app.reset();
    return true;
}

} // namespace vt
