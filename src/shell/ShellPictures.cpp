/*
 * Draws every shell picture at run time with QPainter onto fresh pixmaps, so no image files are
 * needed. The helpers in the anonymous namespace supply a cycling colour, a bold or regular font
 * set in pixels, and the large button face. MenuButtonIcon and ToolbarImage each draw an enabled
 * picture and a greyed one, and store them under QIcon::Normal and QIcon::Disabled so Qt swaps
 * them when the control is disabled. TitlePicture, PanelPicture and BandPicture are gradients
 * fitted to whatever size the caller passes. EtchedLine builds a one-colour frame whose colour
 * comes from its palette.
 */
#include "shell/ShellPictures.h"

#include "core/MsgBox.h"

#include <QFont>
#include <QFrame>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace vt
{

namespace
{

const QRgb kColours[] = {0xff1f5fa8, 0xff2e7d32, 0xff6a1b9a, 0xffc62828, 0xffef6c00,
                         0xff00838f, 0xff4e342e, 0xff283593, 0xff455a64, 0xffad1457};

QColor colourAt(int i)
{
    const int n = int(sizeof(kColours) / sizeof(kColours[0]));
    // The double modulo wraps negative indexes as well as large ones: with ten colours, i = -1
    // gives ((-1 % 10) + 10) % 10 = 9, and i = 23 gives 3.
    return QColor::fromRgba(kColours[((i % n) + n) % n]);
}

QFont uiFont(int pixelSize, bool bold)
{
    QFont f(QStringLiteral("黑体"));
    // A pixel size rather than a point size keeps the text in proportion to the picture whatever
    // the screen's DPI.
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    return f;
}

QPixmap buttonPicture(QSize size, const QString& caption, QColor colour, bool enabled)
{
    QPixmap pm(size);
    // The pixmap starts transparent so the area outside the rounded corners shows the control
    // behind it.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor base = enabled ? colour : QColor(170, 170, 170);
    QLinearGradient g(0, 0, 0, size.height());
    g.setColorAt(0, base.lighter(150));
    g.setColorAt(1, base);
    p.setPen(QPen(base.darker(130), 1));
    p.setBrush(g);
    // The 0.5 offsets put the 1-pixel pen on pixel centres, so the antialiased border stays crisp,
    // and width - 1 keeps it inside the pixmap.
    p.drawRoundedRect(QRectF(0.5, 0.5, size.width() - 1, size.height() - 1), 8, 8);
    // The mark takes 2/5 of the height. For a 100-pixel-high button the mark is 40, the circle
    // sits 6 from the top, its letter is 24 px, and the caption fills y 48 to 98.
    const int mark = size.height() * 2 / 5;
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, enabled ? 220 : 150));
    p.drawEllipse(QRect((size.width() - mark) / 2, 6, mark, mark));
    p.setPen(base.darker(140));
    p.setFont(uiFont(mark * 3 / 5, true));
    // Only the caption's first character goes in the mark; an empty caption leaves the mark blank.
    p.drawText(QRect((size.width() - mark) / 2, 6, mark, mark), Qt::AlignCenter, caption.left(1));
    p.setPen(enabled ? Qt::white : QColor(235, 235, 235));
    // The floor of 12 px keeps the caption readable on small buttons.
    p.setFont(uiFont(qMax(12, size.height() / 5), true));
    p.drawText(QRect(0, mark + 8, size.width(), size.height() - mark - 10), Qt::AlignCenter, caption);
    return pm;
}

} // namespace

