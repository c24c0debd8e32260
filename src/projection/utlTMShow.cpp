/*
 * Provides a page display that stacks several child views over the whole control and shows one of
 * them. The choice comes from the show type and, for type 99, from the file's extension: a plain
 * text box or its picture form, a rich text box over a background image, a scaled picture, or a
 * black panel for unknown files. setPath and setShowType pick the part, and ShowData clears the
 * views and loads the file or the stored RTF text into it. setPreviewRtf renders the rich text
 * once to an image that resizes only rescale. A separate surface image, built by SetBackPicture
 * and PaintPicture, is what paintEvent draws behind the children.
 */
#include "projection/utlTMShow.h"

#include "controls/PropertyBag.h"
#include "core/Clock.h"
#include "core/CodePage.h"
#include "core/GeneralHelpers.h"
#include "core/MsgBox.h"
#include "core/PicFile.h"
#include "core/Twips.h"
#include "core/VbColor.h"
#include "core/mdlFile.h"
#include "core/rtf/Rtf.h"

#include <QCoreApplication>
#include <QFile>
#include <QImageReader>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTextEdit>
#include <QThread>
#include <QTimer>

namespace vt
{

namespace
{

constexpr int32_t kDefaultBack = 0xA75F0E; // a medium blue, red in the low byte

// Draws a white, black-edged triangle for a scroll arrow on a 16x16 transparent pixmap; with up
// the tip points to the top.
QPixmap ArrowPixmap(bool up)
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(Qt::white);
    p.setPen(Qt::black);
    QPolygon tri;
    if (up)
        tri << QPoint(8, 2) << QPoint(14, 13) << QPoint(2, 13);
    else
        tri << QPoint(2, 3) << QPoint(14, 3) << QPoint(8, 14);
    p.drawPolygon(tri);
    return pm;
}

// Sets both the Window and Base roles so plain widgets and text boxes alike take the colour, and
// turns on auto-fill so it is painted.
void SetBack(QWidget* w, const QColor& c)
{
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, c);
    pal.setColor(QPalette::Base, c);
    w->setPalette(pal);
    w->setAutoFillBackground(true);
}

} // namespace

utlTMShow::utlTMShow(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("utlTMShow"));
    SetBack(this, Qt::black);

    // Children created later sit above earlier ones; SetShowPart relies on this order when it only
    // toggles visibility.
    imgBack_ = new QLabel(this);
    imgBack_->setObjectName(QStringLiteral("imgBack"));
    imgBack_->setScaledContents(true);
    imgBack_->hide();

    txtData_ = new QPlainTextEdit(this);
    txtData_->setObjectName(QStringLiteral("txtData"));
    txtData_->setFrameShape(QFrame::NoFrame);
    txtData_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    SetBack(txtData_, FromVbColor(kDefaultBack));
    {
        QPalette pal = txtData_->palette();
        pal.setColor(QPalette::Text, Qt::white);
        txtData_->setPalette(pal);
    }
    txtData_->setFont(QFont(QStringLiteral("宋体"), 42));

    picTxt_ = new QLabel(this);
    picTxt_->setObjectName(QStringLiteral("picTxt"));
    SetBack(picTxt_, FromVbColor(kDefaultBack));
    // The filter turns presses, double clicks and moves on the picture form into this control's
    // Click and DblClick signals and a scroll stop.
    picTxt_->installEventFilter(this);
    picTxt_->setMouseTracking(true);

    rtfData_ = new QTextEdit(this);
    rtfData_->setObjectName(QStringLiteral("rtfData"));
    rtfData_->setFrameShape(QFrame::NoFrame);
    rtfData_->setAcceptRichText(true);
    // The page background shows through the live text box.
    rtfData_->setAttribute(Qt::WA_TranslucentBackground);
    rtfData_->viewport()->setAutoFillBackground(false);
    rtfData_->setAutoFillBackground(false);
    rtfData_->setStyleSheet(QStringLiteral("QTextEdit { background: transparent; }"));
    // textRtf_ follows the live box only while it is shown and not being cleared, so Clear never
    // overwrites the stored text with an empty document.
    connect(rtfData_, &QTextEdit::textChanged, this, [this] {
        if (!clearing_ && rtfData_->isVisible())
            textRtf_ = rtfText();
    });

    picData_ = new QLabel(this);
    picData_->setObjectName(QStringLiteral("picData"));
    picData_->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    picmpBK_ = new QWidget(this);
    picmpBK_->setObjectName(QStringLiteral("picmpBK"));
    SetBack(picmpBK_, Qt::black);

    // Index 0 is the up arrow and 1 the down arrow; both are children of picTxt_, so they move and
    // hide with it.
    for (int i = 0; i < 2; ++i) {
        imgMove_[i] = new QLabel(picTxt_);
        imgMove_[i]->setObjectName(QStringLiteral("imgMove_%1").arg(i));
        imgMove_[i]->setPixmap(ArrowPixmap(i == 0));
        imgMove_[i]->resize(16, 16);
        imgMove_[i]->hide();
    }
    tmrScroll_ = new QTimer(this);
    tmrScroll_->setObjectName(QStringLiteral("tmrScroll"));
    // While scrolling, tmrScroll_Timer moves by scrollStep_ every 10 ms; the one-second timer
    // hides the arrows after release.
    tmrScroll_->setInterval(10);
    connect(tmrScroll_, &QTimer::timeout, this, &utlTMShow::tmrScroll_Timer);
    tmrShowMove_ = new QTimer(this);
    tmrShowMove_->setObjectName(QStringLiteral("tmrShowMove"));
    tmrShowMove_->setInterval(1000);
    connect(tmrShowMove_, &QTimer::timeout, this, &utlTMShow::tmrShowMove_Timer);

    // Paints the default background colour onto the page views before anything is shown.
    applyRtfBack();
}

