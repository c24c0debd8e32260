// The seat map's drawing, pixel for pixel, against a plain reference renderer:
// every cell stroked with its own pen and brush and every caption measured,
// clipped to its cell and drawn with QPainter::drawText. The control takes
// faster routes (cached captions, cells as fills); none may change a pixel.
#include "controls/utlSeatMap.h"
#include "core/GeneralHelpers.h"
#include "core/mdlPicEffect.h"
#include "core/mdlString.h"

#include <gtest/gtest.h>

#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QPainter>

#include <functional>

using namespace vt;

namespace {

// Captions by code: 0 centre, 1 top-left, 2 top-right, 3 bottom-left, 4 bottom-right.
QString Caption(utlSeatMap& map, int row, int col, int code)
{
    // Moves the map's cursor as a side effect; any code above 3 reads the bottom-right footnote.
    map.setRow(int16_t(row));
    map.setCol(int16_t(col));
    switch (code) {
    case 0:
        return map.SeatText();
    case 1:
        return map.SeatLeftTitle();
    case 2:
        return map.SeatRightTitle();
    case 3:
        return map.SeatLeftFootnote();
    default:
        return map.SeatRightFootnote();
    }
}

// The reference: the map's own state drawn the simple way on its own image.
class Reference {
public:
    // States and captions are copied once here, while colours, fonts and geometry are read from
    // the map at each draw; the test therefore builds a fresh Reference after changing cell
    // content.
    explicit Reference(utlSeatMap& map) : map_(map), states_(map.ArySeatState())
    {
        for (int code = 0; code < 5; ++code)
            for (int r = 1; r <= map.Rows(); ++r)
                for (int c = 1; c <= map.Cols(); ++c)
                    texts_[code][{r, c}] = Caption(map, r, c, code);
    }

    void DrawMap()
    {
        // The image matches the surface's size and starts from the back colour with the map
        // picture stretched over it; only seats and the two hatched states get a cell, so aisles
        // and unknown states stay background.
        image_ = QImage(map_.Surface().size(), QImage::Format_RGB32);
        image_.fill(ColorFromVb(map_.BackColor()));
        QPainter p(&image_);
        if (!map_.MapPicture().isNull())
            p.drawImage(image_.rect(), map_.MapPicture());
        for (int r = 1; r <= map_.Rows(); ++r)
            for (int c = 1; c <= map_.Cols(); ++c)
                if (state(r, c) == smSeat || state(r, c) == smDiagonalCross || state(r, c) == smCross)
                    Cell(p, r, c, map_.ColorSeat(), false);
        p.end();
        // The finished map is kept so ShowSeatCaption can start over from it.
        base_ = image_;
    }

    // The base picture with every seat's captions printed once more.
    void ShowSeatCaption()
    {
        // Restarting from base_ drops every cell coloured since DrawMap before the captions are
        // printed again over the plain seats.
        image_ = base_;
        QPainter p(&image_);
        for (int r = 1; r <= map_.Rows(); ++r)
            for (int c = 1; c <= map_.Cols(); ++c)
                if (state(r, c) == smSeat)
                    Captions(p, r, c);
    }

    // Draws one cell over the current image, as SetAvileSeatShow and the rubber band do on the
    // surface; keepAisle paints an aisle like any other cell.
    void Cell(int row, int col, int32_t fill, bool keepAisle)
    {
        QPainter p(&image_);
        Cell(p, row, col, fill, keepAisle);
    }

    const QImage& image() const { return image_; }

private:
    int state(int r, int c) const { return states_[r][c]; }
    int x(int c) const { return map_.CellLeft(c); }
    // Row 1 is the lowest screen row: with 6 rows, row 1 takes CellTop(6) and row 6 takes
    // CellTop(1).
    int y(int r) const { return map_.CellTop(map_.Rows() - r + 1); }

