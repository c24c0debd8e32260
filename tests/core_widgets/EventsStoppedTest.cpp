// Once the display is gone, the program's end processes no event: Qt would
// find the broken connection again and end the process in the middle of the
// end. Every wait the end can reach then returns at once, and no box, input
// box or screen runs a loop of its own.
#include "common/TestSupport.h"

#include "core/GeneralHelpers.h"
#include "core/MsgBox.h"
#include "core/widgets/ModalScreen.h"
#include "core/widgets/mdlBkPicture.h"
#include "core/widgets/mdlGeneralCtl.h"

#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>

namespace vt::test {
namespace {

TEST(EventsStopped, NoWaitProcessesAnEventOnceTheyAreStopped)
{
    QProgressBar bar;
    QWidget form;
    QLabel picture;
    int asked = 0;
    SetMsgBoxHandler([&](const MsgBoxRequest&) { return ++asked, int(vbRetry); });
    SetInputBoxHandler(
        [&](const InputBoxRequest&, bool* ok) { return ++asked, *ok = true, QStringLiteral("x"); });
    const ModalRunner runner = SetModalRunner({});
    const struct {
        const char* name;
        std::function<void()> wait;
    } cases[] = {
        {"WaitSeconds", [] { WaitSeconds(0.2f); }},
        {"SetProgress", [&] { SetProgress(&bar, 1, 10, true); }},
        {"StepProgress", [&] { StepProgress(&bar, 1); }},
        {"CaptureFormPicture", [&] { EXPECT_TRUE(CaptureFormPicture(&form, &picture, QString())); }},
        {"a question",
         [] { EXPECT_EQ(MsgBox(QStringLiteral("重试？"), vbRetryCancel | vbQuestion), int(vbCancel)); }},
        {"a box", [] { EXPECT_EQ(MsgBox(QStringLiteral("已存入"), vbInformation), int(vbOK)); }},
        {"an input box",
         [] {
             bool ok = true;
             EXPECT_TRUE(InputBox(QStringLiteral("姓名")).isEmpty());
             InputBox(QStringLiteral("姓名"), QString(), QString(), &ok);
             EXPECT_FALSE(ok);
         }},
        {"a screen", [] {
             QWidget screen(nullptr, Qt::Dialog);
             ShowModal(&screen, nullptr);
         }}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bool ran = false;
        QTimer::singleShot(0, [&] { ran = true; });
        StopEventProcessing();
        c.wait();
        StopEventProcessing(false);
        EXPECT_FALSE(ran);
        EXPECT_EQ(asked, 0);
        // Events go on as before once they are processed again.
        EXPECT_TRUE(QTest::qWaitFor([&] { return ran; }));
    }
    SetModalRunner(runner);
    InstallBoxRecorder();
}

} // namespace
} // namespace vt::test
