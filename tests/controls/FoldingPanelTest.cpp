// The folding group panel and a host that stacks four of them as an accordion.
#include "controls/PropertyBag.h"
#include "controls/utlXPGroup.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QSignalSpy>
#include <QTest>

#include <array>
#include <memory>

using namespace vt;

namespace {

QLabel* Part(utlXPGroup& g, const char* name) { return g.findChild<QLabel*>(QString::fromLatin1(name)); }

bool ShowsUp(utlXPGroup& g) { return !Part(g, "imgUp")->isHidden(); }

bool ShowsDown(utlXPGroup& g) { return !Part(g, "imgDown")->isHidden(); }

// What the device maintenance screen does with its four panels.
class Accordion {
public:
    explicit Accordion(QWidget* area)
    {
        const int heights[4] = {3000, 2400, 1800, 5940};
        for (int i = 0; i < 4; ++i) {
            panels[i] = std::make_unique<utlXPGroup>(area);
            utlXPGroup& p = *panels[i];
            p.MoveTwips(0, 0, 4500, heights[i]);
            p.ReadProperties(PropertyBag());
            p.setExpandStep(300);
            p.ExpandGroup(i == 3, false);
            if (i > 0)
                p.MoveTwips(panels[i - 1]->LeftTwips(),
                            panels[i - 1]->TopTwips() + panels[i - 1]->HeightTwips() + 15,
                            panels[i - 1]->WidthTwips(), p.HeightTwips());
            QObject::connect(&p, &utlXPGroup::ExpandTick, [this, i] { onTick(i); });
        }
    }

    void onTick(int k)
    {
        if (panels[k]->Expand()) {
            for (int i = 0; i < 4; ++i)
                panels[i]->ExpandGroup(i == k, false);
        } else {
            panels[k]->ExpandGroup(false, false);
        }
        for (int i = 1; i < 4; ++i)
            panels[i]->MoveTwips(panels[i]->LeftTwips(),
                                 panels[i - 1]->TopTwips() + panels[i - 1]->HeightTwips() + 15,
                                 panels[i]->WidthTwips(), panels[i]->HeightTwips());
    }

    std::array<std::unique_ptr<utlXPGroup>, 4> panels;
};

} // namespace

TEST(FoldingPanel, NewPanelStartsUnfoldedWithBothArrowsUntilTheHostDecides)
{
    utlXPGroup g;
    EXPECT_EQ(g.Caption(), QStringLiteral("分组名称"));
    EXPECT_TRUE(g.Expand());
    EXPECT_EQ(g.ExpandStep(), 30);
    EXPECT_FALSE(g.TimerEnabled());
    EXPECT_FALSE(g.TimerRunning());
    EXPECT_EQ(g.BackColor(), int32_t(0x8000000Eu));
    EXPECT_TRUE(ShowsUp(g));
    EXPECT_TRUE(ShowsDown(g));
    // Both band pictures span the panel's width at the band's height.
    EXPECT_EQ(Part(g, "imgUp")->geometry(), QRect(0, 0, g.width(), 25));
    g.show();
    g.resize(333, g.height());
    EXPECT_EQ(Part(g, "imgDown")->width(), 333);
}

TEST(FoldingPanel, FoldsToItsBandAndUnfoldsToTheHeightItWasGiven)
{
    utlXPGroup g;
    g.MoveTwips(0, 0, 4500, 5940);
    g.ReadProperties(PropertyBag());
    EXPECT_EQ(g.IniObjGroupHeight(), 5940);
    EXPECT_EQ(g.IniImgUpDownHeight(), 375);
    // The title sits as far from the top as from the left, centred in the band.
    const QLabel* title = Part(g, "labTitle");
    EXPECT_EQ(title->x(), title->y());

    struct Step {
        bool expand, startTimer;
        int heightTwips;
        bool up, down, timer;
    };
    const Step steps[] = {
        {false, false, 375, false, true, false},
        {false, false, 375, false, true, false}, // folding a folded panel keeps it folded
        {true, true, 375, true, false, true},    // with the timer the height waits for the host
        {true, false, 5940, true, false, false},
        {false, true, 5940, false, true, true},
    };
    for (const Step& s : steps) {
        g.ExpandGroup(s.expand, s.startTimer);
        EXPECT_EQ(g.HeightTwips(), s.heightTwips);
        EXPECT_EQ(ShowsUp(g), s.up);
        EXPECT_EQ(ShowsDown(g), s.down);
        EXPECT_EQ(g.TimerRunning(), s.timer);
        EXPECT_EQ(g.Expand(), s.expand);
    }
    // The timer flag reports what was set through it, not the clicks' timer.
    EXPECT_FALSE(g.TimerEnabled());
    g.setTimerEnabled(true);
    EXPECT_TRUE(g.TimerRunning());
    g.ExpandGroup(true, false);
    EXPECT_TRUE(g.TimerEnabled());
    EXPECT_FALSE(g.TimerRunning());
}

