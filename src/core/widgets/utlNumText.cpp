/*
 * A numeric entry box made of a line edit and an up-down control on a framed back panel, kept in
 * step so the held value, the text and the spinner agree. Typing is vetted key by key in the event
 * filter through keyAscii and acceptKey, then onTextChanged checks every change and onFocusOut
 * settles the range when focus leaves. Spinner changes arrive through onSpin, and property setters
 * go through setValue or setText. The updating_ flag marks changes the box makes itself, so the
 * change handlers skip them. Key and mouse events of the text part are re-emitted as the box's own
 * signals, with key codes, shift masks and twips positions.
 */
#include "core/widgets/utlNumText.h"

#include "core/FontNames.h"
#include "core/Twips.h"
#include "core/VbColor.h"
#include "core/widgets/NumberText.h"
#include "core/widgets/UpDown.h"

#include <QApplication>
#include <QClipboard>
#include <QFrame>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>

#include <algorithm>
#include <cmath>

namespace vt {

namespace {

// A bitmask with Shift 1, Ctrl 2 and Alt 4; Ctrl+Shift gives 3.
int shiftMask(Qt::KeyboardModifiers m)
{
    return ((m & Qt::ShiftModifier) ? 1 : 0) | ((m & Qt::ControlModifier) ? 2 : 0) |
           ((m & Qt::AltModifier) ? 4 : 0);
}

// Left 1, Right 2, Middle 4. Press and release pass the one button that changed, while a move
// passes every button held.
int mouseButtons(Qt::MouseButtons b)
{
    return ((b & Qt::LeftButton) ? 1 : 0) | ((b & Qt::RightButton) ? 2 : 0) | ((b & Qt::MiddleButton) ? 4 : 0);
}

// The platform's virtual-key number of a key, as hosts of the box test it.
int virtualKey(const QKeyEvent* e)
{
    const int k = e->key();
    if ((k >= Qt::Key_0 && k <= Qt::Key_9) || (k >= Qt::Key_A && k <= Qt::Key_Z))
        return (e->modifiers() & Qt::KeypadModifier) && k <= Qt::Key_9 ? 96 + (k - Qt::Key_0) : k;
    if (k >= Qt::Key_F1 && k <= Qt::Key_F24)
        return 112 + (k - Qt::Key_F1);
    switch (k) {
    case Qt::Key_Backspace: return 8;
    case Qt::Key_Tab: case Qt::Key_Backtab: return 9;
    case Qt::Key_Return: case Qt::Key_Enter: return 13;
    case Qt::Key_Shift: return 16;
    case Qt::Key_Control: return 17;
    case Qt::Key_Alt: return 18;
    case Qt::Key_Pause: return 19;
    case Qt::Key_CapsLock: return 20;
    case Qt::Key_Escape: return 27;
    case Qt::Key_Space: return 32;
    case Qt::Key_PageUp: return 33;
    case Qt::Key_PageDown: return 34;
    case Qt::Key_End: return 35;
    case Qt::Key_Home: return 36;
    case Qt::Key_Left: return 37;
    case Qt::Key_Up: return 38;
    case Qt::Key_Right: return 39;
    case Qt::Key_Down: return 40;
    case Qt::Key_Insert: return 45;
    case Qt::Key_Delete: return 46;
    case Qt::Key_Asterisk: return 106;
    case Qt::Key_Plus: return (e->modifiers() & Qt::KeypadModifier) ? 107 : 187;
    case Qt::Key_Minus: return (e->modifiers() & Qt::KeypadModifier) ? 109 : 189;
    case Qt::Key_Period: return (e->modifiers() & Qt::KeypadModifier) ? 110 : 190;
    case Qt::Key_Slash: return (e->modifiers() & Qt::KeypadModifier) ? 111 : 191;
    case Qt::Key_Equal: return 187;
    case Qt::Key_Comma: return 188;
    // Any other key falls back to the platform's native code (low 16 bits), or 0 when there is
    // none. The filter swallows a key whose code is 0.
    default: return e->nativeVirtualKey() ? static_cast<int>(e->nativeVirtualKey()) & 0xffff : 0;
    }
}

// Gives the text as it would read after typing at the caret, replacing any selection. With caret 2
// in "123", typing "5" gives "1253"; with "23" selected, "-" gives "1-".
QString wouldBe(const QLineEdit* t, const QString& typed)
{
    const QString s = t->text();
    int start = t->cursorPosition();
    int len = 0;
    if (t->hasSelectedText()) {
        start = t->selectionStart();
        len = static_cast<int>(t->selectedText().size());
    }
    return s.left(start) + typed + s.mid(start + len);
}

bool signsLead(const QString& s)
{
    const qsizetype plus = s.indexOf(QLatin1Char('+'));
    const qsizetype minus = s.indexOf(QLatin1Char('-'));
    // True when each sign is absent (-1) or first (0): "-5" passes, while "5-" and "+-5" fail.
    return plus <= 0 && minus <= 0;
}

bool wholeTextSelectedOrEmpty(const QLineEdit* t)
{
    // All of the text counts as selected when the selection is as long as the text.
    return t->text().isEmpty() || (t->hasSelectedText() && t->selectedText().size() == t->text().size());
}

} // namespace

utlNumText::utlNumText(QWidget* parent)
    : QWidget(parent), picBack_(new QFrame(this)), txtNum_(new QLineEdit(picBack_)), updNum_(new UpDown(picBack_))
{
    picBack_->setObjectName(QStringLiteral("picBack"));
    txtNum_->setObjectName(QStringLiteral("txtNum"));
    updNum_->setObjectName(QStringLiteral("updNum"));

    // The static initialiser runs InstallFontAliases once per process, when the first box is
    // built.
    static const bool aliases = (InstallFontAliases(), true);
    (void)aliases;
    QFont f(QStringLiteral("宋体"));
    f.setPointSizeF(10.5);
    txtNum_->setFont(f);
    txtNum_->setAlignment(Qt::AlignCenter);
    txtNum_->setText(QStringLiteral("0"));
    // Mouse tracking lets MouseMove be re-emitted while no button is held.
    txtNum_->setMouseTracking(true);
    // Every character must pass the key filter; an input method would bypass it.
    txtNum_->setAttribute(Qt::WA_InputMethodEnabled, false);
    txtNum_->installEventFilter(this);

    // A new box starts as a host form would load it with every default.
    updNum_->setMax(32767);
    updNum_->setMin(-32768);
    updNum_->resize(TwipsToPx(240), height());
    resize(TwipsToPx(930), TwipsToPx(330));
    applyFrames();

    connect(txtNum_, &QLineEdit::textChanged, this, &utlNumText::onTextChanged);
    connect(updNum_, &UpDown::Change, this, &utlNumText::onSpin);
    // Clicking an arrow selects the text and focuses the box, so the next digits typed replace the
    // value.
    connect(updNum_, &UpDown::arrowClicked, this, [this] {
        txtNum_->selectAll();
        txtNum_->setFocus(Qt::OtherFocusReason);
    });
    layoutParts();
}

// Min and Max are ordered here, so a Min set above Max still gives a valid range for std::clamp;
// Min 10 with Max 0 gives 0..10.
int utlNumText::lowBound() const { return std::min(updNum_->Min(), updNum_->Max()); }
int utlNumText::highBound() const { return std::max(updNum_->Min(), updNum_->Max()); }

void utlNumText::setTextGuarded(const QString& s)
{
    // Saves and restores the flag instead of clearing it, so it can run inside another guarded
    // change.
    const bool was = updating_;
    updating_ = true;
    txtNum_->setText(s);
    updating_ = was;
}

// ---- properties ---------------------------------------------------------

void utlNumText::setStyle(int v)
{
    style_ = v;
    layoutParts();
}

int utlNumText::BackColor() const { return ToVbColor(txtNum_->palette().color(QPalette::Base)); }

void utlNumText::setBackColor(int colour)
{
    QPalette p = txtNum_->palette();
    p.setColor(QPalette::Base, FromVbColor(colour));
    txtNum_->setPalette(p);
}

int utlNumText::ForeColor() const { return ToVbColor(txtNum_->palette().color(QPalette::Text)); }

void utlNumText::setForeColor(int colour)
{
    QPalette p = txtNum_->palette();
    p.setColor(QPalette::Text, FromVbColor(colour));
    txtNum_->setPalette(p);
}

void utlNumText::setEnabledState(bool on)
{
    txtNum_->setEnabled(on);
    setEnabled(on);
}

QFont utlNumText::Font() const { return txtNum_->font(); }
void utlNumText::setFontValue(const QFont& f) { txtNum_->setFont(f); }

void utlNumText::setBorderStyle(int v) { setLook(v, appearance_); }

int utlNumText::Alignment() const
{
    const Qt::Alignment a = txtNum_->alignment() & Qt::AlignHorizontal_Mask;
    // 1 for right-aligned, 2 for centred (AlignCenter includes AlignHCenter), and 0 for anything
    // else.
    return a & Qt::AlignRight ? 1 : a & Qt::AlignHCenter ? 2 : 0;
}

void utlNumText::setAlignment(int v)
{
    const bool was = updating_;
    updating_ = true;
    txtNum_->setAlignment(v == 1 ? Qt::AlignRight : v == 2 ? Qt::AlignCenter : Qt::AlignLeft);
    updating_ = was;
}

void utlNumText::setAppearance(int v) { setLook(borderStyle_, v); }

// Border and appearance are stored together because both frames and layout offsets depend on the
// pair.
void utlNumText::setLook(int border, int appearance)
{
    const bool was = updating_;
    updating_ = true;
    borderStyle_ = border;
    appearance_ = appearance;
    applyFrames();
    layoutParts();
    updating_ = was;
}

bool utlNumText::Locked() const { return txtNum_->isReadOnly(); }
void utlNumText::setLocked(bool v) { txtNum_->setReadOnly(v); }

void utlNumText::setMouseIcon(const QPixmap& p)
{
    mouseIcon_ = p;
    // A new icon takes effect at once only while the pointer is set to the custom value 99.
    if (mousePointer_ == 99)
        setMousePointer(99);
}

void utlNumText::setMousePointer(int v)
{
    mousePointer_ = v;
    switch (v) {
    case 1: txtNum_->setCursor(Qt::ArrowCursor); break;
    case 2: txtNum_->setCursor(Qt::CrossCursor); break;
    case 3: txtNum_->setCursor(Qt::IBeamCursor); break;
    case 11: txtNum_->setCursor(Qt::WaitCursor); break;
    case 99:
        if (!mouseIcon_.isNull())
            txtNum_->setCursor(QCursor(mouseIcon_));
        break;
    // Pointer codes not listed restore the text box's default cursor; 99 with no icon leaves the
    // current one in place.
    default: txtNum_->unsetCursor(); break;
    }
}

void utlNumText::setDecimalDigits(int v)
{
    // Values outside 0..15 are ignored; otherwise the held value is shown again with the new digit
    // count.
    if (v < 0 || v > 15)
        return;
    decimalDigits_ = v;
    setValue(value_);
}

void utlNumText::setValue(double v)
{
    v = std::clamp(v, static_cast<double>(lowBound()), static_cast<double>(highBound()));
    const QString text = NumberText::Format(v, decimalDigits_);
    // value_ is read back from the formatted text so it equals what is shown, rounded to
    // decimalDigits_. The spinner gets the same value rounded to a whole number.
    value_ = NumberText::Leading(text);
    updating_ = true;
    updNum_->setValue(NumberText::Format(v, 0).toInt());
    txtNum_->setText(text);
    updating_ = false;
    // Change is emitted on every call, even when the value is the same.
    emit Change();
}

QString utlNumText::Text() const { return txtNum_->text(); }

void utlNumText::setText(const QString& s)
{
    // Non-numeric text is ignored. With Max 100, "250" becomes "100" before it is formatted.
    if (!NumberText::IsNumeric(s))
        return;
    QString t = s;
    if (NumberText::Leading(t) > highBound())
        t = QString::number(highBound());
    if (NumberText::Leading(t) < lowBound())
        t = QString::number(lowBound());
    const QString text = NumberText::Format(NumberText::Leading(t), decimalDigits_);
    value_ = NumberText::Leading(text);
    updating_ = true;
    txtNum_->setText(text);
    updNum_->setValue(NumberText::Format(value_, 0).toInt());
    updating_ = false;
    emit Change();
}

int utlNumText::Max() const { return updNum_->Max(); }
void utlNumText::setMax(int v) { updNum_->setMax(v); }
int utlNumText::Min() const { return updNum_->Min(); }
void utlNumText::setMin(int v) { updNum_->setMin(v); }
int utlNumText::Increment() const { return updNum_->Increment(); }

void utlNumText::setIncrement(int v)
{
    // A negative increment is ignored.
    if (v >= 0)
        updNum_->setIncrement(v);
}

bool utlNumText::Wrap() const { return updNum_->Wrap(); }
void utlNumText::setWrap(bool v) { updNum_->setWrap(v); }

// ---- editing ------------------------------------------------------------

int utlNumText::keyAscii(const QKeyEvent* e)
{
    // The platform's copy, paste and cut shortcuts map to control codes 3, 22 and 24, whatever
    // keys they use.
    if (e->matches(QKeySequence::Copy))
        return 3;
    if (e->matches(QKeySequence::Paste))
        return 22;
    if (e->matches(QKeySequence::Cut))
        return 24;
    const int k = e->key();
    const Qt::KeyboardModifiers m = e->modifiers();
    // Ctrl+letter without Alt gives 1..26, so Ctrl+A gives 1 and Ctrl+V gives 22.
    if ((m & Qt::ControlModifier) && !(m & Qt::AltModifier) && k >= Qt::Key_A && k <= Qt::Key_Z)
        return k - Qt::Key_A + 1;
    switch (k) {
    case Qt::Key_Backspace: return 8;
    case Qt::Key_Return: case Qt::Key_Enter: return 13;
    case Qt::Key_Escape: return 27;
    default: break;
    }
    const QString t = e->text();
    // Other keys give their first typed character; no text or a control character gives 0, which
    // means no character.
    if (t.isEmpty() || t.at(0).unicode() < 32 || t.at(0).unicode() == 127)
        return 0;
    return t.at(0).unicode();
}

bool utlNumText::acceptKey(int ascii) const
{
    switch (ascii) {
    case 1: // Ctrl+A selects everything, so typing replaces the value
    case 3:
    case 8:
    case 24:
        return true;
    // A paste is judged on the whole resulting text: it must contain no exponent letter, it must
    // be numeric, it may have a '.' only when decimals are allowed, and its signs must come first.
    // So "1e3" is refused although it is numeric.
    case 22: {
        const QString clip = QGuiApplication::clipboard()->text();
        const QString s = wouldBe(txtNum_, clip);
        static const QString forbidden = QStringLiteral("dDeE");
        for (QChar c : forbidden) {
            if (s.contains(c))
                return false;
        }
        return NumberText::IsNumeric(s) && (decimalDigits_ > 0 || !s.contains(QLatin1Char('.'))) &&
               signsLead(s);
    }
    case '+':
    case '-':
        // A sign is free when the box is empty or fully selected, so a new number can start with
        // it; elsewhere the result must stay numeric with the sign first.
        if (wholeTextSelectedOrEmpty(txtNum_))
            return true;
        return NumberText::IsNumeric(wouldBe(txtNum_, QChar(ascii))) && signsLead(wouldBe(txtNum_, QChar(ascii)));
    case '.':
        return decimalDigits_ > 0 &&
               (wholeTextSelectedOrEmpty(txtNum_) || NumberText::IsNumeric(wouldBe(txtNum_, QChar(ascii))));
    default:
        // A digit is accepted only when the resulting text stays numeric; letters, spaces and
        // other characters are refused.
        if (ascii >= '0' && ascii <= '9')
            return NumberText::IsNumeric(wouldBe(txtNum_, QChar(ascii)));
        return false;
    }
}

void utlNumText::onTextChanged()
{
    if (updating_)
        return;
    updating_ = true;
    const int lo = lowBound();
    const int hi = highBound();
    const QString text = txtNum_->text();
    // An emptied box, or a small number still being typed ("7" of "75" with
    // a lowest value of 10), stays as typed: the lowest value applies on leaving.
    if (text.trimmed().isEmpty()) {
    } else if (NumberText::IsNumeric(text)) {
        const double n = NumberText::Leading(text);
        // Above the highest value, the text is replaced by the highest and selected, so the next
        // key overwrites it.
        if (n > hi) {
            txtNum_->setText(NumberText::Format(hi, decimalDigits_));
            txtNum_->selectAll();
        } else if (n < lo && n < 0) {
            txtNum_->setText(NumberText::Format(lo, decimalDigits_));
            txtNum_->selectAll();
        }
    } else {
        // A non-numeric text returns to the held value, selected.
        txtNum_->setText(NumberText::Format(value_, decimalDigits_));
        txtNum_->selectAll();
    }
    if (txtNum_->text().contains(QLatin1Char('+'))) {
        // Keep the caret where the typist left it, less the signs removed before it.
        const QString t = txtNum_->text();
        const int caret = txtNum_->cursorPosition();
        // Plus signs are stripped and the caret moves back by those before it: "+12" with the
        // caret at 3 becomes "12" with the caret at 2.
        const auto before = t.left(caret).count(QLatin1Char('+'));
        txtNum_->setText(QString(t).remove(QLatin1Char('+')));
        txtNum_->setCursorPosition(caret - static_cast<int>(before));
    }
    // The held value and spinner take the clamped number even while the text shows an under-range
    // entry: "7" with a lowest of 10 holds 10.
    const double n = std::clamp(NumberText::Leading(txtNum_->text()), double(lo), double(hi));
    value_ = NumberText::Leading(NumberText::Format(n, decimalDigits_));
    updNum_->setValue(NumberText::Format(n, 0).toInt());
    updating_ = false;
    emit Change();
}

void utlNumText::onSpin()
{
    if (updating_)
        return;
    updating_ = true;
    // The spinner's whole-number value becomes the held value, and the text is reformatted with
    // the decimal digits.
    value_ = updNum_->Value();
    txtNum_->setText(NumberText::Format(value_, decimalDigits_));
    updating_ = false;
    emit Change();
}

void utlNumText::onFocusOut()
{
    const bool was = updating_;
    updating_ = true;
    // The range check of what was typed: empty or below the lowest value shows the value held.
    const QString text = txtNum_->text();
    const double n = NumberText::Leading(text);
    txtNum_->setText(
        NumberText::Format(text.trimmed().isEmpty() || n < lowBound() ? value_ : n, decimalDigits_));
    txtNum_->selectAll();
    updating_ = was;
}

bool utlNumText::eventFilter(QObject* watched, QEvent* event)
{
    // Only the inner text box is filtered; any other object goes to the base class.
    if (watched != txtNum_)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::KeyPress: {
        auto* e = static_cast<QKeyEvent*>(event);
        int code = virtualKey(e);
        int shift = shiftMask(e->modifiers());
        // KeyDown goes out for every key before it is judged; keys with code 0 are then swallowed.
        emit KeyDown(code, shift);
        if (code == 0)
            return true;
        const int ascii = keyAscii(e);
        // Keys with no character, such as arrows, Delete and Home, go straight to the text box.
        if (ascii == 0)
            return false; // caret moves, Delete and the like go to the text box
        const bool ok = acceptKey(ascii);
        // KeyPress is emitted with the character even when acceptKey refused it.
        emit KeyPress(ascii);
        // The text box leaves Enter and Escape alone, so they still reach
        // the dialog's default and cancel buttons.
        if (ascii == 13 || ascii == 27)
            return false;
        // Swallowing a refused key keeps it out of the text box.
        return !ok;
    }
    case QEvent::ShortcutOverride: {
        // Editing shortcuts of the text box must reach the filter as keys.
        auto* e = static_cast<QKeyEvent*>(event);
        const int ascii = keyAscii(e);
        // Accepting the override turns Ctrl+letter and the copy, paste and cut shortcuts into key
        // presses that reach this filter, so a paste can be vetted. Backspace, Enter and Escape
        // are left out.
        if (ascii > 0 && ascii < 32 && ascii != 8 && ascii != 13 && ascii != 27) {
            e->accept();
            return true;
        }
        return false;
    }
    case QEvent::KeyRelease: {
        auto* e = static_cast<QKeyEvent*>(event);
        int code = virtualKey(e);
        int shift = shiftMask(e->modifiers());
        emit KeyUp(code, shift);
        // KeyUp is emitted for every release; keys with code 0 are swallowed.
        return code == 0;
    }
    case QEvent::FocusOut:
        onFocusOut();
        // Returning false lets the text box lose focus as usual after the range check.
        return false;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove: {
        auto* e = static_cast<QMouseEvent*>(event);
        // Positions are in the text box's own coordinates, converted to twips.
        const float x = static_cast<float>(PxToTwips(e->position().x()));
        const float y = static_cast<float>(PxToTwips(e->position().y()));
        const int shift = shiftMask(e->modifiers());
        if (event->type() == QEvent::MouseButtonPress) {
            emit MouseDown(mouseButtons(e->button()), shift, x, y);
        } else if (event->type() == QEvent::MouseButtonRelease) {
            emit MouseUp(mouseButtons(e->button()), shift, x, y);
            // Click needs a left-button release inside the text box, so dragging out and releasing
            // does not count.
            if (e->button() == Qt::LeftButton && txtNum_->rect().contains(e->position().toPoint()))
                emit Click();
        } else {
            emit MouseMove(mouseButtons(e->buttons()), shift, x, y);
        }
        return false;
    }
    case QEvent::MouseButtonDblClick:
        emit DblClick();
        return false;
    default:
        return false;
    }
}

