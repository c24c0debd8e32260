/*
 * Holds a single non-modal text editor window that edits one text block's font name, size, bold,
 * italic, alignment, fore and back colours, and text. EditTxt copies the block's style into
 * txtText_ and shows the window, calling Load only the first time on each instance. The tool
 * buttons change txtText_'s font, palette or default text option directly. On OK, MenuClick copies
 * font, text colour and text into the hidden txtAutoSize_ and hands that widget, the back colour
 * held in back_ and AlignCode's result to the caller's hook chosen by eRunfrm_. closeEvent then
 * re-enables that caller, whichever way the window closes.
 */
#include "templates/frmEditTxt.h"

#include "core/GeneralHelpers.h"
#include "core/Twips.h"
#include "core/mdlPicEffect.h"
#include "core/widgets/ModalScreen.h"
#include "core/widgets/TextElement.h"
#include "core/widgets/frmShowCdlg.h"
#include "core/widgets/mdlForm.h"
#include "core/widgets/mdlGeneralCtl.h"
#include "core/widgets/mdlText.h"
#include "shell/AgendaLinks.h"
#include "templates/TwipsRect.h"
#include "templates/frmVoteTemplet.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTextOption>
#include <algorithm>
#include <cstdint>

namespace vt {

namespace {

// Every toolbar button is 375 by 360 twips and takes no focus, so clicking one leaves the keyboard
// in the text being edited.
QPushButton* ToolButton(QWidget* parent, const QString& name, const QString& text, int left, int top)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setGeometry(TwipsRect(left, top, 375, 360));
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

QFont Song105()
{
    QFont f(QStringLiteral("宋体"));
    f.setPointSizeF(10.5);
    return f;
}

} // namespace

// Built once on first use and shared by every instance; Load puts these entries into the size box.
const QStringList& frmEditTxt::FontSizes()
{
    static const QStringList sizes{"8",  "9",  "10",  "11",  "12",  "14",  "16",  "18", "20",
                                   "22", "24", "26",  "28",  "32",  "36",  "48",  "60", "72",
                                   "84", "96", "108", "120", "140", "160", "180", "200"};
    return sizes;
}

// With WA_DeleteOnClose the window is deleted on close and the QPointer self_ turns null, so the
// next call builds a fresh window, whose empty size box makes EditTxt call Load again.
frmEditTxt* frmEditTxt::instance()
{
    if (!self_) {
        self_ = new frmEditTxt();
    }
    return self_;
}

frmEditTxt::frmEditTxt()
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmEditTxt"));
    setWindowTitle(QStringLiteral("文字编辑"));
    setAttribute(Qt::WA_DeleteOnClose);
    resize(InsideOfDesign(15270, 9225));

    fraEditRtf_ = new QWidget(this);
    fraEditRtf_->setObjectName(QStringLiteral("fraEditRtf"));
    // The negative top puts the frame's top strip above the window, so controls placed at a frame
    // top of 195 to 210 twips appear just below the window's top edge.
    fraEditRtf_->setGeometry(TwipsRect(-30, -120, 15255, 630));
    // the frame's own top lies above the window; its controls are placed inside it
    auto place = [](int left, int top, int w, int h) { return TwipsRect(left, top, w, h); };

    cboFontName_ = new QComboBox(fraEditRtf_);
    cboFontName_->setObjectName(QStringLiteral("cboFontName"));
    cboFontName_->setGeometry(place(180, 210, 2565, 330));
    cboFontName_->setFont(Song105());
    cboFontSize_ = new QComboBox(fraEditRtf_);
    cboFontSize_->setObjectName(QStringLiteral("cboFontSize"));
    cboFontSize_->setEditable(true);
    cboFontSize_->setInsertPolicy(QComboBox::NoInsert);
    cboFontSize_->setGeometry(place(2805, 210, 1140, 330));
    cboFontSize_->setFont(Song105());

    const char* style[3] = {"B", "I", "U"};
    for (int i = 0; i < 3; ++i) {
        chkFontStyle_[i] = ToolButton(fraEditRtf_, QStringLiteral("chkFontStyle_%1").arg(i),
                                      QString::fromLatin1(style[i]), 4200 + 375 * i, 195);
        chkFontStyle_[i]->setCheckable(true);
        // i picks the attribute: 0 bold, 1 italic, 2 underline; the clicked state is applied to
        // txtText_'s whole font.
        connect(chkFontStyle_[i], &QPushButton::clicked, this, [this, i](bool on) {
            QFont f = txtText_->font();
            if (i == 0)
                f.setBold(on);
            else if (i == 1)
                f.setItalic(on);
            else
                f.setUnderline(on);
            txtText_->setFont(f);
        });
    }
    // The underline button stays hidden, yet EditTxt still sets its checked state from the block's
    // font.
    chkFontStyle_[2]->hide();

