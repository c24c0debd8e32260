#pragma once
// Small procedures the screens call on their own controls. They never go
// through the error reporter: most ignore a failing step and leave the
// control as it was; ObjLayout shows the error in a box titled with its name.
#include <QList>
#include <QString>

class QAbstractButton;
class QComboBox;
class QLineEdit;
class QProgressBar;
class QWidget;

namespace vt {

// Sets the combo box's text; on a drop-down list without that entry the
// selection is cleared (index -1).
void SetComboText(QComboBox* cbo, const QString& text);
// Selects entry `index` when it exists; otherwise leaves the box unchanged.
void SetComboIndex(QComboBox* cbo, int index);

// max > 0 sets the bar's maximum and shows it. value 0..maximum sets the
// value, -1 fills the bar, -2 hides it, anything else changes nothing.
// Callers open with (0, total) and close with (-2, 0).
void SetProgress(QProgressBar* bar, int value, int max, bool yield);
// Adds `step` unless that leaves the bar's range, then lets pending window
// messages run; nothing at all without a bar.
void StepProgress(QProgressBar* bar, int step);

// Option-button arrays and control arrays run from index 0 without gaps.
void SetOptionIndex(const QList<QAbstractButton*>& opts, int index);
// The first button that is on, or 0 when none is.
int GetOptionIndex(const QList<QAbstractButton*>& opts);
void SetCtlArrayEnabled(const QList<QWidget*>& ctls, bool enabled);

// For a text box's change notice: a text that is not a number loses the
// character before the caret (one per call); with max > 0 a larger number
// becomes max.
void LimitNumText(QLineEdit* txt, double max);
// Removes the character before the caret while the text is longer than
// maxBytes (GBK bytes); one character per call.
void LimitTextLenB(QLineEdit* txt, int maxBytes);
// Selects the whole text and focuses the box when it is visible and enabled.
void SelectAllText(QLineEdit* txt);

// toText: the control's left, top, width, height in twips times sx, sy, sx, sy,
// rounded half to even and joined by ",". Otherwise places the control from
// such a text (exactly four fields, each field's leading number times its
// factor) and returns "".
QString ObjLayout(QWidget* ctl, bool toText, const QString& layout, float sx, float sy);

} // namespace vt
