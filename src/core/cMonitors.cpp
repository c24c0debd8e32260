/*
 * Reads the desktop's monitors from Qt's screen list. cMonitor copies one screen's name, full and
 * available rectangles and primary flag when it is built, and cMonitors keeps a vector of them
 * that Refresh fills. The point, rectangle and window lookups, the depth check, the virtual width
 * and height, and DisplayMonitorCount ask QGuiApplication afresh on each call.
 * VirtualScreenLeft/Top, MonitorCount and Monitor read only the stored list, so they lag behind
 * screen changes until Refresh runs again.
 */
#include "core/cMonitors.h"

#include <QGuiApplication>
#include <QWindow>
#include <algorithm>
#include <climits>

namespace vt {

void cMonitor::InitFromHandle(QScreen* screen)
{
    screen_ = screen;
    // A null screen leaves name, rectangles and primary flag at their defaults, as in a
    // default-built cMonitor.
    if (!screen)
        return;
    name_ = screen->name();
    bounds_ = screen->geometry();
    work_ = screen->availableGeometry();
    primary_ = screen == QGuiApplication::primaryScreen();
}

void cMonitors::Refresh()
{
    list_.clear();
    for (QScreen* s : QGuiApplication::screens())
        AddMonitor(s);
}

int32_t cMonitors::AllMonitorsSame() const
{
    const auto screens = QGuiApplication::screens();
    // Every depth is compared with the first screen's; with no screens the loop never runs and the
    // answer is 1.
    for (QScreen* s : screens)
        if (s->depth() != screens.front()->depth())
            return 0;
    return 1;
}

std::optional<cMonitor> cMonitors::MonitorForPoint(int32_t x, int32_t y) const
{
    for (QScreen* s : QGuiApplication::screens())
        if (s->geometry().contains(x, y))
            return cMonitor(s);
    return std::nullopt;
}

std::optional<cMonitor> cMonitors::MonitorForRect(const QRect& rect) const
{
    QScreen* best = nullptr;
    qint64 bestArea = 0;
    for (QScreen* s : QGuiApplication::screens()) {
        const QRect common = s->geometry().intersected(rect);
        const qint64 area = qint64(common.width()) * common.height();
        // Only a strictly larger overlap wins, so on a tie the screen listed first is kept; a
        // rectangle touching no screen leaves best null.
        if (area > bestArea) {
            best = s;
            bestArea = area;
        }
    }
    if (!best)
        return std::nullopt;
    return cMonitor(best);
}

std::optional<cMonitor> cMonitors::MonitorForWindow(const QWindow* window) const
{
    if (!window)
        return std::nullopt;
    return MonitorForRect(window->frameGeometry());
}

int32_t cMonitors::VirtualScreenLeft() const
{
    // Starting at INT32_MAX lets the first monitor's edge win; an empty list returns 0, not that
    // start value.
    int32_t left = INT32_MAX;
    for (const cMonitor& m : list_)
        left = std::min(left, m.Left());
    return list_.empty() ? 0 : left;
}

int32_t cMonitors::VirtualScreenTop() const
{
    int32_t top = INT32_MAX;
    for (const cMonitor& m : list_)
        top = std::min(top, m.Top());
    return list_.empty() ? 0 : top;
}

int32_t cMonitors::VirtualScreenWidth() const
{
    // Taken from Qt's virtual geometry, not from the stored list.
    QScreen* p = QGuiApplication::primaryScreen();
    return p ? p->virtualGeometry().width() : 0;
}

int32_t cMonitors::VirtualScreenHeight() const
{
    QScreen* p = QGuiApplication::primaryScreen();
    return p ? p->virtualGeometry().height() : 0;
}

int32_t cMonitors::DisplayMonitorCount() const
{
    return int32_t(QGuiApplication::screens().size());
}

cMonitor cMonitors::Monitor(int32_t index) const
{
    // Indexes are 1-based (index 1 is list_[0]); 0, negatives and values past MonitorCount give a
    // default-built cMonitor.
    if (index < 1 || index > MonitorCount())
        return cMonitor();
    return list_[size_t(index - 1)];
}

} // namespace vt
