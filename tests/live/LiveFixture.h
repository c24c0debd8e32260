#pragma once
// A meeting with a hall of keypad seats, delegates and agenda items, the
// device host on an in-process simulated base, the live console, and
// recorders for everything the console sends to the screens around it.
#include "common/TestSupport.h"
#include "core/Clock.h"
#include "core/FormSwitch.h"
#include "core/SysPar.h"
#include "core/mdlDirectSound.h"
#include "core/mdlMain.h"
#include "core/mdlShowPar.h"
#include "core/mdlString.h"
#include "core/widgets/mdlForm.h"
#include "data/DataFixture.h"
#include "data/mdlDb.h"
#include "data/mdlDbPrivate.h"
#include "data/mdlFlowPar.h"
#include "data/mdlKeyTable.h"
#include "data/mdlMeetMap.h"
#include "data/mdlScanKey.h"
#include "data/mdlSysDB.h"
#include "data/mdlVote.h"
#include "data/mdlVoteItem.h"
#include "links/ScreenReceivers.h"
#include "links/frmSDK.h"
#include "links/sdk/BaseConnection.h"
#include "links/sdk/SimBaseStation.h"
#include "live/LiveLinks.h"
#include "live/frmFlowItem.h"
#include "live/frmFlowScan.h"
#include "shell/ProjectionLinks.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

namespace vt::test
{

inline QString Par(const QStringList& fields) { return JoinEsc(fields, QLatin1Char('|')); }

// Vote parameters: show pass, pass at ">=" (1) or ">" (0), by percentage, rate.
inline QString VoteParText(int showPass = 1, const char* rate = "50")
{
    return Par({"0", QString::number(showPass), "0", "0", QString::fromLatin1(rate), "0", "0", "0", ""});
}

// Every delegate's stored sign-in time, in delegate order.
inline QStringList StoredSignTimes()
{
    SqlStatement st = gAdoConn->prepare("Select ry_signtime From T_RY Order By ry_id");
    QStringList times;
    while (st.next())
        times << st.text(0);
    return times;
}

// While it lives the exit routine runs none of its steps and ends nothing:
// it counts the ends instead.
class CountedEnds
{
public:
    CountedEnds() : saved_(gExitSteps)
    {
        gExitSteps = {};
        gExitSteps.endProcess = [this] { ++count; };
    }
    ~CountedEnds() { gExitSteps = saved_; }
    CountedEnds(const CountedEnds&) = delete;
    CountedEnds& operator=(const CountedEnds&) = delete;
    int count = 0;

private:
    ExitSteps saved_;
};

class LiveFixture : public MeetingFixture
{
protected:
    void SetUp() override
    {
        MeetingFixture::SetUp();
        ASSERT_TRUE(LoadShowPar());
        SetMonitorsProbe([] { return MonitorSet{QRect(0, 0, 1024, 768), std::nullopt}; });
        Clock::useFake(QDateTime(QDate(2026, 12, 12), QTime(9, 0, 0)));
        gSysPar.control = 0;
        gSysPar.seatshowkeytag = 0;
        gSysPar.ConnectType = 0;
        gSysPar.BaseID = 1;
        gtMeetInfo = MeetInfoType();
        gVoteResult = VoteResultType();
        gtFVYA = YaType();
        gtFlowPar = FlowParType();
        gCurFlowIdx = 0;
        gCurFormIdx = FormNo::Main;
        gbKeyScanning = false;
        gbSignChanged = false;
        gFlowScanDisplay = {};
        gControlForFlowScan = {};
        gScanWatchForFlowScan = {};
        gbControlOpen = false;
        gbScanWatchOpen = false;
        frmFlowScan::playCue = [this](int32_t slot) { cues.push_back(slot); };
        auto rec = [this](const QString& s) { calls << s; };
        gFlowScanDisplay.SendRemoteCmd = [rec](int16_t kind, int16_t code) {
            rec(QStringLiteral("cmd %1/%2").arg(kind).arg(code));
        };
        gFlowScanDisplay.SendVoteResult = [rec](int16_t page) { rec(QStringLiteral("SendVoteResult %1").arg(page)); };
        gFlowScanDisplay.ShowResultView = [rec](bool on) { rec(QStringLiteral("ShowResultView %1").arg(on)); };
        gFlowScanDisplay.VoteShowVoteTime = [rec](const QString& t) { rec(QStringLiteral("time ") + t); };
        gFlowScanDisplay.VoteShowTimeTip = [rec](const QString& t, bool) { rec(QStringLiteral("tip ") + t); };
        gFlowScanDisplay.UnloadDisplay = [rec](const QString& n) { rec(QStringLiteral("unload ") + n); };
        sim.setStepMs(0);
    }

    void TearDown() override
    {
        if (frmFlowItem::exists())
            delete frmFlowItem::instance();
        if (frmFlowScan::exists())
            delete frmFlowScan::instance();
        frmSDK::Unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        frmFlowScan::playCue = {};
        gFlowScanDisplay = {};
        gControlForFlowScan = {};
        gScanWatchForFlowScan = {};
        gbControlOpen = false;
        gbKeyScanning = false;
        IniKeyTable({});
        gsRecvKey = TextArray();
        gsValidKey = TextArray();
        gScanType = 0;
        gdOtherName.clear();
        ClearVoteItems();
        IniArySeatMap(0, 0);
        gtVoteMan.assign(1, VoteManType{});
        giVoteManCount = 0;
        gtMeetInfo = MeetInfoType();
        gCurFlowIdx = 0;
        SetMonitorsProbe({});
        ClearFormRegistry();
        Clock::useReal();
        CloseADOConnSys();
        MeetingFixture::TearDown();
    }

