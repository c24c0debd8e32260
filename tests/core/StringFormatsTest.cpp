/*
 * Tests the escaped list format (JoinEsc and SplitEsc), the array text format (AryJoin and
 * ArySplit over TextArray) and smaller string helpers. Worked examples pin down the exact texts; a
 * generator seeded with a fixed number then checks that random lists, and arrays of one to three
 * dimensions, read back as they were written. In the escaped format a doubled delimiter separates
 * elements, and each lone delimiter inside an element gets a backslash after it. SplitEsc returns
 * the upper index (count minus one), or -1 with its output left untouched.
 */
#include "common/TestSupport.h"
#include "core/mdlString.h"

#include <gtest/gtest.h>
#include <random>

using namespace vt;

namespace
{

// Random elements built from pieces that stress the escaping: every delimiter
// the program uses, doubled ones, backslashes, Chinese and empty texts.
class ElementGen
{
public:
    // A fixed seed draws the same sequence on every run, so a failing text can be reproduced.
    explicit ElementGen(uint32_t seed) : rng_(seed) {}

    QString element()
    {
        static const QStringList pieces = {
            "a",  "b",   "中", "文字", "\\",  "\\\\", "|", "||", "|\\", "\\|", "/", "//",   "/\\", "<",
            "<<", "<\\", ">",  ">>",   ">\\", "\\>",  "*", "**", "*\\", ",",   " ", "未按", "1",
        };
        // Zero pieces gives an empty element.
        const int n = pick(0, 5);
        QString s;
        for (int i = 0; i < n; ++i)
            s += pieces[pick(0, int(pieces.size()) - 1)];
        return s;
    }
    QStringList list(int minCount, int maxCount)
    {
        QStringList l;
        const int n = pick(minCount, maxCount);
        for (int i = 0; i < n; ++i)
            l.append(pick(0, 4) == 0 ? QString() : element());
        return l;
    }
    // Both bounds are inclusive.
    int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }

private:
    std::mt19937 rng_;
};

} // namespace

