#pragma once
// Whole numbers read from the fields of stored list texts: the leading numeric
// part rounded half to even. A value outside the field's range is an overflow
// the caller reports, never a silently wrapped number.
#include "core/GeneralHelpers.h"
#include "core/mdlIniFile.h"

#include <QString>
#include <cstdint>

namespace vt
{

inline bool ReadWholeField(const QString& text, int16_t& out)
{
    const auto v = RoundInt16(LeadingNumber(text));
    if (v)
        out = *v;
    return v.has_value();
}

inline bool ReadWholeField(const QString& text, int32_t& out)
{
    const auto v = RoundInt32(LeadingNumber(text));
    if (v)
        out = *v;
    return v.has_value();
}

// The error number and text an overflow is reported with.
inline constexpr int kOverflowError = 6;
inline QString OverflowText()
{
    return QStringLiteral("溢出");
}

} // namespace vt
