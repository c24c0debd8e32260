#pragma once
// The page control of the projection screens: one projection page, either a
// rich-text page laid out at the size it was saved for over an optional
// background picture, or a file (picture, text, RTF or another document),
// stacked as one layer per kind of content of which one is shown at a time.
#include <QImage>
#include <QPixmap>
#include <QString>
#include <QWidget>
#include <cstdint>

class QLabel;
class QPlainTextEdit;
class QTextEdit;
class QTimer;

namespace vt
{

class PropertyBag;

class utlTMShow : public QWidget
{
    Q_OBJECT
public:
    // The layer shown.
    enum ShowPartKind : int16_t { spNone = 0, spText = 1, spRtf = 2, spPicture = 3, spUnknown = 4, spDocument = 5 };

    explicit utlTMShow(QWidget* parent = nullptr);

    // The inner rich-text box; hosts format and read it directly.
    QTextEdit* Rtf() const { return rtfData_; }
    // Its document as RTF, and set from RTF (plain text when not RTF).
    QString rtfText() const;
    void setRtfText(const QString& rtf);
    // The page colour of the rich-text box (red in the low byte).
    int32_t rtfBackColor() const { return rtfBack_; }
    void setRtfBackColor(int32_t colour);
    void setRtfLocked(bool locked);
    bool rtfLocked() const;

    bool EditMode() const { return editMode_; }
    void setEditMode(bool on) { editMode_ = on; }
    int32_t ShowType() const { return showType_; }
    void setShowType(int32_t type);
    QString Path() const { return path_; }
    void setPath(const QString& path);
    int16_t fileKind() const { return fileKind_; }
    int16_t ShowPart() const { return showPart_; }
    int32_t StretchMode() const { return stretchMode_; }
    void setStretchMode(int32_t mode) { stretchMode_ = mode; }
    QString TextRTF() const { return textRtf_; }
    void setTextRTF(const QString& rtf) { textRtf_ = rtf; }
    int32_t SrcWidth() const { return srcWidth_; }
    void setSrcWidth(int32_t twips) { srcWidth_ = twips; }
    int32_t SrcHeight() const { return srcHeight_; }
    void setSrcHeight(int32_t twips) { srcHeight_ = twips; }
    bool PreviewRtf() const { return previewRtf_; }
    void setPreviewRtf(bool on);
    QString RtfBackFile() const { return rtfBackFile_; }
    void setRtfBackFile(const QString& file);

    // Kept and persisted for the hosts' designs; none of them changes what is shown.
    int32_t TextColor() const { return textColor_; }
    void setTextColor(int32_t v) { keep(textColor_, v, "TextColor"); }
    int32_t TextColor2() const { return textColor2_; }
    void setTextColor2(int32_t v) { keep(textColor2_, v, "TextColor2"); }
    QString Text() const { return text_; }
    void setText(const QString& v) { keep(text_, v, "Text"); }
    bool AutoFontSize() const { return autoFontSize_; }
    void setAutoFontSize(bool v) { keep(autoFontSize_, v, "AutoFontSize"); }
    float AutoFontMax() const { return autoFontMax_; }
    void setAutoFontMax(float v) { keep(autoFontMax_, v, "AutoFontMax"); }
    float AutoFontMin() const { return autoFontMin_; }
    void setAutoFontMin(float v) { keep(autoFontMin_, v, "AutoFontMin"); }
    int16_t Slide() const { return slide_; }
    void setSlide(int16_t v) { keep(slide_, v, "Slide"); }
    int32_t TextAlignmentX() const { return alignX_; }
    void setTextAlignmentX(int32_t v) { keep(alignX_, v, "TextAlignmentX"); }
    int32_t TextAlignmentY() const { return alignY_; }
    void setTextAlignmentY(int32_t v) { keep(alignY_, v, "TextAlignmentY"); }

    // The control surface's own settings, persisted with the rest. The page is
    // drawn the same whatever they hold, and the back style stays as loaded.
    int16_t Appearance() const { return appearance_; }
    void setAppearance(int16_t v) { keep(appearance_, v, "Appearance"); }
    int16_t BackStyle() const { return backStyle_; }
    void setBackStyle(int16_t) {}
    int16_t BorderStyle() const { return borderStyle_; }
    void setBorderStyle(int16_t v) { keep(borderStyle_, v, "BorderStyle"); }

    // The persisted properties. Reading assigns the fields only: no layer is
    // chosen, no file kind computed and nothing loaded or drawn.
    void ReadProperties(const PropertyBag& bag);
    void WriteProperties(PropertyBag& bag) const;