TEST(EscapedList, WorkedExamplesInBothDirections)
{
    struct Case {
        QStringList elements;
        QString text;
    };
    // "中|文" becomes "中|\文", the empty element adds nothing, and "|" becomes "|\"; joined by "||"
    // this makes "中|\文" + "||" + "||" + "|\".
    const Case cases[] = {
        {{"yes", "no"}, "yes||no"}, {{"a|b", "c"}, "a|\\b||c"},
        {{"a|", "b"}, "a|\\||b"},   {{"", ""}, "||"},
        {{"x", ""}, "x||"},         {{"|b"}, "|\\b"},
        {{"abc"}, "abc"},           {{"中|文", "", "|"}, "中|\\文|||||\\"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(JoinEsc(c.elements, '|'), c.text) << c.text.toStdString();
        QStringList out;
        // Two elements return 1, one returns 0.
        EXPECT_EQ(SplitEsc(out, c.text, '|'), c.elements.size() - 1) << c.text.toStdString();
        EXPECT_EQ(out, c.elements) << c.text.toStdString();
    }
}

TEST(EscapedList, SplitRulesAndLimits)
{
    QStringList out{"kept"};
    // A single delimiter does not separate, so the whole text is one element and the return is 0.
    EXPECT_EQ(SplitEsc(out, "a|b", '|'), 0); // a single delimiter is no separator
    EXPECT_EQ(out, QStringList{"a|b"});

    out = {"kept"};
    // The empty text and a backslash delimiter both return -1, and "kept" is left in place.
    EXPECT_EQ(SplitEsc(out, "", '|'), -1);
    EXPECT_EQ(out, QStringList{"kept"});
    EXPECT_EQ(SplitEsc(out, "a\\\\b", '\\'), -1);
    EXPECT_EQ(out, QStringList{"kept"});

    // A list of one empty element cannot be written: it reads as no elements.
    EXPECT_EQ(JoinEsc(QStringList{""}, '|'), "");
    EXPECT_EQ(JoinEsc(QStringList{}, '|'), "");

    QStringList parts{"a", "b"};
    // A backslash delimiter is refused: the result is empty and the list is left as it was.
    EXPECT_EQ(JoinEsc(parts, '\\'), "");
    EXPECT_EQ(parts, (QStringList{"a", "b"}));

    // The caller's list holds the escaped texts afterwards.
    parts = {"a|b", "c"};
    EXPECT_EQ(JoinEsc(parts, '|'), "a|\\b||c");
    EXPECT_EQ(parts, (QStringList{"a|\\b", "c"}));
}

TEST(EscapedList, CommaAndPlainListsAreOrdinary)
{
    // Commas are not escaped, so "1,5" merges into its neighbours and this list would read back as
    // three elements.
    EXPECT_EQ(JoinEsc(QStringList{"1,5", "2"}, ','), "1,5,2");
    // The true flag joins with a single delimiter and no escaping; the same flag on SplitEsc
    // splits at every single delimiter, so "a||b" gives an empty middle element.
    EXPECT_EQ(JoinEsc(QStringList{"a|b", "c"}, '|', true), "a|b|c");
    QStringList out;
    EXPECT_EQ(SplitEsc(out, "1,5,2", ','), 2);
    EXPECT_EQ(out, (QStringList{"1", "5", "2"}));
    EXPECT_EQ(SplitEsc(out, ",a,", ','), 2);
    EXPECT_EQ(out, (QStringList{"", "a", ""}));
    EXPECT_EQ(SplitEsc(out, "a||b", '|', true), 2);
    EXPECT_EQ(out, (QStringList{"a", "", "b"}));
}

TEST(EscapedList, RoundTripsRandomListsForEveryDelimiter)
{
    ElementGen gen(20240506);
    for (QChar d : {QChar('|'), QChar('/'), QChar('<'), QChar('>'), QChar('*')}) {
        for (int round = 0; round < 3000; ++round) {
            const QStringList original = gen.list(1, 6);
            if (original == QStringList{""})
                continue; // the one list the format cannot hold
            const QString text = JoinEsc(original, d);
            QStringList back;
            ASSERT_EQ(SplitEsc(back, text, d), original.size() - 1) << text.toStdString();
            ASSERT_EQ(back, original)
                << "delimiter " << QString(d).toStdString() << " text " << text.toStdString();
        }
    }
    // Plain "," lists round-trip when no element holds a comma.
    for (int round = 0; round < 1000; ++round) {
        QStringList original = gen.list(1, 6);
        // A plain comma list cannot hold a comma inside an element, so those are removed first.
        for (QString& e : original)
            e.remove(',');
        if (original == QStringList{""})
            continue;
        QStringList back;
        ASSERT_EQ(SplitEsc(back, JoinEsc(original, ','), ','), original.size() - 1);
        ASSERT_EQ(back, original);
    }
}

TEST(AryText, WrittenFormsMatchTheFormat)
{
    // The text starts with the upper bounds before ">>"; the first dimension is separated by "||",
    // the second by "//" and the third by "<<", so bounds 1,2 mean 2 rows of 3 cells.
    EXPECT_EQ(AryJoin(TextArray({"a", "b", "c"})), "2>>a||b||c");

    TextArray two;
    two.resize(1, 2);
    const char* cells2[2][3] = {{"a", "b", "c"}, {"d", "e", "f"}};
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 3; ++j)
            two.at(i, j) = cells2[i][j];
    EXPECT_EQ(AryJoin(two), "1,2>>a//b//c||d//e//f");

    TextArray three;
    three.resize(1, 1, 1);
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j)
            for (int k = 0; k < 2; ++k)
                three.at(i, j, k) = QStringLiteral("x%1%2%3").arg(i).arg(j).arg(k);
    // The outer index changes at "||", the middle one at "//" and the inner one at "<<".
    EXPECT_EQ(AryJoin(three), "1,1,1>>x000<<x001//x010<<x011||x100<<x101//x110<<x111");

    EXPECT_EQ(AryJoin(TextArray()), "");
    TextArray none;
    // A bound of -1 writes "-1>>", and ArySplit returns -1 for that text.
    none.resize(-1);
    EXPECT_EQ(AryJoin(none), "-1>>");
    TextArray out;
    EXPECT_EQ(ArySplit("-1>>", out), -1);

    // A ">" inside an element is escaped so that the text stays readable.
    EXPECT_EQ(AryJoin(TextArray({"a>>b", "c"})), "1>>a>\\>\\b||c");
}

