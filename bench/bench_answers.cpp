// Answers of a 3,000-keypad item: taking in the keypad events (every keypad
// pressing twice), and storing the named answers against a plain SQLite delete
// and insert of the same rows in one transaction on a file set up the same way.
#include "core/SysPar.h"
#include "data/mdlDb.h"
#include "data/mdlDbPrivate.h"
#include "data/mdlFlowPar.h"
#include "data/mdlKeyTable.h"
#include "data/mdlMeetMap.h"
#include "data/mdlScanKey.h"
#include "data/mdlVoteKey.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

namespace
{

constexpr int kKeypads = 3000;

// Keypads with key tags that are not their positions, so a look-up by tag
// cannot shortcut to the index.
QStringList KeyTags()
{
    QStringList tags{QString()};
    for (int i = 1; i <= kKeypads; ++i)
        tags << QString::number(100000 + (i * 7919) % 900000);
    return tags;
}

void BM_AnswerIntake(benchmark::State& state)
{
    const QStringList tags = KeyTags();
    vt::gtMeetInfo = vt::MeetInfoType();
    vt::IniKeyTable(tags);
    vt::ReDimRecvKey(1);
    vt::gScanType = vt::skVote;
    vt::gbFirstPress = false;
    const QString first = QStringLiteral("1,1"), second = QStringLiteral("1,2");
    for (auto _ : state) {
        for (int i = 1; i <= kKeypads; ++i)
            vt::ApplyKeyPress(tags[i], first);
        for (int i = kKeypads; i >= 1; --i)
            vt::ApplyKeyPress(tags[i], second);
    }
    state.SetItemsProcessed(state.iterations() * kKeypads * 2);
}
BENCHMARK(BM_AnswerIntake)->Unit(benchmark::kMicrosecond);

QString CopyTemplate(const QTemporaryDir& dir, const QString& name)
{
    const QString path = dir.path() + QLatin1Char('/') + name;
    QFile::copy(QStringLiteral(VT_BUILD_SYSRES) + QStringLiteral("/SysData/MeetVote.mdb"), path);
    QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::WriteOwner);
    return path;
}

// A 60 x 50 hall, one delegate per seat, every keypad with an answer.
void SetUpNamedItem(const QTemporaryDir& dir)
{
    vt::gSysPath.ErrLog = dir.path() + QStringLiteral("/System.elg");
    vt::sPath = CopyTemplate(dir, QStringLiteral("bench.QMF"));
    vt::OpenADOConn();
    vt::gSysPar.seatshowkeytag = 0;
    vt::IniArySeatMap(60, 50);
    int16_t seat = 0;
    for (int r = 1; r <= 60; ++r) {
        for (int c = 1; c <= 50; ++c) {
            vt::SeatType& s = vt::gtSeatMap(r, c);
            s.iSeatNo = ++seat;
            s.iKeyNo = static_cast<int16_t>(seat + 1000);
        }
    }
    vt::gtVoteMan.assign(kKeypads + 1, vt::VoteManType{});
    for (int i = 1; i <= kKeypads; ++i) {
        vt::gtVoteMan[i].ry_id = i;
        vt::gtVoteMan[i].ry_seat = static_cast<int16_t>(i);
    }
    vt::giVoteManCount = kKeypads;
    vt::gtMeetInfo = vt::MeetInfoType();
    QStringList tags;
    vt::GetSeatScanID(tags);
    vt::IniKeyTable(tags);
    for (int i = 1; i <= kKeypads; ++i) {
        vt::gtKey[i].sKeyValue = QStringLiteral("|%1").arg(i % 3 + 1);
        vt::gtKey[i].sKeyTime = QStringLiteral("2026-12-12  10:00:00");
    }
}

void BM_SaveVoteKey(benchmark::State& state)
{
    QTemporaryDir dir;
    SetUpNamedItem(dir);
    for (auto _ : state) {
        if (!vt::SaveVoteKey(1, 0))
            state.SkipWithError("SaveVoteKey failed");
    }
    state.SetItemsProcessed(state.iterations() * kKeypads);
    vt::CloseADOConn(QStringLiteral("bench"));
}
BENCHMARK(BM_SaveVoteKey)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same work with the bare SQLite interface: in one timed transaction the
// item's rows are deleted and inserted again by one prepared insert, on a
// meeting file with the same journal and sync settings.
void BM_PlainSqliteInsert(benchmark::State& state)
{
    QTemporaryDir dir;
    SetUpNamedItem(dir);
    const QByteArray path = CopyTemplate(dir, QStringLiteral("plain.QMF")).toUtf8();
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;", nullptr, nullptr, nullptr);
    std::vector<QByteArray> keys, times;
    for (int i = 1; i <= kKeypads; ++i) {
        keys.push_back(vt::gtKey[i].sKeyValue.toUtf8());
        times.push_back(vt::gtKey[i].sKeyTime.toUtf8());
    }
    sqlite3_stmt* del = nullptr;
    sqlite3_prepare_v2(db, "Delete From T_AJ Where ya_id=?", -1, &del, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "Insert Into T_AJ(ya_id, ry_id, aj_key, aj_time) Values(?,?,?,?)", -1, &st,
                       nullptr);
    for (auto _ : state) {
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_bind_int(del, 1, 1);
        sqlite3_step(del);
        sqlite3_reset(del);
        for (int i = 0; i < kKeypads; ++i) {
            sqlite3_bind_int(st, 1, 1);
            sqlite3_bind_int(st, 2, i + 1);
            sqlite3_bind_text(st, 3, keys[i].constData(), int(keys[i].size()), SQLITE_STATIC);
            sqlite3_bind_text(st, 4, times[i].constData(), int(times[i].size()), SQLITE_STATIC);
            sqlite3_step(st);
            sqlite3_reset(st);
        }
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
    state.SetItemsProcessed(state.iterations() * kKeypads);
    sqlite3_finalize(del);
    sqlite3_finalize(st);
    sqlite3_close(db);
    vt::CloseADOConn(QStringLiteral("bench"));
}
BENCHMARK(BM_PlainSqliteInsert)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
