#include "MouseMove.h"
#include "core/Twips.h"
#include "core/widgets/TextElement.h"
#include "templates/clsHandle.h"

#include <QCursor>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

namespace vt::test {
namespace {

// A 1024 x 768 container holding one box; the handle object is set up the
// way the designer sets it (design mode on, step 15).
class Handles : public ::testing::Test {
protected:
    void SetUp() override
    {
        back = std::make_unique<QWidget>();
        back->resize(1024, 768);
        box = new TextElement(back.get());
        box->box().move(PxToTwips(100), PxToTwips(100), PxToTwips(50), PxToTwips(40));
        box->show();
        h.Init(back.get());
        h.SetGridStepX(15);
        h.SetGridStepY(15);
        back->show();
    }

    // A press on the box at px, moves of the mouse to each point, a release.
    void Drag(QPoint from, std::initializer_list<QPoint> to)
    {
        h.DragBegin(box, from);
        QPoint last = from;
        for (QPoint p : to) {
            DragMove(back.get(), p);
            last = p;
        }
        QTest::mouseRelease(back.get(), Qt::LeftButton, {}, last);
    }
    void Resize(int handle, QPoint by)
    {
        QWidget* hw = h.Handle(handle);
        ASSERT_TRUE(hw->isVisible());
        const QPoint at = hw->geometry().center();
        QTest::mousePress(hw, Qt::LeftButton, {}, QPoint(3, 3));
        DragMove(back.get(), at + by);
        QTest::mouseRelease(back.get(), Qt::LeftButton, {}, at + by);
    }
    QRect Px() const
    {
        const PicBox& b = box->box();
        return QRect(b.left() / 15, b.top() / 15, b.width() / 15, b.height() / 15);
    }

