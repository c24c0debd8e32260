/*
 * Carries out the flow-scan console's display work on a frmFlowScan passed in. It sends commands
 * to the sign-in, vote and result screens, pages through results, lays out the toolbar for each
 * style, handles hot keys and menu buttons, and drives the two window buttons of the borderless
 * chrome. InstallFlowScanDisplay publishes these as hooks in gFlowScanDisplay, each running only
 * while the console exists. It also routes the display screens' keys and pointer height to the
 * console unless the console is closing. Dynamic "tag" properties hold state between calls: a
 * window button's drawn state, the status button's normal caption and the sign-in rate's pass
 * text.
 */
#include "live/FlowScanDisplay.h"

#include "core/FormSwitch.h"
#include "core/SysPar.h"
#include "core/Twips.h"
#include "core/mdlGeneralSub.h"
#include "core/mdlMain.h"
#include "core/widgets/mdlForm.h"
#include "data/mdlFlowEdit.h"
#include "data/mdlFlowPar.h"
#include "data/mdlRemoteCmd.h"
#include "data/mdlResultPage.h"
#include "data/mdlScanKey.h"
#include "data/mdlVote.h"
#include "data/mdlVoteItem.h"
#include "links/ScreenReceivers.h"
#include "live/DisplayScreen.h"
#include "live/LiveLinks.h"
#include "live/frmFlowItem.h"
#include "live/frmFlowScan.h"
#include "live/frmVote.h"
#include "shell/ProjectionLinks.h"

#include <QCheckBox>
#include <QEvent>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

namespace vt {

namespace {

// Name of the dynamic property in which several widgets keep state between calls.
const char* const kTag = "tag";

// Finds a descendant by object name; the result is null when the console has no such widget, so
// callers check it.
template <class T = QWidget> T* Child(const frmFlowScan& f, const char* name)
{
    return f.findChild<T*>(QLatin1String(name));
}

void SetCaption(QPushButton* b, const QString& text)
{
    if (b)
        b->setText(text);
}

// Moves only horizontally: the saved twips position is converted to pixels and the widget's y is
// kept.
void MoveLeft(QWidget* w, int32_t twips)
{
    if (w)
        w->move(TwipsToPx(twips), w->y());
}

bool IsAgenda(const frmFlowScan& f) { return f.FlowScanMode() == fsmAgenda; }

// Pictures of the two window buttons: set 0 minimise, 1 preview shown, 2
// preview hidden; each normal, under the mouse and pressed.
QIcon WindowPicture(int set, int state)
{
    // state is clamped to 0–2, so an out-of-range state paints with the pressed background rather
    // than reading past the array.
    QPixmap pm(20, 20);
    const QColor back[] = {QColor(235, 235, 235), QColor(190, 215, 245), QColor(90, 130, 200)};
    pm.fill(back[std::clamp(state, 0, 2)]);
    QPainter p(&pm);
    // The pressed state draws in white against the dark pressed background.
    p.setPen(QPen(state == 2 ? Qt::white : Qt::black, 2));
    if (set == 0)
        p.drawLine(5, 14, 15, 14);
    else if (set == 1)
        p.fillRect(5, 5, 10, 10, p.pen().color());
    else
        p.drawRect(5, 5, 10, 10);
    return QIcon(pm);
}

void DrawWindowButton(frmFlowScan& f, int index, int state)
{
    auto* b = Child<QPushButton>(f, index == 0 ? "ImgWindow_0" : "ImgWindow_1");
    if (!b)
        return;
    // Button 1's picture follows the preview state, so it must be redrawn after each preview
    // toggle.
    const int set = index == 0 ? 0 : (f.previewShown() ? 1 : 2);
    b->setIcon(WindowPicture(set, state));
    // The drawn state is kept on the button, so ImgWindowState can tell which buttons need
    // resetting.
    b->setProperty(kTag, state);
}

// The console's window events the chrome reacts to.
class ChromeFilter : public QObject {
public:
    // Parented to the console, so it is deleted with the console. The object name lets
    // IniWindowButtons find an existing filter instead of installing a second one.
    explicit ChromeFilter(frmFlowScan* f) : QObject(f), f_(f)
    {
        setObjectName(QStringLiteral("FlowScanChrome"));
    }

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        frmFlowScan& f = *f_;
        const QString name = o->objectName();
        switch (e->type()) {
        case QEvent::Resize:
            // On each console resize the toolbar strip is re-centred horizontally and keeps its y;
            // the preview is re-placed only while it is shown.
            if (o == f_ && !f.isMinimized() && f.picControl()) {
                f.picControl()->move((f.width() - f.picControl()->width()) / 2, f.picControl()->y());
                if (f.previewShown())
                    f.PlacePreview();
            }
            break;
        case QEvent::MouseMove:
            if (name == QLatin1String("picControl") || name == QLatin1String("picWinTool")) {
                // A move over the strip resets any hovered or pressed window button to normal.
                for (int i = 0; i < 2; ++i)
                    if (FlowScanDisplay::ImgWindowState(f, i) > 0)
                        DrawWindowButton(f, i, 0);
                if (name == QLatin1String("picControl") && !IsControlMode())
                    f.setToolbarHovered(true);
                // Dragging the tool strip with the left button moves the window, but only in the
                // compact form without the preview.
                if (name == QLatin1String("picWinTool") && !f.previewShown() &&
                    (static_cast<QMouseEvent*>(e)->buttons() & Qt::LeftButton))
                    DragForm(&f);
            } else if (name.startsWith(QLatin1String("ImgWindow_"))) {
                // The button index is the last digit of the name: ImgWindow_1 gives 1.
                DrawWindowButton(f, name.back().digitValue(), 1);
            }
            break;
        case QEvent::MouseButtonPress:
            if (name.startsWith(QLatin1String("ImgWindow_")))
                DrawWindowButton(f, name.back().digitValue(), 2);
            break;
        case QEvent::MouseButtonRelease:
            if (name.startsWith(QLatin1String("ImgWindow_")))
                DrawWindowButton(f, name.back().digitValue(), 1);
            break;
        case QEvent::MouseButtonDblClick:
            // A double-click on the tool strip in the compact form restores the design-band size.
            if (name == QLatin1String("picWinTool") && !f.previewShown())
                ResizeFrm(&f, pmDesignBand);
            break;
        default:
            break;
        }
        // Always returns false, so every watched widget still handles the event itself.
        return false;
    }

private:
    frmFlowScan* f_;
};

} // namespace

