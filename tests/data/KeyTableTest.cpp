/*
 * Exercises the global keypad table. IniKeyTable fills gtKey and giKeyCount from a tag list, and
 * FindKeyIndex and SetKeyPressed look keypads up by tag. The reset and clear calls wipe chosen
 * fields of each keypad. It also checks the scan parameters, the trace call, and the tables for
 * keyboard type names and scan-state colours.
 */
#include "core/SysPar.h"
#include "data/mdlKeyTable.h"

#include <gtest/gtest.h>

namespace vt::test
{
namespace
{

QStringList Tags(std::initializer_list<const char*> tags)
{
    // The list starts with an empty slot, so the i-th given tag lands at gtKey[i] and giKeyCount
    // counts only the given tags: four tags give 4.
    QStringList l{QString()};
    for (const char* t : tags)
        l.append(QString::fromUtf8(t));
    return l;
}

TEST(KeyTable, BuildsFromTagsAndFindsTheFirstExactMatch)
{
    IniKeyTable(Tags({"12", "SN-0A7F", "12", "7"}));
    ASSERT_EQ(giKeyCount, 4);
    EXPECT_EQ(gtKey[2].sKeyTag, "SN-0A7F");
    struct {
        const char* tag;
        int16_t index;
    } const cases[] = {{"12", 1}, {"SN-0A7F", 2}, {"sn-0a7f", 0}, {"7", 4}, {"07", 0}, {"", 0}};
    for (const auto& c : cases)
        EXPECT_EQ(FindKeyIndex(QString::fromUtf8(c.tag)), c.index) << c.tag;

    SetKeyPressed("12", true);
    EXPECT_TRUE(gtKey[1].bPressed);
    EXPECT_FALSE(gtKey[3].bPressed) << "a repeated key tag reaches only its first keypad";
    SetKeyPressed("nobody", true); // no change, no crash

    // A list holding only the empty slot and a wholly empty list both leave zero keypads.
    IniKeyTable(Tags({}));
    EXPECT_EQ(giKeyCount, 0);
    EXPECT_EQ(FindKeyIndex("12"), 0);
    IniKeyTable({});
    EXPECT_EQ(giKeyCount, 0);
}

TEST(KeyTable, ResetsKeepOrClearSignInStates)
{
    const auto fill = [] {
        IniKeyTable(Tags({"1", "2"}));
        for (int i = 1; i <= 2; ++i) {
            gtKey[i].sKeyValue = "1|2";
            gtKey[i].sKeyTime = "2026-01-01  08:00:00";
            gtKey[i].bPressed = true;
            gtKey[i].bytState = i == 1 ? ksSigned : ksPressedUnsigned;
        }
    };
    fill();
    // false clears value, time and pressed but keeps each sign-in state; true also sets every
    // state to ksNone.
    ResetKeyTable(false);
    EXPECT_EQ(gtKey[1].bytState, ksSigned);
    EXPECT_EQ(gtKey[2].bytState, ksPressedUnsigned);
    EXPECT_TRUE(gtKey[2].sKeyValue.isEmpty() && gtKey[2].sKeyTime.isEmpty() && !gtKey[2].bPressed);
    fill();
    ResetKeyTable(true);
    EXPECT_EQ(gtKey[1].bytState, ksNone);
    EXPECT_EQ(gtKey[2].bytState, ksNone);

    fill();
    // Each clear call touches one field group: values and times, then pressed, then sign-in state.
    ClearKeyValues();
    EXPECT_TRUE(gtKey[1].sKeyValue.isEmpty() && gtKey[1].sKeyTime.isEmpty());
    EXPECT_TRUE(gtKey[1].bPressed);
    ClearKeyPressed();
    EXPECT_FALSE(gtKey[1].bPressed);
    EXPECT_EQ(gtKey[1].bytState, ksSigned);
    ClearKeySignState();
    EXPECT_EQ(gtKey[1].bytState, ksNone);
}

TEST(KeyTable, ScanParametersAreKeptAndTheTraceWritesNothing)
{
    IniKeyTable(Tags({"1", "2"}));
    gtKey[1].sKeyValue = "1";
    SetScanPar(300, 7);
    EXPECT_EQ(gScanPar.keyCount, 300);
    EXPECT_EQ(gScanPar.value, 7);
    // SetScanPar stores values as given, zero and negative included. ScanKeyTrace then changes
    // neither the table nor gScanPar.
    SetScanPar(0, -1);
    EXPECT_EQ(gScanPar.keyCount, 0);
    EXPECT_EQ(gScanPar.value, -1);
    ScanKeyTrace(QStringLiteral("1,2=3"));
    EXPECT_EQ(giKeyCount, 2);
    EXPECT_EQ(gtKey[1].sKeyValue, "1");
    EXPECT_EQ(gScanPar.value, -1);
}

TEST(KeyTable, CodeTablesTellUnknownCodesApart)
{
    const char* const names[] = {"Ovmel", "Q73", "T28", "T28M", "Q15", "T29", "T29M"};
    for (int16_t i = 0; i < 7; ++i)
        EXPECT_EQ(GetKeyboardTypeName(i), QString::fromLatin1(names[i]));
    EXPECT_FALSE(GetKeyboardTypeName(7).has_value());
    EXPECT_FALSE(GetKeyboardTypeName(-1).has_value());

    struct {
        int16_t code;
        std::optional<uint32_t> colour;
    } const colours[] = {{-1, 0x808080u}, {0, 0u}, {1, 0x808080u}, {2, 0xFF0000u}, {3, 0xFF00u}, {4, {}}};
    for (const auto& c : colours)
        EXPECT_EQ(GetScanStateColor(c.code), c.colour) << c.code;

    // gSysPar is global, so the keyboard type is restored for later tests.
    const auto saved = gSysPar.keyboardtype;
    gSysPar.keyboardtype = 4;
    EXPECT_TRUE(IsKeyboardType4());
    gSysPar.keyboardtype = 5;
    EXPECT_FALSE(IsKeyboardType4());
    gSysPar.keyboardtype = saved;
}

} // namespace
} // namespace vt::test
