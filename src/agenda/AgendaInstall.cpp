/*
 * Wires the agenda editor into the rest of the program. It registers a factory for the FlowEdit
 * screen, and it fills the editor hooks and the chart dialog's enable hook with calls into
 * frmFlowEdit.
 */
#include "agenda/AgendaInstall.h"

#include "agenda/editor/frmFlowEdit.h"
#include "agenda/editor/frmVoteEditShow.h"
#include "controls/frmSetChart.h"
#include "core/FormSwitch.h"
#include "data/mdlFlowPar.h"
#include "shell/AgendaLinks.h"

#include <QWidget>

namespace vt {

void InstallAgenda()
{
    RegisterForm(FormNo::FlowEdit, []() -> QObject* {
        // The factory opens the form on the current flow item, with the main window as caller, and
        // returns the form's instance.
        frmFlowEdit::ShowForm(FormNo::Main, gCurFlowIdx);
        return frmFlowEdit::instance();
    });
    gAgendaEditor.ShowForm = [](int32_t caller, int16_t item) { frmFlowEdit::ShowForm(caller, item); };
    // Every hook except ShowForm checks first that the form exists. With the editor closed, these
    // hooks do nothing, and previewSize returns an empty size.
    gAgendaEditor.EnabledForm = [](bool on) {
        if (frmFlowEdit::exists())
            frmFlowEdit::instance()->EnabledForm(on);
    };
    gAgendaEditor.SetEditTxt = [](QPlainTextEdit* box, int32_t back, int32_t align) {
        if (frmFlowEdit::exists())
            frmFlowEdit::instance()->preview()->SetEditTxt(box, back, align);
    };
    gAgendaEditor.previewSize = []() -> QSize {
        return frmFlowEdit::exists() ? frmFlowEdit::instance()->previewHost()->size() : QSize();
    };
    gAgendaEditor.isOpen = [] { return frmFlowEdit::exists(); };
    gSetChartHooks.flowEditEnabled = [](bool on) {
        if (frmFlowEdit::exists())
            frmFlowEdit::instance()->EnabledForm(on);
    };
}

} // namespace vt
