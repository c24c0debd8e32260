#pragma once
// Texts and icons stored with the program, looked up by number.
#include <QImage>
#include <QString>
#include <cstdint>

namespace vt {

// The language digit: "1" Simplified Chinese (2052), "2" English (1033),
// "3" Traditional Chinese (1028); empty until SetResLang sets it.
inline QString gsResLang;

// Sets the language digit for a locale id; 0 means the system's locale. Other
// ids leave the digit unchanged.
void SetResLang(int32_t localeId);
// The locale id of the system's locale (2052, 1033, 1028, or another id).
int32_t SystemLocaleId();
// The text of a three-digit id. Only Chinese texts exist, so a number without
// a text of its own falls back to the Chinese text of the same id: every
// locale gets the Chinese texts. "" when the id has no text.
QString GetResString(const QString& id);
// The picture of an id and kind (1 = icon); a null image when there is none.
QImage GetResPicture(const QString& id, int kind);

} // namespace vt
