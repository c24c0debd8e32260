// The item results report and the named-vote detail report on stored results.
#include "reports/ReportFixture.h"

#include "core/Twips.h"
#include "data/mdlFlowEdit.h"
#include "data/mdlScanKey.h"
#include "reports/ReportGrid.h"
#include "reports/frmTJVote.h"
#include "reports/frmTJVoteKey.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <cmath>

using namespace vt;
using vt::test::Boxes;

namespace
{

QString Par(const QStringList& fields)
{
    return JoinEsc(fields, QLatin1Char('|'));
}

const QString kVotePar = Par({"0", "1", "0", "0", "50", "0", "0", "0", ""});
const QString kElectPar = Par({"", "1", "3", "2", "1", "1", "1"});
// Candidate lines between the head and the tail of an election's result text.
QString ElectionText(const QStringList& lines)
{
    return JoinEsc(QStringList{"选举结果", lines.join('\r'), "结束"}, QLatin1Char('\r'));
}

class VoteReport : public test::ReportFixture
{
protected:
    void TearDown() override
    {
        if (frmTJVote::exists())
            delete frmTJVote::instance();
        if (frmTJVoteKey::exists())
            delete frmTJVoteKey::instance();
        ReportFixture::TearDown();
    }
    static QStringList Row(const ReportGrid* g, int row)
    {
        QStringList out;
        for (int c = 0; c < g->cols(); ++c)
            out << g->text(row, c);
        return out;
    }
    static void Choose(QComboBox* box, const QString& text)
    {
        const int i = box->findText(text);
        ASSERT_GE(i, 0) << text.toStdString();
        box->setCurrentIndex(i);
        emit box->activated(i);
    }
};

TEST_F(VoteReport, ListShowsStoredResultsOfEveryItemAndOfOneType)
{
    addItem(2, "预算", 0, kVotePar, Result(4, 4, "3/1", "赞成3\r\n通过"), "  2026-03-01  09:00:00 ");
    addItem(1, "决算", 0, kVotePar, "坏|结果", "");
    addItem(3, "主任", 34, kElectPar, Result(4, 4, "2/2/0", ElectionText({"甲:2(50%)"})), "");
    openMeeting();
    frmTJVote* f = frmTJVote::instance();
    ReportGrid* g = f->grid();
    auto* style = f->findChild<QComboBox*>("cboVoteStyle");
    EXPECT_EQ(style->currentText(), "全部");
    EXPECT_TRUE(f->findChild<QComboBox*>("cboVote")->isHidden());
    ASSERT_EQ(g->rows(), 4);
    EXPECT_EQ(Row(g, 0), QStringList({"议案号", "议案标题", "议案结果", "表决时间", "导出"}));
    EXPECT_EQ(Row(g, 1), QStringList({"1", "决算", "", "", "√"})); // not eight fields: no result
    EXPECT_EQ(Row(g, 2), QStringList({"2", "预算", "赞成3\r\n通过", "2026-03-01  09:00:00", "√"}));
    EXPECT_EQ(g->text(3, 1), "主任");
    EXPECT_EQ(f->findChild<QLineEdit*>("txtSessions")->text(), "全部结果");
    EXPECT_EQ(f->findChild<QLabel*>("labDate")->text(), "2026-03-01");

    Choose(style, GetItemTypeName(0));
    ASSERT_EQ(g->rows(), 3);
    EXPECT_EQ(g->text(1, 1), "决算");
    EXPECT_EQ(g->text(2, 1), "预算");
    EXPECT_EQ(f->findChild<QLineEdit*>("txtSessions")->text(), GetItemTypeName(0) + "结果");
    EXPECT_TRUE(Boxes().boxes.empty());
}

// A stored result text breaks its lines with CR: the grid shows each line on a
// line of its own, its row tall enough for all of them, and keeps the text as stored.
TEST_F(VoteReport, ResultTextsShowTheirLineBreaksInRowsAsTallAsTheText)
{
    const QString text = QStringLiteral("应到人数:300\r实到人数:280\r赞成:205\r反对:40\r弃权:10\r未按人数:25");
    addItem(1, "预算", 0, kVotePar, Result(280, 255, "205/40/10", text), "");
    addItem(2, "决算", 0, kVotePar, Result(4, 4, "3/1", "赞成3"), "");
    openMeeting();
    frmTJVote* f = frmTJVote::instance();
    f->show();
    ReportGrid* g = f->grid();
    ASSERT_EQ(g->rows(), 3);
    EXPECT_EQ(g->text(1, 2), text) << "exports read the text as stored";
    const QTableWidgetItem* cell = g->item(0, 2);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->text().count(QLatin1Char('\n')), 5);
    EXPECT_FALSE(cell->text().contains(QLatin1Char('\r')));
    const int line = g->fontMetrics().lineSpacing();
    EXPECT_GE(g->rowHeight(0), 6 * line) << "six lines, none cut";
    EXPECT_LT(g->rowHeight(1), 2 * line + 12) << "a one-line result keeps a one-line row";
    // A column made narrower by the operator still shows every line.
    g->setColWidth(2, 2000);
    EXPECT_GE(g->rowHeight(0), 6 * line);
}