// ---- display commands and result pages ---------------------------------------

void FlowScanDisplay::SendRemoteCmd(frmFlowScan& f, int16_t kind, int16_t code)
{
    QStringList extra;
    // Sign-in commands go to the sign-in screen in either mode. The pass text is read from the
    // rate label's tag.
    if (kind == rkSign) {
        auto* rate = Child<QLabel>(f, "labSignRate");
        const QString pass = rate ? rate->property(kTag).toString() : QString();
        switch (code) {
        case rcPrepare:
        case rcStartStop:
            extra = {f.percentText(), pass};
            break;
        case rcResult:
            // A result adds the signer's text and photo ahead of the percentage and the pass text.
            extra = {f.signerText(), f.signerPhoto(), f.percentText(), pass};
            break;
        case rcLoadTemplet:
            extra = {QStringLiteral("99")};
            break;
        default:
            // Any other code sends nothing to the sign-in screen.
            return;
        }
        const QString cmd = JoinRemoteCmd(kind, code, extra);
        // An empty joined command is not sent.
        if (!cmd.isEmpty())
            frmSign::instance()->GetRemoteCmd(cmd);
        return;
    }
    // Vote commands need at least one agenda item and a current item numbered 1 or above.
    if (kind != rkVote || f.yaCount() <= 0 || gCurFlowIdx <= 0)
        return;
    // On two screens the hall is left as it was while the current item's
    // parameters cannot be read; only the console says so.
    if (IsControlMode() && f.itemUnreadable())
        return;
    switch (code) {
    case rcPrepare:
        extra = {GetTimeLabel(gsActionName)};
        break;
    case rcStartStop:
    case rcLiveCounts:
    case rcResult:
    case rcLeaveResult:
    case rcResultStyle:
        extra = {QString()};
        break;
    case rcLoadTemplet:
        // A template load carries the current item's parameters; if they cannot be read, nothing
        // is sent.
        if (!GetCurFlowPar(extra))
            return;
        break;
    default:
        return;
    }
    const QString cmd = JoinRemoteCmd(kind, code, extra);
    if (cmd.isEmpty())
        return;
    // Every vote command that gets this far reaches the vote screen. The result screen and the
    // chairman screen are involved only in dual-screen mode.
    frmVote::instance()->GetRemoteCmd(cmd, true);
    if (!IsControlMode())
        return;
    // Prepare, result style and template load also update the result screen. A result only makes a
    // chairman screen request.
    if (code == rcPrepare || code == rcResultStyle || code == rcLoadTemplet)
        frmVoteResult::instance()->GetRemoteCmd(cmd, true);
    else if (code == rcResult)
        RequestChairmanScreen(3, false);
}

