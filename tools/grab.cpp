// Saves the whole desktop of the display as a PNG, every monitor of it, or one
// rectangle of it: vt_grab out.png [X Y WIDTH HEIGHT]
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    if (argc != 2 && argc != 6) {
        std::fprintf(stderr, "usage: vt_grab out.png [X Y WIDTH HEIGHT]\n");
        return 2;
    }
    QGuiApplication app(argc, argv);
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) {
        std::fprintf(stderr, "no screen\n");
        return 1;
    }
    // The root window over the virtual desktop: a second monitor is in the picture too.
    QRect area = screen->virtualGeometry();
    if (argc == 6) {
        const QRect part(std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]));
        area = area.intersected(part);
        if (area.isEmpty()) {
            std::fprintf(stderr, "the rectangle lies outside the desktop\n");
            return 2;
        }
    }
    const QPixmap shot = screen->grabWindow(0, area.x(), area.y(), area.width(), area.height());
    return shot.save(QString::fromLocal8Bit(argv[1]), "PNG") ? 0 : 1;
}
