#pragma once
// The calls between the agenda editor and the screens of sibling layers that
// open it or that it opens: the operator console, the keypad download dialog
// and the text-block editor of the template designer. Each side fills its half
// when it is installed (or loads) and clears it when it unloads; a call that is
// not set is dropped.
#include <QSize>
#include <QString>
#include <cstdint>
#include <functional>

class QPlainTextEdit;

namespace vt {

class TextElement;

// What the agenda editor (frmFlowEdit) and its preview offer; filled by the
// agenda layer at start-up.
struct AgendaEditorLinks {
    // Opens the editor afresh for a caller code (0 main window, 10 operator
    // console) on an agenda position.
    std::function<void(int32_t caller, int16_t item)> ShowForm;
    // Enables or disables the whole editor window; the download dialog and the
    // text-block editor (caller 12) pass True when they unload.
    std::function<void(bool enabled)> EnabledForm;
    // The text-block editor's OK for caller 12: the box holds the edited text
    // in the element's width, height and font; backColor below 0 keeps the
    // element's own; align is a TxtAlign code (0, 3 or 4).
    std::function<void(QPlainTextEdit* objTxt, int32_t backColor, int32_t align)> SetEditTxt;
    // Size in pixels of the preview area (picPreview); empty while the editor is closed.
    std::function<QSize()> previewSize;
    // True while the editor is loaded.
    std::function<bool()> isOpen;
};
inline AgendaEditorLinks gAgendaEditor;

// What the editor asks of the operator console (frmControl); filled by the
// live layer.
struct ControlForAgenda {
    // Reloads the console's agenda, selects the row iShowItem and, with bEdit,
    // shows the console again.
    std::function<void(int16_t iShowItem, bool bEdit)> LoadYA;
};
inline ControlForAgenda gControlForAgenda;

// What the editor asks of the keypad download dialog (frmFlashProcess);
// filled by the dialog's layer.
struct FlashForAgenda {
    // Opens the download dialog not modal, captioned "数据下载 - " and sTip;
    // eType 0 election candidate tables, 1 batch-vote tables. Its unload calls
    // gAgendaEditor.EnabledForm(true).
    std::function<void(int16_t eType, const QString& sTip)> ShowFlash;
};
inline FlashForAgenda gFlashForAgenda;

// What the editor's preview asks of the text-block editor (frmEditTxt);
// filled by the template designer's layer.
struct EditTxtForAgenda {
    // Opens the editor not modal with the text, font and fore colour of pic,
    // the alignment option of align (0 centre, 3 left, 4 right) and the text
    // locked when asked. For caller 12 its OK calls gAgendaEditor.SetEditTxt
    // and its unload gAgendaEditor.EnabledForm(true).
    std::function<void(int32_t caller, const QString& caption, TextElement* pic, int32_t align, bool locked)>
        EditTxt;
};
inline EditTxtForAgenda gEditTxtForAgenda;

} // namespace vt
