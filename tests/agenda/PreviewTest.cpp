#include "agenda/AgendaFixture.h"

#include "agenda/editor/frmVoteEditShow.h"
#include "controls/VoteSurface.h"
#include "controls/utlChart.h"
#include "core/Twips.h"
#include "core/mdlString.h"
#include "data/mdlFlowEdit.h"
#include "data/mdlRemoteCmd.h"
#include "data/mdlSysDB.h"
#include "data/mdlVote.h"

#include "data/mdlDbPrivate.h"
#include "templates/frmEditTxt.h"

#include <QAction>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace vt::test {
namespace {

// Joins the fields with '<' through JoinEsc, so a field holding '<' stays one field.
QString Cmd(const QStringList& fields) { return JoinEsc(fields, QLatin1Char('<')); }

QString Tag(VoteSurface& s, int box)
{
    return s.Box(box) ? s.Box(box)->box().tag() : QStringLiteral("<none>");
}

// The display command 10 of an item of that type and key set, built as the
// editor builds it from the item's template.
QString TemplateCmd(int16_t style, int16_t keySet, const QString& par)
{
    // Resets the whole item first, so no field from a previous call leaks into the command. The
    // item's parameters are read, and the flag stored, before IniCurFlowItem and GetCurFlowPar
    // build the extra fields that follow rkVote and rcLoadTemplet.
    gtFVYA = YaType{};
    gtFVYA.ya_style = style;
    gtFVYA.ya_type2 = keySet;
    gtFVYA.ya_par = par;
    gbFlowParOK = GetDBFlowPar(style, par);
    IniCurFlowItem();
    QStringList extra;
    GetCurFlowPar(extra);
    return JoinRemoteCmd(rkVote, rcLoadTemplet, extra);
}

// Command 0 with ten fields. Its case shows T0 in box 5, "应到人数:30" in box 1, "已按人数:3" in box 4 and
// box 7 hidden. Every case runs it first, so a rejected command leaves these values in place.
const QString kPrepare = Cmd({"0", "T0", "说明", "准备表决", "30", "0", "25", "3", "22", "表决计时:"});
// Command 3 with twelve fields in the chart style. It shows the result view, with 第1页 as box 5's
// title and 应到:30 in box 11. The command 4 cases run it first.
const QString kChartResult =
    Cmd({"3", "3", "1", "赞成|反对", "", "20,5", "80%,20%", "通过", "线", "第1页", "30", "25"});

// The vote display surface as the editor's preview and as the vote screen
// carry it; the same commands must leave both alike.
class PreviewCommands : public AgendaFixture, public ::testing::WithParamInterface<bool> {
protected:
    // With the parameter true, a preview is embedded in a 640 x 480 host and its surface is used.
    // With false, a bare screen surface of the same size is used. run_ hides which of the two
    // receives the commands.
    void SetUp() override
    {
        AgendaFixture::SetUp();
        host_ = std::make_unique<QWidget>();
        host_->resize(640, 480);
        if (GetParam()) {
            preview_ = new frmVoteEditShow(host_.get());
            preview_->EditShow(host_.get());
            surface_ = static_cast<VoteSurface*>(preview_->surface());
            run_ = [this](const QString& c, bool show) { preview_->GetRemoteCmd(c, show); };
        } else {
            screen_ = new VoteSurface(VoteSurface::Variant::Screen, QStringLiteral("frmVote"), host_.get());
            screen_->setGeometry(0, 0, 640, 480);
            surface_ = screen_;
            run_ = [this](const QString& c, bool show) { screen_->GetRemoteCmd(c, show); };
        }
        gtMeetInfo.iPresentCount = 25;
    }
    void TearDown() override
    {
        // The preview or screen is a child of host_, so resetting host_ deletes it as well. The
        // raw pointers are never deleted on their own.
        host_.reset();
        AgendaFixture::TearDown();
    }

