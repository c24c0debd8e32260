// The sheet reader behind every Excel import: the input supplies the sheet,
// the styles and the shared strings of an otherwise well-formed workbook, so
// the fuzzer works on the XML the reader interprets rather than on the zip.
// The export side reads the same workbook as a template.
#include "FuzzSupport.h"
#include "core/office/OoxmlPackage.h"
#include "core/office/XlsxReader.h"
#include "core/office/XlsxWorkbook.h"

#include <QFile>

VT_FUZZ_INIT(false)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const QString file = vt::fuzz::ScratchFile(QStringLiteral("template.xlsx"));
    using namespace vt;
    // Parts separated by NUL bytes: sheet, styles, shared strings, workbook flags.
    const QList<QByteArray> parts = fuzz::Bytes(data, size).split('\0');
    auto part = [&](int i) { return i < parts.size() ? parts[i] : QByteArray(); };
    static const QByteArray rels = QByteArrayLiteral(
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"s1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
        "worksheet\" Target=\"sheet.xml\"/>"
        "<Relationship Id=\"st\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
        "styles\" Target=\"styles.xml\"/>"
        "<Relationship Id=\"ss\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
        "sharedStrings\" Target=\"strings.xml\"/></Relationships>");
    OoxmlPackage pkg;
    pkg.setEntry(QStringLiteral("[Content_Types].xml"),
                 "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                 "<Default Extension=\"xml\" ContentType=\"application/xml\"/></Types>");
    pkg.setEntry(QStringLiteral("_rels/.rels"),
                 "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                 "<Relationship Id=\"r1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                 "relationships/officeDocument\" Target=\"/xl/wb.xml\"/></Relationships>");
    pkg.setEntry(QStringLiteral("xl/wb.xml"),
                 "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                 "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
                 "<workbookPr " +
                     part(3) + "/><sheets><sheet name=\"A\" sheetId=\"1\" r:id=\"s1\"/></sheets></workbook>");
    pkg.setEntry(QStringLiteral("xl/_rels/wb.xml.rels"), rels);
    pkg.setEntry(QStringLiteral("xl/sheet.xml"), part(0));
    pkg.setEntry(QStringLiteral("xl/styles.xml"), part(1));
    pkg.setEntry(QStringLiteral("xl/strings.xml"), part(2));
    QString error;
    const QByteArray zip = pkg.toBytes(&error, 1);
    SheetCells cells;
    ReadFirstSheetXlsx(zip, cells, &error);
    // The same workbook as an export template.
    QFile f(file);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(zip) == zip.size()) {
        f.close();
        XlsxWorkbook book;
        if (book.loadTemplate(file, &error)) {
            book.setValue(2, 2, QStringLiteral("1.5"));
            book.toBytes(&error, 1);
        }
    }
    return 0;
}
