// Pictures of the template designer for looking at by eye; run on purpose only:
//   xvfb-run -s "-screen 0 1280x800x24" build/bin/test_templates_designer
//     --gtest_also_run_disabled_tests --gtest_filter=*Shots*
// (VT_SHOTS names the folder, /work/shots by default).
#include "DesignerFixture.h"
#include "MouseMove.h"
#include "core/widgets/TextElement.h"
#include "templates/TemplatesInstall.h"
#include "templates/TempletPreview.h"
#include "templates/frmVoteTemplet.h"

#include <QDir>
#include <QPushButton>
#include <QTest>

namespace vt::test {
namespace {

class DesignerShots : public DesignerFixture {};

TEST_F(DesignerShots, DISABLED_DesignModeAndResultView)
{
    QString folder = qEnvironmentVariable("VT_SHOTS");
    if (folder.isEmpty())
        folder = QStringLiteral("/work/shots");
    QDir().mkpath(folder);
    InstallTemplates();
    auto* w = qobject_cast<frmVoteTemplet*>(frmVoteTemplet::ShowForm());
    ASSERT_NE(w, nullptr);
    auto shot = [&](const char* name) {
        QTest::qWait(100);
        EXPECT_TRUE(w->grab().save(folder + QLatin1Char('/') + QLatin1String(name)));
    };
    gTempletDesigner.ShowTemplet(0, 0, QStringLiteral("二键表决"));
    w->findChild<QPushButton*>("chkGrid")->click();
    w->findChild<QPushButton*>("chkEdit")->click();
    TextElement* box = w->Preview()->Box(5);
    QTest::mousePress(box, Qt::LeftButton, {}, QPoint(10, 10));
    const QPoint at = box->mapTo(w->Preview(), QPoint(10, 10));
    DragMove(w->Preview(), at + QPoint(40, 30));
    QTest::mouseRelease(w->Preview(), Qt::LeftButton, {}, at + QPoint(40, 30));
    shot("designer_design_mode.png");
    w->findChild<QPushButton*>("chkResult")->click();
    shot("designer_vote_result.png");
    gTempletDesigner.ShowTemplet(30, 0, QStringLiteral("二键表决"));
    shot("designer_batch_result.png");
    Boxes().answers.push_back(vbNo);
}

} // namespace
} // namespace vt::test
