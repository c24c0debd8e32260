#pragma once
// Tallies: the effective answers of the keypads (gsValidKey), or a stored
// tally text, turned into count arrays of decimal texts. One-dimensional
// arrays hold positions 0..count; a batch vote's array is (sub-item, option).
// (Part of the answer module; reports carry the "mdlScanKey_" location.)
#include "core/mdlString.h"

#include <QString>
#include <QStringList>
#include <cstdint>

namespace vt
{

// Votes and evaluations: counts(v) for each answer 1 <= v <= count; any other
// answer counts under noKey when that lies in 0..count, else nowhere.
void GetAryVoteKey(int count, int noKey, QStringList& counts);
// Elections: counts(p) for each keypad whose answer has "1" at position p + 1.
void GetAryVoteElection(int count, QStringList& counts);
// List elections: the caller's array is sized to the option table (candidates,
// then write-in names); it is recreated with the candidates' votes and each
// write-in name's votes at that name's row.
void GetAryMulAppoint(QStringList& counts);
// Batch votes: counts(s, v) for each sub-item s and answer 1 <= v <= options;
// other answers under noKey when that lies in 0..options.
void GetAryMulEvaluat(int items, int options, TextArray& counts, int noKey);
// Grading: per item the (trimmed) sum or average of the scores, formatted to
// the decimals.
void GetAryMulGrade(int average, int trim, int decimals, int items, QStringList& results, int countAll);
// A stored tally text into a count array: kinds 30 and 31 (batch votes) into a
// two-dimensional array the caller sized, kind 34 (list election) recreated to
// the stored counts, other kinds only when the number of counts fits.
void GetDBAryVoteKey(int kind, const QString& text, QStringList& counts);
void GetDBAryVoteKey(int kind, const QString& text, TextArray& counts);

} // namespace vt
