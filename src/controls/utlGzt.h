#pragma once
// The guest-desk status light: a round light whose colour shows the desk's
// network status (0 grey, 7 green, 9 red; other codes keep the colour), the
// desk's name (red while selected, blue otherwise) and a one-line message.
#include <QColor>
#include <QString>
#include <QWidget>

#include <cstdint>

class QLabel;

namespace vt {

class PropertyBag;

// A filled circle or oval with a border, as a child part of a control.
class ShapeLight : public QWidget {
    Q_OBJECT
public:
    explicit ShapeLight(QWidget* parent = nullptr);
    QColor FillColor() const { return fill_; }
    void setFillColor(const QColor& c);
    void setBorderColor(const QColor& c);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor fill_;
    QColor border_;
};

class utlGzt : public QWidget {
    Q_OBJECT
public:
    explicit utlGzt(QWidget* parent = nullptr);

    // Kept for the host only.
    int16_t GztSckIndex() const { return gztSckIndex_; }
    void setGztSckIndex(int16_t index) { gztSckIndex_ = index; }
    // A new value shows its colour; the same value again does nothing.
    int32_t NetStatus() const { return netStatus_; }
    void setNetStatus(int32_t status);
    QString GztName() const;
    void setGztName(const QString& name);
    QString GztMsg() const { return gztMsg_; }
    void setGztMsg(const QString& message);
    // Shows the colour of the current status again.
    void Flash();
    // Every write colours the name and raises SelectChange, changed or not.
    bool GztSelected() const { return gztSelected_; }
    void setGztSelected(bool selected);
    // The control's font size; a size above 0 also goes to both labels.
    float FontSize() const;
    void setFontSize(float size);
    bool Enabled() const { return isEnabled(); }
    void setEnabledState(bool on);
    // 32-bit RGB, red in the low byte, top bit a system colour.
    int32_t BackColor() const { return backColor_; }
    void setBackColor(int32_t colour);

    // The light's colour as shown now.
    QColor LightColor() const;

    void ReadProperties(const PropertyBag& bag);
    void WriteProperties(PropertyBag& bag) const;

signals:
    void SelectChange(bool bSel);
    void NameDblClick();
    // A persisted setting changed, so the host's design should be saved.
    void PropertyChanged(const QString& name);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyBack();

    ShapeLight* gztNetStatusLight_;
    ShapeLight* lightShape_;
    QLabel* lblGztName_;
    QLabel* lblMsg_;
    int16_t gztSckIndex_ = 0;
    int32_t netStatus_ = 0;
    QString gztMsg_;
    bool gztSelected_ = false;
    int32_t backColor_ = 0xFFFFFF;
    float fontSize_ = 0;
};

} // namespace vt