QString utlTMShow::rtfText() const
{
    // Serialises the live document, so the result follows whatever the box holds, whether edited
    // or loaded.
    return rtf::WriteRtf(*rtfData_->document());
}

void utlTMShow::setRtfText(const QString& text)
{
    // Empty text, and text the RTF reader rejects, is put in as plain text instead.
    if (text.isEmpty() || !rtf::ReadRtf(text, rtfData_->document()))
        rtfData_->setPlainText(text);
}

void utlTMShow::setRtfBackColor(int32_t colour)
{
    rtfBack_ = colour;
    applyRtfBack();
}

void utlTMShow::applyRtfBack()
{
    // The colour goes to both the image layer and the picture form. The image is dropped only when
    // there is no background picture, so a loaded picture stays over the colour.
    const QColor c = FromVbColor(rtfBack_);
    SetBack(imgBack_, c);
    SetBack(picTxt_, c);
    if (backPic_.isNull())
        imgBack_->setPixmap(QPixmap());
}

void utlTMShow::setRtfLocked(bool locked)
{
    rtfData_->setReadOnly(locked);
}

bool utlTMShow::rtfLocked() const
{
    return rtfData_->isReadOnly();
}

QString utlTMShow::LowerExtension(const QString& path)
{
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    // No dot, or a dot only at position 0 as in ".txt", gives an empty extension. Example:
    // "A.B.JPG" gives "jpg".
    return dot <= 0 ? QString() : path.mid(dot + 1).toLower();
}

QString utlTMShow::GetTextFromFile(const QString& path)
{
    // Returns empty for a missing file or a read error, which is shown in a message. A UTF-8 BOM
    // is dropped, and bytes that are not valid UTF-8 are decoded as GBK instead.
    if (!ExistFile(path))
        return {};
    QFile f(path);
    QByteArray data;
    if (f.open(QIODevice::ReadOnly))
        data = f.readAll();
    // A failed open also leaves an error here, so an open failure and a read failure both end in
    // the message.
    if (f.error() != QFileDevice::NoError) {
        MsgBox(f.errorString(), vbInformation, QStringLiteral("utlTMShow_GetTextFromFile"));
        return {};
    }
    if (data.startsWith("\xEF\xBB\xBF"))
        data.remove(0, 3);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(data);
    if (utf8.hasError())
        text = CodePage::FromGbk(data);
    // A line ends at CR LF, at a lone LF or at a lone CR; the last line needs no end.
    QStringList lines = text.split(QRegularExpression(QStringLiteral("\\r\\n|\\n|\\r")));
    // Line ends come out as CR LF and one trailing empty line is removed: "a\nb\n" becomes
    // "a\r\nb".
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines.join(QStringLiteral("\r\n"));
}

