#include "core/widgets/SwitchForm.h"

#include "core/SysPar.h"
#include "core/widgets/mdlForm.h"

#include <QApplication>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>

namespace vt {
namespace {

class SwitchFormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ClearFormRegistry();
        gSysPar.control = 0;
        gCurFormIdx = FormNo::Login;
        gPrevFormIdx = FormNo::Main;
        main = std::make_unique<QWidget>();
        main->setObjectName(QStringLiteral("frmMain"));
        mapEdit = std::make_unique<QWidget>();
        mapEdit->setObjectName(QStringLiteral("frmMapEdit"));
        RegisterForm(FormNo::Main, [this] { return showing(main.get()); });
        RegisterForm(FormNo::MapEdit, [this] { return showing(mapEdit.get()); });
        main->show();
    }
    void TearDown() override { ClearFormRegistry(); }
    QObject* showing(QWidget* w)
    {
        callerVisibleDuringShow = main->isVisible();
        w->show();
        return w;
    }
    std::unique_ptr<QWidget> main;
    std::unique_ptr<QWidget> mapEdit;
    bool callerVisibleDuringShow = false;
};

TEST_F(SwitchFormTest, HidesTheCallerAfterTheTargetIsUp)
{
    SwitchForm(FormNo::MapEdit, main.get());
    EXPECT_TRUE(mapEdit->isVisible());
    EXPECT_TRUE(callerVisibleDuringShow);
    EXPECT_FALSE(main->isVisible());
    EXPECT_EQ(gCurFormIdx, FormNo::MapEdit);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    // The screen closes and returns with 0 and no caller.
    mapEdit->hide();
    SwitchForm(FormNo::Main);
    EXPECT_TRUE(main->isVisible());
    EXPECT_EQ(gPrevFormIdx, FormNo::MapEdit);
}

TEST_F(SwitchFormTest, CallerStaysWhenTheTargetIsItselfOrFails)
{
    // 12 has no screen yet: the main window is the target and must not vanish.
    SwitchForm(FormNo::FlowEdit, main.get());
    EXPECT_TRUE(main->isVisible());
    EXPECT_EQ(gCurFormIdx, FormNo::FlowEdit);

    RegisterForm(FormNo::MapEdit, []() -> QObject* { throw 1; });
    SwitchForm(FormNo::MapEdit, main.get());
    EXPECT_TRUE(main->isVisible());
    EXPECT_EQ(gCurFormIdx, FormNo::MapEdit);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    // A target that gives up while loading (it closes itself, or never shows)
    // leaves the caller on the screen.
    RegisterForm(FormNo::MapEdit, [this]() -> QObject* {
        mapEdit->show();
        mapEdit->close();
        return mapEdit.get();
    });
    SwitchForm(FormNo::MapEdit, main.get());
    EXPECT_TRUE(main->isVisible());
    RegisterForm(FormNo::MapEdit, [this]() -> QObject* { return mapEdit.get(); });
    SwitchForm(FormNo::MapEdit, main.get());
    EXPECT_TRUE(main->isVisible());

    ClearFormRegistry();
    SwitchForm(FormNo::Main, main.get());
    EXPECT_TRUE(main->isVisible());
}

void flush()
{
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

class LoadedFormsTest : public ::testing::Test {
protected:
    QWidget* make(const char* name)
    {
        auto* w = new QWidget;
        w->setObjectName(QString::fromLatin1(name));
        w->setAttribute(Qt::WA_DeleteOnClose);
        FormLoaded(w);
        w->show();
        QObject::connect(w, &QWidget::destroyed, [this, name] { gone.push_back(name); });
        return w;
    }
    void TearDown() override
    {
        UnloadAllForms();
        flush();
    }
    std::vector<std::string> gone;
};

TEST_F(LoadedFormsTest, UnloadsNamedScreensNewestFirst)
{
    QWidget* main = make("frmMain");
    make("frmSDK");
    make("frmSign");
    QWidget* vote = make("frmVote");
    make("frmVoteResult");
    QWidget* tv = make("frmTV");
    UnloadSpecifyFrom(QStringLiteral("frmSign,frmVoteResult,frmTVEdit,frmSDK"), true, false);
    flush();
    EXPECT_EQ(gone, (std::vector<std::string>{"frmVoteResult", "frmSign"}));
    EXPECT_TRUE(vote->isVisible());

    // Hide the display screens, keep them loaded.
    UnloadSpecifyFrom(QStringLiteral("frmVote,frmTV"), true, true);
    EXPECT_FALSE(vote->isVisible());
    EXPECT_FALSE(tv->isVisible());
    EXPECT_TRUE(main->isVisible());

    UnloadSpecifyFrom(QString(), false, false); // empty list: nothing
    flush();
    EXPECT_EQ(gone.size(), 2u);

    // Closing the meeting: everything but the main window and the device host.
    UnloadSpecifyFrom(QStringLiteral("frmMain"), false, false);
    flush();
    EXPECT_EQ(gone, (std::vector<std::string>{"frmVoteResult", "frmSign", "frmTV", "frmVote"}));
    EXPECT_EQ(LoadedForms().size(), 2);

    UnloadAllForms();
    flush();
    EXPECT_EQ(gone.back(), "frmMain");
    EXPECT_EQ(gone[gone.size() - 2], "frmSDK");
    EXPECT_TRUE(LoadedForms().isEmpty());
}

// What screens keep without asking: a screen's own close keeps it once, an
// end keeps every screen's that is left, the last loaded first, and a keep
// that fails stops none of the others. An end that cuts into a keep (an
// exit() within its store) runs it again, and it is not run a third time.
TEST_F(LoadedFormsTest, KeepsRunOnceNewestFirstAndAgainWhenAnEndCutsIn)
{
    std::vector<std::string> kept;
    QWidget* a = make("frmA");
    QWidget* b = make("frmB");
    QWidget* c = make("frmC");
    QWidget* closed = make("frmClosed");
    QWidget* deleted = make("frmDeleted");
    SetFormKeep(a, [&] { kept.push_back("a"); });
    SetFormKeep(b, [&] {
        kept.push_back("b");
        throw std::runtime_error("b");
    });
    int cRuns = 0;
    SetFormKeep(c, [&] {
        kept.push_back("c");
        if (++cRuns == 1)
            KeepAllForms();
    });
    SetFormKeep(closed, [&] { kept.push_back("closed"); });
    SetFormKeep(deleted, [&] { kept.push_back("deleted"); });
    delete deleted;
    EXPECT_TRUE(KeepForm(closed));
    EXPECT_FALSE(KeepForm(closed));
    EXPECT_EQ(kept, (std::vector<std::string>{"closed"}));
    kept.clear();

    KeepAllForms();
    EXPECT_EQ(kept, (std::vector<std::string>{"c", "c", "b", "a"}));
    KeepAllForms();
    EXPECT_FALSE(KeepForm(a));
    EXPECT_EQ(kept.size(), 4u);
}

} // namespace
} // namespace vt