    void Cell(QPainter& p, int r, int c, int32_t fill, bool keepAisle)
    {
        const int w = map_.CellWidth(), h = map_.CellHeight();
        QPen grid(ColorFromVb(map_.ColorGrid()));
        grid.setWidth(1);
        // A 1-pixel pen's drawRect(x, y, w, h) covers w + 1 by h + 1 pixels, so the aisle is
        // cleared over that area, which erases borders shared with neighbours; each non-aisle
        // neighbour inside the grid gets its outline back.
        if (state(r, c) == smAisle && !keepAisle) {
            p.fillRect(QRect(x(c), y(r), w + 1, h + 1), ColorFromVb(map_.BackColor()));
            p.setBrush(Qt::NoBrush);
            p.setPen(grid);
            const int around[4][2] = {{r - 1, c}, {r + 1, c}, {r, c - 1}, {r, c + 1}};
            for (const auto& n : around)
                if (n[0] >= 1 && n[0] <= map_.Rows() && n[1] >= 1 && n[1] <= map_.Cols() &&
                    state(n[0], n[1]) != smAisle)
                    p.drawRect(x(n[1]), y(n[0]), w, h);
            return;
        }
        // Diagonal cross and cross states fill with line patterns and every other state solid, in
        // the fill colour given.
        const Qt::BrushStyle style = state(r, c) == smDiagonalCross ? Qt::DiagCrossPattern
                                     : state(r, c) == smCross       ? Qt::CrossPattern
                                                                    : Qt::SolidPattern;
        p.setBrush(QBrush(ColorFromVb(fill), style));
        // Cell style 1 first draws the same rectangle one pixel down and right in ColorGridB; the
        // grid outline drawn after it covers all but its right and bottom edges.
        if (map_.CellSytle() == 1) {
            QPen shadow(ColorFromVb(map_.ColorGridB()));
            shadow.setWidth(1);
            p.setPen(shadow);
            p.drawRect(x(c) + 1, y(r) + 1, w, h);
        }
        p.setPen(grid);
        p.drawRect(x(c), y(r), w, h);
        Captions(p, r, c);
    }

    void Captions(QPainter& p, int r, int c)
    {
        // The index is the caption mode and each entry lists the codes printed, in the numbering
        // of Caption; modes 5 to 9 have none.
        static const QList<int> kCodes[16] = {
            {0},    {1},    {2},       {3},       {4},         {}, {}, {}, {}, {}, {0, 1, 2, 3, 4},
            {1, 2}, {3, 4}, {0, 1, 2}, {0, 3, 4}, {1, 2, 3, 4}};
        const int mode = map_.VisibleSeatTxt();
        // Captions appear only on plain seats, and a mode outside 0..15 prints nothing rather than
        // indexing past the table.
        if (state(r, c) != smSeat || mode < 0 || mode > 15)
            return;
        for (int code : kCodes[mode])
            Print(p, r, c, code);
    }

    void Print(QPainter& p, int r, int c, int code)
    {
        const QStringList lines = SplitLines(texts_[code][{r, c}]);
        if (lines.isEmpty())
            return;
        const QFont font = code == 0 ? map_.FontText() : map_.FontNote();
        const QFontMetricsF fm(font, &image_);
        // Line height and widths are rounded to whole pixels before placing; a centred block of
        // two 15-pixel lines in a 50-pixel cell starts at y0 + (50 - 30) / 2 = y0 + 10.
        const int lh = int(Nearest(fm.height()));
        const int n = int(lines.size());
        const int x0 = x(c), y0 = y(r), w = map_.CellWidth(), h = map_.CellHeight();
        p.setFont(font);
        p.setPen(ColorFromVb(code == 0 ? map_.ColorSeatText() : map_.ColorNote()));
        // The clip spans x0 + 1 to x0 + w - 1 and y0 + 1 to y0 + h - 1, inside all four border
        // lines, so long captions are cut there and the grid stays whole.
        p.setClipRect(QRect(x0 + 1, y0 + 1, w - 1, h - 1));
        for (int k = 0; k < n; ++k) {
            const int tw = int(Nearest(fm.horizontalAdvance(lines[k])));
            int left = x0 + 5;
            int top = y0 + 5 + lh * k;
            if (code == 0) {
                // Centre text is centred both ways; the other codes start 5 pixels in from the
                // left and top, and the right and bottom codes are then moved against those edges.
                left = x0 + (w - tw) / 2;
                top = y0 + (h - lh * n) / 2 + lh * k;
            }
            if (code == 2 || code == 4)
                left = x0 + w - tw - 5;
            if (code == 3 || code == 4)
                top = y0 + h - lh * n + lh * k;
            // drawText takes a baseline, so the ascent is added to the top of each line.
            p.drawText(QPointF(left, top + fm.ascent()), lines[k]);
        }
        // Clipping is switched off so the next cell's outline is not cut to this cell.
        p.setClipping(false);
    }

