#include "core/widgets/mdlBkPicture.h"

#include "core/GeneralHelpers.h"
#include "core/MsgBox.h"
#include "core/VbColor.h"
#include "core/mdlFile.h"
#include "core/mdlSys.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBuffer>
#include <QFileInfo>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QWidget>

namespace vt {

namespace {

const QString kPaintBkTitle = QStringLiteral("mdlPicEffect_PaintBKPicture");

// Leading decimal number of a text, as settings values are read.
int32_t leadingNumber(const QString& text)
{
    const QString t = text.trimmed();
    qsizetype i = 0;
    if (i < t.size() && (t[i] == QLatin1Char('-') || t[i] == QLatin1Char('+')))
        ++i;
    while (i < t.size() && t[i].isDigit())
        ++i;
    bool ok = false;
    const qlonglong v = t.left(i).toLongLong(&ok);
    return ok ? int32_t(v) : 0;
}

QPixmap scaledTo(const QPixmap& pic, const QSize& size)
{
    if (pic.isNull() || size.isEmpty())
        return QPixmap();
    if (pic.size() == size)
        return pic;
    return pic.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QPixmap solid(const QSize& size, const QColor& color)
{
    QPixmap p(size.isEmpty() ? QSize(1, 1) : size);
    p.fill(color);
    return p;
}

// The box's outer rectangle in the container's coordinates.
QRect rectIn(const QWidget* container, const QWidget* box)
{
    const QPoint at = box->parentWidget() == container
                          ? box->pos()
                          : box->mapTo(const_cast<QWidget*>(container), QPoint(0, 0));
    return QRect(at, box->size());
}

// The container to copy from (the box's parent when none is given); a
// missing box or container is reported and gives nullptr.
QWidget* containerOf(QWidget* container, QWidget* box)
{
    if (box && !container)
        container = box->parentWidget();
    if (!box || !container)
        MsgBox(QStringLiteral("对象变量未设置"), vbInformation, kPaintBkTitle);
    return box ? container : nullptr;
}

// A picture loaded from a file into a window or picture box: drawn once, at
// its own size, from the top-left corner over the back colour, as such a
// control shows its picture; it follows no resize and is never tiled.
class LoadedPicture : public QObject {
public:
    explicit LoadedPicture(QWidget* control) : QObject(control)
    {
        setObjectName(QStringLiteral("LoadedPicture"));
        control->installEventFilter(this);
    }
    static LoadedPicture* of(const QWidget* control)
    {
        return control ? control->findChild<LoadedPicture*>(QStringLiteral("LoadedPicture"),
                                                            Qt::FindDirectChildrenOnly)
                       : nullptr;
    }
    QPixmap picture;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        // The back colour is filled before the paint event; the control's own
        // drawing comes after this.
        if (e->type() == QEvent::Paint && watched == parent() && !picture.isNull()) {
            QPainter p(static_cast<QWidget*>(watched));
            p.drawPixmap(0, 0, picture);
        }
        return false;
    }
};

void setLoadedPicture(QWidget* control, const QPixmap& picture)
{
    LoadedPicture* held = LoadedPicture::of(control);
    if (!held)
        held = new LoadedPicture(control);
    held->picture = picture;
    control->setAutoFillBackground(true);
    control->update();
}

} // namespace

QPixmap BoxPicture(const QWidget* box)
{
    if (!box)
        return QPixmap();
    if (const LoadedPicture* held = LoadedPicture::of(box))
        return held->picture;
    const QBrush brush = box->palette().brush(QPalette::Window);
    return brush.style() == Qt::TexturePattern ? brush.texture() : QPixmap();
}

QColor BoxBackColor(const QWidget* box)
{
    return box ? box->palette().color(QPalette::Window) : QColor();
}

void SetBoxPicture(QWidget* box, const QPixmap& picture)
{
    if (!box)
        return;
    // One picture per control: a set one replaces a loaded one.
    delete LoadedPicture::of(box);
    QPalette pal = box->palette();
    if (picture.isNull())
        pal.setBrush(QPalette::Window, BoxBackColor(box));
    else
        pal.setBrush(QPalette::Window, QBrush(picture));
    box->setPalette(pal);
    box->setAutoFillBackground(true);
    box->update();
}

void PaintBKPicture(QWidget* container, QWidget* box)
{
    container = containerOf(container, box);
    if (!container)
        return;
    const QRect r = rectIn(container, box);
    if (r.isEmpty())
        return;
    // The box's picture starts at its outer corner, so its inner area shows
    // exactly the part of the container that lies under it, frame or not.
    QPixmap pic(r.size());
    pic.fill(BoxBackColor(container));
    container->render(&pic, QPoint(), QRegion(r), QWidget::DrawWindowBackground);
    SetBoxPicture(box, pic);
}

void PaintBKPicture2(QWidget* container, QWidget* box)
{
    container = containerOf(container, box);
    if (!container)
        return;
    const QPixmap source = BoxPicture(container);
    if (source.isNull()) {
        SetBoxPicture(box, QPixmap());
        QPalette pal = box->palette();
        pal.setColor(QPalette::Window, BoxBackColor(container));
        box->setPalette(pal);
        box->setAutoFillBackground(true);
        return;
    }
    const QRect r = rectIn(container, box);
    QPixmap pic(r.size());
    pic.fill(BoxBackColor(container));
    {
        QPainter p(&pic);
        p.drawPixmap(QPoint(0, 0), source, r);
    }
    SetBoxPicture(box, pic);
}

void StretchBackPicture(QWidget* target, const QWidget* source)
{
    if (!target || !source)
        return;
    const QPixmap pic = BoxPicture(source);
    if (pic.isNull())
        return;
    // A source of the target's own size gives its picture unscaled.
    SetBoxPicture(target, source->size() == target->size() ? pic : scaledTo(pic, target->size()));
}

void SetBackground(QWidget* target, int mode, const QString& value)
{
    if (!target)
        return;
    if (mode == 0) {
        SetBoxPicture(target, solid(target->size(), FromVbColor(leadingNumber(value))));
    } else if (mode == 1) {
        if (value.isEmpty() || !QFileInfo(value).isFile())
            return;
        QImageReader reader(value);
        reader.setAutoTransform(true);
        const QImage img = reader.read();
        if (img.isNull())
            return;
        SetBoxPicture(target, scaledTo(QPixmap::fromImage(img), target->size()));
    }
}

bool LoadPictureToCtl(const QString& file, QWidget* control, bool blank)
{
    if (!control)
        return false;
    QPixmap pic;
    if (!file.isEmpty() && QFileInfo(file).isFile()) {
        QImageReader reader(file);
        const QImage img = reader.read();
        if (img.isNull())
            return false;
        pic = QPixmap::fromImage(img);
    } else if (!blank) {
        return false;
    }
    if (auto* label = qobject_cast<QLabel*>(control)) {
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        label->setPixmap(pic);
    } else if (auto* button = qobject_cast<QAbstractButton*>(control)) {
        button->setIcon(QIcon(pic));
    } else if (pic.isNull()) {
        SetBoxPicture(control, pic);
    } else {
        setLoadedPicture(control, pic);
    }
    return true;
}

void InstallPictureLoader()
{
    gLoadPictureToCtl = [](const QString& file, QObject* target, bool blank) {
        return LoadPictureToCtl(file, qobject_cast<QWidget*>(target), blank);
    };
}

bool CaptureFormPicture(QWidget* form, QWidget* box, const QString& file)
{
    if (!form || !box)
        return false;
    if (!EventProcessingStopped())
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    const QPixmap pic = form->grab();
    box->resize(pic.size() / pic.devicePixelRatio());
    SetBoxPicture(box, pic);
    if (file.isEmpty())
        return true;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    return pic.toImage().save(&buffer, "BMP") && SaveFileWhole(file, bytes, nullptr);
}

void StretchCopyPicture(const QWidget* source, QWidget* destination)
{
    if (!source || !destination)
        return;
    const QPixmap pic = const_cast<QWidget*>(source)->grab();
    SetBoxPicture(destination, scaledTo(pic, destination->size()));
}

} // namespace vt
