#pragma once
// Controls of the template dialogs are placed by their designed twips.
#include "core/Twips.h"

#include <QRect>

namespace vt {

inline QRect TwipsRect(int left, int top, int width, int height)
{
    return QRect(TwipsToPx(left), TwipsToPx(top), TwipsToPx(width), TwipsToPx(height));
}

} // namespace vt
