// Picture files as the program loads them: into a picture control (photos,
// received pictures) and as a scaled, orientation-corrected background
// (screens, projection pages). The first byte picks the file name's
// extension, which the reader tries first; the rest is the file.
#include "FuzzSupport.h"
#include "core/widgets/mdlBkPicture.h"

#include <QFile>
#include <QLabel>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    vt::fuzz::Init(argc, argv, vt::fuzz::App::Widgets);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace vt;
    if (size < 1)
        return 0;
    static const char* const kExt[] = {"jpg", "png", "gif", "bmp"};
    static QString files[4];
    QString& file = files[data[0] % 4];
    if (file.isEmpty())
        file = fuzz::ScratchFile(QStringLiteral("picture.") + QLatin1String(kExt[data[0] % 4]));
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        f.write(reinterpret_cast<const char*>(data + 1), qint64(size - 1)) != qint64(size - 1))
        return 0;
    f.close();

    static QLabel* label = new QLabel;
    static QWidget* screen = [] {
        auto* w = new QWidget;
        w->resize(64, 48);
        return w;
    }();
    LoadPictureToCtl(file, label, false);
    SetBackground(screen, 1, file);
    return 0;
}
