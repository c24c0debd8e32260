// Keypad events as the base link decodes them, handed by the base to the
// device host and routed into the live console while it scans: the console's
// answer intake, and the stop that stores a count when the item changes.
//
// Input: one byte choosing the agenda item the console runs (a change of item
// stops the running scan, storing its result, and starts the other), then
// events of twelve fields each, fields ending at NUL bytes, in the order of
// the link's Event frame: kind, target, keyId, n0..n3, value, baseTag, keySN,
// text, keyTime.
#include "FuzzMeeting.h"
#include "core/Clock.h"
#include "core/FormSwitch.h"
#include "core/SysPar.h"
#include "core/mdlShowPar.h"
#include "core/mdlString.h"
#include "core/widgets/mdlForm.h"
#include "data/mdlDb.h"
#include "data/mdlDbPrivate.h"
#include "data/mdlFlowPar.h"
#include "data/mdlMeetMap.h"
#include "data/mdlVote.h"
#include "links/frmSDK.h"
#include "links/net/FrameCodec.h"
#include "links/sdk/BaseConnection.h"
#include "links/sdk/SimBaseStation.h"
#include "live/frmFlowScan.h"

#include <QCoreApplication>

namespace
{

using namespace vt;

constexpr int kKeypads = 6;
std::vector<int16_t> gItems; // agenda numbers, one per kind of item
int gRunning = -1;

QString Par(const QStringList& fields) { return JoinEsc(fields, QLatin1Char('|')); }

void AddItem(const QString& name, int16_t style, const QString& par, int16_t rule = 0, const QString& flash = {})
{
    const int16_t no = int16_t(gItems.size() + 1);
    gAdoConn->execute("Insert Into T_YA(ya_no, ya_name, ya_style, ya_rule, ya_par, ya_flash) Values(?,?,?,?,?,?)",
                      {no, name, style, rule, par, flash});
    gItems.push_back(no);
}

// A program folder, a meeting of six delegates on six keypads with one item of
// each kind, the device host on a simulated base and the console on screen.
void SetUpMeeting()
{
    fuzz::OpenMeeting(QStringLiteral("fuzz.QMF"));
    if (!LoadShowPar())
        abort();
    SetMonitorsProbe([] { return MonitorSet{QRect(0, 0, 1024, 768), std::nullopt}; });
    Clock::useFake(QDateTime(QDate(2026, 12, 12), QTime(9, 0, 0)));
    gSysPar.control = 0;
    gSysPar.ConnectType = 0;
    gSysPar.BaseID = 1;
    frmFlowScan::playCue = [](int32_t) {};

    QStringList seats{QStringLiteral("1,%1,%1").arg(kKeypads)};
    for (int s = 1; s <= kKeypads; ++s) {
        gAdoConn->execute("Insert Into T_RY(ry_no, ry_name, ry_seat, ry_ic) Values(?,?,?,?)",
                          {QString::number(s), QStringLiteral("代表%1").arg(s), s, s});
        seats << QStringLiteral("1,%1,1,0,%1,1,%1,0,%2").arg(s).arg(SimBaseStation::SnFor(s));
    }
    GetSeatMap(seats.join(QLatin1Char('/')));
    gtMeetInfo.hy_manproper = kKeypads;
    const QString votePar = Par({"0", "1", "0", "0", "50", "0", "0", "0", ""});
    AddItem(QStringLiteral("表决"), 0, votePar);
    AddItem(QStringLiteral("记名表决"), 0, votePar, 1);
    AddItem(QStringLiteral("批量"), 30, Par({"一//二", "0", "0", "0", "50", "0", "0", "0", "0"}), 0,
            Par({"0", "1//1", "一//二", "1//1", "0", "0"}));
    AddItem(QStringLiteral("选举"), 34, Par({"", "0", "3", "2", "1", "1", "0"}), 0,
            Par({"2", "甲//乙//丙", "0//1//1", "0", "0"}));

    static SimBaseStation sim(kKeypads);
    sim.setStepMs(0);
    frmSDK* host = frmSDK::instance();
    host->baseConnection()->SetSimulator(&sim);
    if (!host->OpenConnect())
        abort();
}

SimBaseStation* Sim() { return frmSDK::instance()->baseConnection()->Simulator(); }

// The console running the item chosen, started; sign-in when there is none.
void Run(int choice)
{
    if (choice == gRunning && gbKeyScanning)
        return;
    frmFlowScan* f = frmFlowScan::instance();
    if (gbKeyScanning)
        f->cmdScan_Click(0);
    gRunning = choice;
    gCurFormIdx = FormNo::FlowScan;
    if (choice >= int(gItems.size())) {
        f->ShowSign();
    } else {
        gCurFlowIdx = gItems[size_t(choice)];
        f->ShowFlow(gCurFlowIdx, false);
    }
    f->cmdScan_Click(1);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    vt::fuzz::Init(argc, argv, vt::fuzz::App::Widgets);
    SetUpMeeting();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    Run(data[0] % int(gItems.size() + 1));
    const QList<QByteArray> fields = fuzz::Bytes(data + 1, size - 1).split('\0');
    for (qsizetype at = 0; at + 12 <= fields.size(); at += 12) {
        SdkEvent ev;
        if (net::DecodeEvent(fields.mid(at, 12), ev))
            Sim()->injectEvent(ev);
    }
    QCoreApplication::processEvents();
    frmFlowScan::instance()->tick();
    return 0;
}
