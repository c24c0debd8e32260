// Counting a 3,000-keypad item at the end of a scan: a vote, and an election
// of 50 candidates shown by votes, each with percentages.
#include "core/SysPar.h"
#include "core/mdlShowPar.h"
#include "core/mdlString.h"
#include "data/mdlDbPrivate.h"
#include "data/mdlFlowPar.h"
#include "data/mdlKeyTable.h"
#include "data/mdlScanKey.h"
#include "data/mdlVote.h"
#include "data/mdlVoteItem.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int kKeypads = 3000;
constexpr int kCandidates = 50;

void Keypads(int cols)
{
    QStringList tags{QString()};
    for (int i = 1; i <= kKeypads; ++i)
        tags << QString::number(i);
    vt::IniKeyTable(tags);
    vt::ReDimRecvKey(cols);
    for (int i = 1; i <= kKeypads; ++i)
        vt::gtKey[i].bytState = vt::ksSigned;
    vt::gtMeetInfo = vt::MeetInfoType();
    vt::gtMeetInfo.hy_manproper = kKeypads;
    vt::gtMeetInfo.iPresentCount = kKeypads;
    vt::gVoteResult = vt::VoteResultType();
    vt::gVoteResult.iPresent = kKeypads;
    vt::gbFlowParOK = true;
    vt::gbShowPercent = true;
    vt::gSysPar.VotePercentDigits = 2;
}

void Count(benchmark::State& state)
{
    for (auto _ : state) {
        int16_t result = 0;
        QString text, tallies;
        vt::StatVoteResult(true, result, text, tallies);
        benchmark::DoNotOptimize(text);
    }
}

void BM_StatVoteResult_Vote(benchmark::State& state)
{
    Keypads(1);
    for (int i = 1; i <= kKeypads; ++i)
        vt::gsValidKey.at(i, 1) = QString::number(i % 4); // 0 means no answer
    vt::gtFVYA = vt::YaType();
    vt::gtFVYA.ya_style = 0;
    vt::gtFlowPar.VotePar = vt::VoteParType();
    vt::gtFlowPar.VotePar.iShowPass = 1;
    vt::gtFlowPar.VotePar.sngPassRate = 50;
    vt::IniVoteItem(0, QStringLiteral("未按//赞成//反对//弃权"), QStringLiteral("1//2//3//4"), 8, QString());
    vt::gScanType = vt::skVote;
    Count(state);
}
BENCHMARK(BM_StatVoteResult_Vote)->Unit(benchmark::kMicrosecond);

void Election50()
{
    Keypads(kCandidates);
    QStringList names, flags, colors;
    for (int c = 1; c <= kCandidates; ++c) {
        names << QStringLiteral("候选人%1").arg(c);
        flags << QStringLiteral("1");
        colors << QString::number(c * 1000);
    }
    // Keypad i chooses the candidates whose place shares a factor pattern
    // with it, so the counts differ and the order by votes has work to do.
    for (int i = 1; i <= kKeypads; ++i) {
        QString bits(kCandidates, QLatin1Char('0'));
        for (int c = 0; c < kCandidates; ++c) {
            if ((i * 31 + c * 17) % (c + 3) == 0)
                bits[c] = QLatin1Char('1');
        }
        vt::gsValidKey.at(i, 1) = bits;
    }
    vt::gtFVYA = vt::YaType();
    vt::gtFVYA.ya_style = 2;
    vt::gtFlowPar.ElectPar = vt::ElectParType();
    vt::gtFlowPar.ElectPar.iSortMode = 1;
    vt::gtFlowPar.ElectPar.iVoteBase = 1;
    QStringList flash{QStringLiteral("5"), vt::JoinEsc(names, QLatin1Char('/')),
                      vt::JoinEsc(flags, QLatin1Char('/')), QStringLiteral("0"), QStringLiteral("0")};
    vt::IniVoteItem(2, QString(), vt::JoinEsc(colors, QLatin1Char('/')), 10,
                    vt::JoinEsc(flash, QLatin1Char('|')));
    vt::gScanType = vt::skElection;
}

void BM_StatVoteResult_Election50(benchmark::State& state)
{
    Election50();
    Count(state);
}
BENCHMARK(BM_StatVoteResult_Election50)->Unit(benchmark::kMicrosecond);

// The same count during a live scan: between two counts one keypad in a
// hundred sends a new choice.
void BM_StatVoteResult_Election50_30Pressed(benchmark::State& state)
{
    Election50();
    vt::gbFirstPress = false;
    const QString choices[] = {QString(kCandidates, QLatin1Char('1')), QString(kCandidates, QLatin1Char('0'))};
    int round = 0;
    for (auto _ : state) {
        ++round;
        for (int i = round % 100 + 1; i <= kKeypads; i += 100)
            vt::ApplyKeyPress(QString::number(i), choices[round % 2]);
        int16_t result = 0;
        QString text, tallies;
        vt::StatVoteResult(true, result, text, tallies);
        benchmark::DoNotOptimize(text);
    }
}
BENCHMARK(BM_StatVoteResult_Election50_30Pressed)->Unit(benchmark::kMicrosecond);

} // namespace

namespace {

// The write-back of the counted answers into the keypad table, the last step
// of a live count, alone for the election above.
void BM_SyncManRecvKey_Election50(benchmark::State& state)
{
    Keypads(kCandidates);
    for (int i = 1; i <= kKeypads; ++i)
        vt::gsValidKey.at(i, 1) = QString(kCandidates, QLatin1Char('1'));
    for (auto _ : state)
        vt::SyncManRecvKey(true);
}
BENCHMARK(BM_SyncManRecvKey_Election50)->Unit(benchmark::kMicrosecond);

} // namespace
