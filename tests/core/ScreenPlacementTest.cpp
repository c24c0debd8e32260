/*
 * Checks, with a table of cases, how PlaceRect positions a form in twips for each placement mode,
 * given one or two monitors in pixels. It also checks that the pixel and twip conversions use 15
 * twips per pixel. One parameterised test runs each PlaceCase row. It compares the returned
 * rectangle field by field, or checks that no rectangle comes back.
 */
#include "core/ScreenPlacement.h"

#include <gtest/gtest.h>

namespace vt {
namespace {

const QRect kPrimary(0, 0, 1024, 768); // 15360 x 11520 twips

struct PlaceCase {
    const char* name;
    int32_t mode;
    TwipRect form;
    MonitorSet monitors;
    bool dual;
    bool centreOnSecond;
    // Empty when PlaceRect is expected to return no rectangle, as modes 3 and 4 do below.
    std::optional<TwipRect> expected;
};

// Lets gtest print a failing case by its name rather than as the raw bytes of the struct.
void PrintTo(const PlaceCase& c, std::ostream* os)
{
    *os << c.name;
}

class PlaceRectTest : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(PlaceRectTest, PlacesByMode)
{
    const PlaceCase& c = GetParam();
    const auto got = PlaceRect(c.mode, c.form, c.monitors, c.dual, c.centreOnSecond);
    // Asserted first, so the field checks below dereference expected only when both sides hold a
    // rectangle.
    ASSERT_EQ(got.has_value(), c.expected.has_value());
    if (got) {
        EXPECT_EQ(got->left, c.expected->left);
        EXPECT_EQ(got->top, c.expected->top);
        EXPECT_EQ(got->width, c.expected->width);
        EXPECT_EQ(got->height, c.expected->height);
    }
}

// Pixel rectangles become twips by multiplying each field by 15. So kLeft's second monitor (-1920,
// -100, 1920, 1080) becomes (-28800, -1500, 28800, 16200), which is exactly what DisplayFillsLeft
// expects.
const MonitorSet kOne{kPrimary, std::nullopt};
const MonitorSet kRight{kPrimary, QRect(1024, 0, 1280, 1024)};
const MonitorSet kLeft{kPrimary, QRect(-1920, -100, 1920, 1080)};
const MonitorSet kBelow{kPrimary, QRect(0, 768, 800, 600)};
const MonitorSet kAbove{kPrimary, QRect(100, -1080, 1920, 1080)};
// 2560 px = 38400 twips: beyond a 16-bit field of twips.
const MonitorSet kWideRight{QRect(0, 0, 2560, 1440), QRect(2560, 0, 1920, 1080)};

// Centring splits the spare room in half and drops any remainder. In CentreSmaller, (15360-6001)/2
// = 4679.5 gives 4679, and (11520-4001)/2 gives 3759. ScanWatchCentredOnSecond centres within the
// second monitor: (28800-6000)/2 = 11400 and (16200-4000)/2 = 6100 are added to its corner. The
// last argument turns each case's name into the test's name, so names must stay unique.
INSTANTIATE_TEST_SUITE_P(
    Modes, PlaceRectTest,
    ::testing::Values(
        PlaceCase{"FullPrimary", 0, {300, 300, 6000, 4000}, kOne, false, false, TwipRect{0, 0, 15360, 11520}},
        PlaceCase{
            "CentreSmaller", 1, {0, 0, 6001, 4001}, kOne, false, false, TwipRect{4679, 3759, 6001, 4001}},
        PlaceCase{
            "CentreShrinksLarger", 1, {9, 9, 20000, 12000}, kOne, false, false, TwipRect{0, 0, 15360, 11520}},
        // Primary exactly 11520 high: the bottom lands on the bottom of the display.
        PlaceCase{"BandBottom", 2, {0, 0, 6000, 3000}, kOne, false, false, TwipRect{4680, 8520, 6000, 3000}},
        PlaceCase{"BandTallerPrimary",
                  2,
                  {0, 0, 6000, 3000},
                  {QRect(0, 0, 1280, 1024), std::nullopt},
                  false,
                  false,
                  TwipRect{6600, 10440, 6000, 3000}},
        PlaceCase{"DisplaySingleCentresNoShrink",
                  5,
                  {0, 0, 20000, 3000},
                  kRight,
                  false,
                  false,
                  TwipRect{-2320, 4260, 20000, 3000}},
        PlaceCase{
            "DisplayFillsRight", 5, {5, 5, 100, 100}, kRight, true, false, TwipRect{15360, 0, 19200, 15360}},
        PlaceCase{"DisplayFillsLeft",
                  5,
                  {5, 5, 100, 100},
                  kLeft,
                  true,
                  false,
                  TwipRect{-28800, -1500, 28800, 16200}},
        PlaceCase{
            "DisplayFillsBelow", 5, {5, 5, 100, 100}, kBelow, true, false, TwipRect{0, 11520, 12000, 9000}},
        PlaceCase{"DisplayFillsAbove",
                  5,
                  {5, 5, 100, 100},
                  kAbove,
                  true,
                  false,
                  TwipRect{1500, -16200, 28800, 16200}},
        PlaceCase{"DisplayFillsRightOfWidePrimary",
                  5,
                  {5, 5, 100, 100},
                  kWideRight,
                  true,
                  false,
                  TwipRect{38400, 0, 28800, 16200}},
        PlaceCase{"ScanWatchCentredOnSecond",
                  5,
                  {0, 0, 6000, 4000},
                  kLeft,
                  true,
                  true,
                  TwipRect{-28800 + 11400, -1500 + 6100, 6000, 4000}},
        // One monitor in dual mode: size kept, just beyond the primary's right edge.
        PlaceCase{"DisplayWithoutSecond",
                  5,
                  {70, 70, 6000, 4000},
                  kOne,
                  true,
                  false,
                  TwipRect{15360, 0, 6000, 4000}},
        PlaceCase{"ModeThreeStays", 3, {70, 70, 6000, 4000}, kRight, true, false, std::nullopt},
        PlaceCase{"ModeFourStays", 4, {70, 70, 6000, 4000}, kRight, false, false, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// TwipsToPx rounds to the nearest pixel rather than down, as the 22 and 23 cases show. A negative
// multiple of 15 converts exactly, and a rectangle with a negative left edge survives the round
// trip through twips.
TEST(TwipsTest, ConvertsAtFifteenPerPixel)
{
    EXPECT_EQ(PxToTwips(1024), 15360);
    EXPECT_EQ(TwipsToPx(15360), 1024);
    EXPECT_EQ(TwipsToPx(22), 1); // 1.47
    EXPECT_EQ(TwipsToPx(23), 2); // 1.53
    EXPECT_EQ(TwipsToPx(-38400), -2560);
    EXPECT_EQ(ToPixels(ToTwips(QRect(-1920, 7, 1920, 1080))), QRect(-1920, 7, 1920, 1080));
}

} // namespace
} // namespace vt
