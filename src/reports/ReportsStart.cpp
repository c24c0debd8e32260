#include "reports/ReportsStart.h"

#include "core/FormSwitch.h"
#include "core/widgets/ScreenRegistry.h"
#include "core/widgets/SwitchForm.h"
#include "reports/frmTJSign.h"
#include "reports/frmTJVote.h"
#include "reports/frmTJVoteKey.h"

namespace vt
{

namespace
{

// By number a report is a plain window. The switcher has hidden its caller,
// so closing the report brings the main window back as every other screen
// shown by number does; opened from the main window's commands it is modal
// and leaves the screen numbers alone.
QObject* ShowByNumber(ReportForm* f)
{
    static constexpr char kByNumber[] = "vtShownByNumber";
    if (!f->property(kByNumber).toBool()) {
        f->setProperty(kByNumber, true);
        QObject::connect(f, &QDialog::finished, f, [] { SwitchForm(FormNo::Main, nullptr); });
    }
    f->show();
    return f;
}

} // namespace

void InstallReports()
{
    RegisterScreen(QStringLiteral("frmTJSign"), [](QWidget* caller) { frmTJSign::ShowModal(caller); });
    RegisterScreen(QStringLiteral("frmTJVote"), [](QWidget* caller) { frmTJVote::ShowModal(caller); });
    RegisterScreen(QStringLiteral("frmTJVoteKey"), [](QWidget* caller) { frmTJVoteKey::ShowModal(caller); });
    RegisterForm(FormNo::TJSign, [] { return ShowByNumber(frmTJSign::instance()); });
    RegisterForm(FormNo::TJVote, [] { return ShowByNumber(frmTJVote::instance()); });
    RegisterForm(FormNo::TJVoteKey, [] { return ShowByNumber(frmTJVoteKey::instance()); });
}

} // namespace vt
