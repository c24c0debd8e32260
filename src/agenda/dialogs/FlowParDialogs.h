#pragma once
// The parameter dialogs of agenda items (vote, evaluation, election, batch
// vote) and what they ask of the agenda editor. The editor disables itself,
// calls ShowFlowParDialog with its own mode, and hears back through the hooks.
#include <cstdint>
#include <functional>

class QWidget;

namespace vt {

// The mode of an editor: browse shows read-only, new and modify edit.
enum eEditMode : int16_t { emBrowse = 0, emNew = 1, emModify = 2 };

// What the parameter dialogs ask of the agenda editor (frmFlowEdit). The
// editor fills it when it loads and clears it when it unloads; a call that is
// not set is dropped.
struct FlowEditForDialogs {
    // Re-enables (True) the editor; every way a dialog closes calls it once.
    std::function<void(bool enabled)> EnabledForm;
    // After a successful "确定" changed gtFVYA: parse and refresh (True).
    std::function<void(bool set)> SetFlowPar;
    // The editor's window, used to centre the dialogs; may be unset.
    std::function<QWidget*()> window;
};
inline FlowEditForDialogs gFlowEditForDialogs;

// Opens the parameter dialog of gtFVYA.ya_style (0 vote, 1 evaluation, 2 and
// 34 election, 30 batch vote) in the mode, not modal, and returns True. A type
// without a dialog calls EnabledForm(True) at once and returns False.
// The dialog changes gtFVYA only on a successful "确定", after which it calls
// SetFlowPar(True); it calls EnabledForm(True) whichever way it closes.
bool ShowFlowParDialog(int16_t mode);

// The parameter dialog now open, or nullptr.
QWidget* OpenFlowParDialog();

} // namespace vt
