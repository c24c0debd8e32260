#include "core/MsgBox.h"
#include "core/SysPar.h"
#include "core/widgets/CommonDialog.h"
#include "core/widgets/WidgetMsgBox.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    vt::InstallWidgetMsgBox();
    vt::InstallWidgetDialogs();
    vt::BuildSysPath(QCoreApplication::applicationDirPath());
    QMainWindow w;
    w.setWindowTitle(vt::AppTitle());
    w.resize(1024, 768);
    w.show();
    return app.exec();
}