TEST_F(VoteReport, ElectionDetailSplitsCandidateLines)
{
    addItem(1, "主任", 34, kElectPar,
            Result(20, 18, "12/5/3", ElectionText({"甲:12(60%)", "乙:乙:5(25%)", "丙:3"})), "");
    addItem(2, "副主任", 2, kElectPar, "", "");
    openMeeting();
    frmTJVote* f = frmTJVote::instance();
    Choose(f->findChild<QComboBox*>("cboVoteStyle"), GetItemTypeName(2));
    auto* items = f->findChild<QComboBox*>("cboVote");
    ASSERT_FALSE(items->isHidden());
    ASSERT_EQ(items->count(), 2);
    EXPECT_EQ(items->itemText(0), "副主任"); // type 2 before type 34
    // The unvoted election shows a blank grid and keeps the design caption.
    ReportGrid* g = f->grid();
    EXPECT_EQ(Row(g, 0), QStringList({"", "", "", "", ""}));
    auto* line = f->findChild<QLabel*>("labTypeAddTitle");
    EXPECT_EQ(line->text(), "应到人数:");

    items->setCurrentIndex(1);
    emit items->activated(1);
    ASSERT_EQ(g->rows(), 4);
    EXPECT_EQ(Row(g, 0), QStringList({"序号", "姓名", "得票", "百分比", "导出"}));
    EXPECT_EQ(Row(g, 1), QStringList({"1", "甲", "12", "60%", "√"}));
    EXPECT_EQ(Row(g, 2), QStringList({"2", "乙:乙", "5", "25%", "√"}));
    EXPECT_EQ(Row(g, 3), QStringList({"", "", "", "", ""})); // no percent: left empty
    EXPECT_EQ(line->text(), "实到人数：20        未按人数：2");
    EXPECT_EQ(gtFVYA.ya_name, "主任"); // the item shown is the current item
}

