// Legacy Excel 97-2003 workbooks as the roster and list imports read them:
// the input is the whole file, read through the same entry point that tells
// the kind of workbook by its content.
#include "FuzzSupport.h"
#include "core/office/XlsxReader.h"

#include <QFile>

VT_FUZZ_INIT(false)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const QString file = vt::fuzz::ScratchFile(QStringLiteral("import.xls"));
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(reinterpret_cast<const char*>(data), qint64(size)) != qint64(size))
        return 0;
    f.close();
    vt::SheetCells cells;
    QString error;
    vt::ReadFirstSheet(file, cells, &error);
    return 0;
}
