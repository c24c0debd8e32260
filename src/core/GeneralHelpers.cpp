/*
 * Gathers helpers for rounding and fixed-decimal text, percentages, GBK-width padding, splitting,
 * date parsing and formatting, IPv4 checks, timed waits and sorting. FormatDecimals underlies the
 * percentage and number formatters. ParseDateTime feeds both FormatDateStyle for text and
 * TimeToSec. WaitSeconds reads the shared Clock, so under a fake clock it advances time instead of
 * sleeping.
 */
#include "core/GeneralHelpers.h"
#include "core/mdlIniFile.h"

#include "core/Clock.h"
#include "core/MsgBox.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QThread>
#include <cmath>

namespace vt
{

double LeadingNumber(const QString& text)
{
    // The value_or turns text without a leading number into 0.
    return ValNumber(text).value_or(0.0);
}

double RoundHalfEven(double value)
{
    if (!std::isfinite(value))
        return value;
    const double f = std::floor(value);
    const double diff = value - f;
    if (diff > 0.5)
        return f + 1;
    if (diff < 0.5)
        return f;
    // An exact half goes to the even neighbour: 2.5 gives 2, 3.5 gives 4, and -2.5 gives -2.
    // Infinities and NaN come back unchanged.
    return std::fmod(f, 2.0) == 0 ? f : f + 1;
}

qint64 Nearest(double value)
{
    // Rounds half to even before the cast, so 0.5 gives 0 and 1.5 gives 2.
    return static_cast<qint64>(RoundHalfEven(value));
}

QString FormatDecimals(double value, int decimals, int significant)
{
    if (!std::isfinite(value) || decimals < 0)
        return QString();
    // Rounds in decimal, not binary: the value is first written with `significant` digits, then
    // those digits are rounded half up at the wanted place.
    significant = std::clamp(significant, 1, 17);
    // Digits d0 d1 ... of |value| with d0 at 10^exp.
    QString digits;
    int exp = 0;
    if (value != 0) {
        const QString e = QString::number(std::fabs(value), 'e', significant - 1);
        const qsizetype ePos = e.indexOf(QLatin1Char('e'));
        digits = e.left(ePos).remove(QLatin1Char('.'));
        exp = e.mid(ePos + 1).toInt();
    }
    // keep = the digits at or above 10^-decimals.
    const int keep = exp + decimals + 1;
    QString units; // |value| * 10^decimals as a decimal integer
    // keep < 0 puts every digit below the last decimal place, so the result is zero. With keep ==
    // 0 only the first digit decides: 0.006 with 2 decimals has exp -3, so units "0" rounds up to
    // "1" and the result is "0.01".
    if (digits.isEmpty() || keep < 0) {
        units = QStringLiteral("0");
    } else if (keep >= digits.size()) {
        units = digits + QString(keep - digits.size(), QLatin1Char('0'));
    } else {
        units = keep == 0 ? QStringLiteral("0") : digits.left(keep);
        if (digits[keep].unicode() >= '5') {
            int k = static_cast<int>(units.size()) - 1;
            // A carry runs through trailing nines, so "99" rounded up becomes "100".
            while (k >= 0 && units[k] == QLatin1Char('9')) {
                units[k] = QLatin1Char('0');
                --k;
            }
            if (k < 0)
                units.prepend(QLatin1Char('1'));
            else
                units[k] = QChar(units[k].unicode() + 1);
        }
    }
    // Leading zeros are stripped, then zeros are padded back so at least one digit stands before
    // the point.
    while (units.size() > 1 && units[0] == QLatin1Char('0'))
        units.remove(0, 1);
    if (units.size() < decimals + 1)
        units.prepend(QString(decimals + 1 - units.size(), QLatin1Char('0')));
    QString out =
        decimals > 0 ? units.left(units.size() - decimals) + QLatin1Char('.') + units.right(decimals) : units;
    // The sign is dropped when everything rounded to zero, so -0.001 with 2 decimals gives "0.00".
    const bool zero = units.count(QLatin1Char('0')) == units.size();
    if (value < 0 && !zero)
        out.prepend(QLatin1Char('-'));
    return out;
}

float GetPercent(double part, double total)
{
    // NaN input shows an overflow message and gives 0. A total of zero or less gives 0, and a part
    // at or over the total gives 100, both without dividing.
    if (std::isnan(part) || std::isnan(total)) {
        MsgBox(QStringLiteral("溢出"), vbInformation, QStringLiteral("mdlya_GetPercent"));
        return 0;
    }
    if (total <= 0)
        return 0;
    if (part >= total)
        return 100;
    const float p = static_cast<float>(part / total * 100);
    if (!std::isfinite(p)) {
        MsgBox(QStringLiteral("溢出"), vbInformation, QStringLiteral("mdlya_GetPercent"));
        return 0;
    }
    // Single precision shows seven significant digits; the half is judged there.
    return FormatDecimals(p, 2, 7).toFloat();
}

QString GetPercentStr(double part, double total, int16_t decimals)
{
    // A zero total gives " %" with no number; a negative total reaches GetPercent and shows "0%".
    if (total == 0)
        return QStringLiteral(" %");
    const float p = GetPercent(part, total);
    if (p >= 100)
        return QStringLiteral("100%");
    if (p > 0)
        return FormatDecimals(p, std::max<int>(decimals, 0), 7) + QLatin1Char('%');
    return QStringLiteral("0%");
}

bool GetAryPercentStr(const QStringList& numbers, QStringList& out, int16_t decimals)
{
    if (numbers.isEmpty())
        return false;
    double sum = 0;
    for (const QString& s : numbers)
        sum += LeadingNumber(s);
    out = QStringList(numbers.size());
    for (qsizetype i = 0; i < numbers.size(); ++i)
        out[i] = GetPercentStr(LeadingNumber(numbers[i]), sum, decimals);
    return true;
}

QString PadStr(const QString& text, int16_t n, int16_t code)
{
    const int width = std::max<int>(n, 0);
    const int b = LenAnsi(text);
    switch (code) {
    case 0:
        // Width counts GBK bytes, so code 0 pads "中" to width 4 with two trailing spaces; code 1
        // pads on the left, code 2 centres, and any other code gives "".
        return b > width ? text.left(width) : text + QString(width - b, QLatin1Char(' '));
    case 1:
        return b > width ? text.right(width) : QString(width - b, QLatin1Char(' ')) + text;
    case 2:
        return PadStrCenter(text, n, true, QStringLiteral(" "));
    default:
        return QString();
    }
}

QString PadStrCenter(const QString& text, int16_t len, bool leftExtra, const QString& fill)
{
    // d is the room left by LenAnsiB's measure. With d 3 and leftExtra set, one fill goes on each
    // side and one more on the left.
    const int d = len - LenAnsiB(text);
    if (d <= 0)
        return text.left(std::max<int>(len, 0));
    const QString side = fill.repeated(d / 2);
    QString out = side + text + side;
    if (d % 2 != 0) {
        if (leftExtra)
            out.prepend(fill);
        else
            out.append(fill);
    }
    return out;
}

int LenAnsi(const QString& text)
{
    return LenAnsiB(text);
}

QString MoveOneStr(const QString& text, bool dropFirst)
{
    // Text over 32767 characters shows an overflow message and gives an empty string.
    if (text.size() > 32767) {
        MsgBox(QStringLiteral("溢出"), vbInformation, QStringLiteral("mdlGeneralSub_MoveOneStr"));
        return QString();
    }
    if (text.isEmpty())
        return QString();
    return dropFirst ? text.mid(1) : text.left(text.size() - 1);
}

bool GetSplitStr2(const QString& text, const QString& sep, QString& left, QString& right)
{
    left.clear();
    right.clear();
    // An empty separator, or one not found, leaves the whole text in left and returns false.
    const qsizetype at = sep.isEmpty() ? -1 : text.indexOf(sep);
    if (at < 0) {
        left = text;
        return false;
    }
    left = text.left(at);
    right = text.mid(at + 1);
    return true;
}

QString FormatNum(const QString& text, int16_t decimals)
{
    // Negative decimals return the text unchanged; otherwise its leading number is formatted with
    // 15 significant digits.
    if (decimals < 0)
        return text;
    return FormatDecimals(LeadingNumber(text), decimals, 15);
}

QString NumToStr0(double value)
{
    QString s = QString::number(value, 'g', 15);
    if (value > 0 && value < 1 && s.startsWith(QLatin1Char('.')))
        s.prepend(QLatin1Char('0'));
    return s;
}

namespace
{

QDateTime ParseDateTime(const QString& text)
{
    const QString t = text.simplified();
    if (t.isEmpty())
        return {};
    static const char* const dateTimeFormats[] = {
        "yyyy-M-d H:m:s", "yyyy/M/d H:m:s", "yyyy-M-d H:m",
        "yyyy/M/d H:m",   "yyyy-M-dTH:m:s", "yyyyMMdd HHmmss",
    };
    // Formats are tried in order and the first valid result wins. The input was simplified first,
    // so extra or doubled spaces still match.
    for (const char* f : dateTimeFormats) {
        const QDateTime dt = QDateTime::fromString(t, QString::fromLatin1(f));
        if (dt.isValid())
            return dt;
    }
    for (const char* f : {"yyyy-M-d", "yyyy/M/d", "yyyy年M月d日"}) {
        const QDate d = QDate::fromString(t, QString::fromUtf8(f));
        if (d.isValid())
            return QDateTime(d, QTime(0, 0));
    }
    // A time alone lies on the base date of the system's date values.
    for (const char* f : {"H:m:s", "H:m"}) {
        const QTime tm = QTime::fromString(t, QString::fromLatin1(f));
        if (tm.isValid())
            return QDateTime(QDate(1899, 12, 30), tm);
    }
    return {};
}

} // namespace

QString FormatDateStyle(const QDateTime& dt, int16_t style)
{
    if (!dt.isValid())
        return QString();
    switch (style) {
    case dsDate:
        return dt.toString(QStringLiteral("yyyy-MM-dd"));
    case dsTime:
        return dt.toString(QStringLiteral("HH:mm:ss"));
    case dsCompact:
        return dt.toString(QStringLiteral("yyyyMMdd HHmmss"));
    case dsShortDate:
        return dt.toString(QStringLiteral("yy-MM-dd"));
    case dsHourMinute:
        return dt.toString(QStringLiteral("HH:mm"));
    case dsMonthDay:
        return dt.toString(QStringLiteral("MM-dd"));
    case dsDateTime:
        return dt.toString(QStringLiteral("yyyy-MM-dd  HH:mm:ss"));
    case dsChineseDate:
        return dt.toString(QStringLiteral("yyyy年MM月dd日"));
    default:
        return QString();
    }
}

QString FormatDateStyle(const QString& dateTime, int16_t style)
{
    // Text that does not parse gives an invalid QDateTime, hence an empty string.
    return FormatDateStyle(ParseDateTime(dateTime), style);
}

bool IsIPv4Address(const QString& text)
{
    // Anchored at the very end (no line feed after it), ASCII digits only.
    static const QRegularExpression form(QRegularExpression::anchoredPattern(
        QStringLiteral("([0-9]{1,3})\\.([0-9]{1,3})\\.([0-9]{1,3})\\.([0-9]{1,3})")));
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch())
        return false;
    for (int i = 1; i <= 4; ++i)
        if (m.captured(i).toInt() > 255)
            return false;
    return true;
}

