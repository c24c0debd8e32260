/*
 * Tests that a template edited in the designer reaches the agenda editor's vote item preview. The
 * first test drags a box in the designer and lets the designer save on close, reading the stored
 * layout before and after. It then loads the same template into an item preview through the
 * display command the agenda editor builds, and checks that the box sits where it was saved. The
 * second test double-clicks the preview's title and edits it in the text block editor. It checks
 * that the new text lands in the current vote item and that the agenda editor is held and then
 * released.
 */
#include "DesignerFixture.h"
#include "MouseMove.h"
#include "agenda/editor/frmVoteEditShow.h"
#include "controls/VoteSurface.h"
#include "core/mdlString.h"
#include "core/widgets/TextElement.h"
#include "data/TempletLayout.h"
#include "data/mdlFlowPar.h"
#include "data/mdlRemoteCmd.h"
#include "data/mdlVote.h"
#include "data/mdlVoteItem.h"
#include "shell/AgendaLinks.h"
#include "templates/TemplatesInstall.h"
#include "templates/TempletPreview.h"
#include "templates/frmEditTxt.h"
#include "templates/frmVoteTemplet.h"

#include <QPlainTextEdit>

#include <QPushButton>
#include <QTest>

namespace vt::test {
namespace {

class DesignerToAgenda : public DesignerFixture {};

// The display command that loads a two-key vote item's template, as the
// agenda editor builds it for its preview.
QString VoteTemplateCmd()
{
    // Sets the global current vote item that GetCurFlowPar reads; the field values are the ones
    // this template's item uses.
    gtFVYA = YaType{};
    gtFVYA.ya_style = 0;
    gtFVYA.ya_type2 = 0;
    gtFVYA.ya_par = QStringLiteral("0||1||0||0||50||0||0");
    gbFlowParOK = GetDBFlowPar(0, gtFVYA.ya_par);
    IniCurFlowItem();
    QStringList extra;
    GetCurFlowPar(extra);
    return JoinRemoteCmd(rkVote, rcLoadTemplet, extra);
}

QPoint StoredPlace(int box)
{
    QStringList f;
    if (OpenAdoRstSys(
            QStringLiteral("Select mb_layoutpar From T_MB Where mb_type=0 And mb_type2=0 Order by mb_id")))
        f = ParseTempletLayout(gAdoRstSys.text(0, "mb_layoutpar"), 13)->elements[box].split(QLatin1Char(','));
    CloseAdoRstSys();
    // (-1, -1) stands for no row or an entry of fewer than three fields.
    return f.size() > 2 ? QPoint(f[0].toInt(), f[1].toInt()) : QPoint(-1, -1);
}

TEST_F(DesignerToAgenda, AMovedBoxShowsMovedInTheItemPreview)
{
    const QPoint before = StoredPlace(1);
    // Read before InstallTemplates, so "before" is the stored place ahead of this test's install.
    InstallTemplates();
    auto* w = qobject_cast<frmVoteTemplet*>(frmVoteTemplet::ShowForm());
    ASSERT_NE(w, nullptr);
    gTempletDesigner.ShowTemplet(0, 0, QStringLiteral("二键表决"));
    // chkEdit turns on design mode; without it the press below would not start a drag.
    w->findChild<QPushButton*>("chkEdit")->click();
    TextElement* box = w->Preview()->Box(1);
    QTest::mousePress(box, Qt::LeftButton, {}, QPoint(5, 5));
    const QPoint at = box->mapTo(w->Preview(), QPoint(5, 5));
    // Moved 90 px right and 120 px up, so the saved x must grow and the saved y must shrink.
    DragMove(w->Preview(), at + QPoint(90, -120));
    QTest::mouseRelease(w->Preview(), Qt::LeftButton, {}, at + QPoint(90, -120));
    // Queues a yes answer for the save prompt that closing an edited template shows.
    Boxes().answers.push_back(vbYes);
    w->close();
    Settle();
    ASSERT_FALSE(frmVoteTemplet::exists());
    const QPoint after = StoredPlace(1);
    EXPECT_GT(after.x(), before.x());
    EXPECT_LT(after.y(), before.y());

    // the agenda preview places the box where it was saved
    QWidget host;
    host.resize(1024, 768);
    frmVoteEditShow preview(&host);
    preview.EditShow(&host);
    preview.GetRemoteCmd(VoteTemplateCmd(), false);
    auto* surface = static_cast<VoteSurface*>(preview.surface());
    const PicBox& shown = surface->Box(1)->box();
    // (back on the canvas within a pixel of rounding)
    EXPECT_NEAR(shown.left() / surface->ScaleX(), after.x(), 16);
    EXPECT_NEAR(shown.top() / surface->ScaleY(), after.y(), 16);
}

TEST_F(DesignerToAgenda, TheItemPreviewEditsItsTitleInTheTextBlockEditor)
{
    InstallTemplates();
    QWidget host;
    host.resize(1024, 768);
    frmVoteEditShow preview(&host);
    preview.EditShow(&host);
    preview.GetRemoteCmd(VoteTemplateCmd(), false);
    // Without edit mode the double-click below would open no editor.
    preview.SetEditEnabled(true);
    std::vector<bool> enabled;
    // Routes the editor's result into the preview, which writes the title into gtFVYA.
    gAgendaEditor.SetEditTxt = [&](QPlainTextEdit* t, int32_t back, int32_t align) {
        preview.SetEditTxt(t, back, align);
    };
    gAgendaEditor.EnabledForm = [&](bool on) { enabled.push_back(on); };
    // Element 5 is the title box, which opens the text block editor.
    preview.ElementDoubleClick(5);
    ASSERT_TRUE(frmEditTxt::exists());
    frmEditTxt* e = frmEditTxt::instance();
    EXPECT_EQ(e->windowTitle(), QStringLiteral("文字输入"));
    EXPECT_FALSE(e->Text()->isReadOnly());
    e->Text()->setPlainText(QStringLiteral("关于预算的决议"));
    e->findChild<QPushButton*>("cmdMenu_1")->click();
    Settle();
    EXPECT_FALSE(frmEditTxt::exists());
    EXPECT_EQ(gtFVYA.ya_name, QStringLiteral("关于预算的决议"));
    // The preview holds the agenda editor before opening it; its closing lets it go.
    EXPECT_EQ(enabled, (std::vector<bool>{false, true}));
}

} // namespace
} // namespace vt::test
