/*
 * Tracks the loaded screens and places, unloads and keeps them. A static list of guarded pointers
 * holds the load order. LoadedForms also appends named top-level windows that were never recorded,
 * and the unload procedures walk a copy of that list from last to first. Monitor geometry comes
 * from a replaceable probe or else from cMonitors. ResizeFrm passes a window's outer rectangle in
 * twips to PlaceRect and applies the result in pixels. A second list holds one callback (keep) per
 * screen, each tagged with a serial so it is removed exactly once after it runs.
 */
#include "core/widgets/mdlForm.h"

#include "core/FormSwitch.h"
#include "core/MsgBox.h"
#include "core/SysPar.h"
#include "core/cMonitors.h"
#include "core/widgets/OpenBox.h"
#include "core/widgets/mdlBkPicture.h"

#include <QApplication>
#include <QDir>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <limits>
#include <utility>
#include <vector>

namespace vt {

namespace {

// Object names of the main window, of the device host screen that the unload procedures skip, and
// of the screen for which ResizeFrm passes PlaceRect its last flag.
const QString kMainName = QStringLiteral("frmMain");
const QString kDeviceHostName = QStringLiteral("frmSDK");
const QString kScanWatchName = QStringLiteral("frmScanWatch");

// Guarded pointers turn null when their widget is destroyed; dropDead removes those entries before
// any are added or listed.
std::vector<QPointer<QWidget>>& loadOrder()
{
    static std::vector<QPointer<QWidget>> forms;
    return forms;
}

void dropDead()
{
    auto& forms = loadOrder();
    std::erase_if(forms, [](const QPointer<QWidget>& p) { return p.isNull(); });
}

bool isKnown(QWidget* w)
{
    for (const auto& p : loadOrder())
        if (p == w)
            return true;
    return false;
}

QWidget* mainWindow()
{
    for (QWidget* w : LoadedForms())
        if (w->objectName() == kMainName)
            return w;
    return nullptr;
}

// Unload = close (the screen may refuse, as a screen refusing to unload
// would) and destroy once the event loop is back. False when it refused.
bool unloadForm(QWidget* w)
{
    auto& forms = loadOrder();
    // close() can be refused by the screen; the screen then stays listed and nothing is deleted.
    if (!w->close())
        return false;
    std::erase_if(forms, [w](const QPointer<QWidget>& p) { return p == w; });
    // Widgets with WA_DeleteOnClose delete themselves on close, so deleteLater is scheduled only
    // for the others.
    if (!w->testAttribute(Qt::WA_DeleteOnClose))
        w->deleteLater();
    return true;
}

bool fitsInt16(int32_t v)
{
    // Range -32768..32767, so an origin x of 40000 twips does not fit.
    return v >= std::numeric_limits<int16_t>::min() && v <= std::numeric_limits<int16_t>::max();
}

// The keeps of the screens, in the order they were set. A keep stays set
// while it runs: an end that cuts into it (an exit() within its store) runs
// it again, in a store of its own, and it is gone once it has run.
struct FormKeep {
    QPointer<QWidget> form;
    std::function<void()> keep;
    // Identifies this registration, so removal after a run hits only this entry even if the keep
    // registered the same form again meanwhile.
    unsigned serial = 0;
};
std::vector<FormKeep>& formKeeps()
{
    static std::vector<FormKeep> keeps;
    return keeps;
}
unsigned gKeepSerial = 0;

struct DragAnchor {
    double x = 0;
    double y = 0;
};
// The press point stored by MoveCtlByMouse mode 0, kept as the reference for every later move.
DragAnchor gDragAnchor;

} // namespace

void FormLoaded(QWidget* form)
{
    // Null and already recorded screens are ignored, so repeated calls keep the first load
    // position.
    if (!form || isKnown(form))
        return;
    dropDead();
    loadOrder().emplace_back(form);
}

QList<QWidget*> LoadedForms()
{
    dropDead();
    // Unnamed windows, popups, tooltips and the desktop are not screens; other top-level widgets
    // not yet recorded are appended in Qt's order.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->objectName().isEmpty() || w->windowType() == Qt::Popup || w->windowType() == Qt::ToolTip ||
            w->windowType() == Qt::Desktop)
            continue;
        if (!isKnown(w) && !DeletionPending(w))
            loadOrder().emplace_back(w);
    }
    // A screen whose deletion waits for a box to close is unloaded already.
    QList<QWidget*> out;
    for (const auto& p : loadOrder())
        if (!DeletionPending(p.data()))
            out.append(p.data());
    return out;
}

static MonitorsProbe& monitorsProbe()
{
    static MonitorsProbe probe;
    return probe;
}

MonitorsProbe SetMonitorsProbe(MonitorsProbe probe)
{
    // Returns the previous probe so it can be restored; an empty probe goes back to the real
    // monitor list.
    return std::exchange(monitorsProbe(), std::move(probe));
}

