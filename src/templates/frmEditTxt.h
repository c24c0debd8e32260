#pragma once
// "文字编辑": edits one text block of a display layout: font name, size,
// bold, italic, alignment, fore and back colour and, unless the caller locks
// it, the text. OK hands the result to the caller (9 the template designer,
// 12 the agenda editor's preview); OK, Cancel, Esc and closing re-enable it.
#include <QPointer>
#include <QString>
#include <QWidget>
#include <cstdint>

class QAbstractButton;
class QComboBox;
class QPlainTextEdit;
class QPushButton;

namespace vt {

class TextElement;

class frmEditTxt : public QWidget {
    Q_OBJECT
public:
    static frmEditTxt* instance();
    static bool exists() { return !self_.isNull(); }

    // Fills the window from the block and shows it, not modal.
    void EditTxt(int32_t eRunfrm, const QString& sCaption, TextElement* objPic, int32_t eAlign, bool bLock);

    int32_t Caller() const { return eRunfrm_; }
    QPlainTextEdit* Text() const { return txtText_; }
    QPlainTextEdit* AutoSize() const { return txtAutoSize_; }
    // The back colour being edited.
    int32_t BackColour() const { return back_; }
    // 3 left, 4 right, 0 centre: what OK hands back.
    int32_t AlignCode() const;

    static const QStringList& FontSizes();

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    frmEditTxt();
    void Load();
    void Preview(int32_t backColour);
    void SetAlignment(int index);
    void FontSizeChanged(const QString& text);
    void MenuClick(int index);
    void FontColorClick(int index);

    int32_t eRunfrm_ = 0;
    QComboBox* cboFontName_ = nullptr;
    QComboBox* cboFontSize_ = nullptr;
    QPushButton* chkFontStyle_[3] = {};
    QList<QAbstractButton*> optAlignment_;
    TextElement* picPreviewFont_ = nullptr;
    QPlainTextEdit* txtText_ = nullptr;
    QPlainTextEdit* txtAutoSize_ = nullptr;
    QPushButton* cmdMenu_[2] = {};
    QWidget* fraEditRtf_ = nullptr;
    int32_t back_ = 0;

    static inline QPointer<frmEditTxt> self_;
};

} // namespace vt
