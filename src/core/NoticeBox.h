#pragma once
// A notice: a box with only 确定 that keeps no window from being used and
// takes no focus, for what a peer tells at a moment of its choosing, which
// must never stand between the operator and the console. The widget layer
// installs the real one; without it a notice is a plain MsgBox (the tests'
// recorder answers it at once).
#include "core/MsgBox.h"

#include <functional>

namespace vt {

// Shows a notice and returns at once; closed() is called once it is gone.
using NoticeHandler = std::function<void(const MsgBoxRequest&, std::function<void()> closed)>;

// Returns at once; closed() is called when the box is gone. An empty title takes the program title.
void NoticeBox(const QString& text, int style, const QString& title, std::function<void()> closed = {});

// Installs a handler and returns the previous one.
NoticeHandler SetNoticeHandler(NoticeHandler handler);

} // namespace vt
