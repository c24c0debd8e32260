// Every frame and button of the dialogs lies inside the window; with
// VT_DIALOG_PNG set, pictures of the election and batch-vote dialogs are kept.
#include "DialogFixture.h"

#include <QDir>
#include <QGroupBox>
#include <QLabel>

namespace vt::test {
namespace {

class Layout : public DialogFixture {
protected:
    // Returns at once when VT_DIALOG_PNG is unset or empty, so nothing is created or saved;
    // otherwise it creates the folder if needed and writes the picture as <name>.png inside it.
    static void Keep(QWidget* d, const QString& name)
    {
        const QString dir = qEnvironmentVariable("VT_DIALOG_PNG");
        if (dir.isEmpty())
            return;
        QDir().mkpath(dir);
        // Pending events run before the grab, so the picture shows the dialog as it was last laid
        // out.
        QApplication::processEvents();
        d->grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
    }
    // Only visible group boxes and push buttons are checked; other children, such as labels and
    // grids, may extend beyond the window.
    static void ExpectInside(QWidget* d)
    {
        const QRect window = d->rect();
        for (QWidget* w : d->findChildren<QWidget*>()) {
            if (!w->isVisible() || (!qobject_cast<QGroupBox*>(w) && !qobject_cast<QPushButton*>(w)))
                continue;
            // mapTo gives the offset from the dialog's own corner even for widgets nested in
            // frames, so the rectangle is compared in the same coordinates as d->rect().
            const QRect r(w->mapTo(d, QPoint(0, 0)), w->size());
            EXPECT_TRUE(window.contains(r)) << w->objectName().toStdString();
            // A button can lie inside the window yet still be squeezed; a width below its minimum
            // size hint fails here, and the message names the widget by objectName.
            EXPECT_GE(w->width(), w->minimumSizeHint().width()) << w->objectName().toStdString();
        }
    }
};

TEST_F(Layout, DialogsHoldTheirControls)
{
    const struct {
        int16_t style;
        const char* name;
    } dialogs[] = {
        {isVote, "vote"}, {isEvaluation, "evaluation"}, {isElection, "election"}, {isBatchVote, "batch"}};
    for (const auto& k : dialogs) {
        SCOPED_TRACE(k.name);
        // The shared gtFVYA is reset on each pass, so one dialog's parameters never reach the
        // next.
        gtFVYA = YaType{};
        gtFVYA.ya_style = k.style;
        FlowParDialog* d = Open(emNew);
        if (k.style == isElection) {
            SetCount(d, 10);
            for (int r = 0; r < 10; ++r)
                Grid(d)->setText(r, 1, QStringLiteral("候选人%1号").arg(r + 1));
        }
        // Long sub-item names stress the layout; column 2 gets characters 2 to 5, e.g. "关于年度预算的议案"
        // gives "年度预算".
        if (k.style == isBatchVote) {
            SetCount(d, 4);
            const QStringList names{"关于年度预算的议案", "关于人事任免的议案", "关于章程修改的议案",
                                    "其他事项"};
            for (int r = 0; r < 4; ++r) {
                Grid(d)->setText(r, 1, names.at(r));
                Grid(d)->setText(r, 2, names.at(r).mid(2, 4));
            }
        }
        // adjustSize gives the dialog its size hint before the bounds are checked.
        d->adjustSize();
        QApplication::processEvents();
        ExpectInside(d);
        // the key set's explanation (two lines or more) is shown whole
        if (auto* explain = d->findChild<QLabel*>(QStringLiteral("labExplain"))) {
            // ASSERT ends the whole test here, skipping the dialogs still to come, when the
            // explanation has no line break.
            ASSERT_TRUE(explain->text().contains(QLatin1Char('\n')));
            // The height must reach what the current width needs, so no line of the explanation is
            // cut off.
            EXPECT_GE(explain->height(), explain->heightForWidth(explain->width())) << explain->text().toStdString();
        }
        Keep(d, QString::fromLatin1(k.name));
        d->close();
    }
}

} // namespace
} // namespace vt::test