QPixmap TitlePicture(QSize size, bool neutral)
{
    QPixmap pm(size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // The gradient runs horizontally, and the neutral flag picks the colour pair at each end.
    QLinearGradient g(0, 0, size.width(), 0);
    g.setColorAt(0, neutral ? QColor(0x1f, 0x5f, 0xa8) : QColor(0x8b, 0x1a, 0x1a));
    g.setColorAt(1, neutral ? QColor(0x5c, 0x9c, 0xe6) : QColor(0xd0, 0x60, 0x30));
    p.fillRect(pm.rect(), g);
    p.setPen(Qt::white);
    const int h = size.height();
    p.setFont(uiFont(h * 2 / 5, true));
    // The title takes the top 3/5 of the band and the subtitle the bottom 2/5, each inset h/4 at
    // both sides. With h = 90 the title is 36 px in (22, 0, w-45, 54) and the subtitle 18 px from
    // y 54.
    const QRect top(h / 4, 0, size.width() - h / 2, h * 3 / 5);
    p.drawText(top, Qt::AlignLeft | Qt::AlignBottom, AppTitle());
    p.setFont(uiFont(qMax(11, h / 5), false));
    p.drawText(QRect(h / 4, h * 3 / 5, size.width() - h / 2, h * 2 / 5), Qt::AlignLeft | Qt::AlignTop,
               QStringLiteral("无线会议表决系统"));
    return pm;
}

QPixmap PanelPicture(QSize size, const QString& caption)
{
    QPixmap pm(size);
    // A white fill, not a transparent one, so the corners outside the rounded rect come out white.
    pm.fill(Qt::white);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, size.height());
    g.setColorAt(0, QColor(0xee, 0xf4, 0xfb));
    g.setColorAt(1, QColor(0xd6, 0xe4, 0xf5));
    p.setPen(QPen(QColor(0x9d, 0xb9, 0xdc), 1));
    p.setBrush(g);
    p.drawRoundedRect(QRectF(0.5, 0.5, size.width() - 1, size.height() - 1), 10, 10);
    // The caption stands in the strip left of the first button (144 pixels).
    p.setPen(QColor(0x1f, 0x4f, 0x8a));
    p.setFont(uiFont(20, true));
    p.drawText(QRect(0, 0, 144, size.height()), Qt::AlignCenter, caption);
    return pm;
}

QIcon MenuButtonIcon(QSize size, const QString& caption, int colourIndex)
{
    QIcon icon;
    icon.addPixmap(buttonPicture(size, caption, colourAt(colourIndex), true), QIcon::Normal);
    icon.addPixmap(buttonPicture(size, caption, colourAt(colourIndex), false), QIcon::Disabled);
    return icon;
}

QIcon ToolbarImage(int image)
{
    static const char* const glyphs[] = {"新", "开", "存", "设", "维", "用", "模", "退"};
    // Images outside 1 to 8 give a null QIcon. Image n uses glyph n-1 and colour n-1.
    if (image < 1 || image > 8)
        return QIcon();
    const QString glyph = QString::fromUtf8(glyphs[image - 1]);
    QIcon icon;
    // The two passes draw the Normal picture and then the Disabled one into the same icon.
    for (bool enabled : {true, false}) {
        QPixmap pm(32, 32);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(enabled ? colourAt(image - 1) : QColor(180, 180, 180));
        p.drawRoundedRect(QRectF(1, 1, 30, 30), 6, 6);
        p.setPen(Qt::white);
        p.setFont(uiFont(18, true));
        p.drawText(QRect(0, 0, 32, 32), Qt::AlignCenter, glyph);
        // The painter is ended before the pixmap is copied into the icon, so all drawing is
        // finished on it first.
        p.end();
        icon.addPixmap(pm, enabled ? QIcon::Normal : QIcon::Disabled);
    }
    return icon;
}

QPixmap BandPicture(QSize size)
{
    QPixmap pm(size);
    // No fill is needed first, because the gradient covers every pixel.
    QPainter p(&pm);
    QLinearGradient g(0, 0, 0, size.height());
    g.setColorAt(0, QColor(0x2a, 0x6b, 0xb5));
    g.setColorAt(1, QColor(0x12, 0x3e, 0x73));
    p.fillRect(pm.rect(), g);
    return pm;
}

QFrame* EtchedLine(QWidget* parent, const QString& name, const QColor& colour, const QRect& geometry)
{
    auto* line = new QFrame(parent);
    line->setObjectName(name);
    line->setGeometry(geometry);
    // Auto-fill makes the frame paint itself in its palette's Window colour. Callers stack two
    // such frames on adjacent rows to get the etched look.
    line->setAutoFillBackground(true);
    QPalette pal = line->palette();
    pal.setColor(QPalette::Window, colour);
    line->setPalette(pal);
    return line;
}

} // namespace vt