    utlSeatMap& map_;
    SeatStateArray states_;
    // One table per caption code, keyed by (row, column).
    std::map<std::pair<int, int>, QString> texts_[5];
    QImage image_;
    QImage base_;
};

// The first pixel where the two differ, or an empty text.
QString FirstDifferenceText(const QImage& got, const QImage& want)
{
    // A size mismatch is reported before any pixel is read.
    if (got.size() != want.size())
        return QStringLiteral("size %1x%2, want %3x%4")
            .arg(got.width())
            .arg(got.height())
            .arg(want.width())
            .arg(want.height());
    for (int y = 0; y < got.height(); ++y) {
        const QRgb* a = reinterpret_cast<const QRgb*>(got.constScanLine(y));
        const QRgb* b = reinterpret_cast<const QRgb*>(want.constScanLine(y));
        for (int x = 0; x < got.width(); ++x)
            if ((a[x] | 0xFF000000u) != (b[x] | 0xFF000000u))
                return QStringLiteral("pixel (%1,%2) is %3, want %4")
                    .arg(x)
                    .arg(y)
                    .arg(a[x] & 0xFFFFFF, 6, 16, QLatin1Char('0'))
                    .arg(b[x] & 0xFFFFFF, 6, 16, QLatin1Char('0'));
    }
    return QString();
}

std::string FirstDifference(const QImage& got, const QImage& want)
{
    // A std::string lets ASSERT_EQ against "" print the whole message when a drawing differs.
    return FirstDifferenceText(got, want).toStdString();
}

QFont PixelFont(int px, bool bold = false, bool italic = false)
{
    QFont f;
    f.setPixelSize(px);
    f.setBold(bold);
    f.setItalic(italic);
    return f;
}

// The benchmark's hall: seat numbers in the centre, keypad numbers bottom
// right, an aisle every eleventh column and a few seats without delegates.
void FillHall(utlSeatMap& map)
{
    int no = 0;
    for (int r = 1; r <= map.Rows(); ++r)
        for (int c = 1; c <= map.Cols(); ++c) {
            map.setRow(int16_t(r));
            map.setCol(int16_t(c));
            // Columns 11, 22 and so on are aisles, so a 60-column row holds 5 aisles and 55
            // numbered seats; numbering skips the aisles, and every 37th seat is a diagonal cross.
            if (c % 11 == 0) {
                map.setSeatState(smAisle);
                continue;
            }
            ++no;
            map.setSeatState(no % 37 == 0 ? smDiagonalCross : smSeat);
            map.setSeatText(QString::number(no));
            map.setSeatRightFootnote(QString::number(1000 + no));
        }
}

// Every caption filled, some of two lines, some longer than any cell, a few
// Chinese; every state present.
void FillCaptions(utlSeatMap& map)
{
    const QString longText = QStringLiteral("第一排中间的长座位名称");
    for (int r = 1; r <= map.Rows(); ++r)
        for (int c = 1; c <= map.Cols(); ++c) {
            map.setRow(int16_t(r));
            map.setCol(int16_t(c));
            // k mixes row and column to spread states and texts; for (1, 1), k = 38 is not
            // divisible by 13 or 17 but is by 19, so the cell becomes a diagonal cross with centre
            // text 38 and bottom-right 1038.
            const int k = r * 31 + c * 7;
            map.setSeatState(k % 13 == 0 ? smAisle : k % 17 == 0 ? smCross : k % 19 == 0 ? smDiagonalCross : smSeat);
            map.setSeatText(k % 5 == 0 ? longText : k % 3 == 0 ? QStringLiteral("%1\r\n座").arg(k) : QString::number(k));
            map.setSeatLeftTitle(k % 4 == 0 ? QStringLiteral("甲") : QStringLiteral("A%1").arg(c));
            map.setSeatRightTitle(k % 7 == 0 ? longText : QString::number(r));
            map.setSeatLeftFootnote(k % 2 == 0 ? QStringLiteral("左\n下") : QStringLiteral("j k"));
            map.setSeatRightFootnote(QString::number(1000 + k));
        }
}

struct Look {
    const char* name;
    int w, h, rows, cols;
    // mode goes to setVisibleSeatTxt, cellStyle to setCellSytle and space to setCellSpace; style
    // may be empty, while Set calls fill for every look.
    int32_t mode;
    int32_t cellStyle;
    int16_t space;
    std::function<void(utlSeatMap&)> style; // fonts and colours
    std::function<void(utlSeatMap&)> fill;
};

void Set(utlSeatMap& map, const Look& look)
{
    map.resize(look.w, look.h);
    map.setBackColor(0xF0F0F0);
    map.setColorGrid(0x808080);
    map.setColorGridB(0x202020);
    map.setColorSeat(0x4B0000);
    map.setColorSelSeat(0xFF0000);
    map.setColorSeatText(0x00FFFF);
    map.setColorNote(0x00C000);
    map.setCellSytle(look.cellStyle);
    map.setCellSpace(look.space);
    map.setRows(int16_t(look.rows));
    map.setCols(int16_t(look.cols));
    // Refresh empties the cells, so fonts and content are set only after it.
    map.Refresh();
    map.setVisibleSeatTxt(look.mode);
    if (look.style)
        look.style(map);
    look.fill(map);
}

// Fields follow Look's order; cell style 1 gives shadow boxes, and a space of -4 makes
// neighbouring cells overlap.
const Look kLooks[] = {
    {"hall of 60 by 60 at 1920x1080", 1920, 1080, 60, 60, 14, 0, 0, nullptr, FillHall},
    {"all five captions, long and two-line ones cut at the border", 900, 560, 8, 10, 10, 0, 0,
     [](utlSeatMap& m) {
         m.FontText() = PixelFont(14, true);
         m.FontNote() = PixelFont(11);
     },
     FillCaptions},
    {"one font for all, corners only", 700, 500, 6, 7, 15, 0, 0,
     [](utlSeatMap& m) { m.FontText() = m.FontNote() = PixelFont(13, false, true); }, FillCaptions},
    {"underlined and struck-out captions", 900, 560, 8, 10, 10, 0, 2,
     [](utlSeatMap& m) {
         m.FontText() = PixelFont(15);
         m.FontText().setUnderline(true);
         m.FontNote().setStrikeOut(true);
     },
     FillCaptions},
    {"spaced small capitals", 900, 560, 8, 10, 10, 0, 0,
     [](utlSeatMap& m) {
         m.FontText().setLetterSpacing(QFont::PercentageSpacing, 130);
         m.FontText().setCapitalization(QFont::SmallCaps);
         m.FontNote().setWordSpacing(4);
         m.FontNote().setStretch(QFont::Condensed);
     },
     FillCaptions},
    {"shadow boxes with gaps", 900, 560, 7, 9, 10, 1, 3, nullptr, FillCaptions},
    {"shadow boxes touching", 800, 500, 9, 12, 13, 1, 0, nullptr, FillCaptions},
    {"cells smaller than their captions", 320, 260, 24, 30, 10, 0, 0,
     [](utlSeatMap& m) { m.FontText() = PixelFont(16, true); }, FillCaptions},
    {"overlapping cells", 600, 400, 8, 8, 10, 0, -4, nullptr, FillCaptions},
    {"a picture under the hall", 640, 420, 6, 9, 14, 0, 1,
     [](utlSeatMap& m) {
         // Channels stay within a byte: 36 * 7 = 252 and 22 * 11 = 242 at the far corner.
         QImage picture(37, 23, QImage::Format_RGB32);
         for (int y = 0; y < picture.height(); ++y)
             for (int x = 0; x < picture.width(); ++x)
                 picture.setPixel(x, y, qRgb(x * 7, y * 11, 128));
         m.setMapPicture(picture);
     },
     FillCaptions},
};

// Lets gtest print a look by its name rather than as raw bytes.
void PrintTo(const Look& look, std::ostream* os) { *os << look.name; }

class SeatMapPixels : public ::testing::TestWithParam<Look> {};

} // namespace