void FlowScanDisplay::ShowResultView(frmFlowScan& f, bool bShow)
{
    auto* title = Child<QLabel>(f, "labPageTitle");
    auto setTitle = [&](const QString& t) {
        if (title)
            title->setText(t);
    };
    if (bShow) {
        // More than one page makes the step buttons and title work on pages; a single page keeps
        // them on items. Example: giPageCount 3 gives page captions, while 1 gives item captions.
        const bool paged = giPageCount > 1;
        f.setResultView(paged);
        SetCaption(f.cmdMenu(0), paged ? QStringLiteral("上一页&F11") : QStringLiteral("上一条&F11"));
        SetCaption(f.cmdMenu(1), paged ? QStringLiteral("下一页&F12") : QStringLiteral("下一条&F12"));
        setTitle(paged ? QStringLiteral("结果") : QStringLiteral("议案"));
        // The view always opens at page 1, which also sends that page to the screens.
        ShowResultPage(f, 1);
    } else {
        f.setResultView(false);
        SetCaption(f.cmdMenu(0), QStringLiteral("上一条&F11"));
        SetCaption(f.cmdMenu(1), QStringLiteral("下一条&F12"));
        // On leaving, the screens are told to leave the result before the title reverts.
        SendRemoteCmd(f, rkVote, rcLeaveResult);
        setTitle(QStringLiteral("议案"));
        RequestChairmanScreen(3, false);
    }
    f.ShowKeypadResult(gtFVYA.ya_style, bShow);
    ShowPageNo(f);
    // The scan buttons stay disabled while results are shown, so no scan can start over a result
    // page.
    for (int i = 0; i < 3; ++i)
        if (QPushButton* b = f.cmdScan(i))
            b->setEnabled(!bShow);
}

void FlowScanDisplay::ShowResultPage(frmFlowScan& f, int16_t page)
{
    // The page is sent only when GetShowItemResult accepts it; the page number is refreshed either
    // way.
    if (GetShowItemResult(page))
        SendRemoteCmd(f, rkVote, rcResult);
    ShowPageNo(f);
}

void FlowScanDisplay::ShowPageNo(frmFlowScan& f)
{
    // Shows current/total: pages in result view, otherwise agenda items. Example: item 2 of 5
    // shows 2/5.
    if (QLineEdit* t = f.txtVotes())
        t->setText(f.resultView() ? QStringLiteral("%1/%2").arg(giCurPage).arg(giPageCount)
                                  : QStringLiteral("%1/%2").arg(gCurFlowIdx).arg(f.yaCount()));
}

void FlowScanDisplay::SendVoteResult(frmFlowScan& f, int16_t iPage)
{
    // Runs only in dual-screen mode with a current item. Unlike SendRemoteCmd, it updates only the
    // result screen and the chairman screen, not the vote screen.
    if (!IsControlMode() || !GetShowItemResult(iPage) || f.yaCount() <= 0 || gCurFlowIdx <= 0)
        return;
    const QString cmd = JoinRemoteCmd(rkVote, rcResult);
    if (cmd.isEmpty())
        return;
    frmVoteResult::instance()->GetRemoteCmd(cmd, true);
    RequestChairmanScreen(3, true);
}

