// Shared main of every test program: a QApplication on the offscreen
// platform and a message-box answerer, so no test ever waits on a dialog.
#include "common/TestSupport.h"

#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    vt::test::InstallBoxRecorder();
    return RUN_ALL_TESTS();
}
