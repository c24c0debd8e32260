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

    // Loads what ShowType and Path name into their layer.
    void Refresh();
    // Empties every layer; the properties stay.
    void Clear();
    // Kept for the hosts' calls; a page is never played.
    void StopPlay() {}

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
    void Click();
    void DblClick();
    void Resize();

protected:
    void resizeEvent(QResizeEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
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
};

} // namespace vt
