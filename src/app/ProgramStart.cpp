#include "app/ProgramStart.h"

#include "agenda/AgendaInstall.h"
#include "app/EndSignals.h"
#include "core/FontNames.h"
#include "core/mdlMain.h"
#include "core/mdlRes.h"
#include "core/widgets/CommonDialog.h"
#include "core/widgets/WidgetMsgBox.h"
#include "core/widgets/mdlBkPicture.h"
#include "data/mdlDb.h"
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

namespace vt
{

void InstallStandIns()
{
    InstallFontAliases();
    InstallWidgetMsgBox();
    InstallWidgetDialogs();
    InstallPictureLoader();
    InstallQtTranslations();
    // Start-up tells a sound database from a broken one as an opening does.
    gDatabaseSoundness = DatabaseSoundness;
    gLeftoverSoundness = LeftoverSoundness;
    QApplication::setWindowIcon(QIcon(QPixmap::fromImage(GetResPicture(QStringLiteral("1"), 1))));
}

void InstallScreens()
{
    // Custom evaluation key sets take their names from the stored rule table.
    LoadFlashEvaluatRule();
    InstallAgenda();
    InstallProjection();
    InstallLive();
    InstallDisplayScreens();
    InstallControl();
    InstallSeating();
    InstallReports();
    InstallTemplates();
}

bool StartProgram(const QString& appPath)
{
    InstallStandIns();
    // Until the settings are read nothing is open that the end closes, and
    // the end's own steps (the scan positions it writes) would write what was
    // never read: an end signal from here on ends the program at once, but
    // never in the middle of a start-up step.
    InstallEndSignals([](int) { EndProgramNow(); });
    if (!Main(appPath))
        return false;
    InstallEndSignals(EndOnSignal);
    // Before this Qt's own end on a lost display loses nothing.
    InstallDisplayLossEnd(EndOnDisplayLoss);
    InstallScreens();
    StartShell();
    return true;
}

} // namespace vt
