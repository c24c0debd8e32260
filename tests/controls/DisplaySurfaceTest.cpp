// The display surface with the vote and sign-in displays on it: template
// loads, the command tables, views, result styles, countdown, transparency
// and the blink by shadow.
#include "controls/SignSurface.h"
#include "controls/VoteSurface.h"
#include "controls/mdlUtlChart.h"
#include "controls/utlChart.h"

#include "common/TestSupport.h"
#include "core/SysPar.h"
#include "core/mdlString.h"
#include "data/TempletLayout.h"
#include "data/mdlDbPrivate.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QTableWidget>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vt;

namespace {

const QString kChartStyle = QStringLiteral("黑体,20,1,0,16777215,0");

// An element text at a place of its own on the 1024 x 768 canvas.
QString Element(int i, int align = 0)
{
    const int left = 150 + (i % 3) * 5000, top = 150 + (i / 3) * 2000;
    return QStringLiteral("%1,%2,4800,1500,宋体,20,1,0,16777215,255,%3").arg(left).arg(top).arg(align);
}

QString Layout(int boxes, int chartParts)
{
    QStringList e;
    for (int i = 0; i < boxes; ++i)
        e << Element(i, i == 0 ? 3 : 0);
    QStringList chart{QStringLiteral("7680,5760,6000,4500"), QStringLiteral("65280,255,16711680")};
    while (chart.size() < chartParts)
        chart << kChartStyle;
    e << JoinEsc(chart, QLatin1Char('/'));
    return JoinEsc(e, QLatin1Char('|'));
}

QString Cmd(const QStringList& f) { return JoinEsc(f, QLatin1Char('<')); }
// A list written with single delimiters, as the escaped form stores it.
QString L(const QString& plain, char delim)
{
    return JoinEsc(plain.split(QLatin1Char(delim)), QLatin1Char(delim));
}
QString C(const QString& plain) { return plain.isEmpty() ? plain : L(plain, '<'); }

// Show parameters of a vote: description, tip, result title, percentages,
// expected, present, style, background colour 128 (dark red).
QString VoteShow(int style, const QString& flags = QStringLiteral("1|1|1|1|1|1"))
{
    return L(flags + QStringLiteral("|%1|0|128|").arg(style), '|');
}

QString VoteTemplet(int type, int style, const QString& layout = Layout(13, 5))
{
    const QString show = VoteShow(style) + (type == 0 || type == 1 ? QString() : QStringLiteral("||6"));
    return Cmd({"10", QString::number(type), "0", layout, show, L("赞成|反对|弃权|未按", '|'), "0"});
}

QString ResultCmd(int style, const QString& pageTitle = QString())
{
    return Cmd({"3", QString::number(style), "1", L("赞成|反对|弃权|未按", '|'), "", "200,50,30,20",
                "67%,17%,10%,6%", "赞成 200\r\n反对 50", "通过", pageTitle, "320", "300"});
}

class VoteDisplayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::InstallBoxRecorder();
        test::Boxes().clear();
        gSysPar.shownokey = false;
        gtMeetInfo.iPresentCount = 300;
        v.resize(1024, 768);
        pic.resize(1024, 768);
    }
    void Load(VoteSurface& s, int style, int type = 0)
    {
        s.GetRemoteCmd(VoteTemplet(type, style));
        s.GetRemoteCmd(Cmd({"0", "议案一", "说明", "准备表决", "320", "60", "300", "0", "300", "表决计时:"}));
    }
    QString Tag(const VoteSurface& s, int i) { return s.BoxPic(i)->tag(); }
    VoteSurface v;
    VoteSurface pic{VoteSurface::Variant::ResultPicture, QStringLiteral("frmVoteResult")};
};

} // namespace

TEST(TempletLayoutCodec, ReadsWritesAndRejectsOtherCounts)
{
    const QString text = Layout(13, 5);
    const auto lay = ParseTempletLayout(text, kVoteLayoutBoxes);
    ASSERT_TRUE(lay);
    EXPECT_EQ(lay->elements.size(), 13);
    EXPECT_EQ(lay->chart.place, QStringLiteral("7680,5760,6000,4500"));
    EXPECT_EQ(lay->chart.styles.size(), 3);
    EXPECT_EQ(FormatTempletLayout(*lay), text);
    EXPECT_TRUE(ParseTempletLayout(Layout(9, 3), kSignLayoutBoxes));
    struct Bad {
        QString text;
        int boxes;
    } bad[] = {{Layout(12, 5), 13}, {Layout(14, 5), 13}, {Layout(13, 4), 13}, {Layout(9, 5), 9}, {"", 13}};
    for (const Bad& b : bad)
        EXPECT_FALSE(ParseTempletLayout(b.text, b.boxes)) << b.text.left(40).toStdString();
    EXPECT_EQ(TempletLayoutBoxes(99), 9);
    EXPECT_EQ(TempletLayoutBoxes(34), 13);
    EXPECT_EQ(TempletLayoutBoxes(3), 0);
}

