// Stopping a 3,000-keypad named vote from the live console, with the meeting
// showing results at once: the count, the stored result (T_YA) and answers
// (T_AJ), and the first result page drawn on the vote screen.
#include "core/MsgBox.h"
#include "core/SysPar.h"
#include "core/mdlShowPar.h"
#include "core/mdlString.h"
#include "core/widgets/mdlForm.h"
#include "data/mdlDb.h"
#include "data/mdlDbPrivate.h"
#include "data/mdlFlowPar.h"
#include "data/mdlMeetMap.h"
#include "data/mdlSysDB.h"
#include "data/mdlVote.h"
#include "links/frmSDK.h"
#include "links/sdk/BaseConnection.h"
#include "links/sdk/SimBaseStation.h"
#include "live/DisplayInstall.h"
#include "live/frmFlowScan.h"
#include "live/frmVote.h"

#include "controls/VoteSurface.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

constexpr int kKeypads = 3000;

QString Par(const QStringList& f) { return vt::JoinEsc(f, QLatin1Char('|')); }

void BM_StopVote3000(benchmark::State& state)
{
    int argc = 1;
    char name[] = "bench";
    char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    vt::BuildSysPath(QStringLiteral(VT_BUILD_SYSRES) + QStringLiteral("/.."));
    // What is written of the open meeting goes to this run's folder, not to
    // the build's system folder the tests copy.
    vt::gSysPath.SysData = dir.path() + QLatin1Char('/');
    vt::gSysPath.ErrLog = dir.path() + QStringLiteral("/System.elg");
    vt::LoadShowPar();
    // The vote screen's template lies in the system database: without it the
    // stop would draw none of the hall's texts, and measure less than a real one.
    if (!QFile::exists(vt::gSysPath.SysDB)) {
        state.SkipWithError("no system database: build the databases target");
        return;
    }
    vt::SetMsgBoxHandler([](const vt::MsgBoxRequest&) { return int(vt::vbYes); });
    vt::SetMonitorsProbe([] { return vt::MonitorSet{QRect(0, 0, 1024, 768), std::nullopt}; });
    vt::sPath = dir.path() + QStringLiteral("/bench.QMF");
    QFile::copy(vt::gSysPath.MeetVoteTemplate, vt::sPath);
    QFile::setPermissions(vt::sPath, QFile::permissions(vt::sPath) | QFileDevice::WriteOwner);
    if (!vt::OpenADOConn()) {
        state.SkipWithError("no meeting");
        return;
    }
    vt::gSysPar.control = 0;
    vt::gSysPar.seatshowkeytag = 0;
    QStringList parts{QStringLiteral("1,%1,%1").arg(kKeypads)};
    vt::gAdoConn->begin();
    for (int s = 1; s <= kKeypads; ++s) {
        vt::gAdoConn->execute("Insert Into T_RY(ry_no, ry_name, ry_seat, ry_ic) Values(?,?,?,?)",
                              {QString::number(s), QStringLiteral("代表%1").arg(s), s, s});
        parts << QStringLiteral("1,%1,1,0,%1,1,%1,0,%2").arg(s).arg(vt::SimBaseStation::SnFor(s));
    }
    vt::gAdoConn->execute(
        "Insert Into T_YA(ya_no, ya_name, ya_style, ya_type2, ya_rule, ya_availkey, ya_nokey, "
        "ya_time, ya_par, ya_flash) Values(?,?,?,?,?,?,?,?,?,?)",
        {1, QStringLiteral("关于预算的议案"), 0, 1, 1, 0, 0, 0,
         Par({"0", "1", "0", "0", "50", "0", "0", "0", ""}), QString()});
    vt::gAdoConn->commit();
    vt::GetSeatMap(parts.join(QLatin1Char('/')));
    vt::LoadMeetInfo();
    vt::gtMeetInfo.hy_manproper = kKeypads;
    vt::gtMeetInfo.hy_signvote = 0;
    vt::gtMeetInfo.hy_resultshow = 1;

    vt::SimBaseStation sim(kKeypads);
    sim.setStepMs(0);
    vt::InstallDisplayScreens();
    vt::frmSDK* host = vt::frmSDK::instance();
    host->baseConnection()->SetSimulator(&sim);
    host->OpenConnect();
    vt::frmFlowScan* f = vt::frmFlowScan::instance();
    f->ShowFlow(1, false);
    for (auto _ : state) {
        state.PauseTiming();
        f->chkResult()->setChecked(false);
        f->chkResult_Click();
        f->ScanBoxKey(1);
        for (int k = 1; k <= kKeypads; ++k)
            f->ShowPress(QString::number(k), QStringLiteral("1,%1").arg(k % 3 + 1));
        state.ResumeTiming();
        f->ScanBoxKey(0);
    }
    if (vt::gVoteResult.iPressed != kKeypads || !vt::frmVote::instance()->vote()->ResultView())
        state.SkipWithError("the stop did not count every keypad or show the result");
    delete f;
    vt::frmSDK::Unload();
    vt::frmVote::Unload();
    vt::CloseADOConn(QStringLiteral("bench"));
    vt::CloseADOConnSys();
}
BENCHMARK(BM_StopVote3000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

} // namespace
