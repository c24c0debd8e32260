// What "确定" stores, per dialog, from a new item and from stored items.
#include "DialogFixture.h"

#include "core/mdlString.h"

namespace vt::test {
namespace {

// One dialog run: the stored style, mode and texts to start from, and the four gtFVYA values
// expected after "确定".
struct SaveCase {
    const char* what;
    int16_t style;
    int16_t mode;
    QString par, flash;
    int32_t time;
    QString wantPar, wantFlash;
    int16_t wantType2;
    int32_t wantTime;
};

class SaveCases : public DialogFixture {
protected:
    // A failed ASSERT returns only from this helper, so the loop in the caller still runs the
    // remaining cases.
    void run(const SaveCase& c)
    {
        SCOPED_TRACE(c.what);
        // Every case starts from an empty YaType, so fields a case does not set come from the
        // defaults, not from the previous case.
        gtFVYA = YaType{};
        gtFVYA.ya_style = c.style;
        gtFVYA.ya_par = c.par;
        gtFVYA.ya_flash = c.flash;
        gtFVYA.ya_time = c.time;
        FlowParDialog* d = Open(c.mode);
        ASSERT_NE(d, nullptr);
        EXPECT_TRUE(Ok(d));
        EXPECT_EQ(gtFVYA.ya_par, c.wantPar);
        EXPECT_EQ(gtFVYA.ya_flash, c.wantFlash);
        EXPECT_EQ(gtFVYA.ya_type2, c.wantType2);
        EXPECT_EQ(gtFVYA.ya_time, c.wantTime);
    }
};

TEST_F(SaveCases, VoteFromDefaultsAndStoredItems)
{
    // The nine fields include texts holding '|' and '/'; the case expects this text back
    // unchanged, so escaping survives a load and a save.
    const QString titled =
        JoinEsc(QStringList{"0", "1", "1", "1", "60", "30", "0", "1", "赞成|反对/弃权"}, '|');
    // Seven stored fields are padded to nine ("0" and an empty last field); key sets 7 and -1 are
    // stored as "0" with type2 0, while an empty key set becomes "1" with type2 1; times such as
    // 3700 and 90000 pass through; a count of 500 is stored as 101.
    const SaveCase cases[] = {
        {"new item", isVote, emNew, "", "", 0, "0||0||0||0||50||50||1||0||", "1", 1, 0},
        {"seven fields", isVote, emModify, "0||1||1||1||60||30||0", "0", 0, "0||1||1||1||60||30||0||0||", "0",
         0, 0},
        {"title with | and /", isVote, emModify, titled, "1", 90, titled, "1", 1, 90},
        {"key set 7", isVote, emModify, "0||0||0||0||50||50||1", "7", 0, "0||0||0||0||50||50||1||0||", "0", 0,
         0},
        {"key set -1", isVote, emModify, "0||0||0||0||50||50||1", "-1", 0, "0||0||0||0||50||50||1||0||", "0",
         0, 0},
        {"empty key set", isVote, emModify, "0||0||0||0||50||50||1", "", 0, "0||0||0||0||50||50||1||0||", "1",
         1, 0},
        {"3700 s", isVote, emModify, "0||0||0||0||50||50||1", "1", 3700, "0||0||0||0||50||50||1||0||", "1", 1,
         3700},
        {"a day and more", isVote, emModify, "0||0||0||0||50||50||1", "1", 90000,
         "0||0||0||0||50||50||1||0||", "1", 1, 90000},
        {"count above attendance", isVote, emModify, "0||0||0||1||50||500||1", "0", 0,
         "0||0||0||1||50||101||1||0||", "0", 0, 0},
    };
    for (const SaveCase& c : cases)
        run(c);
}

TEST_F(SaveCases, EvaluationFromDefaultsAndStoredItems)
{
    // A one-field par "0" is padded to "0||0||1"; a custom key set 5 is stored as "0"; type2
    // follows the stored flash, 1 for "1" and 0 for "0".
    const SaveCase cases[] = {
        {"new item", isEvaluation, emNew, "", "", 0, "1||0||1", "0", 0, 0},
        {"one field", isEvaluation, emModify, "0", "1", 0, "0||0||1", "1", 1, 0},
        {"shown on set 1", isEvaluation, emModify, "1||1||1", "0", 3700, "1||1||1", "0", 0, 3700},
        {"custom set", isEvaluation, emModify, "1||0||1", "5", 0, "1||0||1", "0", 0, 0},
    };
    for (const SaveCase& c : cases)
        run(c);
}

TEST_F(SaveCases, ElectionFromDefaultsAndStoredItems)
{
    const QString names = JoinEsc(QStringList{"张/三", "李|四", "王五"}, '/');
    // Names are joined with '/', then the flash fields with '|', so names holding either separator
    // must come back exactly as stored.
    const QString flash = JoinEsc(QStringList{"2", names, "1//1//1", "1", "1"}, '|');
    // A new election starts with two blank candidates; three candidates with two names get a " "
    // name and a third "1"; five winners for two candidates are cut to 2, in both par and flash.
    const SaveCase cases[] = {
        {"new item", isElection, emNew, "", "", 0, "||1||2||1||0||0||1", "1|| // ||1//1||0||0", 0, 0},
        {"names with / and |", isListElection, emModify, "||0||3||2||1||0||0", flash, 0, "||0||3||2||1||0||0",
         flash, 0, 0},
        {"3700 s", isListElection, emModify, "||1||2||1||0||0||1", "1||甲//乙||1//1||0||0", 3700,
         "||1||2||1||0||0||1", "1||甲//乙||1//1||0||0", 0, 3700},
        // Fewer names than candidates fill the rows they can; the rest are blanks.
        {"short names list", isListElection, emModify, "||1||3||1||0||0||1", "1||甲//乙||1//1||0||1", 0,
         "||1||3||1||0||0||1", "1||甲//乙// ||1//1//1||0||1", 0, 0},
        // More winners than candidates are never stored.
        {"too many winners", isListElection, emModify, "||1||2||5||0||0||1", "5||甲//乙||1//1||0||0", 0,
         "||1||2||2||0||0||1", "2||甲//乙||1//1||0||0", 0, 0},
    };
    for (const SaveCase& c : cases)
        run(c);
}

// Saving an isElection item turns it into isListElection with layout style "6" and ya_nokey 0.
TEST_F(SaveCases, ElectionIsStoredAsType34WithItsLayout)
{
    gtFVYA.ya_style = isElection;
    gtFVYA.ya_par = "||1||4||3||0||0||1";
    gtFVYA.ya_flash = "3||a//b//c//d||1//1//1//1||0||0";
    ASSERT_TRUE(Ok(Open(emModify)));
    EXPECT_EQ(gtFVYA.ya_style, isListElection);
    EXPECT_EQ(gtFVYA.ya_layoutstyle, "6");
    EXPECT_EQ(gtFVYA.ya_nokey, 0);
}

TEST_F(SaveCases, BatchVoteFromDefaultsAndStoredItems)
{
    // Sub-item names and keypad texts are escaped twice, with '/' inside and '|' outside, so the
    // second case can expect its input back unchanged.
    const QString names = JoinEsc(QStringList{"议案/一", "议案|二"}, '/');
    const QString par = JoinEsc(QStringList{names, "1", "1", "1", "60", "40", "0", "1", "1"}, '|');
    const QString texts = JoinEsc(QStringList{"甲/乙", "丙|丁"}, '/');
    const QString flash = JoinEsc(QStringList{"0", "1", texts, "1//1", "1", "1"}, '|');
    // A selected row of 5 among two sub-items is stored as 1; a missing third text becomes " "
    // with a third "1"; par "x" falls back to defaults whose names field "//" holds two empty
    // names.
    const SaveCase cases[] = {
        {"new item", isBatchVote, emNew, "", "", 0, "//||0||0||0||50||50||1||0||0", "0||2|| // ||1//1||0||0",
         1, 0},
        {"names and texts with / and |", isBatchVote, emModify, par, flash, 0, par, flash, 0, 0},
        {"row outside the list", isBatchVote, emModify, "a//b||0||0||0||50||50||1||0||0",
         "0||5||x//y||1//1||0||0", 0, "a//b||0||0||0||50||50||1||0||0", "0||1||x//y||1//1||0||0", 0, 0},
        // Fewer keypad texts than sub-items fill the rows they can.
        {"short texts list", isBatchVote, emModify, "a//b//c||0||0||0||50||50||1||0||0",
         "0||2||x//y||1//1||0||0", 3700, "a//b//c||0||0||0||50||50||1||0||0", "0||2||x//y// ||1//1//1||0||0",
         1, 3700},
        // An unreadable ya_par keeps the defaults and two unnamed sub-items.
        {"broken parameters", isBatchVote, emModify, "x", "0||1||p//q||1//1||0||0", 0,
         "//||0||0||0||50||50||1||0||0", "0||1||p//q||1//1||0||0", 0, 0},
    };
    for (const SaveCase& c : cases)
        run(c);
}

} // namespace
} // namespace vt::test
