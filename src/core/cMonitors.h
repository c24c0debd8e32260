#pragma once
// The monitors of the desktop, taken from QScreen. Coordinates are pixels of
// the virtual desktop.
#include <QPointer>
#include <QRect>
#include <QScreen>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

class QWindow;

namespace vt {

// One monitor as it was when the list was taken.
class cMonitor {
public:
    cMonitor() = default;
    explicit cMonitor(QScreen* screen) { InitFromHandle(screen); }
    void InitFromHandle(QScreen* screen);

    bool IsPrimary() const { return primary_; }
    QScreen* hMonitor() const { return screen_; }
    QString Name() const { return name_; }
    int32_t Left() const { return bounds_.x(); }
    int32_t Top() const { return bounds_.y(); }
    int32_t Width() const { return bounds_.width(); }
    int32_t Height() const { return bounds_.height(); }
    int32_t WorkLeft() const { return work_.x(); }
    int32_t WorkTop() const { return work_.y(); }
    int32_t WorkWidth() const { return work_.width(); }
    int32_t WorkHeight() const { return work_.height(); }
    QRect Bounds() const { return bounds_; }
    QRect WorkArea() const { return work_; }

private:
    QPointer<QScreen> screen_;
    QString name_;
    QRect bounds_;
    QRect work_;
    bool primary_ = false;
};

// The list of monitors, in the order the platform gives them. It is a
// snapshot: DisplayMonitorCount asks afresh, MonitorCount only after Refresh.
class cMonitors {
public:
    cMonitors() { Refresh(); }
    void Refresh();

    // 1 when every monitor has the same colour depth.
    int32_t AllMonitorsSame() const;
    std::optional<cMonitor> MonitorForPoint(int32_t x, int32_t y) const;
    // The monitor holding most of the window; none when it lies on no monitor.
    std::optional<cMonitor> MonitorForWindow(const QWindow* window) const;
    std::optional<cMonitor> MonitorForRect(const QRect& rect) const;
    int32_t VirtualScreenLeft() const;
    int32_t VirtualScreenTop() const;
    int32_t VirtualScreenWidth() const;
    int32_t VirtualScreenHeight() const;
    int32_t DisplayMonitorCount() const;
    int32_t MonitorCount() const { return int32_t(list_.size()); }
    // index 1 to MonitorCount; outside that an empty monitor.
    cMonitor Monitor(int32_t index) const;
    void AddMonitor(QScreen* screen) { list_.emplace_back(screen); }

private:
    std::vector<cMonitor> list_;
};

} // namespace vt
