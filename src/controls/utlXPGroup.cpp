/*
 * A collapsible group panel: a title label sits over two full-width band pictures, and only one
 * band shows at a time, depending on whether the group is expanded. A left click released inside
 * the title or a band calls ExpandGroup, which swaps the bands and either snaps the panel to its
 * stored height or starts a 10 ms timer. While that timer runs it emits ExpandTick, and the host
 * steps the height itself. ReadProperties records the band and panel heights in twips before it
 * applies the stored settings, and ExpandGroup resizes to those recorded heights. Each persisted
 * setter emits PropertyChanged so the host can save its design.
 */
#include "controls/utlXPGroup.h"

#include "controls/PropertyBag.h"
#include "core/GeneralHelpers.h"
#include "core/Twips.h"
#include "core/mdlPicEffect.h"

#include <QEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <limits>

namespace vt {

namespace {

constexpr int kBandTwips = 375; // the title band and both arrow pictures
constexpr int kTickMs = 10;
const QString kDefaultCaption = QStringLiteral("分组名称");
constexpr int32_t kBagBackColor = int32_t(0x8000000Fu);
constexpr int32_t kBagForeColor = int32_t(0x80000012u);

// Rounds to the nearest twip, then clamps to the int16 range. For example, 40000.4 becomes 32767
// instead of wrapping around.
int16_t Twips16(double twips)
{
    return int16_t(std::clamp<qint64>(Nearest(twips), std::numeric_limits<int16_t>::min(),
                                      std::numeric_limits<int16_t>::max()));
}

QLabel* NewPicture(QWidget* parent, const char* name)
{
    // The parent owns the label. Scaled contents stretch the band picture to whatever width
    // resizeEvent gives the label.
    auto* l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setScaledContents(true);
    l->move(0, 0);
    return l;
}

} // namespace

QImage utlXPGroup::BandPicture(bool arrowUp)
{
    // 185 by 25 pixels: white shading to light blue, rounded top corners and
    // a round button with a double chevron near the right end.
    QImage img(185, 25, QImage::Format_RGB888);
    // The left half stays plain white. Only x 92 to 184 gets the gradient toward light blue.
    img.fill(Qt::white);
    QPainter p(&img);
    QLinearGradient shade(92, 0, 184, 0);
    shade.setColorAt(0, Qt::white);
    shade.setColorAt(1, QColor(198, 211, 247));
    p.fillRect(QRect(92, 0, 93, 25), shade);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath edge;
    // Coordinates sit on half pixels so the one-pixel antialiased outline lands on whole pixels
    // and stays sharp.
    edge.moveTo(0.5, 24.5);
    edge.lineTo(0.5, 4.5);
    edge.quadTo(0.5, 0.5, 4.5, 0.5);
    edge.lineTo(180.5, 0.5);
    edge.quadTo(184.5, 0.5, 184.5, 4.5);
    edge.lineTo(184.5, 24.5);
    p.setPen(QColor(113, 144, 224));
    p.drawPath(edge);
    const QPointF centre(170.5, 12.5);
    p.setPen(QColor(198, 211, 247).darker(115));
    p.setBrush(Qt::white);
    p.drawEllipse(centre, 8.5, 8.5);
    QPen chevron(QColor(0, 60, 165), 1.6);
    chevron.setCapStyle(Qt::RoundCap);
    chevron.setJoinStyle(Qt::RoundJoin);
    p.setPen(chevron);
    p.setBrush(Qt::NoBrush);
    // dir flips the chevrons: -1 points them up. For arrowUp, the offsets -2.5 and 1.5 give centre
    // lines at y 15 and 11, and each apex is 1.75 pixels above its end points.
    const double dir = arrowUp ? -1 : 1;
    for (double off : {-2.5, 1.5}) {
        const double y = centre.y() + off * dir;
        const QPointF pts[3] = {{centre.x() - 3.5, y - 1.75 * dir},
                                {centre.x(), y + 1.75 * dir},
                                {centre.x() + 3.5, y - 1.75 * dir}};
        p.drawPolyline(pts, 3);
    }
    return img;
}

utlXPGroup::utlXPGroup(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("utlXPGroup"));
    imgUp_ = NewPicture(this, "imgUp");
    imgDown_ = NewPicture(this, "imgDown");
    // The names cross over. picDown_ holds the upward chevrons and is shown by imgUp_, which is
    // visible while expanded. picUp_ holds the downward chevrons and is shown by imgDown_, which
    // is visible while collapsed.
    picDown_ = BandPicture(true);
    picUp_ = BandPicture(false);
    imgUp_->setPixmap(QPixmap::fromImage(picDown_));
    imgDown_->setPixmap(QPixmap::fromImage(picUp_));
    labTitle_ = new QLabel(this);
    labTitle_->setObjectName(QStringLiteral("labTitle"));
    labTitle_->setAttribute(Qt::WA_TranslucentBackground);
    labTitle_->setText(kDefaultCaption);
    labTitle_->adjustSize();
    labTitle_->move(TwipsToPx(97), TwipsToPx(97));
    // Keeps the title above both band labels, so clicks on its area reach the title rather than a
    // band.
    labTitle_->raise();
    // The filter lets the panel see mouse releases on its children without subclassing QLabel.
    for (QLabel* l : {labTitle_, imgUp_, imgDown_})
        l->installEventFilter(this);
    timer1_.setInterval(kTickMs);
    connect(&timer1_, &QTimer::timeout, this, &utlXPGroup::Timer1Tick);
    // The panel must be resized first, because the bands take their width from width() on the next
    // line.
    resize(TwipsToPx(3000), TwipsToPx(2000));
    for (QLabel* img : {imgUp_, imgDown_})
        img->resize(width(), TwipsToPx(kBandTwips));
    applyBack();
}

