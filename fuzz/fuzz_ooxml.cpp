// Office packages (.xlsx, .docx) as whole files: the zip layer and its limits.
#include "FuzzSupport.h"
#include "core/office/OoxmlPackage.h"
#include "core/office/XlsxReader.h"

VT_FUZZ_INIT(false)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace vt;
    const QByteArray bytes = fuzz::Bytes(data, size);
    OoxmlPackage pkg;
    QString error;
    // Only a package whose zip layer loads goes on to the part lookups and the sheet reader.
    if (pkg.loadBytes(bytes, &error)) {
        // The office document part is found through the package-level relationships, which take an
        // empty source part.
        const QString doc = pkg.relatedPart(
            QString(),
            QStringLiteral(
                "http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument"));
        pkg.contentType(doc);
        pkg.entry(doc);
        SheetCells cells;
        // The sheet reader is given the raw bytes and opens the package again by itself.
        ReadFirstSheetXlsx(bytes, cells, &error);
    }
    return 0;
}
