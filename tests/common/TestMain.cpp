// Shared main of every test program: a QApplication on the offscreen
// platform and a message-box answerer, so no test ever waits on a dialog.
#include "common/TestSupport.h"
#include "core/mdlMain.h"
#include "core/widgets/CommonDialog.h"
#include "data/mdlDb.h"

#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// After each test, what the processes it started and that have ended left
// in the temporary folder goes, also when one was killed.
class RemoveEndedChildRuns : public ::testing::EmptyTestEventListener {
public:
    explicit RemoveEndedChildRuns(QString folder) : folder_(std::move(folder)) {}
    void OnTestEnd(const ::testing::TestInfo&) override { vt::test::RemoveFoldersOfEndedRuns(folder_); }

private:
    QString folder_;
};

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Everything this run and the processes it starts put in the temporary
    // folder goes with the run.
    const vt::test::RunFolder run;
    // Qt's own settings (the file dialog's columns, folders, ...) in a folder
    // of this run: no test starts from what an earlier run left.
    const QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    // The locale the program runs in.
    vt::UseChineseLocale();
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    if (!run.path().isEmpty())
        ::testing::UnitTest::GetInstance()->listeners().Append(new RemoveEndedChildRuns(run.path()));
    vt::test::InstallBoxRecorder();
    // As the program's start sets it.
    vt::gDatabaseSoundness = vt::DatabaseSoundness;
    vt::gLeftoverSoundness = vt::LeftoverSoundness;
    return RUN_ALL_TESTS();
}
