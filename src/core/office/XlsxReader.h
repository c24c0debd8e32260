#pragma once
// Reads the first sheet of a workbook as data: each cell's value as text
// (not its displayed text), nothing evaluated or run. Reads .xlsx/.xlsm
// packages and legacy .xls files; the kind is told by the file's content.
#include <QString>
#include <map>

namespace vt
{

struct SheetCells {
    // Non-empty cells: row -> column -> text, both from 1.
    std::map<int, std::map<int, QString>> rows;
    int maxRow = 0; // last row and column holding a value, 0 when none
    int maxCol = 0;
};

inline constexpr long long kMaxSheetRow = 1048576;
inline constexpr double kLastDateSerial = 2958465; // 9999-12-31 in the 1900 system

// False with a reason in *error when the file cannot be read as a workbook.
bool ReadFirstSheet(const QString& path, SheetCells& out, QString* error);
// The same for the bytes of an .xlsx package.
bool ReadFirstSheetXlsx(const QByteArray& bytes, SheetCells& out, QString* error);

// A number in plain decimal form (at most 15 significant digits, no exponent).
QString ExcelNumberText(double v);
// A date serial in the short date form "yyyy/M/d", with " H:mm:ss" when it
// has a time of day; a serial below 1 is a time alone. Empty for a serial
// outside 0 to 9999-12-31 or not a number.
QString ExcelDateText(double serial, bool date1904);

} // namespace vt