    auto* group = new QButtonGroup(this);
    // The designed order on screen is left, centre, right, while the ids given to the group and to
    // SetAlignment stay 0 left, 1 right, 2 centre.
    const int alignLeft[3] = {5655, 6405, 6030}; // left, right, centre
    const char* alignText[3] = {"左", "右", "中"};
    for (int i = 0; i < 3; ++i) {
        QPushButton* b = ToolButton(fraEditRtf_, QStringLiteral("optAlignment_%1").arg(i),
                                    QString::fromUtf8(alignText[i]), alignLeft[i], 195);
        b->setCheckable(true);
        // Group ids are the same indexes that EditTxt passes to SetOptionIndex, so the group and
        // SetAlignment agree on the meaning of 0, 1 and 2.
        group->addButton(b, i);
        optAlignment_ << b;
        connect(b, &QPushButton::clicked, this, [this, i] { SetAlignment(i); });
    }
    for (int i = 0; i < 2; ++i) {
        QPushButton* b =
            ToolButton(fraEditRtf_, QStringLiteral("cmdFontColor_%1").arg(i),
                       i == 0 ? QStringLiteral("前") : QStringLiteral("背"), 7110 + 375 * i, 195);
        b->setToolTip(i == 0 ? QStringLiteral("前景色") : QStringLiteral("背景色"));
        // 0 picks the fore colour, 1 the back colour; see FontColorClick.
        connect(b, &QPushButton::clicked, this, [this, i] { FontColorClick(i); });
    }
    // The preview box shows a sample glyph in the current fore colour on the back colour being
    // edited, which is the only place that colour is shown.
    picPreviewFont_ = new TextElement(fraEditRtf_);
    picPreviewFont_->setObjectName(QStringLiteral("picPreviewFont"));
    {
        QFont f(QStringLiteral("Times New Roman"));
        f.setPointSizeF(14.25);
        picPreviewFont_->box().setFont(f);
        picPreviewFont_->box().move(7980, 195, 480, 360);
    }

    txtText_ = new QPlainTextEdit(this);
    txtText_->setObjectName(QStringLiteral("txtText"));
    txtText_->setGeometry(TwipsRect(0, 495, 15225, 7560));
    {
        QPalette pal = txtText_->palette();
        pal.setColor(QPalette::Base, ColorFromVb(0x404000));
        txtText_->setPalette(pal);
    }
    // txtAutoSize_ is never shown: MenuClick fills it with the result, and it is the widget handed
    // to the caller.
    txtAutoSize_ = new QPlainTextEdit(this);
    txtAutoSize_->setObjectName(QStringLiteral("txtAutoSize"));
    txtAutoSize_->setFrameShape(QFrame::NoFrame);
    txtAutoSize_->setGeometry(TwipsRect(1710, 6735, 4185, 4410));
    txtAutoSize_->hide();

    // Index 1 is OK and 0 is Cancel, the meaning MenuClick expects.
    cmdMenu_[1] = new QPushButton(QStringLiteral("确定"), this);
    cmdMenu_[0] = new QPushButton(QStringLiteral("取消"), this);
    for (int i = 0; i < 2; ++i) {
        cmdMenu_[i]->setObjectName(QStringLiteral("cmdMenu_%1").arg(i));
        cmdMenu_[i]->setAutoDefault(false);
        connect(cmdMenu_[i], &QPushButton::clicked, this, [this, i] { MenuClick(i); });
    }
    cmdMenu_[1]->setGeometry(TwipsRect(12480, 8520, 1215, 405));
    cmdMenu_[0]->setGeometry(TwipsRect(13785, 8520, 1215, 405));

    // textActivated fires only on a user's choice, so the SetComboText calls in Load and EditTxt
    // do not change txtText_'s font.
    connect(cboFontName_, &QComboBox::textActivated, this, [this](const QString& name) {
        QFont f = txtText_->font();
        f.setFamily(name);
        txtText_->setFont(f);
    });
    // Fires both while typing and on programmatic edits; FontSizeChanged ignores text that does
    // not parse to a positive number.
    connect(cboFontSize_, &QComboBox::currentTextChanged, this,
            [this](const QString& t) { FontSizeChanged(t); });
}