void FlowScanDisplay::ChangeShowVoteResult(frmFlowScan& f, int16_t style)
{
    // a batch vote's table is the only style its counting allows
    if (giResultStyle == 90)
        return;
    // Out-of-range styles wrap: -1 becomes 2 and 3 becomes 0, so stepping by one cycles through 0,
    // 1 and 2.
    giResultStyle = style < 0 ? 2 : (style > 2 ? 0 : style);
    SendRemoteCmd(f, rkVote, rcResultStyle);
}

// ---- toolbar, keys and buttons ------------------------------------------------

void FlowScanDisplay::IniToolBarStyle(frmFlowScan& f, int16_t iStyle)
{
    QWidget* picSign = Child(f, "picSign");
    QWidget* picMask = Child(f, "picMask");
    QWidget* picWindow = Child(f, "picWindow");
    QWidget* fra1 = Child(f, "fraBack_1");
    QPushButton* status = f.cmdMenu(3);
    // Style 1 sets the sign-in captions and style 2 the voting captions. Style 3 pins the strip at
    // the top and masks its buttons. Style 4 removes the mask. Style 5 moves the console to the
    // top-left with the preview hidden.
    switch (iStyle) {
    case 1:
        SetCaption(f.cmdScan(0), QStringLiteral("停止签到&E"));
        SetCaption(f.cmdScan(1), QStringLiteral("开始签到&B"));
        SetCaption(f.cmdScan(2), QStringLiteral("开始补签&C"));
        SetCaption(status, QStringLiteral("签到状态&S"));
        // The normal caption is kept in the tag, so WatchScreen and cmdMenu_Click can restore it
        // and compare against it.
        if (status)
            status->setProperty(kTag, status->text());
        // Sign-in uses saved positions one slot further on than voting does (1, 2, 3 against 0, 1,
        // 2).
        MoveLeft(f.cmdScan(0), f.savedLeft(1));
        MoveLeft(f.cmdScan(1), f.savedLeft(2));
        MoveLeft(fra1, f.savedLeft(3));
        if (f.cmdScan(2))
            f.cmdScan(2)->hide();
        f.chkResult()->hide();
        if (picSign) {
            // the sign-in texts cover the strip up to the moved stop button
            picSign->resize(TwipsToPx(f.savedLeft(1) - 30), picSign->height());
            // The rate label stretches to 4 pixels short of the strip's new right edge, and its
            // width never goes below zero.
            if (auto* rate = picSign->findChild<QLabel*>(QStringLiteral("labSignRate")))
                rate->resize(std::max(0, picSign->width() - rate->x() - 4), rate->height());
            // narrower now, the rate grows left again where its verdict needs it
            f.FitSignRate();
            picSign->show();
            picSign->raise();
        }
        if (picMask)
            picMask->hide();
        break;
    case 2: {
        const QString n = f.actionName();
        SetCaption(f.cmdScan(0), QStringLiteral("停止") + n + QStringLiteral("&E"));
        SetCaption(f.cmdScan(1), QStringLiteral("开始") + n + QStringLiteral("&B"));
        SetCaption(status, n + QStringLiteral("状态&S"));
        if (status)
            status->setProperty(kTag, status->text());
        f.chkResult()->setText(QStringLiteral("显示结果&R"));
        if (f.cmdScan(2))
            f.cmdScan(2)->hide();
        MoveLeft(f.cmdScan(0), f.savedLeft(0));
        MoveLeft(f.cmdScan(1), f.savedLeft(1));
        MoveLeft(fra1, f.savedLeft(2));
        f.chkResult()->show();
        if (picSign)
            picSign->hide();
        if (picMask)
            picMask->hide();
        break;
    }
    case 3:
        f.picControl()->move(0, 0);
        f.picControl()->show();
        if (picWindow)
            picWindow->hide();
        if (picMask) {
            // The mask stops at the close button's left edge, so that button stays usable. Without
            // a close button, the mask covers the whole strip.
            const int right = f.cmdMenu(4) ? f.cmdMenu(4)->x() : f.picControl()->width();
            picMask->setGeometry(0, 0, right, f.picControl()->height());
            picMask->show();
            picMask->raise();
        }
        break;
    case 4:
        if (picMask)
            picMask->hide();
        break;
    case 5:
        if (f.picVoteShow())
            f.picVoteShow()->hide();
        f.picControl()->move(0, 0);
        f.move(0, 0);
        if (picWindow)
            picWindow->hide();
        break;
    default:
        break;
    }
}

