#include "core/widgets/ModalScreen.h"

#include "core/GeneralHelpers.h"
#include "core/widgets/OpenBox.h"
#include "core/widgets/mdlForm.h"

#include <QEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace vt {

namespace {

ModalRunner& runner()
{
    static ModalRunner r;
    return r;
}

// Ends the wait when the screen is hidden (closed) or destroyed.
class CloseWatch : public QObject {
public:
    explicit CloseWatch(QEventLoop* loop) : loop_(loop) {}

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() == QEvent::Hide)
            loop_->quit();
        return QObject::eventFilter(watched, e);
    }

private:
    QEventLoop* loop_;
};

void runLocalLoop(QWidget* screen, QWidget* owner)
{
    QPointer<QWidget> guard(screen);
    QEventLoop loop;
    CloseWatch watch(&loop);
    screen->installEventFilter(&watch);
    QObject::connect(screen, &QObject::destroyed, &loop, &QEventLoop::quit);
    screen->setWindowModality(Qt::ApplicationModal);
    screen->show();
    screen->raise();
    screen->activateWindow();
    // Nobody sees it once events are no longer processed: it does not wait.
    if (guard && guard->isVisible() && !EventProcessingStopped()) {
        // The caller waits under the screen as under a box.
        const OpenBox open(owner ? owner->window() : nullptr, screen);
        loop.exec(QEventLoop::DialogExec);
    }
    if (guard)
        guard->removeEventFilter(&watch);
}

} // namespace

void CentreOnCaller(QWidget* screen, const QWidget* caller)
{
    if (!screen)
        return;
    const QWidget* owner = caller ? caller->window() : nullptr;
    QScreen* monitor = owner && owner->screen() ? owner->screen() : QGuiApplication::primaryScreen();
    const QRect area = monitor ? monitor->availableGeometry() : QRect();
    const QPoint centre = owner && owner->isVisible() ? owner->frameGeometry().center() : area.center();
    QRect r(QPoint(0, 0), screen->frameGeometry().size());
    r.moveCenter(centre);
    // Kept within the monitor with its whole frame, also the one a screen not
    // yet shown will get.
    r.setSize(screen->size() + WindowFrame(screen));
    if (area.isValid()) {
        r.moveRight(std::min(r.right(), area.right()));
        r.moveBottom(std::min(r.bottom(), area.bottom()));
        r.moveLeft(std::max(r.left(), area.left()));
        r.moveTop(std::max(r.top(), area.top()));
    }
    screen->move(r.topLeft());
}

void ShowModal(QWidget* screen, QWidget* owner)
{
    if (!screen)
        return;
    if (runner()) {
        // Copied: the runner may replace itself while the screen is open.
        const ModalRunner run = runner();
        run(screen, owner);
        return;
    }
    runLocalLoop(screen, owner);
}

ModalRunner SetModalRunner(ModalRunner r)
{
    ModalRunner prev = std::move(runner());
    runner() = std::move(r);
    return prev;
}

} // namespace vt
