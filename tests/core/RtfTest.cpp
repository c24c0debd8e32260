/*
 * Tests the RTF reader and writer. The tests cover round trips of documents built in code, reading
 * of saved fixture documents, byte and escape decoding, refusal of input that is not RTF, and
 * mapping of Chinese font names to installed fonts. They also cover random, truncated and deeply
 * nested input, and a comparison with an external reader. Runs and Paragraphs flatten a
 * QTextDocument into per-block text and per-fragment formats, so two documents compare field by
 * field. BuildPage makes the one rich page that both the round-trip test and the external-reader
 * test use.
 */
#include "core/rtf/Rtf.h"

#include "core/FontNames.h"
#include "core/rtf/CjkFonts.h"

#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <gtest/gtest.h>
#include <random>

using namespace vt;

// gtest finds this overload for QString through argument lookup, so failing values print as quoted
// text instead of raw bytes.
static void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace
{

// Reads a fixture from the source tree. A missing file is recorded as a test failure and yields an
// empty array, so later checks fail rather than crash.
QByteArray Fixture(const char* name)
{
    QFile f(QStringLiteral(VT_SOURCE_DIR "/tests/core/fixtures/") + QLatin1String(name));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
    return f.readAll();
}

// Holds one text fragment with the formatting the tests compare; points stay 0 when the fragment
// sets no size.
struct TextRun {
    QString text;
    QString family;
    double points = 0;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    QColor color; // invalid: automatic
};

QList<QList<TextRun>> Runs(const QTextDocument& doc)
{
    QList<QList<TextRun>> out;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        QList<TextRun> runs;
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            const QTextCharFormat cf = f.charFormat();
            TextRun r;
            r.text = f.text();
            // value(0) gives an empty name when the format sets no family.
            r.family = cf.font().families().value(0);
            r.points = cf.fontPointSize();
            // Weights above Medium count as bold, so DemiBold counts and Normal does not.
            r.bold = cf.fontWeight() > QFont::Medium;
            r.italic = cf.fontItalic();
            r.underline = cf.fontUnderline();
            // Only an explicit foreground is taken, so an automatic colour stays invalid and
            // differs from an explicit black.
            if (cf.hasProperty(QTextFormat::ForegroundBrush))
                r.color = cf.foreground().color();
            runs << r;
        }
        out << runs;
    }
    return out;
}

QStringList Paragraphs(const QTextDocument& doc)
{
    QStringList out;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        out << b.text();
    return out;
}

Qt::Alignment AlignOf(const QTextDocument& doc, int block)
{
    // Vertical flags are masked off so only the horizontal alignment is compared.
    return doc.findBlockByNumber(block).blockFormat().alignment() & Qt::AlignHorizontal_Mask;
}

// A page as the editor builds one: several fonts, sizes, styles, colours and
// alignments, Chinese text, a character beyond the basic plane, characters
// RTF must escape, tabs, soft line breaks and empty paragraphs.
void BuildPage(QTextDocument& doc)
{
    QTextCursor c(&doc);
    // An invalid colour leaves the foreground unset, which is how runs with automatic colour are
    // made.
    auto fmt = [](const QString& family, double pt, bool b, bool i, bool u, QColor col) {
        QTextCharFormat f;
        f.setFontFamilies({family});
        f.setFontPointSize(pt);
        f.setFontWeight(b ? QFont::Bold : QFont::Normal);
        f.setFontItalic(i);
        f.setFontUnderline(u);
        if (col.isValid())
            f.setForeground(col);
        return f;
    };
    QTextBlockFormat centre;
    centre.setAlignment(Qt::AlignHCenter);
    c.setBlockFormat(centre);
    c.insertText(QStringLiteral("第一次全体会议"),
                 fmt(QStringLiteral("宋体"), 42, true, false, false, Qt::white));
    QTextBlockFormat right;
    right.setAlignment(Qt::AlignRight);
    c.insertBlock(right);
    // Braces, backslashes and a tab are characters the writer must escape.
    c.insertText(QStringLiteral("Agenda {1} \\ C:\\path\t"),
                 fmt(QStringLiteral("Arial"), 12, false, true, true, {}));
    c.insertText(QStringLiteral("黑体 red"),
                 fmt(QStringLiteral("黑体"), 10.5, false, false, false, QColor(255, 0, 0)));
    QTextBlockFormat justify;
    justify.setAlignment(Qt::AlignJustify);
    c.insertBlock(justify);
    c.insertText(QStringLiteral("line one") + QChar(QChar::LineSeparator) + QStringLiteral("line two 😀 café"),
                 fmt(QStringLiteral("楷体"), 18, true, true, true, QColor(0, 128, 255)));
    // Two block breaks in a row leave one empty paragraph between the justified text and the next
    // text.
    c.insertBlock(QTextBlockFormat());
    c.insertBlock(QTextBlockFormat());
    c.insertText(QStringLiteral("after an empty paragraph"),
                 fmt(QStringLiteral("宋体"), 24, false, false, false, {}));
    c.insertBlock(QTextBlockFormat()); // an empty last paragraph
}

} // namespace

