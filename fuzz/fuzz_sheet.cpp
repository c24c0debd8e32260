// The sheet reader behind every Excel import: the input supplies the sheet,
// the styles and the shared strings of an otherwise well-formed workbook, so
// the fuzzer works on the XML the reader interprets rather than on the zip.
// The export side reads the same workbook as a template.
#include "FuzzSupport.h"
#include "StoredZip.h"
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
    // Stored, not deflated: the workbook is built anew for every input, and
    // deflating its parts cost far more than reading them.
    const QByteArray zip = fuzz::StoredZip({
        {"[Content_Types].xml",
         "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
         "<Default Extension=\"xml\" ContentType=\"application/xml\"/><Default Extension=\"rels\" "
         "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/><Override PartName=\"/xl/wb.xml\" "
         "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/></Types>"},
        {"_rels/.rels",
         "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
         "<Relationship Id=\"r1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
         "relationships/officeDocument\" Target=\"/xl/wb.xml\"/></Relationships>"},
        {"xl/wb.xml", "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                      "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
                      "<workbookPr " +
                          part(3) + "/><sheets><sheet name=\"A\" sheetId=\"1\" r:id=\"s1\"/></sheets></workbook>"},
        {"xl/_rels/wb.xml.rels", rels},
        {"xl/sheet.xml", part(0)},
        {"xl/styles.xml", part(1)},
        {"xl/strings.xml", part(2)},
    });
    QString error;
    SheetCells cells;
    ReadFirstSheetXlsx(zip, cells, &error);
    // The same workbook as an export template.
    QFile f(file);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(zip) == zip.size()) {
        f.close();
        XlsxWorkbook book;
        if (book.loadTemplate(file, &error)) {
            book.setValue(2, 2, QStringLiteral("1.5"));
            // Writing deflates every part again; one input in sixteen is enough for it.
            if (size % 16 == 0)
                book.toBytes(&error, 1);
        }
    }
    return 0;
}
