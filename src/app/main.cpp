#include "app/EndSignals.h"
#include "app/ProgramStart.h"
#include "core/widgets/CommonDialog.h"

#include <QApplication>

int main(int argc, char** argv)
{
    vt::UseChineseLocale();
    QApplication app(argc, argv);
    QCoreApplication::setApplicationVersion(QStringLiteral(VT_VERSION));
    // The program ends through its exit routine only, never because the
    // login screen closed before the main window came up.
    app.setQuitOnLastWindowClosed(false);
    if (!vt::StartProgram(QCoreApplication::applicationDirPath()))
        return 0;
    // The program ends through its own end only, which never returns here
    // nor calls exit(): anyone else's exit() runs that end first.
    vt::InstallEndAtExit(vt::EndOnUnplannedExit);
    app.exec();
    // A loop ended from outside (a desktop session's quit) ends the program
    // in order too, the application object still alive.
    vt::EndAfterEventLoop();
    return 1;
}
