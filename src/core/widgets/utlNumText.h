#pragma once
// The numeric input box: a one-line text box with an up-down button at its
// right edge. It takes only keys that can form a number, keeps the number
// between Min and Max (in either order), shows it with DecimalDigits
// decimals and tells its host of every change through Change.
#include <QCursor>
#include <QFont>
#include <QPixmap>
#include <QWidget>

class QFrame;
class QLineEdit;
class QKeyEvent;

namespace vt {

class UpDown;

class utlNumText : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int Style READ Style WRITE setStyle)
    Q_PROPERTY(int BackColor READ BackColor WRITE setBackColor)
    Q_PROPERTY(int ForeColor READ ForeColor WRITE setForeColor)
    Q_PROPERTY(bool Enabled READ Enabled WRITE setEnabledState)
    Q_PROPERTY(QFont Font READ Font WRITE setFontValue)
    Q_PROPERTY(int BorderStyle READ BorderStyle WRITE setBorderStyle)
    Q_PROPERTY(int Alignment READ Alignment WRITE setAlignment)
    Q_PROPERTY(int Appearance READ Appearance WRITE setAppearance)
    Q_PROPERTY(bool Locked READ Locked WRITE setLocked)
    Q_PROPERTY(QPixmap MouseIcon READ MouseIcon WRITE setMouseIcon)
    Q_PROPERTY(int MousePointer READ MousePointer WRITE setMousePointer)
    Q_PROPERTY(int DecimalDigits READ DecimalDigits WRITE setDecimalDigits)
    Q_PROPERTY(double Value READ Value WRITE setValue NOTIFY Change)
    Q_PROPERTY(QString Text READ Text WRITE setText NOTIFY Change)
    Q_PROPERTY(int Max READ Max WRITE setMax)
    Q_PROPERTY(int Min READ Min WRITE setMin)
    Q_PROPERTY(int Increment READ Increment WRITE setIncrement)
    Q_PROPERTY(bool Wrap READ Wrap WRITE setWrap)

public:
    explicit utlNumText(QWidget* parent = nullptr);

    // 0 shows the up-down button, 1 hides it.
    int Style() const { return style_; }
    void setStyle(int v);
    // Colours as 32-bit RGB values, red in the low byte.
    int BackColor() const;
    void setBackColor(int colour);
    int ForeColor() const;
    void setForeColor(int colour);
    bool Enabled() const { return isEnabled(); }
    void setEnabledState(bool on);
    QFont Font() const;
    void setFontValue(const QFont& f);
    // 0 none, 1 single.
    int BorderStyle() const { return borderStyle_; }
    void setBorderStyle(int v);
    void Refresh() { update(); }
    // 0 left, 1 right, 2 centre.
    int Alignment() const;
    void setAlignment(int v);
    // 0 flat, 1 3-D.
    int Appearance() const { return appearance_; }
    void setAppearance(int v);
    bool Locked() const;
    void setLocked(bool v);
    QPixmap MouseIcon() const { return mouseIcon_; }
    void setMouseIcon(const QPixmap& p);
    // 0 default, 1 arrow, 2 cross, 3 I-beam, 11 hourglass, 99 MouseIcon.
    int MousePointer() const { return mousePointer_; }
    void setMousePointer(int v);
    int DecimalDigits() const { return decimalDigits_; }
    void setDecimalDigits(int v);
    double Value() const { return value_; }
    void setValue(double v);
    QString Text() const;
    void setText(const QString& s);
    int Max() const;
    void setMax(int v);
    int Min() const;
    void setMin(int v);
    int Increment() const;
    void setIncrement(int v);
    bool Wrap() const;
    void setWrap(bool v);

    QLineEdit* textBox() const { return txtNum_; }
    UpDown* upDown() const { return updNum_; }

signals:
    void Click();
    void DblClick();
    // Key codes are the platform's virtual-key numbers; Shift holds 1 shift,
    // 2 ctrl, 4 alt. A host that sets KeyCode to 0 swallows the key.
    void KeyDown(int& KeyCode, int& Shift);
    // The key as typed, raised after the filter has judged it.
    void KeyPress(int KeyAscii);
    void KeyUp(int& KeyCode, int& Shift);
    // x and y are twips in the text box.
    void MouseDown(int Button, int Shift, float x, float y);
    void MouseMove(int Button, int Shift, float x, float y);
    void MouseUp(int Button, int Shift, float x, float y);
    void Change();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    // The character a key types (8 Backspace, 13 Enter, 22 Ctrl+V ...), 0
    // for keys that type none.
    static int keyAscii(const QKeyEvent* e);
    bool acceptKey(int ascii) const;
    void onTextChanged();
    void onSpin();
    void onFocusOut();
    void layoutParts();
    // Border style and appearance apply to the back and the text box together.
    void setLook(int border, int appearance);
    void applyFrames();
    void setTextGuarded(const QString& s);
    int lowBound() const;
    int highBound() const;

    QFrame* picBack_;
    QLineEdit* txtNum_;
    UpDown* updNum_;
    int style_ = 0;
    double value_ = 0;
    int decimalDigits_ = 0;
    bool updating_ = false;
    int borderStyle_ = 1;
    int appearance_ = 1;
    int mousePointer_ = 0;
    QPixmap mouseIcon_;
};

} // namespace vt
