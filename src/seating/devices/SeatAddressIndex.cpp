/*
 * Finds clashes in a seat grid by keeping three hash indexes from a value to the set of grid
 * positions that hold it: seat number, (base, keypad) pair, and (base, SN) pair. Each cell becomes
 * a 1-based position in row-major order, so a smaller position comes earlier in map order. The
 * constructor indexes every cell, update swaps one cell's old values for its new ones, and check
 * looks up the earliest other position that shares a value. Only cells in seat state are indexed.
 */
#include "seating/devices/SeatAddressIndex.h"

namespace vt {

namespace {

// The first position of the set that is not self; 0 when none.
template <class Map, class Key> int FirstOther(const Map& m, const Key& key, int self)
{
    const auto it = m.constFind(key);
    if (it == m.constEnd())
        return 0;
    // std::set iterates in ascending order, so the first position that is not self is the earliest
    // such seat in map order.
    for (int p : *it)
        if (p != self)
            return p;
    return 0;
}

} // namespace

// cols_ is clamped to at least 1, so pos and the row and column decoding in check never divide by
// zero on an empty grid.
SeatAddressIndex::SeatAddressIndex(const SeatGrid& grid) : cols_(std::max(grid.cols(), 1))
{
    for (int r = 1; r <= grid.rows(); ++r)
        for (int c = 1; c <= grid.cols(); ++c)
            add(pos(r, c), grid(r, c));
}

void SeatAddressIndex::add(int p, const SeatType& s)
{
    if (s.lSeatState != ssSeat)
        return;
    bySeatNo_[s.iSeatNo].insert(p);
    byKey_[{s.iBaseNo, s.iKeyNo}].insert(p);
    if (!s.sKeySN.isEmpty())
        bySN_[{s.iBaseNo, s.sKeySN}].insert(p);
}

void SeatAddressIndex::remove(int p, const SeatType& s)
{
    if (s.lSeatState != ssSeat)
        return;
    bySeatNo_[s.iSeatNo].erase(p);
    byKey_[{s.iBaseNo, s.iKeyNo}].erase(p);
    if (!s.sKeySN.isEmpty())
        bySN_[{s.iBaseNo, s.sKeySN}].erase(p);
}

// before must hold the values that were last indexed for this cell; otherwise its old position
// stays in the sets and keeps reporting clashes.
void SeatAddressIndex::update(int row, int col, const SeatType& before, const SeatType& after)
{
    remove(pos(row, col), before);
    add(pos(row, col), after);
}

SeatConflict SeatAddressIndex::check(int row, int col, int16_t seatNo, int16_t baseNo, int16_t keyNo,
                                     const QString& sn) const
{
    const int self = pos(row, col);
    const int bySeat = seatNo > 0 ? FirstOther(bySeatNo_, seatNo, self) : 0;
    int byAddress = 0;
    if (baseNo > 0 && keyNo > 0) {
        byAddress = FirstOther(byKey_, std::pair{baseNo, keyNo}, self);
        const int bySn = sn.isEmpty() ? 0 : FirstOther(bySN_, std::pair{baseNo, sn}, self);
        // Of a keypad clash and an SN clash, the one earlier in map order is kept. For example,
        // bySn 3 and byAddress 8 give 3.
        if (bySn && (!byAddress || bySn < byAddress))
            byAddress = bySn;
    }
    // At one seat the number is tested before the address.
    SeatConflict out;
    int p = 0;
    if (bySeat && (!byAddress || bySeat <= byAddress)) {
        out.kind = SeatConflict::SeatNo;
        p = bySeat;
    } else if (byAddress) {
        out.kind = SeatConflict::Address;
        p = byAddress;
    }
    if (p) {
        // Decodes the position back into a cell. With cols_ 5, p 7 gives row (6 / 5) + 1 = 2 and
        // column (6 % 5) + 1 = 2.
        out.row = (p - 1) / cols_ + 1;
        out.col = (p - 1) % cols_ + 1;
    }
    return out;
}

std::pair<int16_t, int16_t> AutoSeatAddress(int n, int maxKeyNo)
{
    const int per = std::max(maxKeyNo, 1);
    // A maxKeyNo of 0 or less counts as 1. With maxKeyNo 40, n 41 gives base 2 and keypad 1, and n
    // 40 gives base 1 and keypad 40.
    return {int16_t((n - 1) / per + 1), int16_t((n - 1) % per + 1)};
}

} // namespace vt