bool FlowScanDisplay::KeyDown(frmFlowScan& f, int key, int shift)
{
    // A disabled console takes no keys at all.
    if (!f.isEnabled())
        return false;
    bool taken = false;
    // Ctrl+H toggles the help label.
    if (key == Qt::Key_H && (shift & 2)) {
        if (QWidget* help = Child(f, "labHelp"))
            help->setVisible(help->isHidden());
        taken = true;
    } else if (key == Qt::Key_Escape) {
        cmdMenu_Click(f, 4);
        // Escape may have closed the console, and f must not be touched after that.
        if (!frmFlowScan::exists())
            return true;
        taken = true;
    }
    const bool agenda = IsAgenda(f);
    // With no agenda items, only Ctrl+H and Escape are handled.
    if (agenda && f.yaCount() <= 0)
        return taken;
    // Item stepping and the item editor are allowed only in agenda mode while no scan is running.
    const bool idle = agenda && !f.running();
    // Only enabled buttons are clicked, so a hot key never does what a greyed-out button would
    // refuse.
    auto click = [](QAbstractButton* b) {
        if (b && b->isEnabled())
            b->click();
    };
    // Digits 1–9 cast a manual vote with that number: Key_3 gives 3.
    if (key >= Qt::Key_1 && key <= Qt::Key_9) {
        f.ManualVote(key - Qt::Key_0);
        return true;
    }
    switch (key) {
    case Qt::Key_F9:
        if (idle)
            frmFlowItem::ShowForm();
        // These keys report themselves taken even when they do nothing, for example F9 while a
        // scan runs.
        return true;
    case Qt::Key_F11:
        if (idle)
            cmdMenu_Click(f, 0);
        return true;
    case Qt::Key_F12:
        if (idle)
            cmdMenu_Click(f, 1);
        return true;
    case Qt::Key_E:
        click(f.cmdScan(0));
        return true;
    case Qt::Key_B:
        click(f.cmdScan(1));
        return true;
    case Qt::Key_R:
        if (agenda)
            click(f.chkResult());
        return true;
    case Qt::Key_S:
        cmdMenu_Click(f, 3);
        return true;
    case Qt::Key_P:
        cmdMenu_Click(f, 2);
        return true;
    default:
        return taken;
    }
}

void FlowScanDisplay::cmdMenu_Click(frmFlowScan& f, int index)
{
    QPushButton* b = f.cmdMenu(index);
    // A disabled menu button ignores both clicks and the hot keys routed here.
    if (!b || !b->isEnabled())
        return;
    switch (index) {
    case 0:
    case 1: {
        // Counted in int: a step past the last of 32767 items or pages is
        // no step, never a wrap into the negative numbers.
        const int to = (f.resultView() ? giCurPage : gCurFlowIdx) + (index == 0 ? -1 : 1);
        // Example: stepping back from item 1 gives 0, which is dropped.
        if (to < 1 || to > INT16_MAX)
            break;
        if (f.resultView())
            ShowResultPage(f, int16_t(to));
        else
            f.PreviewFlow(int16_t(to), false);
        break;
    }
    case 2:
        if (!gProjectionScreens.player)
            break;
        // The flow-scan form is recorded as the previous form before the player opens.
        gPrevFormIdx = FormNo::FlowScan;
        if (QWidget* player = gProjectionScreens.player()) {
            player->show();
            player->raise();
            // The console hides only if the player widget was returned.
            f.hide();
        }
        break;
    case 3: {
        const QString kept = b->property(kTag).toString();
        // A caption that differs from the kept caption means the monitor is showing, so this press
        // restores the caption and closes the monitor. Otherwise it opens the monitor: with the
        // scan options in agenda mode, or with mode 1 and the action state outside it.
        if (!kept.isEmpty() && b->text() != kept) {
            b->setText(kept);
            if (gbScanWatchOpen && gScanWatchForFlowScan.Close)
                gScanWatchForFlowScan.Close();
        } else if (gScanWatchForFlowScan.ShowWatchScan) {
            if (IsAgenda(f))
                gScanWatchForFlowScan.ShowWatchScan(gScanType, gbKeyScanning, GetWatchOptionText());
            else
                gScanWatchForFlowScan.ShowWatchScan(1, gbKeyScanning, gsActionState);
        }
        break;
    }
    case 4:
        // in dual-screen mode the operator console closes, and the console with it
        if (!IsControlMode())
            frmFlowScan::Unload();
        else if (gbControlOpen && gControlForFlowScan.Close)
            gControlForFlowScan.Close();
        break;
    default:
        break;
    }
}