    std::unique_ptr<QWidget> host_;
    frmVoteEditShow* preview_ = nullptr;
    VoteSurface* screen_ = nullptr;
    VoteSurface* surface_ = nullptr;
    std::function<void(const QString&, bool)> run_;
};

TEST_P(PreviewCommands, CommandsActOnlyWithTheirFieldCounts)
{
    // before runs after kPrepare and before cmd. check then reads the surface left by cmd.
    struct Case {
        const char* name;
        QStringList before;
        QString cmd;
        std::function<void(VoteSurface&)> check;
    };
    const Case cases[] = {
        {"0 prepare",
         {},
         kPrepare,
         [](VoteSurface& s) {
             EXPECT_EQ(Tag(s, 5), "T0");
             EXPECT_EQ(Tag(s, 1), "应到人数:30");
             EXPECT_EQ(Tag(s, 4), "已按人数:3");
             EXPECT_FALSE(s.BoxVisible(7)); // no time limit
             EXPECT_FALSE(s.ResultView());
         }},
        {"0 of 9 fields",
         {},
         Cmd({"0", "X", "说明", "准备表决", "30", "0", "25", "3", "22"}),
         [](VoteSurface& s) { EXPECT_EQ(Tag(s, 5), "T0"); }},
        {"0 of 11 fields", {}, kPrepare + "<x", [](VoteSurface& s) { EXPECT_EQ(Tag(s, 5), "T0"); }},
        {"1 started",
         {},
         Cmd({"1", "", "请表决...", "65", "24", "4", "20"}),
         [](VoteSurface& s) {
             EXPECT_EQ(Tag(s, 0), "请表决...");
             // Field 3, 65, is shown as 01:05, that is 1 minute and 5 seconds, with box 7 made
             // visible.
             EXPECT_EQ(Tag(s, 7), "表决计时:01:05");
             EXPECT_TRUE(s.BoxVisible(7));
             EXPECT_EQ(Tag(s, 2), "实到人数:24");
         }},
        {"1 of 6 fields",
         {},
         Cmd({"1", "", "请表决...", "65", "24", "4"}),
         [](VoteSurface& s) { EXPECT_EQ(Tag(s, 0), "准备表决"); }},
        {"2 live counts",
         {},
         Cmd({"2", "9", "5", "4"}),
         [](VoteSurface& s) {
             EXPECT_EQ(Tag(s, 2), "实到人数:9");
             EXPECT_EQ(Tag(s, 3), "未按人数:4");
         }},
        {"2 of 3 fields",
         {},
         Cmd({"2", "9", "5"}),
         [](VoteSurface& s) { EXPECT_EQ(Tag(s, 2), "实到人数:25"); }},
        {"3 labelled bars",
         {},
         kChartResult,
         [](VoteSurface& s) {
             EXPECT_TRUE(s.ResultView());
             EXPECT_EQ(Tag(s, 5), "第1页");
             EXPECT_EQ(Tag(s, 11), "应到:30");
         }},
        {"3 without a page title",
         {},
         Cmd({"3", "3", "1", "赞成|反对", "", "20,5", "80%,20%", "通过", "线", "", "30", "25"}),
         [](VoteSurface& s) {
             EXPECT_TRUE(s.ResultView());
             // An empty page title leaves box 5 with kPrepare's T0, though the result view is
             // still shown.
             EXPECT_EQ(Tag(s, 5), "T0");
         }},
        {"3 chart style of 5 fields",
         {},
         Cmd({"3", "1", "1", "x", "y"}),
         [](VoteSurface& s) { EXPECT_FALSE(s.ResultView()); }},
        {"3 table style",
         {},
         Cmd({"3", "90", "a<b", "30", "25"}),
         [](VoteSurface& s) {
             EXPECT_TRUE(s.ResultView());
             // The table style, 90, takes five fields: box 10 is emptied and 实到:25 comes from the
             // last field. The same style given twelve fields, in the next case, is rejected.
             EXPECT_EQ(Tag(s, 10), "");
             EXPECT_EQ(Tag(s, 12), "实到:25");
         }},
        {"3 table style of 12 fields",
         {},
         Cmd({"3", "90", "1", "赞成|反对", "", "20,5", "80%,20%", "通过", "线", "", "30", "25"}),
         [](VoteSurface& s) { EXPECT_FALSE(s.ResultView()); }},
        {"3 grid style",
         {},
         Cmd({"3", "4", "a<b", "30", "26"}),
         [](VoteSurface& s) {
             EXPECT_TRUE(s.ResultView());
             EXPECT_EQ(Tag(s, 12), "实到:26");
         }},
        {"4 of 3 fields",
         {kChartResult},
         Cmd({"4", "新标题", "x"}),
         [](VoteSurface& s) {
             EXPECT_FALSE(s.ResultView());
             // The extra field makes command 4 leave box 5 with kChartResult's 第1页, where the
             // two-field form sets and shows the new title.
             EXPECT_EQ(Tag(s, 5), "第1页");
         }},
        {"4 with the title",
         {kChartResult},
         Cmd({"4", "新标题"}),
         [](VoteSurface& s) {
             EXPECT_FALSE(s.ResultView());
             EXPECT_EQ(Tag(s, 5), "新标题");
             EXPECT_TRUE(s.BoxVisible(5));
         }},
        {"9 of 3 fields",
         {},
         Cmd({"9", "4", "x"}),
         [](VoteSurface& s) { EXPECT_FALSE(s.Grid()->isVisibleTo(&s)); }},
        {"9 grid style",
         {},
         Cmd({"9", "4"}),
         [](VoteSurface& s) {
             EXPECT_TRUE(s.Grid()->isVisibleTo(&s));
             EXPECT_FALSE(s.Chart()->isVisibleTo(&s));
         }},
    };
    // Built once. Before each case the template is loaded again and kPrepare run, so every case
    // starts from the same surface.
    const QString load = TemplateCmd(0, 1, kVotePar);
    ASSERT_FALSE(load.isEmpty());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        run_(load, true);
        run_(kPrepare, true);
        for (const QString& b : c.before)
            run_(b, true);
        run_(c.cmd, true);
        c.check(*surface_);
    }
    // No command, accepted or ignored, may raise a message box.
    EXPECT_TRUE(Boxes().boxes.empty()) << boxTexts().join(" / ").toStdString();
}

