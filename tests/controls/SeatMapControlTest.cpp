// The seat map's model, geometry and drawing.
#include "common/TestSupport.h"
#include "controls/PropertyBag.h"
#include "controls/utlSeatMap.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QCoreApplication>
#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QMouseEvent>

#include <cmath>

using namespace vt;

namespace {

// Colours here keep red in the low byte and blue in the high byte, the order Rgb below unpacks;
// kSeat = 0x4B0000 is therefore blue 0x4B with no red or green.
constexpr int32_t kWhite = 0xFFFFFF;
constexpr int32_t kGrid = 0x808080;    // grey
constexpr int32_t kSeat = 0x4B0000;    // dark blue
constexpr int32_t kSelSeat = 0xFF0000; // blue
constexpr int32_t kText = 0x0000FF;    // red captions
constexpr int32_t kNote = 0x00FF00;    // green corner texts

// Each byte is shifted into its channel: for kText, 0x0000FF & 0xFF gives red 255 and the two
// higher bytes give green and blue 0, so qRgb(255, 0, 0).
QRgb Rgb(int32_t vb) { return qRgb(vb & 0xFF, (vb >> 8) & 0xFF, (vb >> 16) & 0xFF); }

// A map of the given pixel size and grid, white background.
void MakeMap(utlSeatMap& map, int w, int h, int rows, int cols, int space = 0)
{
    map.resize(w, h);
    map.setBackColor(kWhite);
    map.setColorGrid(kGrid);
    map.setColorSeat(kSeat);
    map.setColorSelSeat(kSelSeat);
    map.setColorSeatText(kText);
    map.setColorNote(kNote);
    // The gap is set before the counts because a new space takes effect only at the next layout,
    // which a changed count or the closing Refresh brings about; that Refresh also leaves every
    // cell empty, so callers set states afterwards.
    map.setCellSpace(int16_t(space));
    map.setRows(int16_t(rows));
    map.setCols(int16_t(cols));
    map.Refresh();
}

void SetState(utlSeatMap& map, int row, int col, int state)
{
    map.setRow(int16_t(row));
    map.setCol(int16_t(col));
    map.setSeatState(state);
}

// Pixels in a rectangle of the surface that look like the given colour
// (anti-aliased text counts where the colour dominates).
int CountLike(const QImage& img, const QRect& area, QRgb want)
{
    int n = 0;
    // Clipping to the image lets callers pass rectangles that reach past the surface without
    // reading outside it.
    const QRect r = area.intersected(img.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QRgb p = img.pixel(x, y);
            // The distance is the sum of absolute channel differences, and a pixel counts below
            // 200: against kText's red, a pure red pixel scores 0 while the white background
            // scores 0 + 255 + 255 = 510.
            const int d = std::abs(qRed(p) - qRed(want)) + std::abs(qGreen(p) - qGreen(want)) +
                          std::abs(qBlue(p) - qBlue(want));
            if (d < 200)
                ++n;
        }
    return n;
}

QFont CaptionFont()
{
    QFont f;
    f.setPixelSize(12);
    f.setBold(true);
    return f;
}

// Two rows of three cells of 120 by 105 pixels with bold 12-pixel captions.
void MakeCaptionMap(utlSeatMap& map)
{
    // Cells take the surface length divided by the count plus two: 600 / (3 + 2) = 120 and 420 /
    // (2 + 2) = 105.
    MakeMap(map, 600, 420, 2, 3);
    map.FontText() = CaptionFont();
    map.FontNote() = CaptionFont();
}

} // namespace