// The batch-vote detail: a column per option of the item's key set, "结果"
// when the item shows its pass, the counts as stored, and the line of the
// present and not-pressed counts.
TEST_F(VoteReport, BatchVoteDetailShowsTheStoredCountsPerSubItem)
{
    // three sub-items, the second not enabled; the third has no full name
    const QString flash = Par({"0", "1", "甲//乙//丙", "1//0//1", "0", "0"});
    const auto batchPar = [](const char* showPass) {
        return Par({"第一项//第二项//", showPass, "0", "0", "50", "0", "0", "0", "0"});
    };
    const QString text = JoinEsc(QStringList{"批次表决结果", "第一项\r赞成:5", "结束"}, QLatin1Char('\r'));
    addItem(1, "预算草案", 30, batchPar("1"), Result(8, 7, "1<5<2<通过/0<2<6<未通过", text), "", 0, flash);
    addItem(2, "决算草案", 30, batchPar("0"), Result(9, 9, "0<4<5/0<9<0", text), "", 0, flash);
    // tallies of three sub-items where two are enabled: no count fits
    addItem(3, "人事议案", 30, batchPar("1"), Result(6, 6, "0<1<5<未通过/0<6<0<通过/0<3<3<未通过", text), "", 0,
            flash);
    openMeeting();
    frmTJVote* f = frmTJVote::instance();
    Choose(f->findChild<QComboBox*>("cboVoteStyle"), GetItemTypeName(30));
    EXPECT_EQ(f->findChild<QLineEdit*>("txtSessions")->text(), GetItemTypeName(30) + "结果");
    auto* items = f->findChild<QComboBox*>("cboVote");
    ASSERT_EQ(items->count(), 3);
    auto* line = f->findChild<QLabel*>("labTypeAddTitle");
    ReportGrid* g = f->grid();
    const int W = PxToTwips(g->width());
    ASSERT_EQ(W, 14805);

    // shown at once for the first item
    ASSERT_EQ(g->rows(), 3);
    ASSERT_EQ(g->cols(), 6);
    EXPECT_EQ(Row(g, 0), QStringList({"序号", "名称", "赞成", "反对", "结果", "导出"}));
    EXPECT_EQ(Row(g, 1), QStringList({"1", "第一项", "5", "2", "通过", "√"}));
    EXPECT_EQ(Row(g, 2), QStringList({"2", "丙", "2", "6", "未通过", "√"})); // the keypad text for want of a name
    // C = 6 columns of u = W \ 6; the option columns share what "序号" and "名称" leave
    const int u = W / 6, name = int(std::lround(u * 1.2));
    EXPECT_EQ(g->colWidth(0), 800);
    EXPECT_EQ(g->colWidth(1), name);
    for (int c = 2; c <= 4; ++c)
        EXPECT_EQ(g->colWidth(c), (W - 800 - name) / 4) << c;
    EXPECT_EQ(line->text(), "实到人数：8        未按人数：1");
    EXPECT_EQ(gtFVYA.ya_name, "预算草案");

    // without the pass shown there is no "结果" column
    items->setCurrentIndex(1);
    emit items->activated(1);
    ASSERT_EQ(g->cols(), 5);
    EXPECT_EQ(Row(g, 0), QStringList({"序号", "名称", "赞成", "反对", "导出"}));
    EXPECT_EQ(Row(g, 1), QStringList({"1", "第一项", "4", "5", "√"}));
    EXPECT_EQ(Row(g, 2), QStringList({"2", "丙", "9", "0", "√"}));
    const int name5 = int(std::lround(W / 5 * 1.2));
    EXPECT_EQ(g->colWidth(1), name5);
    EXPECT_EQ(g->colWidth(2), (W - 800 - name5) / 3);
    EXPECT_EQ(line->text(), "实到人数：9        未按人数：0");

    // stored counts of another number of sub-items: names and marks only
    items->setCurrentIndex(2);
    emit items->activated(2);
    ASSERT_EQ(g->rows(), 3);
    EXPECT_EQ(Row(g, 1), QStringList({"1", "第一项", "", "", "", "√"}));
    EXPECT_EQ(Row(g, 2), QStringList({"2", "丙", "", "", "", "√"}));
    EXPECT_TRUE(Boxes().boxes.empty());
}

