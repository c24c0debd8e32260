/*
 * Reads and writes INI keys through IniFile, turning their text into numbers and flags. A value
 * read is cut at its first NUL and stripped of leading spaces. Numbers go through ValNumber, then
 * are rounded and range-checked for the field's type. Writes replace line breaks in each value;
 * entries that cannot be written yet are held, and a single-shot timer retries them every 30
 * seconds while any remain. WriteHeldIniKeysAtExit makes the last attempt and reports what is
 * still unwritten.
 */
#include "core/mdlIniFile.h"

#include "core/IniFile.h"
#include "core/MsgBox.h"
#include "core/mdlFile.h"
#include "core/mdlGeneralSub.h"

#include <QCoreApplication>
#include <QDir>
#include <QTimer>

#include <algorithm>
#include <cfenv>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace vt {

QString GetIniKey(const QString& section, const QString& key, const QString& file)
{
    QString v = IniFile::read(file, section, key);
    // Only leading spaces go, not tabs or trailing spaces: "  12 " gives "12 ".
    const int nul = v.indexOf(QChar(0));
    if (nul >= 0)
        v.truncate(nul);
    int i = 0;
    while (i < v.size() && v.at(i) == QLatin1Char(' '))
        ++i;
    return v.mid(i);
}

namespace {
// A line break would end the value early and start a key of its own.
QString OneLineValue(QString value)
{
    // "\r\n" is replaced first so that a Windows line break becomes one space, not two.
    value.replace(QLatin1String("\r\n"), QLatin1String(" "));
    value.replace(QLatin1Char('\r'), QLatin1Char(' '));
    value.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return value;
}
} // namespace

bool SetIniKey(const QString& section, const QString& key, const QString& value, const QString& file)
{
    // Goes through the two-argument SetIniKeys, so a failure shows the operator a box.
    return SetIniKeys({{section, key, value}}, file);
}

namespace {
QList<IniFile::Entry> Flat(const QList<IniKeyValue>& entries)
{
    QList<IniFile::Entry> flat;
    for (const IniKeyValue& e : entries)
        flat.append({e.section, e.key, OneLineValue(e.value)});
    return flat;
}

constexpr int kHeldRetryMs = 30000;
// True while a retry timer is pending, so that repeated holds and retries never stack more than
// one timer.
bool gHeldRetryDue = false;

void RetryHeld()
{
    // Cleared first so that a failed retry below can schedule the next one.
    gHeldRetryDue = false;
    bool left = false;
    for (const QString& file : IniFile::filesWithHeld())
        left = !IniFile::writeHeld(file) || left;
    // Without an application object no timer can run; the entries then stay held until
    // WriteHeldIniKeysAtExit.
    if (left && !gHeldRetryDue && QCoreApplication::instance()) {
        gHeldRetryDue = true;
        QTimer::singleShot(kHeldRetryMs, QCoreApplication::instance(), RetryHeld);
    }
}
} // namespace

bool SetIniKeys(const QList<IniKeyValue>& entries, const QString& file, QString* error)
{
    QString why;
    if (IniFile::write(file, Flat(entries), &why))
        return true;
    if (error)
        *error = why.isEmpty() ? QStringLiteral("无法写入 ") + file : why;
    return false;
}

bool SetIniKeys(const QList<IniKeyValue>& entries, const QString& file)
{
    QString error;
    if (SetIniKeys(entries, file, &error))
        return true;
    MsgBox(error, vbInformation, QStringLiteral("mdlIniFile_SetIniKey"));
    return false;
}

void HoldIniKeys(const QList<IniKeyValue>& entries, const QString& file)
{
    IniFile::hold(file, Flat(entries));
    // Only the first hold after a retry starts a timer; later holds join the entries that timer
    // will write.
    if (!gHeldRetryDue && QCoreApplication::instance()) {
        gHeldRetryDue = true;
        QTimer::singleShot(kHeldRetryMs, QCoreApplication::instance(), RetryHeld);
    }
}

