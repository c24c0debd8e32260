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
        savedSysPar_ = gSysPar;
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
        gBackupLinks.SendKept = [rec](int32_t key, const QString&) { rec(QStringLiteral("kept %1").arg(key)); };
        gBackupLinks.ForgetKept = [rec](int32_t key) { rec(QStringLiteral("forget %1").arg(key)); };
        gBackupLinks.SendItemState = [rec](int32_t id, bool thenFile) {
            rec(QStringLiteral("item %1 %2").arg(id).arg(thenFile));
        };
        // The recorder plays a backup machine that answers every push it is sent.
        gBackupLinks.ReachOfKept = [](int32_t) { return KeptReach::Held; };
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
        gSysPar = savedSysPar_;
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
        if (frmFlowScan::exists())
            DetachRealTicks(frmFlowScan::instance());
        return frmControl::exists() ? frmControl::instance() : nullptr;
    }

    // A hall of n seats in card mode and the console's sign-in running; null when it does not run.
    frmControl* CardSignInRunning(int n)
    {
        Hall(n);
        gtMeetInfo.hy_icvote = 1;
        LoadVoteMan();
        frmControl* c = Open(1);
        if (!c)
            return nullptr;
        frmFlowScan::instance()->cmdScan_Click(1);
        return gbKeyScanning ? c : nullptr;
    }

    // Each delegate's seat and sign-in time as "ry_id:seat:time", in memory
    // and in the file, to see that both hold the same.
    static QStringList SeatsAndTimesInMemory()
    {
        QStringList out;
        for (int i = 1; i <= giVoteManCount; ++i)
            out << QStringLiteral("%1:%2:%3")
                       .arg(gtVoteMan[size_t(i)].ry_id)
                       .arg(gtVoteMan[size_t(i)].ry_seat)
                       .arg(gtVoteMan[size_t(i)].ry_signTime);
        out.sort();
        return out;
    }
    static QStringList SeatsAndTimesInFile()
    {
        SqlStatement st = gAdoConn->prepare("Select ry_id, ry_seat, ry_signtime From T_RY");
        QStringList out;
        while (st.next())
            out << QStringLiteral("%1:%2:%3").arg(st.text(0), st.text(1), st.text(2));
        out.sort();
        return out;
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

    // A hall of rows x cols seats held in memory only, a delegate with a three-character
    // name and a keypad on every seat.
    static void BigHall(int rows, int cols)
    {
        IniArySeatMap(rows, cols);
        gtVoteMan.assign(1, VoteManType{});
        QStringList tags{QString()};
        const QString family = QStringLiteral("赵钱孙李周吴郑王"), given = QStringLiteral("建华明国强丽");
        for (int r = 1; r <= rows; ++r)
            for (int c = 1; c <= cols; ++c) {
                const int n = (r - 1) * cols + c;
                SeatType& seat = gtSeatMap(r, c);
                seat.lSeatState = seat.lShowState = ssSeat;
                seat.iSeatNo = seat.iKeyNo = int16_t(n);
                VoteManType m;
                m.ry_id = n;
                m.ry_seat = int16_t(n);
                m.ry_name = QString(family.at(n % family.size())) + given.at(n % given.size()) + given.at((n / 6) % given.size());
                m.iSignRight = true;
                m.KeyTag = GetSeatKeyTag(int16_t(r), int16_t(c));
                tags << m.KeyTag;
                gtVoteMan.push_back(m);
            }
        giVoteManCount = int16_t(rows * cols);
        IniKeyTable(tags);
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
    // The settings as the test found them; tests change seat captions and fonts freely.
    SysParType savedSysPar_;
    QStringList backup;
    std::vector<int16_t> styles;
};

} // namespace vt::test
