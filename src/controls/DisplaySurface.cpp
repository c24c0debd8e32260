/*
 * Implements the surface behind a display screen. It owns one persistent background image and the
 * info boxes, the chart and the result grid placed over it. syncBack resizes that image lazily,
 * before any read, keeping its content; colour and picture loads write into it, and RefreshBox and
 * RefreshChart hand copies of it to the children so they look transparent. Mouse moves on the
 * surface and on every watched child are reported through pointerMoved in surface coordinates.
 * ComposedImage redraws the background and the visible children into one picture.
 */
#include "controls/DisplaySurface.h"

#include "controls/utlChart.h"
#include "core/GeneralHelpers.h"
#include "core/SysPar.h"
#include "core/Twips.h"
#include "core/mdlIniFile.h"

#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QImageReader>
#include <QMouseEvent>
#include <QPainter>
#include <QTableWidget>

namespace vt {

namespace {

QImage NewBack(const QSize& size, int32_t colour)
{
    // Never smaller than 1 x 1, so the fill always has pixels to colour.
    QImage img(size.expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    img.fill(ColorFromVb(colour));
    return img;
}

} // namespace

void StyleDisplayBox(PicBox& box)
{
    QFont f(QStringLiteral("宋体"));
    f.setPointSizeF(24);
    f.setBold(true);
    box.setFont(f);
    box.setForeColor(int32_t(0x80000008)); // the system window-text colour
    box.setBackColor(0xFF0000);
    box.move(90, 0, 11685, 1170);
}

DisplaySurface::DisplaySurface(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("picBack"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    // Starts as a 1 x 1 image of the back colour; syncBack grows it to the real size.
    back_ = NewBack(QSize(1, 1), backColor_);

    chart_ = new utlChart(this);
    chart_->SetBorderStyle(0);
    chart_->hide();
    // Watched so that pointer moves over the chart are reported too.
    watch(chart_);

    grid_ = new QTableWidget(this);
    grid_->setObjectName(QStringLiteral("mshTable"));
    grid_->setGeometry(TwipsToPx(7155), TwipsToPx(3045), TwipsToPx(6345), TwipsToPx(1905));
    grid_->hide();

    // Box 0 must exist before any other, because later boxes copy it.
    SetBoxCount(1);
}

void DisplaySurface::watch(QWidget* w)
{
    w->setMouseTracking(true);
    w->installEventFilter(this);
}

void DisplaySurface::SetBoxCount(int count)
{
    while (boxes_.size() < count) {
        auto* e = new TextElement(this);
        const int i = int(boxes_.size());
        e->setObjectName(QStringLiteral("picInfo_%1").arg(i));
        e->hide();
        PicBox& b = e->box();
        // Only box 0 gets the fixed style; each later box copies box 0 as it stands at that
        // moment.
        if (i == 0) {
            StyleDisplayBox(b);
        } else {
            const PicBox& b0 = boxes_[0]->box();
            b.setFont(b0.font());
            b.setForeColor(b0.foreColor());
            b.setBackColor(b0.backColor());
            b.move(b0.left(), b0.top(), b0.width(), b0.height());
        }
        // New boxes follow the current border setting.
        e->setBorder(borders_);
        watch(e);
        boxes_.append(e);
    }
}

TextElement* DisplaySurface::Box(int i) const { return i >= 0 && i < boxes_.size() ? boxes_[i] : nullptr; }

PicBox* DisplaySurface::BoxPic(int i) const
{
    TextElement* e = Box(i);
    return e ? &e->box() : nullptr;
}

void DisplaySurface::SetBoxVisible(int i, bool on)
{
    if (TextElement* e = Box(i))
        e->setVisible(on);
}

bool DisplaySurface::BoxVisible(int i) const
{
    TextElement* e = Box(i);
    return e && !e->isHidden();
}

void DisplaySurface::RaiseBox(int i)
{
    if (TextElement* e = Box(i))
        e->raise();
}

int DisplaySurface::BoxAt(const QPoint& pos) const
{
    // childAt gives the front-most child under the point, so only a hit on a box widget itself is
    // found.
    QWidget* w = childAt(pos);
    for (int i = 0; i < boxes_.size(); ++i)
        if (boxes_[i] == w)
            return i;
    return -1;
}

void DisplaySurface::SetBoxBorders(bool on)
{
    borders_ = on;
    for (TextElement* e : boxes_)
        e->setBorder(on);
}

void DisplaySurface::SetBackColor(int32_t colour)
{
    backColor_ = colour;
    // The image is brought to the surface's size before the fill, so the whole current area gets
    // the colour and any picture is replaced.
    syncBack();
    back_.fill(ColorFromVb(colour));
    update();
}

bool DisplaySurface::LoadBackground(bool picture, const QString& colour, const QString& file)
{
    if (!picture) {
        const auto c = RoundInt32(LeadingNumber(colour));
        // Text with no usable number gives colour 0.
        SetBackColor(c ? *c : 0);
        return true;
    }
    QString path = file;
    if (path.isEmpty())
        return false;
    // A relative name is joined directly onto the vote pictures folder path.
    if (QDir::isRelativePath(path))
        path = gSysPath.VotePic + path;
    QImageReader reader(path);
    const QImage img = reader.read();
    if (img.isNull())
        return false;
    // Resized first, so the picture is stretched over the surface's current size, not a stale one.
    syncBack();
    QPainter p(&back_);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(back_.rect(), img);
    p.end();
    update();
    return true;
}

void DisplaySurface::RefreshBox(int i)
{
    TextElement* e = Box(i);
    if (!e)
        return;
    syncBack();
    // The box's place is kept in twips and converted to pixels; its inner size is already in
    // pixels. An empty rectangle gives the box a null picture.
    const QRect r(TwipsToPx(e->box().left()), TwipsToPx(e->box().top()), e->box().scaleWidth(),
                  e->box().scaleHeight());
    e->box().setPicture(r.isEmpty() ? QImage() : back_.copy(r));
}

void DisplaySurface::RefreshChart()
{
    const QRect r = chart_->geometry();
    // An empty chart keeps whatever background it had.
    if (r.isEmpty())
        return;
    syncBack();
    chart_->SetBackPicture(back_.copy(r));
}

void DisplaySurface::IniScale()
{
    // A surface exactly 15360 twips wide gets an x scale of 1.0.
    sx_ = float(PxToTwips(width())) / float(kDesignWidthTwips);
    sy_ = float(PxToTwips(height())) / float(kDesignHeightTwips);
}

QImage DisplaySurface::ComposedImage() const
{
    syncBack();
    QImage out = back_.copy();
    QPainter p(&out);
    // children in their stacking order, the back-most first
    for (QObject* o : children()) {
        auto* w = qobject_cast<QWidget*>(o);
        if (!w || w->isHidden())
            continue;
        // Boxes and the chart are drawn from their own images; other children, such as the grid,
        // render themselves.
        if (auto* e = qobject_cast<TextElement*>(w))
            p.drawImage(e->pos(), e->box().image());
        else if (w == chart_)
            p.drawImage(chart_->pos(), chart_->Image());
        else
            w->render(&p, w->pos(), QRegion(), QWidget::DrawChildren);
    }
    return out;
}

void DisplaySurface::paintEvent(QPaintEvent*)
{
    syncBack();
    QPainter p(this);
    p.drawImage(0, 0, back_);
}

void DisplaySurface::syncBack() const
{
    // A zero-sized surface (one not yet laid out) keeps the old image, so a loaded picture is not
    // lost.
    if (back_.size() == size() || size().isEmpty())
        return;
    QImage img = NewBack(size(), backColor_);
    QPainter p(&img);
    // The old image is copied in at the top left, unscaled: shrinking crops it, and growing adds
    // area in the back colour.
    p.drawImage(0, 0, back_);
    p.end();
    back_ = img;
}

const QImage& DisplaySurface::BackImage() const
{
    syncBack();
    return back_;
}

void DisplaySurface::resizeEvent(QResizeEvent*) { syncBack(); }

void DisplaySurface::mouseMoveEvent(QMouseEvent* event)
{
    emit pointerMoved(int(event->position().y()));
    QWidget::mouseMoveEvent(event);
}

bool DisplaySurface::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseMove) {
        auto* w = static_cast<QWidget*>(watched);
        // The child's y offset is added, so the value is in surface pixels whatever widget the
        // pointer is over.
        emit pointerMoved(w->y() + int(static_cast<QMouseEvent*>(event)->position().y()));
    }
    // The event is only observed; it still reaches the child.
    return QWidget::eventFilter(watched, event);
}

} // namespace vt
