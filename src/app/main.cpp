#include "core/MsgBox.h"
#include "core/mdlMain.h"
#include "core/mdlRes.h"
#include "core/widgets/CommonDialog.h"
#include "core/widgets/WidgetMsgBox.h"

#include <QApplication>
#include <QCloseEvent>
#include <QIcon>
#include <QMainWindow>
#include <QPixmap>

namespace {

// Stands in for the login screen until it exists: closing it ends the program
// through the one exit routine, as cancelling the login does.
class StartWindow : public QMainWindow {
protected:
    void closeEvent(QCloseEvent* e) override
    {
        e->accept();
        vt::ExitSystem();
    }
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    vt::InstallWidgetMsgBox();
    vt::InstallWidgetDialogs();
    app.setWindowIcon(QIcon(QPixmap::fromImage(vt::GetResPicture(QStringLiteral("1"), 1))));
    if (!vt::Main(QCoreApplication::applicationDirPath()))
        return 0;
    StartWindow w;
    w.setWindowTitle(vt::AppTitle());
    w.resize(1024, 768);
    w.show();
    return app.exec();
}
