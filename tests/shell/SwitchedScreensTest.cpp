// Meeting information, delegates and the reports opened by number through the
// screen switcher, from the main window with a meeting open.
#include "ShellFixture.h"
#include "core/widgets/SwitchForm.h"
#include "reports/ReportsStart.h"
#include "reports/frmTJSign.h"
#include "reports/frmTJVote.h"
#include "reports/frmTJVoteKey.h"
#include "seating/SeatingStart.h"
#include "seating/delegates/frmMeetMan.h"
#include "shell/AgendaLinks.h"
#include "shell/frmMeetInfo.h"

#include <QEvent>
#include <QTimer>

namespace vt::test {
namespace {

// First visible top-level widget with that object name; a hidden or deleted screen counts as
// absent and gives nullptr.
QWidget* Shown(const QString& name)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == name && w->isVisible())
            return w;
    return nullptr;
}

// Notes whether the target was already on screen when the caller went away.
class HideWatch : public QObject {
public:
    QString target;
    QStringList seen; // "up" or "down" at each hide of the caller
    // Returns false so the hide still happens; each hide of the watched window adds one entry, so
    // a single "up" means the new screen was visible before the main window went away.
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Hide)
            seen << (Shown(target) ? QStringLiteral("up") : QStringLiteral("down"));
        return false;
    }
};

class SwitchedScreens : public ShellFixture {
protected:
    // Level 3 and a new meeting file let the main window load with a meeting open; seating and
    // reports are installed after it, and the boxes cleared so each test starts with none.
    void SetUp() override
    {
        ShellFixture::SetUp();
        gOperatorLevel = 3;
        gSysPar.meetfile = NewMeetingFile(QStringLiteral("切换.QMF"));
        ASSERT_TRUE(frmMain::instance()->LoadAndShow());
        InstallSeating();
        InstallReports();
        Boxes().clear();
    }
    void TearDown() override
    {
        if (frmMeetInfo::exists())
            delete frmMeetInfo::instance();
        // This screen is closed rather than deleted, with No ready for up to two questions it may
        // ask on the way.
        if (frmMeetMan::exists()) {
            Boxes().answers = {vbNo, vbNo};
            frmMeetMan::instance()->close();
        }
        if (frmTJSign::exists())
            delete frmTJSign::instance();
        if (frmTJVote::exists())
            delete frmTJVote::instance();
        if (frmTJVoteKey::exists())
            delete frmTJVoteKey::instance();
        gFlashForAgenda = {};
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // These two screens are registered by the reports install, not by the base fixture's list.
        for (const char* n : {"frmTJVoteKey", "frmReplaceKeypad"})
            UnregisterScreen(QString::fromUtf8(n));
        gOperatorLevel = 0;
        ShellFixture::TearDown();
    }
};

TEST_F(SwitchedScreens, NumbersOpenTheirScreensAndClosingBringsTheMainWindowBack)
{
    frmMain* main = frmMain::instance();
    HideWatch watch;
    main->installEventFilter(&watch);
    const struct {
        FormIdx idx;
        const char* screen;
        FormIdx current; // the sign-in report marks itself 91 as it loads
    } cases[] = {
        {FormNo::MeetInfo, "frmMeetInfo", FormNo::MeetInfo},
        {FormNo::MeetMan, "frmMeetMan", FormNo::MeetMan},
        {FormNo::TJSign, "frmTJSign", FormNo::Operators},
        {FormNo::TJVote, "frmTJVote", FormNo::TJVote},
        {FormNo::TJVoteKey, "frmTJVoteKey", FormNo::TJVoteKey},
    };
    // Expects the close to be accepted, then flushes deferred deletions so Shown no longer finds
    // the screen.
    const auto closeIt = [](QWidget* screen) {
        Boxes().answers = {vbNo}; // a fresh meeting's information asks to save
        EXPECT_TRUE(screen->close());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Boxes().clear();
    };
    for (const auto& c : cases) {
        const QString name = QString::fromUtf8(c.screen);
        SCOPED_TRACE(c.screen);
        ASSERT_TRUE(main->isVisible());
        watch.target = name;
        watch.seen.clear();
        // Each case starts from the main window's number, so gPrevFormIdx must become Main after
        // the switch.
        gCurFormIdx = FormNo::Main;
        SwitchForm(c.idx, main);
        QWidget* screen = Shown(name);
        ASSERT_NE(screen, nullptr);
        EXPECT_FALSE(screen->isModal()); // a window, not a modal dialog
        EXPECT_FALSE(main->isVisible());
        EXPECT_EQ(watch.seen, QStringList{QStringLiteral("up")});
        EXPECT_EQ(gCurFormIdx, c.current);
        EXPECT_EQ(gPrevFormIdx, FormNo::Main);
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);

        // Closing returns with 0; -1 then goes back to the number the screen left with.
        closeIt(screen);
        EXPECT_TRUE(main->isVisible());
        EXPECT_EQ(Shown(name), nullptr);
        EXPECT_EQ(gCurFormIdx, FormNo::Main);
        EXPECT_EQ(gPrevFormIdx, c.current);
        // Previous reopens the number left in gPrevFormIdx, which is c.current; for the sign-in
        // report that is Operators, which opens nothing.
        SwitchForm(FormNo::Previous, main);
        if (c.current == FormNo::Operators) {
            // 91 only marks a screen: the main window stays.
            EXPECT_EQ(Shown(name), nullptr);
            EXPECT_TRUE(main->isVisible());
            continue;
        }
        screen = Shown(name);
        ASSERT_NE(screen, nullptr);
        EXPECT_FALSE(main->isVisible());
        EXPECT_EQ(gCurFormIdx, c.idx);
        closeIt(screen);
        EXPECT_TRUE(main->isVisible());
    }
    main->removeEventFilter(&watch);
}

TEST_F(SwitchedScreens, AReportOpenedFromTheMainWindowSwitchesNothingWhenItCloses)
{
    frmMain* main = frmMain::instance();
    gCurFormIdx = FormNo::Main;
    // A value no case sets, so any change by the report's close would show.
    gPrevFormIdx = FormNo::MapEdit;
    // The timer fires only once an event loop runs; the report exists and is closed only if
    // OpenScreen waits on it with one.
    QTimer::singleShot(0, [] { frmTJVote::instance()->close(); });
    EXPECT_TRUE(OpenScreen(QStringLiteral("frmTJVote"), main));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(frmTJVote::exists());
    EXPECT_EQ(gCurFormIdx, FormNo::Main);
    EXPECT_EQ(gPrevFormIdx, FormNo::MapEdit);
    EXPECT_TRUE(main->isVisible());
}

} // namespace
} // namespace vt::test
