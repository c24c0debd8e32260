/*
 * Implements the control helpers that the header declares: combo boxes, progress bars, option and
 * control arrays, numeric and byte-limited text boxes, and saving or restoring a control's
 * geometry as twips text. Each helper takes the control as a pointer and returns quietly on null,
 * except ObjLayout, which shows a message box for a missing control. The text-box limiters remove
 * one character per call, so they are meant to run from every change notice. The progress helpers
 * can also let pending events run unless event processing has been stopped.
 */
#include "core/widgets/mdlGeneralCtl.h"

#include "core/CodePage.h"
#include "core/GeneralHelpers.h"
#include "core/MsgBox.h"
#include "core/Twips.h"
#include "core/widgets/NumberText.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QProgressBar>
#include <QRegularExpression>

#include <cmath>

namespace vt {

namespace {

// The message ObjLayout shows when it gets no control; the box's caption names the procedure.
const QString kNoObject = QStringLiteral("对象变量或 With 块变量未设置");

// The number test of LimitNumText: a signed decimal, optionally with an
// exponent, between blanks (spaces only, as NumberText::IsNumeric: no line
// feed or other control character at either end).
bool looksNumeric(const QString& s)
{
    // Compiled once. anchoredPattern makes the whole string match, so " -1.5e3 ", ".5" and "1."
    // pass, while "-" alone or "1e" (an exponent with no digits) fail.
    static const QRegularExpression re(QRegularExpression::anchoredPattern(
        QStringLiteral(" *[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)([eEdD][+-]?[0-9]+)? *")));
    return re.match(s).hasMatch();
}

// Removes the character just before the caret, a surrogate pair as one.
void dropCharBeforeCaret(QLineEdit* txt)
{
    const QString s = txt->text();
    const int p = txt->cursorPosition();
    if (s.isEmpty() || p < 1)
        return;
    // Two code units when the caret sits just after a complete surrogate pair, otherwise one. For
    // example, with "a" followed by a pair and the caret at 3, units 1 and 2 go and the caret
    // lands at 1.
    const int n = (p >= 2 && s.at(p - 1).isLowSurrogate() && s.at(p - 2).isHighSurrogate()) ? 2 : 1;
    txt->setText(s.left(p - n) + s.mid(p));
    // setText moves the caret to the end, so it is put back where the removed character began.
    txt->setCursorPosition(p - n);
}

} // namespace

void SetComboText(QComboBox* cbo, const QString& text)
{
    if (!cbo)
        return;
    // MatchFixedString compares whole strings without regard to case; idx is -1 when no entry
    // matches.
    const int idx = cbo->findText(text, Qt::MatchFixedString);
    if (cbo->isEditable()) {
        if (idx >= 0)
            cbo->setCurrentIndex(idx);
        // An editable box selects a matching entry if one exists, then shows the text exactly as
        // the caller gave it, keeping the caller's case.
        cbo->setEditText(text);
        return;
    }
    cbo->setCurrentIndex(idx);
}

void SetComboIndex(QComboBox* cbo, int index)
{
    if (cbo && index >= 0 && index < cbo->count())
        cbo->setCurrentIndex(index);
}

void SetProgress(QProgressBar* bar, int value, int max, bool yield)
{
    if (!bar)
        return;
    // Only a positive max touches the maximum and visibility, so a closing call such as (-2, 0)
    // keeps the range.
    if (max > 0) {
        bar->setMaximum(max);
        bar->setVisible(true);
    }
    // The test uses the maximum as it stands after the step above, so (0, total) is accepted in
    // the new range.
    if (value >= 0 && value <= bar->maximum())
        bar->setValue(value);
    else if (value == -1)
        bar->setValue(bar->maximum());
    else if (value == -2)
        bar->setVisible(false);
    if (yield && !EventProcessingStopped())
        QCoreApplication::processEvents();
}

void StepProgress(QProgressBar* bar, int step)
{
    if (!bar)
        return;
    // Summed in 64 bits so a large step cannot overflow int before the range test. A step that
    // would leave the range is dropped, not clamped: with value 95, max 100 and step 10, the value
    // stays 95.
    const long long v = static_cast<long long>(bar->value()) + step;
    if (v >= bar->minimum() && v <= bar->maximum())
        bar->setValue(static_cast<int>(v));
    // Unlike SetProgress, there is no yield flag; events run on every call unless processing has
    // been stopped.
    if (!EventProcessingStopped())
        QCoreApplication::processEvents();
}

void SetOptionIndex(const QList<QAbstractButton*>& opts, int index)
{
    if (index < 0 || index >= opts.size() || !opts.at(index))
        return;
    opts.at(index)->setChecked(true);
}

int GetOptionIndex(const QList<QAbstractButton*>& opts)
{
    for (int i = 0; i < opts.size(); ++i) {
        // A null entry ends the scan as if no button were on, so buttons after a gap are never
        // read.
        if (!opts.at(i))
            return 0;
        if (opts.at(i)->isChecked())
            return i;
    }
    return 0;
}

void SetCtlArrayEnabled(const QList<QWidget*>& ctls, bool enabled)
{
    for (QWidget* w : ctls) {
        // Stops at the first null entry, leaving the controls after it unchanged.
        if (!w)
            return;
        w->setEnabled(enabled);
    }
}

void LimitNumText(QLineEdit* txt, double max)
{
    if (!txt)
        return;
    if (!looksNumeric(txt->text()))
        dropCharBeforeCaret(txt);
    // Leading reads the number at the start of the text; with max 99, "150" becomes "99". The 'g',
    // 15 format writes a max of 2.5 as "2.5", and setText moves the caret to the end.
    if (max > 0 && NumberText::Leading(txt->text()) > max)
        txt->setText(QString::number(max, 'g', 15));
}

void LimitTextLenB(QLineEdit* txt, int maxBytes)
{
    // ByteLen counts in the program's code page, so a double-byte character counts twice against
    // maxBytes.
    if (!txt || CodePage::ByteLen(txt->text()) <= maxBytes)
        return;
    dropCharBeforeCaret(txt);
}

void SelectAllText(QLineEdit* txt)
{
    if (!txt)
        return;
    txt->selectAll();
    if (txt->isVisible() && txt->isEnabled())
        txt->setFocus(Qt::OtherFocusReason);
}

QString ObjLayout(QWidget* ctl, bool toText, const QString& layout, float sx, float sy)
{
    if (!ctl) {
        MsgBox(kNoObject, vbInformation, QStringLiteral("mdlGeneralCtl_ObjLayout"));
        return QString();
    }
    if (toText) {
        // geometry() is in pixels relative to the parent. Each value is converted to twips,
        // scaled, then rounded by Nearest; an sx of 0.5 halves left and width.
        const QRect g = ctl->geometry();
        return QStringLiteral("%1,%2,%3,%4")
            .arg(Nearest(PxToTwips(double(g.x())) * sx))
            .arg(Nearest(PxToTwips(double(g.y())) * sy))
            .arg(Nearest(PxToTwips(double(g.width())) * sx))
            .arg(Nearest(PxToTwips(double(g.height())) * sy));
    }
    const QStringList f = layout.split(QLatin1Char(','));
    // More or fewer than four fields leave the control where it is.
    if (layout.isEmpty() || f.size() != 4)
        return QString();
    // Each field is read with Leading, so text after a field's number is ignored. The result is
    // scaled in twips and then converted to pixels.
    ctl->setGeometry(TwipsToPx(NumberText::Leading(f[0]) * sx), TwipsToPx(NumberText::Leading(f[1]) * sy),
                     TwipsToPx(NumberText::Leading(f[2]) * sx), TwipsToPx(NumberText::Leading(f[3]) * sy));
    return QString();
}

} // namespace vt