TEST(Rtf, OwnOutputRoundTripsTextAndFormat)
{
    QTextDocument doc;
    BuildPage(doc);
    const QString first = rtf::WriteRtf(doc);
    // ASCII-only output means every non-ASCII character has to be escaped.
    for (QChar ch : first)
        ASSERT_LT(ch.unicode(), 0x80) << "RTF is written as ASCII";

    QTextDocument back;
    ASSERT_TRUE(rtf::ReadRtf(first, &back));
    EXPECT_EQ(Paragraphs(back), Paragraphs(doc));
    EXPECT_EQ(back.toPlainText(), doc.toPlainText());
    // Blocks 0 to 3 carry centre, right, justify and default alignment.
    for (int b : {0, 1, 2, 3})
        EXPECT_EQ(AlignOf(back, b), AlignOf(doc, b)) << "block " << b;

    const auto want = Runs(doc);
    const auto got = Runs(back);
    // Equal run counts per block show the reader neither splits nor merges fragments that differ
    // in format.
    ASSERT_EQ(got.size(), want.size());
    for (int b = 0; b < want.size(); ++b) {
        ASSERT_EQ(got[b].size(), want[b].size()) << "block " << b;
        for (int r = 0; r < want[b].size(); ++r) {
            const TextRun& w = want[b][r];
            const TextRun& g = got[b][r];
            EXPECT_EQ(g.text, w.text);
            EXPECT_EQ(g.family, w.family);
            EXPECT_DOUBLE_EQ(g.points, w.points);
            EXPECT_EQ(g.bold, w.bold);
            EXPECT_EQ(g.italic, w.italic);
            EXPECT_EQ(g.underline, w.underline);
            EXPECT_EQ(g.color, w.color) << g.text.toStdString();
        }
    }
    // An identical second write shows the reader keeps everything the writer puts out.
    EXPECT_EQ(rtf::WriteRtf(back), first) << "writing what was read gives the same RTF";
}

TEST(Rtf, EmptyDocumentsAndTrailingParagraphsRoundTrip)
{
    // The empty, trailing-newline and newlines-only texts check that empty paragraphs survive the
    // round trip, a trailing one above all.
    for (const QString& text : {QString(), QStringLiteral("a"), QStringLiteral("a\n"), QStringLiteral("\n\n"),
                                QStringLiteral("x\n\ny")}) {
        QTextDocument doc;
        doc.setPlainText(text);
        const QString first = rtf::WriteRtf(doc);
        QTextDocument back;
        ASSERT_TRUE(rtf::ReadRtf(first, &back));
        EXPECT_EQ(back.toPlainText(), text) << first.toStdString();
        EXPECT_EQ(rtf::WriteRtf(back), first);
    }
}

