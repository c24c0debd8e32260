/*
 * Routes every time query through one shared State. While fake is set, tickCount and now return
 * stored values that only useFake and advance change. Otherwise they read a monotonic timer
 * started on first use, and the system clock.
 */
#include "core/Clock.h"

#include <QElapsedTimer>

namespace vt {

namespace {
struct State {
    bool fake = false;
    QDateTime fakeNow;
    uint64_t fakeTick = 0;
};
State& st()
{
    static State s;
    return s;
}
QElapsedTimer& timer()
{
    // Started once, on the first real tick query, so the real tick count counts from that moment.
    static QElapsedTimer t = [] {
        QElapsedTimer e;
        e.start();
        return e;
    }();
    return t;
}
} // namespace

uint32_t Clock::tickCount()
{
    if (st().fake)
        return static_cast<uint32_t>(st().fakeTick);
    // The cast to 32 bits wraps after about 49.7 days, like the platform tick count the header
    // names.
    return static_cast<uint32_t>(timer().elapsed());
}

QDateTime Clock::now()
{
    if (st().fake)
        return st().fakeNow;
    return QDateTime::currentDateTime();
}

void Clock::useFake(const QDateTime& start, uint32_t startTick)
{
    st().fake = true;
    st().fakeNow = start;
    st().fakeTick = startTick;
}

void Clock::advance(int64_t ms)
{
    st().fakeNow = st().fakeNow.addMSecs(ms);
    st().fakeTick += static_cast<uint64_t>(ms);
}

void Clock::useReal() { st().fake = false; }
bool Clock::isFake() { return st().fake; }

} // namespace vt