TEST_F(VoteDisplayTest, CommandTableByFieldCountAndCode)
{
    Load(v, 1);
    Load(pic, 1);
    const QString title = Tag(v, 5);
    struct Case {
        QString cmd;
        bool screenShows, pictureShows;
    } cases[] = {
        {"", false, false},
        {"7", true, false},                         // a code without a meaning: only raise
        {C("0<a<b<c<d<e<f<g<h"), false, false},     // prepare with nine fields
        {C("1<0<x<5<1<2"), false, false},           // started with six
        {C("2<1<2"), false, false},                 // live counts with three
        {C("9<1<2"), true, false},                  // style with three: screen raises only
        {C("3<1<1<a<b<c<d<e<f<g<h"), false, false}, // chart style with eleven
        {C("3<90<t<1"), false, false},              // table style with four
        {C("10<0<0<x<y<z"), false, false},          // template with six
    };
    for (const Case& c : cases) {
        EXPECT_EQ(v.GetRemoteCmd(c.cmd), c.screenShows) << c.cmd.toStdString();
        EXPECT_EQ(pic.GetRemoteCmd(c.cmd), c.pictureShows) << c.cmd.toStdString();
    }
    EXPECT_EQ(Tag(v, 5), title);
    EXPECT_FALSE(v.ResultView());
    EXPECT_TRUE(test::Boxes().boxes.empty());
    // "4" alone leaves the result view and raises the screen
    v.GetRemoteCmd(ResultCmd(1));
    EXPECT_TRUE(v.ResultView());
    EXPECT_TRUE(v.GetRemoteCmd("4"));
    EXPECT_FALSE(v.ResultView());
    // a result of two fields: ignored by the screen, an error on the result picture
    EXPECT_FALSE(v.GetRemoteCmd(C("3<1")));
    EXPECT_TRUE(test::Boxes().boxes.empty());
    EXPECT_FALSE(pic.GetRemoteCmd(C("3<1")));
    ASSERT_EQ(test::Boxes().boxes.size(), 1u);
    EXPECT_EQ(test::Boxes().boxes[0].title, QStringLiteral("frmVoteResult_GetRemoteCmd"));
    // a start whose countdown is no number: the state is drawn, then the error box
    test::Boxes().clear();
    EXPECT_FALSE(v.GetRemoteCmd(C("1<0<请表决...<abc<300<1<299")));
    EXPECT_EQ(Tag(v, 0), QStringLiteral("请表决..."));
    ASSERT_EQ(test::Boxes().boxes.size(), 1u);
    EXPECT_EQ(test::Boxes().boxes[0].title, QStringLiteral("frmVote_GetRemoteCmd"));
}

TEST_F(VoteDisplayTest, PrepareFillsLiveViewAndCountdown)
{
    Load(v, 1);
    EXPECT_EQ(Tag(v, 5), QStringLiteral("议案一"));
    EXPECT_EQ(Tag(v, 1), QStringLiteral("应到人数:320"));
    EXPECT_EQ(Tag(v, 2), QStringLiteral("实到人数:300"));
    EXPECT_EQ(Tag(v, 3), QStringLiteral("未按人数:300"));
    EXPECT_EQ(Tag(v, 7), QStringLiteral("表决计时:01:00"));
    for (int i = 0; i <= 8; ++i)
        EXPECT_TRUE(v.BoxVisible(i)) << i;
    for (int i = 9; i <= 12; ++i)
        EXPECT_FALSE(v.BoxVisible(i)) << i;
    EXPECT_TRUE(v.Chart()->isHidden());
    v.GetRemoteCmd(C("2<300<120<180"));
    EXPECT_EQ(Tag(v, 4), QStringLiteral("已按人数:120"));
    v.ShowVoteTime("00:59");
    EXPECT_EQ(Tag(v, 7), QStringLiteral("表决计时:00:59"));
    // a countdown of 0 or less hides box 7 and stops its updates
    for (const char* t : {"0", "-1"}) {
        Load(v, 1);
        v.GetRemoteCmd(C(QStringLiteral("1<0<请表决...<%1<300<0<300").arg(t)));
        EXPECT_FALSE(v.BoxVisible(7)) << t;
        v.ShowVoteTime("00:10");
        EXPECT_NE(Tag(v, 7), QStringLiteral("表决计时:00:10"));
    }
    // a countdown started during the result view shows only when the live view returns
    v.GetRemoteCmd(ResultCmd(1));
    v.GetRemoteCmd(C("1<0<请表决...<30<300<0<300"));
    EXPECT_FALSE(v.BoxVisible(7));
    v.GetRemoteCmd(C("4<议案一"));
    EXPECT_TRUE(v.BoxVisible(7));
}

