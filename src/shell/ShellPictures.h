#pragma once
// The pictures of the login screen and the main window, drawn at run time:
// title band, command panels, the large buttons and the toolbar images; and
// the lines of the etched separators of the shell's dialogs.
#include <QIcon>
#include <QPixmap>
#include <QSize>
#include <QString>

class QColor;
class QFrame;
class QRect;
class QWidget;

namespace vt
{

// The title band; the neutral one carries the program title only.
QPixmap TitlePicture(QSize size, bool neutral);
// A command panel with its caption at the left.
QPixmap PanelPicture(QSize size, const QString& caption);
// A large command button: its caption under a round mark; the disabled
// picture is the same in greys.
QIcon MenuButtonIcon(QSize size, const QString& caption, int colourIndex);
// Toolbar image 1 to 8 (32 by 32).
QIcon ToolbarImage(int image);
// The bottom band of the main window and the version panel's picture.
QPixmap BandPicture(QSize size);
// One line of an etched separator (a white line under a grey one), named as
// the control it stands for.
QFrame* EtchedLine(QWidget* parent, const QString& name, const QColor& colour, const QRect& geometry);

} // namespace vt
