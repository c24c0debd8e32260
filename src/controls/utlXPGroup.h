#pragma once
// The folding group panel: a panel with a title band that folds up to the
// band and unfolds again when its title or arrow is clicked. The panel only
// swaps its arrows, records the wanted state, starts its 10 ms timer and
// tells its host; the host sets the heights on ExpandTick (ExpandGroup with
// StarTimer false, which also stops the timer) and stacks its panels.
//
// A host that builds the panel in code gives it its full height and then
// calls ReadProperties (an empty bag holds the stored defaults): that is when
// the panel takes its unfolded and folded heights.
#include <QFont>
#include <QImage>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <cstdint>

class QLabel;

namespace vt {

class PropertyBag;

class utlXPGroup : public QWidget {
    Q_OBJECT
public:
    explicit utlXPGroup(QWidget* parent = nullptr);

    // The value last given here; clicks start and stop the timer without it.
    bool TimerEnabled() const { return timerEnabled_; }
    void setTimerEnabled(bool on);
    // Colours: 32-bit RGB, red in the low byte, top bit a system colour.
    int32_t ForeColor() const { return foreColor_; }
    void setForeColor(int32_t colour);
    QFont Font() const;
    void setFontValue(const QFont& font);
    // The title's border: 0 none, 1 single.
    int16_t BorderStyle() const { return borderStyle_; }
    void setBorderStyle(int16_t style);
    QString Caption() const;
    void setCaption(const QString& caption);
    // Kept for the host; folding does not use it.
    int32_t ExpandStep() const { return expandStep_; }
    void setExpandStep(int32_t step);
    int32_t BackColor() const { return backColor_; }
    void setBackColor(int32_t colour);
    // 0 transparent, 1 opaque.
    int16_t BackStyle() const { return backStyle_; }
    void setBackStyle(int16_t style);
    // The band shown while folded (PicUp) and while unfolded (PicDown).
    QImage PicUp() const { return picUp_; }
    void setPicUp(const QImage& picture);
    QImage PicDown() const { return picDown_; }
    void setPicDown(const QImage& picture);
    // The wanted state only: setting it changes neither arrows nor height.
    bool Expand() const { return expand_; }
    void setExpand(bool on);
    bool Enabled() const { return isEnabled(); }
    void setEnabledState(bool on);

    // Shows the arrow of the state; without StarTimer also sets the height
    // (full or band) and stops the timer, with it starts the timer.
    void ExpandGroup(bool bExpand, bool StarTimer);
    // One tick of the 10 ms timer.
    void Timer1Tick();
    bool TimerRunning() const { return timer1_.isActive(); }

    // The heights taken when the settings were read, in twips.
    int16_t IniObjGroupHeight() const { return iniObjGroupHeight_; }
    int16_t IniImgUpDownHeight() const { return iniImgUpDownHeight_; }

    // Placement in twips of the container.
    int LeftTwips() const;
    int TopTwips() const;
    int WidthTwips() const;
    int HeightTwips() const;
    void MoveTwips(int left, int top, int width, int height);

    void ReadProperties(const PropertyBag& bag);
    void WriteProperties(PropertyBag& bag) const;

    // The band pictures the panel draws for itself.
    static QImage BandPicture(bool arrowUp);

signals:
    void ExpandTick();
    void ExpandChange();
    // Declared for hosts written against the full event set; never raised.
    void Click();
    void KeyDown(int& KeyCode, int& Shift);
    void KeyPress(int& KeyAscii);
    void KeyUp(int& KeyCode, int& Shift);
    void MouseDown(int Button, int Shift, float x, float y);
    void MouseMove(int Button, int Shift, float x, float y);
    void MouseUp(int Button, int Shift, float x, float y);
    // A persisted setting changed, so the host's design should be saved.
    void PropertyChanged(const QString& name);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void titleClicked();
    void applyBack();
    void changed(const char* name);

    QLabel* labTitle_;
    QLabel* imgUp_;
    QLabel* imgDown_;
    QTimer timer1_;
    int16_t iniObjGroupHeight_ = 0;
    int16_t iniImgUpDownHeight_ = 0;
    bool expand_ = true;
    int32_t expandStep_ = 30;
    bool timerEnabled_ = false;
    int32_t foreColor_ = int32_t(0x80000012u);
    int16_t borderStyle_ = 0;
    int32_t backColor_ = int32_t(0x8000000Eu);
    int16_t backStyle_ = 1;
    QImage picUp_;
    QImage picDown_;
};

} // namespace vt