TEST(Rtf, RichEditDocumentReadsTextFontsColoursAndAlignment)
{
    QTextDocument doc;
    // Block 1 holds two runs that share red but differ in font and weight. Block 3 holds two runs
    // that differ only in underline.
    ASSERT_TRUE(rtf::ReadRtf(Fixture("wordpad_gbk.rtf"), &doc));
    EXPECT_EQ(Paragraphs(doc),
              (QStringList{QStringLiteral("可全屏编辑信息"), QStringLiteral("第一项：Budget 2026"),
                           QStringLiteral("楷体文字"), QStringLiteral("underlined plain")}));
    EXPECT_EQ(AlignOf(doc, 0), Qt::AlignHCenter);
    EXPECT_EQ(AlignOf(doc, 1), Qt::AlignLeft);
    EXPECT_EQ(AlignOf(doc, 2), Qt::AlignRight);

    const auto runs = Runs(doc);
    ASSERT_EQ(runs.size(), 4);
    ASSERT_EQ(runs[0].size(), 1);
    EXPECT_EQ(runs[0][0].family, QStringLiteral("宋体"));
    EXPECT_DOUBLE_EQ(runs[0][0].points, 42);
    EXPECT_EQ(runs[0][0].color, QColor(255, 255, 255));

    ASSERT_EQ(runs[1].size(), 2);
    EXPECT_EQ(runs[1][0].text, QStringLiteral("第一项："));
    EXPECT_EQ(runs[1][0].family, QStringLiteral("黑体"));
    EXPECT_TRUE(runs[1][0].bold);
    EXPECT_DOUBLE_EQ(runs[1][0].points, 24);
    EXPECT_EQ(runs[1][0].color, QColor(255, 0, 0));
    EXPECT_EQ(runs[1][1].family, QStringLiteral("Arial"));
    EXPECT_FALSE(runs[1][1].bold);
    EXPECT_EQ(runs[1][1].color, QColor(255, 0, 0));

    ASSERT_EQ(runs[2].size(), 1);
    // The family is kept as written in the font table, suffix included, with no mapping to an
    // installed font.
    EXPECT_EQ(runs[2][0].family, QStringLiteral("楷体_GB2312"));
    EXPECT_TRUE(runs[2][0].italic);
    EXPECT_EQ(runs[2][0].color, QColor(0, 128, 0));

    ASSERT_EQ(runs[3].size(), 2);
    EXPECT_TRUE(runs[3][0].underline);
    EXPECT_FALSE(runs[3][0].color.isValid()) << "\\cf0 is the automatic colour";
    EXPECT_FALSE(runs[3][1].underline);
}

TEST(Rtf, WordProcessorDocumentSkipsWhatIsNotText)
{
    QTextDocument doc;
    ASSERT_TRUE(rtf::ReadRtf(Fixture("word_full.rtf"), &doc));
    // The expected paragraphs show the handling of each part. The picture's data drops out and a
    // link keeps its shown text. A bullet becomes a bullet character and a tab. Each table row
    // becomes one paragraph with its cells joined by tabs.
    EXPECT_EQ(
        Paragraphs(doc),
        (QStringList{QStringLiteral("会议通知"), QStringLiteral("Before picture after picture."),
                     QStringLiteral("link text"), QStringLiteral("·\tBullet item"),
                     QStringLiteral("A1\t乙一"), QStringLiteral("A2\tB2"), QStringLiteral("Last 丂 line")}));
    const auto runs = Runs(doc);
    EXPECT_EQ(runs[0][0].family, QStringLiteral("宋体"))
        << "the panose and alternative-name groups are no part of it";
    EXPECT_EQ(runs[0][0].color, QColor(192, 0, 0));
    EXPECT_DOUBLE_EQ(runs[0][0].points, 16);
    EXPECT_EQ(AlignOf(doc, 0), Qt::AlignHCenter);
    EXPECT_EQ(runs[2][0].color, QColor(0, 0, 255));
    EXPECT_TRUE(runs[2][0].underline);

    // the font named with Unicode escapes and GBK fallbacks
    QTextDocument named;
    // Only the font reference before the double-byte text changes, so the result shows which
    // font-table entry that reference selects.
    ASSERT_TRUE(rtf::ReadRtf(Fixture("word_full.rtf").replace("\\dbch\\f13 ", "\\dbch\\f37 "), &named));
    EXPECT_EQ(Runs(named)[0][0].family, QStringLiteral("微软雅黑"));
}

