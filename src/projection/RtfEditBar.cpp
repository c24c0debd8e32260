/*
 * Builds the editing strip, which turns each control into a character format merged at the page's
 * QTextEdit cursor, or into a block format for alignment; it also makes the off-window focus sink.
 * Every handler first checks busy(), so nothing reaches the page while the host's loading flag is
 * set. Alignment and the three commands move the focus to the sink before acting. Page colour and
 * background picture go to the page object rather than into the text.
 */
#include "projection/RtfEditBar.h"

#include "core/FontNames.h"
#include "core/SysPar.h"
#include "core/VbColor.h"
#include "core/mdlFile.h"
#include "core/widgets/frmShowCdlg.h"
#include "projection/utlTMShow.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextEdit>
#include <QToolButton>

namespace vt
{

QLineEdit* NewFocusSink(QWidget* window)
{
    auto* sink = new QLineEdit(window);
    sink->setObjectName(QStringLiteral("txtHide"));
    sink->setReadOnly(true);
    // Sized now: left to size itself when shown, it would grow back onto
    // the window's left edge as a white square.
    sink->resize(sink->sizeHint());
    // Placed its own width plus 10 pixels left of the window, so no part of it is inside.
    sink->move(-sink->width() - 10, 0);
    return sink;
}

RtfEditBar::RtfEditBar(utlTMShow* page, bool withReturn, const QString& backFilter, const bool* loading,
                       QWidget* focusSink, QWidget* parent)
    : QFrame(parent), page_(page), backFilter_(backFilter), loading_(loading), focusSink_(focusSink)
{
    setObjectName(QStringLiteral("picSetFont"));
    setFrameShape(QFrame::Panel);
    setAutoFillBackground(true);
    auto* lay = new QHBoxLayout(this);
    lay->setContentsMargins(6, 4, 6, 4);

    cboFontName_ = new QComboBox(this);
    cboFontName_->setObjectName(QStringLiteral("cboFontName"));
    cboFontName_->setEditable(true);
    cboFontName_->setMinimumWidth(160);
    lay->addWidget(cboFontName_);
    cboFontSize_ = new QComboBox(this);
    cboFontSize_->setObjectName(QStringLiteral("cboFontSize"));
    cboFontSize_->setEditable(true);
    lay->addWidget(cboFontSize_);
    // setCurrentIndex does not emit activated, so a list filled in code applies nothing.
    connect(cboFontName_, qOverload<int>(&QComboBox::activated), this, [this] { cboFontName_Click(); });
    // A typed name that matches an entry selects it without applying it; the font is applied only
    // on activated.
    connect(cboFontName_, &QComboBox::editTextChanged, this, [this](const QString& t) {
        const int i = cboFontName_->findText(t);
        if (i >= 0 && i != cboFontName_->currentIndex())
            cboFontName_->setCurrentIndex(i);
    });
    connect(cboFontSize_, qOverload<int>(&QComboBox::activated), this, [this] { cboFontSize_Click(); });
    // Each keystroke in the size box reaches cboFontSize_Change, which applies only sizes that
    // TypedSizeOk accepts.
    connect(cboFontSize_, &QComboBox::editTextChanged, this, [this] { cboFontSize_Change(); });

    const char* styles[] = {"B", "I", "U"};
    for (int i = 0; i < 3; ++i) {
        chkEditRtf_[i] = new QToolButton(this);
        chkEditRtf_[i]->setObjectName(QStringLiteral("chkEditRtf_%1").arg(i));
        chkEditRtf_[i]->setText(QString::fromLatin1(styles[i]));
        chkEditRtf_[i]->setCheckable(true);
        lay->addWidget(chkEditRtf_[i]);
        connect(chkEditRtf_[i], &QToolButton::clicked, this, [this, i] { chkEditRtf_Click(i); });
    }
    const char* aligns[] = {"左", "中", "右"};
    for (int i = 0; i < 3; ++i) {
        optEditRtf_[i] = new QToolButton(this);
        optEditRtf_[i]->setObjectName(QStringLiteral("optEditRtf_%1").arg(i));
        optEditRtf_[i]->setText(QString::fromUtf8(aligns[i]));
        optEditRtf_[i]->setCheckable(true);
        optEditRtf_[i]->setAutoExclusive(true);
        lay->addWidget(optEditRtf_[i]);
        connect(optEditRtf_[i], &QToolButton::clicked, this, [this, i] { optEditRtf_Click(i); });
    }
    const char* cmds[] = {"字体颜色", "背景颜色", "背景图片"};
    for (int i = 0; i < 3; ++i) {
        cmdEditRtf_[i] = new QPushButton(QString::fromUtf8(cmds[i]), this);
        cmdEditRtf_[i]->setObjectName(QStringLiteral("cmdEditRtf_%1").arg(i));
        lay->addWidget(cmdEditRtf_[i]);
        connect(cmdEditRtf_[i], &QPushButton::clicked, this, [this, i] { cmdEditRtf_Click(i); });
    }
    lay->addStretch();
    if (withReturn) {
        auto* ret = new QPushButton(QStringLiteral("返回"), this);
        ret->setObjectName(QStringLiteral("cmdMenu_4"));
        lay->addWidget(ret);
        connect(ret, &QPushButton::clicked, this, &RtfEditBar::returnClicked);
    }
    // 1024 is also the widest the player lets the bar grow in its Layout.
    resize(1024, 38);
    hide();
}

// Five runs: 8 to 12 by one, 14 to 28 by two, 32, 36 to 120 by twelve and 140 to 200 by twenty,
// which makes 5 + 8 + 1 + 8 + 4 = 26 sizes.
QList<int> RtfEditBar::FontSizes()
{
    QList<int> s;
    for (int i = 8; i <= 12; ++i)
        s << i;
    for (int i = 14; i <= 28; i += 2)
        s << i;
    s << 32;
    for (int i = 36; i <= 120; i += 12)
        s << i;
    for (int i = 140; i <= 200; i += 20)
        s << i;
    return s;
}

bool RtfEditBar::TypedSizeOk(const QString& text)
{
    bool ok = false;
    const float v = text.trimmed().toFloat(&ok);
    if (!ok || v < 8 || v > 200)
        return false;
    // v is at least 8 here, so the truncating cast gives the whole part: " 36.5 " trims to 36.5
    // and leaves 0.5, which passes, while 36.25 leaves 0.25 and is refused.
    const float frac = v - float(int(v));
    return frac == 0.0f || frac == 0.5f;
}

void RtfEditBar::fillLists()
{
    // Filling the boxes is no choice of the operator's; the two settings
    // after it are, and go through the handlers (which do nothing while
    // the host loads).
    {
        // The blockers last to the closing brace, so clearing and refilling reach no handler.
        const QSignalBlocker names(cboFontName_), sizes(cboFontSize_);
        cboFontName_->clear();
        QStringList all = GetFontNames();
        all.sort();
        cboFontName_->addItems(all);
        cboFontName_->setCurrentIndex(cboFontName_->findText(QStringLiteral("黑体")));
        cboFontSize_->clear();
        for (int s : FontSizes())
            cboFontSize_->addItem(QString::number(s));
        cboFontSize_->setCurrentIndex(cboFontSize_->findText(QStringLiteral("36")));
    }
    // If no font named "黑体" exists, the index stays -1 and no name is applied; "36" is always
    // among FontSizes, so a size always is.
    if (cboFontName_->currentIndex() >= 0)
        cboFontName_Click();
    cboFontSize_Click();
}

void RtfEditBar::cboFontName_Click()
{
    if (busy() || cboFontName_->currentText().isEmpty())
        return;
    QTextCharFormat f;
    f.setFontFamilies({cboFontName_->currentText()});
    page_->Rtf()->mergeCurrentCharFormat(f);
}

void RtfEditBar::cboFontSize_Click()
{
    if (busy())
        return;
    bool ok = false;
    // Text that is not a number, or a size of zero or less, is ignored; a list entry always
    // parses.
    const double v = cboFontSize_->currentText().toDouble(&ok);
    if (!ok || v <= 0)
        return;
    QTextCharFormat f;
    f.setFontPointSize(v);
    page_->Rtf()->mergeCurrentCharFormat(f);
}

void RtfEditBar::cboFontSize_Change()
{
    if (busy() || !TypedSizeOk(cboFontSize_->currentText()))
        return;
    cboFontSize_Click();
}

void RtfEditBar::chkEditRtf_Click(int index)
{
    if (busy() || index < 0 || index > 2)
        return;
    // clicked arrives after the toggle, so isChecked is already the new state: checked sets bold,
    // italic or underline for index 0, 1 or 2, and unchecked clears it.
    const bool on = chkEditRtf_[index]->isChecked();
    QTextCharFormat f;
    if (index == 0)
        f.setFontWeight(on ? QFont::Bold : QFont::Normal);
    else if (index == 1)
        f.setFontItalic(on);
    else
        f.setFontUnderline(on);
    page_->Rtf()->mergeCurrentCharFormat(f);
}

void RtfEditBar::optEditRtf_Click(int index)
{
    if (busy() || index < 0 || index > 2)
        return;
    sink();
    const Qt::Alignment a[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight};
    // The cursor is a copy, but it edits the page's document, so the block format reaches every
    // paragraph the selection touches.
    QTextCursor c = page_->Rtf()->textCursor();
    QTextBlockFormat bf;
    bf.setAlignment(a[index]);
    c.mergeBlockFormat(bf);
}

void RtfEditBar::cmdEditRtf_Click(int index)
{
    if (busy())
        return;
    sink();
    QTextEdit* rtf = page_->Rtf();
    if (index == 0) {
        const QTextCharFormat cur = rtf->textCursor().charFormat();
        // The colour dialog starts at the caret's text colour when one is set, otherwise at 0.
        const int32_t start = cur.hasProperty(QTextFormat::ForegroundBrush) ? ToVbColor(cur.foreground().color()) : 0;
        const int32_t c = frmShowCdlg::ShowColor(start);
        // A negative result leaves the text as it was.
        if (c < 0)
            return;
        QTextCharFormat f;
        f.setForeground(FromVbColor(c));
        rtf->mergeCurrentCharFormat(f);
    } else if (index == 1) {
        const int32_t c = frmShowCdlg::ShowColor(page_->rtfBackColor());
        if (c < 0)
            return;
        page_->setRtfBackColor(c);
        // Choosing a page colour also clears the background picture setting.
        page_->setRtfBackFile(QString());
    } else if (index == 2) {
        const QString file = frmShowCdlg::ShowOpen(backFilter_, gSysPath.ShowFile, QStringLiteral("加载图片"));
        // The picture is set only for a non-empty name of an existing file; the page colour is
        // kept.
        if (!file.isEmpty() && ExistFile(file))
            page_->setRtfBackFile(file);
    }
}

} // namespace vt