TEST_F(VoteDisplayTest, ACountWiderThanItsBoxShrinksInsteadOfBeingCut)
{
    Load(v, 1);
    // bright text pixels in a band of columns of a box's picture
    auto bright = [](const QImage& img, int from, int to) {
        int n = 0;
        for (int x = std::max(0, from); x <= std::min(img.width() - 1, to); ++x)
            for (int y = 0; y < img.height(); ++y) {
                const QColor c = img.pixelColor(x, y);
                n += c.red() > 200 && c.green() > 200 && c.blue() > 200 ? 1 : 0;
            }
        return n;
    };
    const QImage fits = v.BoxPic(3)->image();
    const QFont set = v.BoxPic(3)->font();
    v.GetRemoteCmd(C("2<300<1<88888888888888888888"));
    ASSERT_EQ(Tag(v, 3), QStringLiteral("未按人数:88888888888888888888"));
    const QImage& img = v.BoxPic(3)->image();
    EXPECT_GT(bright(img, 0, img.width() - 1), 100);
    EXPECT_EQ(bright(img, img.width() - 3, img.width() - 1), 0) << "the text runs to the box's edge";
    EXPECT_EQ(bright(img, 0, 2), 0);
    // the box keeps its own font for the next text, which fits
    EXPECT_EQ(v.BoxPic(3)->font(), set);
    v.GetRemoteCmd(C("2<300<1<300"));
    EXPECT_EQ(v.BoxPic(3)->image(), fits);

    // The state, with the note that the result is not stored, shrinks the same way.
    v.GetRemoteCmd(C("1<0< <60<300<0<300"));
    v.ShowScanState(false);
    const QImage blank = v.BoxPic(0)->image();
    v.GetRemoteCmd(C("1<0<表决结束（未存入会议文件）表决结束（未存入会议文件）<60<300<0<300"));
    v.ShowScanState(false);
    const QImage& state = v.BoxPic(0)->image();
    ASSERT_EQ(state.size(), blank.size());
    auto inked = [&](int from, int to) {
        int n = 0;
        for (int x = std::max(0, from); x <= std::min(state.width() - 1, to); ++x)
            for (int y = 0; y < state.height(); ++y)
                n += state.pixel(x, y) != blank.pixel(x, y) ? 1 : 0;
        return n;
    };
    EXPECT_GT(inked(0, state.width() - 1), 100);
    EXPECT_EQ(inked(state.width() - 2, state.width() - 1), 0) << "the state runs to the box's edge";
}

TEST_F(VoteDisplayTest, ResultStylesAndViews)
{
    struct Case {
        int style;
        bool text, chart;
    } cases[] = {{0, true, false}, {1, false, true}, {2, false, true}, {3, false, true}, {4, false, false}};
    const QString table = Cmd({"3", "4", QStringLiteral("0,0>>a"), "320", "300"});
    for (const Case& c : cases) {
        Load(v, c.style);
        v.GetRemoteCmd(c.style == 4 ? table : ResultCmd(c.style));
        EXPECT_TRUE(v.ResultView());
        EXPECT_EQ(v.BoxVisible(9), c.text) << c.style;
        EXPECT_EQ(!v.Chart()->isHidden(), c.chart) << c.style;
        EXPECT_FALSE(v.BoxVisible(0));
        EXPECT_TRUE(v.BoxVisible(5)); // the title shows in the result view when asked
        EXPECT_TRUE(v.BoxVisible(11) && v.BoxVisible(12));
        EXPECT_TRUE(v.Grid()->isHidden());
    }
    // the grid shows only after a style command with style 4
    EXPECT_TRUE(v.GetRemoteCmd(C("9<4")));
    EXPECT_FALSE(v.Grid()->isHidden());
    // style 2 by command shows the chart as a pie at once, in either view
    Load(v, 0);
    EXPECT_TRUE(v.GetRemoteCmd(C("9<2")));
    EXPECT_FALSE(v.Chart()->isHidden());
    EXPECT_EQ(v.Chart()->ChartType(), 0);
    // the result ends in the live view when asked
    Load(v, 1);
    v.GetRemoteCmd(ResultCmd(1), false);
    EXPECT_FALSE(v.ResultView());
    EXPECT_TRUE(v.Chart()->isHidden());
}

