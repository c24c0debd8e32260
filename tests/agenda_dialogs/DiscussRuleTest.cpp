// The custom evaluation rules dialog on the stored rule table.
#include "DialogFixture.h"

#include "agenda/dialogs/frmDiscussRule.h"
#include "core/mdlIniFile.h"
#include "core/mdlString.h"
#include "data/mdlFlashTable.h"

#include <QFile>
#include <array>

namespace vt::test {
namespace {

class DiscussRule : public DialogFixture {
protected:
    void SetUp() override
    {
        DialogFixture::SetUp();
        // The three key set indices are kept because customSets reloads the settings, and are
        // restored in TearDown.
        keep_ = {giVoteKeySets, giDiscussKeySets, giAllKeySets};
    }
    void TearDown() override
    {
        // The rules dialog is a single instance, deleted only if one exists.
        if (frmDiscussRule::exists())
            delete frmDiscussRule::instance();
        giVoteKeySets = keep_[0];
        giDiscussKeySets = keep_[1];
        giAllKeySets = keep_[2];
        // customSets reloaded gShowPar with custom sets, so it is reset before the base TearDown.
        gShowPar = ShowParType{};
        DialogFixture::TearDown();
    }
    // Custom sets in Portray.ini and, when given, the stored rule of set 1.
    void customSets(int count, const QStringList& firstRule)
    {
        // A set count and a colour per set are written, then the settings reloaded so the sets
        // exist.
        SetIniKey("customdiscuss", "count", QString::number(count), gSysPath.PortrayIni);
        for (int i = 1; i <= count; ++i)
            SetIniKey("customdiscuss", QStringLiteral("color%1").arg(i), "1,2,3", gSysPath.PortrayIni);
        gShowPar = ShowParType{};
        LoadShowPar();
        // Removing the rule file lets unstored rules start from their set and lets a test check
        // that nothing was written.
        QFile::remove(gSysPath.EvaluatRule);
        if (!firstRule.isEmpty()) {
            LoadFlashFile(ftEvaluatRule);
            // Set 1's rule is row 1, column giAllKeySets + 1: the count, 0 and the names joined by
            // '/', all joined by '|', e.g. "3||0||a//b//c".
            gsFlashTable.at(1, giAllKeySets + 1) =
                JoinEsc(QStringList{QString::number(firstRule.size()), "0", JoinEsc(firstRule, '/')}, '|');
            ASSERT_TRUE(SaveFlashFile(ftEvaluatRule));
        }
    }
    // Reads the stored rule straight from the flash table, so writes show before any "确定".
    static QString Cell(int entry) { return gsFlashTable.at(1, giAllKeySets + entry); }
    frmDiscussRule* open()
    {
        frmDiscussRule::ShowRules();
        return frmDiscussRule::instance();
    }
    static void Items(frmDiscussRule* d, double n)
    {
        d->findChild<QWidget*>("untItems")->setProperty("Value", n);
    }
    std::array<int16_t, 3> keep_{};
};

TEST_F(DiscussRule, CountChangesRewriteTheRuleAtOnce)
{
    customSets(1, {"a", "b", "c", "d", "e"});
    frmDiscussRule* d = open();
    auto* lv = Ctl<QTreeWidget>(d, "lvRecord");
    ASSERT_EQ(lv->topLevelItemCount(), 1);
    EXPECT_EQ(lv->topLevelItem(0)->text(0), "自定义评议1");
    EXPECT_EQ(d->windowTitle(), "自定义评议");
    EXPECT_EQ(Column(d, 1), (QStringList{"a", "b", "c", "d", "e"}));

    Items(d, 3);
    EXPECT_EQ(Column(d, 1), (QStringList{"a", "b", "c"}));
    // Lowering the count writes the table at once: five names cut to three store "3||0||a//b//c".
    EXPECT_EQ(Cell(1), "3||0||a//b//c");
    // Raising the count again refills from the last kept row with the names loaded at the click.
    d->grid()->setText(2, 1, "x");
    Items(d, 5);
    EXPECT_EQ(Column(d, 1), (QStringList{"a", "b", "c", "d", "e"}));
    Items(d, 6);
    // The loaded rule had five names, so a sixth row is empty.
    EXPECT_EQ(Column(d, 1), (QStringList{"a", "b", "c", "d", "e", ""}));
    Items(d, 9);
    // Nine is capped at six rows.
    EXPECT_EQ(d->grid()->rows(), 6);
}

TEST_F(DiscussRule, CellEditsAreCutTo14BytesAndStoredByOk)
{
    customSets(2, {"满意", "不满意"});
    frmDiscussRule* d = open();
    CellEditGrid* g = d->grid();
    // Column 0 takes no edit.
    g->grid()->setCurrentCell(1, 0);
    g->startEdit();
    EXPECT_FALSE(g->editor()->isVisible());
    g->grid()->setCurrentCell(1, 1);
    g->startEdit();
    ASSERT_TRUE(g->editor()->isVisible());
    g->editor()->setText("一二三四五六七");
    g->editor()->end(false);
    g->editor()->insert("八");
    // The seven characters fill the 14 bytes, so the inserted "八" is refused.
    EXPECT_EQ(g->text(1, 1), "一二三四五六七");
    EXPECT_EQ(Cell(1), "2||0||满意//一二三四五六七");
    g->grid()->setCurrentCell(0, 1);
    g->startEdit();
    g->editor()->setText("好<坏/中");
    // '<' and '/' in a name are escaped by JoinEsc at each nesting level.
    EXPECT_EQ(
        Cell(1),
        JoinEsc(
            QStringList{"2", "0",
                        JoinEsc(QStringList{JoinEsc(QStringList{"好<坏/中"}, '<'), "一二三四五六七"}, '/')},
            '|'));

    // The second rule was never stored: it starts from its set's colours.
    d->lvRecord_ItemClick(2);
    EXPECT_EQ(Column(d, 1), (QStringList{"选项1", "选项2"}));

    QPointer<frmDiscussRule> alive(d);
    // cmdMenu_1 stores and closes; the discuss key set's Name becomes "未按" and both names joined
    // by '|'.
    Ctl<QPushButton>(d, "cmdMenu_1")->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull());
    EXPECT_EQ(gShowPar.EvalKeySets.at(giDiscussKeySets).Name,
              JoinEsc(QStringList{"未按", "好<坏/中", "一二三四五六七"}, '|'));