MonitorSet CurrentMonitors()
{
    if (monitorsProbe())
        return monitorsProbe()();
    const cMonitors list;
    MonitorSet set;
    bool havePrimary = false;
    // Monitors count from 1. The first flagged primary becomes primary; the first other monitor
    // (even one also flagged primary) becomes second, and any further monitors are ignored.
    for (int32_t i = 1; i <= list.MonitorCount(); ++i) {
        const cMonitor m = list.Monitor(i);
        if (m.IsPrimary() && !havePrimary) {
            set.primary = m.Bounds();
            havePrimary = true;
        } else if (!set.second) {
            set.second = m.Bounds();
        }
    }
    // When no monitor is flagged primary, the first one seen is promoted to primary.
    if (!havePrimary && set.second) {
        set.primary = *set.second;
        set.second.reset();
    }
    return set;
}

QSize InsideOfDesign(int32_t widthTwips, int32_t heightTwips)
{
    return QSize(TwipsToPx(widthTwips), TwipsToPx(heightTwips)) - kDesignFrame;
}

QSize WindowFrame(const QWidget* form)
{
    // A screen placed while hidden keeps its title bar and borders on the monitor.
    if (!form->isWindow())
        return {};
    const QSize known = form->frameGeometry().size() - form->size();
    // A measured frame is used when it is non-zero, or when the window is frameless or visible and
    // zero is real; only a hidden framed window gets kDesignFrame.
    if (!known.isNull() || form->windowFlags().testFlag(Qt::FramelessWindowHint) || form->isVisible())
        return known;
    return kDesignFrame;
}

void ResizeFrm(QWidget* form, int32_t mode)
{
    const QString title = QStringLiteral("mdlForm_ResizeFrm");
    if (!form) {
        MsgBox(QStringLiteral("对象变量未设置"), vbInformation, title);
        return;
    }
    if (form->isMinimized() || form->isMaximized()) {
        MsgBox(QStringLiteral("当窗体最小化或最大化时不能移动或改变大小"), vbInformation, title);
        return;
    }
    const MonitorSet monitors = CurrentMonitors();
    const bool dual = IsDualScreenMode();
    if (mode == pmDisplay && dual) {
        // The 16-bit settings fields only mirror the origin when it fits;
        // placement itself works from the real 32-bit geometry.
        const QPoint origin = SecondOriginTwips(monitors);
        if (fitsInt16(origin.x()) && fitsInt16(origin.y())) {
            gSysPar.screen2x = int16_t(origin.x());
            gSysPar.screen2y = int16_t(origin.y());
        }
    }
    const QSize frame = WindowFrame(form);
    // The outer rectangle starts at the frame's corner for windows and has the client size plus
    // the frame, so placement sees what the window covers on the monitor.
    const QRect outer((form->isWindow() ? form->frameGeometry() : form->geometry()).topLeft(),
                      form->size() + frame);
    const auto placed = PlaceRect(mode, ToTwips(outer), monitors, dual, form->objectName() == kScanWatchName);
    // Without a rectangle from PlaceRect, the screen stays as it is.
    if (placed) {
        const QRect px = ToPixels(*placed);
        form->move(px.topLeft());
        // The frame is taken off again because resize sets the client size.
        form->resize(px.size() - frame);
    }
    if (form->objectName() != kMainName) {
        if (QWidget* main = mainWindow())
            form->setWindowIcon(main->windowIcon());
    }
}

void ResizeFrmDefault(QWidget* form)
{
    ResizeFrm(form, IsDualScreenMode() ? pmDisplay : pmFullPrimary);
}

void GetScreenSize(int32_t& width, int32_t& height)
{
    const QRect p = CurrentMonitors().primary;
    width = PxToTwips(p.width());
    height = PxToTwips(p.height());
}

void GetSecondScreenSize(int32_t& width, int32_t& height)
{
    const MonitorSet m = CurrentMonitors();
    // Falls back to the primary when there is no second monitor.
    const QRect r = m.second ? *m.second : m.primary;
    width = PxToTwips(r.width());
    height = PxToTwips(r.height());
}

bool IsScreenSquare()
{
    int32_t w = 0;
    int32_t h = 0;
    GetScreenSize(w, h);
    return w == h;
}

bool IsScreenSmaller(int32_t width, int32_t height)
{
    const QRect p = CurrentMonitors().primary;
    // Pixels are compared, and the result is true only when both width and height are smaller.
    return p.width() < width && p.height() < height;
}

bool IsMultiMonitor()
{
    if (monitorsProbe())
        return monitorsProbe()().second.has_value();
    return cMonitors().MonitorCount() > 1;
}