TEST_P(SeatMapPixels, DrawingsMatchTheReference)
{
    const Look& look = GetParam();
    utlSeatMap map;
    Set(map, look);
    Reference ref(map);

    map.DrawMap();
    ref.DrawMap();
    // An empty difference text means every pixel matches; otherwise the first differing pixel is
    // printed with the step's name.
    ASSERT_EQ(FirstDifference(map.Surface(), ref.image()), "") << "DrawMap";

    // Seats coloured one by one, as the live console shows answers.
    for (int r = 1; r <= look.rows; r += 2)
        for (int c = 1; c <= look.cols; c += 3) {
            // r * 40 is even, so the colour follows the parity of c * 7: odd columns take
            // 0x00A000, even ones 0x0000C0.
            const int32_t colour = (r * 40 + c * 7) % 2 ? 0x00A000 : 0x0000C0;
            map.SetAvileSeatShow(int16_t(r), int16_t(c), colour);
            map.setRow(int16_t(r));
            map.setCol(int16_t(c));
            // Only plain seats take the colour on the reference, as the control leaves aisles and
            // other states alone.
            if (map.SeatState() == smSeat)
                ref.Cell(r, c, colour, false);
        }
    ASSERT_EQ(FirstDifference(map.Surface(), ref.image()), "") << "SetAvileSeatShow";

    // A rubber band: the press prints every caption again, the drag paints
    // the cells it covers in the selection colour.
    const QRect from = map.CellRect(2, 2), to = map.CellRect(look.rows - 1, look.cols / 2);
    auto send = [&](QEvent::Type type, QPoint at, Qt::MouseButton button) {
        QMouseEvent e(type, QPointF(at), map.mapToGlobal(QPointF(at)), button, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&map, &e);
    };
    send(QEvent::MouseButtonPress, from.center(), Qt::LeftButton);
    // The press alone brings back the freshly drawn map with captions printed again, dropping the
    // colours applied above.
    ref.ShowSeatCaption();
    ASSERT_EQ(FirstDifference(map.Surface(), ref.image()), "") << "captions again";
    send(QEvent::MouseMove, to.center(), Qt::NoButton);
    for (int r = 1; r <= look.rows; ++r)
        for (int c = 1; c <= look.cols; ++c)
            if (map.CellSelect(int16_t(r), int16_t(c)))
                ref.Cell(r, c, map.ColorSelSeat(), true);
    ASSERT_EQ(FirstDifference(map.Surface(), ref.image()), "") << "rubber band";

    // Drawn again: as it was, with new captions on some seats (the same text
    // set again on others), with a seat turned into an aisle and back, with
    // another font, and with another seat colour.
    struct Step {
        const char* what;
        std::function<void()> change;
    };
    auto caption = [&](int r, int c, const QString& text) {
        map.setRow(int16_t(r));
        map.setCol(int16_t(c));
        map.setSeatText(text);
    };
    auto state = [&](int r, int c, int s) {
        map.setRow(int16_t(r));
        map.setCol(int16_t(c));
        map.setSeatState(s);
    };
    const Step steps[] = {
        {"unchanged", [] {}},
        {"new captions",
         [&] {
             for (int r = 1; r <= look.rows; r += 3)
                 for (int c = 2; c <= look.cols; c += 4)
                     caption(r, c, QStringLiteral("新%1").arg(r * c));
             // The argument map.SeatText() is evaluated before caption moves the cursor, so the
             // cursor goes to (1, 1) first and the cell gets its own text back.
             map.setRow(1);
             map.setCol(1);
             caption(1, 1, map.SeatText());
         }},
        {"a seat becomes an aisle", [&] { state(2, 3, smAisle); }},
        {"and a seat again", [&] { state(2, 3, smSeat); }},
        {"captions and a cross", [&] {
             caption(1, 2, QStringLiteral("改"));
             state(1, 1, smCross);
         }},
        {"another font", [&] { map.FontNote() = PixelFont(9); }},
        {"another seat colour", [&] { map.setColorSeat(0x303030); }},
    };
    // Steps build on one another, and each gets a new Reference because the earlier one holds the
    // previous states and captions.
    for (const Step& step : steps) {
        step.change();
        Reference again(map);
        map.DrawMap();
        again.DrawMap();
        ASSERT_EQ(FirstDifference(map.Surface(), again.image()), "") << "DrawMap again: " << step.what;
        // Clearing brings back the map as just drawn.
        map.SetAvileSeatShow(1, 2, 0x00FF00);
        // Cls must undo the colouring to match the image drawn by this step's DrawMap.
        map.Cls();
        ASSERT_EQ(FirstDifference(map.Surface(), again.image()), "") << "cleared: " << step.what;
    }
}