void utlXPGroup::changed(const char* name) { emit PropertyChanged(QString::fromLatin1(name)); }

void utlXPGroup::setTimerEnabled(bool on)
{
    timerEnabled_ = on;
    // This starts or stops the tick at once. ExpandGroup also starts and stops the same timer,
    // whatever this flag says.
    if (on)
        timer1_.start();
    else
        timer1_.stop();
    changed("TimerEnabled");
}

void utlXPGroup::setForeColor(int32_t colour)
{
    foreColor_ = colour;
    QPalette pal = labTitle_->palette();
    pal.setColor(QPalette::WindowText, ColorFromVb(colour));
    labTitle_->setPalette(pal);
    changed("ForeColor");
}

QFont utlXPGroup::Font() const { return labTitle_->font(); }

void utlXPGroup::setFontValue(const QFont& font)
{
    labTitle_->setFont(font);
    labTitle_->adjustSize();
    changed("Font");
}

void utlXPGroup::setBorderStyle(int16_t style)
{
    borderStyle_ = style;
    labTitle_->setFrameShape(style != 0 ? QFrame::Box : QFrame::NoFrame);
    labTitle_->adjustSize();
    changed("BorderStyle");
}

QString utlXPGroup::Caption() const { return labTitle_->text(); }

void utlXPGroup::setCaption(const QString& caption)
{
    labTitle_->setText(caption);
    labTitle_->adjustSize();
    changed("Caption");
}

void utlXPGroup::setExpandStep(int32_t step)
{
    expandStep_ = step;
    changed("ExpandStep");
}

void utlXPGroup::applyBack()
{
    QPalette pal = palette();
    pal.setColor(QPalette::Window, ColorFromVb(backColor_));
    setPalette(pal);
    setAutoFillBackground(backStyle_ != 0);
}

void utlXPGroup::setBackColor(int32_t colour)
{
    backColor_ = colour;
    applyBack();
    changed("BackColor");
}

void utlXPGroup::setBackStyle(int16_t style)
{
    backStyle_ = style;
    applyBack();
    changed("BackStyle");
}

void utlXPGroup::setPicUp(const QImage& picture)
{
    picUp_ = picture;
    imgDown_->setPixmap(QPixmap::fromImage(picture));
    changed("PicUp");
}

void utlXPGroup::setPicDown(const QImage& picture)
{
    picDown_ = picture;
    imgUp_->setPixmap(QPixmap::fromImage(picture));
    changed("PicDown");
}

void utlXPGroup::setExpand(bool on)
{
    expand_ = on;
    changed("Expand");
}

void utlXPGroup::setEnabledState(bool on)
{
    setEnabled(on);
    changed("Enabled");
}

void utlXPGroup::ExpandGroup(bool bExpand, bool StarTimer)
{
    imgUp_->setVisible(bExpand);
    imgDown_->setVisible(!bExpand);
    if (!StarTimer)
        resize(width(), TwipsToPx(int32_t(bExpand ? iniObjGroupHeight_ : iniImgUpDownHeight_)));
    setExpand(bExpand);
    // With the timer, the size is left unchanged. The host grows or shrinks the panel on each
    // ExpandTick.
    if (StarTimer)
        timer1_.start();
    else
        timer1_.stop();
}

void utlXPGroup::Timer1Tick() { emit ExpandTick(); }

void utlXPGroup::titleClicked()
{
    ExpandGroup(!expand_, true);
    emit ExpandChange();
}

