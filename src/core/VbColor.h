#pragma once
// Colours are stored as 32-bit RGB values with red in the low byte.
#include <QColor>
#include <cstdint>

namespace vt {

inline QColor FromVbColor(int32_t c)
{
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

inline int32_t ToVbColor(const QColor& c)
{
    return int32_t(c.red()) | (int32_t(c.green()) << 8) | (int32_t(c.blue()) << 16);
}

} // namespace vt
