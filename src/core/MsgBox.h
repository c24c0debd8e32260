#pragma once
// Every message box and input box of the program goes through here. The
// widget layer installs the real dialogs at start-up; tests install an
// answerer that records each box and returns a chosen button.
#include <QString>

#include <functional>

namespace vt {

// Button sets, icons and default buttons combine by OR, as the system's
// message box styles do.
enum MsgStyle : int {
    vbOKOnly = 0,
    vbOKCancel = 1,
    vbAbortRetryIgnore = 2,
    vbYesNoCancel = 3,
    vbYesNo = 4,
    vbRetryCancel = 5,
    vbCritical = 16,
    vbQuestion = 32,
    vbExclamation = 48,
    vbInformation = 64,
    vbDefaultButton1 = 0,
    vbDefaultButton2 = 256,
    vbDefaultButton3 = 512,
    // Esc and the box's close button answer vbClosed, never the cancel
    // button: for a question whose 取消 gives something up.
    vbCloseKeeps = 0x200000,
};

enum MsgResult : int {
    vbOK = 1,
    vbCancel = 2,
    vbAbort = 3,
    vbRetry = 4,
    vbIgnore = 5,
    vbYes = 6,
    vbNo = 7,
    vbClosed = 8, // closed without a button chosen (vbCloseKeeps boxes only)
};

struct MsgBoxRequest {
    QString text;
    int style = vbOKOnly;
    QString title;
    // A box that says something which can change while it stands (what a
    // peer has answered meanwhile): its text now. The box shows it anew at
    // each RenewBoxTexts(); empty for a box whose text stays.
    std::function<QString()> textNow;
};

struct InputBoxRequest {
    QString prompt;
    QString title;
    QString defaultText;
    bool secret = false; // typed characters are masked
};

using MsgBoxHandler = std::function<int(const MsgBoxRequest&)>;
// Returns the entered text, or std::nullopt-like empty with ok=false on cancel.
using InputBoxHandler = std::function<QString(const InputBoxRequest&, bool* ok)>;

// The program title used when a box is given no title.
QString AppTitle();
void SetAppTitle(const QString& title);

// Shows a box and returns the button pressed (vbOK, vbYes, ...). An empty
// title takes the program title.
int MsgBox(const QString& text, int style = vbOKOnly, const QString& title = QString());
// A box whose text says what can change while it stands: text() gives it,
// when the box opens and again at each RenewBoxTexts().
int MsgBox(const std::function<QString()>& text, int style = vbOKOnly, const QString& title = QString());

// What a standing box says may have changed: each box opened with a text
// that follows it shows its text anew. No box opens, closes or is answered.
void RenewBoxTexts();
// Held by a box while it stands, with what shows its text anew.
class StandingText {
public:
    explicit StandingText(std::function<void()> renew);
    ~StandingText();
    StandingText(const StandingText&) = delete;
    StandingText& operator=(const StandingText&) = delete;

private:
    std::function<void()> renew_;
};

// Asks for a text; an empty result with *ok false means cancelled.
QString InputBox(const QString& prompt, const QString& title = QString(), const QString& defaultText = QString(),
                 bool* ok = nullptr);
// Asks for a password: the box masks what is typed.
QString InputPassword(const QString& prompt, const QString& title, bool* ok);

// Installs a handler and returns the previous one.
MsgBoxHandler SetMsgBoxHandler(MsgBoxHandler handler);

// The box shown whatever guard is alive: for the notice's own fallback.
int ModalMsgBox(const MsgBoxRequest& request);

// While one is alive, no box runs a loop of its own: the handler of a link's
// event (a keypad's answer, a message or file of the backup link, the
// chairman screen's state) holds one, so that nothing the link hands on
// meanwhile is handled inside the box and undone when it closes. A box with
// only 确定 becomes a notice (Notice: the console's way), or a line of the
// log only (Log: the backup machine's way, which answers its peer instead); a
// box that asks is not asked: it leaves a line in the log and returns its
// safe answer (取消, 否, 中止), so the handler never goes on as if someone had
// said yes. Guards nest; the innermost mode holds. `why` names the moment in
// the log line of a question not asked (an end signal, say); a guard without
// one keeps the enclosing guard's, and the outermost says a peer's message.
class NoModalBoxes
{
public:
    enum Mode { Notice, Log };
    explicit NoModalBoxes(Mode mode = Notice, const QString& why = QString());
    ~NoModalBoxes();
    NoModalBoxes(const NoModalBoxes&) = delete;
    NoModalBoxes& operator=(const NoModalBoxes&) = delete;

private:
    int previous_;
    QString previousWhy_;
};
// While one lives on this thread, no box runs a loop of its own either: a
// box with only 确定 waits and is shown, in its turn, once the last one has
// gone; a box that asks is not asked (a line in the log, its safe answer).
// Every open database transaction holds one, so that nothing run in a box's
// loop (a link's event, a timer) sees the uncommitted state or writes into it.
class BoxesAfter {
public:
    BoxesAfter();
    ~BoxesAfter();
    BoxesAfter(const BoxesAfter&) = delete;
    BoxesAfter& operator=(const BoxesAfter&) = delete;
};

// While one lives on this thread a step is half done that nothing may come
// between: a commit of the meeting with its record and its checkpoint, the
// write of the record, the switch of the meeting into a copy, the end's copy.
// No box, notice or question runs a loop of its own meanwhile (whatever
// other guard is alive): a box with only 确定 waits, and is shown as it was
// asked (a notice stays a notice) once the step is whole; a question is not
// asked (a line in the log, its safe answer). ShowAtEnd: the boxes come as
// the outermost guard goes (after every BoxesAfter guard has gone). Later:
// for a step inside an SQLite call (the commit hook), whose end is no place
// for a loop either: they come when the thread's event loop runs next. What
// would change what a step works on if it came meanwhile (the look at the
// meeting's place, which switches the connection) checks StepHalfDone() and
// waits for the step.
class HalfDoneStep {
public:
    enum Then { ShowAtEnd, Later };
    explicit HalfDoneStep(Then then = ShowAtEnd);
    ~HalfDoneStep();
    HalfDoneStep(const HalfDoneStep&) = delete;
    HalfDoneStep& operator=(const HalfDoneStep&) = delete;

private:
    Then then_;
};
// A HalfDoneStep is alive on this thread.
bool StepHalfDone();
// Shows the boxes held back by the guards above, unless one of them is still
// alive (its end shows them). The event loop calls it after a Later step.
void ShowHeldBoxes();

// A guard is alive; BoxesToLogOnly: and its mode is Log.
bool ModalBoxesHeld();
bool BoxesToLogOnly();
// A question asked now is shown (no NoModalBoxes or BoxesAfter guard alive),
// rather than answered with its safe answer.
bool QuestionsAsked();
// The answer a box that is not asked returns: 取消 where the set has it, else
// 否, 中止, or 确定; vbClosed for a vbCloseKeeps box.
int SafeAnswer(int style);
InputBoxHandler SetInputBoxHandler(InputBoxHandler handler);

// The button a box returns when nobody can answer it (no handler installed):
// the first button of its set.
int DefaultAnswer(int style);

} // namespace vt