TEST_P(PreviewCommands, TemplateLoadFollowsTypeAndKeySet)
{
    // Types without a vote layout hide everything.
    for (int16_t type : {int16_t(31), int16_t(99)}) {
        // The vote layout is loaded and prepared first, so the hiding is checked against a layout
        // that was showing.
        run_(TemplateCmd(0, 1, kVotePar), true);
        run_(kPrepare, true);
        QStringList f;
        // Only field 1 of the template command, the type, is replaced. Boxes 0 to 12 and the chart
        // must then all be hidden.
        SplitEsc(f, TemplateCmd(0, 1, kVotePar), QLatin1Char('<'));
        f[1] = QString::number(type);
        run_(JoinEsc(f, QLatin1Char('<')), true);
        for (int i = 0; i < 13; ++i)
            EXPECT_FALSE(surface_->BoxVisible(i)) << "type " << type << " box " << i;
        EXPECT_FALSE(surface_->Chart()->isVisibleTo(surface_));
    }
    // An evaluation shows its pass line only with key set 0.
    struct Case {
        int16_t keySet;
        int16_t passLine;
    } cases[] = {{0, 1}, {2, 0}};
    for (const Case& c : cases) {
        run_(TemplateCmd(1, c.keySet, kEvalPar), true);
        // For an evaluation, element 10 is shown (1) with key set 0 and not (0) with key set 2.
        EXPECT_EQ(surface_->Elements()[10].shown, c.passLine) << "key set " << c.keySet;
    }
}

