#pragma once
// State of the counting module: the current item's action name, the widths
// the result texts and keypad texts are laid out with, and the counting state
// of the current item with its stored form ya_result.
#include <QString>
#include <cstdint>

namespace vt
{

// The short action name of the current item's type ("表决", "选举"...), set
// when an item is prepared.
inline QString gsActionName;
// Width of one keypad line in Chinese characters, by keypad model.
inline int16_t giKeyLineWidth = 7;
// Least width of a count in result text blocks: the digits of the larger of
// the expected attendance and the present count.
inline int16_t giCountWidth = 0;

// The counting state of the current item. Only the first eight values (all
// but iVoteBase, iNoKey and lTimeLeft, which is kept as its "mm:ss" text) are
// stored in ya_result.
struct VoteResultType {
    QString sVoteTime;      // countdown "mm:ss"; "" without a time limit
    int16_t iExpect = 0;    // expected attendance
    int16_t iPresent = 0;   // present count
    int16_t iPressed = 0;   // keypads that answered
    int16_t iNoPress = 0;   // present keypads that did not answer
    int16_t iVoteBase = 0;  // percentage base of a vote or batch vote
    QString sKeyCount;      // tallies text
    QString sResult;        // result text
    int16_t iNoKey = 0;     // option given to keypads that pressed nothing
    QString sOtherName;     // write-in names of an election, a plain "," list
    int32_t lTimeLeft = -1; // seconds left; -1 without a time limit
};

inline VoteResultType gVoteResult;

// Sets the countdown of gVoteResult into its stored form and returns the eight
// fields of ya_result as an escaped "|" list; "" after a failure.
QString JoinVoteResult(const QString& result, const QString& tallies, const QString& otherNames);
// Loads a stored ya_result. Any text that is not exactly eight fields reads as
// an item that was never counted: the meeting's expected and present counts,
// nobody pressed.
void SplitVoteResult(const QString& text);
// Sets lTimeLeft and sVoteTime for an item's time limit: the full time for an
// item not voted yet, the stored time left for one that was.
void GetVoteTime(int32_t yaTime, bool notVoted);

} // namespace vt
