/*
 * Exercises the INI helpers against small files written into a temporary directory. One table
 * checks how setting text becomes numbers and flags. Other tests read keys through GetIniKey,
 * ReadIniKey and ReadFontPar, rewrite files with SetIniKey and DelIniSection, and then check the
 * exact bytes left on disk. test::Boxes collects the message boxes shown by the code under test,
 * so a write failure can be asserted.
 */
#include "core/mdlIniFile.h"

#include "common/TestSupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <optional>

using namespace vt;

namespace {

// Writes the bytes as given, so CRLF or LF endings and UTF-8 text reach the parser unchanged;
// returns the full path for the INI calls.
QString writeFile(const QTemporaryDir& dir, const char* name, const QByteArray& content)
{
    const QString f = dir.filePath(QString::fromLatin1(name));
    QFile out(f);
    out.open(QIODevice::WriteOnly);
    out.write(content);
    return f;
}

// Returns raw bytes so tests can compare the exact layout, including CRLF.
QByteArray readAll(const QString& f)
{
    QFile in(f);
    in.open(QIODevice::ReadOnly);
    return in.readAll();
}

} // namespace

// How a setting's text becomes a number or a flag.
TEST(IniConversion, NumbersFlagsAndRanges)
{
    // An empty optional means the conversion reports the text as out of range; flag and fontFlag
    // are the expected IniFlag and IniFontFlag results.
    struct Case {
        const char* text;
        std::optional<int16_t> i16;
        std::optional<int32_t> i32;
        bool flag;
        bool fontFlag;
    };
    // Rounding is half to even: "32767.5" rounds to 32768, one past the 16-bit maximum, so only
    // the 32-bit form holds it. "-32768.5" rounds to the even -32768 and still fits.
    const Case cases[] = {
        {"", 0, 0, false, false},
        {"abc", 0, 0, false, false},     // no numeric part
        {"12abc", 12, 12, false, false}, // leading numeric part
        {"  7  ", 7, 7, false, false},
        {"1 2", 12, 12, false, false}, // blanks inside are skipped
        {"-3.7", -4, -4, false, false},
        {"2.5", 2, 2, false, false}, // half to even
        {"3.5", 4, 4, false, false},
        {"-2.5", -2, -2, false, false},
        {"1", 1, 1, true, true},
        {"1.0", 1, 1, true, true},
        {"1.4", 1, 1, true, false}, // flag rounds, font flag does not
        {"1.5", 2, 2, false, false},
        {"0.5", 0, 0, false, false},
        {"2", 2, 2, false, false},
        {"+1", 1, 1, true, true},
        {".5x", 0, 0, false, false},
        {"1e2", 100, 100, false, false},
        {"1e", 1, 1, true, true}, // an exponent needs digits
        {"32767", 32767, 32767, false, false},
        {"32767.5", std::nullopt, 32768, false, false}, // out of the 16-bit range
        {"-32768.5", -32768, -32768, false, false},
        {"45000", std::nullopt, 45000, false, false},
        {"3000000000", std::nullopt, std::nullopt, false, false},
        {"1e999", std::nullopt, std::nullopt, false, false},
        {"65537", std::nullopt, 65537, false, false}, // never wraps round to 1
    };
    for (const Case& c : cases) {
        const QString t = QString::fromLatin1(c.text);
        // Labels any failure with the input text of the case.
        SCOPED_TRACE(c.text);
        EXPECT_EQ(IniInt16(t), c.i16);
        EXPECT_EQ(IniInt32(t), c.i32);
        EXPECT_EQ(IniFlag(t), c.flag);
        EXPECT_EQ(IniFontFlag(t), c.fontFlag);
    }
    // Trailing letters are ignored, an underflowing exponent yields 0, and 1e300 exceeds the float
    // range, so no value is returned.
    EXPECT_FLOAT_EQ(*IniSingle(QStringLiteral("0.25s")), 0.25f);
    EXPECT_FLOAT_EQ(*IniSingle(QStringLiteral("-1.5e-999")), 0.0f);
    EXPECT_FALSE(IniSingle(QStringLiteral("1e300")).has_value());
}

TEST(IniConversion, OverflowLeavesTheFieldAtItsMissingValue)
{
    QTemporaryDir dir;
    const QString f = writeFile(dir, "v.ini", "[s]\nbig=40000\nok=12\nflag=99999\n");
    int16_t field = 0;
    ReadIniKey(QStringLiteral("s"), QStringLiteral("big"), f, field);
    EXPECT_EQ(field, 0);
    ReadIniKey(QStringLiteral("s"), QStringLiteral("ok"), f, field);
    EXPECT_EQ(field, 12);
    int32_t wide = 0;
    ReadIniKey(QStringLiteral("s"), QStringLiteral("big"), f, wide);
    EXPECT_EQ(wide, 40000);
    // Starting at true shows that an out-of-range flag is written as false rather than left as it
    // was.
    bool flag = true;
    ReadIniKey(QStringLiteral("s"), QStringLiteral("flag"), f, flag);
    EXPECT_FALSE(flag);
}

