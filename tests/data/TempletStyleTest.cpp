/*
 * Tests how a layout element's style is read and copied by ApplyTempletStyle and GetTempletStyle,
 * and how GetYaTempletPar merges an item's title and description styles into the current template.
 * SetUp fixes the show parameters' vote and evaluation key sets and the sign names, turns
 * shownokey off, and puts into gtFVMB a 14-entry vote layout and a 10-field show text. Element
 * builds an 11-field element whose last seven fields form the style. The merge is expected to keep
 * the template's geometry and take the item's style.
 */
#include "SettingsGuard.h"
#include "common/TestSupport.h"
#include "core/SysPar.h"
#include "core/mdlShowPar.h"
#include "core/mdlString.h"
#include "data/mdlSysDB.h"
#include "data/mdlTempletStyle.h"

#include <gtest/gtest.h>

using namespace vt;

namespace {

// An element of the given geometry and style.
QString Element(int left, const QString& font, const QString& align = "0")
{
    // The fields are left, top, width and height, then the font, size and four more style values,
    // with the alignment last.
    return QStringList{QString::number(left), "100", "2000", "500", font, "24", "1", "0", "255", "0", align}
        .join(',');
}

// A vote template of 14 entries whose elements are numbered by their left.
QStringList VoteLayout()
{
    // 13 elements with left set to 0, 10 and so on up to 120, so an element's left gives its index
    // times 10, followed by a chart entry.
    QStringList entries;
    for (int i = 0; i < 13; ++i)
        entries << Element(i * 10, "宋体");
    entries << "chart//1,2//x";
    return entries;
}

class TempletStyleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::Boxes().clear();
        gShowPar = ShowParType();
        // Each key set pairs option names joined by "||" with their codes joined by commas.
        gShowPar.VoteKeySets = {
            {"未按||赞成||反对||弃权", "1,2,3,4"}, {"同意||不同意", "5,6"}, {"未按||A||B", "7,8,9"}};
        gShowPar.EvalKeySets = {{"未按||满意||不满意", "1,2,3"}};
        gShowPar.SignNames = "未按||已签到";
        gSysPar.shownokey = false;
        gtFVMB = MBType();
        gtFVMB.mb_layoutpar = JoinEsc(VoteLayout(), '|');
        gtFVMB.mb_showpar = "1||0||0||1||0||0||1||0||0||0";
    }
    void TearDown() override { gtFVMB = MBType(); }
    test::SettingsGuard settings_;
};

} // namespace

TEST_F(TempletStyleTest, StyleFieldsAreTakenOnlyFromWholeElements)
{
    const QString target = Element(10, "宋体", "3");
    const QString source =
        QStringList{"1", "2", "3", "4", "黑体", "36", "0", "1", "65280", "16777215", "4"}.join(',');
    struct Case {
        QString target, source, applied, style;
    };
    const QString eleven = source;
    const QString ten = "1,2,3,4,黑体,36,0,1,65280,16777215";
    const QString twelve = eleven + ",9";
    // Only an 11-field target with an 11-field source gives a result: the target's first four
    // fields with the source's seven style fields. GetTempletStyle likewise needs 11 fields and
    // otherwise returns empty.
    const Case cases[] = {
        {target, eleven, "10,100,2000,500,黑体,36,0,1,65280,16777215,4", "宋体,24,1,0,255,0,3"},
        {target, ten, "", "宋体,24,1,0,255,0,3"},
        {target, twelve, "", "宋体,24,1,0,255,0,3"},
        {ten, eleven, "", ""},
        {twelve, eleven, "", ""},
        {"", eleven, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target.toStdString() + " <- " + c.source.toStdString());
        EXPECT_EQ(ApplyTempletStyle(c.target, c.source), c.applied);
        EXPECT_EQ(GetTempletStyle(c.target), c.style);
    }
    EXPECT_EQ(GetTempletStyle(eleven), "黑体,36,0,1,65280,16777215,4");
}