TEST(Rtf, EscapesAndByteDecoding)
{
    struct Case {
        const char* rtf;
        const char* text; // UTF-8
    };
    const Case cases[] = {
        {"{\\rtf1\\ansi\\ansicpg936{\\fonttbl{\\f0\\fcharset134 x;}}\\f0 \\'d6\\'d0\\'ce\\'c4}", "中文"},
        {"{\\rtf1\\ansi{\\fonttbl{\\f0\\fcharset134 x;}}\\f0 \\'81@\\'81\\\\}",
         "丂乗"},                                        // trail bytes in ASCII
        {"{\\rtf1\\ansi\\ansicpg936 \\'d6\\'d0}", "中"}, // the document's code page
        {"{\\rtf1\\ansi{\\fonttbl{\\f0\\fcharset0 x;}}\\f0 caf\\'e9 \\'80}", "café €"}, // Windows-1252
        // an ANSI font in a Chinese document: its bytes are the document's,
        // unless they make no GBK
        {"{\\rtf1\\ansi\\ansicpg936{\\fonttbl{\\f0\\fcharset0 x;}}\\f0 \\'d2\\'d2 caf\\'e9}", "乙 café"},
        {"{\\rtf1 \\uc1\\u20013?\\u25991?}", "中文"},
        {"{\\rtf1 \\uc2\\u20013\\'d6\\'d0x}", "中x"},
        {"{\\rtf1 \\uc0\\u20013\\u25991 }", "中文"},
        {"{\\rtf1 \\u-10179?\\u-8704?}", "😀"},
        {"{\\rtf1 {\\uc3\\u20013 ab}c}", "中c"}, // a group end stops the skipping
        {"{\\rtf1 a\\~b\\emdash c\\{d\\}e\\\\f\\-g}", "a\u00a0b\u2014c{d}e\\fg"},
        {"{\\rtf1 \\ldblquote q\\rdblquote\\tab\\bullet}", "\u201cq\u201d\t\u2022"},
        {"{\\rtf1 a\\line b}", "a\u2028b"},
        {"{\\rtf1 a{\\*\\foo {b} c}d{\\pict\\bin3 {}}}e}", "ade"},
        {"{\\rtf1 a\\bin999999}", "a"},
        {"{\\rtf1 \\b bold\\b0  x\\par}", "bold x"},
        {"{\\rtf1 one\\par two\\par}trailing", "one\ntwo"},
        {"{\\rtf1 \\*\\unknown text}", "text"}, // a stray \* cannot hide the document
        {"{\\rtf1 a\\'zz b}", "azz b"},
    };
    for (const Case& c : cases) {
        QTextDocument doc;
        ASSERT_TRUE(rtf::ReadRtf(QByteArray(c.rtf), &doc)) << c.rtf;
        EXPECT_EQ(Paragraphs(doc).join(QLatin1Char('\n')), QString::fromUtf8(c.text)) << c.rtf;
    }
}