    // The control surface's own picture, under every layer.
    QImage BackPicture() const { return surfacePic_; }
    // Makes the surface's picture a copy of what lies behind the control: the
    // given picture stretched over it, else the part of the container's
    // "picture" under it, else (no picture) the container's back colour.
    void SetBackPicture(const QImage& objPic = QImage());
    // Draws pic on the surface at (x1, y1) scaled to w1 by h1 (twips; -1: the
    // natural size), from its region (x2, y2, w2, h2) in pixels (-1: all of
    // it), with a raster operation (SRCCOPY, SRCAND, SRCPAINT, SRCINVERT).
    void PaintPicture(const QImage& pic, double x1, double y1, double w1 = -1, double h1 = -1, int x2 = 0,
                      int y2 = 0, int w2 = -1, int h2 = -1, uint32_t opcode = 0xCC0020);
    // Waits until the clock has moved on by ms, yielding to the message loop.
    void Delay(int32_t lMillisecond);
    // Selects all of the edit-mode text (true) or puts the caret at its end
    // (false), then gives it the focus; nothing while that text is hidden.
    void SelectText(bool bSelect);

    // Loads what ShowType and Path name into their layer.
    void Refresh();
    // Empties every layer; the properties stay.
    void Clear();
    // Kept for the hosts' calls; a page is never played.
    void Play() {}
    void Pause() {}
    void StopPlay() {}
    // Kept for a host's call; a page never shows a loose text.
    void ShowText(const QString& sText) { Q_UNUSED(sText); }

    // A text file's lines joined by CR LF (UTF-8, or GBK when it is not valid
    // UTF-8); "" for a missing file, and "" after an information box titled
    // "utlTMShow_GetTextFromFile" when it cannot be read.
    static QString GetTextFromFile(const QString& path);
    // The text after the path's last ".", lower case; "" when the path has no
    // "." or only a leading one.
    static QString LowerExtension(const QString& path);

    // The rendered page of the last PreviewRtf set (the page size in pixels).
    QImage renderedPage() const { return page_; }
    // The picture layer as drawn.
    QImage pictureImage() const { return picImage_; }

    // Scrolling. The page is never longer than the control, so a step moves
    // nothing; the methods keep the timers' contract.
    void ScrollStart(bool up);
    void ScrollStop();
    void ScrollTop();
    void ScrollEnd();
    int16_t scrollStep() const { return scrollStep_; }
    bool scrolling() const;
    // The work of the 10 ms scroll timer and the one-second arrow timer.
    void tmrScroll_Timer();
    void tmrShowMove_Timer();
    // Pressing and releasing scroll arrow 0 (up) or 1 (down).
    void arrowPressed(int index);
    void arrowReleased(int index);
    bool arrowsVisible() const;
    bool arrowShowTimerActive() const;

    // The file kind by the rules of Path (0 when missing or without an extension).
    static int16_t FileKindOf(const QString& path);

signals:
    // A persisted property was set.
    void PropertyChanged(const QString& name);
    void Click();
    void DblClick();
    void Resize();

protected:
    void resizeEvent(QResizeEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    template <class T> void keep(T& field, const T& v, const char* name)
    {
        field = v;
        emit PropertyChanged(QString::fromLatin1(name));
    }
    void ShowData();
    void SetShowPart(int16_t part);
    void ScrollTo(int32_t position, bool toEnd);
    void drawPicture(const QImage& img);
    void applyRtfBack();

    QPlainTextEdit* txtData_ = nullptr;
    QLabel* picTxt_ = nullptr;
    QLabel* imgBack_ = nullptr;
    QTextEdit* rtfData_ = nullptr;
    QLabel* picData_ = nullptr;
    QWidget* picmpBK_ = nullptr;
    QLabel* imgMove_[2] = {};
    QTimer* tmrScroll_ = nullptr;
    QTimer* tmrShowMove_ = nullptr;

    bool editMode_ = false;
    int32_t showType_ = 0;
    QString path_;
    int16_t fileKind_ = 0;
    int16_t showPart_ = 0;
    int32_t stretchMode_ = 1;
    QString textRtf_;
    int32_t srcWidth_ = 0;
    int32_t srcHeight_ = 0;
    bool previewRtf_ = false;
    QString rtfBackFile_;
    QPixmap backPic_;
    int32_t rtfBack_ = 0xA75F0E;
    int16_t scrollStep_ = 0;
    int32_t scrollPos_ = 0;
    bool clearing_ = false;
    QImage page_;
    QImage picImage_;
    QImage surfacePic_;
    int32_t textColor_ = 0;
    int32_t textColor2_ = -1;
    QString text_;
    bool autoFontSize_ = false;
    float autoFontMax_ = 42;
    float autoFontMin_ = 9;
    int16_t slide_ = 1;
    int16_t slideCount_ = 0;
    int32_t alignX_ = 0;
    int32_t alignY_ = 0;
    int16_t appearance_ = 1;  // 3-D
    int16_t backStyle_ = 1;   // opaque
    int16_t borderStyle_ = 0; // none
};

} // namespace vt
