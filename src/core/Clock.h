#pragma once
// Time behind one facade so tests can run the clock by hand.
#include <QDateTime>

#include <cstdint>

namespace vt {

class Clock {
public:
    // Milliseconds since an arbitrary start, wrapping like the platform's tick count.
    static uint32_t tickCount();
    static QDateTime now();

    // Test control: a fake clock starts at the given time and moves only by advance().
    static void useFake(const QDateTime& start, uint32_t startTick = 0);
    static void advance(int64_t ms);
    static void useReal();
    static bool isFake();
};

} // namespace vt
