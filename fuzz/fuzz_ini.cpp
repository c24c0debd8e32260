// INI files of the program (Vote.ini and the others), UTF-8 or GBK, as any
// editor may have left them.
#include "FuzzSupport.h"
#include "core/IniFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {
QString gFile;
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    vt::fuzz::Init(argc, argv);
    static QTemporaryDir dir(vt::fuzz::ScratchTemplate());
    gFile = dir.filePath(QStringLiteral("Vote.ini"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using vt::IniFile;
    {
        QFile f(gFile);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    IniFile::read(gFile, QStringLiteral("syspar"), QStringLiteral("meetfile"));
    const QStringList sections = IniFile::sections(gFile);
    if (!sections.isEmpty())
        IniFile::keys(gFile, sections.first());
    // A written key reads back whatever the file held before.
    if (IniFile::write(gFile, QStringLiteral("syspar"), QStringLiteral("control"), QStringLiteral("1")) &&
        IniFile::read(gFile, QStringLiteral("SysPar"), QStringLiteral("Control")) != QLatin1String("1"))
        abort();
    IniFile::removeSection(gFile, QStringLiteral("syspar"));
    return 0;
}