TEST_F(VoteDisplayTest, ResultFieldsTitleTableAndNoKeyColumn)
{
    Load(v, 1);
    v.GetRemoteCmd(ResultCmd(1));
    EXPECT_EQ(Tag(v, 5), QStringLiteral("议案一")); // empty page title keeps the item title
    EXPECT_EQ(Tag(v, 10), QStringLiteral("通过"));
    EXPECT_EQ(Tag(v, 11), QStringLiteral("应到:320"));
    EXPECT_EQ(Tag(v, 12), QStringLiteral("实到:300"));
    EXPECT_EQ(v.Chart()->ColumnCount(), 3); // shownokey off drops "未按"
    v.Chart()->SetColumn(1);
    EXPECT_EQ(v.Chart()->LegendColor(), 65280); // colours of the layout, not of the command
    EXPECT_EQ(v.Chart()->ScaleMax(), 300);
    v.GetRemoteCmd(ResultCmd(1, QStringLiteral("第二项")));
    EXPECT_EQ(Tag(v, 5), QStringLiteral("第二项"));
    gSysPar.shownokey = true;
    v.GetRemoteCmd(ResultCmd(1));
    EXPECT_EQ(v.Chart()->ColumnCount(), 4);
    gtMeetInfo.iPresentCount = 0; // no present count: the scale is the sum of the values
    v.GetRemoteCmd(ResultCmd(1));
    EXPECT_EQ(v.Chart()->ScaleMax(), 300);
    // style 90 with five fields prints the table into box 9 and empties box 10
    Load(v, 90);
    const QString table =
        QStringLiteral("1,2>>") + L(L("序号/名称/结果", '/') + "|" + L("1/甲/通过", '/'), '|');
    EXPECT_TRUE(v.GetRemoteCmd(Cmd({"3", "90", table, "320", "300"})));
    EXPECT_TRUE(v.BoxVisible(9));
    EXPECT_TRUE(v.BoxPic(9)->tag().startsWith(QStringLiteral("序号")));
    EXPECT_TRUE(Tag(v, 10).isEmpty());
    EXPECT_EQ(Tag(v, 12), QStringLiteral("实到:300"));
}

