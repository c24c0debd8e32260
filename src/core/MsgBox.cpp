#include "core/MsgBox.h"

#include "core/NoticeBox.h"
#include "core/mdlGeneralSub.h"

#include <cstdio>

namespace vt {

namespace {
QString& titleRef()
{
    static QString t = QStringLiteral("Vantrelle");
    return t;
}
MsgBoxHandler& msgHandler()
{
    static MsgBoxHandler h;
    return h;
}
InputBoxHandler& inputHandler()
{
    static InputBoxHandler h;
    return h;
}
} // namespace

QString AppTitle() { return titleRef(); }
void SetAppTitle(const QString& title) { titleRef() = title; }

int DefaultAnswer(int style)
{
    switch (style & 7) {
    case vbOKCancel:
        return vbOK;
    case vbAbortRetryIgnore:
        return vbAbort;
    case vbYesNoCancel:
    case vbYesNo:
        return vbYes;
    case vbRetryCancel:
        return vbRetry;
    default:
        return vbOK;
    }
}

int SafeAnswer(int style)
{
    switch (style & 7) {
    case vbOKCancel:
    case vbYesNoCancel:
    case vbRetryCancel:
        return vbCancel;
    case vbYesNo:
        return vbNo;
    case vbAbortRetryIgnore:
        return vbAbort;
    default:
        return vbOK;
    }
}

namespace {
// -1: no guard alive; else the innermost guard's mode.
int gHeldMode = -1;
} // namespace

NoModalBoxes::NoModalBoxes(Mode mode) : previous_(gHeldMode)
{
    gHeldMode = mode;
}

NoModalBoxes::~NoModalBoxes()
{
    gHeldMode = previous_;
}

bool ModalBoxesHeld()
{
    return gHeldMode >= 0;
}

bool BoxesToLogOnly()
{
    return gHeldMode == NoModalBoxes::Log;
}

int ModalMsgBox(const MsgBoxRequest& req)
{
    if (msgHandler())
        return msgHandler()(req);
    std::fprintf(stderr, "[%s] %s\n", qPrintable(req.title), qPrintable(req.text));
    return DefaultAnswer(req.style);
}

int MsgBox(const QString& text, int style, const QString& title)
{
    MsgBoxRequest req{text, style, title.isEmpty() ? AppTitle() : title};
    if (!ModalBoxesHeld())
        return ModalMsgBox(req);
    const int answer = SafeAnswer(style);
    if ((style & 7) != vbOKOnly) {
        ShowErr(req.title, QStringLiteral("未询问（处理对方消息时不弹出对话框）：") + text, false, true);
        return answer;
    }
    if (BoxesToLogOnly())
        ShowErr(req.title, text, false, true);
    else
        NoticeBox(text, style, title);
    return answer;
}

namespace {
QString askInput(const InputBoxRequest& req, bool* ok)
{
    bool dummy = false;
    bool* pok = ok ? ok : &dummy;
    if (inputHandler())
        return inputHandler()(req, pok);
    *pok = false;
    return QString();
}
} // namespace

QString InputPassword(const QString& prompt, const QString& title, bool* ok)
{
    return askInput({prompt, title.isEmpty() ? AppTitle() : title, QString(), true}, ok);
}

QString InputBox(const QString& prompt, const QString& title, const QString& defaultText, bool* ok)
{
    return askInput({prompt, title.isEmpty() ? AppTitle() : title, defaultText}, ok);
}

MsgBoxHandler SetMsgBoxHandler(MsgBoxHandler handler)
{
    auto prev = std::move(msgHandler());
    msgHandler() = std::move(handler);
    return prev;
}

InputBoxHandler SetInputBoxHandler(InputBoxHandler handler)
{
    auto prev = std::move(inputHandler());
    inputHandler() = std::move(handler);
    return prev;
}

} // namespace vt