QString SecToMinSec(int32_t seconds)
{
    if (seconds < 0)
        return QString();
    // Minutes are taken modulo 60, so 3725 seconds gives "02:05".
    return QStringLiteral("%1:%2")
        .arg((seconds / 60) % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

int32_t TimeToSec(const QString& text)
{
    const QDateTime dt = ParseDateTime(text);
    if (!dt.isValid())
        return 0;
    const QTime t = dt.time();
    // Only the time of day counts: a date-only text gives 0, and "1:02:03" gives 3723.
    return t.hour() * 3600 + t.minute() * 60 + t.second();
}

namespace {
bool gEventsStopped = false;
} // namespace

// While set, WaitSeconds returns at once.
void StopEventProcessing(bool stopped) { gEventsStopped = stopped; }

bool EventProcessingStopped() { return gEventsStopped; }

void WaitSeconds(float seconds)
{
    // What the wait lets the screens show, nobody sees any more.
    if (!(seconds > 0) || gEventsStopped)
        return;
    // Rounded up to whole milliseconds, so 0.0001 s still waits 1 ms; zero, negative or NaN
    // seconds returned earlier.
    const int64_t ms = static_cast<int64_t>(std::ceil(double(seconds) * 1000));
    if (Clock::isFake()) {
        // Tests run the clock by hand: let pending events run, then move it on.
        QCoreApplication::processEvents();
        Clock::advance(ms);
        return;
    }
    // The tick count does not jump at midnight, so a wait across it still ends.
    const uint32_t start = Clock::tickCount();
    // The unsigned difference stays right across a 2^32 wrap of the tick count. Each round lets
    // events run for up to 10 ms, then sleeps 1 ms.
    while (static_cast<int64_t>(static_cast<uint32_t>(Clock::tickCount() - start)) < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
}

int GetAryBound(const TextArray& a, bool upper, int dim)
{
    if (a.count() == 0 || dim < 1 || dim > a.dims())
        return -1;
    // The lower bound is always 0; -1 stands for an empty array or a dimension out of range.
    return upper ? a.ubound(dim) : 0;
}

int GetAryBound(const QStringList& a, bool upper, int dim)
{
    if (a.isEmpty() || dim != 1)
        return -1;
    return upper ? static_cast<int>(a.size()) - 1 : 0;
}

void QuickSortVar(QList<double>& a, int low, int high)
{
    // Bounds outside the list, or a range of fewer than two elements, do nothing.
    if (low < 0 || high >= a.size() || low >= high)
        return;
    // The middle index is rounded half to even, so low 0 and high 3 give 1.5, which picks index 2.
    const double pivot = a[static_cast<int>(RoundHalfEven((low + high) / 2.0))];
    int i = low;
    int j = high;
    while (i <= j) {
        // The i < high and j > low guards keep both scans inside the range.
        while (a[i] < pivot && i < high)
            ++i;
        while (pivot < a[j] && j > low)
            --j;
        if (i <= j) {
            std::swap(a[i], a[j]);
            ++i;
            --j;
        }
    }
    // Sorts ascending in place, recursing on the two parts left once i and j have crossed.
    if (low < j)
        QuickSortVar(a, low, j);
    if (i < high)
        QuickSortVar(a, i, high);
}

} // namespace vt