// Votes and evaluations draw their options in the colours of the item's key set
// that the result command carries; other kinds, or a command without colours,
// keep the template's legend colours (65280, 255, 16711680).
TEST_F(VoteDisplayTest, ResultChartTakesTheKeySetColoursOfVotesAndEvaluations)
{
    const QString evalColours = QStringLiteral("65280,65535,255,12632256"); // 满意 green, 基本满意 yellow, 不满意 red
    struct Case {
        int type;
        QString colours;
        std::vector<int32_t> shown;
    } cases[] = {
        {1, evalColours, {65280, 65535, 255}},
        {0, QStringLiteral("65280,255,65535,12632256"), {65280, 255, 65535}},
        {1, QString(), {65280, 255, 16711680}},
        {2, evalColours, {65280, 255, 16711680}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        Load(v, 1, c.type);
        v.GetRemoteCmd(Cmd({"3", "1", "1", L("满意|基本满意|不满意|未按", '|'), c.colours, "200,50,30,20",
                            "67%,17%,10%,6%", "满意 200", "", "", "320", "300"}));
        ASSERT_EQ(v.Chart()->ColumnCount(), 3);
        std::vector<int32_t> shown;
        for (int col = 1; col <= 3; ++col) {
            v.Chart()->SetColumn(int16_t(col));
            shown.push_back(v.Chart()->LegendColor());
        }
        EXPECT_EQ(shown, c.shown);
    }
}

// A picture for looking at by eye; run on purpose only, under an X server:
//   QT_QPA_PLATFORM=xcb build/bin/test_controls --gtest_also_run_disabled_tests --gtest_filter=*Shots*
TEST_F(VoteDisplayTest, DISABLED_Shots)
{
    Load(v, 2, 1);
    v.GetRemoteCmd(Cmd({"3", "2", "1", L("满意|基本满意|不满意|未按", '|'), "65280,65535,255,12632256",
                        "200,50,30,20", "67%,17%,10%,6%", "满意 200", "", "", "320", "300"}));
    v.show();
    EXPECT_TRUE(test::SaveScreenShot(QStringLiteral("screen_evaluation_result.png")));
}

TEST_F(VoteDisplayTest, TempletOfOtherKindsOrCountsHidesEverything)
{
    // a sign-in template, and an 11-field show text for a vote
    const QString cmds[] = {
        Cmd({"10", "99", "0", Layout(9, 3), L("1|1|1|1|1|1|0|128|", '|'), L("实到|未到", '|'), "0"}),
        Cmd({"10", "0", "0", Layout(13, 5), VoteShow(1) + "||6", "a", "0"}),
    };
    for (const QString& c : cmds) {
        Load(v, 1);
        v.GetRemoteCmd(c);
        for (int i = 0; i < 13; ++i)
            EXPECT_FALSE(v.BoxVisible(i)) << i << " " << c.left(12).toStdString();
        EXPECT_TRUE(v.Chart()->isHidden());
        v.GetRemoteCmd(ResultCmd(1));
        EXPECT_TRUE(v.Chart()->isHidden());
        EXPECT_FALSE(v.BoxVisible(9));
    }
    // a layout of twelve entries keeps the places, the show parameters still show the boxes
    Load(v, 1);
    const QRect place = v.Box(4)->geometry();
    v.GetRemoteCmd(Cmd({"10", "0", "0", Layout(12, 5), VoteShow(1), "a", "0"}));
    EXPECT_EQ(v.Box(4)->geometry(), place);
    EXPECT_TRUE(v.BoxVisible(4));
}

TEST_F(VoteDisplayTest, LayoutScalesAtLoadAndKeepsPlacesOnResize)
{
    v.resize(2048, 1536);
    Load(v, 1);
    // element 4 at 5150,2150 twips on the design canvas, doubled
    EXPECT_EQ(v.Box(4)->geometry(), QRect(687, 287, 640, 200));
    EXPECT_NEAR(v.ScaleX(), 2.0, 1e-6);
    EXPECT_EQ(v.Chart()->geometry(), QRect(1024, 768, 800, 600));
    v.resize(1024, 768);
    EXPECT_EQ(v.Box(4)->geometry().width(), 640);
    EXPECT_NEAR(v.ScaleX(), 2.0, 1e-6);
}

TEST_F(VoteDisplayTest, BoxesCarryTheBackgroundAndBlinkByShadow)
{
    Load(v, 1);
    // the box picture is the dark red background, not the box's blue back colour
    const PicBox& title = *v.BoxPic(5);
    ASSERT_FALSE(title.picture().isNull());
    EXPECT_EQ(title.picture().pixelColor(0, 0), QColor(128, 0, 0));
    EXPECT_EQ(v.BackImage().pixelColor(5, 5), QColor(128, 0, 0));
    v.GetRemoteCmd(C("1<0<请表决...<60<300<0<300"));
    v.ShowScanState(true);
    const QImage lit = v.BoxPic(0)->image();
    v.ShowScanState(false);
    const QImage dark = v.BoxPic(0)->image();
    EXPECT_NE(lit, dark);
    EXPECT_EQ(v.BoxPic(0)->tag(), QStringLiteral("请表决..."));
    v.ShowScanState(true);
    EXPECT_EQ(v.BoxPic(0)->image(), lit);
    // the tip is centred and cleared by a start
    v.ShowTimeTip("还剩10秒", true);
    EXPECT_EQ(Tag(v, 8), QStringLiteral("还剩10秒"));
    v.GetRemoteCmd(C("1<0<请表决...<60<300<0<300"));
    EXPECT_TRUE(Tag(v, 8).isEmpty());
}

TEST_F(VoteDisplayTest, ComposedPictureStartsFromTheBackgroundEachTime)
{
    Load(pic, 0);
    const QRect state = pic.Box(0)->geometry(); // drawn in the live view only
    const QImage live = pic.ComposedImage();
    EXPECT_NE(live.copy(state), pic.BackImage().copy(state));
    pic.GetRemoteCmd(ResultCmd(0));
    const QImage result = pic.ComposedImage();
    EXPECT_EQ(result.copy(state), pic.BackImage().copy(state));
    EXPECT_NE(result, live);
    EXPECT_EQ(result.size(), QSize(1024, 768));
}

TEST_F(VoteDisplayTest, CommandsBeforeTheFirstTempletDrawNothing)
{
    EXPECT_TRUE(
        v.GetRemoteCmd(Cmd({"0", "议案一", "说明", "准备表决", "320", "60", "300", "0", "300", "计时:"})));
    EXPECT_TRUE(v.GetRemoteCmd(ResultCmd(1)));
    EXPECT_TRUE(v.GetRemoteCmd(C("2<1<2<3")));
    v.ShowVoteTime("00:10");
    for (int i = 0; i < 13; ++i)
        EXPECT_FALSE(v.BoxVisible(i));
    EXPECT_TRUE(v.Chart()->isHidden());
    EXPECT_TRUE(test::Boxes().boxes.empty());
}

namespace {

QString SignTemplet(int style, const QString& layout = Layout(9, 3), const QString& flags = "1|1|1|1|1")
{
    return Cmd({"10", "99", "0", layout, L(flags + QStringLiteral("|%1|0|128|").arg(style), '|'),
                L("实到|未到", '|'), "0"});
}

QString SignProgress(int present, int absent, const QString& signer = "张三 签到")
{
    return Cmd({"3", signer, "nobody.jpg", QString::number(present), QString::number(absent), "90%", "有效"});
}

} // namespace

TEST(SignDisplayTest, StylesChooseCountsOrChart)
{
    test::InstallBoxRecorder();
    struct Case {
        int style;
        bool counts, chart, legend;
    } cases[] = {{0, true, false, false}, {1, false, true, true}, {2, true, true, false}};
    for (const Case& c : cases) {
        SignSurface s;
        s.resize(1024, 768);
        s.GetRemoteCmd(SignTemplet(c.style));
        EXPECT_TRUE(s.GetRemoteCmd(SignProgress(120, 200)));
        EXPECT_EQ(s.BoxVisible(2), c.counts) << c.style;
        EXPECT_EQ(s.BoxVisible(3), c.counts) << c.style;
        EXPECT_EQ(!s.Chart()->isHidden(), c.chart) << c.style;
        EXPECT_EQ(s.Chart()->ShowLegend(), c.legend) << c.style;
        if (c.counts) {
            EXPECT_EQ(s.BoxPic(2)->tag(), QStringLiteral("实到人数:120"));
        }
        EXPECT_EQ(s.BoxPic(7)->tag(), QStringLiteral("张三 签到"));
    }
}

TEST(SignDisplayTest, CommandsLegendPaddingAndSigner)
{
    test::InstallBoxRecorder();
    test::Boxes().clear();
    SignSurface s;
    s.resize(1024, 768);
    // before any template nothing is drawn and nothing is reported
    EXPECT_TRUE(s.GetRemoteCmd(SignProgress(5, 6)));
    for (int i = 0; i < 9; ++i)
        EXPECT_FALSE(s.BoxVisible(i));
    EXPECT_TRUE(test::Boxes().boxes.empty());

    s.GetRemoteCmd(SignTemplet(1));
    for (const QString& c : {QStringLiteral("2"), QStringLiteral("4"), QStringLiteral("9"),
                             C("0<a<b<1<2<3<4"), C("1<0<x<1<2<3"), C("3<a<b<1<2<3")})
        EXPECT_FALSE(s.GetRemoteCmd(c)) << c.toStdString();
    struct Pad {
        int present;
        QString legend;
    } pads[] = {{120, QStringLiteral("实到 120 ")}, {12345, QStringLiteral("实到 1234")}, {7, "实到 7   "}};
    for (const Pad& p : pads) {
        s.GetRemoteCmd(SignProgress(p.present, 3));
        s.Chart()->SetColumn(1);
        EXPECT_EQ(s.Chart()->LegendText(), p.legend);
        EXPECT_EQ(s.Chart()->Data(), p.present);
    }
    // a count beyond 16 bits ends the command in the error box
    EXPECT_FALSE(s.GetRemoteCmd(SignProgress(40000, 3)));
    ASSERT_EQ(test::Boxes().boxes.size(), 1u);
    EXPECT_EQ(test::Boxes().boxes[0].title, QStringLiteral("GetRemoteCmd"));
    // the state text blinks by its shadow and commands 0 and 1 clear the signer
    s.GetRemoteCmd(SignProgress(3, 3));
    EXPECT_TRUE(s.GetRemoteCmd(Cmd({"1", "0", "签到中", "3", "3", "50%", "有效"})));
    EXPECT_EQ(s.BoxPic(0)->tag(), QStringLiteral("签到中"));
    EXPECT_TRUE(s.BoxPic(7)->tag().isEmpty());
    const QImage lit = s.BoxPic(0)->image();
    s.ShowScanState(false);
    EXPECT_NE(s.BoxPic(0)->image(), lit);
    EXPECT_EQ(s.BoxPic(0)->tag(), QStringLiteral("签到中"));
    // signer name off: progress leaves box 7 as it was
    s.GetRemoteCmd(SignTemplet(0, Layout(9, 3), "1|1|1|0|0"));
    s.GetRemoteCmd(SignProgress(4, 2, "李四 签到"));
    EXPECT_FALSE(s.BoxVisible(7));
    EXPECT_TRUE(s.BoxPic(7)->tag().isEmpty());
}

// The signer's photo is read from inside the photo folder, from its sub-folder
// where the stored name has one; a name that leads elsewhere shows nothing,
// even where a picture lies at the place it names.
TEST(SignDisplayTest, SignerPhotoComesFromInsideThePhotoFolder)
{
    test::InstallBoxRecorder();
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    struct PhotoFolder {
        QString before = gSysPath.Photo;
        ~PhotoFolder() { gSysPath.Photo = before; }
    } keep;
    gSysPath.Photo = root.path() + QStringLiteral("/SysRes/photo/");
    auto blue = [](const QString& path) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QImage img(16, 16, QImage::Format_RGB32);
        img.fill(Qt::blue);
        return img.save(path, "JPG");
    };
    ASSERT_TRUE(blue(gSysPath.Photo + QStringLiteral("2026/三月/zs.jpg")));
    ASSERT_TRUE(blue(root.path() + QStringLiteral("/SysRes/out.jpg")));
    const struct {
        QString stored;
        bool shown;
    } cases[] = {
        {"2026/三月/zs.jpg", true},
        {"2026\\三月\\zs.jpg", true},
        {"../out.jpg", false},
        {"2026/../../out.jpg", false},
        {root.path() + "/SysRes/out.jpg", false},
        {"zs.jpg", false},
    };
    SignSurface s;
    s.resize(1024, 768);
    s.GetRemoteCmd(SignTemplet(0));
    ASSERT_TRUE(s.BoxVisible(8));
    for (const auto& c : cases) {
        s.GetRemoteCmd(Cmd({"1", "0", "签到中", "3", "3", "50%", "有效"}));
        s.GetRemoteCmd(Cmd({"3", "张三 签到", c.stored, "1", "2", "50%", "有效"}));
        const QImage& img = s.BoxPic(8)->image();
        const QColor middle = img.pixelColor(img.width() / 2, img.height() / 2);
        EXPECT_EQ(middle.blue() > 200 && middle.red() < 60, c.shown)
            << c.stored.toStdString() << " " << middle.name().toStdString();
    }
}

TEST(SignDisplayTest, MalformedLayoutKeepsPlacesResizeKeepsLayout)
{
    test::InstallBoxRecorder();
    SignSurface s;
    s.resize(1024, 768);
    s.GetRemoteCmd(SignTemplet(0));
    const QRect place = s.Box(4)->geometry();
    QString moved = Layout(9, 3);
    moved.replace(QStringLiteral("5150,2150"), QStringLiteral("150,9000"));
    for (const QString& bad : {Layout(8, 3), Layout(10, 3), Layout(9, 4)}) {
        s.GetRemoteCmd(SignTemplet(0, bad));
        EXPECT_EQ(s.Box(4)->geometry(), place);
        EXPECT_TRUE(s.BoxVisible(4)); // the show parameters still turn it on
        EXPECT_EQ(s.Element(4).align, 0);
        EXPECT_EQ(s.Element(4).shadow, 0);
    }
    s.resize(512, 384);
    EXPECT_EQ(s.Box(4)->geometry(), place);
    s.GetRemoteCmd(SignTemplet(0, moved));
    EXPECT_EQ(s.Box(4)->geometry().topLeft(), QPoint(5, 300));
}