TEST(SplitResultTxtValue, CutsNameVotesAndPercent)
{
    struct Case {
        QString line;
        int count;
        QStringList parts;
    };
    const Case cases[] = {
        {"A:12(50%)", 3, {"A", "12", "50%"}},
        {"B:7", 2, {"B", "7"}},
        {"C(x):3(25%)", 3, {"C(x)", "3", "25%"}},
        {"甲:乙:5(20%)", 3, {"甲:乙", "5", "20%"}},
        {"D:1(2(3%)", 3, {"D", "1", "2(3%"}},
        {"无冒号", -1, {}},
        {"E(1):2)", -1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        QStringList parts;
        EXPECT_EQ(frmTJVote::SplitResultTxtValue(parts, c.line), c.count);
        EXPECT_EQ(parts, c.parts);
    }
}

TEST(GetKeyExplain, AnswerTextsByItemType)
{
    test::TempApp app;
    ClearVoteItems();
    for (const char* n : {"甲", "乙", "丙"}) {
        VoteItemType item;
        item.sName = QString::fromUtf8(n);
        gtVoteItem.push_back(item);
    }
    giVoteItemCount = 2;
    struct Case {
        int16_t style;
        QString answer;
        int16_t noKey;
        QString text;
    };
    const Case cases[] = {
        {0, "|2", 0, "丙"},
        {0, "|-1", 1, "乙"},
        {0, "|7", 0, "甲"},
        {0, "2", 0, ""},
        {2, "|101", 0, "选举:甲,丙"},
        {34, "张三|1|0|1", 0, "选举:甲,丙,张三"},
        {34, ",|0|0|0", 0, "选举:"},
        {33, "|80||95", 0, "甲:80\r丙:95"},
        {3, "|8.5", 0, "8.5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer.toStdString());
        EXPECT_EQ(GetKeyExplain(c.style, c.answer, c.noKey), c.text);
    }
    EXPECT_TRUE(test::Boxes().boxes.empty());
    // A no-key option outside the table is reported and gives nothing.
    EXPECT_EQ(GetKeyExplain(0, "|9", 5), "");
    ASSERT_EQ(test::Boxes().boxes.size(), 1u);
    ClearVoteItems();
}

TEST_F(VoteReport, NamedReportListsEachDelegatesAnswer)
{
    addDelegates({{"D1", "张三", 2, 1, "甲单位", ""}, {"D2", "李四", 1, 2, "乙单位", ""}});
    const int id = addItem(1, "记名表决", 0, kVotePar, Result(2, 2, "1/1", "结果"), "2026-03-01  10:00:00", 1);
    addItem(2, "不记名", 0, kVotePar, "", "", 0);
    ASSERT_EQ(exec("Insert Into T_AJ(ya_id, ry_id, aj_key) Values(?,1,'|1'),(?,2,'|2')", {id, id}), 2);
    openMeeting();
    frmTJVoteKey* f = frmTJVoteKey::instance();
    auto* items = f->findChild<QComboBox*>("cboVoteStyle");
    ASSERT_EQ(items->count(), 1);
    ReportGrid* g = f->grid();
    EXPECT_EQ(Row(g, 0), QStringList({"座位编号", "代表编号", "姓名", "单位", "投票结果", "导出"}));
    ASSERT_EQ(g->rows(), 3);
    ASSERT_GE(giVoteItemCount, 2);
    EXPECT_EQ(Row(g, 1), QStringList({"1", "D2", "李四", "乙单位", gtVoteItem[2].sName, "√"}));
    EXPECT_EQ(Row(g, 2), QStringList({"2", "D1", "张三", "甲单位", gtVoteItem[1].sName, "√"}));
    EXPECT_EQ(f->findChild<QLineEdit*>("txtSessions")->text(), "记名表决结果");
    EXPECT_EQ(f->findChild<QLabel*>("labDateTitle")->text(), "表决日期：");
    EXPECT_EQ(f->findChild<QLabel*>("labDate")->text(), "2026-03-01  10:00:00");
    EXPECT_EQ(gtFVYA.ya_id, id);
}

// A backup machine that took over may hold a named item's result without
// its answers, which the main machine had not sent yet: the list of items
// says so at the item, and the report's title names the item as stored.
TEST_F(VoteReport, NamedReportSaysWhichResultHasNoAnswersHere)
{
    addDelegates({{"D1", "张三", 1, 1, "甲单位", ""}});
    const int with =
        addItem(1, "有明细", 0, kVotePar, Result(1, 1, "1/0", "结果"), "2026-03-01  10:00:00", 1);
    addItem(2, "无明细", 0, kVotePar, Result(1, 1, "1/0", "结果"), "2026-03-01  11:00:00", 1);
    ASSERT_EQ(exec("Insert Into T_AJ(ya_id, ry_id, aj_key) Values(?,1,'|1')", {with}), 1);
    openMeeting();
    frmTJVoteKey* f = frmTJVoteKey::instance();
    auto* items = f->findChild<QComboBox*>("cboVoteStyle");
    ASSERT_EQ(items->count(), 2);
    EXPECT_EQ(items->itemText(0), "有明细");
    EXPECT_EQ(items->itemText(1), "无明细（有表决结果，本机没有记名明细）");
    Choose(items, items->itemText(1));
    EXPECT_EQ(f->findChild<QLineEdit*>("txtSessions")->text(), "无明细结果");
    EXPECT_EQ(f->grid()->rows(), 2);
    EXPECT_EQ(Row(f->grid(), 1), QStringList({"", "", "", "", "", ""}));
}

// An item is taken up with its stored answers first, its parameters after:
// an item whose parameters do not fit its type still has its answers set up,
// and shows no answer rows.
TEST_F(VoteReport, NamedReportSetsTheAnswersUpBeforeTheParameters)
{
    addDelegates({{"D1", "张三", 1, 1, "甲单位", ""}});
    const int id = addItem(1, "参数坏了", 0, QStringLiteral("坏"), Result(1, 1, "1/0", "结果"), "2026-03-01", 1);
    ASSERT_EQ(exec("Insert Into T_AJ(ya_id, ry_id, aj_key) Values(?,1,'|1')", {id}), 1);
    openMeeting();
    giRecvCols = 7; // as the item shown before left it
    frmTJVoteKey* f = frmTJVoteKey::instance();
    EXPECT_EQ(gtFVYA.ya_id, id);
    EXPECT_EQ(giRecvCols, 1) << "a vote's one answer column";
    ReportGrid* g = f->grid();
    ASSERT_EQ(g->rows(), 2);
    EXPECT_EQ(Row(g, 1), QStringList({"", "", "", "", "", ""}));
    EXPECT_EQ(f->findChild<QLabel*>("labDate")->text(), "2026-03-01");
    EXPECT_TRUE(Boxes().boxes.empty());
}

// An item list that cannot be read leaves the report without items, and the
// report says so where it looks the item up.
TEST_F(VoteReport, NamedReportWithoutItsItemListReportsIt)
{
    openMeeting();
    ASSERT_GE(AdoConnExecute(QStringLiteral("Alter Table T_YA Rename Column ya_rule To ya_rule_gone")), 0);
    frmTJVoteKey* f = frmTJVoteKey::instance();
    ASSERT_FALSE(Boxes().boxes.empty());
    EXPECT_EQ(Boxes().boxes.back().title, "frmTJVoteKey_IniTable");
    EXPECT_EQ(f->findChild<QComboBox*>("cboVoteStyle")->count(), 0);
    EXPECT_EQ(Row(f->grid(), 0), QStringList({"座位编号", "代表编号", "姓名", "单位", "投票结果", "导出"}));
    EXPECT_EQ(f->findChild<QLabel*>("labDateTitle")->text(), "签到人数：");
}

TEST_F(VoteReport, AnswerLevelsKeepOnlyTheLevelNumber)
{
    openMeeting();
    frmTJVoteKey* f = frmTJVoteKey::instance();
    EXPECT_FALSE(f->SetShowAryLevel(QStringLiteral("1/满意/绿<2/基本满意/黄")));
    ASSERT_EQ(f->showAryLevel().size(), 5u);
    for (const QStringList& row : f->showAryLevel())
        EXPECT_EQ(row, QStringList(7, QString()));

    // The leading number of the first "/" field plus 1, halves to the even one.
    const struct {
        const char* text;
        int16_t level;
    } cases[] = {{"3/满意", 4}, {"0", 1}, {"满意/3", 1}, {"", 1}, {"1.5/x", 2}, {"2.5", 4}, {"-4/x", -3}};
    for (const auto& c : cases) {
        f->SetShowLevel(QString::fromUtf8(c.text));
        EXPECT_EQ(f->showLevel(), c.level) << c.text;
    }
    EXPECT_TRUE(Boxes().boxes.empty());
    // Beyond a 16-bit number: reported, and the level stays.
    f->SetShowLevel(QStringLiteral("40000/x"));
    EXPECT_EQ(f->showLevel(), -3);
    ASSERT_EQ(Boxes().boxes.size(), 1u);
    EXPECT_TRUE(Boxes().boxes[0].text.contains(QStringLiteral("溢出")));
}

} // namespace

// Pictures for looking at by eye; run on purpose only, under an X server:
//   QT_QPA_PLATFORM=xcb build/bin/test_reports --gtest_also_run_disabled_tests --gtest_filter=*Shots*
// (VT_SHOTS names the folder, /work/shots by default).
TEST_F(VoteReport, DISABLED_Shots)
{
    addItem(1, "关于2026年预算报告的决议", 0, kVotePar,
            Result(280, 255, "205/40/10",
                   "应到人数:300\r实到人数:280\r赞成:205\r反对:40\r弃权:10\r未按人数:25\r表决结果:通过"),
            "2026-03-01 09:00:00");
    addItem(2, "关于人事任免的决定", 0, kVotePar, Result(4, 4, "3/1", "赞成:3\r反对:1"), "2026-03-01 10:00:00");
    openMeeting();
    frmTJVote::instance()->show();
    EXPECT_TRUE(test::SaveScreenShot(QStringLiteral("screen_report_vote.png")));
}