TEST(SeatMapGeometry, LayoutFollowsTheSurfaceAndTheGaps)
{
    struct Case {
        int w, h, rows, cols, space;
        int cellW, cellH, left1, top1, left2;
    };
    // The cell length is the free length over the count plus two, and the first offset is half of
    // what the cells and gaps leave; CellLeft(2) adds one cell and one gap to CellLeft(1). Traced
    // for the third case's height: 100 / (2 + 2) = 25 and (100 - 2 * 25) / 2 = 25.
    const Case cases[] = {
        // 793 / 12 = 66.08; the margin (793 - 660) / 2 = 66.5 goes to the even 66.
        {793, 400, 2, 10, 0, 66, 100, 66, 100, 132},
        {100, 100, 2, 2, 0, 25, 25, 25, 25, 50},
        // 130 / 4 = 32.5 goes to the even 32.
        {130, 100, 2, 2, 0, 32, 25, 33, 25, 65},
        // Gaps of 4: (400 - 16) / 7 = 54.86 -> 55; (400 - 275 - 16) / 2 = 54.5 -> 54.
        {400, 300, 3, 5, 4, 55, 58, 54, 59, 113},
        // A hall of 60 by 60 seats: 900 / 62 = 14.5 -> 15, and the grid fills the surface.
        {900, 900, 60, 60, 0, 15, 15, 0, 0, 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " " << c.rows << "x" << c.cols);
        utlSeatMap map;
        MakeMap(map, c.w, c.h, c.rows, c.cols, c.space);
        EXPECT_EQ(map.CellWidth(), c.cellW);
        EXPECT_EQ(map.CellHeight(), c.cellH);
        EXPECT_EQ(map.CellLeft(1), c.left1);
        EXPECT_EQ(map.CellTop(1), c.top1);
        EXPECT_EQ(map.CellLeft(2), c.left2);
    }
}

TEST(SeatMapGeometry, SeatAtPointAndPointOfSeat)
{
    // 10 rows by 20 columns; row 1 is the bottom row.
    utlSeatMap map;
    // 660 / (20 + 2) and 360 / (10 + 2) both give 30, so every cell is 30 pixels square behind a
    // 30-pixel margin on all four sides.
    MakeMap(map, 660, 360, 10, 20);
    for (int r = 1; r <= 10; ++r)
        for (int c = 1; c <= 20; ++c) {
            const QRect box = map.CellRect(r, c);
            // CellRect takes the row first, whereas HitTestCell answers with the column as x and
            // the row as y, hence QPoint(c, r).
            ASSERT_EQ(map.HitTestCell(box.center().x(), box.center().y()), QPoint(c, r)) << r << "," << c;
            // The top-left corner belongs to the cell, the shared far border to the next one.
            ASSERT_EQ(map.HitTestCell(box.left(), box.top()), QPoint(c, r));
        }
    // A bottom edge at CellTop(10) + CellHeight makes the rectangle CellHeight + 1 pixels tall:
    // CellRect includes the border line it shares with the next cell.
    EXPECT_EQ(map.CellRect(1, 1).bottom(), map.CellTop(10) + map.CellHeight()); // bottom screen row
    EXPECT_EQ(map.CellRect(10, 20).top(), map.CellTop(1));

    struct Probe {
        double x, y;
        QPoint cell;
    };
    // With 30-pixel cells, right = 30 + 19 * 30 + 30 = 630 and bottom = 30 + 9 * 30 + 30 = 330,
    // the far border lines that hit-testing treats as outside.
    const int right = map.CellLeft(20) + map.CellWidth();
    const int bottom = map.CellTop(10) + map.CellHeight();
    // A point outside the grid on one axis zeroes only that coordinate of the answer; the other
    // still gives its row or column.
    const Probe probes[] = {
        {map.CellLeft(1) - 1.0, map.CellTop(10) + 1.0, {0, 1}}, // left margin: no column
        {map.CellLeft(1) + 1.0, map.CellTop(1) - 1.0, {1, 0}},  // top margin: no row
        {right - 0.4, bottom - 0.4, {20, 1}},                   // last fraction of the grid
        {double(right), double(bottom), {0, 0}},                // the far edges lie outside
        {-5, -5, {0, 0}},
    };
    for (const Probe& p : probes)
        EXPECT_EQ(map.HitTestCell(p.x, p.y), p.cell) << p.x << "," << p.y;
}

TEST(SeatMapGeometry, GapsAndMarginsHitNoCell)
{
    utlSeatMap map;
    MakeMap(map, 400, 300, 3, 5, 4);
    // This is the gapped layout of the geometry table: 55-pixel cells starting at x = 54 and x =
    // 113, so x = 111 lies in the 4-pixel gap after column 1 ends at 109.
    const int gapX = map.CellLeft(2) - 2; // inside the gap between columns 1 and 2
    const int gapY = map.CellTop(2) - 2;
    const int inX = map.CellLeft(3) + 3;
    // inY is three pixels into the top screen row, which is row 3 of 3; that is why each expected
    // point carries 3 on whichever axis hits.
    const int inY = map.CellTop(1) + 3;
    EXPECT_EQ(map.HitTestCell(gapX, inY), QPoint(0, 3));
    EXPECT_EQ(map.HitTestCell(inX, gapY), QPoint(3, 0));
    EXPECT_EQ(map.HitTestCell(inX, inY), QPoint(3, 3));
}

