/*
 * A frameless full-screen window that shows one page for the projection editor. A text page is
 * shown either for editing, with the RtfEditBar toolbar, or locked for preview. A picture or file
 * is shown with the toolbar hidden. Key presses from its children go through KeyDown: Escape
 * closes the window, and other keys are swallowed while not editing. When the window closes after
 * editing a text page, the page goes back to frmTVEdit::ShowRtf, and the editor is shown again.
 */
#include "projection/frmTVEditShow.h"

#include "core/mdlGeneralSub.h"
#include "core/widgets/mdlForm.h"
#include "projection/RtfEditBar.h"
#include "projection/frmTVEdit.h"
#include "projection/utlTMShow.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextEdit>

namespace vt
{

namespace
{
const QString kName = QStringLiteral("frmTVEditShow");
}

frmTVEditShow* frmTVEditShow::instance()
{
    // Built on first use with Form_Load run once. WA_DeleteOnClose clears self_ after a close.
    if (!self_) {
        self_ = new frmTVEditShow();
        FormLoaded(self_);
        self_->Form_Load();
    }
    return self_;
}

frmTVEditShow::frmTVEditShow() : QWidget(nullptr, Qt::FramelessWindowHint)
{
    setObjectName(kName);
    setAttribute(Qt::WA_DeleteOnClose);
    utlTMShow_ = new utlTMShow(this);
    // txtHide_ takes focus whenever the page is not being edited, so typing cannot reach the page.
    txtHide_ = NewFocusSink(this);
    picSetFont_ = new RtfEditBar(utlTMShow_, false, QStringLiteral("图像文件 (*.jpg;*.bmp)|*.jpg;*.bmp"), &loading_,
                                 txtHide_, this);
    cmdMenu0_ = new QPushButton(QStringLiteral("返回"), this);
    cmdMenu0_->setObjectName(QStringLiteral("cmdMenu_0"));
    cmdMenu0_->resize(67, 24);
    cmdMenu0_->setFocusPolicy(Qt::NoFocus);
    connect(cmdMenu0_, &QPushButton::clicked, this, &QWidget::close);
    // The filter covers only the children that exist at this point, which routes their key presses
    // to KeyDown.
    for (QWidget* w : findChildren<QWidget*>())
        w->installEventFilter(this);
}

void frmTVEditShow::Form_Load()
{
    try {
        ResizeFrm(this, 0);
        // loading_ is shared with the toolbar by pointer and is true only while its lists are
        // filled. It is also reset on failure.
        loading_ = true;
        picSetFont_->fillLists();
        loading_ = false;
    } catch (...) {
        loading_ = false;
        ShowErr(kName + QStringLiteral("_Form_Load"), QString(), true, true);
    }
}

void frmTVEditShow::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    // The focus sink sits off to the left of the window. The toolbar spans the bottom, the page
    // fills the window, and Return sits 7 pixels from the toolbar's right end, centred in its
    // height.
    txtHide_->move(-txtHide_->width() - 10, 0);
    picSetFont_->setGeometry(0, height() - picSetFont_->height(), width(), picSetFont_->height());
    utlTMShow_->setGeometry(0, 0, width(), height());
    cmdMenu0_->move(picSetFont_->width() - cmdMenu0_->width() - 7,
                    picSetFont_->y() + (picSetFont_->height() - cmdMenu0_->height()) / 2);
    picSetFont_->raise();
    cmdMenu0_->raise();
}