void frmEditTxt::Load()
{
    QStringList families = QFontDatabase::families();
    families.sort();
    cboFontName_->addItems(families);
    SetComboText(cboFontName_, QStringLiteral("黑体"));
    cboFontSize_->clear();
    cboFontSize_->addItems(FontSizes());
    cboFontSize_->setEditText(QStringLiteral("36"));

    // window sizes are whole twips in 32 bits, so wide screens get a wide editor
    int64_t w = 10200, h = 8000;
    const QSize screen =
        QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->size() : QSize();
    // Caller 9 (the designer) gets the full primary-screen width and the screen height less 2000
    // twips.
    if (eRunfrm_ == 9) {
        w = PxToTwips(int32_t(screen.width()));
        h = PxToTwips(int32_t(screen.height())) - 2000;
    } else if (eRunfrm_ == 12) {
        const QSize s = gAgendaEditor.previewSize ? gAgendaEditor.previewSize() : QSize();
        w = PxToTwips(int32_t(s.width()));
        h = PxToTwips(int32_t(s.height()));
    }
    // A size that is empty or outside 32 bits leaves the window at its designed geometry.
    if (w <= 0 || h <= 0 || w > INT32_MAX || h > INT32_MAX)
        return;
    // The caller's size is the window's outer size, its frame included.
    const QSize inside = InsideOfDesign(int32_t(w), int32_t(h));
    const int wp = inside.width(), hp = inside.height();
    resize(wp, hp);
    fraEditRtf_->resize(wp, fraEditRtf_->height());
    const int btnH = cmdMenu_[0]->height();
    // The text area takes whatever height the frame, three button heights and a 150-twip gap
    // leave, and is kept at least 1 pixel high.
    const int textH = hp - 3 * btnH - fraEditRtf_->height() - TwipsToPx(150);
    txtText_->setGeometry(0, txtText_->y(), wp, std::max(textH, 1));
    const int top = txtText_->y() + txtText_->height() + btnH;
    for (int i = 0; i < 2; ++i) {
        const int bw = cmdMenu_[i]->width();
        // Cancel (i 0) lands 600 twips plus one button width in from the right edge, and OK (i 1)
        // one more button width and 150 twips further left, both one button height below the text.
        cmdMenu_[i]->move(wp - TwipsToPx(600) - (i + 1) * bw - i * TwipsToPx(150), top);
    }
}

void frmEditTxt::EditTxt(int32_t eRunfrm, const QString& sCaption, TextElement* objPic, int32_t eAlign,
                         bool bLock)
{
    // An empty size box means Load has not yet run on this instance.
    const bool fresh = cboFontSize_->count() == 0;
    // Stored before Load runs, because Load sizes the window by caller.
    eRunfrm_ = eRunfrm;
    setWindowTitle(sCaption);
    if (fresh)
        Load();
    if (objPic) {
        PicBox& box = objPic->box();
        CopyTextStyle(box, txtText_, -1, true, false);
        // Draws the preview on the block's back colour and keeps that colour in back_ as the
        // starting value for OK.
        Preview(box.backColor());
        txtAutoSize_->resize(TwipsToPx(box.width()), TwipsToPx(box.height()));
    }
    CopyFont(txtAutoSize_, txtText_->font());
    SetComboText(cboFontName_, txtText_->font().family());
    // setEditText alone is not relied on to apply the size, so FontSizeChanged is called directly
    // with the same text.
    cboFontSize_->setEditText(QString::number(Nearest(txtText_->font().pointSizeF())));
    FontSizeChanged(cboFontSize_->currentText());
    // setChecked does not emit clicked, so these calls only mirror the font and change nothing.
    chkFontStyle_[0]->setChecked(txtText_->font().bold());
    chkFontStyle_[1]->setChecked(txtText_->font().italic());
    chkFontStyle_[2]->setChecked(txtText_->font().underline());
    // Maps the caller's code to a button index: 4 (right) gives 1, 0 (centre) gives 2, any other
    // code gives 0 (left).
    const int option = eAlign == 4 ? 1 : eAlign == 0 ? 2 : 0;
    SetOptionIndex(optAlignment_, option);
    SetAlignment(option);
    txtText_->setReadOnly(bLock);
    // Over the window whose block is edited, kept on that window's screen.
    CentreOnCaller(this, objPic);
    show();
    raise();
    activateWindow();
}