TEST(SeatMapModel, CountsAndCursorAreClamped)
{
    utlSeatMap map;
    MakeMap(map, 600, 480, 12, 20);
    // setRow and setCol clamp to 1..Rows and 1..Cols, so 0 reads back as 1, 40 as 12 and -3 as 1.
    map.setRow(0);
    EXPECT_EQ(map.Row(), 1);
    map.setRow(40);
    EXPECT_EQ(map.Row(), 12);
    map.setCol(-3);
    EXPECT_EQ(map.Col(), 1);
    for (int bad : {0, -5}) {
        utlSeatMap m;
        m.setRows(int16_t(bad));
        m.setCols(int16_t(bad));
        EXPECT_EQ(m.Rows(), 1);
        EXPECT_EQ(m.Cols(), 1);
    }
}

TEST(SeatMapModel, NewCountsAndResizingEmptyTheCellsTheSameCountKeepsThem)
{
    utlSeatMap map;
    MakeMap(map, 600, 480, 12, 20);
    // Shown so that the resize further down arrives as a resize event, which processEvents
    // delivers before the check.
    map.show();
    auto fill = [&] {
        map.setRow(3);
        map.setCol(4);
        map.setSeatState(1);
        map.setSeatText(QStringLiteral("34"));
        map.setSeatRightFootnote(QStringLiteral("K7"));
        map.setCellSelect(5, 5, true);
    };
    auto filled = [&] {
        map.setRow(3);
        map.setCol(4);
        return map.SeatState() == 1 && map.SeatText() == QStringLiteral("34") &&
               map.SeatRightFootnote() == QStringLiteral("K7") && map.CellSelect(5, 5);
    };
    fill();
    ASSERT_TRUE(filled());
    // Reading changes nothing.
    EXPECT_TRUE(filled());
    map.setRows(12);
    map.setCols(20);
    EXPECT_TRUE(filled());
    map.setCellSpace(3); // only the next layout uses it
    EXPECT_EQ(map.CellLeft(2) - map.CellLeft(1), map.CellWidth());
    EXPECT_TRUE(filled());

    // A different row count rebuilds the grid, dropping the content, and the new layout picks up
    // the pending gap of 3.
    map.setRows(13);
    EXPECT_FALSE(filled());
    EXPECT_EQ(map.CellLeft(2) - map.CellLeft(1), map.CellWidth() + 3);

    fill();
    // A new size empties the cells as well; cell (3, 4) then reads state 0 and an empty text.
    map.resize(700, 500);
    QCoreApplication::processEvents();
    EXPECT_FALSE(filled());
    map.setRow(3);
    map.setCol(4);
    EXPECT_EQ(map.SeatState(), 0);
    EXPECT_EQ(map.SeatText(), QString());

    fill();
    // Refresh empties the cells even with counts and size unchanged, so content must be set after
    // it.
    map.Refresh();
    EXPECT_FALSE(filled());
}