// The two instances are named Preview and VoteScreen after the surface they drive.
INSTANTIATE_TEST_SUITE_P(PreviewAndScreen, PreviewCommands, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Preview" : "VoteScreen"; });

class Preview : public AgendaFixture {};

TEST_F(Preview, LayoutComesBackOnTheDesignCanvas)
{
    // On a screen of the design size the preview may be as small as half of it.
    SetMonitorsProbe([] { return MonitorSet{QRect(0, 0, 1024, 768), std::nullopt}; });
    QWidget host;
    host.resize(512, 384); // 7680 x 5760 twips: half the design canvas
    frmVoteEditShow preview(&host);
    preview.EditShow(&host);
    // For a vote item GetLayoutPar(1) is empty, and GetLayoutPar(0) holds two '|'-separated
    // entries. These match entries 5 and 6 of the template's fourteen.
    preview.GetRemoteCmd(TemplateCmd(0, 1, kVotePar), true);
    EXPECT_EQ(preview.GetLayoutPar(1), QString());
    QStringList parts, templ;
    SplitEsc(parts, preview.GetLayoutPar(0), QLatin1Char('|'));
    SplitEsc(templ, gtFVMB.mb_layoutpar, QLatin1Char('|'));
    ASSERT_EQ(parts.size(), 2);
    ASSERT_EQ(templ.size(), 14);
    for (int i = 0; i < 2; ++i) {
        QStringList got, want;
        SplitEsc(got, parts[i], QLatin1Char(','));
        SplitEsc(want, templ[5 + i], QLatin1Char(','));
        ASSERT_EQ(got.size(), 11) << parts[i].toStdString();
        ASSERT_GE(want.size(), 11);
        // Shown at half size, read back at full size: the template's own entry.
        want = want.mid(0, 11);
        EXPECT_EQ(got, want) << "entry " << i;
    }
}

// The preview is loaded at the size of the whole primary screen (1280 x 960
// here, 19200 x 14400 twips) and laid out in proportion when it is put into
// its host: 400 twips of the heights left out, fonts by the width, made even,
// and never below half the loaded size.
TEST_F(Preview, EmbeddingLaysTheControlsOutInProportion)
{
    struct Case {
        QSize host, preview;
    } cases[] = {{{640, 480}, {640, 480}}, {{400, 300}, {640, 480}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.host.width());
        QWidget host;
        host.resize(c.host);
        frmVoteEditShow preview(&host);
        // Before EditShow the preview has the full 1280 x 960 of the primary screen.
        EXPECT_EQ(preview.size(), QSize(1280, 960));
        auto* s = static_cast<VoteSurface*>(preview.surface());
        auto* grid = s->Grid();
        const QRect gridBefore = grid->geometry();
        const int gridFont = grid->font().pointSize();

        preview.EditShow(&host);

        EXPECT_TRUE(preview.embedded());
        // The 640 x 480 host gets a 640 x 480 preview. The 400 x 300 host gets 640 x 480 as well,
        // since that is half the loaded size.
        EXPECT_EQ(preview.size(), c.preview);
        EXPECT_EQ(s->geometry(), QRect(QPoint(0, 0), c.preview));
        // 19200 / 9600 gives 2 across. Down, (14400 - 400) / (7200 - 400) = 14000 / 6800, about
        // 2.06, since 400 twips of each height is left out.
        const double h = 19200.0 / 9600.0, v = (14400.0 - 400.0) / (7200.0 - 400.0);
        const PicBox& box = s->Box(0)->box();
        // Designed at 90, 0, 11685 x 1170 in 24 points.
        EXPECT_EQ(QRect(box.left(), box.top(), box.width(), box.height()), QRect(45, 0, 5842, 568));
        EXPECT_EQ(box.font().pointSize(), 12);
        EXPECT_EQ(s->Box(0)->geometry(), QRect(3, 0, 389, 38));
        // The grid's pixel geometry is turned into twips, divided by the ratio, floored and turned
        // back into pixels.
        auto px = [](int rec, double ratio) {
            return TwipsToPx(int32_t(std::floor(PxToTwips(rec) / ratio)));
        };
        EXPECT_EQ(grid->geometry(), QRect(px(gridBefore.x(), h), px(gridBefore.y(), v),
                                          px(gridBefore.width(), h), px(gridBefore.height(), v)));
        // The grid font is halved and made even. For example, 11 points gives 5 and then 6.
        const int f = gridFont / 2;
        EXPECT_EQ(grid->font().pointSize(), f + f % 2);
        // The template still lays its elements out on the design canvas.
        preview.GetRemoteCmd(TemplateCmd(0, 1, kVotePar), true);
        // 640 / 1024 gives a horizontal scale of 0.625 from the 1024-wide design canvas.
        EXPECT_FLOAT_EQ(s->ScaleX(), 640.0f / 1024.0f);
    }
    // In the editor the preview fills its host once the editor has loaded.
    addVote(QStringLiteral("一"));
    // Opened in the editor, the preview and its surface both take exactly the size of the editor's
    // preview host.
    frmFlowEdit* ed = open(1);
    EXPECT_TRUE(ed->preview()->embedded());
    EXPECT_EQ(ed->preview()->size(), ed->previewHost()->size());
    EXPECT_EQ(ed->preview()->surface()->size(), ed->previewHost()->size());
}

// The text-block editor as the preview sees it: it gets the element and
// answers with a text box.
struct FakeEditTxt {
    // One entry per opening of the editor, holding the element's tag as it was then.
    std::vector<QString> opened; // the element's text when opened
    QPlainTextEdit box;
    void install()
    {
        // Checks what the preview passes: caller 12, the caption 文字输入, and the element not locked.
        // The box is then sized to at least 40 x 20 and given the element's font.
        gEditTxtForAgenda.EditTxt = [this](int32_t caller, const QString& caption, TextElement* pic, int32_t,
                                           bool locked) {
            EXPECT_EQ(caller, 12);
            EXPECT_EQ(caption, QStringLiteral("文字输入"));
            EXPECT_FALSE(locked);
            opened.push_back(pic->box().tag());
            box.setFont(pic->box().font());
            box.resize(qMax(40, pic->width()), qMax(20, pic->height()));
        };
    }
    void ok(const QString& text, int32_t align)
    {
        // Hands the text and alignment back through SetEditTxt, as the real editor's OK does.
        box.setPlainText(text);
        gAgendaEditor.SetEditTxt(&box, -1, align);
    }
};

TEST_F(Preview, TitleEditingWritesTheItemAndAnAlignmentChangeCountsAsAChange)
{
    addVote(QStringLiteral("一"));
    frmFlowEdit* ed = open(1);
    // A saved item: its stored layout is what the preview gives.
    ed->cmdMenu_Click(5);
    ed->cmdMenu_Click(1);
    ASSERT_EQ(ed->editMode(), emBrowse);
    FakeEditTxt edit;
    edit.install();

    // Browsing: double-clicks open nothing.
    ed->preview()->ElementDoubleClick(5);
    EXPECT_TRUE(edit.opened.empty());

    ed->cmdMenu_Click(5);
    // Even in modify mode, element 0 opens nothing and only the title, element 5, does.
    ed->preview()->ElementDoubleClick(0);
    EXPECT_TRUE(edit.opened.empty());
    ed->preview()->ElementDoubleClick(5);
    ASSERT_EQ(edit.opened.size(), 1u);
    EXPECT_EQ(edit.opened[0], QStringLiteral("一"));
    // Only the alignment changes.
    edit.ok(QStringLiteral("一"), 3);
    EXPECT_EQ(gtFVYA.ya_name, QStringLiteral("一"));
    Boxes().answers = {vbYes};
    ed->cmdMenu_Click(0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(boxTexts(), QStringList{QStringLiteral("是否保存议案修改?")});
    EXPECT_FALSE(frmFlowEdit::exists());
    QStringList stored;
    ASSERT_TRUE(OpenAdoRst("Select ya_layoutpar From T_YA"));
    SplitEsc(stored, gAdoRst.text(0, "ya_layoutpar"), QLatin1Char('|'));
    CloseAdoRst();
    // The saved layout has two entries, and the first now ends in the new alignment 3.
    ASSERT_EQ(stored.size(), 2);
    EXPECT_TRUE(stored[0].endsWith(QStringLiteral(",3"))) << stored[0].toStdString();
}

// The real text-block editor opened from the title: while it is open the
// agenda editor waits, so a click on another row changes nothing and its OK
// lands on the item it was opened for.
TEST_F(Preview, TextEditorKeepsTheAgendaOnItsItemUntilItCloses)
{
    // The first item's id, so that the click on the second row can be shown to change nothing.
    const int32_t first = addVote(QStringLiteral("一"));
    addVote(QStringLiteral("二"));
    frmFlowEdit* ed = open(1);
    ed->cmdMenu_Click(5);
    ASSERT_EQ(ed->editMode(), emModify);
    // The real text-block editor. Opening it disables the agenda editor until it closes.
    gEditTxtForAgenda.EditTxt = [](int32_t caller, const QString& caption, TextElement* pic, int32_t align,
                                   bool locked) {
        frmEditTxt::instance()->EditTxt(caller, caption, pic, align, locked);
    };
    ed->preview()->ElementDoubleClick(5);
    ASSERT_TRUE(frmEditTxt::exists() && frmEditTxt::instance()->isVisible());
    EXPECT_FALSE(ed->isEnabled());

    QTreeWidget* lv = list();
    // A real mouse click on the second row. The current index stays 1 and gtFVYA stays the first
    // item.
    const QRect second = lv->visualItemRect(LVRow(lv, 2));
    ASSERT_FALSE(second.isEmpty());
    QTest::mouseClick(lv->viewport(), Qt::LeftButton, {}, second.center());
    EXPECT_EQ(ed->currentIndex(), 1);
    EXPECT_EQ(gtFVYA.ya_id, first);

    frmEditTxt::instance()->Text()->setPlainText(QStringLiteral("新标题"));
    // The editor's cmdMenu_1 acts as OK. It closes by deleteLater, so the flush follows before
    // checking that it is gone and the agenda editor is enabled again.
    QTest::mouseClick(frmEditTxt::instance()->findChild<QPushButton*>(QStringLiteral("cmdMenu_1")),
                      Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(frmEditTxt::exists());
    EXPECT_TRUE(ed->isEnabled());
    EXPECT_EQ(gtFVYA.ya_id, first);
    EXPECT_EQ(gtFVYA.ya_name, QStringLiteral("新标题"));
    // Saving stores the new title on the first item, and the second item keeps 二.
    ed->cmdMenu_Click(1);
    EXPECT_EQ(stored(), (QStringList{QStringLiteral("1:新标题:0"), QStringLiteral("2:二:0")}));
    EXPECT_TRUE(Boxes().boxes.empty()) << boxTexts().join(" / ").toStdString();
}

TEST_F(Preview, PromptIsShownForAnEmptyTitleButNeverStored)
{
    frmFlowEdit* ed = open();
    addThroughPicker(0);
    FakeEditTxt edit;
    edit.install();
    auto* s = static_cast<VoteSurface*>(ed->preview()->surface());
    // A new item with no title shows the prompt text in box 5.
    EXPECT_EQ(Tag(*s, 5), QStringLiteral("双击此处输入议案标题"));
    // the parameter dialog's OK draws the item again: the prompts stay
    const QString memoPrompt = Tag(*s, 6);
    EXPECT_FALSE(memoPrompt.isEmpty());
    // Redrawing the item through SetFlowPar keeps both prompts on screen, while ya_name and
    // ya_memo stay empty.
    gFlowEditForDialogs.SetFlowPar(false);
    EXPECT_EQ(Tag(*s, 5), QStringLiteral("双击此处输入议案标题"));
    EXPECT_EQ(Tag(*s, 6), memoPrompt);
    EXPECT_EQ(gtFVYA.ya_name, QString());
    EXPECT_EQ(gtFVYA.ya_memo, QString());
    // and so does leaving the result view of the item being made
    gtFVYA.ya_par = kVotePar;
    // With vote parameters in place, switching to the result view and back must redraw the prompt,
    // not store it.
    gFlowEditForDialogs.SetFlowPar(true);
    ed->tobLayout_Click("Result");
    ASSERT_TRUE(ed->toolAction("Result")->isChecked());
    ed->tobLayout_Click("Vote");
    EXPECT_EQ(Tag(*s, 5), QStringLiteral("双击此处输入议案标题"));
    EXPECT_EQ(gtFVYA.ya_name, QString());
    ed->preview()->ElementDoubleClick(5);
    ASSERT_EQ(edit.opened.size(), 1u);
    // The editor opens on an empty text, not on the prompt.
    EXPECT_EQ(edit.opened[0], QString());
    edit.ok(QStringLiteral("新议案"), 0);
    EXPECT_EQ(gtFVYA.ya_name, QStringLiteral("新议案"));
    ed->preview()->ElementDoubleClick(5);
    // An empty title clears ya_name, and the prompt comes back.
    edit.ok(QString(), 0);
    EXPECT_EQ(gtFVYA.ya_name, QString());
    EXPECT_EQ(Tag(*s, 5), QStringLiteral("双击此处输入议案标题"));
}

TEST_F(Preview, ResultPagesStopAtBothEnds)
{
    // Thirteen candidates at the template's five or six to a page: three pages.
    QStringList names;
    for (int i = 1; i <= 13; ++i)
        names << QStringLiteral("候选%1").arg(i);
    // Thirteen names joined with '/' and thirteen "1"s, set in the "||"-separated fields of the
    // election's flash text.
    const QString flash = QStringLiteral("2||") + JoinEsc(names, QLatin1Char('/')) + QStringLiteral("||") +
                          JoinEsc(QStringList(13, "1"), QLatin1Char('/')) + QStringLiteral("||0||0");
    add(QStringLiteral("选举"), 34, QStringLiteral("||0||13||2||0||0||0"), flash);
    addVote(QStringLiteral("表决"));
    frmFlowEdit* ed = open(1);
    ASSERT_EQ(giPageCount, 3);
    QLineEdit* pageBox = ed->findChild<QLineEdit*>("txtVotes");
    ed->tobLayout_Click("Result");
    EXPECT_TRUE(ed->multiPage());
    EXPECT_EQ(pageBox->text(), "1/3");
    EXPECT_TRUE(ed->toolAction("PageUp")->isEnabled());
    // On page 1, PageUp stays at 1/3. Three PageDowns from 1/3 stop at 3/3.
    ed->tobLayout_Click("PageUp");
    EXPECT_EQ(pageBox->text(), "1/3");
    ed->tobLayout_Click("PageDown");
    ed->tobLayout_Click("PageDown");
    ed->tobLayout_Click("PageDown");
    EXPECT_EQ(pageBox->text(), "3/3");
    // The result view stays chosen for the next item.
    SelectLVItem(list(), 2);
    ed->ItemClick(2);
    auto* s = static_cast<VoteSurface*>(ed->preview()->surface());
    EXPECT_TRUE(s->ResultView());
    EXPECT_EQ(pageBox->text(), "1/1");
    EXPECT_FALSE(ed->toolAction("PageDown")->isEnabled());
    // "模板" and "背景" with their entries change nothing.
    const YaType before = gtFVYA;
    // Each layout menu entry is triggered while the result view is shown. None may change the
    // item's layout or show parameters or leave the result view.
    for (const char* key :
         {"Templet", "TempletSave", "TempletSet", "TempletSaveSet", "Background", "bColor", "bPic"}) {
        QAction* a = ed->findChild<QAction*>(QString::fromLatin1(key));
        ASSERT_NE(a, nullptr) << key;
        a->trigger();
    }
    EXPECT_TRUE(s->ResultView());
    EXPECT_EQ(pageBox->text(), "1/1");
    EXPECT_EQ(gtFVYA.ya_layoutpar, before.ya_layoutpar);
    EXPECT_EQ(gtFVYA.ya_showpar, before.ya_showpar);
    // Only an explicit switch back to the vote layout leaves the result view.
    ed->tobLayout_Click("Vote");
    EXPECT_FALSE(s->ResultView());
    EXPECT_TRUE(Boxes().boxes.empty()) << boxTexts().join(" / ").toStdString();
}

} // namespace
} // namespace vt::test