// ---- layout -------------------------------------------------------------

void utlNumText::applyFrames()
{
    // Border style 1 draws the back's frame: a sunken styled panel for appearance 1, otherwise a
    // plain box.
    if (borderStyle_ == 1)
        picBack_->setFrameStyle(appearance_ == 1 ? (QFrame::StyledPanel | QFrame::Sunken)
                                                 : (QFrame::Box | QFrame::Plain));
    else
        picBack_->setFrameStyle(QFrame::NoFrame);
    // The text box's own border is tucked under the back's by the layout.
    txtNum_->setFrame(borderStyle_ == 1);
}

void utlNumText::layoutParts()
{
    const double W = PxToTwips(width());
    const double H = PxToTwips(height());
    // The back panel always fills the whole widget.
    picBack_->setGeometry(0, 0, width(), height());
    if (style_ == 0)
        updNum_->show();
    else if (style_ == 1)
        updNum_->hide();
    else
        return;
    const double S = PxToTwips(updNum_->width());
    const double inner = PxToTwips(picBack_->contentsRect().height());
    // Sizes are converted to pixels and clamped at 0, so a very small box cannot give negative
    // sizes.
    auto place = [](QWidget* w, double l, double t, double wd, double ht) {
        w->setGeometry(TwipsToPx(l), TwipsToPx(t), std::max(0, TwipsToPx(wd)), std::max(0, TwipsToPx(ht)));
    };
    auto placeSpin = [this](double l, double t, double ht) {
        // The spinner keeps its own width; only its position and height follow the layout.
        updNum_->setGeometry(TwipsToPx(l), TwipsToPx(t), updNum_->width(), std::max(0, TwipsToPx(ht)));
    };
    const bool spin = style_ == 0;
    const double textW = spin ? W - S : W;
    if (appearance_ == 0 && borderStyle_ == 0) {
        place(txtNum_, 0, 0, textW, H);
        if (spin)
            placeSpin(PxToTwips(txtNum_->width()), 0, H);
    } else if (appearance_ == 0 && borderStyle_ == 1) {
        // With a flat border, the text box sits 15 twips outside the back on each side (30 wider).
        // The spinner is then set 30 twips left, 30 up and 30 taller.
        place(txtNum_, -15, -15, textW + 30, H);
        if (spin)
            placeSpin(PxToTwips(txtNum_->width()) - 30, -30, H + 30);
    } else if (appearance_ == 1 && borderStyle_ == 0) {
        place(txtNum_, 0, 0, textW, H);
        if (spin)
            placeSpin(PxToTwips(txtNum_->width()), 0, H);
    } else if (appearance_ == 1 && borderStyle_ == 1) {
        // With a 3D border, the text box starts 30 twips up and left. The spinner sits 45 twips
        // left of its right edge and is as tall as the back's inside.
        place(txtNum_, -30, -30, spin ? W - S - 15 : W, H);
        if (spin)
            placeSpin(PxToTwips(txtNum_->width()) - 45, 0, inner);
    }
}

// Layout depends on the widget's size and the frame's contents rectangle, so it is redone on each
// resize and show.
void utlNumText::resizeEvent(QResizeEvent*) { layoutParts(); }

void utlNumText::showEvent(QShowEvent*) { layoutParts(); }

} // namespace vt
