#pragma once
// The agenda as the agenda editor writes it: one item's row saved, a voted
// item's result and named answers cleared, an item deleted with its answers
// and the agenda renumbered; and the live console's store of a count. Each
// runs as one transaction.
#include "data/mdlFlowPar.h"
#include "data/mdlVoteKey.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace vt {

// Writes the item's T_YA row (every field but ya_id and ya_date); a new item
// (addNew, or a row that no longer exists) gets a new row with ya_state 0 and
// an empty ya_result. ya_id is read back into the item. False, reported under
// "frmFlowEdit_SaveRecord", when it could not be written.
bool SaveYaItem(YaType& item, bool addNew);
// Deletes the item's named answers and empties its state, result and date in
// one transaction; on any failure the item stays voted.
bool ClearYaResult(int32_t yaId);
// Stores an item's count: state, result and date, and for a named item the
// keypads' answers it was counted from (NamedAnswersNow; null for an anonymous
// item), in one transaction; on any failure nothing of it is stored.
bool SaveYaResult(int32_t yaId, int16_t state, const QString& result, const QString& date,
                  const std::vector<NamedAnswer>* named, const QString& where);
// How many named answers (T_AJ rows) the item has in the meeting file;
// nullopt when the file cannot be read.
std::optional<int> NamedAnswerCount(int32_t yaId);
// Stores a result received for an item in place of the one it holds and
// deletes the named answers, which belong to the result replaced, in one
// transaction; on any failure the item keeps both.
bool ReplaceYaResult(int32_t yaId, int16_t state, const QString& result, const QString& date,
                     const QString& where);
// Deletes the item and its named answers and renumbers ya_no 1..n, all in one
// transaction; on any failure the agenda stays as it was.
bool DeleteYaItem(int32_t yaId);
// A named item (ya_rule 1) of the open meeting that holds a result
// (ya_state above 0) but not one named answer: its answers never came.
struct ResultWithoutAnswers {
    int32_t ya_id = 0;
    int16_t ya_no = 0;
    QString ya_name;
};
// Every such item, by ya_no; none when no meeting is open or it cannot be read.
std::vector<ResultWithoutAnswers> NamedResultsWithoutAnswers();
// Swaps the agenda numbers of two items; True only when both exist with
// different numbers and were swapped.
bool SwapYaOrder(int32_t id1, int32_t id2);

} // namespace vt
