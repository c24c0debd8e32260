/*
 * Builds a Word document from a template through a WordApp session. WriteWordDoc resolves the
 * template, creates the session, adds one WordDocument, replaces placeholders, widens and sizes
 * the first table, adds rows, fills its cells, and then shows the document through showDocument,
 * which saves it to the output folder and opens it. The other functions wrap WordDocument and
 * WordTable calls with the checks and messages their callers expect. Failures after the session
 * exists go through a local fail that reports under kWhere and quits without saving.
 */
#include "core/office/mdlMSWord.h"

#include "core/MsgBox.h"

#include <QDir>
#include <QFileInfo>
#include <climits>

namespace vt
{

namespace
{

const char* kWhere = "mdlMSWord_WriteWordDoc";

// The template's base name with a trailing two-character suffix removed. For example,
// "Notice模板.dotx" gives "Notice", while a name made of the suffix alone is kept, because its size
// is not above 2. An empty base falls back to the default name.
QString documentBase(const QString& templatePath)
{
    QString base = QFileInfo(templatePath).completeBaseName();
    if (base.endsWith(QStringLiteral("模板")) && base.size() > 2)
        base.chop(2);
    return base.isEmpty() ? QStringLiteral("文档") : base;
}

} // namespace

WordDocument* WordApp::addDocument(const QString& templatePath, QString* error, const QString& docName)
{
    auto doc = std::make_unique<WordDocument>();
    if (!doc->loadTemplate(templatePath, error))
        return nullptr;
    const QString base = docName.isEmpty() ? documentBase(templatePath) : docName;
    doc->name = QFileInfo(NewOfficeFileName(base, QStringLiteral(".docx"))).fileName();
    documents.push_back(std::move(doc));
    return documents.back().get();
}

bool WordApp::showDocument(WordDocument& doc, QString* error)
{
    const QString target = ShownPath(doc.name);
    if (!doc.save(target, error)) {
        if (error)
            *error = QDir::toNativeSeparators(target) + QStringLiteral("\r\n") + *error;
        return false;
    }
    OpenShown(target, QStringLiteral("文档"));
    return true;
}

std::unique_ptr<WordApp> CreateWordApp()
{
    if (!OfficeOutputUsableOrSay(QStringLiteral(
            "无法创建Word对象。\r\n请确认系统安装了 Microsoft Office 中的 Word，并能正常运行！")))
        return nullptr;
    return std::make_unique<WordApp>();
}

void QuitWord(std::unique_ptr<WordApp>& app, int saveMode)
{
    // -2 maps to CloseDocuments' ask flag and -1 to its save flag; when CloseDocuments returns
    // false, app stays set.
    if (app && CloseDocuments(app->documents, saveMode == -2, saveMode == -1, QStringLiteral("文档")))
        app.reset();
}

void ReplaceWordText(WordDocument& document, const QString& placeholder, const QString& value, int count)
{
    // An empty placeholder returns without touching the document.
    if (placeholder.isEmpty())
        return;
    document.replace(placeholder, value, count);
}

void AddWordTableRows(WordTable& table, int count, int beforeRow)
{
    if (count <= 0)
        return;
    if (!table.isValid()) {
        MsgBox(QStringLiteral("文档中没有表格"), vbInformation, QStringLiteral("mdlMSWord_AddWordTableRows"));
        return;
    }
    // Any beforeRow that is 0, negative or past the last row appends the rows at the end.
    if (table.rowCount() < beforeRow || beforeRow <= 0) {
        for (int i = 0; i < count; ++i)
            table.addRowAtEnd();
        return;
    }
    // Each further row goes before the one added last, so all stand before the former row.
    for (int i = 0; i < count; ++i)
        table.addRowBefore(beforeRow);
}

void SetTableRangeTxt(WordTable& table, int row, int column, const QString& text, const QFont* font,
                      qint64 colour, bool showError)
{
    // An invalid table and a cell that setCellText rejects are handled alike: a message only when
    // showError is set, and no font change.
    if (!table.isValid() || !table.setCellText(row, column, text)) {
        if (showError)
            MsgBox(QStringLiteral("表格中没有第 %1 行第 %2 列的单元格").arg(row).arg(column), vbInformation,
                   QStringLiteral("mdlMSWord_SetTableRangeTxt"));
        return;
    }
    // With a font, font and colour are applied together. Without one, a colour other than -1 is
    // applied on its own.
    if (font)
        SetRangeFont(table.cellRange(row, column), font, colour);
    else if (colour != -1)
        ApplyWordFont(table.cellRange(row, column), nullptr, colour, false);
}

void SetRangeFont(const WordRange& range, const QFont* font, qint64 colour)
{
    ApplyWordFont(range, font, colour, true);
}

bool WriteWordDoc(const QString& templatePath, const TextTable& data, const TextTable& replaceTable,
                  int startRow, int headingRows, const QString& columnWidths, const OfficeProgress* progress,
                  const QString& docName)
{
    const QString tpl = ResolveTemplatePath(templatePath);
    if (!QFileInfo(tpl).isFile()) {
        MsgBox(QStringLiteral("模板文件未找到：\r\n") + templatePath, vbOKOnly);
        return false;
    }
    WaitCursor wait;
    const int rows = data.rows();
    const int cols = data.cols();
    ProgressRun bar(progress);
    // One step per data cell plus five for the setup stages, capped at INT_MAX so the int maximum
    // cannot overflow. For example, 1000 × 8 data gives 8005.
    const qint64 maximum = qint64(rows) * qint64(cols) + 5;
    bar.start(int(std::min<qint64>(maximum, INT_MAX)));

    std::unique_ptr<WordApp> app = CreateWordApp();
    if (!app)
        return false;
    bar.step();
    auto fail = [&](const QString& why) {
        MsgBox(why, vbInformation, QString::fromLatin1(kWhere));
        QuitWord(app, 0);
        return false;
    };

    QString error;
    WordDocument* doc = app->addDocument(tpl, &error, docName);
    if (!doc)
        return fail(QStringLiteral("无法用模板生成文档：") + QDir::toNativeSeparators(tpl) +
                    QStringLiteral("\r\n") + error);

    // Only a two-column table is used as (placeholder, value) pairs, and each placeholder is
    // replaced once.
    if (replaceTable.cols() == 2)
        for (int k = 0; k < replaceTable.rows(); ++k)
            ReplaceWordText(*doc, replaceTable.at(k, 0), replaceTable.at(k, 1), 1);
    bar.step();

    WordTable table = doc->firstTable();
    if (!table.isValid())
        return fail(QStringLiteral("模板中没有表格：") + QDir::toNativeSeparators(tpl));
    const int tableRows = table.rowCount();
    // A table narrower than the data gets orientation 0 for up to 10 columns, else 1, is widened
    // one column at a time, and is then spread over the text width. For example, 5 table columns
    // and 12 data columns give orientation 1 and 7 added columns. A wider table is not narrowed,
    // so the check below rejects it.
    if (table.colCount() < cols) {
        doc->setOrientation(cols <= 10 ? 0 : 1);
        while (table.colCount() < cols)
            table.addColumn();
        table.spreadColumns(doc->textWidthPoints());
    }
    const int n = table.colCount();
    bar.step();
    // A table that cannot take the data's columns would come out empty: say so instead.
    if (cols != n)
        return fail(
            QStringLiteral("数据有 %1 列，模板的表格有 %2 列，列数不一致，无法导出。").arg(cols).arg(n));

    const QStringList parts = columnWidths.isEmpty() ? QStringList() : columnWidths.split(QLatin1Char(','));
    // The widths are weights. Column j gets usable × weight / total, where usable is the page
    // width less 100 points. For example, "1,1,2" on a 595-point page gives usable 495 and widths
    // 123.75, 123.75 and 247.5. The total is rounded half to even after each addition.
    if (parts.size() == n) {
        double total = 0;
        std::vector<double> weights;
        bool negative = false;
        for (const QString& p : parts) {
            weights.push_back(office::LeadingValue(p));
            negative = negative || weights.back() < 0;
            total = office::RoundHalfEven(total + weights.back());
        }
        // Weights that add up to nothing leave the template's widths.
        if (total > 0 && !negative) {
            const double usable = office::RoundHalfEven(doc->pageWidthPoints() - 100);
            for (int j = 1; j <= n; ++j)
                table.setColumnWidth(j, usable * weights[size_t(j - 1)] / total);
        }
    }
    bar.step();

    // startRow is clamped into 1..tableRows. When fewer rows remain from there than the data has,
    // the rest are appended. For example, 3 table rows, startRow 2 and 10 data rows give 10 + 2 -
    // 3 - 1 = 8 new rows, so the data fills rows 2..11.
    startRow = std::clamp(startRow, 1, std::max(1, tableRows));
    if (tableRows - startRow + 1 < rows)
        AddWordTableRows(table, rows + startRow - tableRows - 1, 0);
    for (int r = 1; r <= std::min(headingRows, table.rowCount()); ++r)
        table.setHeadingRow(r, true);
    bar.step();

    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < cols; ++j) {
            // Cells are written without messages; a cell that cannot be set is skipped silently.
            SetTableRangeTxt(table, startRow + i, j + 1, data.at(i, j), nullptr, -1, false);
            bar.step();
        }

    // On success the session is reset without QuitWord, leaving the shown document open.
    if (!app->showDocument(*doc, &error))
        return fail(QStringLiteral("无法保存文档：") + error);
    bar.finish();
    app.reset();
    return true;
}

} // namespace vt
