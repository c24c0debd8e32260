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
};

enum MsgResult : int { vbOK = 1, vbCancel = 2, vbAbort = 3, vbRetry = 4, vbIgnore = 5, vbYes = 6, vbNo = 7 };

struct MsgBoxRequest {
    QString text;
    int style = vbOKOnly;
    QString title;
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

// Asks for a text; an empty result with *ok false means cancelled.
QString InputBox(const QString& prompt, const QString& title = QString(), const QString& defaultText = QString(),
                 bool* ok = nullptr);
// Asks for a password: the box masks what is typed.
QString InputPassword(const QString& prompt, const QString& title, bool* ok);

// Installs a handler and returns the previous one.
MsgBoxHandler SetMsgBoxHandler(MsgBoxHandler handler);
InputBoxHandler SetInputBoxHandler(InputBoxHandler handler);

// The button a box returns when nobody can answer it (no handler installed):
// the first button of its set.
int DefaultAnswer(int style);

} // namespace vt