TEST(Rtf, TextThatIsNotRtfIsRefusedAndHeldTextReads)
{
    QTextDocument doc;
    doc.setPlainText(QStringLiteral("keep"));
    // Input not recognised as RTF returns false and leaves the document as it was.
    EXPECT_FALSE(rtf::ReadRtf(QByteArray("plain text"), &doc));
    EXPECT_FALSE(rtf::ReadRtf(QString(), &doc));
    EXPECT_EQ(doc.toPlainText(), QStringLiteral("keep"));
    // A leading UTF-8 byte order mark and whitespace do not stop recognition.
    EXPECT_TRUE(rtf::LooksLikeRtf("\xEF\xBB\xBF  {\\rtf1}"));

    // RTF held as text with its characters unescaped, font names included
    ASSERT_TRUE(rtf::ReadRtf(
        QStringLiteral("{\\rtf1{\\fonttbl{\\f0\\fcharset134 黑体;}}\\f0 投票 {\\b 结果}}"), &doc));
    EXPECT_EQ(doc.toPlainText(), QStringLiteral("投票 结果"));
    // The font-table name is also taken unescaped from the QString.
    EXPECT_EQ(Runs(doc)[0][0].family, QStringLiteral("黑体"));
}

TEST(Rtf, ChineseFontNamesDrawWithInstalledCjkFonts)
{
    // Runs first so that the substitutes are in place when QFontInfo below resolves the Chinese
    // names.
    InstallCjkFontSubstitutes();
    const QStringList installed = QFontDatabase::families();
    for (const QString& name : {QStringLiteral("宋体"), QStringLiteral("黑体"), QStringLiteral("楷体"),
                                QStringLiteral("楷体_GB2312"), QStringLiteral("微软雅黑")}) {
        // Each Chinese name must map to an installed family that is either a CJK family or the
        // named fallback.
        const QString family = ResolveFontFamily(name);
        EXPECT_TRUE(installed.contains(family)) << name.toStdString() << " -> " << family.toStdString();
        EXPECT_TRUE(family.contains(QLatin1String("CJK")) ||
                    family == InstalledFamilyName(QStringLiteral("WenQuanYi Zen Hei")))
            << family.toStdString();
        // QFontInfo reports the face Qt actually picks, which ties ResolveFontFamily to the
        // substitutions Qt uses.
        const QFontInfo info(QFont(name, 12));
        EXPECT_EQ(info.family(), family) << "what Qt draws " << name.toStdString() << " with";
    }
    // A Chinese name and its Latin name resolve alike, and a family that is already installed maps
    // to itself.
    EXPECT_EQ(ResolveFontFamily(QStringLiteral("宋体")), ResolveFontFamily(QStringLiteral("SimSun")));
    EXPECT_NE(ResolveFontFamily(QStringLiteral("宋体")), ResolveFontFamily(QStringLiteral("黑体")))
        << "Song faces take a serif face, Hei faces a sans face";
    EXPECT_EQ(ResolveFontFamily(QStringLiteral("DejaVu Sans")), QStringLiteral("DejaVu Sans"));
}

