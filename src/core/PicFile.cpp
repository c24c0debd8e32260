/*
 * Writes a QImage in the format its file extension names, and draws a rich-text document into a
 * rectangle given in twips. SavePicToFile encodes the whole picture in memory: GIF goes through
 * EncodeGif (palette reduction plus giflib), the other formats through QImageWriter. The bytes
 * then go to SaveFileWhole, and every failure is reported through Fail as the last error.
 * DrawRtfToObject lays out a clone of the document on the target device, finds how far whole lines
 * fit in the height, and paints only those.
 */
#include "core/PicFile.h"

#include "core/mdlFile.h"
#include "core/mdlGeneralSub.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QImageWriter>
#include <QPainter>
#include <QSet>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <gif_lib.h>
#include <memory>

namespace vt
{

namespace
{

QImage WithDepth(const QImage& img, qint32 depth)
{
    // Depths 4 and 16 are written as 8-bit indexed and 24-bit RGB. Any depth outside the listed
    // cases leaves the picture's format as it is.
    switch (depth) {
    case 1:
        return img.convertToFormat(QImage::Format_Mono);
    case 4:
    case 8:
        return img.convertToFormat(QImage::Format_Indexed8);
    case 16:
    case 24:
        return img.convertToFormat(QImage::Format_RGB888);
    case 32:
        return img.convertToFormat(QImage::Format_ARGB32);
    default:
        return img;
    }
}

int GifWrite(GifFileType* gif, const GifByteType* data, int len)
{
    // This is the giflib output callback. UserData is the QByteArray passed to EGifOpen; every
    // byte is appended and the full length is reported back.
    auto* out = static_cast<QByteArray*>(gif->UserData);
    out->append(reinterpret_cast<const char*>(data), len);
    return len;
}

// Qt has no GIF writer: the picture is reduced to a palette of at most 256
// colours and written with giflib.
bool EncodeGif(const QImage& picture, QByteArray* out)
{
    // The GIF width and height fields are 16 bits wide, so larger pictures are refused before any
    // work is done.
    if (picture.width() > 0xFFFF || picture.height() > 0xFFFF)
        return false;
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
    // a picture of at most 256 colours keeps them exactly; others are dithered
    QSet<QRgb> seen;
    QList<QRgb> exact;
    // Scanning stops once 257 distinct colours have been seen. That is already enough to rule out
    // the exact palette, so the rest of the picture is never read.
    for (int y = 0; y < rgb.height() && exact.size() <= 256; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width() && exact.size() <= 256; ++x) {
            // Alpha is forced opaque, so colours that differ only in transparency count as one
            // palette entry.
            const QRgb c = line[x] | 0xFF000000u;
            if (!seen.contains(c)) {
                seen.insert(c);
                exact << c;
            }
        }
    }
    const QImage img =
        exact.size() <= 256
            ? rgb.convertToFormat(QImage::Format_Indexed8, exact, Qt::ThresholdDither)
            : rgb.convertToFormat(QImage::Format_Indexed8, Qt::DiffuseDither | Qt::PreferDither);
    const QList<QRgb> table = img.colorTable();
    if (table.isEmpty() || table.size() > 256)
        return false;
    // bits is the smallest exponent whose power of two covers the palette. For example, 5 colours
    // give bits 3 and a colour map of 8 entries.
    int bits = 1;
    while ((1 << bits) < table.size())
        ++bits;
    int err = 0;
    GifFileType* gif = EGifOpen(out, GifWrite, &err);
    if (!gif)
        return false;
    ColorMapObject* map = GifMakeMapObject(1 << bits, nullptr);
    bool ok = map != nullptr;
    if (ok) {
        // Map entries past the real palette are filled with black.
        for (int i = 0; i < (1 << bits); ++i) {
            const QRgb c = i < table.size() ? table[i] : qRgb(0, 0, 0);
            map->Colors[i] =
                GifColorType{static_cast<GifByteType>(qRed(c)), static_cast<GifByteType>(qGreen(c)),
                             static_cast<GifByteType>(qBlue(c))};
        }
        ok = EGifPutScreenDesc(gif, img.width(), img.height(), bits, 0, map) == GIF_OK &&
             EGifPutImageDesc(gif, 0, 0, img.width(), img.height(), false, nullptr) == GIF_OK;
        for (int y = 0; ok && y < img.height(); ++y)
            ok = EGifPutLine(gif, const_cast<GifPixelType*>(img.constScanLine(y)), img.width()) == GIF_OK;
        GifFreeMapObject(map);
    }
    // The GIF file is closed whatever happened before; a failed close also fails the whole encode.
    if (EGifCloseFile(gif, &err) != GIF_OK)
        ok = false;
    return ok;
}

bool Fail(const QString& why)
{
    // Every message carries code -1 and the name SavePicToFile, so a failed save leaves exactly
    // one last error naming its cause and file.
    SetLastError(-1, why, QStringLiteral("SavePicToFile"));
    return false;
}

} // namespace

