#pragma once
// Small text, number and time helpers shared by the counting code, the result
// texts and many screens. Percentages and date styles are part of stored data,
// so their exact texts matter.
#include "core/mdlString.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>

namespace vt
{

// Date style codes of FormatDateStyle.
enum DateStyle : int16_t {
    dsDate = 0,         // YYYY-MM-DD
    dsTime = 1,         // HH:MM:SS
    dsCompact = 2,      // YYYYMMDD HHMMSS
    dsShortDate = 3,    // YY-MM-DD
    dsHourMinute = 4,   // HH:MM
    dsMonthDay = 5,     // MM-DD
    dsDateTime = 9,     // YYYY-MM-DD  HH:MM:SS (two blanks): stored sign-in times and result dates
    dsChineseDate = 10, // yyyy年mm月dd日
};

// Numbers.
// The leading numeric part of a text (blanks skipped, sign, digits, point,
// exponent); 0 when it has none.
double LeadingNumber(const QString& text);
// Nearest integer, a tie going to the even one (2.5 gives 2, 3.5 gives 4).
double RoundHalfEven(double value);
// The same as a whole number, for pixel and twips arithmetic and stored layouts.
qint64 Nearest(double value);
// The value with exactly `decimals` decimals, halves away from zero, judged on
// its decimal text of `significant` digits; no grouping, "0" before the point.
QString FormatDecimals(double value, int decimals, int significant = 15);

// Percentages.
// part / total in percent to two decimals (halves away from zero); 0 for a
// total of 0 or less, 100 when part reaches total.
float GetPercent(double part, double total);
// " %" for a total of 0, "100%" from 100 up, the percentage with `decimals`
// decimals and "%" above 0, else "0%".
QString GetPercentStr(double part, double total, int16_t decimals);
// out[i] = GetPercentStr(number i, sum of the numbers, decimals); false for no numbers.
bool GetAryPercentStr(const QStringList& numbers, QStringList& out, int16_t decimals);

// Texts.
// Pads to n bytes of the system code page: code 0 left-aligned, 1
// right-aligned, 2 centred; an over-long text is cut by characters, so
// double-byte texts can stay longer than n bytes. Other codes give "".
QString PadStr(const QString& text, int16_t n, int16_t code);
// Centres a text in len bytes with `fill`; an odd remainder goes left when
// leftExtra is set. An over-long text is cut to len characters.
QString PadStrCenter(const QString& text, int16_t len, bool leftExtra, const QString& fill);
int LenAnsi(const QString& text);
// The text without its first (dropFirst) or last character.
QString MoveOneStr(const QString& text, bool dropFirst);
// Splits at the first separator: left gets the part before it, right the part
// from one character after its start. Without it, left gets the whole text
// and the result is false.
bool GetSplitStr2(const QString& text, const QString& sep, QString& left, QString& right);
// The text's leading number with exactly `decimals` decimals; the text unchanged
// for a negative count of decimals.
QString FormatNum(const QString& text, int16_t decimals);
// Shortest decimal text of a number, "0.5" rather than ".5".
QString NumToStr0(double value);

// Times.
// The date and time of a text ("2024-05-06 13:05:09", "2024/5/6 13:05", a time
// alone...) in a DateStyle; "" for an unknown style or an unreadable text.
QString FormatDateStyle(const QString& dateTime, int16_t style);
QString FormatDateStyle(const QDateTime& dateTime, int16_t style);
// "mm:ss" of a number of seconds, whole hours dropped; "" for a negative value.
QString SecToMinSec(int32_t seconds);
// Seconds since midnight of a time text; 0 when it is no time.
int32_t TimeToSec(const QString& text);
// True for a literal IPv4 address: four decimal parts of 0 to 255, no spaces.
bool IsIPv4Address(const QString& text);
// Returns after at least that many seconds, keeping the event loop running;
// at once when events are no longer processed.
void WaitSeconds(float seconds);
// Once the program ends from outside (an end signal, the connection to the
// display gone, an exit() of another's), it processes no event any more:
// nothing else may start during its end, and with the display gone, the
// display's own event processing would end the process at once, in the
// middle of the end. From then on the program's waits return at once and no
// box, dialog or screen runs a loop of its own (a box goes to the log with
// its safe answer). The program never takes it back (tests do).
void StopEventProcessing(bool stopped = true);
bool EventProcessingStopped();

// Arrays.
// Upper (upper set) or lower bound of dimension dim; -1 when the array has no
// elements or no such dimension.
int GetAryBound(const TextArray& a, bool upper, int dim);
int GetAryBound(const QStringList& a, bool upper, int dim = 1);
// Sorts a[low..high] ascending in place; equal keys may change order.
void QuickSortVar(QList<double>& a, int low, int high);

} // namespace vt
