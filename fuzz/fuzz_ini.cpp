// INI files of the program (Vote.ini and the others), UTF-8 or GBK, as any
// editor may have left them.
#include "FuzzSupport.h"
#include "core/IniFile.h"

#include <QFile>

VT_FUZZ_INIT(false)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const QString file = vt::fuzz::ScratchFile(QStringLiteral("Vote.ini"));
    using vt::IniFile;
    {
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    IniFile::read(file, QStringLiteral("syspar"), QStringLiteral("meetfile"));
    const QStringList sections = IniFile::sections(file);
    if (!sections.isEmpty())
        IniFile::keys(file, sections.first());
    // A written key reads back whatever the file held before.
    if (IniFile::write(file, QStringLiteral("syspar"), QStringLiteral("control"), QStringLiteral("1")) &&
        IniFile::read(file, QStringLiteral("SysPar"), QStringLiteral("Control")) != QLatin1String("1"))
        abort();
    IniFile::removeSection(file, QStringLiteral("syspar"));
    return 0;
}
