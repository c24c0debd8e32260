#pragma once
// The INI primitives every settings file of the program goes through, and the
// rules that turn a setting's text into a number or a flag.
#include "core/SysPar.h"

#include <QList>
#include <QString>
#include <cstdint>
#include <optional>

namespace vt {

// One value, leading blanks removed; "" when the file or the key is missing.
QString GetIniKey(const QString& section, const QString& key, const QString& file);
// Writes one value (an empty value stays as "key="), creating the file and the
// section when missing. Line breaks in the value are written as blanks, so a
// value can never add keys of its own. A failure is shown in a box titled "mdlIniFile_SetIniKey".
bool SetIniKey(const QString& section, const QString& key, const QString& value, const QString& file);
struct IniKeyValue {
    QString section, key, value;
};
// Writes several values as SetIniKey does, in one save of the file: all of
// them or, after the same box, none.
bool SetIniKeys(const QList<IniKeyValue>& entries, const QString& file);
// The same without a box: why the file did not take them goes to *error.
bool SetIniKeys(const QList<IniKeyValue>& entries, const QString& file, QString* error);
// Values the file did not take, held until it does (IniFile::hold): besides
// every later write of the file, they are tried again every 30 seconds.
void HoldIniKeys(const QList<IniKeyValue>& entries, const QString& file);
// Writes every held value now, as the program ends; what the file still does
// not take is said in the log, and for Vote.ini in a box too, which names the
// meeting the next start opens when the one opened last is not it.
void WriteHeldIniKeysAtExit();
// The meeting file Vote.ini names, which the next start opens ("" for none),
// as a usable path.
QString RecordedMeeting();
// "下次启动时打开的仍是会议文件 <next>" (or that it opens none): the start
// of the words for a meeting the file did not take.
QString NextStartOpens(const QString& next);
// Removes a whole section; failures are not reported.
void DelIniSection(const QString& section, const QString& file);
// The seven font keys of one section.
FontParType ReadFontPar(const QString& section, const QString& file);

// The leading numeric part of a text: an optional sign, digits with at most one
// point and an optional exponent; blanks anywhere are skipped. 0 when there is
// none; std::nullopt when the number is too large for a double.
std::optional<double> ValNumber(const QString& text);
// Rounds to the nearest integer, a tie to the even one; std::nullopt when the
// result does not fit the type.
std::optional<int16_t> RoundInt16(double v);
std::optional<int32_t> RoundInt32(double v);

// Conversions of a setting's text. Each returns std::nullopt when the value
// overflows its type, so the caller's field keeps its missing value.
std::optional<int16_t> IniInt16(const QString& text);
std::optional<int32_t> IniInt32(const QString& text);
std::optional<float> IniSingle(const QString& text);
// On exactly when the number, rounded to a 16-bit integer, is 1 (1.4 is on, 1.5 off).
bool IniFlag(const QString& text);
// The font flags: on only when the number itself is 1 (1.4 is off).
bool IniFontFlag(const QString& text);

// Read one key straight into a field; the field is left unchanged when the
// value does not fit it.
void ReadIniKey(const QString& section, const QString& key, const QString& file, QString& field);
void ReadIniKey(const QString& section, const QString& key, const QString& file, int16_t& field);
void ReadIniKey(const QString& section, const QString& key, const QString& file, int32_t& field);
void ReadIniKey(const QString& section, const QString& key, const QString& file, float& field);
void ReadIniKey(const QString& section, const QString& key, const QString& file, bool& field);

} // namespace vt
