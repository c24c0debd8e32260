#pragma once
// Number texts as the input controls read and write them.
#include <QString>

namespace vt::NumberText {

// Exactly `digits` decimals, half away from zero, "-" for negatives, no
// grouping, "." as the separator, a digit before the point.
QString Format(double v, int digits);

// Blanks at either end aside: an optional sign, then digits with at most one
// point and at least one digit ("12.", ".5", "-3"; not "", "-", ".").
bool IsNumeric(const QString& s);

// The leading numeric part of a text with blanks ignored; 0 when it has none.
// A decimal exponent ("1e3") is part of the number.
double Leading(const QString& s);

} // namespace vt::NumberText