void UnloadSpecifyFrom(const QString& list, bool inList, bool hide)
{
    if (list.isEmpty())
        return;
    // Names are split on commas with empty parts dropped; matching is exact, so spaces around a
    // name stay part of it.
    const QStringList names = list.split(QLatin1Char(','), Qt::SkipEmptyParts);
    QList<QWidget*> forms = LoadedForms();
    // Walks from the latest loaded screen back; the QPointer skips a screen already destroyed
    // earlier in the walk.
    for (auto it = forms.rbegin(); it != forms.rend(); ++it) {
        QPointer<QWidget> w(*it);
        if (!w || w->objectName() == kDeviceHostName)
            continue;
        // inList set acts on the named screens, cleared on all the others.
        if (names.contains(w->objectName()) != inList)
            continue;
        if (hide)
            w->hide();
        else
            unloadForm(w);
    }
}

void UnloadAllForms()
{
    QList<QWidget*> forms = LoadedForms();
    for (auto it = forms.rbegin(); it != forms.rend(); ++it) {
        QPointer<QWidget> w(*it);
        if (w)
            unloadForm(w);
    }
}

bool UnloadOtherForms(const QWidget* keep)
{
    QList<QWidget*> forms = LoadedForms();
    for (auto it = forms.rbegin(); it != forms.rend(); ++it) {
        QPointer<QWidget> w(*it);
        // Stops at the first refusal, leaving later-loaded screens unloaded and earlier ones still
        // loaded.
        if (w && w != keep && w->objectName() != kDeviceHostName && !unloadForm(w))
            return false;
    }
    return true;
}

void SetFormKeep(QWidget* form, std::function<void()> keep)
{
    if (!form)
        return;
    auto& keeps = formKeeps();
    // One keep per form: registering replaces it, an empty function only removes it, and keeps of
    // destroyed forms are pruned.
    std::erase_if(keeps, [form](const FormKeep& k) { return k.form.isNull() || k.form == form; });
    if (keep)
        keeps.push_back({form, std::move(keep), ++gKeepSerial});
}

bool KeepForm(QWidget* form)
{
    auto& keeps = formKeeps();
    const auto it = std::find_if(keeps.begin(), keeps.end(),
                                 [form](const FormKeep& k) { return form && k.form == form; });
    if (it == keeps.end())
        return false;
    // The keep is copied out and later removed by serial rather than by iterator, because running
    // it may change the vector; a throwing keep is still removed and the exception rethrown.
    const unsigned serial = it->serial;
    const std::function<void()> keep = it->keep;
    const auto drop = [serial] {
        std::erase_if(formKeeps(), [serial](const FormKeep& k) { return k.serial == serial; });
    };
    try {
        keep();
    } catch (...) {
        drop();
        throw;
    }
    drop();
    return true;
}

void KeepAllForms()
{
    std::erase_if(formKeeps(), [](const FormKeep& k) { return k.form.isNull(); });
    // Forms are copied first because each KeepForm removes an entry; they run newest registration
    // first.
    std::vector<QPointer<QWidget>> forms;
    for (const FormKeep& k : formKeeps())
        forms.push_back(k.form);
    for (auto it = forms.rbegin(); it != forms.rend(); ++it) {
        if (it->isNull())
            continue;
        try {
            KeepForm(it->data());
        } catch (...) {
            // The keeps of the other screens still run.
        }
    }
}

int32_t ApiMsgBox(const QString& prompt, int32_t style, const QString& caption, QWidget* owner)
{
    // The box goes through the one box function, which parents it to the
    // active screen; the owner needs no further handling here.
    return MsgBox(prompt, style, caption);
}

void MoveCtlByMouse(QWidget* object, int mode, double x, double y)
{
    if (!object)
        return;
    // Mode 0 stores the press point; mode 1 moves the control by the rounded distance from it;
    // other modes do nothing.
    if (mode == 0) {
        gDragAnchor = {x, y};
    } else if (mode == 1) {
        const QPoint by(int(std::nearbyint(x - gDragAnchor.x)), int(std::nearbyint(y - gDragAnchor.y)));
        object->move(object->pos() + by);
    }
}

void DragForm(QWidget* form)
{
    // Hands the move to the window system for the top-level window; nothing happens before it has
    // a native window.
    if (form && form->window()->windowHandle())
        form->window()->windowHandle()->startSystemMove();
}

void LoadBackPicture(QWidget* target, bool picture, const QString& color, const QString& name)
{
    if (!picture) {
        SetBackground(target, 0, color);
        return;
    }
    QString path = name;
    // Relative names get the pictures folder from the settings in front; absolute paths and empty
    // names pass unchanged.
    if (!path.isEmpty() && QDir::isRelativePath(path))
        path = gSysPath.VotePic + path;
    SetBackground(target, 1, path);
}

} // namespace vt
