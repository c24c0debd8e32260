#include "agenda/AgendaInstall.h"
#include "core/FontNames.h"
#include "core/MsgBox.h"
#include "core/mdlMain.h"
#include "core/mdlRes.h"
#include "core/widgets/CommonDialog.h"
#include "core/widgets/WidgetMsgBox.h"
#include "core/widgets/mdlBkPicture.h"
#include "data/mdlFlashTable.h"
#include "live/ControlInstall.h"
#include "live/DisplayInstall.h"
#include "live/LiveInstall.h"
#include "projection/ProjectionInstall.h"
#include "reports/ReportsStart.h"
#include "seating/SeatingStart.h"
#include "shell/ShellStart.h"
#include "templates/TemplatesInstall.h"

#include <QApplication>
#include <QIcon>
#include <QPixmap>

int main(int argc, char** argv)
{
    vt::UseChineseLocale();
    QApplication app(argc, argv);
    QCoreApplication::setApplicationVersion(QStringLiteral(VT_VERSION));
    // The program ends through its exit routine only, never because the
    // login screen closed before the main window came up.
    app.setQuitOnLastWindowClosed(false);
    vt::InstallFontAliases();
    vt::InstallWidgetMsgBox();
    vt::InstallWidgetDialogs();
    vt::InstallPictureLoader();
    vt::InstallQtTranslations();
    app.setWindowIcon(QIcon(QPixmap::fromImage(vt::GetResPicture(QStringLiteral("1"), 1))));
    if (!vt::Main(QCoreApplication::applicationDirPath()))
        return 0;
    // Custom evaluation key sets take their names from the stored rule table.
    vt::LoadFlashEvaluatRule();
    vt::InstallAgenda();
    vt::InstallProjection();
    vt::InstallLive();
    vt::InstallDisplayScreens();
    vt::InstallControl();
    vt::InstallSeating();
    vt::InstallReports();
    vt::InstallTemplates();
    vt::StartShell();
    return app.exec();
}
