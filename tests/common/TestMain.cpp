// Shared main of every test program: a QApplication on the offscreen
// platform and a message-box answerer, so no test ever waits on a dialog.
#include "common/TestSupport.h"
#include "core/mdlMain.h"
#include "core/widgets/CommonDialog.h"
#include "data/mdlDb.h"

#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt's own settings (the file dialog's columns, folders, ...) in a folder
    // of this run: no test starts from what an earlier run left.
    const QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    // The locale the program runs in.
    vt::UseChineseLocale();
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    vt::test::InstallBoxRecorder();
    // As the program's start sets it.
    vt::gDatabaseSoundness = vt::DatabaseSoundness;
    vt::gLeftoverSoundness = vt::LeftoverSoundness;
    return RUN_ALL_TESTS();
}