TEST_F(TempletStyleTest, ItemTitleAndDescriptionStylesAreMergedIntoTheTemplate)
{
    const QString title =
        QStringList{"9", "9", "9", "9", "楷体", "48", "0", "1", "123", "456", "4"}.join(',');
    const QString memo = QStringList{"8", "8", "8", "8", "隶书", "20", "1", "1", "7", "8", "3"}.join(',');
    // The texts are the item type, the key set, the item's own title and description elements, and
    // its own show text.
    QStringList texts{"0", "2", JoinEsc(QStringList{title, memo}, '|'), "own show par"};
    // The merge grows the list to six: the title's style lands on element 5 and the description's
    // on element 6, each keeping the template's left (50, 60). The template's show text replaces
    // the item's own.
    ASSERT_TRUE(GetYaTempletPar(texts));
    ASSERT_EQ(texts.size(), 6);
    EXPECT_EQ(texts[0], "0");
    EXPECT_EQ(texts[1], "2");
    QStringList layout;
    ASSERT_EQ(SplitEsc(layout, texts[2], '|'), 13);
    QStringList expected = VoteLayout();
    expected[5] = "50,100,2000,500,楷体,48,0,1,123,456,4"; // the template's geometry, the item's style
    expected[6] = "60,100,2000,500,隶书,20,1,1,7,8,3";
    EXPECT_EQ(layout, expected);
    EXPECT_EQ(texts[3], gtFVMB.mb_showpar);
    // Key set 2's names have the unpressed option moved last: "未按||A||B" becomes "A||B||未按"; the
    // final text "0" follows shownokey being off.
    EXPECT_EQ(texts[4], "A||B||未按");
    EXPECT_EQ(texts[5], "0");
}

TEST_F(TempletStyleTest, TemplateIsKeptWhenTheMergeDoesNotApply)
{
    const QString title = Element(1, "楷体");
    const QString ownLayout = JoinEsc(QStringList{title, Element(2, "隶书")}, '|');
    const QString templet = gtFVMB.mb_layoutpar;
    QStringList thirteen = VoteLayout();
    thirteen.removeLast();
    struct Case {
        const char* what;
        QStringList texts;
        QString mbLayout;
        QString keySet;
        QString names;
    };
    // In every case the layout stays the template's own; only the key set and the option names
    // vary with the item type and its texts.
    const Case cases[] = {
        {"sign-in", {"99"}, templet, "0", "已签到||未按"},
        {"sign-in given four texts", {"99", "2", ownLayout, ""}, templet, "0", "已签到||未按"},
        {"template of 13 entries",
         {"0", "2", ownLayout, ""},
         JoinEsc(thirteen, '|'),
         "0",
         "赞成||反对||弃权||未按"},
        {"three texts", {"0", "2", ownLayout}, templet, "0", "赞成||反对||弃权||未按"},
        {"item without its own layout", {"0", "1", "", ""}, templet, "1", "同意||不同意"},
        {"own layout of three entries",
         {"1", "0", ownLayout + "||x", ""},
         templet,
         "0",
         "满意||不满意||未按"},
        {"election", {"2", "0", ownLayout, ""}, "", "0", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gtFVMB.mb_layoutpar = c.mbLayout;
        QStringList texts = c.texts;
        ASSERT_TRUE(GetYaTempletPar(texts));
        ASSERT_EQ(texts.size(), 6);
        EXPECT_EQ(texts[0], c.texts[0]);
        EXPECT_EQ(texts[1], c.keySet);
        EXPECT_EQ(texts[2], c.mbLayout);
        EXPECT_EQ(texts[4], c.names);
        // Restores the 14-entry template, because the case above may have swapped in a shorter or
        // empty layout.
        gtFVMB.mb_layoutpar = templet;
    }
    EXPECT_TRUE(test::Boxes().boxes.empty());
}

TEST_F(TempletStyleTest, BrokenItemElementsAndRefusedTexts)
{
    // A title entry of 10 fields leaves element 5 empty; the description still merges.
    const QString ten = "1,2,3,4,楷体,48,0,1,123,456";
    // Key set 0 with shownokey on: the final text becomes "1" where it was "0" with the setting
    // off.
    QStringList texts{"0", "0", JoinEsc(QStringList{ten, Element(2, "隶书")}, '|'), ""};
    gSysPar.shownokey = true;
    ASSERT_TRUE(GetYaTempletPar(texts));
    QStringList layout;
    SplitEsc(layout, texts[2], '|');
    EXPECT_EQ(layout[5], "");
    EXPECT_EQ(layout[6], "60,100,2000,500,隶书,24,1,0,255,0,0");
    EXPECT_EQ(texts[5], "1");

    // An empty list and an out-of-range type are refused and left exactly as given.
    QStringList none;
    EXPECT_FALSE(GetYaTempletPar(none));
    EXPECT_TRUE(none.isEmpty());
    QStringList outOfRange{"99999", "0", "", ""};
    EXPECT_FALSE(GetYaTempletPar(outOfRange));
    EXPECT_EQ(outOfRange, (QStringList{"99999", "0", "", ""}));
}
