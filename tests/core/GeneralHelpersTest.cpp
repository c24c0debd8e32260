/*
 * Table-driven tests pin the behaviour of general helpers at the edges: percentages and their
 * text, rounding, parsing and formatting numbers, padding text that mixes Chinese and ASCII,
 * trimming and splitting strings, IPv4 checks, date styles, time conversions, waits on a fake
 * clock, array bounds and an in-place sort. Each table row names its inputs in the failure
 * message. test::Boxes records message boxes, and Clock::useFake replaces real time until
 * Clock::useReal is called.
 */
#include "core/GeneralHelpers.h"

#include "common/TestSupport.h"
#include "core/Clock.h"

#include <gtest/gtest.h>

using namespace vt;

TEST(Percent, GetPercentTable)
{
    struct Case {
        double part, total;
        float expected;
    };
    // GetPercent rounds to two decimals and caps at 100, so 7/5 and 99999/100000 (99.999) both
    // give 100. A zero or negative total gives 0, while a negative part stays negative: -1/4 gives
    // -25.
    const Case cases[] = {
        {1, 3, 33.33f},       {2, 3, 66.67f}, {1, 800, 0.13f}, {-1, 800, -0.13f},  {5, 5, 100},
        {7, 5, 100},          {0, 0, 0},      {3, 0, 0},       {1, -5, 0},         {-1, 4, -25},
        {1, 8, 12.5f},        {1, 6, 16.67f}, {0, 7, 0},       {999, 1000, 99.9f}, {9999, 10000, 99.99f},
        {99999, 100000, 100},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(GetPercent(c.part, c.total), c.expected) << c.part << "/" << c.total;
}

TEST(Percent, GetPercentStrTable)
{
    struct Case {
        double part, total;
        int16_t decimals;
        const char* expected;
    };
    // Unlike GetPercent, the text form gives "0%" for a negative part and " %" for a zero total. A
    // zero result and 100 drop the decimals, but 1/8 at two decimals keeps "12.50%".
    const Case cases[] = {
        {1, 3, 0, "33%"},  {1, 3, 1, "33.3%"}, {2, 3, 0, "67%"}, {2, 3, 1, "66.7%"},   {0, 3, 1, "0%"},
        {4, 3, 2, "100%"}, {1, 0, 2, " %"},    {1, -3, 1, "0%"}, {1, 800, 2, "0.13%"}, {1, 8, 2, "12.50%"},
        {1, 800, 0, "0%"}, {1, 200, 0, "1%"},  {-1, 3, 1, "0%"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetPercentStr(c.part, c.total, c.decimals), c.expected) << c.part << "/" << c.total;

    QStringList out;
    // Each string is a count divided by the sum 1 + 1 + 2 = 4, so 1 gives 25.0%. An empty list
    // returns false.
    EXPECT_TRUE(GetAryPercentStr({"1", "1", "2"}, out, 1));
    EXPECT_EQ(out, (QStringList{"25.0%", "25.0%", "50.0%"}));
    EXPECT_FALSE(GetAryPercentStr({}, out, 1));
}

TEST(Numbers, RoundingAndFormatting)
{
    struct Round {
        double in, out;
    };
    // Ties go to the even neighbour: 2.5 gives 2, 3.5 gives 4 and -0.5 gives 0.
    for (const Round& r : {Round{2.5, 2}, Round{3.5, 4}, Round{-2.5, -2}, Round{-3.5, -4}, Round{0.49, 0},
                           Round{1.51, 2}, Round{-0.5, 0}, Round{7, 7}})
        EXPECT_EQ(RoundHalfEven(r.in), r.out) << r.in;

    struct Lead {
        const char* text;
        double value;
    };
    // Leading spaces are skipped and the longest numeric prefix is read. "2e" gives 2 because the
    // exponent has no digits, and text with no number gives 0.
    for (const Lead& l : {Lead{"12abc", 12}, Lead{"  -3.5x", -3.5}, Lead{"abc", 0}, Lead{"", 0},
                          Lead{"1e2", 100}, Lead{".5", 0.5}, Lead{"2e", 2}, Lead{"+7", 7}})
        EXPECT_DOUBLE_EQ(LeadingNumber(l.text), l.value) << l.text;

    struct Fmt {
        const char* text;
        int16_t decimals;
        const char* expected;
    };
    // Ties round away from zero, and 1.005 gives 1.01 even though the nearest double lies just
    // below 1.005. "-0.001" at two decimals loses its sign, text that is not a number gives zero,
    // and -1 decimals leaves "7" as it is.
    for (const Fmt& f :
         {Fmt{"2.5", 0, "3"}, Fmt{"-2.5", 0, "-3"}, Fmt{"0.125", 2, "0.13"}, Fmt{"1.005", 2, "1.01"},
          Fmt{".5", 1, "0.5"}, Fmt{"12345.6", 0, "12346"}, Fmt{"9.999", 2, "10.00"}, Fmt{"abc", 1, "0.0"},
          Fmt{"-0.001", 2, "0.00"}, Fmt{"7", -1, "7"}})
        EXPECT_EQ(FormatNum(f.text, f.decimals), f.expected) << f.text;

    // Trailing zeros are dropped and a leading 0 is kept before the point.
    EXPECT_EQ(NumToStr0(0.25), "0.25");
    EXPECT_EQ(NumToStr0(2), "2");
    EXPECT_EQ(NumToStr0(-0.5), "-0.5");
}

TEST(Texts, PadStrWithMixedChineseAndAscii)
{
    struct Case {
        QString text;
        int16_t n, code;
        QString expected;
    };
    // The width n counts a Chinese character as two, so "中文ab" is 6 wide and gets two spaces at 8.
    // Code 0 pads or cuts on the right, code 1 on the left, code 2 centres with the extra space on
    // the left, and code 5 gives an empty string.
    const Case cases[] = {
        {"abc", 6, 0, "abc   "},
        {"abc", 6, 1, "   abc"},
        {"abc", 2, 0, "ab"},
        {"abc", 2, 1, "bc"},
        {"abc", 3, 0, "abc"},
        {"abc", 3, 1, "abc"},
        {"abc", 6, 5, ""},
        {"中文ab", 8, 0, "中文ab  "},
        {"中文ab", 8, 1, "  中文ab"},
        {"赞成", 4, 1, "赞成"},
        {"ab", 5, 2, "  ab "},
        // A cut counts characters: four Chinese characters (8 bytes) stay whole at 6.
        {"一二三四", 6, 0, "一二三四"},
        {"一二三四五六七", 6, 0, "一二三四五六"},
        {"一二三四五六七", 6, 1, "二三四五六七"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PadStr(c.text, c.n, c.code), c.expected)
            << c.text.toStdString() << " " << c.n << "/" << c.code;

    // The flag chooses which side gets the odd pad. Text wider than the width is cut only when it
    // is ASCII; "中文" at width 3 stays whole.
    EXPECT_EQ(PadStrCenter("ab", 5, true, " "), "  ab ");
    EXPECT_EQ(PadStrCenter("ab", 5, false, " "), " ab  ");
    EXPECT_EQ(PadStrCenter("中", 6, true, "*"), "**中**");
    EXPECT_EQ(PadStrCenter("中文", 3, true, " "), "中文");
    EXPECT_EQ(PadStrCenter("abcdef", 3, true, " "), "abc");
}

TEST(Texts, MoveOneStrAndGetSplitStr2)
{
    EXPECT_EQ(MoveOneStr("abc", true), "bc");
    EXPECT_EQ(MoveOneStr("abc", false), "ab");
    EXPECT_EQ(MoveOneStr("x", true), "");
    EXPECT_EQ(MoveOneStr("x", false), "");
    EXPECT_EQ(MoveOneStr("", true), "");
    // Clearing the recorded boxes first makes the count below exactly the one box raised for the
    // 40000-character input, which also returns an empty string.
    test::Boxes().clear();
    EXPECT_EQ(MoveOneStr(QString(40000, 'a'), true), "");
    ASSERT_EQ(test::Boxes().boxes.size(), 1u);
    EXPECT_EQ(test::Boxes().boxes[0].title, "mdlGeneralSub_MoveOneStr");

    QString l = "old", r = "old";
    // The split is at the first separator only. On failure, both outputs are still overwritten:
    // left gets the whole text and right is emptied.
    EXPECT_TRUE(GetSplitStr2("a=b=c", "=", l, r));
    EXPECT_EQ(l, "a");
    EXPECT_EQ(r, "b=c");
    EXPECT_FALSE(GetSplitStr2("abc", "=", l, r));
    EXPECT_EQ(l, "abc");
    EXPECT_EQ(r, "");
}

// An address typed or read from a file is one only as a whole: nothing after it, not even a line feed.
TEST(Texts, IPv4AddressesAreWholeAndPlain)
{
    const struct {
        const char* text;
        bool address;
    } cases[] = {
        {"192.168.1.100", true}, {"0.0.0.0", true},       {"192.168.1.100\n", false}, {"192.168.1.100\r\n", false},
        {"1.2.3.256", false},    {" 1.2.3.4", false},     {"1.2.3", false},            {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsIPv4Address(QString::fromUtf8(c.text)), c.address) << c.text;
}

TEST(Times, DateStyles)
{
    struct Case {
        const char* input;
        int16_t style;
        const char* expected;
    };
    // Styles 0 to 5, 9 and 10 are defined, while 6 and -1 give an empty string. Style 9 puts two
    // spaces between date and time, and unpadded input like "2024/5/6 1:05:09" is normalised. A
    // date alone reads as midnight.
    const Case cases[] = {
        {"2024-05-06 13:05:09", 0, "2024-05-06"},
        {"2024-05-06 13:05:09", 1, "13:05:09"},
        {"2024-05-06 13:05:09", 2, "20240506 130509"},
        {"2024-05-06 13:05:09", 3, "24-05-06"},
        {"2024-05-06 13:05:09", 4, "13:05"},
        {"2024-05-06 13:05:09", 5, "05-06"},
        {"2024-05-06 13:05:09", 9, "2024-05-06  13:05:09"},
        {"2024-05-06 13:05:09", 10, "2024年05月06日"},
        {"2024-05-06 13:05:09", 6, ""},
        {"2024-05-06 13:05:09", -1, ""},
        {"2024/5/6 1:05:09", 9, "2024-05-06  01:05:09"},
        {"2024-05-06  13:05:09", 9, "2024-05-06  13:05:09"}, // the stored form reads back
        {"2024-05-06", 1, "00:00:00"},
        {"not a date", 0, ""},
        {"", 9, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatDateStyle(QString::fromUtf8(c.input), c.style), QString::fromUtf8(c.expected))
            << c.input << " / " << c.style;
}

TEST(Times, SecondsAndTimeTexts)
{
    struct Sec {
        int32_t s;
        const char* text;
    };
    // Minutes wrap at 60: 3600 gives "00:00" and 3725 seconds (62 minutes 5 seconds) gives
    // "02:05". A negative input gives an empty string.
    for (const Sec& c : {Sec{0, "00:00"}, Sec{59, "00:59"}, Sec{60, "01:00"}, Sec{3599, "59:59"},
                         Sec{3600, "00:00"}, Sec{3725, "02:05"}, Sec{-1, ""}})
        EXPECT_EQ(SecToMinSec(c.s), c.text) << c.s;

    struct Time {
        const char* text;
        int32_t s;
    };
    // "12:30" is read as hours and minutes: 12 × 3600 + 30 × 60 = 45000. A date-time uses its
    // time, 13 × 3600 + 5 × 60 + 9 = 47109, and an hour of 25 gives 0.
    for (const Time& c :
         {Time{"01:02:03", 3723}, Time{"", 0}, Time{"00:02:05", 125}, Time{"23:59:59", 86399},
          Time{"12:30", 45000}, Time{"2024-05-06  13:05:09", 47109}, Time{"xyz", 0}, Time{"25:00:00", 0}})
        EXPECT_EQ(TimeToSec(c.text), c.s) << c.text;
}

TEST(Times, WaitSecondsMovesAFakeClockWithoutWaiting)
{
    // The fake tick count starts at 1000, so waiting 1.5 seconds moves it by 1500 to 2500 without
    // sleeping. useReal puts the real clock back for later tests.
    Clock::useFake(QDateTime(QDate(2024, 5, 6), QTime(23, 59, 59)), 1000);
    WaitSeconds(1.5f);
    EXPECT_EQ(Clock::tickCount(), 2500u);
    WaitSeconds(0);
    EXPECT_EQ(Clock::tickCount(), 2500u);
    Clock::useReal();
}

TEST(Arrays, BoundsAndSort)
{
    // An empty array or a missing dimension gives -1. After resize(2, 4), dimension 2 has upper
    // bound 4 and lower bound 0, and a QStringList's upper bound is its size minus 1.
    EXPECT_EQ(GetAryBound(TextArray(), true, 1), -1);
    TextArray two;
    two.resize(2, 4);
    EXPECT_EQ(GetAryBound(two, true, 2), 4);
    EXPECT_EQ(GetAryBound(two, false, 2), 0);
    EXPECT_EQ(GetAryBound(two, true, 3), -1);
    EXPECT_EQ(GetAryBound(QStringList{"a", "b"}, true), 1);
    EXPECT_EQ(GetAryBound(QStringList{}, true), -1);

    const QList<QList<double>> inputs = {
        {3, 1, 2}, {5, 5, 1, 5, 0}, {1}, {2, 1}, {9, 8, 7, 6, 5, 4, 3, 2, 1, 0}, {-1.5, 2, -3, 2, 0.5},
    };
    // Each list is taken by value, so the sort works on a copy. The cases cover duplicates, a
    // single element, reverse order and negatives.
    for (QList<double> a : inputs) {
        QList<double> expected = a;
        std::sort(expected.begin(), expected.end());
        QuickSortVar(a, 0, int(a.size()) - 1);
        EXPECT_EQ(a, expected);
    }
    QList<double> part{9, 3, 2, 1, 0};
    // Both bounds are inclusive: indices 1 to 3 become 1, 2, 3, while 9 and 0 at the ends stay
    // where they are.
    QuickSortVar(part, 1, 3); // only the given range moves
    EXPECT_EQ(part, (QList<double>{9, 1, 2, 3, 0}));
}