namespace {
// What a Vote.ini that never took the name of the meeting opened last means
// for the next start; "" when no such name waits.
QString NextStartMeeting(const QList<IniFile::Entry>& waiting)
{
    const auto held = std::find_if(waiting.begin(), waiting.end(), [](const IniFile::Entry& e) {
        // Section and key are matched without regard to case, as the stored Vote.ini may spell
        // them either way.
        return e.section.compare(QLatin1String("syspar"), Qt::CaseInsensitive) == 0 &&
               e.key.compare(QLatin1String("meetfile"), Qt::CaseInsensitive) == 0;
    });
    if (held == waiting.end())
        return QString();
    const QString wanted = QDir::toNativeSeparators(GetAvailAppPath(true, held->value, gSysPath.MeetFile));
    return NextStartOpens(RecordedMeeting()) +
           QStringLiteral("，而不是本次打开的 %1；请在下次启动后再打开 %1。").arg(wanted);
}
} // namespace

QString RecordedMeeting()
{
    return GetAvailAppPath(true, GetIniKey(QStringLiteral("syspar"), QStringLiteral("meetfile"), gSysPath.VoteIni),
                           gSysPath.MeetFile);
}

QString NextStartOpens(const QString& next)
{
    return next.isEmpty() ? QStringLiteral("下次启动时不会打开任何会议文件")
                          : QStringLiteral("下次启动时打开的仍是会议文件 ") + QDir::toNativeSeparators(next);
}

void WriteHeldIniKeysAtExit()
{
    for (const QString& file : IniFile::filesWithHeld()) {
        const QList<IniFile::Entry> waiting = IniFile::held(file);
        QString error;
        // `waiting` is taken before writeHeld so that the log line can still name the entries that
        // failed.
        if (IniFile::writeHeld(file, &error))
            continue;
        ShowErr(QStringLiteral("mdlIniFile_SetIniKey"),
                QStringLiteral("程序结束时仍未能写入 %1：%2（%3）")
                    .arg(QDir::toNativeSeparators(file), IniFile::entryText(waiting), error),
                false, true);
        // Only a failed Vote.ini gets a box, since it decides which meeting the next start opens.
        if (file != gSysPath.VoteIni)
            continue;
        // The operator hears it, once: the meeting opened last is not what
        // the next start opens (at an end signal, the log hears it).
        const QString next = NextStartMeeting(waiting);
        const QString why =
            error.isEmpty() ? QStringLiteral("无法写入 ") + QDir::toNativeSeparators(file) : error;
        MsgBox(next.isEmpty() ? why : why + QStringLiteral("\r\n") + next, vbInformation,
               QStringLiteral("mdlIniFile_SetIniKey"));
    }
}

void DelIniSection(const QString& section, const QString& file) { IniFile::removeSection(file, section); }

FontParType ReadFontPar(const QString& section, const QString& file)
{
    FontParType f;
    ReadIniKey(section, QStringLiteral("name"), file, f.Name);
    ReadIniKey(section, QStringLiteral("size"), file, f.Size);
    f.Bold = IniFontFlag(GetIniKey(section, QStringLiteral("bold"), file));
    f.Italic = IniFontFlag(GetIniKey(section, QStringLiteral("italic"), file));
    ReadIniKey(section, QStringLiteral("forecolor"), file, f.ForeColor);
    ReadIniKey(section, QStringLiteral("backcolor"), file, f.BackColor);
    ReadIniKey(section, QStringLiteral("othercolor"), file, f.OtherColor);
    return f;
}

