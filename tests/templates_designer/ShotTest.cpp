// Pictures of the template designer for looking at by eye; run on purpose only:
//   QT_QPA_PLATFORM=xcb xvfb-run -s "-screen 0 1920x1080x24" build/bin/test_templates_designer
//     --gtest_also_run_disabled_tests --gtest_filter=*Shots*
// (VT_SHOTS names the folder, /work/shots by default).
#include "DesignerFixture.h"
#include "MouseMove.h"
#include "core/widgets/TextElement.h"
#include "templates/TemplatesInstall.h"
#include "templates/TempletPreview.h"
#include "templates/frmEditTxt.h"
#include "templates/frmVoteTemplet.h"
#include "templates/frmVoteTempletSel.h"

#include <QDir>
#include <QTimer>
#include <QApplication>
#include <QPushButton>
#include <QTest>

namespace vt::test {
namespace {

class DesignerShots : public DesignerFixture {
protected:
    // The designer opened on the installed templates, pictures going to VT_SHOTS.
    frmVoteTemplet* Open()
    {
        folder_ = qEnvironmentVariable("VT_SHOTS");
        if (folder_.isEmpty())
            folder_ = QStringLiteral("/work/shots");
        QDir().mkpath(folder_);
        InstallTemplates();
        return qobject_cast<frmVoteTemplet*>(frmVoteTemplet::ShowForm());
    }
    // Design mode on, the title box dragged a little so the readouts show its place.
    static void DragTitle(frmVoteTemplet* w)
    {
        w->findChild<QPushButton*>("chkEdit")->click();
        TextElement* box = w->Preview()->Box(5);
        QTest::mousePress(box, Qt::LeftButton, {}, QPoint(10, 10));
        const QPoint at = box->mapTo(w->Preview(), QPoint(10, 10));
        DragMove(w->Preview(), at + QPoint(40, 30));
        QTest::mouseRelease(w->Preview(), Qt::LeftButton, {}, at + QPoint(40, 30));
    }
    void Shot(QWidget* on, const QString& name)
    {
        QTest::qWait(100);
        EXPECT_TRUE(on->grab().save(folder_ + QLatin1Char('/') + name));
    }
    QString folder_;
};

TEST_F(DesignerShots, DISABLED_DesignModeAndResultView)
{
    frmVoteTemplet* w = Open();
    ASSERT_NE(w, nullptr);
    auto shot = [&](const char* name) { Shot(w, QLatin1String(name)); };
    gTempletDesigner.ShowTemplet(0, 0, QStringLiteral("二键表决"));
    w->findChild<QPushButton*>("chkGrid")->click();
    DragTitle(w);
    shot("designer_design_mode.png");
    w->findChild<QPushButton*>("chkResult")->click();
    shot("designer_vote_result.png");
    gTempletDesigner.ShowTemplet(30, 0, QStringLiteral("二键表决"));
    shot("designer_batch_result.png");
    Boxes().answers.push_back(vbNo);
}

// Every template kind as the chooser opens it, the chooser itself and the
// text-block editor over the designer.
TEST_F(DesignerShots, DISABLED_EveryKindAndTheEditors)
{
    frmVoteTemplet* w = Open();
    ASSERT_NE(w, nullptr);
    const auto shot = [&](QWidget* on, const QString& name) { Shot(on, name); };
    const struct {
        int16_t kind, sub;
        const char* name;
    } kinds[] = {{99, 0, "sign"}, {0, 0, "vote"}, {1, 0, "eval"}, {2, 0, "elect"}, {30, 0, "batch"}, {34, 0, "elect34"}};
    for (const auto& k : kinds) {
        gTempletDesigner.ShowTemplet(k.kind, k.sub, QString());
        shot(w, QStringLiteral("designer_kind_%1.png").arg(QLatin1String(k.name)));
    }
    w->findChild<QPushButton*>("chkEdit")->click();
    QTest::mouseDClick(w->Preview()->Box(0), Qt::LeftButton);
    if (frmEditTxt::exists())
        shot(frmEditTxt::instance(), QStringLiteral("designer_edittxt.png"));
    Boxes().answers.push_back(vbNo);
}

// The whole screen as the operator sees it: the designer's readouts in design
// mode, the sign-in sample, the template chooser and the text editor over the designer.
TEST_F(DesignerShots, DISABLED_ScreenAsTheOperatorSeesIt)
{
    frmVoteTemplet* w = Open();
    ASSERT_NE(w, nullptr);
    const auto screen = [](const QString& name) { EXPECT_TRUE(SaveScreenShot(name)); };
    gTempletDesigner.ShowTemplet(99, 0, QString());
    screen(QStringLiteral("screen_designer_sign.png"));
    gTempletDesigner.ShowTemplet(0, 0, QStringLiteral("二键表决"));
    DragTitle(w);
    screen(QStringLiteral("screen_designer_readout.png"));
    QTest::mouseDClick(w->Preview()->Box(5), Qt::LeftButton);
    screen(QStringLiteral("screen_designer_edittxt.png"));
    if (frmEditTxt::exists())
        frmEditTxt::instance()->close();
    w->findChild<QPushButton*>("chkEdit")->click();
    gtFVMB.mb_type = 1;
    gtFVMB.mb_type2 = 0;
    QTimer::singleShot(0, [&] {
        screen(QStringLiteral("screen_template_chooser.png"));
        if (QWidget* sel = QApplication::activeModalWidget())
            sel->close();
        else if (frmVoteTempletSel::exists())
            frmVoteTempletSel::instance()->close();
    });
    frmVoteTempletSel::ShowForm(w);
    QTest::qWait(400); // a runner that does not wait leaves the chooser to the timer
    Boxes().answers.push_back(vbNo);
}

} // namespace
} // namespace vt::test
