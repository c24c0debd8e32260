#pragma once
// Picture files and rich-text rendering: a picture in memory written in the
// format its file name's extension names, and a rich-text document drawn
// into a surface at a rectangle given in twips.
#include <QImage>
#include <QString>

class QPainter;
class QPaintDevice;
class QTextDocument;

namespace vt
{

// Writes picture to fileName by its lower-case extension: ".jpg" (JPEG at
// quality), ".png", ".gif", ".tiff" (compression and colour depth as the
// caller gives them: compression 2 is LZW, anything else none) and ".bmp".
// Returns false, with the reason set as the last error, for an extension
// outside that list, an empty picture or a failed write; the file is written
// to a temporary name and renamed, so a failure leaves no partial file and
// an older file of the same name intact.
bool SavePicToFile(const QImage& picture, const QString& fileName, quint8 quality, qint32 colourDepth = 24,
                   qint32 compression = 6);

// Draws the whole document into the painter's device at x, y, width, height
// (twips of the device), wrapped to the width; only the lines that fit whole
// in the height are drawn. The document itself is not changed.
void DrawRtfToObject(const QTextDocument& doc, QPainter& painter, int x, int y, int width, int height);
void DrawRtfToObject(const QTextDocument& doc, QPaintDevice& target, int x, int y, int width, int height);

} // namespace vt
