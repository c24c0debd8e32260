/*
 * Lets the designer move and resize a selected control on a container, with eight grab handles and
 * a rubber band. Init creates the handles and a mouse-transparent overlay that paints grid dots
 * and the band inverted over what lies beneath, and filters mouse events on the container and the
 * handles. DragBegin, or a left press on a handle, starts an action: the container grabs the
 * mouse, each move snaps the band to the grid and emits PointChange with false, and the release
 * applies clamped bounds and emits PointChange with true. Control rectangles are handled in twips,
 * while the band and grid are in container pixels. DrawBand toggles the band, so its calls come in
 * erase/draw pairs.
 */
#include "templates/clsHandle.h"

#include "core/Twips.h"
#include "core/widgets/TextElement.h"

#include <QCursor>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPalette>
#include <algorithm>
#include <cmath>

namespace vt {

namespace {

constexpr double kTw = kTwipsPerPixel;
constexpr int kHandlePx = 7;

// std::nearbyint uses the current rounding mode, half to even by default.
double Rnd(double v) { return std::nearbyint(v); }

class HandleBox : public QWidget {
public:
    explicit HandleBox(QWidget* parent) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), palette().color(QPalette::Highlight));
        p.setPen(Qt::white);
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
};

// The outline of a band, two pixels wide, as a region to repaint.
QRegion Outline(const QRectF& r)
{
    // The rectangle is widened by one pixel on every side, minus an interior shrunk by four, so
    // only a thin ring around the band repaints.
    const QRect o = r.toRect().adjusted(-1, -1, 2, 2);
    return QRegion(o).subtracted(QRegion(o.adjusted(4, 4, -4, -4)));
}

} // namespace