int16_t utlTMShow::FileKindOf(const QString& path)
{
    // 0 means no file or no extension, which is distinct from spUnknown for an existing file whose
    // extension is in neither list.
    if (!ExistFile(path))
        return 0;
    const QString ext = LowerExtension(path);
    if (ext.isEmpty())
        return 0;
    if (ext == QLatin1String("txt"))
        return spText;
    if (ext == QLatin1String("rtf"))
        return spRtf;
    static const QStringList pictures{QStringLiteral("bmp"), QStringLiteral("jpg"), QStringLiteral("jpeg"),
                                      QStringLiteral("jpe"), QStringLiteral("gif")};
    if (pictures.contains(ext))
        return spPicture;
    static const QStringList documents{QStringLiteral("swf"), QStringLiteral("doc"), QStringLiteral("dot"),
                                       QStringLiteral("xls"), QStringLiteral("xlt"), QStringLiteral("ppt"),
                                       QStringLiteral("htm"), QStringLiteral("html"), QStringLiteral("mht"),
                                       QStringLiteral("xml"), QStringLiteral("xsl")};
    if (documents.contains(ext))
        return spDocument;
    return spUnknown;
}

void utlTMShow::setPath(const QString& path)
{
    path_ = path;
    fileKind_ = FileKindOf(path);
}

static int16_t PartOf(int32_t showType, int16_t fileKind)
{
    // Show types 1, 2 and 9 fix the part; 99 lets the file's kind decide, and any other value
    // shows nothing.
    switch (showType) {
    case 1:
        return utlTMShow::spText;
    case 2:
        return utlTMShow::spRtf;
    case 9:
        return utlTMShow::spDocument;
    case 99:
        return fileKind;
    default:
        return utlTMShow::spNone;
    }
}

void utlTMShow::setShowType(int32_t type)
{
    showType_ = type;
    // For type 99 the part comes from fileKind_, so setPath must run first.
    SetShowPart(PartOf(type, fileKind_));
}

void utlTMShow::SetShowPart(int16_t part)
{
    showPart_ = part;
    imgBack_->setVisible(part == spRtf);
    // Text shows as the editable box in edit mode and as the picture form otherwise. Rich text
    // hides its box while previewRtf_ is on, leaving the background layer behind it.
    txtData_->setVisible(part == spText && editMode_);
    picTxt_->setVisible(part == spText && !editMode_);
    rtfData_->setVisible(part == spRtf && !previewRtf_);
    picData_->setVisible(part == spPicture);
    picmpBK_->setVisible(part == spUnknown);
    if (part == spRtf)
        imgBack_->lower();
}

void utlTMShow::Refresh()
{
    ShowData();
    update();
}

void utlTMShow::ShowData()
{
    Clear();
    const int16_t part = PartOf(showType_, fileKind_);
    // Only show types 9 and 99 use the path; for rich text without one, the content comes from
    // textRtf_. The text part loads nothing here.
    const QString path = (showType_ == 9 || showType_ == 99) ? path_ : QString();
    SetShowPart(part);
    if (part == spRtf) {
        // The box is read-only unless in edit mode.
        setRtfLocked(!editMode_);
        applyRtfBack();
        if (!path.isEmpty()) {
            QFile f(path);
            // An open or format failure is shown in a message and leaves the part empty.
            if (!f.open(QIODevice::ReadOnly)) {
                MsgBox(f.errorString(), vbInformation, QStringLiteral("utlTMShow_ShowData"));
                return;
            }
            if (!rtf::ReadRtf(f.readAll(), rtfData_->document()))
                MsgBox(QStringLiteral("文件格式不正确：") + path, vbInformation, QStringLiteral("utlTMShow_ShowData"));
        } else {
            setRtfText(textRtf_);
        }
    } else if (part == spPicture) {
        QImageReader reader(path);
        reader.setAutoTransform(true);
        const QImage img = reader.read();
        if (img.isNull()) {
            MsgBox(reader.errorString(), vbInformation, QStringLiteral("utlTMShow_ShowData"));
            return;
        }
        drawPicture(img);
    }
}

