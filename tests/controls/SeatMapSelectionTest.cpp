// Selecting seats with the mouse: clicks, rubber bands and their modifiers.
#include "controls/utlSeatMap.h"

#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QSet>
#include <QSignalSpy>
#include <QTest>

#include <utility>

using namespace vt;

namespace {

using Cell = std::pair<int, int>; // row, column
using Cells = QSet<Cell>;

// The pixel checks compare against kSeatRgb and kSelRgb below, which put these values in the blue
// channel, so the control reads its colour ints with blue in the high byte.
constexpr int32_t kSeat = 0x4B0000;
constexpr int32_t kSelSeat = 0xFF0000;

// The corners may come in any order and both are included; for example Rect(4, 5, 2, 3) gives rows
// 2 to 4 by columns 3 to 5, which is nine cells.
Cells Rect(int r1, int c1, int r2, int c2)
{
    Cells out;
    for (int r = std::min(r1, r2); r <= std::max(r1, r2); ++r)
        for (int c = std::min(c1, c2); c <= std::max(c1, c2); ++c)
            out.insert({r, c});
    return out;
}

class SeatMapMouse : public ::testing::Test {
protected:
    // 10 rows by 20 columns of 30-pixel cells with a 30-pixel margin.
    void SetUp() override
    {
        // 30 + 20 × 30 + 30 = 660 and 30 + 10 × 30 + 30 = 360, so the widget holds the grid plus
        // the margin on every side.
        map.resize(660, 360);
        map.setBackColor(0xFFFFFF);
        map.setColorSeat(kSeat);
        map.setColorSelSeat(kSelSeat);
        map.setRows(10);
        map.setCols(20);
        // Refresh and DrawMap run after the rows, columns and colours are set.
        // GapsReportNoColumnUnlessADragSnapsIt repeats the same pair after it changes the cell
        // space.
        map.Refresh();
        map.DrawMap();
        map.show();
    }

    // The centre of a cell stays inside that cell whatever the cell spacing is, so every gesture
    // lands on the intended cell.
    QPoint at(int row, int col) const { return map.CellRect(row, col).center(); }

    void press(QPoint p, Qt::KeyboardModifiers mods = Qt::NoModifier, Qt::MouseButton b = Qt::LeftButton)
    {
        QTest::mousePress(&map, b, mods, p);
    }
    void move(QPoint p) { QTest::mouseMove(&map, p); }
    // A movement with no button held.
    void hover(QPoint p)
    {
        // Both button arguments are NoButton, so the control sees a move with no button held.
        // Moves made with move() go through QTest instead.
        QMouseEvent e(QEvent::MouseMove, QPointF(p), map.mapToGlobal(QPointF(p)), Qt::NoButton, Qt::NoButton,
                      Qt::NoModifier);
        QCoreApplication::sendEvent(&map, &e);
    }
    void release(QPoint p, Qt::KeyboardModifiers mods = Qt::NoModifier, Qt::MouseButton b = Qt::LeftButton)
    {
        QTest::mouseRelease(&map, b, mods, p);
    }
    void drag(Cell from, Cell to, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        press(at(from.first, from.second), mods);
        // The one-pixel move inside the start cell makes the gesture a drag.
        // ClicksWithoutMovementClearTheSelection shows that a press and release with no movement
        // clears the selection instead.
        move(at(from.first, from.second) + QPoint(1, 1));
        move(at(to.first, to.second));
        release(at(to.first, to.second), mods);
    }

    // Rows and columns are 1-based. Row or column 0 means a point off the grid, as
    // PressOnCornersGivesTheirCells shows.
    Cells selected() const
    {
        Cells out;
        for (int r = 1; r <= map.Rows(); ++r)
            for (int c = 1; c <= map.Cols(); ++c)
                if (map.CellSelect(int16_t(r), int16_t(c)))
                    out.insert({r, c});
        return out;
    }
    // Reads the drawn colour at the centre of a cell, so the checks cover what is painted as well
    // as the selection flags.
    QRgb shown(int row, int col) const { return map.Surface().pixel(at(row, col)); }

