#pragma once
// The texts that describe a counted item: the tallies (stored in ya_result),
// the count table (the readable result text), and the result pages the
// display screens show, cut from the option table.
// (Part of the counting module; reports carry the "mdlVote_" location.)
#include "core/mdlString.h"

#include <QString>
#include <QStringList>
#include <cstdint>

namespace vt {

// The page built by the last GetShowItemResult.
inline QString gsPageNames;  // escaped "|" list
inline QString gsPageColors; // plain "," lists
inline QString gsPageCounts;
inline QString gsPagePercents;
inline QString gsPageText; // the aligned text block
inline QString gsPageGrid; // array text of the grid table, or ""

// The result counted last was refused by the meeting file and is not stored
// (yet): every result page and result line says so, never showing it as the
// stored result.
inline bool gbResultUnstored = false;
// The words that say so.
QString UnstoredResultMark();

// Builds the tallies and the count table from one count per option row, and
// fills the counts and percentages into the option table. False, both texts
// empty, when the table is empty or the counts do not fit it.
bool GetDBVoteResult(const QStringList& counts, QString& tallies, QString& table);
// The same for a batch vote: counts by (sub-item row, option 0..9). Each
// sub-item is judged by the batch pass rule when the batch shows its result.
bool GetDBVoteResult(const TextArray& counts, QString& tallies, QString& table);

// Builds page `page` (1..giPageCount) of the current item's result into the
// page texts; false, nothing changed, for a page outside that range.
bool GetShowItemResult(int16_t page);

// giCountWidth := the digits of the larger of the expected attendance and the
// present count.
void SetCountWidth();

} // namespace vt
