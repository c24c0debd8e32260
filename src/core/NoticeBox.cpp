/*
 * Hands a notice to the installed handler, which returns at once and calls closed() later; with
 * none, a blocking ModalMsgBox shows it and closed() runs right after.
 */
#include "core/NoticeBox.h"

namespace vt {

namespace {
NoticeHandler& noticeHandler()
{
    static NoticeHandler h;
    return h;
}
} // namespace

void NoticeBox(const QString& text, int style, const QString& title, std::function<void()> closed)
{
    if (noticeHandler()) {
        noticeHandler()({text, style, title.isEmpty() ? AppTitle() : title, {}}, std::move(closed));
        return;
    }
    // ModalMsgBox, not MsgBox: under a NoModalBoxes guard MsgBox would route this back into
    // NoticeBox.
    ModalMsgBox({text, style, title.isEmpty() ? AppTitle() : title, {}});
    if (closed)
        closed();
}

NoticeHandler SetNoticeHandler(NoticeHandler handler)
{
    auto prev = std::move(noticeHandler());
    noticeHandler() = std::move(handler);
    return prev;
}

} // namespace vt
