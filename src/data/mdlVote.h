#pragma once
// State of the counting module: the current item's action name, the widths
// the result texts and keypad texts are laid out with, and the counting state
// of the current item with its stored form ya_result, and the counting and
// pass judgement. The option table is in mdlVoteItem.h, the result texts and
// pages in mdlResultPage.h.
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

// A keypad scan of the live console runs; set by the live console. No item is
// judged while it runs.
inline bool gbKeyScanning = false;
// The last parse of the current item's parameters succeeded; set by the
// callers of the parser. Nothing is counted without it.
inline bool gbFlowParOK = false;
// The last count was a grading count; the live console then keeps the result style.
inline bool gbGradeResult = false;

// The pass rule of a vote or batch vote.
struct PassRule {
    int16_t iRateType = 0; // 0 by percentage, 1 by count
    float sngPassRate = 0;
    int32_t lPassCount = 0;
    int16_t iCountPassMode = 0; // 0 ">", 1 ">="
};

// 2 (passed) when value >= threshold for mode 1 or value > threshold for any
// other mode; else 3.
int16_t GetVotePass(double value, double threshold, int16_t mode);
// The base a pass test is measured against: the expected attendance for
// VoteBase 1, else (0 signed-in, 2 by share) the present count.
double PassBase(int16_t voteBase, double expected, double present);
// The base of the percentages of a result text: VoteBase 0 the signed-in
// keypads, 1 the expected attendance, 2 the sum of all counts; 0 otherwise.
double PercentBase(int16_t voteBase, double signedIn, double expected, double sumOfCounts);
// 2 or 3: the count in favour judged by the rule against the base.
int16_t JudgePass(double inFavour, double base, const PassRule& rule);
// The level of an evaluation: 1 satisfied when c1 reaches half the base, 2
// basically satisfied when c1 + c2 does, else 3.
int16_t JudgeEvalLevel(double c1, double c2, double base);

// Counts the current item: live from the keypads' effective answers, or from
// the stored tallies of gVoteResult. Fills the option table, the tallies and
// the result lines and judges votes and evaluations into state (the caller
// passes 0). A live count also raises the state to at least 1 and gives the
// result text.
void StatVoteResult(bool live, int16_t& state, QString& resultText, QString& tallies);

} // namespace vt
