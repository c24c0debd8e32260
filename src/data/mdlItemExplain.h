#pragma once
// Two text producers of the agenda model: the explanation of the current
// item's parameters that the agenda editor and the operator console show,
// and the random demo result the template designer previews a result screen
// with. (Part of the agenda model; reports carry the "mdlFlowEdit_" location.)
#include <QString>
#include <cstdint>

namespace vt {

// The demo result of the last successful GetRndItemResult, parallel to the
// page texts of a real result.
inline QString gsDemoNames;    // option names, escaped "|" list
inline QString gsDemoCounts;   // counts, plain "," list
inline QString gsDemoPercents; // percentage texts, plain "," list
inline QString gsDemoText;     // the result text block, or a batch vote's demo grid as an array text

// The explanation of gtFVYA and gtFlowPar, lines ending in CR LF; "" when the
// item's key set is missing or its keypad download data do not fit.
QString GetFlowParExplain();

// Fills the demo texts with random counts for an item type (0 vote, 1
// evaluation, 2 and 34 election, 30 batch vote, 99 sign-in). False, the
// texts unchanged, for another type, a missing key set, or after an error.
bool GetRndItemResult(int16_t style, int16_t keySet, int16_t showStyle, bool showPercent,
                      int16_t itemsPerPage);

} // namespace vt
