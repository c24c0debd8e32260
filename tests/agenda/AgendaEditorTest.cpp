#include "agenda/AgendaFixture.h"

#include "agenda/dialogs/FlowParDialog.h"
#include "agenda/editor/frmVoteEditShow.h"
#include "controls/VoteSurface.h"
#include "data/mdlDbPrivate.h"
#include "data/mdlVote.h"
#include "shell/BackupLinks.h"

#include <QAction>
#include <QPlainTextEdit>
#include <gtest/gtest.h>

namespace vt::test {
namespace {

class AgendaEditor : public AgendaFixture {
protected:
    void TearDown() override
    {
        gBackupLinks = {};
        AgendaFixture::TearDown();
    }
    // The items whose state the editor handed to the backup push, and whether the file was to follow.
    QStringList toBackup;
    void recordBackupPushes()
    {
        gBackupLinks.SendItemState = [this](int32_t id, bool thenFile) {
            toBackup << QStringLiteral("%1%2").arg(id).arg(thenFile ? QStringLiteral("+file") : QString());
        };
    }
    // A voted item whose stored counts are 27 pressed of 300, which gVoteResult holds too.
    int32_t addVoted(const QString& name, int16_t state)
    {
        gVoteResult = VoteResultType();
        gVoteResult.iExpect = gVoteResult.iPresent = 300;
        gVoteResult.iPressed = 27;
        gVoteResult.iNoPress = 273;
        const QString stored = JoinVoteResult(QStringLiteral("通过"), QStringLiteral("27/0/0"), QString());
        const int32_t id = addVote(name, state);
        EXPECT_EQ(AdoConnExecute("Update T_YA Set ya_result=? Where ya_id=?", {stored, id}), 1);
        return id;
    }
};

TEST_F(AgendaEditor, OpensFromTheMainWindowOnTheFirstRowAndReturnsThere)
{
    const int32_t first = addVote(QStringLiteral("预算报告"), 1);
    addElection(QStringLiteral("选举主任"));
    add(QStringLiteral("批次"), 30, kBatchPar, kBatchFlash);
    // A type without an icon is listed all the same, so positions stay ya_no.
    add(QStringLiteral("签到项"), 99, QString());
    addVote(QStringLiteral("决算报告"));
    gCurFlowIdx = 9; // beyond the agenda: the first row

    ASSERT_NE(ShowFormByIdx(FormNo::FlowEdit), nullptr);
    ASSERT_TRUE(frmFlowEdit::exists());
    frmFlowEdit* ed = frmFlowEdit::instance();
    EXPECT_EQ(ed->windowTitle(), QStringLiteral("议案编辑"));
    EXPECT_EQ(cmd(0)->text() + cmd(1)->text() + cmd(2)->text(), QStringLiteral("返回保存取消"));
    EXPECT_EQ(ed->findChild<QAction*>("menuShow_1")->text(), QStringLiteral("结果"));
    EXPECT_EQ(rows(), (QStringList{"1:预算报告:√", "2:选举主任:", "3:批次:", "4:签到项:", "5:决算报告:"}));
    const int icons[] = {1, 3, 5, 0, 1};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(LVSmallIcon(LVRow(list(), i + 1)), icons[i]) << "row " << i + 1;
    EXPECT_EQ(ed->currentIndex(), 1);
    EXPECT_EQ(gtFVYA.ya_id, first);
    EXPECT_FALSE(ed->findChild<QPlainTextEdit*>("txtPar")->toPlainText().isEmpty());

    // Clicking the loaded row does nothing; another row loads its item.
    gtFVYA.ya_name = QStringLiteral("改动");
    ed->ItemClick(1);
    EXPECT_EQ(gtFVYA.ya_name, QStringLiteral("改动"));
    SelectLVItem(list(), 5);
    ed->ItemClick(5);
    EXPECT_EQ(gtFVYA.ya_name, QStringLiteral("决算报告"));
    EXPECT_EQ(ed->currentIndex(), 5);

    gCurFormIdx = FormNo::FlowEdit;
    ed->cmdMenu_Click(0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(frmFlowEdit::exists());
    EXPECT_EQ(gCurFlowIdx, 5);
    EXPECT_EQ(gCurFormIdx, FormNo::Main);
    EXPECT_TRUE(Boxes().boxes.empty()) << boxTexts().join(" / ").toStdString();
}

TEST_F(AgendaEditor, EmptyAgendaOffersOnlyAddAndReturn)
{
    struct Case {
        int16_t level;
        bool add;
    } cases[] = {{3, true}, {1, false}};
    for (const Case& c : cases) {
        gOperatorLevel = c.level;
        frmFlowEdit* ed = open();
        // The hint names where 添加 is: below, right of the middle, on the
        // smallest screen the program runs on as on a larger one.
        EXPECT_EQ(ed->findChild<QPlainTextEdit*>("txtPar")->toPlainText(),
                  QStringLiteral("请按右下方[添加]按键，添加议案。\n议案参数，双击编辑"));
        for (const QRect screen : {QRect(0, 0, 1024, 768), QRect(0, 0, 1280, 960)}) {
            SetMonitorsProbe([screen] { return MonitorSet{screen, std::nullopt}; });
            delete ed;
            ed = open();
            ed->show();
            const QRect add(cmd(3)->mapTo(ed, QPoint()), cmd(3)->size());
            EXPECT_GT(add.center().x(), ed->width() / 2) << "添加 at x " << add.left() << " of " << ed->width();
            EXPECT_GT(add.top(), ed->height() * 3 / 4) << "添加 at y " << add.top() << " of " << ed->height();
        }
        EXPECT_EQ(cmd(3)->isEnabled(), c.add) << "level " << c.level;
        EXPECT_TRUE(cmd(0)->isEnabled());
        for (int i : {1, 2, 4, 5, 6, 7})
            EXPECT_FALSE(cmd(i)->isEnabled()) << "level " << c.level << " button " << i;
        for (const char* k : {"Vote", "Result", "PageUp", "PageDown", "ParSet"})
            EXPECT_FALSE(ed->toolAction(QString::fromLatin1(k))->isEnabled()) << k;
        EXPECT_EQ(gtFVYA.ya_style, 0);
        EXPECT_EQ(gtFVYA.ya_type2, 1);
        delete ed;
    }
}

TEST_F(AgendaEditor, UnsavedNewItemAsksOnAnotherRow)
{
    addVote(QStringLiteral("一"));
    addVote(QStringLiteral("二"));
    frmFlowEdit* ed = open(2);
    addThroughPicker(0);
    ASSERT_EQ(ed->editMode(), emNew);
    EXPECT_EQ(rows().size(), 3);
    EXPECT_EQ(ed->currentIndex(), 3);
    // The second vote starts as a copy of the loaded one.
    EXPECT_EQ(gtFVYA.ya_name, QStringLiteral("二"));
    EXPECT_EQ(gtFVYA.ya_par, kVotePar);
    EXPECT_FALSE(cmd(3)->isEnabled());
    EXPECT_TRUE(cmd(1)->isEnabled());
    EXPECT_FALSE(ed->toolAction("Result")->isEnabled());

    Boxes().answers = {vbCancel};
    SelectLVItem(list(), 1);
    ed->ItemClick(1);
    EXPECT_EQ(boxTexts(), QStringList{QStringLiteral("是否保存新增议案?")});
    EXPECT_EQ(ed->editMode(), emNew);
    EXPECT_EQ(list()->indexOfTopLevelItem(list()->currentItem()) + 1, 3);

    Boxes().clear();
    Boxes().answers = {vbNo};
    SelectLVItem(list(), 1);
    ed->ItemClick(1);
    EXPECT_EQ(rows(), (QStringList{"1:一:", "2:二:"}));
    EXPECT_EQ(ed->editMode(), emBrowse);
    EXPECT_EQ(gtFVYA.ya_name, QStringLiteral("一"));
    EXPECT_EQ(count("Select Count(*) From T_YA"), 2);

    // Cancel drops the new row and goes back to the last existing one.
    addThroughPicker(0);
    ed->cmdMenu_Click(2);
    EXPECT_EQ(rows(), (QStringList{"1:一:", "2:二:"}));
    EXPECT_EQ(ed->editMode(), emBrowse);
    EXPECT_EQ(ed->currentIndex(), 2);
    EXPECT_TRUE(cmd(3)->isEnabled());
}

// A new item has never been counted: its preview shows its own empty counts,
// neither those of the last live scan nor those of the voted item it copies.
TEST_F(AgendaEditor, ANewItemsPreviewShowsItsOwnCounts)
{
    auto pressedNow = [] {
        auto* v = static_cast<VoteSurface*>(frmFlowEdit::instance()->preview()->surface());
        return v->BoxPic(4)->tag() + QLatin1Char(' ') + v->BoxPic(3)->tag();
    };
    // None pressed, all present not pressed, as the program counts the present now.
    auto fresh = [] { return QStringLiteral("已按人数:0 未按人数:%1").arg(gtMeetInfo.iPresentCount); };
    // The last scan of the live console left its counts behind; the agenda is empty.
    gVoteResult.iPresent = 300;
    gVoteResult.iPressed = 27;
    gVoteResult.iNoPress = 273;
    frmFlowEdit* ed = open();
    addThroughPicker(0);
    ASSERT_EQ(ed->editMode(), emNew);
    EXPECT_EQ(gVoteResult.iPressed, 0);
    EXPECT_EQ(pressedNow(), fresh());
    delete ed;

    // A voted item whose stored counts are 27 of 300, copied by the next new vote.
    addVoted(QStringLiteral("已表决"), 2);
    ed = open(1);
    ASSERT_EQ(gVoteResult.iPressed, 27);
    EXPECT_EQ(pressedNow(), QStringLiteral("已按人数:27 未按人数:273"));
    addThroughPicker(0);
    ASSERT_EQ(ed->editMode(), emNew);
    EXPECT_EQ(pressedNow(), fresh());
}

// An item whose parameters cannot be read ("|" where the program writes "||")
// says so when it is selected, where its parameters are explained and set
// again; its preview shows the item itself, with none of the result of the
// item shown before; and it is mended there: 修改, its dialog, 保存.
TEST_F(AgendaEditor, UnreadableItemSaysSoAndIsSetAgainWhereItsParametersAre)
{
    addVoted(QStringLiteral("预算报告"), 2);
    const int32_t broken = add(QStringLiteral("决算报告"), 0, QStringLiteral("0|1|0|0|50|0|0|0|"), "1");
    frmFlowEdit* ed = open(1);
    auto* par = ed->findChild<QPlainTextEdit*>("txtPar");
    auto* v = static_cast<VoteSurface*>(ed->preview()->surface());
    const QString firstPar = par->toPlainText();
    ed->tobLayout_Click(QStringLiteral("Result"));
    ASSERT_TRUE(v->ResultView());

    Boxes().clear();
    SelectLVItem(list(), 2);
    ed->ItemClick(2);
    EXPECT_TRUE(Boxes().boxes.empty()) << boxTexts().join(" / ").toStdString();
    EXPECT_EQ(ed->currentIndex(), 2);
    EXPECT_EQ(ed->editMode(), emBrowse);
    EXPECT_EQ(par->toPlainText().replace(QLatin1Char('\r'), QString()),
              QStringLiteral("议案2「决算报告」的参数无法读取，不能开始表决。\n"
                             "请按[修改]按键，再双击此处重新设置它的参数并保存。"));
    EXPECT_FALSE(v->ResultView());
    EXPECT_TRUE(ed->toolAction("Vote")->isChecked());
    EXPECT_EQ(v->BoxPic(5)->tag(), QStringLiteral("决算报告"));
    EXPECT_EQ(v->BoxPic(0)->tag(), QStringLiteral("参数无法读取"));
    EXPECT_FALSE(v->BoxPic(4)->tag().endsWith(QStringLiteral(":27"))) << v->BoxPic(4)->tag().toStdString();
    // It has no result pages of its own, nor those of the item before.
    ed->tobLayout_Click(QStringLiteral("Result"));
    EXPECT_EQ(boxTexts(), QStringList{QStringLiteral("请先设置议案参数")});
    EXPECT_FALSE(v->ResultView());
    EXPECT_TRUE(cmd(5)->isEnabled());

    ed->cmdMenu_Click(5);
    ASSERT_EQ(ed->editMode(), emModify);
    ed->EditFlowPar(ed->editMode());
    auto* dialog = qobject_cast<FlowParDialog*>(OpenFlowParDialog());
    ASSERT_NE(dialog, nullptr);
    dialog->cmdEdit_Click(1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(par->toPlainText().contains(QStringLiteral("无法读取")));
    Boxes().clear();
    ed->cmdMenu_Click(1);
    EXPECT_TRUE(Boxes().boxes.empty()) << boxTexts().join(" / ").toStdString();
    EXPECT_EQ(ed->editMode(), emBrowse);
    ASSERT_TRUE(LoadYaItem(broken).has_value());
    EXPECT_TRUE(GetDBFlowPar(0, LoadYaItem(broken)->ya_par));
    // Back on the first item, its parameters and result come back.
    SelectLVItem(list(), 1);
    ed->ItemClick(1);
    EXPECT_EQ(par->toPlainText(), firstPar);
}

TEST_F(AgendaEditor, NewItemsNeedTitleAndParametersAndAreNumberedLast)
{
    addElection(QStringLiteral("选举"));
    frmFlowEdit* ed = open(1);
    // A vote after an election starts empty; the prompts are shown, never stored.
    addThroughPicker(0);
    EXPECT_EQ(gtFVYA.ya_name, QString());
    EXPECT_EQ(gtFVYA.ya_style, 0);
    EXPECT_EQ(gtFVYA.ya_time, -1);
    ed->cmdMenu_Click(1);
    EXPECT_EQ(boxTexts(), QStringList{QStringLiteral("请输入议案标题！")});
    gtFVYA.ya_name = QStringLiteral("新表决");
    Boxes().clear();
    ed->cmdMenu_Click(1);
    EXPECT_EQ(boxTexts(), QStringList{QStringLiteral("请设置议案参数！")});
    EXPECT_EQ(ed->editMode(), emNew);

    gtFVYA.ya_par = kVotePar;
    Boxes().clear();
    ed->cmdMenu_Click(1);
    EXPECT_TRUE(Boxes().boxes.empty()) << boxTexts().join(" / ").toStdString();
    EXPECT_EQ(ed->editMode(), emBrowse);
    EXPECT_EQ(stored(), (QStringList{"1:选举:0", "2:新表决:0"}));
    EXPECT_EQ(rows(), (QStringList{"1:选举:", "2:新表决:"}));
    EXPECT_EQ(LVTag(LVRow(list(), 2)).toInt(), gtFVYA.ya_id);
    EXPECT_TRUE(cmd(3)->isEnabled());
    EXPECT_FALSE(cmd(1)->isEnabled());
    // Closing an item the editor saved, modified without changes, asks nothing.
    ed->cmdMenu_Click(5);
    ASSERT_EQ(ed->editMode(), emModify);
    Boxes().clear();
    ed->cmdMenu_Click(0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(frmFlowEdit::exists());
    EXPECT_TRUE(Boxes().boxes.empty()) << boxTexts().join(" / ").toStdString();
}

TEST_F(AgendaEditor, NewElectionCopiedFromTheSavedOneKeepsItsStoredType)
{
    frmFlowEdit* ed = open();
    addThroughPicker(2);
    EXPECT_EQ(gtFVYA.ya_style, 2);
    // What the election dialog writes when it saves.
    gtFVYA.ya_style = 34;
    gtFVYA.ya_par = kElectPar;
    gtFVYA.ya_flash = kElectFlash;
    gtFVYA.ya_name = QStringLiteral("第一组");
    ed->cmdMenu_Click(1);
    ASSERT_EQ(ed->editMode(), emBrowse);
    addThroughPicker(2);
    EXPECT_EQ(gtFVYA.ya_name, QStringLiteral("第一组"));
    EXPECT_EQ(gtFVYA.ya_style, 34);
    ed->cmdMenu_Click(1);
    ASSERT_EQ(count("Select Count(*) From T_YA Where ya_style=34"), 2);
}

TEST_F(AgendaEditor, SeventeenthElectionIsRefused)
{
    for (int i = 1; i <= kMaxElectionGroups; ++i)
        addElection(QStringLiteral("选举%1").arg(i));
    frmFlowEdit* ed = open(1);
    const YaType before = gtFVYA;
    addThroughPicker(2);
    EXPECT_EQ(boxTexts(), QStringList{QStringLiteral("投票选举组数不能超过16组")});
    EXPECT_EQ(Boxes().boxes[0].title, QStringLiteral("提示:组数已满"));
    EXPECT_EQ(list()->topLevelItemCount(), kMaxElectionGroups);
    EXPECT_EQ(ed->editMode(), emBrowse);
    EXPECT_EQ(gtFVYA.ya_id, before.ya_id);
    EXPECT_EQ(gtFVYA.ya_name, before.ya_name);
}

TEST_F(AgendaEditor, PickerOffersTheKeypadModelsTypes)
{
    addElection(QStringLiteral("选举"));
    struct Case {
        int model;
        QStringList tags;
    } cases[] = {{6, {"0", "1"}}, {2, {"0", "1", "2"}}, {0, {"0", "1", "2", "30"}}};
    for (const Case& c : cases) {
        gSysPar.keyboardtype = c.model;
        SetKeyboardType(c.model);
        frmFlowEdit* ed = open(1);
        ed->cmdMenu_Click(3);
        frmFlowAdd* picker = frmFlowAdd::current();
        ASSERT_NE(picker, nullptr);
        QStringList tags;
        for (int i = 1; i <= picker->list()->topLevelItemCount(); ++i)
            tags << LVTag(LVRow(picker->list(), i));
        EXPECT_EQ(tags, c.tags) << "model " << c.model;
        // The loaded election (34) preselects the election row where there is one.
        EXPECT_EQ(picker->style(), c.tags.contains("2") ? 2 : 0) << "model " << c.model;
        picker->cmdEdit_Click(0);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(ed->editMode(), emBrowse);
        EXPECT_EQ(list()->topLevelItemCount(), 1);
        delete ed;
    }
}

TEST_F(AgendaEditor, ModifyingAVotedItemClearsItsResultFirst)
{
    const int32_t id = addVote(QStringLiteral("已表决"), 2);
    ASSERT_EQ(AdoConnExecute("Insert Into T_AJ(ya_id, ry_id, aj_key) Values(?,1,'1'),(?,2,'2')", {id, id}),
              2);
    frmFlowEdit* ed = open(1);
    recordBackupPushes();

    Boxes().answers = {vbNo};
    ed->cmdMenu_Click(5);
    EXPECT_EQ(boxTexts(), QStringList{QStringLiteral("此议案已结束，是否清空结果，重新设置参数")});
    EXPECT_EQ(Boxes().boxes[0].style, vbYesNo | vbQuestion | vbDefaultButton2);
    EXPECT_EQ(ed->editMode(), emBrowse);
    EXPECT_EQ(count("Select Count(*) From T_AJ"), 2);

    // A failing clear leaves answers and result and the item closed to changes.
    ASSERT_GE(AdoConnExecute(
                  "Create Trigger lockya Before Update On T_YA Begin Select Raise(Abort, 'locked'); End"),
              0);
    Boxes().clear();
    Boxes().answers = {vbYes};
    ed->cmdMenu_Click(5);
    EXPECT_EQ(ed->editMode(), emBrowse);
    EXPECT_EQ(count("Select Count(*) From T_AJ"), 2);
    EXPECT_EQ(stored(), QStringList{"1:已表决:2"});
    EXPECT_EQ(rows(), QStringList{"1:已表决:√"});
    // Nothing changed, nothing goes to the backup.
    EXPECT_TRUE(toBackup.isEmpty()) << toBackup.join(' ').toStdString();

    ASSERT_GE(AdoConnExecute("Drop Trigger lockya"), 0);
    Boxes().clear();
    Boxes().answers = {vbYes};
    ed->cmdMenu_Click(5);
    EXPECT_EQ(ed->editMode(), emModify);
    EXPECT_EQ(count("Select Count(*) From T_AJ"), 0);
    EXPECT_EQ(count("Select Count(*) From T_YA Where ya_state=0 And ya_result='' And ya_date=''"), 1);
    EXPECT_EQ(rows(), QStringList{"1:已表决:"});
    EXPECT_EQ(gtFVYA.ya_state, 0);
    EXPECT_TRUE(cmd(1)->isEnabled());
    // The cleared item goes to the backup at once, as a stop would.
    EXPECT_EQ(toBackup, QStringList{QString::number(id)});
}

TEST_F(AgendaEditor, ModifiedItemAsksBeforeSavingChanges)
{
    addVote(QStringLiteral("一"));
    addVote(QStringLiteral("二"));
    frmFlowEdit* ed = open(1);
    ed->cmdMenu_Click(5);
    ASSERT_EQ(ed->editMode(), emModify);
    gtFVYA.ya_name = QStringLiteral("一（改）");
    struct Step {
        int answer;
        QStringList stored;
        int16_t mode;
    } steps[] = {{vbCancel, {"1:一:0", "2:二:0"}, emModify}, {vbYes, {"1:一（改）:0", "2:二:0"}, emBrowse}};
    for (const Step& s : steps) {
        Boxes().clear();
        Boxes().answers = {s.answer};
        SelectLVItem(list(), 2);
        ed->ItemClick(2);
        EXPECT_EQ(boxTexts(), QStringList{QStringLiteral("是否保存议案修改?")});
        EXPECT_EQ(stored(), s.stored);
        EXPECT_EQ(ed->editMode(), s.mode);
    }
    EXPECT_EQ(gtFVYA.ya_name, QStringLiteral("二"));
    EXPECT_EQ(rows(), (QStringList{"1:一（改）:", "2:二:"}));
}

TEST_F(AgendaEditor, ItemGoneFromTheTableIsReported)
{
    addVote(QStringLiteral("一"));
    const int32_t two = addVote(QStringLiteral("二"));
    frmFlowEdit* ed = open(1);
    ASSERT_EQ(AdoConnExecute("Delete From T_YA Where ya_id=?", {two}), 1);
    SelectLVItem(list(), 2);
    ed->ItemClick(2);
    EXPECT_EQ(boxTexts(), QStringList{QStringLiteral("该记录不存在或已被删除！")});
    EXPECT_EQ(gtFVYA.ya_name, QStringLiteral("一"));
    EXPECT_EQ(ed->editMode(), emBrowse);
}

TEST_F(AgendaEditor, DeletingRenumbersInOneStep)
{
    addVote(QStringLiteral("一"));
    const int32_t two = addVote(QStringLiteral("二"), 1);
    addVote(QStringLiteral("三"));
    addVote(QStringLiteral("四"));
    ASSERT_EQ(AdoConnExecute("Insert Into T_AJ(ya_id, ry_id, aj_key) Values(?,1,'1')", {two}), 1);
    frmFlowEdit* ed = open(2);
    recordBackupPushes();

    // A failing renumber undoes the delete.
    ASSERT_GE(AdoConnExecute(
                  "Create Trigger lockya Before Update On T_YA Begin Select Raise(Abort, 'locked'); End"),
              0);
    Boxes().answers = {vbYes};
    ed->cmdMenu_Click(4);
    EXPECT_EQ(Boxes().boxes.at(0).text, QStringLiteral("此议案已表决,确认删除"));
    EXPECT_EQ(stored().size(), 4);
    EXPECT_EQ(count("Select Count(*) From T_AJ"), 1);
    EXPECT_EQ(rows().size(), 4);
    EXPECT_TRUE(toBackup.isEmpty()) << toBackup.join(' ').toStdString();

    ASSERT_GE(AdoConnExecute("Drop Trigger lockya"), 0);
    Boxes().clear();
    Boxes().answers = {vbYes};
    ed->cmdMenu_Click(4);
    EXPECT_EQ(stored(), (QStringList{"1:一:0", "2:三:0", "3:四:0"}));
    EXPECT_EQ(count("Select Count(*) From T_AJ"), 0);
    EXPECT_EQ(rows(), (QStringList{"1:一:", "2:三:", "3:四:"}));
    EXPECT_EQ(ed->currentIndex(), 2);
    EXPECT_EQ(gtFVYA.ya_name, QStringLiteral("三"));
    // The deleted item goes to the backup at once, so that its file holds no result of it.
    EXPECT_EQ(toBackup, QStringList{QString::number(two)});

    Boxes().clear();
    Boxes().answers = {vbNo};
    ed->cmdMenu_Click(4);
    EXPECT_EQ(boxTexts(), QStringList{QStringLiteral("确认删除议案")});
    EXPECT_EQ(stored().size(), 3);
    EXPECT_EQ(toBackup, QStringList{QString::number(two)});
}

TEST_F(AgendaEditor, MovesSwapNumbersAndKeepTheItemSelected)
{
    addVote(QStringLiteral("一"));
    addVote(QStringLiteral("二"));
    addVote(QStringLiteral("三"));
    frmFlowEdit* ed = open(1);
    EXPECT_FALSE(cmd(6)->isEnabled());
    ed->cmdMenu_Click(6); // first row up: nothing
    EXPECT_EQ(stored(), (QStringList{"1:一:0", "2:二:0", "3:三:0"}));

    ed->cmdMenu_Click(7);
    ed->cmdMenu_Click(7);
    EXPECT_EQ(stored(), (QStringList{"1:二:0", "2:三:0", "3:一:0"}));
    EXPECT_EQ(rows(), (QStringList{"1:二:", "2:三:", "3:一:"}));
    EXPECT_EQ(ed->currentIndex(), 3);
    EXPECT_EQ(gtFVYA.ya_no, 3);
    EXPECT_EQ(gtFVYA.ya_name, QStringLiteral("一"));
    EXPECT_FALSE(cmd(7)->isEnabled());
    EXPECT_TRUE(cmd(6)->isEnabled());

    // Two rows of one number are left alone, in the table and in the list.
    ASSERT_EQ(AdoConnExecute("Update T_YA Set ya_no=2 Where ya_name=?", {QStringLiteral("一")}), 1);
    ed->cmdMenu_Click(6);
    EXPECT_EQ(rows(), (QStringList{"1:二:", "2:三:", "3:一:"}));
    EXPECT_EQ(ed->currentIndex(), 3);
}

TEST_F(AgendaEditor, DownloadButtonFollowsModelAndSelection)
{
    addVote(QStringLiteral("表决"));
    addElection(QStringLiteral("选举"));
    add(QStringLiteral("批次"), 30, kBatchPar, kBatchFlash);
    struct Case {
        int model;
        int row;
        const char* caption;
        bool enabled;
    } cases[] = {
        {2, 1, "下载", false},
        {2, 2, "投票选举名单下载", true},
        {2, 3, "批次表决名单下载", true},
        {1, 1, "投票选举名单下载", true},
        {1, 3, "投票选举名单下载", true},
    };
    for (const Case& c : cases) {
        gSysPar.keyboardtype = c.model;
        frmFlowEdit* ed = open(int16_t(c.row));
        QPushButton* flash = button("cmdFlash");
        EXPECT_EQ(flash->text(), QString::fromUtf8(c.caption)) << c.model << "/" << c.row;
        EXPECT_EQ(flash->isEnabled(), c.enabled) << c.model << "/" << c.row;
        delete ed;
    }

    // While a new item is prepared the button rests; cancelling gives it back.
    gSysPar.keyboardtype = 2;
    frmFlowEdit* ed = open(2);
    addThroughPicker(0);
    EXPECT_FALSE(button("cmdFlash")->isEnabled());
    ed->cmdMenu_Click(2);
    EXPECT_TRUE(button("cmdFlash")->isEnabled());

    // The download opens the dialog with the editor disabled; it gives the editor back.
    std::vector<std::pair<int, QString>> shown;
    gFlashForAgenda.ShowFlash = [&](int16_t type, const QString& tip) { shown.emplace_back(type, tip); };
    SelectLVItem(list(), 3);
    ed->ItemClick(3);
    ed->cmdFlash_Click();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], std::make_pair(1, QStringLiteral("批次表决名称 批次")));
    EXPECT_FALSE(ed->isEnabled());
    gAgendaEditor.EnabledForm(true);
    EXPECT_TRUE(ed->isEnabled());

    // An item gone from T_YA has nothing to download.
    ASSERT_EQ(AdoConnExecute("Delete From T_YA Where ya_style=30"), 1);
    ed->cmdFlash_Click();
    EXPECT_EQ(boxTexts(), QStringList{QStringLiteral("无数据，不需下载")});
    EXPECT_TRUE(ed->isEnabled());
}

TEST_F(AgendaEditor, ReadOnlyOperatorBrowsesAndTheConsoleGetsItsRowBack)
{
    addVote(QStringLiteral("表决"));
    add(QStringLiteral("评分"), 3, QStringLiteral("0||0||0||0||0||0||0||0||0||0"));
    std::vector<std::pair<int, bool>> loads;
    gControlForAgenda.LoadYA = [&](int16_t item, bool edit) { loads.emplace_back(item, edit); };
    gOperatorLevel = 1;
    frmFlowEdit* ed = open(1, FormNo::Control);
    EXPECT_TRUE(ed->toolAction("ParSet")->isEnabled());
    for (int i = 1; i < 8; ++i)
        EXPECT_FALSE(cmd(i)->isEnabled()) << "button " << i;
    // The vote's dialog opens read-only with the editor disabled until it closes.
    ed->toolAction("ParSet")->trigger();
    auto* dialog = qobject_cast<FlowParDialog*>(OpenFlowParDialog());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->editMode(), emBrowse);
    EXPECT_FALSE(ed->isEnabled());
    dialog->cmdEdit_Click(0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(OpenFlowParDialog(), nullptr);
    EXPECT_TRUE(ed->isEnabled());
    // A type without a dialog opens nothing and leaves the editor enabled.
    SelectLVItem(list(), 2);
    ed->ItemClick(2);
    ed->EditFlowPar(ed->editMode());
    EXPECT_EQ(OpenFlowParDialog(), nullptr);
    EXPECT_TRUE(ed->isEnabled());

    ed->cmdMenu_Click(0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The console gets the row it passed, whatever row was selected here.
    ASSERT_EQ(loads.size(), 1u);
    EXPECT_EQ(loads[0], std::make_pair(1, true));
    EXPECT_EQ(gCurFlowIdx, 2);
}

} // namespace
} // namespace vt::test