TEST(AryText, ReadsTextsAndRejectsBrokenOnes)
{
    TextArray out;
    // The return is the number of dimensions minus one: 0 here, 1 for the 2-D text below.
    ASSERT_EQ(ArySplit("2>>a||b||c", out), 0);
    EXPECT_EQ(out, TextArray({"a", "b", "c"}));

    ASSERT_EQ(ArySplit("1,2>>a//b//c||d//e//f", out), 1);
    EXPECT_EQ(out.ubound(1), 1);
    EXPECT_EQ(out.ubound(2), 2);
    EXPECT_EQ(out.at(1, 2), "f");

    // A row of the wrong size stays empty without a message.
    test::Boxes().clear();
    // The row "a//b" has 2 cells where 3 are due, so its cells stay empty while the other row is
    // read.
    ASSERT_EQ(ArySplit("1,2>>a//b||d//e//f", out), 1);
    EXPECT_EQ(out.items(), (QStringList{"", "", "", "d", "e", "f"}));
    EXPECT_TRUE(test::Boxes().boxes.empty());

    // Texts written before ">" was escaped still read, a lone ">" included.
    ASSERT_EQ(ArySplit("1>>a>b||c", out), 0);
    EXPECT_EQ(out, TextArray({"a>b", "c"}));

    // Text without bounds, or no text at all, gives -1 without a box, unlike the broken texts
    // below.
    EXPECT_EQ(ArySplit("abc", out), -1);
    EXPECT_EQ(ArySplit("", out), -1);
    EXPECT_TRUE(test::Boxes().boxes.empty());

    struct Broken {
        const char* text;
    };
    // More than three dimensions, a row count that does not match the bounds, bounds with no
    // cells, and bounds whose cell count is huge or overflows each give -1 and exactly one box.
    for (const Broken& b :
         {Broken{"0,0,0,0>>x"}, Broken{"3,1>>a//b"}, Broken{"2>>"}, Broken{"0,1000000,1000000>>x"},
          Broken{"0,2147483647>>x"}, Broken{"0,0,2147483647>>x"}, Broken{"2147483647,2147483647>>x"}}) {
        test::Boxes().clear();
        EXPECT_EQ(ArySplit(b.text, out), -1) << b.text;
        ASSERT_EQ(test::Boxes().boxes.size(), 1u) << b.text;
        EXPECT_EQ(test::Boxes().boxes[0].title, "mdlString_ArySplit");
    }
}

TEST(AryText, RoundTripsRandomArraysOfOneTwoAndThreeDimensions)
{
    ElementGen gen(77);
    for (int round = 0; round < 1500; ++round) {
        const int dims = 1 + round % 3;
        TextArray a;
        // Upper bounds up to 4, 3 and 3 give at most 5 * 4 * 4 = 80 cells.
        const int u1 = gen.pick(0, 4), u2 = gen.pick(0, 3), u3 = gen.pick(0, 3);
        if (dims == 1)
            a.resize(u1);
        else if (dims == 2)
            a.resize(u1, u2);
        else
            a.resize(u1, u2, u3);
        QStringList items;
        // The texts are drawn before the cells are filled so that their count matches a.count();
        // the loops below use them up in row-major order.
        for (qsizetype i = 0; i < a.count(); ++i)
            items.append(gen.pick(0, 3) == 0 ? QString() : gen.element());
        int n = 0;
        if (dims == 1)
            for (int i = 0; i <= u1; ++i)
                a.at(i) = items[n++];
        else if (dims == 2)
            for (int i = 0; i <= u1; ++i)
                for (int j = 0; j <= u2; ++j)
                    a.at(i, j) = items[n++];
        else
            for (int i = 0; i <= u1; ++i)
                for (int j = 0; j <= u2; ++j)
                    for (int k = 0; k <= u3; ++k)
                        a.at(i, j, k) = items[n++];

        const QString text = AryJoin(a);
        TextArray back;
        ASSERT_EQ(ArySplit(text, back), dims - 1) << text.toStdString();
        ASSERT_EQ(back, a) << text.toStdString();
    }
}

