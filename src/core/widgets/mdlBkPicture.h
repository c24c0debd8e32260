#pragma once
// Background and capture pictures of the display screens. A widget's
// "picture" is the pixmap its background is filled with (the Window brush of
// its palette, auto-filled), or one loaded from a file, which is drawn once
// from the top-left corner; drawing over it stays the widget's own business.
#include <QColor>
#include <QPixmap>
#include <QString>

class QWidget;

namespace vt {

// The widget's background picture (null when it has none), also one loaded
// from a file, and its setter; a null pixmap removes the picture and leaves
// the back colour.
QPixmap BoxPicture(const QWidget* box);
void SetBoxPicture(QWidget* box, const QPixmap& picture);
QColor BoxBackColor(const QWidget* box);

// Gives the box, as its picture, what its container draws under it (the
// container's own drawing, without its child controls), so the box looks
// transparent. A null container means the box's parent.
void PaintBKPicture(QWidget* container, QWidget* box);
// The same from the container's picture, or its back colour when it has none.
void PaintBKPicture2(QWidget* container, QWidget* box);
// Makes the source's picture the target's picture at the target's size.
void StretchBackPicture(QWidget* target, const QWidget* source);
// mode 0: a plain background of the colour given as decimal text (red in the
// low byte); mode 1: the picture file stretched over the target (a missing
// file changes nothing). Other modes do nothing.
void SetBackground(QWidget* target, int mode, const QString& value);
// Loads a picture file into a control (label, button or plain widget). A
// label or plain widget shows it once, at its own size, from its top-left
// corner; the rest keeps the back colour. A missing file clears the picture
// when blank is set. True when a picture (or the empty one) was set.
bool LoadPictureToCtl(const QString& file, QWidget* control, bool blank);
// Makes LoadPictureToCtl the loader of the system pictures (LoadSysPicture),
// which the settings layer cannot reach on its own.
void InstallPictureLoader();
// Copies the form's current look into the box (sized like the form) as its
// picture and, when file is not empty, saves it there as a bitmap. False
// when the file could not be written.
bool CaptureFormPicture(QWidget* form, QWidget* box, const QString& file);
// Draws the source's whole look scaled onto the whole destination, smoothed.
void StretchCopyPicture(const QWidget* source, QWidget* destination);

} // namespace vt
