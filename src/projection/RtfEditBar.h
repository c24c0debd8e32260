#pragma once
// The text-edit bar of the full-screen projection screens: font name and
// size, bold, italic, underline, alignment, text colour, page colour and page
// background picture, each applied to the selection of the page's rich text.
#include <QFrame>
#include <QString>
#include <functional>

class QComboBox;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace vt
{

class utlTMShow;

class RtfEditBar : public QFrame
{
    Q_OBJECT
public:
    // withReturn adds the bar's own "返回" button (cmdMenu_4); backFilter is
    // the background picture dialog's filter. While *loading is set the
    // handlers do nothing; focusSink takes the focus before a command acts,
    // so the page keeps its selection. The bar starts hidden.
    RtfEditBar(utlTMShow* page, bool withReturn, const QString& backFilter, const bool* loading,
               QWidget* focusSink, QWidget* parent);

    // Fills the font names ("黑体" chosen) and the 26 sizes ("36" chosen).
    void fillLists();

    void cboFontName_Click();
    void cboFontSize_Click();
    // A typed size applies at once when it is 8 to 200 with a fraction of .0 or .5.
    void cboFontSize_Change();
    void chkEditRtf_Click(int index);
    void optEditRtf_Click(int index);
    void cmdEditRtf_Click(int index);

    QComboBox* fontName() const { return cboFontName_; }
    QComboBox* fontSize() const { return cboFontSize_; }

    // The sizes offered, in order.
    static QList<int> FontSizes();
    // True for a typed size the bar applies while it is typed.
    static bool TypedSizeOk(const QString& text);

signals:
    void returnClicked();

private:
    bool busy() const { return loading_ && *loading_; }
    void sink() const
    {
        if (focusSink_)
            focusSink_->setFocus();
    }

    utlTMShow* page_;
    QString backFilter_;
    const bool* loading_;
    QWidget* focusSink_;
    QComboBox* cboFontName_ = nullptr;
    QComboBox* cboFontSize_ = nullptr;
    QToolButton* chkEditRtf_[3] = {};
    QToolButton* optEditRtf_[3] = {};
    QPushButton* cmdEditRtf_[3] = {};
};

// The off-window text box a full-screen window parks the keyboard focus in,
// so that keys reach neither the page nor the lists.
QLineEdit* NewFocusSink(QWidget* window);

} // namespace vt