    std::unique_ptr<QWidget> back;
    TextElement* box = nullptr;
    clsHandle h;
};

TEST_F(Handles, MoveSnapsBothCornersSoTheSizeBecomesWholeSteps)
{
    // 50 px wide: the left corner snaps down, the right one too, on their own
    for (int dx : {0, 7, 14, 20, 33}) {
        SCOPED_TRACE(dx);
        box->box().move(PxToTwips(100), PxToTwips(100), PxToTwips(50), PxToTwips(40));
        Drag({110, 110}, {{110 + dx, 113}});
        const QRect r = Px();
        EXPECT_TRUE(r.width() == 45 || r.width() == 60) << r.width();
        EXPECT_EQ(r.left() % 15, 0);
        EXPECT_EQ(r.top() % 15, 0);
        EXPECT_EQ(r.height() % 15, 0);
        EXPECT_EQ(h.Action(), 0);
        EXPECT_TRUE(h.Handle(0)->isVisible());
    }
}

TEST_F(Handles, BandIsReportedAtEveryDrawAndTheChangeOnce)
{
    QSignalSpy spy(&h, &clsHandle::PointChange);
    Drag({110, 110}, {{140, 140}});
    // start, erase + draw for the move, erase at the end, then the change
    ASSERT_EQ(spy.count(), 5);
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(spy[i][5].toBool());
    EXPECT_TRUE(spy[4][5].toBool());
    EXPECT_EQ(spy[4][1].toFloat(), float(box->box().left()));
    EXPECT_FALSE(h.BandShown().isValid());
}

TEST_F(Handles, ResizeFlipsPastTheOppositeEdgeAndKeepsTheMinimum)
{
    Drag({110, 110}, {}); // selects the box, shows its handles
    box->box().move(PxToTwips(300), PxToTwips(300), PxToTwips(60), PxToTwips(60));
    h.MoveCtl(PxToTwips(300) + 0.0);
    // right-edge handle dragged 120 px to the left: the band flips
    Resize(3, {-120, 0});
    QRect r = Px();
    EXPECT_EQ(r.left(), 240);
    EXPECT_EQ(r.width(), 60);
    EXPECT_EQ(r.top(), 300);
    // bottom-right corner pushed onto the top-left one: 15 x 15 at least
    Resize(4, {-r.width(), -r.height()});
    r = Px();
    EXPECT_EQ(r.width(), 15);
    EXPECT_EQ(r.height(), 15);
    // MoveCtl cannot go below it either
    h.MoveCtl(PxToTwips(10), PxToTwips(10), PxToTwips(2), PxToTwips(3));
    EXPECT_EQ(Px(), QRect(10, 10, 15, 15));
}

TEST_F(Handles, BoxesStayPartlyInsideTheContainer)
{
    // without snapping the minimum is 10 px: that much of the box stays inside;
    // the cursor cannot leave the container, so a box goes furthest when it is
    // held by its far corner
    h.SetGridStepX(1);
    h.SetGridStepY(1);
    const struct {
        QPoint from, to;
        QPoint topLeft;
    } cases[] = {
        {{149, 139}, {-400, -400}, {10 - 50, 10 - 40}},
        {{100, 100}, {2000, 2000}, {1024 - 10, 768 - 10}},
        {{110, 110}, {300, 200}, {290, 190}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.to.x());
        box->box().move(PxToTwips(100), PxToTwips(100), PxToTwips(50), PxToTwips(40));
        Drag(c.from, {c.to});
        EXPECT_EQ(Px(), QRect(c.topLeft, QSize(50, 40)));
    }
}

// A drag keeps the cursor on the container: a move beyond its edge puts the
// cursor back on the edge and the band follows the cursor, not the hand.
TEST_F(Handles, TheCursorStaysOnTheContainerWhileABoxIsDragged)
{
    h.SetGridStepX(1);
    h.SetGridStepY(1);
    back->move(40, 30);
    const QRect onScreen(back->mapToGlobal(QPoint(0, 0)), back->size());
    ASSERT_EQ(onScreen.topLeft(), back->mapToGlobal(QPoint(0, 0)));
    const struct {
        QPoint to, cursor;
    } cases[] = {
        {{-300, 200}, {0, 200}},
        {{500, 2000}, {500, 767}},
        {{1500, -50}, {1023, 0}},
        {{600, 300}, {600, 300}}, // inside: the cursor is left alone
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.to.x());
        box->box().move(PxToTwips(100), PxToTwips(100), PxToTwips(50), PxToTwips(40));
        QCursor::setPos(back->mapToGlobal(QPoint(110, 110)));
        h.DragBegin(box, QPoint(110, 110));
        EXPECT_EQ(h.CursorClip(), onScreen);
        QCursor::setPos(back->mapToGlobal(c.to));
        DragMove(back.get(), c.to);
        EXPECT_EQ(QCursor::pos(), back->mapToGlobal(c.cursor));
        // the band took the cursor's offset: 10 px into the box, as pressed
        EXPECT_EQ(h.BandShown().topLeft(), QPointF(c.cursor - QPoint(10, 10)));
        QTest::mouseRelease(back.get(), Qt::LeftButton, {}, c.cursor);
        EXPECT_EQ(Px().topLeft(), c.cursor - QPoint(10, 10));
        // released: the cursor is free again
        EXPECT_TRUE(h.CursorClip().isEmpty());
        QCursor::setPos(back->mapToGlobal(QPoint(-300, -20)));
        DragMove(back.get(), QPoint(-300, -20));
        EXPECT_EQ(QCursor::pos(), back->mapToGlobal(QPoint(-300, -20)));
    }
    // a resize keeps it there too
    Drag({110, 110}, {});
    QWidget* corner = h.Handle(4);
    ASSERT_TRUE(corner->isVisible());
    QTest::mousePress(corner, Qt::LeftButton, {}, QPoint(3, 3));
    EXPECT_EQ(h.CursorClip(), onScreen);
    DragMove(back.get(), QPoint(3000, 3000));
    EXPECT_EQ(QCursor::pos(), back->mapToGlobal(QPoint(1023, 767)));
    QTest::mouseRelease(back.get(), Qt::LeftButton, {}, QPoint(1023, 767));
    EXPECT_TRUE(h.CursorClip().isEmpty());
}

TEST_F(Handles, PressAndReleaseWithoutMoveOnlyRoundsToWholePixels)
{
    QSignalSpy spy(&h, &clsHandle::PointChange);
    Drag({110, 110}, {});
    EXPECT_EQ(spy.count(), 2); // drawn and erased, no change
    box->box().move(1507, 1500, 757, 600);
    spy.clear();
    Drag({110, 110}, {});
    ASSERT_EQ(spy.count(), 3);
    EXPECT_TRUE(spy[2][5].toBool());
    EXPECT_EQ(box->box().left(), 1500);
    EXPECT_EQ(box->box().width(), 750);
}

TEST_F(Handles, MoveCtlRaisesOnlyOnAChange)
{
    Drag({110, 110}, {});
    QSignalSpy spy(&h, &clsHandle::PointChange);
    const PicBox& b = box->box();
    h.MoveCtl(b.left(), b.top(), b.width(), b.height());
    h.MoveCtl(b.left());
    EXPECT_EQ(spy.count(), 0);
    const int top = b.top(), w = b.width();
    h.MoveCtl(b.left() + 15.0);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(b.top(), top);
    EXPECT_EQ(b.width(), w);
}

TEST_F(Handles, SecondPressEndsTheActionAndClearsTheSelection)
{
    QSignalSpy spy(&h, &clsHandle::PointChange);
    h.DragBegin(box, QPoint(110, 110));
    DragMove(back.get(), QPoint(170, 170));
    QTest::mousePress(back.get(), Qt::LeftButton, {}, QPoint(170, 170));
    EXPECT_EQ(h.Action(), 0);
    EXPECT_EQ(h.SelectCtl(), nullptr);
    EXPECT_TRUE(spy.last()[5].toBool());
    EXPECT_EQ(Px().topLeft(), QPoint(150, 150));
    for (int i = 0; i < 8; ++i)
        EXPECT_FALSE(h.Handle(i)->isVisible());
}

TEST_F(Handles, DesignModeOffStartsNothing)
{
    h.SetDesignMode(false);
    QSignalSpy spy(&h, &clsHandle::PointChange);
    h.DragBegin(box, QPoint(110, 110));
    EXPECT_EQ(h.Action(), 0);
    EXPECT_EQ(h.SelectCtl(), nullptr);
    EXPECT_EQ(spy.count(), 0);
    h.SetGridStepX(0.5f);
    EXPECT_EQ(h.GridStepX(), 1.0f);
    h.DrawGrid(); // one step of 1: no dots
    EXPECT_FALSE(h.GridShown());
}

} // namespace
} // namespace vt::test
