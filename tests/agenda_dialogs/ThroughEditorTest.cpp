// Each parameter dialog opened from the agenda editor's parameter text: "确定"
// hands the values back, "保存" stores them in T_YA.
#include "agenda/AgendaFixture.h"

#include "agenda/dialogs/CellEditGrid.h"
#include "agenda/dialogs/FlowParDialog.h"
#include "agenda/dialogs/FlowParDialogs.h"
#include "data/mdlDbPrivate.h"

#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QRadioButton>

namespace vt::test {
namespace {

class ThroughEditor : public AgendaFixture {
protected:
    // Each test starts with fresh meeting info whose hy_manproper is 101.
    void SetUp() override
    {
        AgendaFixture::SetUp();
        gtMeetInfo = MeetInfoType{};
        gtMeetInfo.hy_manproper = 101;
    }
    // A dialog left open by a failed assertion is deleted before the agenda fixture tears down.
    void TearDown() override
    {
        if (QWidget* d = OpenFlowParDialog())
            delete d;
        AgendaFixture::TearDown();
    }
    // The double-click goes to the viewport, where QPlainTextEdit receives its mouse events; the
    // global position is mapped from the same local point.
    static void DoubleClickParameters(frmFlowEdit* ed)
    {
        auto* par = ed->findChild<QPlainTextEdit*>(QStringLiteral("txtPar"));
        // This ASSERT returns only from the helper; OpenFlowParDialog then finds no dialog, and
        // the caller's ASSERT_NE stops the test.
        ASSERT_NE(par, nullptr);
        QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(5, 5),
                        par->viewport()->mapToGlobal(QPointF(5, 5)), Qt::LeftButton, Qt::LeftButton,
                        Qt::NoModifier);
        QCoreApplication::sendEvent(par->viewport(), &dbl);
    }
    struct Row {
        int16_t style;
        QString par, flash, layoutStyle;
    };
    // Reads the single T_YA row with this name; zero rows or several rows give an empty Row, so
    // the comparisons fail instead of reading a missing row.
    static Row Stored(const QString& name)
    {
        EXPECT_TRUE(OpenAdoRst("Select ya_style, ya_par, ya_flash, ya_layoutstyle From T_YA Where ya_name=?",
                               {name}));
        Row r{};
        if (gAdoRst.count() == 1)
            r = {int16_t(gAdoRst.number(0, "ya_style")), gAdoRst.text(0, "ya_par"),
                 gAdoRst.text(0, "ya_flash"), gAdoRst.text(0, "ya_layoutstyle")};
        CloseAdoRst();
        return r;
    }
};

TEST_F(ThroughEditor, EachDialogStoresItsTextsInTheAgenda)
{
    // An election is expected to be stored as isListElection with layout style "2"; a batch vote
    // keeps two blank keypad texts.
    const struct {
        int16_t style;
        const char* name;
        Row want;
    } cases[] = {
        {isVote, "表决一", {isVote, "0||0||0||0||50||50||1||0||", "0", "0"}},
        {isEvaluation, "评议一", {isEvaluation, "1||0||1", "0", "0"}},
        {isElection, "选举一", {isListElection, "||1||2||1||0||0||1", "1||张三//李四||1//1||0||0", "2"}},
        {isBatchVote,
         "批次一",
         {isBatchVote, "甲//乙||0||0||0||50||50||1||0||0", "0||2|| // ||1//1||0||0", "0"}},
    };
    frmFlowEdit* ed = open();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        addThroughPicker(c.style);
        gtFVYA.ya_name = QString::fromUtf8(c.name);
        DoubleClickParameters(ed);
        auto* d = qobject_cast<FlowParDialog*>(OpenFlowParDialog());
        ASSERT_NE(d, nullptr);
        // While the dialog is open, the editor stays disabled, and a new agenda item opens the
        // dialog in emNew.
        EXPECT_FALSE(ed->isEnabled());
        EXPECT_EQ(d->editMode(), emNew);
        switch (c.style) {
        case isVote:
            // Row 1 picks the two-key set, which the expected flash stores as "0".
            d->lvRecord_ItemClick(1); // two keys
            break;
        case isElection:
            d->findChild<CellEditGrid*>()->setText(0, 1, QStringLiteral("张三"));
            d->findChild<CellEditGrid*>()->setText(1, 1, QStringLiteral("李四"));
            break;
        case isBatchVote:
            d->findChild<CellEditGrid*>()->setText(0, 1, QStringLiteral("甲"));
            d->findChild<CellEditGrid*>()->setText(1, 1, QStringLiteral("乙"));
            break;
        default:
            break;
        }
        // Button 1 is "确定"; the dialog is deleted later, so deferred deletes are flushed before
        // checking that no dialog remains open.
        d->cmdEdit_Click(1);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(OpenFlowParDialog(), nullptr);
        EXPECT_TRUE(ed->isEnabled());
        // The editor explains the new parameters before anything is stored.
        EXPECT_FALSE(ed->findChild<QPlainTextEdit*>(QStringLiteral("txtPar"))->toPlainText().isEmpty());
        // Boxes are cleared first, so any box raised by "保存" shows up, and its texts are printed.
        Boxes().clear();
        ed->cmdMenu_Click(1); // "保存"
        EXPECT_TRUE(Boxes().boxes.empty()) << boxTexts().join(" / ").toStdString();
        const Row got = Stored(QString::fromUtf8(c.name));
        EXPECT_EQ(got.style, c.want.style);
        EXPECT_EQ(got.par, c.want.par);
        EXPECT_EQ(got.flash, c.want.flash);
        EXPECT_EQ(got.layoutStyle, c.want.layoutStyle);
    }

    // A browsed item opens its dialog read-only; cancelling gives the editor back unchanged.
    ASSERT_EQ(ed->editMode(), emBrowse);
    // The editor is now browsing, so the dialog opens read-only with "确定" disabled, and button 0
    // cancels it.
    DoubleClickParameters(ed);
    auto* d = qobject_cast<FlowParDialog*>(OpenFlowParDialog());
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->editMode(), emBrowse);
    EXPECT_FALSE(d->findChild<QPushButton*>(QStringLiteral("cmdEdit_1"))->isEnabled());
    d->cmdEdit_Click(0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(ed->isEnabled());
}

} // namespace
} // namespace vt::test
