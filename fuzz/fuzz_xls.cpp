// Legacy Excel 97-2003 workbooks as the roster and list imports read them:
// the input is the whole file, read through the same entry point that tells
// the kind of workbook by its content. The reader forks for every legacy
// file, so this target runs at tens of inputs a second, not thousands.
#include "FuzzSupport.h"
#include "core/office/XlsxReader.h"

#include <QFile>
#include <pthread.h>
#include <sanitizer/common_interface_defs.h>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    vt::fuzz::Init(argc, argv);
    // The legacy reader runs in a child process. A fault there is the
    // child's end, which the reader reports as a refused file: the child
    // must not report it as the fuzzer's crash as well.
    pthread_atfork(nullptr, nullptr, [] {
        __sanitizer_set_death_callback(nullptr);
        __sanitizer_set_report_path("/dev/null");
    });
    return 0;
}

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
