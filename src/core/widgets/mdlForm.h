#pragma once
// Placing screens on one or two monitors and acting on the set of loaded
// screens. Sizes the system stores are twips; they meet pixels only here.
#include "core/ScreenPlacement.h"

#include <QList>
#include <QSize>
#include <QString>
#include <cstdint>
#include <functional>

class QWidget;

namespace vt {

// The loaded screens, oldest first. A screen joins when it loads (its
// instance() helper calls FormLoaded) and leaves when it is destroyed; other
// named top-level windows join when first seen.
void FormLoaded(QWidget* form);
QList<QWidget*> LoadedForms();

// The monitors as placement sees them, read afresh from the platform.
MonitorSet CurrentMonitors();
// Puts a fixed set of monitors in place of the platform's for placement and
// the screen checks (tests); an empty function restores the platform's.
// Returns the one it replaces.
using MonitorsProbe = std::function<MonitorSet()>;
MonitorsProbe SetMonitorsProbe(MonitorsProbe probe);

// A screen's designed size is its outer size, title bar and borders
// included; they took about this much of it. Placement assumes this frame
// for a framed window as long as the platform has not told the real one.
inline constexpr QSize kDesignFrame{8, 34};
// The inside of a framed window designed at that outer size.
QSize InsideOfDesign(int32_t widthTwips, int32_t heightTwips);
// The frame round a window: the platform's, or for a framed window not yet
// shown (whose frame the platform does not know) kDesignFrame.
QSize WindowFrame(const QWidget* form);

// Sizes and places a screen by mode (see PlaceMode); in dual-screen mode
// mode 5 puts the display screens on the second monitor. A screen other than
// the main window then takes the main window's icon.
void ResizeFrm(QWidget* form, int32_t mode);
// Mode 5 in dual-screen mode, else mode 0.
void ResizeFrmDefault(QWidget* form);

// The primary monitor's size in twips.
void GetScreenSize(int32_t& width, int32_t& height);
// The second monitor's size in twips; the primary's with one monitor.
void GetSecondScreenSize(int32_t& width, int32_t& height);
bool IsScreenSquare();
// True when the primary monitor is narrower than width AND lower than height (pixels).
bool IsScreenSmaller(int32_t width, int32_t height);
bool IsMultiMonitor();

// Unloads (or hides) the loaded screens named in a "," list (inList) or not
// named in it (!inList), newest first. The device host is never touched.
void UnloadSpecifyFrom(const QString& list, bool inList, bool hide);
// Unloads every loaded screen, newest first; one that refuses to close is
// passed over (the program's end goes on).
void UnloadAllForms();
// Unloads every loaded screen but `keep` and the device host, newest first,
// each as it closes alone; false at the first that refuses to close (it and
// the ones loaded before it stay).
bool UnloadOtherForms(const QWidget* keep);

// What a screen writes without asking when it closes (a text page edited in
// the player, the column widths of a report, the seat captions chosen) is
// its keep. The screen sets it when it loads and runs it from its close
// through KeepForm; an end the program did not choose runs the keep of every
// loaded screen first (KeepAllForms), as one of its steps that keep data,
// before the databases close and without showing, hiding or closing
// anything. A keep runs once: the close after it keeps nothing again.
void SetFormKeep(QWidget* form, std::function<void()> keep);
// Runs the keep of `form` unless it has run; false when there was none to run.
bool KeepForm(QWidget* form);
// Runs the keep of every screen that still has one, the last loaded first;
// one that fails does not stop the others.
void KeepAllForms();

// A message box owned by the active screen; returns the button pressed.
int32_t ApiMsgBox(const QString& prompt, int32_t style, const QString& caption, QWidget* owner = nullptr);

// Drags a control or screen with the mouse: mode 0 (no button) sets the
// anchor, mode 1 (left button) moves the object by the distance from it.
// x and y are the mouse position in the object's own pixels.
void MoveCtlByMouse(QWidget* object, int mode, double x, double y);
// Lets the platform drag a screen that has no title bar.
void DragForm(QWidget* form);

// Background of a display screen's picture box: the colour text, or the
// picture file named relative to the vote pictures folder.
void LoadBackPicture(QWidget* target, bool picture, const QString& color, const QString& name);

} // namespace vt
