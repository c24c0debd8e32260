#pragma once
// The live meeting on two monitors: the operator console opened by the
// screen switcher with the real display screens, modal dialogs answered by
// the test, and recorders for the backup push.
#include "live/LiveFixture.h"

#include "core/widgets/ScreenRegistry.h"
#include "live/ControlInstall.h"
#include "live/BackupPush.h"
#include "shell/BackupLinks.h"
#include "live/DisplayInstall.h"
#include "live/frmControl.h"
#include "live/frmManualSign.h"
#include "live/frmScanWatch.h"
#include "live/frmShowScreen.h"
#include "live/frmVote.h"
#include "shell/AgendaLinks.h"
#include "shell/KeypadReplaceLinks.h"
#include "data/mdlScanList.h"
#include "data/mdlFlowEdit.h"

#include <QMenu>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTableWidget>
#include <QTreeWidget>

namespace vt::test
{

class ConsoleFixture : public LiveFixture
{
protected:
    void SetUp() override
    {
        LiveFixture::SetUp();
        InstallBoxRecorder();
        Boxes().clear();
        gSysPar.control = 1;
        gSysPar.BackupEnabled = false;
        gSysPar.OperateMode = 0;
        gSysPar.ChairmanEnabled = false;
        gSysPar.seatshowtxt = 0;
        gSysPar.keyboardtype = 0;
        SetMonitorsProbe([] { return MonitorSet{QRect(0, 0, 1280, 1024), QRect(1280, 0, 1280, 1024)}; });
        InstallDisplayScreens();
        InstallControl();
        auto style = gFlowScanDisplay.IniToolBarStyle;
        gFlowScanDisplay.IniToolBarStyle = [this, style](int16_t s) {
            styles.push_back(s);
            if (style)
                style(s);
        };
        frmControl::runModal = [this](QWidget* d) {
            modal << d->objectName();
            if (onModal)
                onModal(d);
        };
        auto rec = [this](const QString& s) { backup << s; };
        gBackupLinks.BkClientSendNowState = [rec](bool init) { rec(QStringLiteral("state %1").arg(init)); };
        gBackupLinks.SendBKVoteData = [rec](int16_t item) { rec(QStringLiteral("data %1").arg(item)); };
        gBackupLinks.UpdateBackupMeetDB = [rec] { rec(QStringLiteral("db")); };
        frmScanWatch::mbSetChanged = false;
        frmScanWatch::mlWatchMode = 0;
    }

    void TearDown() override
    {
        gbKeyScanning = false;
        frmScanWatch::fillProbe = {};
        frmScanWatch::Unload();
        if (frmControl::exists())
            delete frmControl::instance();
        for (const char* name : {"frmSign", "frmVote", "frmVoteResult"})
            UnloadSpecifyFrom(QString::fromLatin1(name), true, false);
        frmShowScreen::Unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        frmControl::runModal = {};
        frmControl::choosePicture = {};
        gBackupLinks = {};
        gScanWatchForReplace = {};
        gAgendaEditor = {};
        gControlForAgenda = {};
        gControlForProjection = {};
        gControlReceiver = {};
        gDisplayScreenCalls = {};
        gProjectionScreens = {};
        gSysPar.control = 0;
        gSysPar.BackupEnabled = false;
        LiveFixture::TearDown();
    }

    // The console as the main window's sign-in (1), agenda control (2) or projection (3) opens it.
    frmControl* Open(int mode)
    {
        Host();
        const FormIdx idx = mode == 1 ? FormNo::Sign : mode == 2 ? FormNo::FlowControl : FormNo::TV;
        ShowFormByIdx(idx);
        return frmControl::exists() ? frmControl::instance() : nullptr;
    }

    // A hall of n seats, the first `signedIn` delegates signed in, the agenda items, and the
    // console in agenda control with the first item's vote running.
    frmControl* VoteRunning(int n, int signedIn, const QStringList& items)
    {
        Hall(n);
        EXPECT_EQ(gAdoConn->execute("Update T_RY Set ry_signtime='2026-12-12  09:00:00' Where ry_seat<=?", {signedIn}),
                  signedIn);
        for (const QString& name : items)
            Item(name, 0, VoteParText());
        LoadVoteMan();
        frmControl* c = Open(2);
        if (c)
            frmFlowScan::instance()->cmdScan_Click(1);
        EXPECT_TRUE(gbKeyScanning);
        return c;
    }

    static bool Shown(const char* name)
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String(name))
                return w->isVisible();
        return false;
    }
    static bool Loaded(const char* name)
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String(name))
                return true;
        return false;
    }
    static QString Cell(QTableWidget* g, int r, int c) { return g->item(r, c)->text(); }
    static QString Row(QTreeWidget* lv, int row, int col) { return lv->topLevelItem(row - 1)->text(col); }
    static int Selected(QTreeWidget* lv)
    {
        const auto sel = lv->selectedItems();
        return sel.isEmpty() ? 0 : lv->indexOfTopLevelItem(sel.first()) + 1;
    }

    QStringList modal;
    std::function<void(QWidget*)> onModal;
    QStringList backup;
    std::vector<int16_t> styles;
};

} // namespace vt::test
