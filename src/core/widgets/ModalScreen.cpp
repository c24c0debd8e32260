#include "core/widgets/ModalScreen.h"

#include <QEvent>
#include <QEventLoop>
#include <QPointer>
#include <QWidget>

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

void runLocalLoop(QWidget* screen, QWidget*)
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
    if (guard && guard->isVisible())
        loop.exec(QEventLoop::DialogExec);
    if (guard)
        guard->removeEventFilter(&watch);
}

} // namespace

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
