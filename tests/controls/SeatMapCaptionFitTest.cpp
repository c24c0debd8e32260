// Captions fitted to small seats: the centre text and the corner notes never
// overlap, stay inside their seat, stay readable at thousands of seats and keep
// a readable contrast on every seat colour.
#include "controls/utlSeatMap.h"
#include "core/mdlPicEffect.h"

#include <gtest/gtest.h>

#include <QFont>
#include <QImage>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>

using namespace vt;

namespace {

constexpr int32_t kSeat = 0x4B0000;   // dark blue
constexpr int32_t kText = 0x00FFFF;   // yellow names
constexpr int32_t kNote = 0xFFFFFF;   // white keypad numbers
constexpr int32_t kGreen = 0x00FF00;  // an answered seat
constexpr int32_t kYellowish = 0xC0FFFF;

QRgb Rgb(int32_t vb) { return qRgb(vb & 0xFF, (vb >> 8) & 0xFF, (vb >> 16) & 0xFF); }

// Hard-edged fonts, so that a caption's pixels are exactly its colour.
QFont Font(const char* family, double pt)
{
    QFont f(QString::fromLatin1(family));
    f.setPointSizeF(pt);
    f.setStyleStrategy(QFont::NoAntialias);
    return f;
}

// A status-monitor-like map: names in the centre, keypad numbers bottom right.
void MakeMap(utlSeatMap& map, QSize size, int rows, int cols, bool fit)
{
    map.resize(size);
    map.setColorSeat(kSeat);
    map.setColorSeatText(kText);
    map.setColorNote(kNote);
    map.setFontText(Font("Sans", 15.75));
    map.setFontNote(Font("Sans", 10.5));
    map.setVisibleSeatTxt(14);
    map.setFitCaptions(fit);
    map.setRows(int16_t(rows));
    map.setCols(int16_t(cols));
    map.Refresh();
    for (int r = 1; r <= rows; ++r)
        for (int c = 1; c <= cols; ++c) {
            map.setRow(int16_t(r));
            map.setCol(int16_t(c));
            map.setSeatText(QStringLiteral("赵建华"));
            map.setSeatRightFootnote(QString::number((r - 1) * cols + c));
        }
    map.DrawMap();
}

// The box of the pixels of exactly one colour inside a rectangle.
std::optional<QRect> InkOf(const QImage& img, const QRect& area, QRgb colour)
{
    std::optional<QRect> box;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if ((img.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF))
                box = box ? box->united(QRect(x, y, 1, 1)) : QRect(x, y, 1, 1);
    return box;
}

double Luminance(QRgb c)
{
    auto ch = [](int v) {
        const double s = v / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * ch(qRed(c)) + 0.7152 * ch(qGreen(c)) + 0.0722 * ch(qBlue(c));
}

double Contrast(QRgb a, QRgb b)
{
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

} // namespace

TEST(SeatMapCaptionFit, NamesAndKeypadNumbersNeverOverlapAndStayInTheirSeat)
{
    struct Case {
        const char* name;
        QSize size;
        int rows, cols;
    } cases[] = {
        {"15 x 20 on a status monitor", {1600, 940}, 15, 20},
        {"60 x 50 on the device maintenance map", {1000, 700}, 50, 60},
        {"3,000 seats on a full-HD monitor", {1680, 950}, 50, 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        utlSeatMap map;
        MakeMap(map, c.size, c.rows, c.cols, true);
        const QImage& img = map.Surface();
        for (const QPoint& at : {QPoint(1, 1), QPoint(c.cols / 2, c.rows / 2), QPoint(c.cols, c.rows)}) {
            const QRect cell = map.CellRect(at.y(), at.x());
            const QRect inside = cell.adjusted(1, 1, -1, -1);
            const auto name = InkOf(img, cell, Rgb(kText));
            const auto note = InkOf(img, cell, Rgb(kNote));
            ASSERT_TRUE(name) << "the name is drawn";
            EXPECT_TRUE(inside.contains(*name));
            // the name keeps most of the seat's width: narrowed, not cut to one character
            EXPECT_GE(name->width(), inside.width() / 2);
            EXPECT_GE(name->height(), 7) << "readable height";
            if (note) {
                EXPECT_TRUE(inside.contains(*note));
                EXPECT_FALSE(name->intersects(*note)) << "name and keypad number overlap";
            }
        }
    }
}

TEST(SeatMapCaptionFit, SmallSeatsWithoutFittingOverlap)
{
    // The same 60 x 50 map drawn with the set fonts as they are: the failure fitting mends.
    utlSeatMap map;
    MakeMap(map, {1000, 700}, 50, 60, false);
    const QRect cell = map.CellRect(25, 30);
    const auto name = InkOf(map.Surface(), cell, Rgb(kText));
    const auto note = InkOf(map.Surface(), cell, Rgb(kNote));
    ASSERT_TRUE(name && note);
    EXPECT_TRUE(name->intersects(*note));
}

TEST(SeatMapCaptionFit, CaptionsKeepAReadableContrastOnEverySeatColour)
{
    utlSeatMap map;
    MakeMap(map, {800, 400}, 2, 5, true);
    // black, blue, green, light yellow, light grey, grey: the status monitor's colours
    const int32_t fills[] = {0x000000, 0xFF0000, kGreen, kYellowish, 0xC0C0C0, 0x808080};
    for (int32_t fill : fills) {
        SCOPED_TRACE(QString::number(fill, 16).toStdString());
        map.SetAvileSeatShow(1, 3, fill);
        const QRect cell = map.CellRect(1, 3).adjusted(1, 1, -1, -1);
        const QImage& img = map.Surface();
        // the caption's colour: the commonest colour in the seat besides its fill
        std::map<QRgb, int> count;
        for (int y = cell.top(); y <= cell.bottom(); ++y)
            for (int x = cell.left(); x <= cell.right(); ++x) {
                const QRgb p = img.pixel(x, y) | 0xFF000000u;
                if (p != (Rgb(fill) | 0xFF000000u))
                    ++count[p];
            }
        ASSERT_FALSE(count.empty());
        const auto text = std::max_element(count.begin(), count.end(),
                                           [](const auto& a, const auto& b) { return a.second < b.second; });
        EXPECT_GT(text->second, 20);
        EXPECT_GE(Contrast(text->first, Rgb(fill)), 4.5);
    }
    // a colour that reads well is kept
    EXPECT_EQ(utlSeatMap::ReadableTextColour(Qt::yellow, QColor(0, 0, 75)), QColor(Qt::yellow));
    EXPECT_EQ(utlSeatMap::ReadableTextColour(Qt::white, QColor(0, 255, 0)), QColor(Qt::black));
    EXPECT_EQ(utlSeatMap::ReadableTextColour(Qt::black, QColor(0, 0, 0)), QColor(Qt::white));
}

TEST(SeatMapCaptionFit, WhenNotesWouldBeTooSmallTheNameTakesTheSeat)
{
    // Seats 12 pixels high: a name and a keypad number cannot both be read.
    utlSeatMap map;
    MakeMap(map, {1240, 640}, 50, 60, true);
    ASSERT_LE(map.CellHeight(), 13);
    EXPECT_EQ(map.CaptionCodesShown(), QList<int>{0});
    EXPECT_GE(QFontInfo(map.CaptionFont(0)).pixelSize(), 9);
    // large seats keep every caption at the set size
    utlSeatMap big;
    MakeMap(big, {1600, 940}, 3, 4, true);
    EXPECT_EQ(big.CaptionCodesShown(), (QList<int>{0, 3, 4}));
    EXPECT_EQ(QFontInfo(big.CaptionFont(0)).pixelSize(), QFontInfo(big.FontText()).pixelSize());
}

// A name changed after the map was drawn is fitted too: the centre font follows
// the widest name the seats hold now, not the names they held at the last layout.
TEST(SeatMapCaptionFit, ANewLongerNameRefitsTheCentreFont)
{
    utlSeatMap map;
    MakeMap(map, QSize(800, 600), 10, 10, true);
    const int before = map.CaptionFont(0).pixelSize();
    map.setRow(2);
    map.setCol(3);
    map.setSeatText(QStringLiteral("欧阳建国华明强军东方"));
    map.DrawMap();
    EXPECT_LT(map.CaptionFont(0).pixelSize(), before);
}
