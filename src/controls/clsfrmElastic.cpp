/*
 * Makes a screen's layout scale with its size. Init walks the screen's controls through Collect
 * and keeps one Rec per control, in twips and fitted to int16_t, then resizes the screen.
 * FormResize walks the controls again and matches each Rec by index, so the order and set of
 * controls must stay as they were at Init. Each stored value that did not fit, or whose ratio is
 * unusable, is skipped, and the control keeps its current value.
 */
#include "controls/clsfrmElastic.h"

#include "core/GeneralHelpers.h"
#include "core/Twips.h"
#include "core/widgets/TextElement.h"

#include <QFrame>
#include <QGroupBox>
#include <QScreen>
#include <QStackedWidget>
#include <QTabWidget>
#include <QVariant>
#include <cmath>
#include <limits>

namespace vt {

namespace {

std::optional<int16_t> Fit16(double value)
{
    // Rounds to the nearest integer and rejects values that are not finite or fall outside -32768
    // to 32767: 12.6 gives 13, while 40000 gives nothing.
    const qint64 v = Nearest(value);
    if (!std::isfinite(value) || v < std::numeric_limits<int16_t>::min() ||
        v > std::numeric_limits<int16_t>::max())
        return std::nullopt;
    return int16_t(v);
}

bool IsLine(const QWidget* w)
{
    return w->property("X1").isValid() && w->property("Y1").isValid() && w->property("X2").isValid() &&
           w->property("Y2").isValid();
}

// Plain containers hold the screen's own controls; other widgets' children
// are their inner parts.
bool IsContainer(const QWidget* w)
{
    const QMetaObject* mo = w->metaObject();
    // The metaobject is compared exactly, so subclasses of QWidget or QFrame (a QLabel, for one)
    // are not searched, while group boxes, stacked widgets and tab widgets match their subclasses
    // as well.
    return mo == &QWidget::staticMetaObject || mo == &QFrame::staticMetaObject ||
           qobject_cast<const QGroupBox*>(w) || qobject_cast<const QStackedWidget*>(w) ||
           qobject_cast<const QTabWidget*>(w);
}

bool IsClientArea(const QWidget* w) { return w->property("ClientArea").toBool(); }

void Collect(QWidget* parent, QList<QWidget*>& out)
{
    for (QObject* o : parent->children()) {
        auto* w = qobject_cast<QWidget*>(o);
        // Separate windows are skipped; unnamed widgets and those named with the qt_ prefix are
        // not collected but are still searched when they are containers.
        if (!w || w->isWindow())
            continue;
        const QString name = w->objectName();
        if (!IsClientArea(w) && !name.isEmpty() && !name.startsWith(QLatin1String("qt_")))
            out << w;
        if (IsClientArea(w) || IsContainer(w))
            Collect(w, out);
    }
}

std::optional<double> Twips(const QVariant& v)
{
    bool ok = false;
    const double d = v.toDouble(&ok);
    // An absent property or one that does not convert to a number gives nothing.
    return v.isValid() && ok ? std::optional<double>(d) : std::nullopt;
}

QSize DisplayTwips(const QWidget* frm)
{
    const QScreen* screen = frm->screen();
    // Without a screen a display of 1024 by 768 pixels is assumed.
    const QSize px = screen ? screen->geometry().size() : QSize(1024, 768);
    return QSize(PxToTwips(px.width()), PxToTwips(px.height()));
}

} // namespace

QList<QWidget*> clsfrmElastic::Controls(QWidget* frm)
{
    QList<QWidget*> out;
    if (frm)
        Collect(frm, out);
    return out;
}

void clsfrmElastic::Init(QWidget* frm, std::optional<int> nWindState)
{
    if (!frm)
        return;
    const auto h = Fit16(PxToTwips(frm->height()));
    const auto w = Fit16(PxToTwips(frm->width()));
    // A screen too large for int16_t records nothing and leaves any earlier records in force.
    if (!h || !w)
        return;
    const QList<QWidget*> controls = Controls(frm);
    recFormHeight_ = *h;
    recFormWidth_ = *w;
    lastControlIndex_ = int(controls.size()) - 1;
    // initialised_ is set before the resize below, so a FormResize reached during that resize
    // already finds the records.
    initialised_ = true;
    recs_.assign(controls.size(), Rec{});
    for (int i = 0; i < controls.size(); ++i) {
        QWidget* c = controls[i];
        Rec& r = recs_[i];
        // A line's end points go into the same slots, Y1 and Y2 as top and height, X1 and X2 as
        // left and width, so FormResize scales the Y values vertically and the X values
        // horizontally.
        if (IsLine(c)) {
            auto get = [&](const char* name) {
                const auto v = Twips(c->property(name));
                return v ? Fit16(*v) : std::nullopt;
            };
            r.top = get("Y1");
            r.left = get("X1");
            r.height = get("Y2");
            r.width = get("X2");
            continue;
        }
        if (const auto* e = qobject_cast<const TextElement*>(c)) {
            // A text element's box already keeps twips, so its values are stored unconverted.
            const PicBox& b = e->box();
            r.top = Fit16(b.top());
            r.left = Fit16(b.left());
            r.height = Fit16(b.height());
            r.width = Fit16(b.width());
            // Only a positive point size is recorded; a font sized in pixels reports -1 and keeps
            // its size.
            if (b.font().pointSizeF() > 0)
                r.fontSize = Fit16(b.font().pointSizeF());
            continue;
        }
        r.top = Fit16(PxToTwips(c->y()));
        r.left = Fit16(PxToTwips(c->x()));
        r.height = Fit16(PxToTwips(c->height()));
        r.width = Fit16(PxToTwips(c->width()));
        if (c->font().pointSizeF() > 0)
            r.fontSize = Fit16(c->font().pointSizeF());
        if (const auto m = Twips(c->property("RightMargin")))
            r.rightMargin = Fit16(*m);
    }
    const QSize display = DisplayTwips(frm);
    if (frm->isMaximized() || nWindState) {
        frm->resize(TwipsToPx(display.width()), TwipsToPx(display.height()));
    } else {
        // A screen designed at 9690 by 7290 twips fills the display: on a 1280 by 1024 display
        // (19200 by 15360 twips) the width becomes 9690 * 19200 / 9690 = 19200 twips, 1280 pixels.
        const double height = PxToTwips(double(frm->height())) * display.height() / 7290.0;
        const double width = PxToTwips(double(frm->width())) * display.width() / 9690.0;
        frm->resize(TwipsToPx(width), TwipsToPx(height));
    }
    initialised_ = true;
}

void clsfrmElastic::FormResize(QWidget* frm)
{
    if (!frm || !initialised_)
        return;
    const bool updates = frm->updatesEnabled();
    // Painting is turned off while controls move, and the earlier state is restored at the end.
    frm->setUpdatesEnabled(false);
    // Never below half the recorded size.
    if (recFormHeight_ / 2.0 > PxToTwips(frm->height()))
        frm->resize(frm->width(), TwipsToPx(recFormHeight_ / 2.0));
    if (recFormWidth_ / 2.0 > PxToTwips(frm->width()))
        frm->resize(TwipsToPx(recFormWidth_ / 2.0), frm->height());
    // 400 twips of the height (title and borders of the design) are left out.
    const double vRatio = (recFormHeight_ - 400.0) / (PxToTwips(double(frm->height())) - 400.0);
    const double hRatio = double(recFormWidth_) / PxToTwips(double(frm->width()));
    // A height now of exactly 400 twips divides by zero; an infinite, NaN or zero ratio leaves
    // every value on that axis unchanged.
    const bool vOk = std::isfinite(vRatio) && vRatio != 0;
    const bool hOk = std::isfinite(hRatio) && hRatio != 0;
    auto scaled = [](std::optional<int16_t> rec, double ratio, bool ok) -> std::optional<int32_t> {
        if (!rec || !ok)
            return std::nullopt;
        return int32_t(std::floor(*rec / ratio));
    };

    const QList<QWidget*> controls = Controls(frm);
    // Both limits apply, so a control added since Init goes unscaled and a removed one leaves the
    // rest shifted by index.
    for (int i = 0; i <= lastControlIndex_ && i < controls.size(); ++i) {
        QWidget* c = controls[i];
        const Rec& r = recs_[i];
        const auto top = scaled(r.top, vRatio, vOk);
        const auto left = scaled(r.left, hRatio, hOk);
        const auto height = scaled(r.height, vRatio, vOk);
        const auto width = scaled(r.width, hRatio, hOk);
        if (IsLine(c)) {
            if (top)
                c->setProperty("Y1", *top);
            if (left)
                c->setProperty("X1", *left);
            if (height)
                c->setProperty("Y2", *height);
            if (width)
                c->setProperty("X2", *width);
            continue;
        }
        // Font sizes follow the width only and stay even.
        std::optional<int> fontSize;
        // Font sizes follow the horizontal ratio and are rounded up to even, 9 becoming 10 and 10
        // staying 10; a result of zero or less is not applied.
        if (const auto f = scaled(r.fontSize, hRatio, hOk); f && *f + *f % 2 > 0)
            fontSize = *f + *f % 2;
        if (auto* e = qobject_cast<TextElement*>(c)) {
            PicBox& b = e->box();
            // Negative sizes are clamped to 0, and absent values keep the box's current ones.
            b.move(left ? *left : b.left(), top ? *top : b.top(), width ? std::max(0, *width) : b.width(),
                   height ? std::max(0, *height) : b.height());
            if (fontSize) {
                QFont font = b.font();
                font.setPointSize(*fontSize);
                b.setFont(font);
            }
            continue;
        }
        const QRect g = c->geometry();
        c->setGeometry(left ? TwipsToPx(*left) : g.x(), top ? TwipsToPx(*top) : g.y(),
                       width ? std::max(0, TwipsToPx(*width)) : g.width(),
                       height ? std::max(0, TwipsToPx(*height)) : g.height());
        if (fontSize) {
            QFont font = c->font();
            font.setPointSize(*fontSize);
            c->setFont(font);
        }
        // The right margin is scaled by the vertical ratio, and only while the control still has
        // the property.
        if (const auto m = scaled(r.rightMargin, vRatio, vOk); m && c->property("RightMargin").isValid())
            c->setProperty("RightMargin", *m);
    }
    frm->setUpdatesEnabled(updates);
}

} // namespace vt