void FlowScanDisplay::WatchScreen(frmFlowScan& f, int32_t eWindow)
{
    if (QPushButton* b = f.cmdMenu(3))
        b->setText(eWindow == 5 ? QStringLiteral("状态返回&S") : b->property(kTag).toString());
    if (f.isHidden())
        f.show();
}

// ---- window chrome ------------------------------------------------------------

int FlowScanDisplay::ImgWindowState(const frmFlowScan& f, int index)
{
    auto* b = Child<QPushButton>(f, index == 0 ? "ImgWindow_0" : "ImgWindow_1");
    // 0 is normal, 1 hovered and 2 pressed. It is also 0 for a missing or never-drawn button.
    return b ? b->property(kTag).toInt() : 0;
}

void FlowScanDisplay::IniWindowButtons(frmFlowScan& f)
{
    // The filter and the click connections are made once per console; later calls only reset the
    // state below.
    if (!f.findChild<QObject*>(QStringLiteral("FlowScanChrome"), Qt::FindDirectChildrenOnly)) {
        auto* filter = new ChromeFilter(&f);
        f.installEventFilter(filter);
        for (const char* name : {"picControl", "picWinTool", "ImgWindow_0", "ImgWindow_1"}) {
            QWidget* w = Child(f, name);
            if (!w)
                continue;
            w->setMouseTracking(true);
            w->installEventFilter(filter);
        }
        for (int i = 0; i < 2; ++i)
            if (auto* b = Child<QPushButton>(f, i == 0 ? "ImgWindow_0" : "ImgWindow_1"))
                QObject::connect(b, &QPushButton::clicked, &f, [&f, i] { ImgWindow_Click(f, i); });
    }
    // The preview is marked hidden, then ImgWindow_Click(1) toggles it, so the console ends up
    // with the preview shown.
    f.setPreviewShown(false);
    f.setToolbarHovered(false);
    DrawWindowButton(f, 0, 0);
    DrawWindowButton(f, 1, 0);
    ImgWindow_Click(f, 1);
}

void FlowScanDisplay::ImgWindow_Click(frmFlowScan& f, int index)
{
    if (index == 0) {
        // Button 0 only minimises the console.
        f.showMinimized();
        return;
    }
    QWidget* strip = f.picControl();
    const bool show = !f.previewShown();
    f.setPreviewShown(show);
    if (show) {
        if (f.picVoteShow())
            f.picVoteShow()->show();
        // Showing the preview enlarges the window to the full primary screen unless it is
        // minimised or maximised, then centres the strip along the bottom.
        if (!f.isMinimized() && !f.isMaximized())
            ResizeFrm(&f, pmFullPrimary);
        strip->move((f.width() - strip->width()) / 2, f.height() - strip->height());
        f.PlacePreview();
    } else {
        if (f.picVoteShow())
            f.picVoteShow()->hide();
        strip->move(0, 0);
        // Hiding the preview shrinks the window to the strip's size; while the console is still
        // being created, its width is kept.
        f.resize(f.creating() ? f.width() : strip->width(), strip->height());
        if (!f.isMinimized() && !f.isMaximized())
            ResizeFrm(&f, pmDesignBand);
    }
    // Redraws button 1 so its picture matches the new preview state.
    DrawWindowButton(f, 1, 0);
}