// Paints the grid dots and the band inverted over whatever lies under them.
class HandleOverlay : public QWidget {
public:
    HandleOverlay(clsHandle* owner, QWidget* parent) : QWidget(parent), owner_(owner)
    {
        setObjectName(QStringLiteral("handleOverlay"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPainter p(this);
        // Inverting the destination makes the dots and band visible on any background without
        // storing what they cover.
        p.setCompositionMode(QPainter::RasterOp_NotDestination);
        if (owner_->gridShown_) {
            const QRect clip = event->rect();
            const double sx = owner_->stepX_, sy = owner_->stepY_;
            QPolygon dots;
            // Dots start at the first grid multiple inside the damaged rectangle, so a partial
            // repaint lines up with the full grid.
            const double x0 = std::ceil(clip.left() / sx) * sx;
            const double y0 = std::ceil(clip.top() / sy) * sy;
            for (double x = x0; x <= clip.right(); x += sx)
                for (double y = y0; y <= clip.bottom(); y += sy)
                    dots << QPoint(int(Rnd(x)), int(Rnd(y)));
            p.drawPoints(dots);
        }
        if (owner_->drawn_) {
            p.setPen(QPen(Qt::black, 2));
            p.setBrush(Qt::NoBrush);
            const QRectF& b = *owner_->drawn_;
            p.drawRect(QRectF(b.left() + 1, b.top() + 1, b.width() - 1, b.height() - 1));
        }
    }

private:
    clsHandle* owner_;
};

clsHandle::clsHandle(QObject* parent) : QObject(parent) {}

clsHandle::~clsHandle()
{
    // A grab the container still holds is released, so the mouse is not left captured.
    if (container_ && container_->mouseGrabber() == container_)
        container_->releaseMouse();
}

// Returns the rectangle in twips. A TextElement's box is already in twips, while a widget's pixel
// geometry is scaled by kTw.
QRectF clsHandle::CtlRect(const QWidget* ctl)
{
    if (const auto* e = qobject_cast<const TextElement*>(ctl))
        return QRectF(e->box().left(), e->box().top(), e->box().width(), e->box().height());
    const QRect g = ctl->geometry();
    return QRectF(g.x() * kTw, g.y() * kTw, g.width() * kTw, g.height() * kTw);
}

// The inverse of CtlRect: a TextElement's box takes rounded twips, while a widget takes pixels
// rounded from twips.
void clsHandle::SetCtlRect(QWidget* ctl, double l, double t, double w, double h)
{
    if (auto* e = qobject_cast<TextElement*>(ctl)) {
        e->box().move(int(Rnd(l)), int(Rnd(t)), int(Rnd(w)), int(Rnd(h)));
        return;
    }
    ctl->setGeometry(int(Rnd(l / kTw)), int(Rnd(t / kTw)), int(Rnd(w / kTw)), int(Rnd(h / kTw)));
}

bool clsHandle::Init(QWidget* objBack)
{
    // A null container returns false and changes nothing.
    if (!objBack)
        return false;
    container_ = objBack;
    // Handles run clockwise from top-left: 0 corner, 1 top, 2 corner, 3 right, 4 corner, 5 bottom,
    // 6 corner, 7 left. TrackBand and ShowHandles use the same numbering.
    static const Qt::CursorShape shapes[8] = {Qt::SizeFDiagCursor, Qt::SizeVerCursor,   Qt::SizeBDiagCursor,
                                              Qt::SizeHorCursor,   Qt::SizeFDiagCursor, Qt::SizeVerCursor,
                                              Qt::SizeBDiagCursor, Qt::SizeHorCursor};
    for (int i = 0; i < 8; ++i) {
        auto* h = new HandleBox(objBack);
        h->setObjectName(QStringLiteral("picHandle_%1").arg(i));
        h->resize(kHandlePx, kHandlePx);
        h->setCursor(shapes[i]);
        h->hide();
        h->installEventFilter(this);
        handles_[i] = h;
    }
    // The overlay is raised above the controls. WA_TransparentForMouseEvents lets presses still
    // reach them.
    overlay_ = new HandleOverlay(this, objBack);
    overlay_->setGeometry(objBack->rect());
    overlay_->raise();
    overlay_->show();
    objBack->installEventFilter(this);
    ShowHandles(false);
    return true;
}

void clsHandle::SetDesignMode(bool on)
{
    // Leaving design mode ends any action and drops the selection; entering it only sets the flag.
    if (designMode_ && !on) {
        EndAction();
        select_ = nullptr;
        ShowHandles(false);
    }
    designMode_ = on;
}

void clsHandle::DragBegin(QWidget* ctl, const QPointF& pos)
{
    if (!designMode_ || !ctl || !container_)
        return;
    action_ = 1;
    select_ = ctl;
    BeginAction(pos);
}

void clsHandle::SizeBegin(int handleIndex, const QPointF& pos)
{
    // Resizing needs an existing selection but does not check design mode.
    if (!select_ || handleIndex < 0 || handleIndex > 7)
        return;
    action_ = 2;
    handleIndex_ = handleIndex;
    BeginAction(pos);
}

void clsHandle::BeginAction(const QPointF& pos)
{
    startPt_ = pos;
    ShowHandles(false);
    const QRectF r = CtlRect(select_);
    // The band is in container pixels. Left and top are rounded; right and bottom add the
    // unrounded width and height.
    band_[0] = Rnd(r.left() / kTw);
    band_[1] = Rnd(r.top() / kTw);
    band_[2] = band_[0] + r.width() / kTw;
    band_[3] = band_[1] + r.height() / kTw;
    DrawBand(QRectF(QPointF(band_[0], band_[1]), QPointF(Rnd(band_[2]), Rnd(band_[3]))));
    // the pressed box took the mouse; the rest of the action belongs to the container
    if (QWidget* g = QWidget::mouseGrabber())
        g->releaseMouse();
    if (container_->isVisible())
        container_->grabMouse();
    ConfineCursor();
}

void clsHandle::ConfineCursor()
{
    if (!container_)
        return;
    // The platform has no cursor clip: the rectangle is kept here and every
    // move of the action brings the cursor back into it.
    clip_ = QRect(container_->mapToGlobal(QPoint(0, 0)), container_->size());
}

// A cursor outside the rectangle is moved back onto its nearest edge, and the local position of
// that edge point is returned. For example, with the container at global x 100 to 299 and the
// cursor at 305, the cursor is set to 299 and local x 199 is returned.
QPointF clsHandle::Confined(const QPointF& pos, const QPointF& globalPos)
{
    if (!clip_ || !container_ || clip_->isEmpty())
        return pos;
    const QPoint g(int(std::floor(globalPos.x())), int(std::floor(globalPos.y())));
    const QPoint inside(std::clamp(g.x(), clip_->left(), clip_->right()),
                        std::clamp(g.y(), clip_->top(), clip_->bottom()));
    if (inside == g)
        return pos;
    QCursor::setPos(container_->screen(), inside);
    return container_->mapFromGlobal(QPointF(inside));
}

void clsHandle::TrackBand(const QPointF& pos)
{
    if (action_ == 0 || !select_)
        return;
    // The previous band is erased first. The new band is rebuilt from the control's unchanged
    // rectangle plus the whole-pixel offset from the start point, so offsets do not accumulate.
    DrawBand(QRectF(QPointF(Rnd(band_[0]), Rnd(band_[1])), QPointF(Rnd(band_[2]), Rnd(band_[3]))));
    const double dx = Rnd(pos.x()) - Rnd(startPt_.x());
    const double dy = Rnd(pos.y()) - Rnd(startPt_.y());
    const QRectF r = CtlRect(select_);
    double l = Rnd(r.left() / kTw), t = Rnd(r.top() / kTw), rr, b;
    // Moving shifts both corners and keeps the size; resizing shifts only the edges named by the
    // handle. Edges may cross each other, and ordered() straightens the rectangle later.
    if (action_ == 1) {
        l += dx;
        t += dy;
        rr = l + r.width() / kTw;
        b = t + r.height() / kTw;
    } else {
        rr = Rnd((r.left() + r.width()) / kTw);
        b = Rnd((r.top() + r.height()) / kTw);
        switch (handleIndex_) {
        case 0:
            l += dx;
            t += dy;
            break;
        case 1:
            t += dy;
            break;
        case 2:
            t += dy;
            rr += dx;
            break;
        case 3:
            rr += dx;
            break;
        case 4:
            rr += dx;
            b += dy;
            break;
        case 5:
            b += dy;
            break;
        case 6:
            l += dx;
            b += dy;
            break;
        default:
            l += dx;
            break;
        }
    }
    const QPointF tl = SnapPoint(QPointF(l, t));
    const QPointF br = SnapPoint(QPointF(rr, b));
    band_[0] = tl.x();
    band_[1] = tl.y();
    band_[2] = br.x();
    band_[3] = br.y();
    DrawBand(QRectF(QPointF(Rnd(band_[0]), Rnd(band_[1])), QPointF(Rnd(band_[2]), Rnd(band_[3]))));
}

// Floors to the grid. For example, with a step of 8, x 21 gives floor(21 / 8) × 8 = 16.
QPointF clsHandle::SnapPoint(const QPointF& p) const
{
    const double x = Rnd(p.x()), y = Rnd(p.y());
    return QPointF(Rnd(std::floor(x / stepX_) * stepX_), Rnd(std::floor(y / stepY_) * stepY_));
}

QRectF clsHandle::ordered(const QRectF& r) const
{
    return QRectF(QPointF(std::min(r.left(), r.right()), std::min(r.top(), r.bottom())),
                  QPointF(std::max(r.left(), r.right()), std::max(r.top(), r.bottom())));
}

QRectF clsHandle::BandShown() const { return drawn_ ? ordered(*drawn_) : QRectF(); }

void clsHandle::DrawBand(const QRectF& band)
{
    // drawing the band again takes it away, as an inverted band is erased
    if (overlay_) {
        // PointChange is emitted with false on both erase and draw, carrying the passed band in
        // twips.
        if (drawn_) {
            overlay_->update(Outline(ordered(*drawn_)));
            drawn_.reset();
        } else {
            drawn_ = band;
            overlay_->update(Outline(ordered(band)));
        }
    }
    const QRectF o = ordered(band);
    emit PointChange(select_, float(o.left() * kTw), float(o.top() * kTw), float(o.width() * kTw),
                     float(o.height() * kTw), false);
}

void clsHandle::EndAction()
{
    // The band drawn by the last TrackBand is erased here. Bounds are applied and announced only
    // when they differ from the control's rectangle.
    if (action_ > 0 && select_) {
        const QRectF band(QPointF(Rnd(band_[0]), Rnd(band_[1])), QPointF(Rnd(band_[2]), Rnd(band_[3])));
        DrawBand(band);
        const QRectF o = ordered(band);
        const double l = o.left() * kTw, t = o.top() * kTw, w = o.width() * kTw, h = o.height() * kTw;
        if (CtlRect(select_) != QRectF(l, t, w, h)) {
            ApplyBounds(l, t, w, h);
            if (select_) {
                const QRectF r = CtlRect(select_);
                emit PointChange(select_, float(r.left()), float(r.top()), float(r.width()),
                                 float(r.height()), true);
            }
        }
    }
    // Handles come back only if an action was running. A release with no action, or ClearSelect,
    // hides them.
    ShowHandles(action_ > 0);
    action_ = 0;
    clip_.reset();
    if (container_ && QWidget::mouseGrabber() == container_)
        container_->releaseMouse();
}

void clsHandle::ApplyBounds(double l, double t, double w, double h)
{
    if (!select_ || !container_)
        return;
    // The minimum size is the larger of the grid step and 10 pixels.
    const double minW = (stepX_ > 10 ? stepX_ : 10) * kTw;
    const double minH = (stepY_ > 10 ? stepY_ : 10) * kTw;
    if (w < minW)
        w = minW;
    if (h < minH)
        h = minH;
    const double sw = container_->width() * kTw, sh = container_->height() * kTw;
    // A control may hang off an edge but keeps at least the minimum size inside. For example, with
    // a 10-pixel minimum, a control 40 pixels wide may go left down to -30 pixels, and right up to
    // the container width minus 10.
    if (l < minW - w)
        l = minW - w;
    if (l > sw - minW)
        l = sw - minW;
    if (t < minH - h)
        t = minH - h;
    if (t > sh - minH)
        t = sh - minH;
    SetCtlRect(select_, l, t, w, h);
}

void clsHandle::ShowHandles(bool visible)
{
    if (select_ && visible) {
        // Positions are in twips: each handle is centred on a corner or mid-edge, with a
        // half-pixel inset at the outer edges.
        const double hw = std::floor(Rnd(kHandlePx * kTw) / 2), hh = hw;
        const double ox = 0.5 * kTw, oy = 0.5 * kTw;
        const QRectF r = CtlRect(select_);
        const double L = r.left(), T = r.top(), W = r.width(), H = r.height();
        const QPointF at[8] = {{L - hw + ox, T - hh + oy},         {L + W / 2 - hw, T - hh + oy},
                               {L + W - hw - ox, T - hh + oy},     {L + W - hw - ox, T + H / 2 - hh},
                               {L + W - hw - ox, T + H - hh - oy}, {L + W / 2 - hw, T + H - hh - oy},
                               {L - hw + ox, T + H - hh - oy},     {L - hw + ox, T + H / 2 - hh}};
        for (int i : {0, 4, 1, 5, 2, 6, 3, 7})
            handles_[i]->move(int(Rnd(at[i].x() / kTw)), int(Rnd(at[i].y() / kTw)));
    }
    for (QWidget* h : handles_) {
        if (!h)
            continue;
        // Handles are visible only while something is selected.
        h->setVisible(visible && select_);
        if (h->isVisible())
            h->raise();
    }
    // The overlay is raised last, so the band and grid draw over the handles.
    if (overlay_)
        overlay_->raise();
}

void clsHandle::DrawGrid()
{
    // The grid needs steps above 1 and an overlay; otherwise the call does nothing.
    if (stepX_ <= 1 || stepY_ <= 1 || !overlay_)
        return;
    gridShown_ = true;
    overlay_->update();
}

void clsHandle::ClearGrid()
{
    gridShown_ = false;
    if (overlay_)
        overlay_->update();
}

void clsHandle::MoveCtl(double left, std::optional<double> top, std::optional<double> width,
                        std::optional<double> height)
{
    if (!select_)
        return;
    const QRectF r = CtlRect(select_);
    // Omitted values keep the control's current ones. Left is always taken from the argument.
    const double t = top.value_or(r.top()), w = width.value_or(r.width()), h = height.value_or(r.height());
    if (r == QRectF(left, t, w, h))
        return;
    ApplyBounds(left, t, w, h);
    if (select_) {
        const QRectF n = CtlRect(select_);
        emit PointChange(select_, float(n.left()), float(n.top()), float(n.width()), float(n.height()), true);
    }
    ShowHandles(true);
}

void clsHandle::ClearSelect()
{
    EndAction();
    select_ = nullptr;
    ShowHandles(false);
}

bool clsHandle::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (watched == container_) {
        if (type == QEvent::Resize && overlay_)
            overlay_->setGeometry(container_->rect());
        // A press on the container's empty area clears the selection and is swallowed. Presses on
        // child controls are not seen by this filter.
        if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick) {
            ClearSelect();
            return true;
        }
        if (type == QEvent::MouseMove) {
            // Moves are taken only while an action is running; otherwise they pass on.
            if (action_ == 0)
                return false;
            const auto* me = static_cast<QMouseEvent*>(event);
            TrackBand(Confined(me->position(), me->globalPosition()));
            return true;
        }
        if (type == QEvent::MouseButtonRelease) {
            EndAction();
            return true;
        }
        return false;
    }
    if (type == QEvent::MouseButtonPress && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        for (int i = 0; i < 8; ++i)
            if (watched == handles_[i]) {
                auto* me = static_cast<QMouseEvent*>(event);
                // The press position is mapped into container coordinates, so it matches the
                // positions of the later container moves that TrackBand compares against it.
                SizeBegin(i, handles_[i]->mapTo(container_, me->position()));
                return true;
            }
    }
    return false;
}

} // namespace vt
