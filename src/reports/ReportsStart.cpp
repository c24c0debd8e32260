#include "reports/ReportsStart.h"

#include "core/FormSwitch.h"
#include "core/widgets/ScreenRegistry.h"
#include "reports/frmTJSign.h"
#include "reports/frmTJVote.h"
#include "reports/frmTJVoteKey.h"

namespace vt
{

void InstallReports()
{
    RegisterScreen(QStringLiteral("frmTJSign"), [](QWidget* caller) { frmTJSign::ShowModal(caller); });
    RegisterScreen(QStringLiteral("frmTJVote"), [](QWidget* caller) { frmTJVote::ShowModal(caller); });
    RegisterScreen(QStringLiteral("frmTJVoteKey"), [](QWidget* caller) { frmTJVoteKey::ShowModal(caller); });
    // The switcher shows the item results report as a plain window.
    RegisterForm(FormNo::TJVote, []() -> QObject* {
        frmTJVote* f = frmTJVote::instance();
        f->show();
        return f;
    });
}

} // namespace vt