    utlSeatMap map;
};

// The seat colour 0x4B0000 is painted as blue 0x4B, and the selected colour 0xFF0000 as blue 0xFF.
const QRgb kSeatRgb = qRgb(0, 0, 0x4B);
const QRgb kSelRgb = qRgb(0, 0, 0xFF);

} // namespace

TEST_F(SeatMapMouse, PressOnCornersGivesTheirCells)
{
    // In each MouseMove emission, argument 2 is the row and argument 3 is the column.
    QSignalSpy moves(&map, &utlSeatMap::MouseMove);
    hover(at(1, 1));
    EXPECT_EQ(map.Row(), 1);
    EXPECT_EQ(map.Col(), 1);
    hover(at(10, 20));
    EXPECT_EQ(map.Row(), 10);
    EXPECT_EQ(map.Col(), 20);
    ASSERT_EQ(moves.size(), 2);
    EXPECT_EQ(moves[1][2].toInt(), 10);
    EXPECT_EQ(moves[1][3].toInt(), 20);
    // The point (5, 5) lies in the 30-pixel margin, so both Row and Col fall back to 0.
    hover(QPoint(5, 5));
    EXPECT_EQ(map.Row(), 0);
    EXPECT_EQ(map.Col(), 0);
}

TEST_F(SeatMapMouse, SelectionSequences)
{
    struct Step {
        Cell from, to;
        Qt::KeyboardModifiers mods;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        Cells expected;
    };
    const auto none = Qt::NoModifier;
    // Example for the ctrl case: the first drag selects rows 2 to 3, columns 2 to 5. The ctrl drag
    // over columns 4 to 7 turns columns 4 to 5 off and columns 6 to 7 on, which leaves columns 2
    // to 3 and 6 to 7. Shift with ctrl together gives the plain replace.
    const Case cases[] = {
        {"plain drag selects the rectangle", {{{2, 3}, {4, 5}, none}}, Rect(2, 3, 4, 5)},
        {"a new plain drag replaces", {{{2, 3}, {4, 5}, none}, {{7, 7}, {8, 8}, none}}, Rect(7, 7, 8, 8)},
        {"shift adds",
         {{{2, 3}, {4, 5}, none}, {{7, 7}, {8, 8}, Qt::ShiftModifier}},
         Rect(2, 3, 4, 5) + Rect(7, 7, 8, 8)},
        {"ctrl inverts inside the rectangle",
         {{{2, 2}, {3, 5}, none}, {{2, 4}, {3, 7}, Qt::ControlModifier}},
         Rect(2, 2, 3, 3) + Rect(2, 6, 3, 7)},
        {"alt removes the rectangle",
         {{{1, 1}, {5, 5}, none}, {{2, 2}, {3, 8}, Qt::AltModifier}},
         Rect(1, 1, 5, 5) - Rect(2, 2, 3, 8)},
        {"shift with ctrl acts as no modifier",
         {{{2, 3}, {4, 5}, none}, {{7, 7}, {8, 8}, Qt::ShiftModifier | Qt::ControlModifier}},
         Rect(7, 7, 8, 8)},
        {"dragging up and left works the same", {{{6, 9}, {4, 5}, none}}, Rect(4, 5, 6, 9)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // DrawMap clears the selection, so each case starts from an empty map. The first case
        // relies on this, since it expects only its own rectangle.
        map.DrawMap();
        for (const Step& s : c.steps)
            drag(s.from, s.to, s.mods);
        EXPECT_EQ(selected(), c.expected);
        // ASSERT stops at the first wrong pixel, so one bad case reports one cell instead of up to
        // 200.
        for (int r = 1; r <= 10; ++r)
            for (int col = 1; col <= 20; ++col)
                ASSERT_EQ(shown(r, col), c.expected.contains({r, col}) ? kSelRgb : kSeatRgb)
                    << r << "," << col;
    }
}

TEST_F(SeatMapMouse, ShrinkingTheRubberBandRestoresCellsAsItGoes)
{
    press(at(2, 3));
    move(at(2, 3) + QPoint(1, 1));
    move(at(4, 5));
    EXPECT_EQ(selected(), Rect(2, 3, 4, 5));
    // Pulling the band back from (4, 5) to (3, 3) leaves rows 2 to 3 of column 3. Cells such as
    // (4, 5) return to the seat colour at once, not only on release.
    move(at(3, 3));
    EXPECT_EQ(selected(), Rect(2, 3, 3, 3));
    EXPECT_EQ(shown(4, 5), kSeatRgb);
    EXPECT_EQ(shown(3, 3), kSelRgb);
    release(at(3, 3));
    EXPECT_EQ(selected(), Rect(2, 3, 3, 3));

    // Ctrl: cells leaving the band go back to what they were before the drag.
    press(at(3, 3), Qt::ControlModifier);
    move(at(3, 3) + QPoint(1, 1));
    move(at(3, 6));
    // Cell (3, 3) was selected before the drag, so inverting row 3, columns 3 to 6 turns it off
    // and turns 4 to 6 on. Shrinking to column 4 puts (3, 5) and (3, 6) back to unselected.
    EXPECT_EQ(selected(), Rect(2, 3, 2, 3) + Rect(3, 4, 3, 6));
    move(at(3, 4));
    EXPECT_EQ(selected(), Rect(2, 3, 2, 3) + Rect(3, 4, 3, 4));
    release(at(3, 4), Qt::ControlModifier);
    EXPECT_EQ(selected(), Rect(2, 3, 2, 3) + Rect(3, 4, 3, 4));

    // A selected cell the band passes over comes back when the band leaves it.
    press(at(4, 2), Qt::ControlModifier);
    move(at(4, 2) + QPoint(1, 1));
    move(at(3, 4));
    // The band covers rows 3 to 4, columns 2 to 4. The selected (3, 4) is inverted to off and
    // every other cell in the band is turned on.
    EXPECT_EQ(selected(), Rect(2, 3, 2, 3) + Rect(3, 2, 4, 4) - Rect(3, 4, 3, 4));
    EXPECT_EQ(shown(3, 4), kSeatRgb);
    // Once the band is only (4, 2), cell (3, 4) regains its state from before the drag, so it is
    // selected and painted again.
    move(at(4, 2));
    EXPECT_EQ(selected(), Rect(2, 3, 2, 3) + Rect(3, 4, 3, 4) + Rect(4, 2, 4, 2));
    EXPECT_EQ(shown(3, 4), kSelRgb);
    release(at(4, 2), Qt::ControlModifier);
    // At this point the selection is (2, 3), (3, 4) and (4, 2).
    const Cells before = selected();

    // Alt: cells the shrinking band gives up are selected again.
    press(at(2, 3), Qt::AltModifier);
    move(at(2, 3) + QPoint(1, 1));
    move(at(4, 4));
    // Alt over rows 2 to 4, columns 3 to 4 removes (2, 3) and (3, 4), so only (4, 2) is left.
    EXPECT_EQ(selected(), Rect(4, 2, 4, 2));
    move(at(2, 3));
    // With the band back to (2, 3) alone, (3, 4) is selected again and only (2, 3) stays removed.
    EXPECT_EQ(selected(), before - Rect(2, 3, 2, 3));
    EXPECT_EQ(shown(4, 2), kSelRgb);
    release(at(2, 3), Qt::AltModifier);
    EXPECT_EQ(selected(), before - Rect(2, 3, 2, 3));
}

TEST_F(SeatMapMouse, ClicksWithoutMovementClearTheSelection)
{
    // The loop checks no modifier, shift and ctrl. Each pass first makes a fresh 2 by 2 selection
    // of four cells.
    for (Qt::KeyboardModifiers mods :
         {Qt::KeyboardModifiers(Qt::NoModifier), Qt::KeyboardModifiers(Qt::ShiftModifier),
          Qt::KeyboardModifiers(Qt::ControlModifier)}) {
        SCOPED_TRACE(mods.toInt());
        drag({2, 2}, {3, 3});
        ASSERT_EQ(selected().size(), 4);
        // The spy is made inside the loop, so each pass counts only its own click.
        QSignalSpy clicks(&map, &utlSeatMap::Click);
        QTest::mouseClick(&map, Qt::LeftButton, mods, at(6, 6));
        EXPECT_TRUE(selected().isEmpty());
        EXPECT_EQ(shown(2, 2), kSeatRgb);
        EXPECT_EQ(clicks.size(), 1);
    }
}

TEST_F(SeatMapMouse, BandsStartingOrEndingOffTheGrid)
{
    // The y value is the centre of row 5. The x values 10, 12, 20 and 5 all lie in the 30-pixel
    // left margin.
    const int y = at(5, 1).y();
    // From the left margin to the right: the band starts at column 1.
    press(QPoint(10, y));
    move(QPoint(12, y));
    move(at(5, 3));
    release(at(5, 3));
    EXPECT_EQ(selected(), Rect(5, 1, 5, 3));

    // From the left margin further left: nothing.
    press(QPoint(20, y));
    move(QPoint(5, y));
    release(QPoint(5, y));
    EXPECT_TRUE(selected().isEmpty());

    // From a cell out past the top right corner: the band ends at the last cells passed.
    press(at(8, 17));
    move(at(8, 17) + QPoint(1, 1));
    move(at(9, 18));
    move(QPoint(655, 3));
    release(QPoint(655, 3));
    // The test expects rows 8 to 10 and columns 17 to 20 after the release at (655, 3).
    EXPECT_EQ(selected(), Rect(8, 17, 10, 20));
}

TEST_F(SeatMapMouse, GapsReportNoColumnUnlessADragSnapsIt)
{
    // A cell space of 4 puts gaps between columns. The gap point below is two pixels left of the
    // left edge of column 4.
    map.setCellSpace(4);
    map.Refresh();
    map.DrawMap();
    QSignalSpy moves(&map, &utlSeatMap::MouseMove);
    const QPoint gap(map.CellLeft(4) - 2, at(3, 3).y());
    hover(gap);
    EXPECT_EQ(map.Col(), 0);
    EXPECT_EQ(moves.last()[3].toInt(), 0);

    press(at(3, 2));
    move(at(3, 2) + QPoint(1, 1));
    // During a drag, Col() still reads 0 in the gap, but the MouseMove signal carries column 3.
    // The release there selects through column 3.
    move(gap);
    EXPECT_EQ(map.Col(), 0);
    EXPECT_EQ(moves.last()[3].toInt(), 3); // snapped to the last column passed
    release(gap);
    EXPECT_EQ(selected(), Rect(3, 2, 3, 3));
}

TEST_F(SeatMapMouse, EventsAndTheirOrder)
{
    QStringList order;
    // MouseDown passes its values by reference, so a handler can change them before the control
    // acts on them. HostCanChangeThePressBeforeTheControlSeesIt uses this. The shift press reports
    // button 1 with shift 1.
    QObject::connect(&map, &utlSeatMap::MouseDown, [&](int& b, int& s, float&, float&) {
        order << QStringLiteral("down %1 %2").arg(b).arg(s);
    });
    QObject::connect(&map, &utlSeatMap::MouseUp,
                     [&](int b, int s, float, float) { order << QStringLiteral("up %1 %2").arg(b).arg(s); });
    QObject::connect(&map, &utlSeatMap::Click, [&] { order << QStringLiteral("click"); });
    QObject::connect(&map, &utlSeatMap::DblClick, [&] { order << QStringLiteral("dblclick"); });
    QTest::mouseClick(&map, Qt::LeftButton, Qt::ShiftModifier, at(2, 2));
    EXPECT_EQ(order, QStringList({"down 1 1", "up 1 1", "click"}));

    // In edit mode a right press raises MouseDown and nothing else.
    drag({2, 2}, {3, 3});
    order.clear();
    // A right press with a selection in place raises only MouseDown with button 2. It raises no
    // MouseUp or Click, and the selection is kept.
    press(at(5, 5), Qt::NoModifier, Qt::RightButton);
    release(at(5, 5), Qt::NoModifier, Qt::RightButton);
    EXPECT_EQ(order, QStringList({"down 2 0"}));
    EXPECT_EQ(selected(), Rect(2, 2, 3, 3));

    // The second press of a double click raises DblClick in place of MouseDown and Click.
    order.clear();
    QTest::mouseClick(&map, Qt::LeftButton, Qt::NoModifier, at(2, 2));
    QTest::mouseDClick(&map, Qt::LeftButton, Qt::NoModifier, at(2, 2));
    QTest::mouseRelease(&map, Qt::LeftButton, Qt::NoModifier, at(2, 2));
    // The first click gives down, up and click. The double click then gives dblclick, and the
    // explicit release gives the final up.
    EXPECT_EQ(order, QStringList({"down 1 0", "up 1 0", "click", "dblclick", "up 1 0"}));
}

TEST_F(SeatMapMouse, HostCanChangeThePressBeforeTheControlSeesIt)
{
    // A host that adds Shift to the press makes a plain drag add to the selection.
    drag({2, 2}, {3, 3});
    auto c =
        QObject::connect(&map, &utlSeatMap::MouseDown, [](int&, int& shift, float&, float&) { shift = 1; });
    drag({6, 6}, {7, 7});
    EXPECT_EQ(selected(), Rect(2, 2, 3, 3) + Rect(6, 6, 7, 7));
    QObject::disconnect(c);
}

TEST_F(SeatMapMouse, OutsideEditModeTheMouseOnlyMovesTheCursor)
{
    map.setEditMode(false);
    QSignalSpy ups(&map, &utlSeatMap::MouseUp);
    QSignalSpy clicks(&map, &utlSeatMap::Click);
    drag({2, 2}, {4, 4});
    EXPECT_TRUE(selected().isEmpty());
    EXPECT_EQ(shown(3, 3), kSeatRgb);
    EXPECT_EQ(map.Row(), 4);
    EXPECT_EQ(map.Col(), 4);
    press(at(5, 5), Qt::NoModifier, Qt::RightButton);
    release(at(5, 5), Qt::NoModifier, Qt::RightButton);
    // There are two MouseUp signals, one for each release, and a single Click across both
    // gestures.
    EXPECT_EQ(ups.size(), 2);
    EXPECT_EQ(clicks.size(), 1);
}

TEST_F(SeatMapMouse, PictureCellsCannotBeSelectedByDragging)
{
    drag({2, 2}, {3, 3});
    // After setCellSytle(2), a plain press still clears the earlier selection, but the drag that
    // follows selects nothing.
    map.setCellSytle(2);
    press(at(5, 5));
    EXPECT_TRUE(selected().isEmpty()); // a plain press still clears
    move(at(5, 5) + QPoint(1, 1));
    move(at(6, 6));
    release(at(6, 6));
    EXPECT_TRUE(selected().isEmpty());
}

TEST_F(SeatMapMouse, SelectedSeatsBecomeAislesAndTheMapIsRedrawn)
{
    drag({2, 2}, {3, 4});
    // The 2 by 3 selection of six cells becomes aisles. The selection is cleared, available seats
    // drop from 200 to 194, and the cells show the white background.
    map.SetSelSeatMap(1);
    EXPECT_TRUE(selected().isEmpty());
    EXPECT_EQ(map.AvailSeat(), 200 - 6);
    EXPECT_EQ(shown(2, 3), qRgb(255, 255, 255));
    map.setRow(3);
    map.setCol(4);
    EXPECT_EQ(map.SeatState(), 1);

    // A selected aisle shows in the selection colour, and returns to background when unselected.
    drag({2, 2}, {2, 3});
    EXPECT_EQ(shown(2, 2), kSelRgb);
    // A plain drag elsewhere replaces the selection, so the aisle at (2, 2) goes back from the
    // selection colour to the background.
    drag({8, 8}, {8, 8 + 1});
    EXPECT_EQ(shown(2, 2), qRgb(255, 255, 255));
}