INSTANTIATE_TEST_SUITE_P(Looks, SeatMapPixels, ::testing::ValuesIn(kLooks),
                         [](const testing::TestParamInfo<Look>& info) {
                             // Test names may hold only ASCII letters, digits and underscores, so
                             // only ASCII letters and digits are kept: "hall of 60 by 60 at
                             // 1920x1080" becomes "hallof60by60at1920x1080".
                             QString name = QString::fromUtf8(info.param.name);
                             QString id;
                             for (QChar ch : name)
                                 if (ch.isLetterOrNumber() && ch.unicode() < 128)
                                     id += ch;
                             return id.toStdString();
                         });

// The widget shows its surface inside the border on the back colour: every
// pixel of it painted, with and without a border.
TEST(SeatMapWidget, PaintsTheSurfaceOnTheBackColourInsideTheBorder)
{
    for (int16_t border : {0, 1}) {
        utlSeatMap map;
        map.resize(203, 151);
        map.setBackStyle(1);
        map.setBackColor(0x00336699);
        // Border 1 adds a one-pixel black frame on the widget's outer edge, and contentsRect moves
        // the surface inside it.
        map.setBorderStyle(border);
        map.setRows(5);
        map.setCols(7);
        map.Refresh();
        map.DrawMap();

        QImage want(map.size(), QImage::Format_RGB32);
        want.fill(ColorFromVb(0x00336699));
        QPainter w(&want);
        w.drawImage(map.contentsRect().topLeft(), map.Surface());
        if (border != 0) {
            w.setPen(Qt::black);
            w.drawRect(want.rect().adjusted(0, 0, -1, -1));
        }
        w.end();

        QImage got(map.size(), QImage::Format_RGB32);
        got.fill(Qt::magenta); // shows any pixel left unpainted
        map.render(&got, QPoint(), QRegion(), QWidget::RenderFlags());
        EXPECT_EQ(FirstDifference(got, want), "") << "border " << border;
    }
}