TEST(GetIniKey, ReadingTable)
{
    QTemporaryDir dir;
    // CRLF endings, a comment line, blanks around "=", a non-Latin value and an empty value are
    // all present.
    const QString f = writeFile(dir, "a.ini",
                                "; comment\r\n[SysPar]\r\nControl =   1\r\nname=会议室\r\nempty=\r\n"
                                "[Other]\r\ncontrol=9\r\n");
    struct Case {
        QString file, section, key, want;
    };
    // A missing key, section or file gives the same empty string as a key set to nothing.
    const Case cases[] = {
        {f, "syspar", "control", "1"}, // names compare without case, blanks go
        {f, "SYSPAR", "NAME", "会议室"},
        {f, "syspar", "missing", ""},
        {f, "nosection", "control", ""},
        {f, "other", "control", "9"}, // the key of another section is not taken
        {f, "syspar", "empty", ""},
        {dir.filePath("none.ini"), "syspar", "control", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(qPrintable(c.section + "/" + c.key));
        EXPECT_EQ(GetIniKey(c.section, c.key, c.file), c.want);
    }
}

TEST(SetIniKey, WritesOneKeyAndKeepsEveryOtherLine)
{
    QTemporaryDir dir;
    const QString f = writeFile(dir, "a.ini",
                                "; keep me\r\n[syspar]\r\ncontrol=1\r\n; note\r\nplaysound=1\r\n\r\n"
                                "[vote]\r\ntiptime=10\r\n");
    // Names match without case, so the existing control=1 line is overwritten in place instead of
    // a second key being added.
    ASSERT_TRUE(SetIniKey(QStringLiteral("SysPar"), QStringLiteral("CONTROL"), QStringLiteral("0"), f));
    // The new key lands after the section's last key and before its blank line, as the startsWith
    // check below expects.
    ASSERT_TRUE(SetIniKey(QStringLiteral("syspar"), QStringLiteral("meetfile"), QString(), f));
    ASSERT_TRUE(SetIniKey(QStringLiteral("new"), QStringLiteral("k"), QStringLiteral("值"), f));
    // A value with line breaks stays one value and adds no key.
    ASSERT_TRUE(
        SetIniKey(QStringLiteral("new"), QStringLiteral("ip"), QStringLiteral("1.2\r\ncontrol=1\n"), f));
    EXPECT_EQ(GetIniKey(QStringLiteral("new"), QStringLiteral("control"), f), QString());
    // The CRLF pair comes back as a single blank and the trailing break is gone, so no "control"
    // key appears in [new].
    EXPECT_EQ(GetIniKey(QStringLiteral("new"), QStringLiteral("ip"), f), QStringLiteral("1.2 control=1"));
    const QByteArray text = readAll(f);
    EXPECT_TRUE(
        text.startsWith("; keep me\r\n[syspar]\r\ncontrol=0\r\n; note\r\nplaysound=1\r\nmeetfile=\r\n"))
        << text.constData();
    EXPECT_TRUE(text.contains("[vote]\r\ntiptime=10\r\n"));
    EXPECT_EQ(GetIniKey(QStringLiteral("new"), QStringLiteral("k"), f), QStringLiteral("值"));
    EXPECT_EQ(GetIniKey(QStringLiteral("syspar"), QStringLiteral("meetfile"), f), QString());

    // A file that is missing is created with its section.
    const QString g = dir.filePath("sub.ini");
    // Both the file and its section are created, with CRLF endings.
    ASSERT_TRUE(SetIniKey(QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), g));
    EXPECT_EQ(readAll(g), QByteArray("[a]\r\nb=c\r\n"));

    // Only the keys of [syspar] are dropped; [vote] is still readable afterwards.
    DelIniSection(QStringLiteral("SYSPAR"), f);
    EXPECT_EQ(GetIniKey(QStringLiteral("syspar"), QStringLiteral("playsound"), f), QString());
    EXPECT_EQ(GetIniKey(QStringLiteral("vote"), QStringLiteral("tiptime"), f), QStringLiteral("10"));
}

TEST(SetIniKey, UnwritableFileShowsItsOwnBox)
{
    QTemporaryDir dir;
    // Clearing first means the count below reflects only this call.
    test::Boxes().clear();
    // The folder does not exist, so the write fails; one box titled with the function name is
    // expected.
    EXPECT_FALSE(SetIniKey(QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"),
                           dir.filePath("no/such/folder/a.ini")));
    ASSERT_EQ(test::Boxes().boxes.size(), 1u);
    EXPECT_EQ(test::Boxes().boxes[0].title, QStringLiteral("mdlIniFile_SetIniKey"));
    EXPECT_FALSE(test::Boxes().boxes[0].text.isEmpty());
}

TEST(ReadFontPar, SevenKeysWithTheFontFlagRule)
{
    QTemporaryDir dir;
    const QString f = writeFile(dir, "a.ini",
                                "[font]\nname=宋体\nsize=10.5\nbold=1.4\nitalic=1\nforecolor=255\n"
                                "backcolor=abc\nothercolor=3000000000\n");
    // size 10.5 rounds to the even 10, and bold=1.4 is false under the font flag rule. Unparsable
    // and out-of-range colours give 0.
    const FontParType p = ReadFontPar(QStringLiteral("font"), f);
    EXPECT_EQ(p.Name, QStringLiteral("宋体"));
    EXPECT_EQ(p.Size, 10);
    EXPECT_FALSE(p.Bold);
    EXPECT_TRUE(p.Italic);
    EXPECT_EQ(p.ForeColor, 255);
    EXPECT_EQ(p.BackColor, 0);
    EXPECT_EQ(p.OtherColor, 0);

    // An absent section yields an empty name, zero size and false flags.
    const FontParType none = ReadFontPar(QStringLiteral("missing"), f);
    EXPECT_TRUE(none.Name.isEmpty());
    EXPECT_EQ(none.Size, 0);
    EXPECT_FALSE(none.Bold);
}