    // n seats in one row, seat s holding keypad s (with SN SimBaseStation::SnFor(s)), a
    // delegate on each, the expected attendance n.
    void Hall(int n, bool snTags = false)
    {
        gSysPar.seatshowkeytag = snTags ? 1 : 0;
        QStringList parts{QStringLiteral("1,%1,%1").arg(n)};
        for (int s = 1; s <= n; ++s) {
            ASSERT_EQ(gAdoConn->execute("Insert Into T_RY(ry_no, ry_name, ry_seat, ry_ic) Values(?,?,?,?)",
                                        {QString::number(s), QStringLiteral("代表%1").arg(s), s, s}),
                      1);
            parts << QStringLiteral("1,%1,1,0,%1,1,%1,0,%2").arg(s).arg(SimBaseStation::SnFor(s));
        }
        GetSeatMap(parts.join(QLatin1Char('/')));
        gtMeetInfo.hy_manproper = int16_t(n);
    }

    // Appends an agenda item; its id.
    int32_t Item(const QString& name, int16_t style, const QString& par, int16_t keySet = 0, int32_t time = 0,
                 int16_t rule = 0, int16_t availKey = 0, const QString& flash = {}, int16_t noKey = 0)
    {
        const int no = ++items_;
        gAdoConn->execute("Insert Into T_YA(ya_no, ya_name, ya_style, ya_type2, ya_rule, ya_availkey, ya_nokey, "
                          "ya_time, ya_par, ya_flash) Values(?,?,?,?,?,?,?,?,?,?)",
                          {no, name, style, keySet, rule, availKey, noKey, time, par, flash});
        return int32_t(gAdoConn->lastInsertId());
    }

    // The device host on our base, connected and online.
    frmSDK* Host()
    {
        const bool fresh = !frmSDK::exists();
        frmSDK* h = frmSDK::instance();
        if (fresh) {
            h->baseConnection()->SetSimulator(&sim);
            EXPECT_TRUE(h->OpenConnect());
        }
        return h;
    }

    // The console in sign-in or agenda-control mode, as the screen switcher opens it.
    frmFlowScan* Console(bool signIn)
    {
        Host();
        frmFlowScan* f = frmFlowScan::instance();
        DetachRealTicks(f);
        gCurFormIdx = FormNo::FlowScan;
        if (signIn)
            f->ShowSign();
        else
            f->ShowFlow(gCurFlowIdx, false);
        return f;
    }

    // A key pressed on a keypad, with its event handed on to the console.
    bool Press(int keyId, const QString& key)
    {
        const bool ok = sim.pressKey(keyId, key);
        Deliver();
        return ok;
    }
    static void Deliver()
    {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }
    // The console's timers keep running but their timeouts reach nothing: the
    // test steps the tick itself, and a real tick that a loaded machine lets
    // fall between two steps would shift every count after it.
    static void DetachRealTicks(frmFlowScan* f)
    {
        for (QTimer* t : f->findChildren<QTimer*>(Qt::FindDirectChildrenOnly))
            QObject::disconnect(t, &QTimer::timeout, f, nullptr);
    }
    // A quarter second of the console's 250 ms tick.
    static void Tick(frmFlowScan* f)
    {
        DetachRealTicks(f);
        Clock::advance(250);
        f->tick();
    }
    // One whole second of the console's 250 ms tick.
    static void Second(frmFlowScan* f)
    {
        for (int i = 0; i < 4; ++i)
            Tick(f);
    }
    // Starts the current item (a re-vote is confirmed) and lets keypads 1.. answer.
    static void Run(frmFlowScan* f, const QStringList& keys)
    {
        Boxes().answers = {vbYes};
        f->cmdScan_Click(1);
        ASSERT_TRUE(gbKeyScanning);
        for (int k = 0; k < keys.size(); ++k)
            f->ShowPress(QString::number(k + 1), keys[k]);
        Second(f);
    }

    QStringList YaRow(int32_t id) const
    {
        SqlStatement st = gAdoConn->prepare("Select ya_state, ya_result, ya_date From T_YA Where ya_id=?");
        st.bindAll({id});
        if (!st.next())
            return {};
        return {st.text(0), st.text(1), st.text(2)};
    }
    // The item's named answers as "ry_id:aj_key", by delegate.
    static QStringList AjRows(int32_t id)
    {
        SqlStatement st = gAdoConn->prepare("Select ry_id, aj_key From T_AJ Where ya_id=? Order By ry_id");
        st.bindAll({id});
        QStringList rows;
        while (st.next())
            rows << st.text(0) + QLatin1Char(':') + st.text(1);
        return rows;
    }
    // What a query gives on the meeting file, read through a connection of its own, rows joined by "/".
    QString InFile(const QString& sql) const { return Rows(meeting_, sql).join(QLatin1Char('/')); }
    // Another program holding the meeting file's write lock, until the object goes.
    std::unique_ptr<SqliteDb> HoldWriteLock() const { return test::HoldWriteLock(meeting_); }
    static int SignedInRows()
    {
        SqlStatement st = gAdoConn->prepare("Select Count(*) From T_RY Where ry_signtime<>''");
        return st.next() ? st.text(0).toInt() : -1;
    }
    QStringList BoxTexts() const
    {
        QStringList out;
        for (const MsgBoxRequest& b : Boxes().boxes)
            out << b.text;
        return out;
    }

    SimBaseStation sim{300};
    QStringList calls;
    std::vector<int32_t> cues;
    int items_ = 0;
};

} // namespace vt::test