bool SavePicToFile(const QImage& picture, const QString& fileName, quint8 quality, qint32 colourDepth,
                   qint32 compression)
{
    const QString ext = GetFileExetention(fileName);
    static const QStringList kKnown = {QStringLiteral("jpg"), QStringLiteral("png"), QStringLiteral("gif"),
                                       QStringLiteral("tiff"), QStringLiteral("bmp")};
    // Only the five listed extensions are accepted, and this check runs before the picture itself
    // is looked at.
    if (!kKnown.contains(ext))
        return Fail(QStringLiteral("不支持的图片格式：") + fileName);
    if (picture.isNull())
        return Fail(QStringLiteral("没有图片可保存：") + fileName);

    // Encoded whole in memory first: the file is written only as a whole.
    QByteArray data;
    if (ext == QLatin1String("gif")) {
        if (!EncodeGif(picture, &data))
            return Fail(QStringLiteral("图片写入失败：") + fileName);
    } else {
        QBuffer buffer(&data);
        buffer.open(QIODevice::WriteOnly);
        // Qt knows JPEG by the name "jpeg", so "jpg" is mapped to it; the other extensions are
        // already Qt format names.
        QImageWriter writer(&buffer, ext == QLatin1String("jpg") ? "jpeg" : ext.toLatin1());
        QImage img = picture;
        if (ext == QLatin1String("jpg")) {
            // quality is a quint8 (0..255) and is capped to Qt's 0..100 range; for example, 150 is
            // written as 100.
            writer.setQuality(std::min<int>(quality, 100));
        } else if (ext == QLatin1String("tiff")) {
            // Qt's TIFF writer takes 1 for LZW and 0 for none. Only compression 2 asks for LZW, so
            // the default of 6 writes uncompressed.
            writer.setCompression(compression == 2 ? 1 : 0);
            // Colour depth is applied only to TIFF; JPEG, PNG and BMP keep the picture's own
            // format.
            img = WithDepth(picture, colourDepth);
        }
        if (!writer.write(img))
            return Fail(writer.errorString() + QStringLiteral("：") + fileName);
    }
    QString why;
    if (!SaveFileWhole(fileName, data, &why))
        return Fail(why + QStringLiteral("：") + fileName);
    return true;
}

void DrawRtfToObject(const QTextDocument& doc, QPainter& painter, int x, int y, int width, int height)
{
    QPaintDevice* dev = painter.device();
    if (!dev || width <= 0 || height <= 0)
        return;
    // A twip is 1/1440 inch, so device dots per twip is dpi/1440. For example, at 96 dpi a width
    // of 1440 twips becomes 96 device pixels.
    const double px = dev->logicalDpiX() / 1440.0;
    const double py = dev->logicalDpiY() / 1440.0;
    const double w = width * px;
    const double h = height * py;

    // laid out on the target itself, as the rich text box measures on the
    // device it draws on; a copy keeps the caller's document untouched
    std::unique_ptr<QTextDocument> copy(doc.clone());
    copy->documentLayout()->setPaintDevice(dev);
    // With no margin, the text starts at the rectangle's corner and the wrap width is exactly w.
    copy->setDocumentMargin(0);
    copy->setTextWidth(w);

    double fit = 0; // bottom of the last line that fits whole
    // Lines are checked in order; the first line whose bottom passes the height (with 0.01 slack
    // for rounding) ends the search, even if later lines would be shorter.
    for (QTextBlock b = copy->begin(); b.isValid(); b = b.next()) {
        const QRectF br = copy->documentLayout()->blockBoundingRect(b);
        const QTextLayout* layout = b.layout();
        bool over = false;
        for (int i = 0; layout && i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            const double bottom = br.top() + line.y() + line.height();
            if (bottom > h + 0.01) {
                over = true;
                break;
            }
            fit = bottom;
        }
        if (over)
            break;
    }
    // Nothing is drawn when not even the first line fits, or when the document has no lines.
    if (fit <= 0)
        return;

    painter.save();
    painter.translate(x * px, y * py);
    // The clip ends at fit rather than at h, so the part-line below the last whole line is never
    // painted.
    const QRectF clip(0, 0, w, fit);
    painter.setClipRect(clip, Qt::IntersectClip);
    QAbstractTextDocumentLayout::PaintContext ctx;
    ctx.clip = clip;
    // Text that has no colour of its own is drawn black, whatever the painter's widget palette
    // says.
    ctx.palette.setColor(QPalette::Text, Qt::black);
    copy->documentLayout()->draw(&painter, ctx);
    painter.restore();
}

void DrawRtfToObject(const QTextDocument& doc, QPaintDevice& target, int x, int y, int width, int height)
{
    // The painter is opened on the target for this one draw and ends when it goes out of scope.
    QPainter painter(&target);
    DrawRtfToObject(doc, painter, x, y, width, height);
}

} // namespace vt