void utlTMShow::drawPicture(const QImage& img)
{
    const int iw = qMax(1, picData_->width());
    const int ih = qMax(1, picData_->height());
    double w = iw, h = ih;
    // Unless stretchMode_ is 1, the picture keeps its aspect ratio and is centred. Example: a
    // 400x300 box and an 800x400 picture have ratios 1.33 and 2, so the width is 400, the height
    // is 400*400/800 = 200, and it is drawn at y 50.
    if (stretchMode_ != 1 && img.height() > 0) {
        const double boxRatio = double(iw) / ih;
        const double picRatio = double(img.width()) / img.height();
        if (picRatio < boxRatio) {
            h = ih;
            w = h * img.width() / img.height();
        } else if (picRatio > boxRatio) {
            w = iw;
            h = w * img.height() / img.width();
        }
    }
    QImage canvas(iw, ih, QImage::Format_RGB32);
    // The bars left around a fitted picture take the control's background colour; the composed
    // canvas is kept in picImage_.
    canvas.fill(palette().color(QPalette::Window));
    QPainter p(&canvas);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRectF((iw - w) / 2, (ih - h) / 2, w, h), img);
    p.end();
    picImage_ = canvas;
    picData_->setPixmap(QPixmap::fromImage(canvas));
}

void utlTMShow::Clear()
{
    // clearing_ holds off the textChanged handler so that emptying the box leaves textRtf_ as it
    // was.
    clearing_ = true;
    txtData_->clear();
    picTxt_->setPixmap(QPixmap());
    page_ = QImage();
    rtfData_->clear();
    picData_->setPixmap(QPixmap());
    picImage_ = QImage();
    clearing_ = false;
}

void utlTMShow::setPreviewRtf(bool on)
{
    previewRtf_ = on;
    rtfData_->setVisible(!on && showPart_ == spRtf);
    // A zero page size is first taken from the box's current size in twips and then kept, so later
    // previews use the same layout size.
    if (srcWidth_ == 0)
        srcWidth_ = PxToTwips(rtfData_->width());
    if (srcHeight_ == 0)
        srcHeight_ = PxToTwips(rtfData_->height());
    const int pw = qMax(1, TwipsToPx(srcWidth_));
    const int ph = qMax(1, TwipsToPx(srcHeight_));
    rtfData_->resize(pw, ph);
    // The page is composed once off screen and kept; repaints only scale it.
    QImage page(pw, ph, QImage::Format_RGB32);
    page.fill(FromVbColor(rtfBack_));
    QPainter p(&page);
    if (!backPic_.isNull())
        p.drawPixmap(QRect(0, 0, pw, ph), backPic_);
    p.end();
    // The rich text is drawn over the colour and background picture at its source size in twips.
    DrawRtfToObject(*rtfData_->document(), page, 0, 0, srcWidth_, srcHeight_);
    page_ = page;
    picTxt_->setVisible(on);
    if (on)
        picTxt_->raise();
    picTxt_->setPixmap(QPixmap::fromImage(
        page.scaled(qMax(1, picTxt_->width()), qMax(1, picTxt_->height()), Qt::IgnoreAspectRatio,
                    Qt::SmoothTransformation)));
    // Once preview is off, the box goes back to the full control size.
    if (!on)
        rtfData_->resize(size());
}

void utlTMShow::setRtfBackFile(const QString& file)
{
    rtfBackFile_ = file;
    QPixmap pm;
    // A missing file gives an empty picture, which also clears the background layer; a visible box
    // then gets focus with the cursor at the end.
    if (ExistFile(file))
        pm.load(file);
    backPic_ = pm;
    imgBack_->setPixmap(pm);
    applyRtfBack();
    if (rtfData_->isVisible()) {
        rtfData_->setFocus();
        rtfData_->moveCursor(QTextCursor::End);
    }
}