void FlowScanDisplay::ChangFrmShow(frmFlowScan& f, double fY)
{
    // In dual-screen mode the toolbar never shows or hides itself with the pointer.
    if (IsControlMode())
        return;
    QWidget* strip = f.picControl();
    if (!strip)
        return;
    // The strip shows once the pointer is at or below its top edge. Above that, it hides only
    // after the pointer has hovered over the strip, which sets toolbarHovered.
    const bool over = fY >= strip->y();
    if (over && strip->isHidden())
        strip->show();
    else if (!over && f.toolbarHovered() && !strip->isHidden())
        strip->hide();
}

// ---- install ------------------------------------------------------------------

void InstallFlowScanDisplay()
{
    // Each hook runs its action only while the console exists, so calls made before it opens or
    // after it closes do nothing.
    auto withConsole = [](auto&& fn) {
        if (frmFlowScan::exists())
            fn(*frmFlowScan::instance());
    };
    FlowScanDisplayLinks& d = gFlowScanDisplay;
    d.SendRemoteCmd = [=](int16_t kind, int16_t code) {
        withConsole([&](frmFlowScan& f) { FlowScanDisplay::SendRemoteCmd(f, kind, code); });
    };
    d.SendVoteResult = [=](int16_t page) {
        withConsole([&](frmFlowScan& f) { FlowScanDisplay::SendVoteResult(f, page); });
    };
    d.ShowResultView = [=](bool on) {
        withConsole([&](frmFlowScan& f) { FlowScanDisplay::ShowResultView(f, on); });
    };
    d.IniToolBarStyle = [=](int16_t style) {
        withConsole([&](frmFlowScan& f) { FlowScanDisplay::IniToolBarStyle(f, style); });
    };
    // With no console, KeyDown reports false, so the key counts as not taken.
    d.KeyDown = [](int key, int shift) {
        return frmFlowScan::exists() && FlowScanDisplay::KeyDown(*frmFlowScan::instance(), key, shift);
    };
    d.cmdMenu_Click = [=](int i) {
        withConsole([&](frmFlowScan& f) { FlowScanDisplay::cmdMenu_Click(f, i); });
    };
    d.IniWindowButtons = [=] { withConsole([](frmFlowScan& f) { FlowScanDisplay::IniWindowButtons(f); }); };
    d.ChangFrmShow = [=](double y) {
        withConsole([&](frmFlowScan& f) { FlowScanDisplay::ChangFrmShow(f, y); });
    };
    // Unlike the state hooks, the edit-show hooks create their display screen through instance().
    d.SignEditShow = [](QWidget* host) { frmSign::instance()->EditShow(host); };
    d.VoteEditShow = [](QWidget* host) { frmVote::instance()->EditShow(host); };
    d.SignShowScanState = [](bool on) {
        if (frmSign::exists())
            frmSign::instance()->ShowScanState(on);
    };
    d.VoteShowScanState = [](bool on) {
        if (frmVote::exists())
            frmVote::instance()->ShowScanState(on);
    };
    d.VoteShowVoteTime = [](const QString& t) {
        if (frmVote::exists())
            frmVote::instance()->ShowVoteTime(t);
    };
    d.VoteShowTimeTip = [](const QString& t, bool on) {
        if (frmVote::exists())
            frmVote::instance()->ShowTimeTip(t, on);
    };
    // An unknown name unloads nothing.
    d.UnloadDisplay = [](const QString& name) {
        if (name == QLatin1String("frmSign"))
            frmSign::Unload();
        else if (name == QLatin1String("frmVote"))
            frmVote::Unload();
        else if (name == QLatin1String("frmVoteResult"))
            frmVoteResult::Unload();
    };
    // A display screen's keys and pointer reach the console while it is not closing.
    gDisplayScreenCalls.KeyDown = [](int key, int shift) {
        // These go through frmFlowScan's own KeyDown and ChangFrmShow members rather than straight
        // to the functions above.
        if (frmFlowScan::exists() && !gbFlowScanClosing)
            frmFlowScan::instance()->KeyDown(key, shift);
    };
    gDisplayScreenCalls.ChangFrmShow = [](double y) {
        if (frmFlowScan::exists() && !gbFlowScanClosing)
            frmFlowScan::instance()->ChangFrmShow(y);
    };
}

} // namespace vt
