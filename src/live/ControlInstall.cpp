/*
 * Wires the operator console and the keypad status monitor into the lower layers, and keeps the
 * console told when the displays change. InstallControl registers one dual-screen form factory for
 * each console mode. It fills the meeting-file title hook and the scan-watch hooks with calls onto
 * frmControl and frmScanWatch. It connects the application's screen signals only once. The
 * notification hooks check exists() first, so they never create the console just to tell it
 * something. The factories themselves create it through instance().
 */
#include "live/ControlInstall.h"

#include "core/FormSwitch.h"
#include "data/mdlDb.h"
#include "live/LiveLinks.h"
#include "live/frmControl.h"
#include "live/frmScanWatch.h"
#include "shell/mdlMeetFile.h"

#include <QGuiApplication>
#include <QScreen>

namespace vt
{

namespace
{
// Connects one screen's geometry changes to the console's DisplayChanged. Screens present at
// install time and screens added later both pass through here.
void WatchScreen(QScreen* s)
{
    // qApp is the context object, so the connection lives as long as the application and the
    // screen.
    QObject::connect(s, &QScreen::geometryChanged, qApp, [] {
        if (frmControl::exists())
            frmControl::instance()->DisplayChanged();
    });
}
} // namespace

void InstallControl()
{
    // One row per console mode: the form slot it answers, the mode handed to ShowControl, and the
    // command name reported when no meeting is open.
    const struct {
        FormIdx idx;
        int32_t mode;
        const char* command;
    } entries[] = {{FormNo::Sign, nsSign, "签到管理"},
                   {FormNo::FlowControl, nsVote, "议程控制"},
                   {FormNo::TV, nsProjection, "投影播放"}};
    for (const auto& e : entries) {
        // Copied into locals so the stored factory captures values. A reference to the loop's
        // local array element would outlive the array.
        const int32_t mode = e.mode;
        const QString command = QString::fromUtf8(e.command);
        RegisterDualForm(e.idx, [mode, command]() -> QObject* {
            // The console reads the meeting as it loads: it never opens on none.
            if (!MeetingOpenElseTell(command))
                return nullptr;
            // One console instance serves all three slots; ShowControl switches it to this row's
            // mode.
            frmControl* c = frmControl::instance();
            c->ShowControl(mode);
            return c;
        });
    }
    gMeetFileWindow.consoleTitle = [] {
        if (frmControl::exists())
            frmControl::instance()->ShowMeetTitle();
    };
    // ShowWatchScan creates the monitor through instance() if needed, while DrawSeat only redraws
    // a monitor that is already open.
    gScanWatchForFlowScan.ShowWatchScan = [](int32_t mode, bool scanning, const QString& text) {
        frmScanWatch::instance()->ShowWatchScan(mode, scanning, text);
    };
    gScanWatchForFlowScan.DrawSeat = [] {
        if (frmScanWatch::exists())
            frmScanWatch::instance()->DrawSeat();
    };
    gScanWatchForFlowScan.Close = [] { frmScanWatch::Unload(); };

    // Only a GUI application has screens; otherwise the display watch is skipped.
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        // Stops a second InstallControl call from connecting the signals twice; the hooks above
        // are simply reassigned.
        static bool watching = false;
        if (!watching) {
            watching = true;
            auto changed = [] {
                if (frmControl::exists())
                    frmControl::instance()->DisplayChanged();
            };
            QObject::connect(app, &QGuiApplication::screenAdded, app, [changed](QScreen* s) {
                WatchScreen(s);
                changed();
            });
            QObject::connect(app, &QGuiApplication::screenRemoved, app, [changed](QScreen*) { changed(); });
            QObject::connect(app, &QGuiApplication::primaryScreenChanged, app, [changed](QScreen*) { changed(); });
            // screenAdded fires only for screens added later, so the screens already present are
            // watched here.
            for (QScreen* s : QGuiApplication::screens())
                WatchScreen(s);
        }
    }
}

} // namespace vt
