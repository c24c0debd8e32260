#pragma once
// State of the counting module: the current item's action name and the
// widths the result texts and keypad texts are laid out with.
#include <QString>
#include <cstdint>

namespace vt
{

// The short action name of the current item's type ("表决", "选举"...), set
// when an item is prepared.
inline QString gsActionName;
// Width of one keypad line in Chinese characters, by keypad model.
inline int16_t giKeyLineWidth = 7;
// Least width of a count in result text blocks: the digits of the larger of
// the expected attendance and the present count.
inline int16_t giCountWidth = 0;

} // namespace vt
