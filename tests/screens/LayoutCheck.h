#pragma once
// What can be told about a window's layout without knowing the window: where
// it stands with a desktop's frame round it, and which of the controls it
// shows are cut by their container, too small for their text or lying over
// a neighbour.
#include <QRect>
#include <QSize>
#include <QStringList>

class QWidget;

namespace vt::test {

// The frame a desktop puts round a window: a title bar of 30 pixels and
// borders of 4. A designed window size counts this frame in.
inline constexpr int kTitleBar = 30;
inline constexpr int kBorder = 4;
inline QSize WithFrame(QSize client) { return client + QSize(2 * kBorder, kTitleBar + kBorder); }
// Room left on a screen for a task bar or a top panel.
inline constexpr int kPanel = 32;

// The controls of the window that are cut, clipped or covered, each as
// "name: what".
QStringList LayoutFaults(QWidget* window);

} // namespace vt::test
