#include "core/MsgBox.h"

#include "core/GeneralHelpers.h"
#include "core/NoticeBox.h"
#include "core/mdlGeneralSub.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <utility>
#include <vector>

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
    if (style & vbCloseKeeps)
        return vbClosed;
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
// Why boxes are not asked now, "" for a peer's message.
QString gHeldWhy;
} // namespace

NoModalBoxes::NoModalBoxes(Mode mode, const QString& why) : previous_(gHeldMode), previousWhy_(gHeldWhy)
{
    gHeldMode = mode;
    if (!why.isEmpty())
        gHeldWhy = why;
}

NoModalBoxes::~NoModalBoxes()
{
    gHeldMode = previous_;
    gHeldWhy = previousWhy_;
}

bool ModalBoxesHeld()
{
    return gHeldMode >= 0;
}

bool BoxesToLogOnly()
{
    return gHeldMode == NoModalBoxes::Log;
}

namespace {
// A box held back, and whether it was asked as a notice.
struct HeldBox {
    MsgBoxRequest request;
    bool notice = false;
};
// BoxesAfter and HalfDoneStep guards alive on this thread, and the boxes
// they hold back.
thread_local int tHeldAfter = 0;
thread_local int tSteps = 0;
thread_local std::vector<HeldBox> tBoxesAfter;
// ShowHeldBoxes is queued for the event loop.
thread_local bool tShowPosted = false;
} // namespace

BoxesAfter::BoxesAfter() { ++tHeldAfter; }

bool QuestionsAsked() { return !ModalBoxesHeld() && tHeldAfter == 0 && tSteps == 0; }

BoxesAfter::~BoxesAfter()
{
    if (--tHeldAfter > 0 || tSteps > 0 || tBoxesAfter.empty())
        return;
    ShowHeldBoxes();
}

HalfDoneStep::HalfDoneStep(Then then) : then_(then) { ++tSteps; }

HalfDoneStep::~HalfDoneStep()
{
    if (--tSteps > 0 || tHeldAfter > 0 || tBoxesAfter.empty())
        return;
    // Once events are no longer processed nothing runs later: the boxes go
    // to the log now (ShowBox), which runs no loop.
    QCoreApplication* app = QCoreApplication::instance();
    if (then_ == ShowAtEnd || EventProcessingStopped() || !app || app->thread() != QThread::currentThread()) {
        ShowHeldBoxes();
        return;
    }
    if (tShowPosted)
        return;
    tShowPosted = true;
    QTimer::singleShot(0, app, [] {
        tShowPosted = false;
        ShowHeldBoxes();
    });
}

bool StepHalfDone() { return tSteps > 0; }

int ModalMsgBox(const MsgBoxRequest& req)
{
    if (msgHandler())
        return msgHandler()(req);
    std::fprintf(stderr, "[%s] %s\n", qPrintable(req.title), qPrintable(req.text));
    return DefaultAnswer(req.style);
}

namespace {
// The boxes standing now whose text follows what it says, innermost last.
std::vector<const std::function<void()>*>& standingTexts()
{
    static std::vector<const std::function<void()>*> list;
    return list;
}

int ShowBox(const MsgBoxRequest& req)
{
    const QString& text = req.text;
    const int style = req.style;
    const QString& title = req.title;
    // Not even a notice inside a step half done: showing one may run a loop.
    // The log only, as below, runs none.
    if (tSteps > 0 && !BoxesToLogOnly() && !EventProcessingStopped()) {
        if ((style & 7) == vbOKOnly) {
            tBoxesAfter.push_back({req, ModalBoxesHeld()});
            return vbOK;
        }
        ShowErr(req.title, QStringLiteral("未询问（写入尚未完成时不弹出对话框）：") + text, false, true);
        return SafeAnswer(style);
    }
    if (!ModalBoxesHeld() && tHeldAfter > 0) {
        if ((style & 7) == vbOKOnly) {
            tBoxesAfter.push_back({req, false});
            return vbOK;
        }
        ShowErr(req.title, QStringLiteral("未询问（数据库事务进行中不弹出对话框）：") + text, false, true);
        return SafeAnswer(style);
    }
    // Once events are no longer processed nobody can answer, and a box's own
    // loop would end the process: it goes to the log as at an end signal.
    const bool ending = EventProcessingStopped();
    if (!ModalBoxesHeld() && !ending)
        return ModalMsgBox(req);
    const int answer = SafeAnswer(style);
    if ((style & 7) != vbOKOnly) {
        const QString when = ending && !ModalBoxesHeld() ? QStringLiteral("程序正在结束，")
                             : gHeldWhy.isEmpty()        ? QStringLiteral("处理对方消息时")
                                                         : gHeldWhy + QStringLiteral("，");
        ShowErr(req.title, QStringLiteral("未询问（") + when + QStringLiteral("不弹出对话框）：") + text,
                false, true);
        return answer;
    }
    if (BoxesToLogOnly() || ending)
        ShowErr(req.title, text, false, true);
    else
        NoticeBox(text, style, title);
    return answer;
}
} // namespace

void ShowHeldBoxes()
{
    if (tSteps > 0 || tHeldAfter > 0)
        return;
    const std::vector<HeldBox> boxes = std::exchange(tBoxesAfter, {});
    for (const HeldBox& b : boxes) {
        std::optional<NoModalBoxes> notice;
        if (b.notice && !ModalBoxesHeld())
            notice.emplace(NoModalBoxes::Notice);
        ShowBox(b.request);
    }
}

int MsgBox(const QString& text, int style, const QString& title)
{
    return ShowBox({text, style, title.isEmpty() ? AppTitle() : title, {}});
}

int MsgBox(const std::function<QString()>& text, int style, const QString& title)
{
    return ShowBox({text(), style, title.isEmpty() ? AppTitle() : title, text});
}

StandingText::StandingText(std::function<void()> renew) : renew_(std::move(renew))
{
    standingTexts().push_back(&renew_);
}

StandingText::~StandingText() { std::erase(standingTexts(), &renew_); }

void RenewBoxTexts()
{
    // A copy: a renewal opens and closes nothing, but the list is never walked while it changes.
    const std::vector<const std::function<void()>*> boxes = standingTexts();
    for (const std::function<void()>* renew : boxes)
        if (std::find(standingTexts().begin(), standingTexts().end(), renew) != standingTexts().end() &&
            *renew)
            (*renew)();
}

namespace {
QString askInput(const InputBoxRequest& req, bool* ok)
{
    bool dummy = false;
    bool* pok = ok ? ok : &dummy;
    // Nobody can type it once events are no longer processed: as if cancelled.
    if (inputHandler() && !EventProcessingStopped())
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
