/*
 * Connects the shell's screens to the hooks and registries of the core layer, so core code can
 * reach them without depending on them. InstallShell fills gExitSteps, gMeetFileWindow and
 * gMainHooks with lambdas. It registers dialogs by name through RegisterScreen, each given the
 * calling widget, and windows by number through RegisterForm, which returns the shown object.
 * StartShell runs it before showing the login screen, so every hook is in place before any screen
 * can use it.
 */
#include "shell/ShellStart.h"

#include "core/FormSwitch.h"
#include "core/mdlDirectSound.h"
#include "core/mdlMain.h"
#include "core/widgets/ScreenRegistry.h"
#include "core/widgets/mdlForm.h"
#include "data/mdlDb.h"
#include "data/mdlSysDB.h"
#include "data/mdlVoteItem.h"
#include "shell/frmAbout.h"
#include "shell/frmAbout1.h"
#include "shell/frmLogin.h"
#include "shell/frmMain.h"
#include "shell/frmMeetInfo.h"
#include "shell/frmOperator.h"
#include "shell/frmSysSet.h"
#include "shell/mdlMeetFile.h"

namespace vt
{

void InstallShell()
{
    gExitSteps.keepScreens = [] { KeepAllForms(); };
    gExitSteps.unloadAllForms = [] { UnloadAllForms(); };
    gExitSteps.releaseAllSound = [] { ReleaseAllSound(); };
    gExitSteps.closeMeetingDb = [] { CloseMeetingAtEnd(); };
    gExitSteps.closeSystemDb = [] { CloseADOConnSys(); };
    gMeetFileWindow.flashMeetTitle = [] {
        // The main window may not be loaded yet, during login, or may already be gone; the call is
        // dropped then.
        if (frmMain::exists())
            frmMain::instance()->FlashMeetTitle();
    };
    gMeetFileWindow.enableMeetMenu = [](bool enabled) {
        if (frmMain::exists())
            frmMain::instance()->EnableMeetMenu(enabled);
    };
    gMeetFileWindow.meetingClosed = [] {
        if (frmMain::exists())
            frmMain::instance()->meetingClosed();
    };
    RegisterScreen(QStringLiteral("frmAbout1"), [](QWidget* caller) { frmAbout1::ShowModal(caller); });
    RegisterScreen(QStringLiteral("frmAbout"), [](QWidget* caller) { frmAbout::ShowModal(caller); });
    RegisterForm(FormNo::Main, []() -> QObject* {
        // The main window is built on first use through instance().
        frmMain* m = frmMain::instance();
        m->show();
        // Back from another screen (返回): a meeting file gone meanwhile is said
        // once that screen has closed, unless the program is ending.
        MeetFileInPlaceSoon([m = QPointer<frmMain>(m)] { return m && m->isVisible() && !m->exiting(); });
        return m;
    });
    RegisterScreen(QStringLiteral("frmOperator"), [](QWidget* caller) { frmOperator::ShowDialog(caller); });
    RegisterScreen(QStringLiteral("frmSysSet"), [](QWidget* caller) { frmSysSet::ShowDialog(caller); });
    RegisterScreen(QStringLiteral("frmMeetInfo"), [](QWidget* caller) { frmMeetInfo::ShowDialog(caller); });
    // By number it is a plain window; it brings the main window back when it closes.
    RegisterForm(FormNo::MeetInfo, []() -> QObject* {
        frmMeetInfo* f = frmMeetInfo::instance();
        f->show();
        return f;
    });
    gMainHooks.setKeyboardType = [](int32_t model) { SetKeyboardType(model); };
}

void StartShell()
{
    InstallShell();
    // The watch is started before the login screen appears.
    WatchMeetFilePlace();
    frmLogin::instance()->show();
}

} // namespace vt
