// Opening a meeting of 3,000 delegates in a 60 × 60 hall: parameters, seat
// map, delegates with their key tags, and the keypad table of a sign-in;
// then the same with the check that comes first when the operator opens it;
// then 打开 of a meeting file of about 50 MB left with its log beside it;
// then 打开 of a small meeting with a log of 3 GB beside it that holds
// nothing (a hole on disk), against the same meeting without a log.
#include "core/SysPar.h"
#include "data/mdlDb.h"
#include "data/mdlDbPrivate.h"
#include "data/mdlKeyTable.h"
#include "data/mdlMeetMap.h"
#include "shell/mdlMeetFile.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <atomic>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace
{

QString MakeMeeting(const QTemporaryDir& dir, int delegates = 3000)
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
    for (int i = 1; i <= delegates; ++i) {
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

// The meeting of 3,000 delegates grown to about 50 MB by the named answers of
// many items, then left as a crash leaves it: the last change in the log
// beside the file. The file and its log are kept under other names, so every
// opening starts from the same crash.
QString MakeLargeMeetingWithLog(const QTemporaryDir& dir, QString* kept)
{
    const QString path = MakeMeeting(dir);
    {
        vt::SqliteDb db;
        db.open(path, vt::SqliteDb::Mode::Meeting);
        vt::SqliteDb::Transaction tx(db);
        auto st = db.prepare(
            QStringLiteral("Insert Into T_AJ(ya_id, ry_id, aj_key, aj_time) Values(?, ?, ?, ?)"));
        // About 230 bytes a row with its index entry.
        for (int i = 0; i < 230000; ++i) {
            st.reset();
            st.bindAll({i / 3000 + 1, i % 3000 + 1, QString(180, QLatin1Char('A' + i % 26)),
                        QStringLiteral("2026-03-01  09:30:00")});
            st.exec();
        }
        tx.commit();
    }
    *kept = dir.path() + QStringLiteral("/kept.QMF");
    vt::SqliteDb db;
    db.open(path, vt::SqliteDb::Mode::Meeting);
    db.execute(QStringLiteral("Update T_HY Set hy_name='崩溃前的会议'"));
    // What the disk holds now, with the connection open, is what a crash leaves.
    QFile::copy(path, *kept);
    QFile::copy(path + QStringLiteral("-wal"), *kept + QStringLiteral("-wal"));
    return path;
}

void BM_OpenMeeting50MBWithLog(benchmark::State& state)
{
    QTemporaryDir dir;
    vt::gSysPath.Temp = dir.path() + QStringLiteral("/Temp/");
    vt::gSysPath.MeetFile = dir.path() + QStringLiteral("/");
    vt::gSysPath.VoteIni = dir.path() + QStringLiteral("/Vote.ini");
    QDir().mkpath(vt::gSysPath.Temp);
    QString kept;
    const QString path = MakeLargeMeetingWithLog(dir, &kept);
    if (QFileInfo(kept).size() < 45 * 1024 * 1024 || !QFileInfo::exists(kept + QStringLiteral("-wal")))
        state.SkipWithError("no large meeting with a log");
    for (auto _ : state) {
        state.PauseTiming();
        vt::CloseADOConn(QStringLiteral("bench"));
        for (const char* suffix : {"", "-wal", "-shm", "-journal"})
            QFile::remove(path + QLatin1String(suffix));
        QFile::copy(kept, path);
        QFile::copy(kept + QStringLiteral("-wal"), path + QStringLiteral("-wal"));
        state.ResumeTiming();
        if (!vt::OpenMeetFile(path, false, vt::moOpen))
            state.SkipWithError("refused");
    }
    vt::CloseADOConn(QStringLiteral("bench"));
    if (vt::gtMeetInfo.hy_name != QStringLiteral("崩溃前的会议"))
        state.SkipWithError("the log was not taken in");
}
BENCHMARK(BM_OpenMeeting50MBWithLog)->Unit(benchmark::kMillisecond)->Iterations(5);

// Bytes this process has read and written (rchar, wchar), as the kernel counts them.
std::pair<qint64, qint64> IoBytes()
{
    QFile io(QStringLiteral("/proc/self/io"));
    qint64 read = 0, written = 0;
    if (io.open(QIODevice::ReadOnly))
        for (const QByteArray& line : io.readAll().split('\n')) {
            if (line.startsWith("rchar:"))
                read = line.mid(6).trimmed().toLongLong();
            else if (line.startsWith("wchar:"))
                written = line.mid(6).trimmed().toLongLong();
        }
    return {read, written};
}

// The bytes the files of a folder take on disk.
qint64 UsedBytes(const QString& folder)
{
    qint64 used = 0;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        struct stat st {};
        if (::lstat(QFile::encodeName(it.next()).constData(), &st) == 0)
            used += qint64(st.st_blocks) * 512;
    }
    return used;
}

// 打开 of a meeting of 400 delegates in write-ahead-log mode, with or without
// a log of 3 GB beside it that is all hole: SQLite takes nothing from it. The
// counters give what the opening read and wrote, and the most the Temp folder
// held at any moment (sampled while it opens).
void OpenSmallMeeting(benchmark::State& state, bool sparseLog)
{
    QTemporaryDir dir;
    vt::gSysPath.Temp = dir.path() + QStringLiteral("/Temp/");
    vt::gSysPath.MeetFile = dir.path() + QStringLiteral("/");
    vt::gSysPath.VoteIni = dir.path() + QStringLiteral("/Vote.ini");
    QDir().mkpath(vt::gSysPath.Temp);
    const QString path = MakeMeeting(dir, 400);
    const QString kept = dir.path() + QStringLiteral("/kept.QMF");
    {
        vt::SqliteDb db; // in write-ahead-log mode from then on, as every meeting file
        db.open(path, vt::SqliteDb::Mode::Meeting);
    }
    QFile::copy(path, kept);
    std::atomic<bool> opening{false}, done{false};
    std::atomic<qint64> peak{0};
    std::thread sampler([&] {
        while (!done) {
            if (opening)
                peak = std::max<qint64>(peak, UsedBytes(vt::gSysPath.Temp));
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    qint64 read = 0, written = 0;
    for (auto _ : state) {
        state.PauseTiming();
        vt::CloseADOConn(QStringLiteral("bench"));
        for (const char* suffix : {"", "-wal", "-shm", "-journal"})
            QFile::remove(path + QLatin1String(suffix));
        QFile::copy(kept, path);
        if (sparseLog) {
            QFile log(path + QStringLiteral("-wal"));
            log.open(QIODevice::WriteOnly);
            log.resize(qint64(3) << 30);
        }
        const auto before = IoBytes();
        opening = true;
        state.ResumeTiming();
        if (!vt::OpenMeetFile(path, false, vt::moOpen))
            state.SkipWithError("refused");
        state.PauseTiming();
        opening = false;
        const auto after = IoBytes();
        read += after.first - before.first;
        written += after.second - before.second;
        state.ResumeTiming();
    }
    done = true;
    sampler.join();
    vt::CloseADOConn(QStringLiteral("bench"));
    if (vt::giVoteManCount != 400)
        state.SkipWithError("meeting not loaded");
    state.counters["read_MB"] = benchmark::Counter(double(read) / 1e6, benchmark::Counter::kAvgIterations);
    state.counters["written_MB"] = benchmark::Counter(double(written) / 1e6, benchmark::Counter::kAvgIterations);
    state.counters["temp_peak_MB"] = double(peak) / 1e6;
}

void BM_OpenSmallMeeting(benchmark::State& state)
{
    OpenSmallMeeting(state, false);
}
BENCHMARK(BM_OpenSmallMeeting)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_OpenSmallMeetingBeside3GBLog(benchmark::State& state)
{
    OpenSmallMeeting(state, true);
}
BENCHMARK(BM_OpenSmallMeetingBeside3GBLog)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace
