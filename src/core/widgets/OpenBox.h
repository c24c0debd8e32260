#pragma once
// A box (a message box, an input box, a file, colour or font dialog, a
// dialog or screen shown modally) runs an event loop of its own while the
// command that opened it waits under it, in the middle of its work. Every box
// that waits so holds an OpenBox while it is open, and until the last one has
// closed:
//  - the windows it was opened over (its parent, the active window and the
//    modal window of that moment, and the windows they lie in) are not
//    deleted: a deletion asked for meanwhile (the close of a window that
//    deletes itself, a deleteLater, DeleteWindow) waits and happens once the
//    last box has closed;
//  - the commands of the windows that were there when it opened (buttons,
//    tool buttons, menu and tool bar entries) do nothing, also when pressed
//    through the accessibility interface, which passes by modality; a check
//    box or an option button pressed so keeps its state.
// No window is disabled for it: nothing changes how a window looks (the
// display screens in the hall least of all).
class QDialog;
class QObject;
class QWidget;

namespace vt {

class OpenBox {
public:
    // over: the window the box is opened for (null: none known); box: the
    // box itself when it exists already (it and the windows in it stay usable).
    explicit OpenBox(QWidget* over, QWidget* box = nullptr);
    ~OpenBox();
    OpenBox(const OpenBox&) = delete;
    OpenBox& operator=(const OpenBox&) = delete;
};

// Runs the dialog modally as a box opened over `over` (BoxParent() when
// null) and returns its result.
int ExecBox(QDialog* dialog, QWidget* over = nullptr);

// True while a box is open.
bool BoxesOpen();
// True when deleting the object now would delete a window a box is open over.
bool DeletionWaits(const QObject* object);
// True when the object's deletion was asked for and waits for the boxes.
bool DeletionPending(const QObject* object);

// Deletes the window now, or, while a box is open over it, hides it and
// deletes it once the last box has closed.
void DeleteWindow(QWidget* window);

// The window a box is opened over: the active window, or the window a notice
// that is active stands over.
QWidget* BoxParent();
// The window a notice stands over: as BoxParent, but never a modal window (a
// box, a modal screen), which closes long before the notice may.
QWidget* NoticeParent();
// Marks a window as a notice, which no box and no notice is put over.
void MarkNotice(QWidget* notice);

} // namespace vt
