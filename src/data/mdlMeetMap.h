#pragma once
// The seat map of the hall: the grid of seats and aisles with the keypad of
// every seat, its stored text zx_par, the key tag of a seat, the look-ups
// between seats, keypads and delegates, and the free and taken seat numbers
// used while delegates are given seats.
#include <QString>
#include <QStringList>
#include <cstdint>
#include <list>
#include <unordered_map>
#include <vector>

namespace vt
{

struct SeatType {
    int32_t lSeatState = 0; // 0 seat, 1 aisle
    // What the keypad status screens draw: lSeatState, or 2 for a seat without
    // a delegate's keypad while sign-in is by key press.
    int32_t lShowState = 0;
    int16_t iSeatNo = 0; // 0: not numbered
    int16_t iZoneNo = 0;
    int16_t iBaseNo = 0;
    int16_t iKeyNo = 0;
    int16_t iRowNo = 0; // the hall's own row label
    int16_t iColNo = 0; // the hall's own column label
    int16_t iSpare = 0;
    QString sTestValue; // last keypad test value; never stored
    QString sKeySN;
};

enum SeatState : int32_t {
    ssSeat = 0,
    ssAisle = 1,
    ssNoKeypad = 2, // display state only
};

// Rows by columns of cells, indexed from 1; index 0 of each dimension exists
// but is never used.
class SeatGrid
{
public:
    void reset(int rows, int cols);
    int rows() const { return rows_; }
    int cols() const { return cols_; }
    bool contains(int row, int col) const { return row >= 1 && row <= rows_ && col >= 1 && col <= cols_; }
    SeatType& operator()(int row, int col) { return cells_[index(row, col)]; }
    const SeatType& operator()(int row, int col) const { return cells_[index(row, col)]; }

private:
    size_t index(int row, int col) const { return static_cast<size_t>(row) * (cols_ + 1) + col; }
    int rows_ = 0;
    int cols_ = 0;
    std::vector<SeatType> cells_;
};

// Seat numbers mapped to their seat info texts, kept in the order they were added.
class SeatNumSet
{
public:
    bool contains(int16_t seatNo) const { return index_.count(seatNo) != 0; }
    // Adds the entry unless the number is there already.
    void add(int16_t seatNo, const QString& info);
    void remove(int16_t seatNo);
    QString value(int16_t seatNo) const;
    int count() const { return static_cast<int>(items_.size()); }
    std::vector<int16_t> keys() const;
    void clear();

private:
    using Item = std::pair<int16_t, QString>;
    std::list<Item> items_;
    std::unordered_map<int16_t, std::list<Item>::iterator> index_;
};

inline SeatGrid gtSeatMap;
inline int16_t giMapRows = 0;
inline int16_t giMapCols = 0;
// Real seats: the header value of the last parsed text, or the count of the last written one.
inline int16_t giSeatCount = 0;
inline SeatNumSet gdSeatFree;
inline SeatNumSet gdSeatTaken;

// The largest grid a stored text may ask for; anything larger is a broken text.
constexpr int kMaxMapCells = 250000;

void IniArySeatMap(int16_t rows, int16_t cols);
// Parses a stored seat-map text into the grid, then reloads the delegates. A
// broken text leaves an empty map and is reported; the text itself is not changed.
// False for a broken text or when the delegates could not be read.
bool GetSeatMap(const QString& text);
// The seats of a stored map text that holds more of them than the program
// numbers (kMaxMeetingRows); 0 for any other text (a broken one is for
// GetSeatMap to report). Read before a meeting file is opened.
int SeatsOverTheLimit(const QString& text);
// The grid as a stored text; stores the number of real seats in giSeatCount.
QString LetSeatMap();
// The real seats of the grid in memory (not capped at the 16-bit seat count).
int CountMapSeats();

// The text that names the keypad of a cell: its SN when seats show SNs, else its keypad number.
QString GetSeatKeyTag(int16_t row, int16_t col);
// Key tags of all real seats, row by row, at positions 1 to count of out.
int16_t GetSeatScanID(QStringList& out);
bool GetSeatRowColByKeyTag(const QString& keyTag, int16_t& row, int16_t& col);
bool GetSeatRowColByNo(int16_t seatNo, int16_t& row, int16_t& col);
int16_t GetSeatNoByRowCol(int16_t row, int16_t col);
// The seat of the first cell whose key tag equals the text; 0 for an empty tag,
// a keypad number below 1, or when none.
int16_t GetSeatNoByKeyTag(const QString& keyTag);
int16_t GetKeyNoByKeyTag(const QString& keySN);
// The key tag of the first seat whose keypad number is keyNo; "" when none.
QString GetKeyTagByKeyNo(int16_t keyNo);
QString GetKeyTagBySeatNo(int16_t seatNo);
int16_t GetMaxSeatNumber();
void ClearSeatTestValue();

void InitSeatNumHave();
void SetSeatNumHave(int16_t seatNo, bool release, const QString& manNo);

int16_t GetManIndexByIC(int16_t ic);
int16_t GetManIndexBySeat(int16_t seatNo);
QString GetManNameBySeat(int16_t seatNo);
void SetManSeat(int16_t index, int16_t seatNo);
// What putting a card's delegate on a seat did.
enum class CardSeat {
    Unchanged, // nobody was placed (a card of 0 takes the delegates off the seat)
    Placed,    // the card's delegate was put on the seat and signed in
    Refused,   // the file refused the change (logged; in a box with showBox): nothing changed
};
// Puts the delegate with the card ic on the seat with the time stamped (also
// when memory has him there already, unless he is signed in), taking
// off the seat whoever sat there (and, with ic 0, everyone on it) whose keypad
// is in the scan; in the file and in memory together, or not at all.
CardSeat SetManSeatByIC(int16_t ic, int16_t seatNo, bool showBox = true);
void RefreshManKeyTag();

// True for a key tag that is a plain keypad number below 1, which names no keypad.
bool IsNoKeypadTag(const QString& keyTag);

} // namespace vt