TEST(SeatMapModel, CursorOutsideTheGridReadsNothingAndWritesNothing)
{
    utlSeatMap map;
    MakeMap(map, 300, 300, 4, 4);
    map.show();
    // The pointer sets the cursor without clamping; 0 lies outside the grid.
    QMouseEvent move(QEvent::MouseMove, QPointF(1, 1), map.mapToGlobal(QPointF(1, 1)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&map, &move);
    // 300 / 6 gives 50-pixel cells behind a 50-pixel margin, so (1, 1) lies above and left of the
    // grid and the pointer leaves the row at 0.
    ASSERT_EQ(map.Row(), 0);
    // With the cursor off the grid, setSeatState still reports success but stores nothing and the
    // text is dropped too; the loop confirms no cell of the 4 by 4 grid took either.
    EXPECT_TRUE(map.setSeatState(1));
    map.setSeatText(QStringLiteral("x"));
    EXPECT_EQ(map.SeatState(), 0);
    EXPECT_EQ(map.SeatText(), QString());
    for (int r = 1; r <= 4; ++r)
        for (int c = 1; c <= 4; ++c) {
            map.setRow(int16_t(r));
            map.setCol(int16_t(c));
            EXPECT_EQ(map.SeatState(), 0);
            EXPECT_TRUE(map.SeatText().isEmpty());
        }
    // A state beyond 16 bits is refused.
    map.setRow(2);
    map.setCol(2);
    // The state array holds qint16 values, whose largest is 32767, so 40000 returns false and the
    // cell keeps state 0.
    EXPECT_FALSE(map.setSeatState(40000));
    EXPECT_EQ(map.SeatState(), 0);
}

TEST(SeatMapModel, StateArrayMustMatchTheGrid)
{
    vt::test::Boxes().clear();
    utlSeatMap map;
    MakeMap(map, 600, 480, 12, 20);
    // Indexing runs from 1, so a 12 by 20 grid takes 13 lists of 21 values and fits[12][20]
    // addresses the last cell.
    SeatStateArray fits(13, QList<qint16>(21, 0));
    fits[12][20] = 3;
    fits[1][1] = 1;
    EXPECT_TRUE(map.setArySeatState(fits));
    EXPECT_EQ(map.ArySeatState(), fits);
    EXPECT_TRUE(vt::test::Boxes().boxes.empty());

    // One list too few: the call returns false, raises one critical box whose text carries the
    // grid's 12 and 20, and leaves the earlier array in place.
    SeatStateArray shortRows(12, QList<qint16>(21, 2));
    EXPECT_FALSE(map.setArySeatState(shortRows));
    ASSERT_EQ(vt::test::Boxes().boxes.size(), 1u);
    EXPECT_EQ(vt::test::Boxes().boxes[0].text, QStringLiteral("数组范围越界(12,20)"));
    EXPECT_EQ(vt::test::Boxes().boxes[0].title, QStringLiteral("提示"));
    EXPECT_EQ(vt::test::Boxes().boxes[0].style & vbCritical, vbCritical);
    EXPECT_EQ(map.ArySeatState(), fits);
}

TEST(SeatMapDrawing, DrawMapPaintsSeatsAislesAndHatches)
{
    utlSeatMap map;
    MakeMap(map, 300, 250, 3, 4);
    SetState(map, 2, 2, 1);
    SetState(map, 3, 4, 1);
    SetState(map, 1, 3, 2);
    SetState(map, 1, 4, 3);
    SetState(map, 2, 3, 7); // unknown states are kept and not drawn
    map.DrawMap();
    // Of the 12 cells, 7 count as available: the two aisles, the two hatched cells and the cell of
    // unknown state are left out; the second map below gives 12 - 2 = 10 the same way.
    EXPECT_EQ(map.AvailSeat(), 7);
    const QImage& img = map.Surface();
    auto inside = [&](int r, int c) { return map.CellRect(r, c).adjusted(2, 2, -2, -2); };
    const QRect seat = inside(1, 1);
    EXPECT_EQ(img.pixel(seat.center()), Rgb(kSeat));
    // Both the top-left and bottom-right pixels of CellRect are grid colour, so the rectangle
    // includes the cell's border on every side.
    EXPECT_EQ(img.pixel(map.CellRect(1, 1).topLeft()), Rgb(kGrid));
    EXPECT_EQ(img.pixel(map.CellRect(1, 1).bottomRight()), Rgb(kGrid));
    // State 1 draws an aisle, so cell (2, 2) shows no seat colour inside; state 7 at (2, 3) is
    // left unpainted likewise.
    EXPECT_EQ(CountLike(img, inside(2, 2), Rgb(kSeat)), 0);
    EXPECT_EQ(CountLike(img, inside(2, 3), Rgb(kSeat)), 0);
    for (const QRect& hatched : {inside(1, 3), inside(1, 4)}) {
        const int area = hatched.width() * hatched.height();
        const int lines = CountLike(img, hatched, Rgb(kSeat));
        EXPECT_GT(lines, 0);
        EXPECT_LT(lines, area); // the gaps stay unpainted
    }

    // Three by four with two aisles.
    utlSeatMap small;
    MakeMap(small, 200, 200, 3, 4);
    SetState(small, 1, 1, 1);
    SetState(small, 3, 2, 1);
    small.DrawMap();
    EXPECT_EQ(small.AvailSeat(), 10);
}

TEST(SeatMapDrawing, SingleSeatColouringLastsUntilTheSurfaceIsCleared)
{
    utlSeatMap map;
    MakeMap(map, 300, 250, 3, 4);
    SetState(map, 2, 2, 1);
    map.DrawMap();
    const QImage drawn = map.Surface();
    const QPoint seat = map.CellRect(1, 1).center();
    map.SetAvileSeatShow(1, 1, 0x00FFFF); // yellow
    // The colour reaches the surface at once, with no further DrawMap; 0x00FFFF has red and green
    // 255 and blue 0.
    EXPECT_EQ(map.Surface().pixel(seat), qRgb(255, 255, 0));
    // Aisles and cells outside the grid are left alone.
    map.SetAvileSeatShow(2, 2, 0x00FFFF);
    map.SetAvileSeatShow(9, 9, 0x00FFFF);
    map.SetAvileSeatShow(0, 1, 0x00FFFF);
    // Cell (2, 2) is an aisle from the earlier SetState, so it keeps the white background; (9, 9)
    // and (0, 1) lie outside the 3 by 4 grid and change nothing.
    EXPECT_EQ(map.Surface().pixel(map.CellRect(2, 2).center()), Rgb(kWhite));

    QImage pic(4, 4, QImage::Format_RGB32);
    pic.fill(Qt::green);
    map.SetAvileSeatPic(1, 2, pic);
    // The picture's colour appears at the centre of a 50-pixel cell (300 / 6), so it is not merely
    // copied at its 4-pixel size into the corner.
    EXPECT_EQ(map.Surface().pixel(map.CellRect(1, 2).center()), qRgb(0, 255, 0));

    map.Cls();
    // Cls puts back exactly the image of the last DrawMap, dropping both the colour and the
    // picture.
    EXPECT_EQ(map.Surface(), drawn);
}

TEST(SeatMapDrawing, ShadowBoxAndCellStyles)
{
    utlSeatMap map;
    MakeMap(map, 300, 250, 3, 4);
    map.setColorGridB(0x00FF00);
    map.setCellSytle(1);
    map.DrawMap();
    const QRect box = map.CellRect(1, 4); // bottom right: no neighbour covers its shadow
    const QImage& img = map.Surface();
    // The shadow shows one pixel right of and below the cell, while the cell's own border at
    // box.right() keeps the grid colour drawn over it.
    EXPECT_EQ(img.pixel(box.right() + 1, box.center().y()), qRgb(0, 255, 0));
    EXPECT_EQ(img.pixel(box.center().x(), box.bottom() + 1), qRgb(0, 255, 0));
    EXPECT_EQ(img.pixel(box.right(), box.center().y()), Rgb(kGrid));

    // A style without cells still prints the seats' captions.
    map.setCellSytle(5);
    map.FontText() = CaptionFont();
    map.setVisibleSeatTxt(0);
    map.setRow(1);
    map.setCol(1);
    map.setSeatText(QStringLiteral("88"));
    map.DrawMap();
    EXPECT_EQ(map.AvailSeat(), 12);
    EXPECT_EQ(CountLike(map.Surface(), map.Surface().rect(), Rgb(kSeat)), 0);
    EXPECT_GT(CountLike(map.Surface(), map.CellRect(1, 1), Rgb(kText)), 0);

    // A map picture fills the surface behind the cells.
    map.setCellSytle(0);
    QImage back(2, 2, QImage::Format_RGB32);
    back.fill(Qt::magenta);
    // The 2 by 2 picture is stretched over the whole surface, so pixels near opposite corners, in
    // the margins outside any cell, both come out magenta.
    map.setMapPicture(back);
    map.DrawMap();
    EXPECT_EQ(map.Surface().pixel(1, 1), qRgb(255, 0, 255));
    EXPECT_EQ(map.Surface().pixel(map.Surface().width() - 2, map.Surface().height() - 2), qRgb(255, 0, 255));
}

TEST(SeatMapCaptions, ModesChooseTheTextsPrinted)
{
    enum { C = 1, TL = 2, TR = 4, BL = 8, BR = 16 };
    struct Case {
        int mode;
        int printed;
    };
    // Modes 0 to 4 print one text each, 10 to 15 print fixed groups, and any other value prints
    // nothing, as 7 and -1 show.
    const Case cases[] = {
        {0, C},
        {1, TL},
        {2, TR},
        {3, BL},
        {4, BR},
        {10, C | TL | TR | BL | BR},
        {11, TL | TR},
        {12, BL | BR},
        {13, C | TL | TR},
        {14, C | BL | BR},
        {15, TL | TR | BL | BR},
        {7, 0},
        {-1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        utlSeatMap map;
        MakeCaptionMap(map);
        map.setVisibleSeatTxt(c.mode);
        map.setRow(1);
        map.setCol(2);
        map.setSeatText(QStringLiteral("中"));
        map.setSeatLeftTitle(QStringLiteral("A"));
        map.setSeatRightTitle(QStringLiteral("B"));
        map.setSeatLeftFootnote(QStringLiteral("C"));
        map.setSeatRightFootnote(QStringLiteral("D"));
        map.DrawMap();
        const QRect cell = map.CellRect(1, 2);
        // The cell is cut into thirds, 40 by 35 pixels here; the centre text is sought in red in
        // the middle ninth and each corner text in green in its own corner ninth.
        const int w = cell.width() / 3, h = cell.height() / 3;
        const QImage& img = map.Surface();
        const bool centre = CountLike(img, QRect(cell.left() + w, cell.top() + h, w, h), Rgb(kText)) > 0;
        const bool tl = CountLike(img, QRect(cell.left(), cell.top(), w, h), Rgb(kNote)) > 0;
        const bool tr = CountLike(img, QRect(cell.left() + 2 * w, cell.top(), w, h), Rgb(kNote)) > 0;
        const bool bl = CountLike(img, QRect(cell.left(), cell.top() + 2 * h, w, h), Rgb(kNote)) > 0;
        const bool br = CountLike(img, QRect(cell.left() + 2 * w, cell.top() + 2 * h, w, h), Rgb(kNote)) > 0;
        EXPECT_EQ(centre, bool(c.printed & C));
        EXPECT_EQ(tl, bool(c.printed & TL));
        EXPECT_EQ(tr, bool(c.printed & TR));
        EXPECT_EQ(bl, bool(c.printed & BL));
        EXPECT_EQ(br, bool(c.printed & BR));
    }
}

TEST(SeatMapCaptions, OnlySeatsShowCaptions)
{
    // States 1, 2 and 3 are an aisle and the two hatched kinds, none a plain seat, so neither
    // DrawMap nor the extra ShowSeatCaption prints a caption in either colour.
    for (int state : {1, 2, 3}) {
        SCOPED_TRACE(state);
        utlSeatMap map;
        MakeCaptionMap(map);
        map.setRow(1);
        map.setCol(2);
        map.setSeatText(QStringLiteral("12"));
        map.setSeatLeftTitle(QStringLiteral("A"));
        map.setSeatState(state);
        map.DrawMap();
        map.ShowSeatCaption();
        EXPECT_EQ(CountLike(map.Surface(), map.Surface().rect(), Rgb(kText)), 0);
        EXPECT_EQ(CountLike(map.Surface(), map.Surface().rect(), Rgb(kNote)), 0);
    }
}

TEST(SeatMapCaptions, LineBreaksOfEveryKindPrintTheSameBlock)
{
    auto render = [](const QString& centre, const QString& topLeft) {
        utlSeatMap map;
        MakeCaptionMap(map);
        map.setRow(2);
        map.setCol(2);
        map.setSeatText(centre);
        map.setSeatLeftTitle(topLeft);
        map.DrawMap();
        return map.Surface();
    };
    const QImage crlf = render(QStringLiteral("12\r\n34"), QStringLiteral("a\r\nb"));
    EXPECT_EQ(render(QStringLiteral("12\n34"), QStringLiteral("a\nb")), crlf);
    EXPECT_EQ(render(QStringLiteral("12\r34"), QStringLiteral("a\rb")), crlf);
    EXPECT_NE(render(QStringLiteral("1234"), QStringLiteral("ab")), crlf);
    EXPECT_EQ(render(QString(), QString()), render(QStringLiteral(""), QString()));

    // The second line of a corner text sits one line height below the first;
    // top texts start 5 pixels down, bottom texts end on the border.
    for (int code : {1, 3}) {
        SCOPED_TRACE(code);
        utlSeatMap map;
        MakeCaptionMap(map);
        map.setVisibleSeatTxt(code);
        map.setRow(2);
        map.setCol(2);
        if (code == 1)
            map.setSeatLeftTitle(QStringLiteral("H\nH"));
        else
            map.setSeatLeftFootnote(QStringLiteral("H\nH"));
        map.DrawMap();
        const QRect cell = map.CellRect(2, 2);
        QList<int> runStarts;
        bool inInk = false;
        // Each pixel row of a 30-pixel strip at the cell's left edge is tested for green ink, and
        // a start is recorded wherever ink follows a blank row; two lines of H give exactly two
        // starts.
        for (int y = cell.top() + 1; y < cell.bottom(); ++y) {
            const bool ink = CountLike(map.Surface(), QRect(cell.left() + 1, y, 30, 1), Rgb(kNote)) > 0;
            if (ink && !inInk)
                runStarts << y;
            inInk = ink;
        }
        ASSERT_EQ(runStarts.size(), 2);
        const QFontMetricsF fm(CaptionFont(), &map.Surface());
        // The step between lines is the font height rounded to the nearest pixel, and two
        // identical H glyphs start their ink exactly that far apart.
        const int lh = int(std::lround(fm.height()));
        EXPECT_EQ(runStarts[1] - runStarts[0], lh);
        if (code == 1)
            EXPECT_GE(runStarts[0], cell.top() + 5);
        else
            EXPECT_GT(runStarts[1], cell.bottom() - lh);
    }
}

TEST(SeatMapCaptions, LongCaptionsAreCutAtTheCellBorder)
{
    utlSeatMap map;
    MakeCaptionMap(map);
    map.setRow(1);
    map.setCol(2);
    map.setSeatText(QStringLiteral("中华人民共和国全国人民代表大会"));
    map.setSeatRightTitle(QStringLiteral("WWWWWWWWWWWWWWWWWWWWWWWWW"));
    map.DrawMap();
    const QImage& img = map.Surface();
    const QRect cell = map.CellRect(1, 2);
    // The long centre text stays inside its own cell: no red reaches columns 1 or 3, and the
    // right-aligned title, which would run leftwards, leaves column 1 free of green.
    EXPECT_GT(CountLike(img, cell, Rgb(kText)), 0);
    EXPECT_EQ(CountLike(img, map.CellRect(1, 1), Rgb(kText)), 0);
    EXPECT_EQ(CountLike(img, map.CellRect(1, 3), Rgb(kText)), 0);
    EXPECT_EQ(CountLike(img, map.CellRect(1, 1), Rgb(kNote)), 0);
    // The grid lines stay whole.
    for (int y = cell.top(); y <= cell.bottom(); ++y) {
        ASSERT_EQ(img.pixel(cell.left(), y), Rgb(kGrid));
        ASSERT_EQ(img.pixel(cell.right(), y), Rgb(kGrid));
    }
}

TEST(SeatMapProperties, BagKeepsOnlyChangedValuesAndReadsThemBack)
{
    utlSeatMap fresh;
    PropertyBag empty;
    fresh.WriteProperties(empty);
    // A new map keeps its surface's own back colour, which differs from the stored default.
    EXPECT_TRUE(empty.Contains(QStringLiteral("backcolor")));
    EXPECT_EQ(empty.Keys().size(), 1);

    utlSeatMap map;
    map.setRows(8);
    map.setCols(10);
    map.setVisibleSeatTxt(14);
    map.setEditMode(false);
    map.setCellSpace(2);
    PropertyBag bag;
    map.WriteProperties(bag);
    EXPECT_EQ(bag.Read(QStringLiteral("ROWS"), QVariant()).toInt(), 8);
    // ColorSeat was never changed, so it is absent from the bag, while ROWS holds the 8 set above.
    EXPECT_FALSE(bag.Contains(QStringLiteral("ColorSeat")));

    utlSeatMap read;
    read.ReadProperties(bag);
    EXPECT_EQ(read.Rows(), 8);
    EXPECT_EQ(read.Cols(), 10);
    EXPECT_EQ(read.VisibleSeatTxt(), 14);
    EXPECT_FALSE(read.EditMode());
    EXPECT_EQ(read.CellSpace(), 2);
    // Absent keys fall back to defaults on reading, so ColorSeat reads 0x4B0000 without being
    // stored.
    EXPECT_EQ(read.ColorSeat(), 0x4B0000);
    // The back colour comes from the bag that map wrote, and an empty bag yields a different
    // value.
    EXPECT_EQ(read.BackColor(), int32_t(0x80000009u));
    utlSeatMap defaults;
    defaults.ReadProperties(PropertyBag());
    EXPECT_EQ(defaults.BackColor(), int32_t(0x80000007u));
    // The cells follow the stored counts at once.
    read.setRow(8);
    read.setCol(10);
    read.setSeatText(QStringLiteral("80"));
    EXPECT_EQ(read.SeatText(), QStringLiteral("80"));
}
