#pragma once
// The uniqueness rules of the seat map, answered from hash indexes so that a
// whole table is checked in one pass: no two seats share a seat number above
// 0, and no two seats of one base station share a keypad number or a
// non-empty SN. Only seats (state 0) are indexed; any cell may be checked.
#include "data/mdlMeetMap.h"

#include <QHash>
#include <QString>
#include <cstdint>
#include <set>
#include <utility>

namespace vt {

struct SeatConflict {
    enum Kind { None, SeatNo, Address } kind = None;
    int row = 0, col = 0; // the seat met first in map order
};

class SeatAddressIndex {
public:
    explicit SeatAddressIndex(const SeatGrid& grid);
    // The first seat in map order, other than (row, col), that the values clash with.
    SeatConflict check(int row, int col, int16_t seatNo, int16_t baseNo, int16_t keyNo,
                       const QString& sn) const;
    // The cell's indexed values change from before to after.
    void update(int row, int col, const SeatType& before, const SeatType& after);

private:
    int pos(int row, int col) const { return (row - 1) * cols_ + col; }
    void add(int p, const SeatType& s);
    void remove(int p, const SeatType& s);

    int cols_ = 1;
    QHash<int16_t, std::set<int>> bySeatNo_;
    QHash<std::pair<int16_t, int16_t>, std::set<int>> byKey_;
    QHash<std::pair<int16_t, QString>, std::set<int>> bySN_;
};

// The automatic address of the n-th seat (from 1): keypads 1 to maxKeyNo on
// base station 1, then on base station 2, and so on.
std::pair<int16_t, int16_t> AutoSeatAddress(int n, int maxKeyNo);

} // namespace vt
