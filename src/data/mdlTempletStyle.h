#pragma once
// The display template of the current item with the item's own title and
// description styles merged in, and the style part of element texts. An
// element text is the 11 fields of a text element joined with "," (left, top,
// width, height, then the style: font name, size, bold, italic, fore colour,
// back colour, alignment).
#include <QString>
#include <QStringList>

namespace vt {

// Turns the four texts of GetCurFlowPar (type, key set, ya_layoutpar,
// ya_showpar), or the single text "99" of the sign-in screen, into the six
// texts of the template command: type, key set, the template's layout with
// elements 5 and 6 restyled from the item, the template's show parameters, the
// option names ("|" list) and the keep-no-key flag. The item's style is merged
// only into a 14-entry layout of a non-sign-in item given four texts whose own
// layout has exactly two entries; otherwise the template's layout is kept
// (and, but for the last condition, the key set is "0"). False, texts
// unchanged, for no texts or a type that is no 16-bit number.
bool GetYaTempletPar(QStringList& texts);

// The target element with its style fields taken from the source; "" unless
// both have exactly 11 fields.
QString ApplyTempletStyle(const QString& target, const QString& source);

// The 7 style fields of an 11-field element joined with ","; "" otherwise.
QString GetTempletStyle(const QString& element);

} // namespace vt