TEST(FoldingPanel, ClicksSwapTheArrowAndLeaveTheHeightToTheTick)
{
    utlXPGroup g;
    g.MoveTwips(0, 0, 4500, 3000);
    g.ReadProperties(PropertyBag());
    g.ExpandGroup(true, false);
    QSignalSpy changes(&g, &utlXPGroup::ExpandChange);
    QSignalSpy ticks(&g, &utlXPGroup::ExpandTick);

    QTest::mouseClick(Part(g, "imgUp"), Qt::LeftButton);
    EXPECT_FALSE(g.Expand());
    EXPECT_TRUE(ShowsDown(g));
    EXPECT_TRUE(g.TimerRunning());
    EXPECT_EQ(g.HeightTwips(), 3000);
    EXPECT_EQ(changes.size(), 1);

    QTest::mouseClick(Part(g, "imgDown"), Qt::LeftButton);
    EXPECT_TRUE(g.Expand());
    EXPECT_TRUE(ShowsUp(g));
    EXPECT_EQ(changes.size(), 2);

    // Two title clicks before a tick toggle twice.
    QTest::mouseClick(Part(g, "labTitle"), Qt::LeftButton);
    QTest::mouseClick(Part(g, "labTitle"), Qt::LeftButton);
    EXPECT_TRUE(g.Expand());
    EXPECT_EQ(changes.size(), 4);
    EXPECT_EQ(ticks.size(), 0);
    g.Timer1Tick();
    EXPECT_EQ(ticks.size(), 1);
    EXPECT_TRUE(g.TimerRunning()); // a host that ignores the tick leaves it ticking

    // Setting the state directly changes nothing shown.
    g.setExpand(false);
    EXPECT_TRUE(ShowsUp(g));
    EXPECT_FALSE(ShowsDown(g));
    EXPECT_EQ(g.HeightTwips(), 3000);
}

TEST(FoldingPanel, AccordionHostFoldsTheOthersOnTheFirstTick)
{
    QWidget area;
    Accordion acc(&area);
    auto& p = acc.panels;
    // Loaded: only the last panel is open, all stacked 15 twips apart.
    const int loadedTops[4] = {0, 390, 780, 1170};
    const int loadedHeights[4] = {375, 375, 375, 5940};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(p[i]->TopTwips(), loadedTops[i]) << i;
        EXPECT_EQ(p[i]->HeightTwips(), loadedHeights[i]) << i;
        EXPECT_EQ(p[i]->ExpandStep(), 300);
    }

    QTest::mouseClick(p[1]->findChild<QLabel*>(QStringLiteral("labTitle")), Qt::LeftButton);
    EXPECT_EQ(p[1]->HeightTwips(), 375); // nothing moves before the tick
    EXPECT_TRUE(p[1]->TimerRunning());
    p[1]->Timer1Tick();
    const int tops[4] = {0, 390, 2805, 3195};
    const int heights[4] = {375, 2400, 375, 375};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(p[i]->TopTwips(), tops[i]) << i;
        EXPECT_EQ(p[i]->HeightTwips(), heights[i]) << i;
        EXPECT_EQ(p[i]->Expand(), i == 1) << i;
        EXPECT_FALSE(p[i]->TimerRunning()) << i;
    }

    // Folding the open panel folds it alone.
    QTest::mouseClick(p[1]->findChild<QLabel*>(QStringLiteral("imgUp")), Qt::LeftButton);
    p[1]->Timer1Tick();
    EXPECT_EQ(p[1]->HeightTwips(), 375);
    EXPECT_EQ(p[2]->TopTwips(), 780);
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(p[i]->Expand());
}

TEST(FoldingPanel, SettingsBag)
{
    utlXPGroup g;
    g.setExpandStep(300);
    g.setCaption(QStringLiteral("键盘设置"));
    PropertyBag bag;
    g.WriteProperties(bag);
    EXPECT_EQ(bag.Read(QStringLiteral("expandstep"), QVariant()).toInt(), 300);
    EXPECT_EQ(bag.Read(QStringLiteral("Caption"), QVariant()).toString(), QStringLiteral("键盘设置"));
    EXPECT_TRUE(bag.Contains(QStringLiteral("Expand"))); // always kept
    EXPECT_TRUE(bag.Contains(QStringLiteral("AllowTimer")));
    EXPECT_FALSE(bag.Contains(QStringLiteral("TimerEnabled")));
    EXPECT_FALSE(bag.Contains(QStringLiteral("PicUp")));

    // A stored fold is remembered, but the panel keeps both arrows and its height until the host acts.
    PropertyBag folded;
    folded.Write(QStringLiteral("Expand"), false, QVariant());
    folded.Write(QStringLiteral("TimerEnabled"), true, QVariant());
    utlXPGroup r;
    r.MoveTwips(0, 0, 4500, 2400);
    r.ReadProperties(folded);
    EXPECT_FALSE(r.Expand());
    EXPECT_TRUE(r.TimerEnabled());
    EXPECT_FALSE(r.TimerRunning());
    EXPECT_TRUE(ShowsUp(r));
    EXPECT_TRUE(ShowsDown(r));
    EXPECT_EQ(r.HeightTwips(), 2400);
    EXPECT_EQ(r.Caption(), QStringLiteral("分组名称"));
    EXPECT_EQ(r.ExpandStep(), 30);
    EXPECT_EQ(r.BackColor(), int32_t(0x8000000Fu));
}

TEST(FoldingPanel, BandPicturesPointTheWayTheyFold)
{
    const QImage down = utlXPGroup::BandPicture(false);
    const QImage up = utlXPGroup::BandPicture(true);
    EXPECT_EQ(down.size(), QSize(185, 25));
    EXPECT_EQ(down.depth(), 24);
    EXPECT_EQ(down.pixel(40, 15), qRgb(255, 255, 255));
    EXPECT_NE(down, up);
}