// Blanks between characters are skipped, so "1 2.5" reads as 12.5. Reading stops at the first
// other character, so "1.2.3" gives 1.2 and "12abc" gives 12. Text with no digits ("", "-", "abc")
// gives 0.0, not nullopt. An overflow such as "1e400" gives nullopt, while an underflow such as
// "1e-400" gives 0.0.
std::optional<double> ValNumber(const QString& text)
{
    // Collect the characters of the number, skipping blanks, then convert the
    // clean number.
    std::string num;
    bool digits = false, point = false, exp = false;
    int i = 0;
    const int n = text.size();
    auto skipBlanks = [&] {
        while (i < n && (text[i] == QLatin1Char(' ') || text[i] == QLatin1Char('\t') ||
                         text[i] == QLatin1Char('\n') || text[i] == QLatin1Char('\r')))
            ++i;
    };
    skipBlanks();
    if (i < n && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) {
        num += char(text[i].unicode());
        ++i;
    }
    for (; i < n; ++i) {
        skipBlanks();
        if (i >= n)
            break;
        const QChar c = text[i];
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            num += char(c.unicode());
            digits = true;
        } else if (c == QLatin1Char('.') && !point && !exp) {
            num += '.';
            point = true;
        } else if ((c == QLatin1Char('e') || c == QLatin1Char('E')) && digits && !exp) {
            // An exponent counts only when digits follow it.
            int j = i + 1;
            // Between "e" and its digits only spaces are skipped, not tabs or line breaks.
            std::string e = "e";
            while (j < n && text[j] == QLatin1Char(' '))
                ++j;
            if (j < n && (text[j] == QLatin1Char('+') || text[j] == QLatin1Char('-')))
                e += char(text[j++].unicode());
            while (j < n && text[j] == QLatin1Char(' '))
                ++j;
            // "3e" or "3e+" leaves the "e" out and reads 3.
            if (j >= n || text[j] < QLatin1Char('0') || text[j] > QLatin1Char('9'))
                break;
            num += e;
            exp = true;
            // One before the digit, because the loop's ++i moves onto it.
            i = j - 1;
        } else {
            break;
        }
    }
    if (!digits)
        return 0.0;
    // from_chars does not accept a leading "+".
    if (!num.empty() && num[0] == '+')
        num.erase(0, 1);
    // from_chars ignores the process locale, whose decimal point may be a comma.
    double v = 0;
    const auto [end, ec] = std::from_chars(num.data(), num.data() + num.size(), v);
    if (ec == std::errc::result_out_of_range)
        return num.find("e-") != std::string::npos ? std::optional<double>(0.0) : std::nullopt;
    if (ec != std::errc() || !std::isfinite(v))
        return std::nullopt;
    return v;
}

namespace {
template <typename T> std::optional<T> roundTo(double v)
{
    // The default rounding mode of the floating-point unit sends ties to even.
    std::fesetround(FE_TONEAREST);
    const double r = std::nearbyint(v);
    // A value outside the type's range gives nullopt: 40000 for int16_t.
    if (!std::isfinite(r) || r < double(std::numeric_limits<T>::min()) ||
        r > double(std::numeric_limits<T>::max()))
        return std::nullopt;
    return static_cast<T>(r);
}
} // namespace

std::optional<int16_t> RoundInt16(double v) { return roundTo<int16_t>(v); }
std::optional<int32_t> RoundInt32(double v) { return roundTo<int32_t>(v); }

std::optional<int16_t> IniInt16(const QString& text)
{
    const auto v = ValNumber(text);
    return v ? RoundInt16(*v) : std::nullopt;
}

std::optional<int32_t> IniInt32(const QString& text)
{
    const auto v = ValNumber(text);
    return v ? RoundInt32(*v) : std::nullopt;
}

std::optional<float> IniSingle(const QString& text)
{
    const auto v = ValNumber(text);
    // Values too large for float are refused; very small ones become 0 or a denormal in the cast.
    if (!v || std::fabs(*v) > double(std::numeric_limits<float>::max()))
        return std::nullopt;
    return static_cast<float>(*v);
}

bool IniFlag(const QString& text)
{
    // The value is rounded first, so "1", "0.6" and "1.4" all read as true, while "2" and "" read
    // as false.
    const auto v = IniInt16(text);
    return v && *v == 1;
}

bool IniFontFlag(const QString& text)
{
    const auto v = ValNumber(text);
    // Unlike IniFlag, only a value exactly equal to 1 counts: "1.0" and "1e0" read as true, "1.4"
    // reads as false.
    return v && *v == 1.0;
}

void ReadIniKey(const QString& section, const QString& key, const QString& file, QString& field)
{
    field = GetIniKey(section, key, file);
}

void ReadIniKey(const QString& section, const QString& key, const QString& file, int16_t& field)
{
    // A missing or empty key reads as 0 and is stored; the field keeps its old value only when the
    // number is out of range or overflows.
    if (const auto v = IniInt16(GetIniKey(section, key, file)))
        field = *v;
}

void ReadIniKey(const QString& section, const QString& key, const QString& file, int32_t& field)
{
    if (const auto v = IniInt32(GetIniKey(section, key, file)))
        field = *v;
}

void ReadIniKey(const QString& section, const QString& key, const QString& file, float& field)
{
    if (const auto v = IniSingle(GetIniKey(section, key, file)))
        field = *v;
}

void ReadIniKey(const QString& section, const QString& key, const QString& file, bool& field)
{
    // Always overwritten: a missing key gives false.
    field = IniFlag(GetIniKey(section, key, file));
}

} // namespace vt
