/*
 * These tests cover ShowFormByIdx. It calls the show function registered for a screen number and
 * records the previous and current numbers in gPrevFormIdx and gCurFormIdx. The fixture registers
 * one single-screen function per screen; each logs "single" plus its number and returns the same
 * QObject. RegisterDualForm adds functions that are chosen only when gSysPar.control is 1. Numbers
 * with nothing registered show the main screen, and a function that throws or returns null makes
 * ShowFormByIdx return null while the numbers still change.
 */
#include "core/FormSwitch.h"

#include "core/SysPar.h"

#include <QObject>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <vector>

namespace vt {
namespace {

// Stand-in screens that log which one was shown.
class FormSwitchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The registry and the screen numbers are global. Clearing them in both SetUp and TearDown
        // keeps registrations and the control value from carrying over between tests.
        ClearFormRegistry();
        gSysPar.control = 0;
        gCurFormIdx = FormNo::Login;
        gPrevFormIdx = FormNo::Main;
        for (FormIdx i : {FormNo::Main, FormNo::MapEdit, FormNo::Sign, FormNo::FlowControl, FormNo::TV,
                          FormNo::FlowEdit, FormNo::FlowScan})
            RegisterForm(i, show("single" + std::to_string(i)));
    }
    void TearDown() override
    {
        ClearFormRegistry();
        gSysPar.control = 0;
    }
    FormShowFn show(std::string name)
    {
        // The name is captured by value because the function runs after show() returns. Every
        // registration returns the same screen, so tests compare against &screen.
        return [this, name] {
            shown.push_back(name);
            return &screen;
        };
    }
    QObject screen;
    std::vector<std::string> shown;
};

TEST_F(FormSwitchTest, RemembersPreviousAndCurrent)
{
    ShowFormByIdx(FormNo::MapEdit);
    // The fixture starts with the current screen at Login, so the first switch records Login as
    // the previous screen.
    EXPECT_EQ(gPrevFormIdx, FormNo::Login);
    EXPECT_EQ(gCurFormIdx, FormNo::MapEdit);
    // Closing screen returns with 0: the previous number is the closing one.
    ShowFormByIdx(FormNo::Main);
    EXPECT_EQ(gPrevFormIdx, FormNo::MapEdit);
    EXPECT_EQ(gCurFormIdx, FormNo::Main);
    // -1 goes back to the previous screen.
    EXPECT_NE(ShowFormByIdx(FormNo::Previous), nullptr);
    EXPECT_EQ(gCurFormIdx, FormNo::MapEdit);
    EXPECT_EQ(gPrevFormIdx, FormNo::Main);
    EXPECT_EQ(shown, (std::vector<std::string>{"single1", "single0", "single1"}));
}

TEST_F(FormSwitchTest, UnknownAndMarkerNumbersShowTheMainWindow)
{
    // None of these numbers is registered, so each one shows Main. gCurFormIdx still records the
    // number that was asked for.
    for (FormIdx idx : {5, 10, 13, 83, 100, 9, 4, -7}) {
        shown.clear();
        EXPECT_EQ(ShowFormByIdx(idx), &screen) << idx;
        EXPECT_EQ(shown, std::vector<std::string>{"single0"}) << idx;
        EXPECT_EQ(gCurFormIdx, idx);
    }
}

TEST_F(FormSwitchTest, ScreenModeChoosesTheLiveScreens)
{
    for (FormIdx i : {FormNo::Sign, FormNo::FlowControl, FormNo::TV})
        RegisterDualForm(i, show("dual" + std::to_string(i)));
    struct Case {
        int32_t control;
        FormIdx idx;
        const char* expected;
    };
    // Dual functions exist only for 2, 3 and 8. With control 1, other numbers use their
    // single-screen function, and any control value other than 1 behaves as single screen.
    const Case cases[] = {
        {0, 2, "single2"},
        {0, 3, "single3"},
        {0, 8, "single8"},
        {1, 2, "dual2"},
        {1, 3, "dual3"},
        {1, 8, "dual8"},
        {1, 1, "single1"},
        {1, 12, "single12"},
        {1, 90, "single90"},
        // A hand-edited control value counts as single screen: something is shown.
        {2, 2, "single2"},
        {-1, 8, "single8"},
        {7, 3, "single3"},
    };
    for (const Case& c : cases) {
        gSysPar.control = c.control;
        shown.clear();
        EXPECT_EQ(ShowFormByIdx(c.idx), &screen);
        EXPECT_EQ(shown, std::vector<std::string>{c.expected}) << c.control << " " << c.idx;
    }
}

TEST_F(FormSwitchTest, DualModeWithoutOperatorConsoleFallsBackToMain)
{
    gSysPar.control = 1;
    // Sign has a single-screen function, yet with control 1 and no dual one registered it shows
    // Main. MapEdit in the same mode uses its single-screen function.
    ShowFormByIdx(FormNo::Sign);
    EXPECT_EQ(shown, std::vector<std::string>{"single0"});
}

TEST_F(FormSwitchTest, FailingTargetKeepsTheNewNumbers)
{
    RegisterForm(FormNo::MapEdit, []() -> QObject* { throw std::runtime_error("load failed"); });
    RegisterForm(FormNo::FlowEdit, []() -> QObject* { return nullptr; });
    // The exception does not escape ShowFormByIdx; it returns null, and the numbers have already
    // moved to MapEdit and Login.
    EXPECT_EQ(ShowFormByIdx(FormNo::MapEdit), nullptr);
    EXPECT_EQ(gCurFormIdx, FormNo::MapEdit);
    EXPECT_EQ(gPrevFormIdx, FormNo::Login);
    EXPECT_EQ(ShowFormByIdx(FormNo::FlowEdit), nullptr);
    EXPECT_EQ(gCurFormIdx, FormNo::FlowEdit);
}

TEST_F(FormSwitchTest, NothingRegisteredShowsNothing)
{
    ClearFormRegistry();
    // With nothing registered, even Main has no function, so the result is null while gCurFormIdx
    // still follows each request.
    EXPECT_EQ(ShowFormByIdx(FormNo::Main), nullptr);
    EXPECT_EQ(ShowFormByIdx(FormNo::MapEdit), nullptr);
    EXPECT_EQ(gCurFormIdx, FormNo::MapEdit);
}

} // namespace
} // namespace vt
