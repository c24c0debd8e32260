#pragma once
// A stand-alone up-down spin button: two arrows that step a whole-number
// value between two bounds. It has no buddy control; the owner reads the
// value on Change.
#include <QWidget>

class QToolButton;

namespace vt {

class UpDown : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int Value READ Value WRITE setValue NOTIFY Change)
    Q_PROPERTY(int Min READ Min WRITE setMin)
    Q_PROPERTY(int Max READ Max WRITE setMax)
    Q_PROPERTY(int Increment READ Increment WRITE setIncrement)
    Q_PROPERTY(bool Wrap READ Wrap WRITE setWrap)
public:
    explicit UpDown(QWidget* parent = nullptr);

    int Value() const { return value_; }
    // Clamped into the bounds; Change when the value differs.
    void setValue(int v);
    int Min() const { return min_; }
    // New bounds do not move the current value; the next step does.
    void setMin(int v) { min_ = v; }
    int Max() const { return max_; }
    void setMax(int v) { max_ = v; }
    int Increment() const { return increment_; }
    void setIncrement(int v) { increment_ = v; }
    bool Wrap() const { return wrap_; }
    void setWrap(bool v) { wrap_ = v; }

    // One step towards Max (up) or towards Min (down), stopping at the end of
    // the range or wrapping to the other end.
    void stepUp() { step(+1); }
    void stepDown() { step(-1); }

    QToolButton* upButton() const { return up_; }
    QToolButton* downButton() const { return down_; }

signals:
    void Change();
    // After a click on either arrow, once the value has stepped.
    void arrowClicked();

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void step(int direction);

    QToolButton* up_;
    QToolButton* down_;
    int value_ = 0;
    int min_ = 0;
    int max_ = 10;
    int increment_ = 1;
    bool wrap_ = false;
};

} // namespace vt
