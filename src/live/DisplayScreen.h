#pragma once
// The borderless display screens of the live console (sign-in, vote, result
// picture): a top-level window whose one child is a display surface filling
// it. They handle no key or pointer themselves: keys go to the console's hot
// keys, the pointer's height to the console's toolbar, and in dual-screen
// mode an activated screen hands the focus back to the operator console.
#include <QPointer>
#include <QWidget>
#include <functional>

namespace vt {

class DisplaySurface;

// What the display screens call on the console; filled by the console side.
struct DisplayScreenCalls {
    // One key pressed on a display screen: the Qt key and the shift state
    // (1 Shift, 2 Ctrl, 4 Alt).
    std::function<void(int key, int shift)> KeyDown;
    // The pointer's height in the screen's pixels while the console is current.
    std::function<void(double y)> ChangFrmShow;
};
inline DisplayScreenCalls gDisplayScreenCalls;

class DisplayScreen : public QWidget {
    Q_OBJECT
public:
    // Makes the screen a child of host at 0, 0 with host's size and shows it;
    // it follows host's size from then on.
    void EditShow(QWidget* host);
    // Shows the screen and brings it to the front.
    void ShowTop();
    DisplaySurface* surface() const { return surface_; }

protected:
    DisplayScreen(const QString& name, const QString& caption, bool takeKeys);
    // The surface fills the screen; set once by the subclass.
    void setSurface(DisplaySurface* surface);
    // A hidden window gets no resize event: the surface catches up before use.
    void syncSurface() const;
    void keyPressEvent(QKeyEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void changeEvent(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    DisplaySurface* surface_ = nullptr;
    QPointer<QWidget> host_;
};

} // namespace vt