TEST(Rtf, RandomAndTruncatedInputAlwaysEnds)
{
    // Every input must be read to its end without a crash; what comes out is
    // never longer than what went in.
    auto check = [](const QByteArray& in) {
        QTextDocument doc;
        rtf::ReadRtf(in, &doc);
        ASSERT_LE(doc.toPlainText().size(), in.size() + 1);
    };

    const QByteArray fixtures[] = {Fixture("wordpad_gbk.rtf"), Fixture("word_full.rtf")};
    // Checks every prefix of each fixture, the empty one included, so a cut at every byte is
    // tried.
    for (const QByteArray& f : fixtures)
        for (qsizetype n = 0; n <= f.size(); ++n)
            check(f.left(n));

    // A fixed seed keeps the random rounds the same from run to run.
    std::mt19937 rng(20260512);
    // The tokens include malformed control words: missing or overflowing numbers, negative counts,
    // a large skip count, an out-of-range colour and other code pages.
    const char* const vocab[] = {"{",
                                 "}",
                                 "\\",
                                 "\\'",
                                 "\\'d6",
                                 "\\'8",
                                 "\\u",
                                 "\\u-",
                                 "\\u99999999999",
                                 "\\uc",
                                 "\\uc9",
                                 "\\bin",
                                 "\\bin5 ",
                                 "\\bin-3",
                                 "\\*",
                                 "\\fonttbl",
                                 "\\colortbl",
                                 "\\f",
                                 "\\fs",
                                 "\\cf99",
                                 "\\par",
                                 "\\cell",
                                 "\\row",
                                 "\\pict",
                                 "\\red300",
                                 ";",
                                 " ",
                                 "a",
                                 "\xd6",
                                 "\\pard",
                                 "\\qc",
                                 "\\plain",
                                 "\\fcharset134",
                                 "\\line",
                                 "\r\n",
                                 "\\f-5",
                                 "\\fs0",
                                 "\\fs999999",
                                 "\\b0",
                                 "\\ul",
                                 "\\deff7",
                                 "\\ansicpg1",
                                 "\\ansicpg65001",
                                 "\\ansicpg932",
                                 "\\mac",
                                 "\\~",
                                 "\\\\",
                                 "\\{",
                                 "\\}"};
    const int vocabSize = static_cast<int>(std::size(vocab));
    for (int round = 0; round < 300; ++round) {
        QByteArray soup("{\\rtf1 ");
        const int len = std::uniform_int_distribution<int>(0, 400)(rng);
        for (int i = 0; i < len; ++i)
            soup += vocab[std::uniform_int_distribution<int>(0, vocabSize - 1)(rng)];
        check(soup);
        // Random bytes after an RTF opening reach the parser instead of being refused as plain
        // text.
        QByteArray bytes("{\\rtf");
        for (int i = 0; i < len; ++i)
            bytes += static_cast<char>(std::uniform_int_distribution<int>(0, 255)(rng));
        check(bytes);
    }

    // nesting far deeper than any document: read without recursion
    check("{\\rtf1 " + QByteArray(200000, '{') + "deep" + QByteArray(200000, '}') + "after}");
    // Groups left open at the end of input must not hang or crash the reader.
    check("{\\rtf1 " + QByteArray(100000, '{') + "unclosed");
    // Fifty thousand nested ignorable destinations, none of them closed.
    QByteArray stars("{\\rtf1 ");
    for (int i = 0; i < 50000; ++i)
        stars += "{\\*\\x ";
    check(stars + "x");
    QTextDocument doc;
    // A thousand levels lies past the reader's limit, yet the matching closes must bring it back
    // out so the text after them still reads.
    ASSERT_TRUE(
        rtf::ReadRtf("{\\rtf1 " + QByteArray(1000, '{') + "deep" + QByteArray(1000, '}') + "after}", &doc));
    EXPECT_EQ(doc.toPlainText(), QStringLiteral("after"))
        << "groups nested beyond the limit are dropped whole";
}

TEST(Rtf, UnrtfReadsOurOutputWithTheSameText)
{
    // An external RTF reader on the PATH checks that the written RTF reads outside this code;
    // without it the test is skipped.
    const QString unrtf = QStandardPaths::findExecutable(QStringLiteral("unrtf"));
    if (unrtf.isEmpty())
        GTEST_SKIP() << "unrtf is not installed (scripts/deps installs it); the check against another reader "
                        "is skipped";

    QTextDocument doc;
    BuildPage(doc);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("page.rtf"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // toLatin1 loses nothing because the written RTF is ASCII only, as the round-trip test checks.
    f.write(rtf::WriteRtf(doc).toLatin1());
    f.close();

    QProcess p;
    p.start(unrtf, {QStringLiteral("--html"), path});
    // Waits at most 30 seconds for the reader to finish.
    ASSERT_TRUE(p.waitForFinished(30000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    QTextDocument html;
    // The reader's HTML output goes through QTextDocument to give plain text that can be compared.
    html.setHtml(QString::fromUtf8(p.readAllStandardOutput()));

    // unrtf shows tabs and line breaks in its own way: compare the words
    auto words = [](QString s) {
        for (QChar& c : s)
            if (c.isSpace() || c == QChar::LineSeparator || c == QChar::Nbsp)
                c = QLatin1Char(' ');
        return s.simplified();
    };
    EXPECT_EQ(words(html.toPlainText()), words(doc.toPlainText()));
}
