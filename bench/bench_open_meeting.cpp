// Opening a meeting of 3,000 delegates in a 60 × 60 hall: parameters, seat
// map, delegates with their key tags, and the keypad table of a sign-in;
// then the same with the check that comes first when the operator opens it.
#include "core/SysPar.h"
#include "data/mdlDb.h"
#include "data/mdlDbPrivate.h"
#include "data/mdlKeyTable.h"
#include "data/mdlMeetMap.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace
{

QString MakeMeeting(const QTemporaryDir& dir)
{
    const QString path = dir.path() + QStringLiteral("/bench.QMF");
    vt::gSysPath.ErrLog = dir.path() + QStringLiteral("/System.elg"); // closing writes a trace
    QFile::copy(QStringLiteral(VT_BUILD_SYSRES) + QStringLiteral("/SysData/MeetVote.mdb"), path);
    QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::WriteOwner);
    vt::sPath = path;
    vt::OpenADOConn();
    // Every seventh cell an aisle: 3,085 seats, 3,000 of them taken.
    vt::IniArySeatMap(60, 60);
    int16_t seat = 0;
    for (int r = 1; r <= 60; ++r) {
        for (int c = 1; c <= 60; ++c) {
            vt::SeatType& s = vt::gtSeatMap(r, c);
            s.iRowNo = static_cast<int16_t>(r);
            s.iColNo = static_cast<int16_t>(c);
            if ((r * 60 + c) % 7 == 0) {
                s.lSeatState = vt::ssAisle;
                continue;
            }
            s.iSeatNo = ++seat;
            s.iKeyNo = seat;
            s.iBaseNo = 1;
        }
    }
    vt::gAdoConn->execute(QStringLiteral("Insert Into T_ZX(zx_par) Values(?)"), {vt::LetSeatMap()});
    vt::SqliteDb::Transaction tx(*vt::gAdoConn);
    auto st = vt::gAdoConn->prepare(QStringLiteral(
        "Insert Into T_RY(ry_no, ry_name, ry_seat, ry_ic, ry_unit, ry_group) Values(?, ?, ?, ?, ?, ?)"));
    for (int i = 1; i <= 3000; ++i) {
        st.reset();
        st.bindAll({QString::number(i), QStringLiteral("代表%1").arg(i), i, i, QStringLiteral("某某单位"),
                    QStringLiteral("第%1代表团").arg(i % 30)});
        st.exec();
    }
    tx.commit();
    vt::CloseADOConn(QStringLiteral("bench"));
    return path;
}

// Opens a meeting of 3,000 delegates as the program does; with checkFirst, as
// the operator's 打开 does it: the file is checked to be a sound meeting file
// of ours before it replaces the open one.
void OpenMeeting3000(benchmark::State& state, bool checkFirst)
{
    QTemporaryDir dir;
    const QString path = MakeMeeting(dir);
    for (auto _ : state) {
        if (checkFirst && !vt::IsMeetFile(path))
            state.SkipWithError("refused");
        vt::OpenADOConn();
        vt::IniFieldMaxLen();
        vt::LoadMeetInfo();
        vt::LoadSeatMap();
        QStringList tags;
        vt::GetSeatScanID(tags);
        vt::IniKeyTable(tags);
        vt::CloseADOConn(QStringLiteral("bench"));
    }
    if (vt::giVoteManCount != 3000 || vt::giKeyCount < 3000)
        state.SkipWithError("meeting not loaded");
}

void BM_OpenMeeting3000(benchmark::State& state)
{
    OpenMeeting3000(state, false);
}
BENCHMARK(BM_OpenMeeting3000)->Unit(benchmark::kMillisecond);

void BM_CheckAndOpenMeeting3000(benchmark::State& state)
{
    OpenMeeting3000(state, true);
}
BENCHMARK(BM_CheckAndOpenMeeting3000)->Unit(benchmark::kMillisecond);

} // namespace
