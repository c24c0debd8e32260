/*
 * Checks the show-parameter text of a template: ParseShowPar reads it into flags, style,
 * background kind, colour, picture and, for some kinds, page rows, and FormatShowPar writes it
 * back. The per-kind layout functions fix how many fields a kind has and where each value sits, so
 * parser and formatter must agree with them and with the shipped rows. Fields are separated by
 * "||", and a lone "|" inside a picture name is written escaped and read back plain.
 * StoredPictureName and PicturePath convert between full paths and names relative to
 * gSysPath.VotePic.
 */
#include "TemplatesFixture.h"
#include "core/mdlString.h"
#include "templates/TempletShowPar.h"

namespace vt::test {
namespace {

using ShowPar = TemplatesFixture;

// Every shipped template reads field by field and writes back the same text.
TEST_F(ShowPar, ShippedTemplatesRoundTrip)
{
    // Rows() reads every T_MB row of the fixture's shipped database, ordered by mb_id; fewer than
    // 7 means the shipped set did not load.
    const std::vector<Row> rows = Rows();
    ASSERT_GE(rows.size(), 7u);
    for (const Row& r : rows) {
        SCOPED_TRACE(QStringLiteral("kind %1 key set %2").arg(r.type).arg(r.type2).toStdString());
        const auto par = ParseShowPar(r.type, r.showpar);
        ASSERT_TRUE(par.has_value());
        QStringList fields;
        // SplitEsc splits the raw text on its own, so the parsed values are checked against the
        // stored fields rather than against the parser.
        SplitEsc(fields, r.showpar, QLatin1Char('|'));
        ASSERT_EQ(fields.size(), ShowParFieldCount(r.type));
        // A flag field counts as set when its text is exactly "1" in the shipped rows.
        for (int i = 0; i < ShowParFlagCount(r.type); ++i)
            EXPECT_EQ(par->show[i], fields[i] == "1") << i;
        EXPECT_EQ(QString::number(par->style), fields[ShowParStyleField(r.type)]);
        EXPECT_EQ(QString::number(par->backKind), fields[ShowParBackKindField(r.type)]);
        EXPECT_EQ(QString::number(par->backColor), fields[ShowParBackColorField(r.type)]);
        EXPECT_EQ(par->backPicture, fields[ShowParBackPictureField(r.type)]);
        // Only the 11-field kinds (2, 30, 34) carry page rows, always in field 10.
        if (fields.size() == 11) {
            EXPECT_EQ(QString::number(par->pageRows), fields[10]);
        }
        // Formatting the parsed value must give back the stored text character for character.
        EXPECT_EQ(FormatShowPar(*par), r.showpar);
    }
}

// Each case gives the field count, the flag count and the field index of style, background kind,
// colour and picture; sign-in (99) has one flag fewer, so every later index is one lower, for
// example style at 5 instead of 6.
TEST_F(ShowPar, FieldNumbersFollowTheKind)
{
    const struct {
        int16_t kind;
        int count, flags, style, backKind, colour, picture;
    } cases[] = {
        {99, 9, 5, 5, 6, 7, 8}, {0, 10, 6, 6, 7, 8, 9},  {1, 10, 6, 6, 7, 8, 9},
        {2, 11, 6, 6, 7, 8, 9}, {34, 11, 6, 6, 7, 8, 9}, {30, 11, 6, 6, 7, 8, 9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        EXPECT_EQ(ShowParFieldCount(c.kind), c.count);
        EXPECT_EQ(ShowParFlagCount(c.kind), c.flags);
        EXPECT_EQ(ShowParStyleField(c.kind), c.style);
        EXPECT_EQ(ShowParBackKindField(c.kind), c.backKind);
        EXPECT_EQ(ShowParBackColorField(c.kind), c.colour);
        EXPECT_EQ(ShowParBackPictureField(c.kind), c.picture);
    }
    // Kinds outside the table report 0 fields, which is how callers tell a kind without show
    // parameters.
    for (int16_t kind : {3, 4, 31, 40, -1})
        EXPECT_EQ(ShowParFieldCount(kind), 0) << kind;
}

// A text whose field count does not fit its kind carries no show parameters.
TEST_F(ShowPar, WrongShapeCarriesNothing)
{
    const struct {
        int16_t kind;
        const char* text;
    } cases[] = {
        {0, ""},
        {0, "1||1||1||1||1||1||1||0||8388608"},       // 9 fields
        {0, "1||1||1||1||1||1||1||0||8388608||||6"},  // 11 fields
        {2, "1||1||1||1||1||1||1||0||8388608||"},     // 10 fields
        {99, "1||1||1||1||1||2||0||8388608||||"},     // 10 fields
        {3, "1||1||1||1||1||1||1||0||8388608||"},     // a kind without show parameters
        {0, "1||1||1||1||1||1||1||0||99999999999||"}, // a colour beyond 32 bits
    };
    // Empty text, a count one off for the kind, a kind without parameters and a colour that cannot
    // fit in 32 bits all yield no value at all, not a partial one.
    for (const auto& c : cases)
        EXPECT_FALSE(ParseShowPar(c.kind, QString::fromUtf8(c.text)).has_value()) << c.kind << " " << c.text;
    // A kind without show parameters formats to the empty text.
    EXPECT_EQ(FormatShowPar(DefaultShowPar(3)), "");
}

TEST_F(ShowPar, DefaultsAndNumbers)
{
    // Defaults have every flag and the background kind 0 and an empty picture; kind 30 stores
    // style 90, and the 11-field kinds end with page rows 6.
    EXPECT_EQ(FormatShowPar(DefaultShowPar(99)), "0||0||0||0||0||0||0||-2147483643||");
    EXPECT_EQ(FormatShowPar(DefaultShowPar(1)), "0||0||0||0||0||0||0||0||-2147483643||");
    EXPECT_EQ(FormatShowPar(DefaultShowPar(2)), "0||0||0||0||0||0||0||0||-2147483643||||6");
    EXPECT_EQ(FormatShowPar(DefaultShowPar(30)), "0||0||0||0||0||0||90||0||-2147483643||||6");

    // Leading numbers; a field without one is 0; a "|" inside a picture name survives.
    const auto p = ParseShowPar(2, QStringLiteral("2||0x||||1.6||1||1||3 pie||1||255abc||a|\\b.jpg||7 rows"));
    // Each field takes its leading number: "0x" and "" give 0, "1.6" gives 1, "3 pie" 3, "255abc"
    // 255 and "7 rows" 7.
    ASSERT_TRUE(p.has_value());
    // A flag is set by any nonzero leading number, so "2" and "1.6" both read as true.
    EXPECT_EQ(p->show, (QList<bool>{true, false, false, true, true, true}));
    EXPECT_EQ(p->style, 3);
    EXPECT_EQ(p->backKind, 1);
    EXPECT_EQ(p->backColor, 255);
    EXPECT_EQ(p->backPicture, "a|b.jpg");
    EXPECT_EQ(p->pageRows, 7);
    // Formatting writes the plain numbers and escapes the "|" in the picture name again.
    EXPECT_EQ(FormatShowPar(*p), "1||0||0||1||1||1||3||1||255||a|\\b.jpg||7");
}

TEST_F(ShowPar, PictureNamesRelativeToTheVotePictureFolder)
{
    // Only the VotePic folder prefix is dropped, and a subfolder stays in the name.
    EXPECT_EQ(StoredPictureName(gSysPath.VotePic + "back.jpg"), "back.jpg");
    EXPECT_EQ(StoredPictureName(gSysPath.VotePic + "hall/back.jpg"), "hall/back.jpg");
    // Paths outside the folder and empty names pass through unchanged, and PicturePath only
    // prefixes names that are not absolute.
    EXPECT_EQ(StoredPictureName("/elsewhere/back.jpg"), "/elsewhere/back.jpg");
    EXPECT_EQ(StoredPictureName(""), "");
    EXPECT_EQ(PicturePath("hall/back.jpg"), gSysPath.VotePic + "hall/back.jpg");
    EXPECT_EQ(PicturePath("/elsewhere/back.jpg"), "/elsewhere/back.jpg");
}

} // namespace
} // namespace vt::test