// Unlike a list of one empty element in the escaped format, an array holding one empty cell reads
// back, for each of one to three dimensions.
TEST(AryText, SingleEmptyElementRoundTrips)
{
    for (int dims = 1; dims <= 3; ++dims) {
        TextArray a;
        if (dims == 1)
            a.resize(0);
        else if (dims == 2)
            a.resize(0, 0);
        else
            a.resize(0, 0, 0);
        TextArray back;
        test::Boxes().clear();
        ASSERT_EQ(ArySplit(AryJoin(a), back), dims - 1);
        EXPECT_EQ(back, a);
        EXPECT_TRUE(test::Boxes().boxes.empty());
    }
}

TEST(StringHelpers, ByteLimitsNeverSplitACharacter)
{
    struct Case {
        QString text;
        int limit;
        int start;
        QString expected;
    };
    // The limit is in bytes, with a Chinese character counted as 2 and kept or dropped whole;
    // start is 1-based. "代表A1号" takes 2 + 2 + 1 + 1 = 6 bytes before "号", which would bring it to
    // 8, so a limit of 7 stops short of it.
    const Case cases[] = {
        {"ab中", 3, 1, "ab"},
        {"ab中", 4, 1, "ab中"},
        {"中文字", 5, 1, "中文"},
        {"a中b", 2, 1, "a"},
        {"a中b", 3, 1, "a中"},
        {"中", 1, 1, ""},
        {"abc", 0, 1, ""},
        {"", 4, 1, ""},
        {"x中文字", 4, 2, "中文"},
        {"代表A1号", 7, 1, "代表A1"},
        {"代表A1号", 8, 1, "代表A1号"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LimitStrLenB(c.text, c.limit, c.start), c.expected)
            << c.text.toStdString() << " " << c.limit;

    // Bytes counted the same way: 1 + 1 + 2 + 2 = 6.
    EXPECT_EQ(LenAnsiB("ab中文"), 6);
    // The widest line in those bytes, after splitting at any line break: "中文字" is 6.
    EXPECT_EQ(GetColLen("ab\r\n中文字\rx\ny"), 6);
    EXPECT_EQ(GetColLen(""), 0);
}

TEST(StringHelpers, ListsLinesAndSplits)
{
    QStringList l{"a", "b", "c"};
    // True moves the first item to the end, false moves the last to the front; the return is the
    // upper index, and an empty list gives -1 with one box.
    EXPECT_EQ(ChangAryOrder(l, true), 2);
    EXPECT_EQ(l, (QStringList{"b", "c", "a"}));
    l = {"a", "b", "c"};
    ChangAryOrder(l, false);
    EXPECT_EQ(l, (QStringList{"c", "a", "b"}));
    QStringList empty;
    test::Boxes().clear();
    EXPECT_EQ(ChangAryOrder(empty, true), -1);
    ASSERT_EQ(test::Boxes().boxes.size(), 1u);
    EXPECT_EQ(test::Boxes().boxes[0].title, "mdlString_ChangAryOrder");

    EXPECT_EQ(SplitLines("a\r\nb\nc\rd"), (QStringList{"a", "b", "c", "d"}));
    EXPECT_TRUE(SplitLines("").isEmpty());
    EXPECT_EQ(ReplaceLineBreak("a\r\nb\nc\rd", "。 "), "a。 b。 c。 d");
    EXPECT_EQ(NzSpace(""), " ");
    EXPECT_EQ(NzSpace("x"), "x");

    QString left = "L", right = "R";
    // Splits at the first separator only; when there is none, it returns false and leaves both
    // outputs as they were.
    EXPECT_TRUE(SplitAtFirst("key=value=2", '=', left, right));
    EXPECT_EQ(left, "key");
    EXPECT_EQ(right, "value=2");
    left = "L";
    right = "R";
    EXPECT_FALSE(SplitAtFirst("novalue", '=', left, right));
    EXPECT_EQ(left, "L");
    EXPECT_EQ(right, "R");

    TextArray two;
    two.resize(2, 4);
    // The list starts with 0, followed by the upper bound of each dimension up to the count asked
    // for; an empty array gives only the 0.
    EXPECT_EQ(GetAryUBounds(two, 3), (QList<int32_t>{0, 2, 4}));
    EXPECT_EQ(GetAryUBounds(two, 1), (QList<int32_t>{0, 2}));
    EXPECT_EQ(GetAryUBounds(TextArray(), 3), (QList<int32_t>{0}));
}
