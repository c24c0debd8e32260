/*
 * Tests for the template preview's stored layout and show parameters. Each test shows a template
 * kind on a 1024 x 768 preview, then reads or writes its layout text and its show parameter list.
 * The show parameters are a '|'-joined list with escaping, and With builds a changed copy from the
 * stored one. The tests check round trips, the rejection of wrongly shaped input, the repair of
 * single refused entries, and which boxes and chart the result view shows for each kind, style and
 * evaluation setting.
 */
#include "DesignerFixture.h"
#include "controls/utlChart.h"
#include "core/mdlString.h"
#include "data/TempletLayout.h"
#include "data/mdlItemExplain.h"
#include "templates/TempletPreview.h"

#include <QFontMetrics>

namespace vt::test {
namespace {

class Model : public DesignerFixture {
protected:
    void SetUp() override
    {
        DesignerFixture::SetUp();
        p = std::make_unique<TempletPreview>();
        p->resize(1024, 768);
        // The scale comes from the current size, so it is set up again after every resize.
        p->IniScalePar();
    }
    void TearDown() override
    {
        p.reset();
        DesignerFixture::TearDown();
    }
    static QString Par(QStringList fields) { return JoinEsc(fields, QLatin1Char('|')); }
    // The show parameters of the template last shown, as gtFVMB holds them.
    QString Stored() const { return gtFVMB.mb_showpar; }
    // The stored show parameters with field i replaced.
    QString With(int i, const QString& v) const
    {
        QStringList f;
        // Split with escaping, so a '|' inside a field does not make an extra field.
        SplitEsc(f, gtFVMB.mb_showpar, QLatin1Char('|'));
        f[i] = v;
        return Par(f);
    }
    std::unique_ptr<TempletPreview> p;
};

TEST_F(Model, LayoutReadsBackAsWrittenForBothShapes)
{
    // Kind 99 has 9 boxes and kind 0 has 13; the layout must round-trip for both.
    for (int16_t kind : {int16_t(99), int16_t(0)}) {
        SCOPED_TRACE(kind);
        ASSERT_TRUE(p->ShowTemplet(kind, 0, QString()));
        EXPECT_EQ(p->Boxes(), kind == 99 ? 9 : 13);
        QFont f = p->BoxPic(1)->font();
        // A '|' in the family name checks that the layout text escapes its separators.
        f.setFamily(QStringLiteral("Odd|Face"));
        p->BoxPic(1)->setFont(f);
        const QString x = p->GetLayoutPar();
        ASSERT_TRUE(ParseTempletLayout(x, p->Boxes()));
        ASSERT_TRUE(p->LetLayoutPar(kind, x));
        EXPECT_EQ(p->BoxPic(1)->font().family(), QStringLiteral("Odd|Face"));
        EXPECT_EQ(p->GetLayoutPar(), x);
    }
}

// The shipped sign-in template holds its two-line sample title whole, on a 4:3
// screen and on a wide one where text grows with the width.
TEST_F(Model, SignInSampleTitleFitsItsBox)
{
    for (const QSize size : {QSize(1024, 768), QSize(1920, 1080)}) {
        SCOPED_TRACE(size.width());
        p->resize(size);
        p->IniScalePar();
        ASSERT_TRUE(p->ShowTemplet(99, 0, QString()));
        const PicBox& b = *p->BoxPic(4);
        const QStringList lines = b.tag().split(QStringLiteral("\r\n"));
        ASSERT_EQ(lines.size(), 2) << b.tag().toStdString();
        const QFontMetrics fm(b.font());
        // Two lines of text plus 5 px of room must fit the box's height, and each line its width.
        EXPECT_LE(2 * fm.lineSpacing() + 5, b.scaleHeight());
        for (const QString& line : lines)
            EXPECT_LE(fm.horizontalAdvance(line), b.scaleWidth()) << line.toStdString();
    }
}

TEST_F(Model, ALayoutOfTheWrongShapeAppliesNothing)
{
    ASSERT_TRUE(p->ShowTemplet(0, 0, QString()));
    const QString good = p->GetLayoutPar();
    auto lay = *ParseTempletLayout(good, 13);
    TempletLayout shortLay = lay;
    // Removing one entry leaves 12 where kind 0 needs 13; chart4 is a chart entry one style short.
    shortLay.elements.removeLast(); // 13 entries in all
    TempletLayout chart4 = lay;
    chart4.chart.styles.removeLast(); // 4-part chart entry
    TempletLayout moved = lay;
    // Box 2's first four fields are replaced by a new place, and its remaining fields are kept, so
    // only the position differs.
    moved.elements[2] = QStringLiteral("15,15,1500,1500") + moved.elements[2].section(',', 4).prepend(',');
    for (const TempletLayout& bad : {shortLay, chart4}) {
        QString text = FormatTempletLayout(bad);
        // the bad text also carries a moved box 2; it must not land
        text.replace(lay.elements[2], moved.elements[2]);
        // A wrongly shaped layout is refused as a whole: the moved box 2 must not apply, and every
        // box and the chart end up hidden.
        EXPECT_FALSE(p->LetLayoutPar(0, text));
        for (int i = 0; i < 13; ++i)
            EXPECT_FALSE(p->BoxVisible(i)) << i;
        EXPECT_FALSE(!p->Chart()->isHidden());
        // the show parameters bring the boxes back where they were
        EXPECT_TRUE(p->LetShowPar(0, Stored()));
        EXPECT_TRUE(p->BoxVisible(2));
        EXPECT_EQ(p->GetLayoutPar(), good);
    }
    // A 13-box layout is refused for the 9-box sign-in kind.
    EXPECT_FALSE(p->LetLayoutPar(99, good)); // sign-in shape needed
}

TEST_F(Model, AnEntryTheBoxRefusedIsWrittenFromTheBox)
{
    ASSERT_TRUE(p->ShowTemplet(0, 0, QString()));
    const TempletLayout good = *ParseTempletLayout(p->GetLayoutPar(), 13);
    TempletLayout bad = good;
    // An entry with a wrong field count is refused by that box alone: it keeps its current place
    // and font while the rest of the layout applies.
    bad.elements[3] += QStringLiteral(",9");           // 12 fields: the box keeps its place and font
    bad.chart.place = QStringLiteral("1,2,3");         // 3 numbers: the chart stays where it is
    bad.chart.styles[1] = QStringLiteral("宋体,12,0"); // a column text the chart does not take
    ASSERT_TRUE(p->LetLayoutPar(0, FormatTempletLayout(bad)));
    const QString out = p->GetLayoutPar();
    const auto lay = ParseTempletLayout(out, 13);
    ASSERT_TRUE(lay);
    // Written back from the box itself: 11 fields, 4 chart place numbers and 6 fields for the
    // column style.
    EXPECT_EQ(lay->elements[3].split(',').size(), 11) << lay->elements[3].toStdString();
    EXPECT_EQ(lay->chart.place.split(',').size(), 4) << lay->chart.place.toStdString();
    EXPECT_EQ(lay->chart.styles[1].split(',').size(), 6) << lay->chart.styles[1].toStdString();
    // what loaded stays byte for byte as stored
    for (int i = 0; i < 13; ++i) {
        if (i != 3) {
            EXPECT_EQ(lay->elements[i], good.elements[i]) << i;
        }
    }
    EXPECT_EQ(lay->chart.styles[0], good.chart.styles[0]);
    EXPECT_EQ(lay->chart.styles[2], good.chart.styles[2]);
    // and the written text is the design: it reads back unchanged
    ASSERT_TRUE(p->LetLayoutPar(0, out));
    EXPECT_EQ(p->GetLayoutPar(), out);
}

TEST_F(Model, AWrongShowParameterCountChangesNothing)
{
    ASSERT_TRUE(p->ShowTemplet(2, 0, QString()));
    const QString stored = Stored();
    QStringList ten;
    SplitEsc(ten, stored, QLatin1Char('|'));
    // Kind 2 stores 11 fields; 10 fields and an empty text are both rejected.
    ASSERT_EQ(ten.size(), 11);
    ten.removeLast();
    for (const QString& bad : {Par(ten), QString()}) {
        const bool before = p->BoxVisible(6);
        EXPECT_FALSE(p->LetShowPar(2, bad));
        // A rejected list leaves ShowPar as 11 empty strings and the box visibility unchanged.
        EXPECT_EQ(p->ShowPar(), QStringList(QList<QString>(11)));
        EXPECT_EQ(p->BoxVisible(6), before);
    }
    // A rejection shows no message box.
    EXPECT_TRUE(Boxes().boxes.empty());
    EXPECT_FALSE(p->ShowTemplet(3, 0, QString())); // not a template kind
    // A refused kind leaves the shown kind as it was.
    EXPECT_EQ(p->Kind(), 2);
}

TEST_F(Model, SignInResultStyles)
{
    ASSERT_TRUE(p->ShowTemplet(99, 0, QString()));
    // style, counts shown, chart shown, legend; style 3 follows style 1
    const struct {
        int style;
        bool counts, chart, legend;
    } cases[] = {
        {0, true, false, false}, {1, false, true, true}, {3, false, true, false}, {2, true, true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.style);
        ASSERT_TRUE(p->LetShowPar(99, With(5, QString::number(c.style))));
        EXPECT_EQ(p->BoxVisible(2), c.counts);
        EXPECT_EQ(p->BoxVisible(3), c.counts);
        EXPECT_EQ(!p->Chart()->isHidden(), c.chart);
        EXPECT_EQ(p->Chart()->ShowLegend(), c.legend);
        EXPECT_EQ(p->Chart()->ChartType(), 0);
    }
}

TEST_F(Model, ResultViewFollowsKindStyleAndKeySet)
{
    const struct {
        int16_t kind, sub;
        int style; // -1 keeps the stored one
        int16_t evalShowResult;
        bool text, passLine, chart;
    } cases[] = {
        {0, 0, 4, 0, false, true, false},   // grid style: neither text nor chart
        {0, 0, 1, 0, false, true, true},    // bars
        {30, 0, 90, 0, true, false, false}, // batch vote table
        {1, 0, -1, 1, true, true, false},   // evaluation set 0 shows its result line
        {1, 0, -1, 0, true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.kind << "/" << c.style << "/" << c.evalShowResult);
        // Read when the template is shown, so it is set before ShowTemplet.
        gShowPar.EvalShowResult = c.evalShowResult;
        ASSERT_TRUE(p->ShowTemplet(c.kind, c.sub, QStringLiteral("二键表决")));
        // Field 6 picks the result style; -1 writes 0 in its place.
        const QString par = c.style < 0 ? With(6, QStringLiteral("0")) : With(6, QString::number(c.style));
        ASSERT_TRUE(p->LetShowPar(c.kind, par));
        p->ShowResultView(true);
        EXPECT_EQ(p->BoxVisible(9), c.text);
        EXPECT_EQ(p->BoxVisible(10), c.passLine);
        EXPECT_EQ(!p->Chart()->isHidden(), c.chart);
        // In the result view boxes 0 to 8 are hidden, except the title box 5, which follows its
        // own field.
        for (int i = 0; i <= 8; ++i) {
            if (i != 5) {
                EXPECT_FALSE(p->BoxVisible(i)) << i;
            }
        }
        if (c.kind == 30) {
            // The batch table's box 9 carries the demo text exactly when there is any.
            EXPECT_EQ(p->BoxPic(9)->tag().isEmpty(), gsDemoText.isEmpty());
        }
        if (c.kind == 1 && c.passLine) {
            EXPECT_TRUE(p->Text(10).endsWith(QStringLiteral("结果:基本满意")));
        }
        p->ShowResultView(false);
        // Leaving the result view shows box 0 again and hides box 9 and the chart.
        EXPECT_TRUE(p->BoxVisible(0));
        EXPECT_FALSE(p->BoxVisible(9));
        EXPECT_FALSE(!p->Chart()->isHidden());
    }
}

TEST_F(Model, TitleSampleAndKindLabel)
{
    // With no kind label the title sample ends in the bare "--"; the label is then appended after
    // it.
    ASSERT_TRUE(p->ShowTemplet(0, 1, QString()));
    EXPECT_EQ(p->Text(5), QStringLiteral("议案标题--"));
    EXPECT_FALSE(p->KindLabel().isEmpty());
    ASSERT_TRUE(p->ShowTemplet(0, 1, QStringLiteral("三键表决")));
    EXPECT_EQ(p->Text(5), QStringLiteral("议案标题--三键表决"));
    EXPECT_EQ(p->KindLabel(), QStringLiteral("三键表决"));
    // the title box follows field 2 in the result view only
    ASSERT_TRUE(p->LetShowPar(0, With(2, QStringLiteral("0"))));
    p->ShowResultView(true);
    EXPECT_FALSE(p->BoxVisible(5));
    p->ShowResultView(false);
    EXPECT_TRUE(p->BoxVisible(5));
}

} // namespace
} // namespace vt::test