void frmEditTxt::FontSizeChanged(const QString& text)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    // For example, "abc", "0" or "-3" leave the font as it was; "14" sets the size to Nearest(14).
    if (!ok || v <= 0)
        return;
    QFont f = txtText_->font();
    f.setPointSizeF(double(Nearest(v)));
    txtText_->setFont(f);
}

void frmEditTxt::SetAlignment(int index)
{
    // 1 right, 2 centred, anything else left; applied as the document's default option, so it
    // covers every paragraph.
    const Qt::Alignment a = index == 1 ? Qt::AlignRight : index == 2 ? Qt::AlignHCenter : Qt::AlignLeft;
    QTextOption opt = txtText_->document()->defaultTextOption();
    opt.setAlignment(a);
    txtText_->document()->setDefaultTextOption(opt);
}

// The inverse of the mapping in EditTxt, giving the codes OK hands back.
int32_t frmEditTxt::AlignCode() const
{
    const Qt::Alignment a = txtText_->document()->defaultTextOption().alignment();
    // Right is tested first, then centre; any other alignment reads as left.
    if (a & Qt::AlignRight)
        return TxtAlignRight;
    if (a & Qt::AlignHCenter)
        return TxtAlignAt;
    return TxtAlignLeft;
}

void frmEditTxt::Preview(int32_t backColour)
{
    PicBox& p = picPreviewFont_->box();
    p.setForeColor(VbFromColor(txtText_->palette().color(QPalette::Text)));
    // Draws the letter A, centred, in the text's fore colour on backColour.
    PrintTxt(p, QStringLiteral("A"), backColour, TxtAlignAt, -1, -1, 1, 1, true, 5);
    // back_ exists only here, so the back colour chosen in this window is never applied to
    // txtText_ itself.
    back_ = backColour;
}

void frmEditTxt::FontColorClick(int index)
{
    if (index == 0) {
        const int32_t c = frmShowCdlg::ShowColor(VbFromColor(txtText_->palette().color(QPalette::Text)));
        // A negative result from the colour dialog means no colour was picked, so nothing changes.
        if (c < 0)
            return;
        QPalette pal = txtText_->palette();
        pal.setColor(QPalette::Text, ColorFromVb(c));
        txtText_->setPalette(pal);
        // The preview is redrawn so it shows the new fore colour on the unchanged back colour.
        Preview(BackColour());
    } else {
        const int32_t c = frmShowCdlg::ShowColor(BackColour());
        if (c >= 0)
            Preview(c);
    }
}

void frmEditTxt::MenuClick(int index)
{
    if (index == 1) {
        // The result is carried in txtAutoSize_ and handed to the caller as one widget holding
        // font, text colour and text.
        CopyFont(txtAutoSize_, txtText_->font());
        QPalette pal = txtAutoSize_->palette();
        pal.setColor(QPalette::Text, txtText_->palette().color(QPalette::Text));
        txtAutoSize_->setPalette(pal);
        txtAutoSize_->setPlainText(txtText_->toPlainText());
        const int32_t align = AlignCode();
        const int32_t back = BackColour();
        // The designer is called only while its window exists, the agenda editor only when its
        // hook is set; for any other caller the result is dropped.
        if (eRunfrm_ == 9 && frmVoteTemplet::exists())
            frmVoteTemplet::instance()->SetEditTxt(txtAutoSize_, back, align, txtText_->isReadOnly());
        else if (eRunfrm_ == 12 && gAgendaEditor.SetEditTxt)
            gAgendaEditor.SetEditTxt(txtAutoSize_, back, align);
        // close() runs closeEvent, which re-enables the caller.
        close();
    } else if (index == 0) {
        close();
    }
}

void frmEditTxt::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        // Esc behaves like Cancel, discarding the edits.
        MenuClick(0);
        return;
    }
    QWidget::keyPressEvent(event);
}

void frmEditTxt::closeEvent(QCloseEvent* event)
{
    // Runs on every close, whether by OK, Cancel, Esc or the title bar, so the caller disabled
    // before EditTxt is always enabled again.
    if (eRunfrm_ == 9 && frmVoteTemplet::exists())
        frmVoteTemplet::instance()->EnabledForm(true);
    else if (eRunfrm_ == 12 && gAgendaEditor.EnabledForm)
        gAgendaEditor.EnabledForm(true);
    event->accept();
}

} // namespace vt
