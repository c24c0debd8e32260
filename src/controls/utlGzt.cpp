/*
 * Builds the status control from two ShapeLight circles and two labels, all placed in twips
 * converted to pixels. The network status code picks the outer light's fill through Flash, and the
 * selection state picks the name label's colour. Setters that change persisted settings emit
 * PropertyChanged; ReadProperties and WriteProperties exchange FontSize, Enabled and BackColor
 * with a PropertyBag. A double click on the name label is seen by the control's event filter and
 * raised as NameDblClick.
 */
#include "controls/utlGzt.h"

#include "controls/PropertyBag.h"
#include "core/Twips.h"
#include "core/mdlPicEffect.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>

namespace vt {

namespace {

// The default BackColor for both reading and writing the property bag.
constexpr int32_t kBagBackColor = int32_t(0x80000000u);
const QColor kNameBlue(0, 0, 255);
const QColor kNameRed(255, 0, 0);

void SetTextColour(QLabel* l, const QColor& c)
{
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, c);
    l->setPalette(pal);
}

// Creates a child label at a position given in twips and sizes it to its text.
QLabel* NewLabel(QWidget* parent, const char* name, const QString& text, int leftTwips, int topTwips)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setAttribute(Qt::WA_TranslucentBackground);
    l->move(TwipsToPx(leftTwips), TwipsToPx(topTwips));
    // A size of its own keeps the label's text size when the control's font changes.
    QFont f = l->font();
    f.setPointSizeF(f.pointSizeF());
    l->setFont(f);
    l->adjustSize();
    return l;
}

} // namespace

ShapeLight::ShapeLight(QWidget* parent) : QWidget(parent), fill_(Qt::white), border_(Qt::black) {}

void ShapeLight::setFillColor(const QColor& c)
{
    fill_ = c;
    update();
}

void ShapeLight::setBorderColor(const QColor& c)
{
    border_ = c;
    update();
}

void ShapeLight::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(border_);
    p.setBrush(fill_);
    // The half-pixel inset keeps the antialiased one-pixel border inside the widget's rectangle.
    p.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}

utlGzt::utlGzt(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("utlGzt"));
    gztNetStatusLight_ = new ShapeLight(this);
    gztNetStatusLight_->setObjectName(QStringLiteral("gztNetStatusLight"));
    gztNetStatusLight_->setGeometry(TwipsToPx(60), TwipsToPx(120), TwipsToPx(255), TwipsToPx(255));
    lightShape_ = new ShapeLight(this);
    lightShape_->setObjectName(QStringLiteral("lightShape"));
    // The inner shape is given a white border.
    lightShape_->setGeometry(TwipsToPx(120), TwipsToPx(150), TwipsToPx(75), TwipsToPx(135));
    lightShape_->setBorderColor(Qt::white);
    lblGztName_ = NewLabel(this, "lblGztName", QStringLiteral("嘉宾台n"), 405, 165);
    SetTextColour(lblGztName_, kNameBlue);
    // The control watches the name label's events so it can catch double clicks on it.
    lblGztName_->installEventFilter(this);
    lblMsg_ = NewLabel(this, "lblMsg", QStringLiteral("运行信息"), 90, 495);
    SetTextColour(lblMsg_, QColor(0xFF, 0x80, 0x00));
    resize(TwipsToPx(1800), TwipsToPx(780));
    // fontSize_ starts from the widget's inherited font size.
    fontSize_ = float(font().pointSizeF());
    applyBack();

    netStatus_ = 0;
    // Status 0 with Flash shows the grey light from the start.
    setGztMsg(QStringLiteral("未连接..."));
    Flash();
}

void utlGzt::setNetStatus(int32_t status)
{
    if (status == netStatus_)
        return;
    netStatus_ = status;
    Flash();
}

QString utlGzt::GztName() const { return lblGztName_->text(); }

void utlGzt::setGztName(const QString& name)
{
    lblGztName_->setText(name);
    lblGztName_->adjustSize();
}

void utlGzt::setGztMsg(const QString& message)
{
    lblMsg_->setText(message);
    lblMsg_->adjustSize();
    // The message is also kept in gztMsg_, which GztMsg returns.
    gztMsg_ = message;
}

void utlGzt::Flash()
{
    switch (netStatus_) {
    case 0:
        gztNetStatusLight_->setFillColor(QColor(128, 128, 128));
        break;
    case 7:
        gztNetStatusLight_->setFillColor(QColor(0, 255, 0));
        break;
    case 9:
        gztNetStatusLight_->setFillColor(QColor(255, 0, 0));
        break;
    default: // other codes keep the colour shown
        break;
    }
}

QColor utlGzt::LightColor() const { return gztNetStatusLight_->FillColor(); }

void utlGzt::setGztSelected(bool selected)
{
    gztSelected_ = selected;
    SetTextColour(lblGztName_, selected ? kNameRed : kNameBlue);
    emit SelectChange(selected);
}

float utlGzt::FontSize() const { return fontSize_; }

void utlGzt::setFontSize(float size)
{
    // Qt fonts hold no size of 0 or less, so the control keeps the number itself.
    fontSize_ = size;
    if (size > 0) {
        QFont f = font();
        f.setPointSizeF(size);
        setFont(f);
        // Only the two labels take the new size; the lights are left as they are.
        for (QLabel* l : {lblGztName_, lblMsg_}) {
            QFont lf = l->font();
            lf.setPointSizeF(size);
            l->setFont(lf);
            l->adjustSize();
        }
    }
    emit PropertyChanged(QStringLiteral("FontSize"));
}

void utlGzt::setEnabledState(bool on)
{
    setEnabled(on);
    lblGztName_->setEnabled(on);
    emit PropertyChanged(QStringLiteral("Enabled"));
}

void utlGzt::applyBack()
{
    QPalette pal = palette();
    pal.setColor(QPalette::Window, ColorFromVb(backColor_));
    setPalette(pal);
    // The Window colour is painted only when auto-fill is on.
    setAutoFillBackground(true);
}

void utlGzt::setBackColor(int32_t colour)
{
    backColor_ = colour;
    applyBack();
    emit PropertyChanged(QStringLiteral("BackColor"));
}

bool utlGzt::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == lblGztName_ && event->type() == QEvent::MouseButtonDblClick)
        emit NameDblClick();
    // The event is passed on to the base filter and not consumed, so the label still gets the
    // double click.
    return QWidget::eventFilter(watched, event);
}

void utlGzt::ReadProperties(const PropertyBag& bag)
{
    // The control's font size is reset whatever the bag holds; the labels keep theirs.
    fontSize_ = 9;
    QFont f = font();
    f.setPointSizeF(9);
    setFont(f);
    // Missing keys fall back to the defaults given here.
    setEnabled(bag.Read("Enabled", true).toBool());
    // The value is read as 64-bit and cut to 32 bits, so a stored colour with the top bit set
    // comes back as a negative int32_t.
    backColor_ = int32_t(bag.Read("BackColor", kBagBackColor).toLongLong());
    applyBack();
}

void utlGzt::WriteProperties(PropertyBag& bag) const
{
    // Each key is written with the same default used when reading it back.
    bag.Write("FontSize", double(FontSize()), 0.0);
    bag.Write("Enabled", isEnabled(), true);
    bag.Write("BackColor", backColor_, kBagBackColor);
}

} // namespace vt