    // Read back by a new opening.
    gsFlashTable.clear();
    d = open();
    EXPECT_EQ(Column(d, 1), (QStringList{"好<坏/中", "一二三四五六七"}));
}

TEST_F(DiscussRule, WithoutCustomSetsNothingIsListedOrWritten)
{
    customSets(0, {});
    frmDiscussRule* d = open();
    EXPECT_EQ(Ctl<QTreeWidget>(d, "lvRecord")->topLevelItemCount(), 0);
    EXPECT_EQ(d->grid()->rows(), 1);
    // A copy of the table shows that, with no entries, a count change writes nothing.
    const TextArray before = gsFlashTable;
    Items(d, 4);
    EXPECT_EQ(gsFlashTable, before);
    // Cancel keeps the file as it was.
    Ctl<QPushButton>(d, "cmdMenu_0")->click();
    // customSets removed the file, so its absence shows Cancel wrote nothing.
    EXPECT_FALSE(QFile::exists(gSysPath.EvaluatRule));
}

TEST_F(DiscussRule, ARuleOfMoreThanSixNamesShowsSix)
{
    customSets(1, {"1", "2", "3", "4", "5", "6", "7", "8"});
    frmDiscussRule* d = open();
    EXPECT_EQ(Column(d, 1), (QStringList{"1", "2", "3", "4", "5", "6"}));
    // Eight stored names show as six, and the count control reads 6.
    EXPECT_EQ(d->findChild<QWidget*>("untItems")->property("Value").toDouble(), 6);
}

} // namespace
} // namespace vt::test
