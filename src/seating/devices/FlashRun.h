#pragma once
// The download run of the keypad download screen, without its widgets: the
// download state of every seat's keypad, the keypad list and the table data
// handed to the keypad SDK, and the record of the last run kept in the folder
// Record under the keypad download folder.
#include <QHash>
#include <QPoint>
#include <QString>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <vector>

namespace vt {

// The download state of one seat's keypad.
enum FlashState : int32_t {
    fsCleared = 0,
    fsTimeOut = 1, // shown in the legend; nothing sets it
    fsAnswered = 2,
    fsFlashed = 3,
};

// A failure of the run with its description; the screen reports it.
struct FlashRunError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class FlashRun {
public:
    // Sizes the states to the seat map as it is now, all cleared.
    FlashRun();

    int32_t state(int row, int col) const;
    // Real seats whose download succeeded.
    int16_t GetSuccCount() const { return succ_; }

    // Every real seat to cleared (empty tag), or only the seat of the tag;
    // gives that seat's cell.
    std::optional<QPoint> ClearFlashStates(const QString& keyTag);
    // Every real seat that did not succeed goes back to cleared.
    void ResetUnflashedStates();
    // The tag of the first real seat, in map order, that did not succeed; "" when all did.
    QString GetFirstUnflashedKeyTag() const;
    // Stores the state of the first real seat with the tag and gives its cell;
    // nothing for a tag on no real seat.
    std::optional<QPoint> SetSeatFlashState(const QString& keyTag, int32_t state);

    // Sets the seat of the tag to the failed state -1 (painted grey); its cell.
    std::optional<QPoint> MarkSeatFlashFailed(const QString& keyTag) { return SetSeatFlashState(keyTag, -1); }
    // The cells of the map still in the cleared state: list is sized to their
    // count (all 0); true when there is at least one.
    bool GetUnflashedList(std::vector<int16_t>& list) const;
    // With toCr every "/" of the text becomes a carriage return; without it
    // every carriage return becomes "/".
    static QString SwapSlashCr(const QString& text, bool toCr);

    // The keypad list of a kind's download, tags joined by ",": the real seats
    // that did not succeed, else the one target keypad, else every seat (which
    // also rebuilds the keypad table).
    QString BuildKeyList(bool unflashedOnly, const QString& target);
    // One SDK call sending the kind (1 or 5) to the keypads of the list; false
    // when there were no data to send. An SDK call that refuses throws.
    bool Send(int32_t kind, const QString& keyList);

    // The status text of one download event.
    static QString StatusText(const QString& keyTag, const QString& status);

    // Writes the record of the kind (model, time, table copy, succeeded
    // keypads); gives the time and the "succeeded/seats" text. Throws on failure.
    void SaveRecord(int32_t kind, QString& time, QString& key) const;
    // Reads the record of the kind when it belongs to the current keypad model
    // and table; the recorded keypads' seats become succeeded and are given in
    // flashed. False when there is no valid record.
    bool LoadRecord(int32_t kind, QString& time, QString& key, std::vector<QPoint>& flashed);

private:
    void RebuildIndex();
    int32_t& at(int row, int col) { return states_[size_t(row) * size_t(cols_ + 1) + size_t(col)]; }
    bool inside(int row, int col) const { return row >= 1 && row <= rows_ && col >= 1 && col <= cols_; }
    bool isRealSeat(int row, int col) const;

    int rows_ = 0, cols_ = 0;
    std::vector<int32_t> states_;
    int16_t succ_ = 0;
    // Key tag -> the first real seat carrying it, in map order.
    QHash<QString, QPoint> seatOfTag_;
};

} // namespace vt
