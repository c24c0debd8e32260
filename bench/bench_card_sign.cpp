// Card sign-ins of a 3,000-delegate meeting stored as the cards are read:
// each card its own commit (the delegate's row looked up by card, the sign-in
// time and seat written), in a program folder of its own.
#include "core/SysPar.h"
#include "data/mdlDb.h"
#include "data/mdlDbPrivate.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

constexpr int kDelegates = 3000;

void BM_CardSignIn(benchmark::State& state)
{
    QTemporaryDir dir;
    vt::BuildSysPath(dir.path());
    QDir().mkpath(vt::gSysPath.SysData);
    vt::gSysPath.ErrLog = dir.path() + QStringLiteral("/System.elg");
    vt::sPath = dir.path() + QStringLiteral("/bench.QMF");
    QFile::copy(QStringLiteral(VT_BUILD_SYSRES) + QStringLiteral("/SysData/MeetVote.mdb"), vt::sPath);
    QFile::setPermissions(vt::sPath, QFile::permissions(vt::sPath) | QFileDevice::WriteOwner);
    if (!vt::OpenADOConn()) {
        state.SkipWithError("no meeting");
        return;
    }
    vt::gAdoConn->begin();
    for (int i = 1; i <= kDelegates; ++i)
        vt::gAdoConn->execute("Insert Into T_RY(ry_no, ry_name, ry_seat, ry_ic) Values(?,?,?,?)",
                              {QString::number(i), QStringLiteral("代表%1").arg(i), i, i});
    vt::gAdoConn->commit();
    vt::gtVoteMan.assign(kDelegates + 1, vt::VoteManType{});
    for (int i = 1; i <= kDelegates; ++i) {
        vt::gtVoteMan[size_t(i)].ry_id = i;
        vt::gtVoteMan[size_t(i)].ry_seat = int16_t(i);
        vt::gtVoteMan[size_t(i)].ry_ic = int16_t(i);
    }
    vt::giVoteManCount = kDelegates;
    int card = 0;
    for (auto _ : state) {
        card = card % kDelegates + 1;
        if (!vt::SaveSingInTime(int16_t(card), true, int16_t(card))) {
            state.SkipWithError("the sign-in was not stored");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
    vt::CloseADOConn(QStringLiteral("bench"));
    vt::BuildSysPath(QString());
}
BENCHMARK(BM_CardSignIn)->Unit(benchmark::kMicrosecond)->UseRealTime()->Iterations(500);

} // namespace
