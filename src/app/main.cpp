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
    return app.exec();
}
