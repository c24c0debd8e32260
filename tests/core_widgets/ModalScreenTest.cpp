/*
 * Checks that ShowModal shows a screen modally and returns only once it has closed, whether or not
 * the screen deletes itself on close. It also checks that a runner installed with SetModalRunner
 * replaces that wait and receives the screen and its caller; the previous runner is restored at
 * the end.
 */
#include "core/widgets/ModalScreen.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

namespace vt::test {
namespace {

TEST(ModalScreen, WaitsUntilTheScreenHasClosed)
{
    for (bool deleteOnClose : {false, true}) {
        QPointer<QWidget> screen(new QWidget(nullptr, Qt::Dialog));
        screen->setAttribute(Qt::WA_DeleteOnClose, deleteOnClose);
        bool shownWhileWaiting = false;
        // Runs inside the wait: the screen is up, then it closes.
        QTimer::singleShot(0, screen, [&shownWhileWaiting, screen] {
            shownWhileWaiting = screen->isVisible() && screen->isModal();
            screen->close();
        });
        ShowModal(screen, nullptr);
        EXPECT_TRUE(shownWhileWaiting) << deleteOnClose;
        // Deletion on close is deferred, so posted deletions are run here before the QPointer is
        // checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(screen.isNull(), deleteOnClose);
        if (screen) {
            EXPECT_FALSE(screen->isVisible());
            delete screen.data();
        }
    }
}

TEST(ModalScreen, ARunnerTakesTheWaitsPlace)
{
    QList<QWidget*> seen;
    QWidget owner;
    // This runner only shows the screen, so ShowModal returns at once without waiting for it to
    // close.
    const ModalRunner prev = SetModalRunner([&seen](QWidget* screen, QWidget* caller) {
        seen << screen << caller;
        screen->show();
    });
    QWidget screen;
    ShowModal(&screen, &owner);
    EXPECT_EQ(seen, (QList<QWidget*>{&screen, &owner}));
    EXPECT_TRUE(screen.isVisible());
    SetModalRunner(prev);
}

} // namespace
} // namespace vt::test