void frmTVEditShow::ShowRtf(const QString& sTxtRtf, int32_t lBacKColor, const QString& sBackPic, bool bEdit)
{
    try {
        if (bEdit)
            hide();
        utlTMShow_->setPreviewRtf(false);
        // A preview locks the page. nonText_ false marks it as a text page that closeEvent may
        // hand back.
        utlTMShow_->setRtfLocked(!bEdit);
        editing_ = bEdit;
        utlTMShow_->setRtfBackColor(lBacKColor);
        utlTMShow_->setRtfBackFile(sBackPic);
        utlTMShow_->setRtfText(sTxtRtf);
        utlTMShow_->setEditMode(bEdit);
        utlTMShow_->setShowType(2);
        nonText_ = false;
        picSetFont_->setVisible(bEdit);
        show();
        if (!bEdit)
            txtHide_->setFocus();
    } catch (...) {
        ShowErr(kName + QStringLiteral("_ShowRtf"), QString(), true, true);
    }
}

void frmTVEditShow::ShowPic(const QString& sPath, bool bEdit)
{
    ShowFileLayer(sPath, bEdit, QStringLiteral("_ShowPic"));
}

void frmTVEditShow::ShowFile(const QString& sPath, bool bEdit)
{
    ShowFileLayer(sPath, bEdit, QStringLiteral("_ShowFile"));
}

void frmTVEditShow::ShowFileLayer(const QString& sPath, bool bEdit, const QString& proc)
{
    try {
        if (bEdit)
            hide();
        // A picture or a file is never edited, whatever bEdit says.
        utlTMShow_->setEditMode(bEdit);
        utlTMShow_->setPath(sPath);
        utlTMShow_->setShowType(99);
        utlTMShow_->Refresh();
        editing_ = false;
        // nonText_ and a false editing_ keep closeEvent from sending anything back to the editor.
        nonText_ = true;
        picSetFont_->hide();
        show();
        txtHide_->setFocus();
    } catch (...) {
        ShowErr(kName + proc, QString(), true, true);
    }
}

void frmTVEditShow::InitRtf()
{
    QTextEdit* rtf = utlTMShow_->Rtf();
    // Only an empty page gets the default 48-point white text, on all of it and for further
    // typing.
    if (!rtf->toPlainText().isEmpty())
        return;
    QTextCharFormat f;
    f.setFontPointSize(48);
    f.setForeground(Qt::white);
    QTextCursor c(rtf->document());
    c.select(QTextCursor::Document);
    c.setCharFormat(f);
    c.setBlockCharFormat(f);
    rtf->setCurrentCharFormat(f);
}

void frmTVEditShow::SetRtfFocus()
{
    if (utlTMShow_->Rtf()->isVisible())
        utlTMShow_->Rtf()->setFocus();
}

bool frmTVEditShow::KeyDown(int key)
{
    // Returns true to swallow the key. Escape always closes, and any other key is swallowed unless
    // a text page is being edited.
    if (!editing_)
        txtHide_->setFocus();
    if (key == Qt::Key_Escape) {
        close();
        return true;
    }
    return !editing_;
}

bool frmTVEditShow::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::KeyPress) {
        if (KeyDown(static_cast<QKeyEvent*>(e)->key()))
            return true;
    } else if (e->type() == QEvent::FocusIn && !editing_ && watched == utlTMShow_->Rtf()) {
        txtHide_->setFocus();
    }
    return QWidget::eventFilter(watched, e);
}

void frmTVEditShow::keyPressEvent(QKeyEvent* e)
{
    KeyDown(e->key());
}

void frmTVEditShow::closeEvent(QCloseEvent* e)
{
    try {
        frmTVEdit* editor = frmTVEdit::exists() ? frmTVEdit::instance() : nullptr;
        // Only a text page that was being edited goes back to the editor. A preview just shows the
        // editor again.
        if (editor && !nonText_ && editing_)
            editor->ShowRtf(utlTMShow_->rtfText(), utlTMShow_->rtfBackColor(), utlTMShow_->RtfBackFile());
        if (editor)
            editor->show();
        utlTMShow_->Clear();
        editing_ = false;
    } catch (...) {
        ShowErr(kName + QStringLiteral("_Form_Unload"), QString(), true, true);
    }
    QWidget::closeEvent(e);
}

} // namespace vt