void utlTMShow::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    const QRect r = rect();
    // Every view covers the whole control. The arrows sit 1 pixel in from picTxt_'s lower right
    // corner, with the down arrow outermost: at width 800 the down arrow is at x 783 and the up
    // arrow at x 766.
    for (QWidget* w : {static_cast<QWidget*>(txtData_), static_cast<QWidget*>(picTxt_),
                       static_cast<QWidget*>(rtfData_), static_cast<QWidget*>(picData_), picmpBK_,
                       static_cast<QWidget*>(imgBack_)})
        w->setGeometry(r);
    imgMove_[1]->move(picTxt_->width() - 16 - 1, picTxt_->height() - 16 - 1);
    imgMove_[0]->move(picTxt_->width() - 32 - 2, picTxt_->height() - 16 - 1);
    // A kept preview page is rescaled to the new size instead of being composed again.
    if (!page_.isNull())
        picTxt_->setPixmap(QPixmap::fromImage(
            page_.scaled(qMax(1, width()), qMax(1, height()), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
    emit Resize();
}

void utlTMShow::mousePressEvent(QMouseEvent* e)
{
    emit Click();
    QWidget::mousePressEvent(e);
}

void utlTMShow::mouseDoubleClickEvent(QMouseEvent* e)
{
    emit DblClick();
    QWidget::mouseDoubleClickEvent(e);
}

bool utlTMShow::eventFilter(QObject* watched, QEvent* e)
{
    // Only picTxt_'s events are acted on, and the base filter is then called for every event.
    if (watched == picTxt_) {
        if (e->type() == QEvent::MouseButtonPress)
            emit Click();
        else if (e->type() == QEvent::MouseButtonDblClick)
            emit DblClick();
        else if (e->type() == QEvent::MouseMove)
            ScrollStop();
    }
    return QWidget::eventFilter(watched, e);
}

void utlTMShow::ScrollStart(bool up)
{
    // Does nothing unless the picture form is shown; scrollStep_ is +2 for up and -2 for down.
    if (!picTxt_->isVisible())
        return;
    scrollStep_ = up ? 2 : -2;
    tmrScroll_->start();
}

void utlTMShow::ScrollStop()
{
    scrollStep_ = 0;
    tmrScroll_->stop();
}

void utlTMShow::ScrollTop()
{
    ScrollStop();
    ScrollTo(0, false);
}

void utlTMShow::ScrollEnd()
{
    ScrollStop();
    ScrollTo(0, true);
}

bool utlTMShow::scrolling() const
{
    return tmrScroll_->isActive();
}

void utlTMShow::tmrScroll_Timer()
{
    // Asks for scrollPos_ plus scrollStep_ on each tick; scrollPos_ itself is not changed here.
    ScrollTo(scrollPos_ + scrollStep_, false);
}

void utlTMShow::ScrollTo(int32_t, bool)
{
    // A page always fits the control, so there is nowhere to move.
}

void utlTMShow::arrowPressed(int index)
{
    // Pressing an arrow frames it, shows both arrows and stops the hide timer, so the arrows stay
    // while it is held.
    if (index < 0 || index > 1)
        return;
    imgMove_[index]->setFrameShape(QFrame::Box);
    imgMove_[0]->show();
    imgMove_[1]->show();
    tmrShowMove_->stop();
    ScrollStart(index == 0);
}

void utlTMShow::arrowReleased(int index)
{
    if (index < 0 || index > 1)
        return;
    // Release removes the frame and restarts the hide timer.
    imgMove_[index]->setFrameShape(QFrame::NoFrame);
    tmrShowMove_->start();
    ScrollStop();
}

void utlTMShow::tmrShowMove_Timer()
{
    // Waits while the up arrow still has its frame; only then are both arrows hidden and the timer
    // stopped.
    if (imgMove_[0]->frameShape() != QFrame::NoFrame)
        return;
    imgMove_[0]->hide();
    imgMove_[1]->hide();
    tmrShowMove_->stop();
}

bool utlTMShow::arrowsVisible() const
{
    return imgMove_[0]->isVisibleTo(picTxt_) || imgMove_[1]->isVisibleTo(picTxt_);
}

bool utlTMShow::arrowShowTimerActive() const
{
    return tmrShowMove_->isActive();
}

void utlTMShow::ReadProperties(const PropertyBag& bag)
{
    const auto num = [&](const char* key, double def) {
        return bag.Read(QString::fromLatin1(key), def).toDouble();
    };
    const auto text = [&](const char* key) {
        return bag.Read(QString::fromLatin1(key), QString()).toString();
    };
    const auto flag = [&](const char* key, bool def) {
        return bag.Read(QString::fromLatin1(key), def).toBool();
    };
    // Each value falls back to the default shown when the key is missing. A font is applied only
    // when the stored value converts to one. The fields are set without rerunning ShowData or
    // SetShowPart; only a repaint is requested.
    appearance_ = int16_t(num("Appearance", 1));
    backStyle_ = int16_t(num("BackStyle", 1));
    borderStyle_ = int16_t(num("BorderStyle", 0));
    SetBack(this, FromVbColor(int32_t(num("BackColor", 0))));
    setEnabled(flag("Enabled", true));
    const QVariant font = bag.Read(QStringLiteral("Font"), QVariant());
    if (font.canConvert<QFont>() && font.isValid())
        txtData_->setFont(font.value<QFont>());
    editMode_ = flag("EditMode", false);
    textColor_ = int32_t(num("TextColor", 0));
    showType_ = int32_t(num("ShowType", 0));
    textColor2_ = int32_t(num("TextColor2", -1));
    surfacePic_ = bag.Read(QStringLiteral("BackPicture"), QImage()).value<QImage>();
    text_ = text("Text");
    textRtf_ = text("TextRTF");
    path_ = text("Path");
    stretchMode_ = int32_t(num("StretchMode", 1));
    autoFontSize_ = flag("AutoFontSize", false);
    slide_ = int16_t(num("Slide", 1));
    slideCount_ = int16_t(num("SlideCount", 0));
    autoFontMax_ = float(num("AutoFontMax", 42));
    autoFontMin_ = float(num("AutoFontMin", 9));
    alignX_ = int32_t(num("TextAlignmentX", 0));
    alignY_ = int32_t(num("TextAlignmentY", 0));
    srcWidth_ = int32_t(num("SrcWidth", 0));
    srcHeight_ = int32_t(num("SrcHeight", 0));
    previewRtf_ = flag("PreviewRtf", false);
    rtfBackFile_ = text("RtfBackFile");
    update();
}

void utlTMShow::WriteProperties(PropertyBag& bag) const
{
    const auto put = [&](const char* key, const QVariant& v, const QVariant& def) {
        bag.Write(QString::fromLatin1(key), v, def);
    };
    // The defaults passed here are the same as those ReadProperties falls back to.
    put("Appearance", appearance_, int16_t(1));
    put("BackStyle", backStyle_, int16_t(1));
    put("BorderStyle", borderStyle_, int16_t(0));
    put("BackColor", ToVbColor(palette().color(QPalette::Window)), int32_t(0));
    put("Enabled", isEnabled(), true);
    put("Font", txtData_->font(), QVariant());
    put("EditMode", editMode_, false);
    put("TextColor", textColor_, int32_t(0));
    put("ShowType", showType_, int32_t(0));
    put("TextColor2", textColor2_, int32_t(-1));
    put("BackPicture", surfacePic_, QImage());
    put("Text", text_, QString());
    put("TextRTF", textRtf_, QString());
    put("Path", path_, QString());
    put("StretchMode", stretchMode_, int32_t(1));
    put("AutoFontSize", autoFontSize_, false);
    put("Slide", slide_, int16_t(1));
    put("SlideCount", slideCount_, int16_t(0));
    put("AutoFontMax", autoFontMax_, 42.0f);
    put("AutoFontMin", autoFontMin_, 9.0f);
    put("TextAlignmentX", alignX_, int32_t(0));
    put("TextAlignmentY", alignY_, int32_t(0));
    put("SrcWidth", srcWidth_, int32_t(0));
    put("SrcHeight", srcHeight_, int32_t(0));
    put("PreviewRtf", previewRtf_, false);
    put("RtfBackFile", rtfBackFile_, QString());
}

void utlTMShow::SetBackPicture(const QImage& objPic)
{
    // Builds surfacePic_ at the contents size. A given picture is stretched over it. Without one,
    // the host's picture property is cut at this control's place, so the surface matches what lies
    // behind it; when the host has no picture, its background colour becomes this control's
    // colour.
    const QRect inner = contentsRect();
    surfacePic_ = QImage();
    QImage pic(inner.size(), QImage::Format_RGB32);
    pic.fill(palette().color(QPalette::Window));
    if (!objPic.isNull()) {
        QPainter p(&pic);
        p.drawImage(QRect(QPoint(0, 0), inner.size()), objPic);
    } else if (QWidget* container = parentWidget()) {
        // A host whose background is a picture names it in the "picture" property.
        const QImage back = container->property("picture").value<QImage>();
        if (back.isNull()) {
            SetBack(this, container->palette().color(container->backgroundRole()));
            pic.fill(palette().color(QPalette::Window));
        } else {
            const int bx = (width() - inner.width()) / 2, by = (height() - inner.height()) / 2;
            QPainter p(&pic);
            p.drawImage(QPoint(0, 0), back, QRect(x() + bx, y() + by, inner.width(), inner.height()));
        }
    }
    surfacePic_ = pic;
    update();
}

void utlTMShow::PaintPicture(const QImage& pic, double x1, double y1, double w1, double h1, int x2, int y2,
                             int w2, int h2, uint32_t opcode)
{
    if (pic.isNull())
        return;
    // The surface is first brought to the contents size, keeping its old pixels at the top left.
    if (surfacePic_.size() != contentsRect().size()) {
        QImage grown(contentsRect().size(), QImage::Format_RGB32);
        grown.fill(palette().color(QPalette::Window));
        QPainter(&grown).drawImage(0, 0, surfacePic_);
        surfacePic_ = grown;
    }
    // A negative source size reaches from x2 or y2 to the picture's edge; a negative destination
    // size copies the source size in pixels, otherwise twips are converted.
    const QRect src(x2, y2, w2 < 0 ? pic.width() - x2 : w2, h2 < 0 ? pic.height() - y2 : h2);
    const QRect dst(TwipsToPx(x1), TwipsToPx(y1), w1 < 0 ? src.width() : TwipsToPx(w1),
                    h1 < 0 ? src.height() : TwipsToPx(h1));
    QPainter p(&surfacePic_);
    switch (opcode) {
    case 0x8800C6: // SRCAND
        p.setCompositionMode(QPainter::RasterOp_SourceAndDestination);
        break;
    case 0xEE0086: // SRCPAINT
        p.setCompositionMode(QPainter::RasterOp_SourceOrDestination);
        break;
    case 0x660046: // SRCINVERT
        p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        break;
    default:
        p.setCompositionMode(QPainter::CompositionMode_Source);
        break;
    }
    p.drawImage(dst, pic, src);
    p.end();
    update();
}

void utlTMShow::Delay(int32_t lMillisecond)
{
    const uint32_t start = Clock::tickCount();
    // The tick difference is taken unsigned, so a tick-count wrap still gives the elapsed time.
    // Events keep being processed while waiting, the wait ends early once event processing is
    // stopped, and the 1 ms sleep is skipped under a fake clock.
    while (int64_t(Clock::tickCount() - start) < int64_t(lMillisecond) && !EventProcessingStopped()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (!Clock::isFake())
            QThread::msleep(1);
    }
}

void utlTMShow::SelectText(bool bSelect)
{
    // Selects the whole text or puts the cursor at the end; a hidden box is left alone, and focus
    // is given only when the box is visible and enabled.
    if (txtData_->isHidden())
        return;
    QTextCursor c = txtData_->textCursor();
    if (bSelect) {
        c.movePosition(QTextCursor::Start);
        c.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    } else {
        c.movePosition(QTextCursor::End);
    }
    txtData_->setTextCursor(c);
    if (txtData_->isVisible() && txtData_->isEnabled())
        txtData_->setFocus();
}

void utlTMShow::paintEvent(QPaintEvent*)
{
    // Only the surface image is drawn, at the contents origin; the child views paint themselves
    // over it.
    if (surfacePic_.isNull())
        return;
    QPainter p(this);
    p.drawImage(contentsRect().topLeft(), surfacePic_);
}

} // namespace vt
