#include "core/MsgBox.h"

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

int MsgBox(const QString& text, int style, const QString& title)
{
    MsgBoxRequest req{text, style, title.isEmpty() ? AppTitle() : title};
    if (msgHandler())
        return msgHandler()(req);
    std::fprintf(stderr, "[%s] %s\n", qPrintable(req.title), qPrintable(req.text));
    return DefaultAnswer(style);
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