bool utlXPGroup::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        auto* me = static_cast<QMouseEvent*>(event);
        auto* w = qobject_cast<QWidget*>(watched);
        // A release counts only for the left button and only inside the child it was pressed on,
        // so dragging off the child cancels the click.
        if (me->button() == Qt::LeftButton && w && w->rect().contains(me->position().toPoint())) {
            // The title toggles the state. The bands set it explicitly: the collapsed band expands
            // and the expanded band collapses.
            if (watched == labTitle_) {
                titleClicked();
            } else if (watched == imgDown_) {
                ExpandGroup(true, true);
                emit ExpandChange();
            } else if (watched == imgUp_) {
                ExpandGroup(false, true);
                emit ExpandChange();
            }
        }
    }
    // The event is never consumed, so the labels still get their own handling.
    return QWidget::eventFilter(watched, event);
}

void utlXPGroup::resizeEvent(QResizeEvent*)
{
    // The arrows span the band whatever the panel's width.
    if (width() != imgUp_->width())
        for (QLabel* img : {imgUp_, imgDown_})
            img->resize(width(), img->height());
}

int utlXPGroup::LeftTwips() const { return PxToTwips(x()); }

int utlXPGroup::TopTwips() const { return PxToTwips(y()); }

int utlXPGroup::WidthTwips() const { return PxToTwips(width()); }

int utlXPGroup::HeightTwips() const { return PxToTwips(height()); }

void utlXPGroup::MoveTwips(int left, int top, int width, int height)
{
    // Negative sizes become 0 pixels, so setGeometry never receives a negative width or height.
    setGeometry(TwipsToPx(left), TwipsToPx(top), std::max(0, TwipsToPx(width)),
                std::max(0, TwipsToPx(height)));
}

void utlXPGroup::ReadProperties(const PropertyBag& bag)
{
    // Both heights are taken as the panel stands before the bag applies, as the constructor or the
    // host sized it. ExpandGroup later uses them as its two targets.
    iniImgUpDownHeight_ = Twips16(PxToTwips(double(imgUp_->height())));
    iniObjGroupHeight_ = Twips16(PxToTwips(double(height())));
    // The title is centred in the band by its height before the stored font applies.
    const int at = (iniImgUpDownHeight_ - int(Nearest(PxToTwips(double(labTitle_->height()))))) / 2;
    labTitle_->move(TwipsToPx(at), TwipsToPx(at));

    timerEnabled_ = bag.Read("TimerEnabled", false).toBool();
    foreColor_ = int32_t(bag.Read("ForeColor", kBagForeColor).toLongLong());
    QPalette pal = labTitle_->palette();
    pal.setColor(QPalette::WindowText, ColorFromVb(foreColor_));
    labTitle_->setPalette(pal);
    // A font not found in the bag follows the parent's font, and WriteProperties compares with
    // that same ambient font.
    const QFont ambient = parentWidget() ? parentWidget()->font() : font();
    labTitle_->setFont(bag.Read("Font", QVariant::fromValue(ambient)).value<QFont>());
    borderStyle_ = int16_t(bag.Read("BorderStyle", 0).toInt());
    labTitle_->setFrameShape(borderStyle_ != 0 ? QFrame::Box : QFrame::NoFrame);
    labTitle_->setText(bag.Read("Caption", kDefaultCaption).toString());
    labTitle_->adjustSize();
    expandStep_ = bag.Read("ExpandStep", 30).toInt();
    backColor_ = int32_t(bag.Read("BackColor", kBagBackColor).toLongLong());
    backStyle_ = int16_t(bag.Read("BackStyle", 1).toInt());
    applyBack();
    // This stores the flag only. The visible band and the panel height are left as they are until
    // ExpandGroup runs.
    expand_ = bag.Read("Expand", 1).toBool();
    setEnabled(bag.Read("Enabled", true).toBool());
}

void utlXPGroup::WriteProperties(PropertyBag& bag) const
{
    bag.Write("TimerEnabled", timerEnabled_, false);
    bag.Write("ForeColor", foreColor_, kBagForeColor);
    const QFont ambient = parentWidget() ? parentWidget()->font() : font();
    bag.Write("Font", QVariant::fromValue(labTitle_->font()), QVariant::fromValue(ambient));
    bag.Write("BorderStyle", borderStyle_, 0);
    bag.Write("Caption", labTitle_->text(), kDefaultCaption);
    bag.Write("ExpandStep", expandStep_, 30);
    // AllowTimer is written as an empty string against a null default, not as a value of this
    // panel.
    bag.Write("AllowTimer", QString(), QVariant());
    bag.Write("BackColor", backColor_, kBagBackColor);
    bag.Write("BackStyle", backStyle_, 1);
    // A stored flag never equals the default of 1, so the state is always kept.
    bag.Write("Expand", expand_, QVariant());
    bag.Write("Enabled", isEnabled(), true);
}

} // namespace vt
