/*
 * Implements the base display screen: a frameless tool window that deletes itself on close, owns
 * one DisplaySurface sized to it, and passes keys, pointer height and activation to the console
 * through hooks. A subclass constructs it and calls setSurface once. From then on resizeEvent and
 * syncSurface keep the surface's geometry and scale in step with the window. EditShow can instead
 * embed the screen in a host widget, whose resizes reach it through eventFilter.
 */
#include "live/DisplayScreen.h"

#include "controls/DisplaySurface.h"
#include "core/FormSwitch.h"
#include "core/SysPar.h"
#include "core/mdlMain.h"
#include "core/widgets/mdlForm.h"
#include "links/ScreenReceivers.h"
#include "live/LiveLinks.h"
#include "shell/ProjectionLinks.h"

#include <QEvent>
#include <QKeyEvent>
#include <QResizeEvent>

namespace vt {

DisplayScreen::DisplayScreen(const QString& name, const QString& caption, bool takeKeys)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::Tool)
{
    setObjectName(name);
    setWindowTitle(caption);
    setAttribute(Qt::WA_DeleteOnClose);
    // Only screens built with takeKeys can take keyboard focus and so receive keyPressEvent.
    setFocusPolicy(takeKeys ? Qt::StrongFocus : Qt::NoFocus);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0, 0, 128)); // &H00800000
    setPalette(pal);
    setAutoFillBackground(true);
    FormLoaded(this);
}

void DisplayScreen::setSurface(DisplaySurface* surface)
{
    // The surface is used at once, so it must not be null.
    surface_ = surface;
    surface_->setParent(this);
    surface_->setGeometry(rect());
    surface_->setFocusPolicy(Qt::NoFocus);
    // The pointer's height is passed on only while the flow-scan console is the current form, and
    // only if the console has set the hook.
    connect(surface_, &DisplaySurface::pointerMoved, this, [](int y) {
        if (gCurFormIdx == FormNo::FlowScan && gDisplayScreenCalls.ChangFrmShow)
            gDisplayScreenCalls.ChangFrmShow(y);
    });
}

void DisplayScreen::EditShow(QWidget* host)
{
    if (!host)
        return;
    // Re-hosting removes the filter from the previous host, so that host's resizes no longer
    // resize this screen.
    if (host_)
        host_->removeEventFilter(this);
    host_ = host;
    // Qt::Widget makes the top-level window an ordinary child of host, dropping its frameless tool
    // flags.
    setParent(host, Qt::Widget);
    move(0, 0);
    resize(host->size());
    host->installEventFilter(this);
    show();
}

void DisplayScreen::ShowTop()
{
    show();
    raise();
}

void DisplayScreen::keyPressEvent(QKeyEvent* e)
{
    const Qt::KeyboardModifiers m = e->modifiers();
    // Example: Ctrl+Shift+E arrives as Qt::Key_E with shift 3.
    if (gDisplayScreenCalls.KeyDown)
        gDisplayScreenCalls.KeyDown(e->key(), (m & Qt::ShiftModifier ? 1 : 0) |
                                                  (m & Qt::ControlModifier ? 2 : 0) |
                                                  (m & Qt::AltModifier ? 4 : 0));
}

void DisplayScreen::resizeEvent(QResizeEvent* e)
{
    // A minimised window leaves the surface and its scale as they were.
    if (isMinimized())
        return;
    syncSurface();
    QWidget::resizeEvent(e);
}

void DisplayScreen::syncSurface() const
{
    // Only the surface and its scale follow; the layout keeps the scale of
    // the last template load.
    if (surface_ && surface_->geometry() != rect()) {
        // IniScale runs only when the geometry really changed, so repeated calls cost nothing.
        surface_->setGeometry(rect());
        surface_->IniScale();
    }
}

void DisplayScreen::changeEvent(QEvent* e)
{
    // In dual-screen mode the operator console keeps the keyboard.
    if (e->type() == QEvent::ActivationChange && isActiveWindow() && IsControlMode()) {
        // With the flow-scan operator console open, its hook takes the focus; otherwise the
        // projection hook does, if it is set.
        if (gbControlOpen && gControlForFlowScan.GetFrmFocus)
            gControlForFlowScan.GetFrmFocus();
        else if (gControlForProjection.GetFrmFocus)
            gControlForProjection.GetFrmFocus();
    }
    QWidget::changeEvent(e);
}

bool DisplayScreen::eventFilter(QObject* watched, QEvent* e)
{
    // Keeps an embedded screen at the host's size; the event still goes on to the base filter.
    if (watched == host_ && e->type() == QEvent::Resize)
        resize(host_->size());
    return QWidget::eventFilter(watched, e);
}

} // namespace vt
