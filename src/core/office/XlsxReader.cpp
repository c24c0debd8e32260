/*
 * Reads the first worksheet of a workbook into SheetCells as text, choosing the reader from the
 * file's first bytes. For a zip package, readXlsx follows the package relationships from the root
 * to the workbook, then to its first sheet, its shared strings and its styles, and converts each
 * cell by its type attribute. Number cells are shown as dates when their style's number format is
 * a date format. For the legacy binary format, readXls runs freexl in a forked child, which
 * streams row, column and text records back through a pipe. The parent decodes those records,
 * shifting rows and columns from 0-based to 1-based.
 */
#include "core/office/XlsxReader.h"

#include "core/office/OfficeXml.h"
#include "core/office/OoxmlPackage.h"
#include "core/office/XlsxWorkbook.h"

#include <QDataStream>
#include <QDate>
#include <QDateTime>
#include <QFile>
#include <algorithm>
#include <cmath>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <freexl.h>
#include <memory>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace vt
{

namespace
{

using officexml::isLocal;

// Relationship types, looked up through OoxmlPackage::relatedPart, that lead from the package root
// to the workbook and from the workbook to its styles and shared strings.
const char* kOfficeDocRel =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument";
const char* kStylesRel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles";
const char* kStringsRel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings";

// Undoes the format's _xHHHH_ escapes of characters XML cannot carry.
QString unescapeX(const QString& s)
{
    // Most texts carry no escape, so they are returned as they are without building a copy.
    if (!s.contains(QLatin1String("_x")))
        return s;
    QString out;
    out.reserve(s.size());
    for (int i = 0; i < s.size(); ++i) {
        // An escape needs "_x", four characters and a closing "_" at i + 6; "_x000D_" gives the
        // character with code 0x000D and skips past the closing underscore. When the four
        // characters are not hex, the underscore is copied as text.
        if (s[i] == QLatin1Char('_') && i + 6 < s.size() && s[i + 1] == QLatin1Char('x') &&
            s[i + 6] == QLatin1Char('_')) {
            bool ok = false;
            const uint code = s.mid(i + 2, 4).toUInt(&ok, 16);
            if (ok) {
                out += QChar(char16_t(code));
                i += 6;
                continue;
            }
        }
        out += s[i];
    }
    return out;
}

// Joins the text of a shared-string or inline-string item: a direct <t> child plus the <t> of each
// rich-text run <r>, in document order, with the format's escapes undone afterwards.
QString itemText(pugi::xml_node si)
{
    QString out;
    for (auto c : si.children()) {
        if (isLocal(c, "t"))
            out += QString::fromUtf8(c.text().get());
        else if (isLocal(c, "r"))
            for (auto t : c.children())
                if (isLocal(t, "t"))
                    out += QString::fromUtf8(t.text().get());
    }
    return unescapeX(out);
}

// Returns the first child whose local name is want, or a null node, so both prefixed and
// unprefixed element names are matched.
pugi::xml_node childL(pugi::xml_node n, const char* want)
{
    for (auto c : n.children())
        if (isLocal(c, want))
            return c;
    return {};
}

// Returns "" when no attribute has that local name, so callers get an empty string rather than a
// null pointer.
const char* attrL(pugi::xml_node n, const char* want)
{
    for (auto a : n.attributes())
        if (std::strcmp(officexml::local(a.name()), want) == 0)
            return a.value();
    return "";
}

// Decides from a number-format code whether a number shown with it is a date or time. Quoted
// literals and characters escaped by \, _ or * are skipped. Only the first ';' section counts. For
// example, "yyyy/m/d" holds y, so it is a date, while "0.00" is not. "[h]:mm" keeps the h of its
// bracket, "[Red]0" drops the whole bracket, and a code holding "general" is never a date.
bool isDateCode(const QString& code)
{
    QString plain;
    bool quoted = false;
    for (int i = 0; i < code.size(); ++i) {
        const QChar c = code[i];
        if (c == QLatin1Char('"')) {
            quoted = !quoted;
        } else if (quoted) {
            continue;
        } else if (c == QLatin1Char('\\') || c == QLatin1Char('_') || c == QLatin1Char('*')) {
            ++i; // the next character is literal
        } else if (c == QLatin1Char('[')) {
            // A bracket adds only its first letter, and only if that letter is h, m or s, so
            // elapsed-time codes count while colour and condition brackets do not.
            const int end = code.indexOf(QLatin1Char(']'), i);
            const QString inner = code.mid(i + 1, end - i - 1).toLower();
            if (!inner.isEmpty() && (inner[0] == QLatin1Char('h') || inner[0] == QLatin1Char('m') ||
                                     inner[0] == QLatin1Char('s')))
                plain += inner[0];
            // An unclosed '[' ends the scan at the end of the code.
            i = end < 0 ? code.size() : end;
        } else if (c == QLatin1Char(';')) {
            break; // the first section decides
        } else {
            plain += c.toLower();
        }
    }
    if (plain.contains(QLatin1String("general")))
        return false;
    // Any remaining y, m, d, h, s or e makes it a date code.
    for (QChar c : plain)
        if (c == QLatin1Char('y') || c == QLatin1Char('m') || c == QLatin1Char('d') ||
            c == QLatin1Char('h') || c == QLatin1Char('s') || c == QLatin1Char('e'))
            return true;
    return false;
}

// Built-in format ids, used only when the styles part defines no code of its own for the id, that
// the reader treats as dates.
bool isDateFormatId(int id)
{
    return (id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) ||
           (id >= 50 && id <= 58);
}

// "2024-03-05", "2024-03-05 10:30:00" or "10:30:00" as an ISO date text gives it.
QString isoToShort(const QString& iso)
{
    // ISO 'T' and a trailing 'Z' are dropped before splitting. "2024-03-05T10:30:00Z" gives
    // "2024/3/5 10:30:00", "2024-03-05T00:00:00" gives "2024/3/5", and "10:30" is read as HH:mm
    // and gives "10:30:00".
    QString s = iso.trimmed();
    s.replace(QLatin1Char('T'), QLatin1Char(' '));
    const int z = s.indexOf(QLatin1Char('Z'));
    if (z >= 0)
        s.truncate(z);
    const QStringList parts = s.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QString out;
    QDate d;
    QTime t;
    for (const QString& p : parts) {
        if (p.contains(QLatin1Char('-')))
            d = QDate::fromString(p.left(10), QStringLiteral("yyyy-MM-dd"));
        else if (p.contains(QLatin1Char(':')))
            t = QTime::fromString(p.left(8),
                                  p.size() >= 8 ? QStringLiteral("HH:mm:ss") : QStringLiteral("HH:mm"));
    }
    if (d.isValid())
        out = d.toString(QStringLiteral("yyyy/M/d"));
    // Midnight is left out when there is a date, but kept when the text holds a time alone.
    if (t.isValid() && (t != QTime(0, 0) || !d.isValid()))
        out += (out.isEmpty() ? QString() : QStringLiteral(" ")) + t.toString(QStringLiteral("H:mm:ss"));
    // A text from which neither a date nor a time could be parsed comes back unchanged.
    return out.isEmpty() ? iso : out;
}

// Fills out with the non-empty cells of the first sheet in tab order and fails with a message on a
// missing part or on a damaged row number, cell address, shared-string index or number. Nothing is
// evaluated, so a formula cell gives its stored result.
bool readXlsx(const QByteArray& bytes, SheetCells& out, QString* error)
{
    auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    OoxmlPackage pkg;
    if (!pkg.loadBytes(bytes, error))
        return false;
    const QString wbPart = pkg.relatedPart(QString(), QString::fromLatin1(kOfficeDocRel));
    pugi::xml_document wb;
    if (wbPart.isEmpty() || !officexml::parse(wb, pkg.entry(wbPart)))
        return fail(QStringLiteral("不是Excel工作簿"));
    // The 1904 date system shifts every date serial, and it is passed on to ExcelDateText for each
    // date cell.
    const bool date1904 = childL(wb.document_element(), "workbookPr").attribute("date1904").as_bool();
    pugi::xml_node firstSheet = childL(childL(wb.document_element(), "sheets"), "sheet");
    // The sheet's relationship id sits in a namespaced "id" attribute, which is why it is matched
    // by local name.
    const QString rid = QString::fromUtf8(attrL(firstSheet, "id"));
    pugi::xml_document rels;
    officexml::parse(rels, pkg.entry(OoxmlPackage::relsName(wbPart)));
    QString sheetPart;
    // The last relationship with a matching Id wins. An empty rid matches none, so sheetPart stays
    // empty and the read fails below.
    for (auto r : rels.child("Relationships").children("Relationship"))
        if (!rid.isEmpty() && QString::fromUtf8(r.attribute("Id").value()) == rid)
            sheetPart = OoxmlPackage::resolveTarget(wbPart, QString::fromUtf8(r.attribute("Target").value()));
    pugi::xml_document sheet;
    if (sheetPart.isEmpty() || !officexml::parse(sheet, pkg.entry(sheetPart)))
        return fail(QStringLiteral("找不到第一个工作表"));
    if (!isLocal(sheet.document_element(), "worksheet"))
        return fail(QStringLiteral("第一个工作表不是数据表"));

    // Shared strings are kept in file order, because cells refer to them by their position.
    std::vector<QString> strings;
    {
        pugi::xml_document sst;
        const QString sp = pkg.relatedPart(wbPart, QString::fromLatin1(kStringsRel));
        if (!sp.isEmpty() && officexml::parse(sst, pkg.entry(sp)))
            for (auto si : sst.document_element().children())
                if (isLocal(si, "si"))
                    strings.push_back(itemText(si));
    }
    // Holds one flag per cellXfs <xf>, by position, since a cell's s attribute is that position.
    // It stays empty when there is no styles part, and then no number is shown as a date.
    std::vector<bool> dateStyles;
    {
        pugi::xml_document st;
        const QString sp = pkg.relatedPart(wbPart, QString::fromLatin1(kStylesRel));
        if (!sp.isEmpty() && officexml::parse(st, pkg.entry(sp))) {
            std::map<int, QString> codes;
            for (auto f : childL(st.document_element(), "numFmts").children())
                if (isLocal(f, "numFmt"))
                    codes[f.attribute("numFmtId").as_int()] =
                        QString::fromUtf8(f.attribute("formatCode").value());
            for (auto xf : childL(st.document_element(), "cellXfs").children()) {
                if (!isLocal(xf, "xf"))
                    continue;
                const int id = xf.attribute("numFmtId").as_int();
                auto it = codes.find(id);
                // A custom code defined for the id decides first; otherwise the built-in id list
                // decides.
                dateStyles.push_back(it != codes.end() ? isDateCode(it->second) : isDateFormatId(id));
            }
        }
    }

    // A row without r takes the number after the previous row, and a cell without r takes the
    // column after the previous cell.
    int nextRow = 1;
    for (auto row : childL(sheet.document_element(), "sheetData").children()) {
        if (!isLocal(row, "row"))
            continue;
        // Read in 64 bits: a row number near 2^31 must be refused, not wrap.
        const long long rn64 = row.attribute("r").as_llong(nextRow);
        // Rows outside 1..kMaxSheetRow are refused. The message quotes the r text, or the assumed
        // number when r is absent.
        if (rn64 < 1 || rn64 > kMaxSheetRow)
            return fail(QStringLiteral("工作表的行号无效：") +
                        QString::fromUtf8(row.attribute("r").as_string(std::to_string(rn64).c_str())));
        const int rn = int(rn64);
        nextRow = rn + 1;
        int nextCol = 1;
        for (auto c : row.children()) {
            if (!isLocal(c, "c"))
                continue;
            int col = nextCol;
            if (const char* ref = c.attribute("r").value(); *ref) {
                // Only the leading capital letters are read, so in "AB12" A gives 1 and B then
                // gives 1*26+2 = 28. The bound in the loop stops an overlong run of letters before
                // col can overflow.
                col = 0;
                const char* p = ref;
                while (*p >= 'A' && *p <= 'Z' && col <= 16384)
                    col = col * 26 + (*p++ - 'A' + 1);
                if (col < 1 || col > 16384)
                    return fail(QStringLiteral("工作表的单元格地址无效：") + QString::fromUtf8(ref));
            }
            nextCol = col + 1;
            const std::string t = c.attribute("t").value();
            const QString v = QString::fromUtf8(childL(c, "v").text().get());
            QString text;
            // A shared-string index that is not a number or is out of range fails the whole read,
            // instead of leaving the cell empty.
            if (t == "s") {
                bool ok = false;
                const int idx = v.toInt(&ok);
                if (!ok || idx < 0 || size_t(idx) >= strings.size())
                    return fail(QStringLiteral("工作表引用了不存在的共享字符串"));
                text = strings[size_t(idx)];
            } else if (t == "inlineStr") {
                text = itemText(childL(c, "is"));
            } else if (t == "str" || t == "e") {
                text = unescapeX(v); // a formula's stored result or an error value such as #N/A
            } else if (t == "b") {
                if (!v.isEmpty())
                    text = v.trimmed() == QLatin1String("1") ||
                                   v.trimmed().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0
                               ? QStringLiteral("True")
                               : QStringLiteral("False");
            } else if (t == "d") {
                text = isoToShort(v);
            } else if (!v.isEmpty()) {
                bool ok = false;
                const double d = v.trimmed().toDouble(&ok);
                if (!ok || !std::isfinite(d))
                    return fail(
                        QStringLiteral("工作表的单元格 %1 含有无效的数值：%2").arg(CellName(rn, col), v));
                const int s = c.attribute("s").as_int(0);
                // A style index that is missing, negative or beyond the cellXfs list counts as not
                // a date.
                const bool isDate = s >= 0 && size_t(s) < dateStyles.size() && dateStyles[size_t(s)];
                text = isDate ? ExcelDateText(d, date1904) : ExcelNumberText(d);
                // ExcelNumberText never returns empty for a finite value, so an empty text here
                // can only come from a date serial outside the supported range.
                if (text.isEmpty())
                    return fail(
                        QStringLiteral("工作表的单元格 %1 的日期超出范围：%2").arg(CellName(rn, col), v));
            }
            // Empty values are left out of the map, so maxRow and maxCol count only cells that
            // hold text.
            if (text.isEmpty())
                continue;
            out.rows[rn][col] = text;
            out.maxRow = std::max(out.maxRow, rn);
            out.maxCol = std::max(out.maxCol, col);
        }
    }
    return true;
}

// Time in milliseconds that one poll of the pipe waits for the child before it is killed.
constexpr int kXlsReadTimeoutMs = 60000;

// The cells of the first sheet as freexl reads them, in a form that crosses
// a pipe: row, column and UTF-8 text, each cell after the other. The exit
// code tells which step failed: 1 the file, 2 the sheet, 3 a cell.
int readXlsCells(const QByteArray& name, QByteArray& cells)
{
    // freexl may hand back a handle even when opening fails, so that handle is closed here before
    // returning.
    const void* handle = nullptr;
    if (freexl_open(name.constData(), &handle) != FREEXL_OK) {
        if (handle)
            freexl_close(handle);
        return 1;
    }
    // From here on, every return closes the workbook through the guard.
    std::unique_ptr<const void, int (*)(const void*)> guard(handle, &freexl_close);
    unsigned int rows = 0;
    unsigned short cols = 0;
    // Only the worksheet at index 0 is read.
    if (freexl_select_active_worksheet(handle, 0) != FREEXL_OK ||
        freexl_worksheet_dimensions(handle, &rows, &cols) != FREEXL_OK)
        return 2;
    // Each record is quint32 row, quint16 column and QString text, both indices counted from 0;
    // readXls reads them back in the same order.
    QDataStream out(&cells, QIODevice::WriteOnly);
    for (unsigned int r = 0; r < rows; ++r) {
        for (unsigned short c = 0; c < cols; ++c) {
            FreeXL_CellValue cell;
            if (freexl_get_cell_value(handle, r, c, &cell) != FREEXL_OK)
                return 3;
            QString text;
            switch (cell.type) {
            case FREEXL_CELL_INT:
                text = QString::number(cell.value.int_value);
                break;
            case FREEXL_CELL_DOUBLE:
                text = ExcelNumberText(cell.value.double_value);
                break;
            case FREEXL_CELL_TEXT:
            case FREEXL_CELL_SST_TEXT:
                text = QString::fromUtf8(cell.value.text_value);
                break;
            case FREEXL_CELL_DATE:
            case FREEXL_CELL_DATETIME:
            case FREEXL_CELL_TIME:
                text = isoToShort(QString::fromUtf8(cell.value.text_value));
                break;
            default:
                break;
            }
            // Empty texts and cell types not listed above write no record.
            if (!text.isEmpty())
                out << quint32(r) << quint16(c) << text;
        }
    }
    return 0;
}

// Loops until every byte is written, since a write into a pipe may take only part of the data. It
// retries after a signal and fails on any other error or on a zero-length write.
bool writeAll(int fd, const char* data, qsizetype size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= n;
    }
    return true;
}

// The child reads the whole sheet into memory first and writes only after it is done, so the
// parent's timeout covers the freexl read itself. The parent reads while the child writes, so a
// result larger than the pipe buffer cannot block the child.
bool readXls(const QString& path, SheetCells& out, QString* error)
{
    auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    // freexl reads past its own buffers on some damaged files. It runs in a
    // child process, so such a file is refused and can neither bring the
    // program down nor carry the program's memory into the imported texts.
    const QByteArray name = QFile::encodeName(path);
    int fds[2];
    if (::pipe(fds) != 0)
        return fail(QStringLiteral("无法读取Excel 97-2003工作簿"));
    // The file is opened by its encoded name in the child, and the parent never opens it.
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return fail(QStringLiteral("无法读取Excel 97-2003工作簿"));
    }
    if (child == 0) {
        ::close(fds[0]);
        QByteArray cells;
        const int code = readXlsCells(name, cells);
        // The exit code is readXlsCells' step code, or 4 when the read succeeded but the write to
        // the pipe failed. _exit leaves the process without running the parent's exit handlers or
        // flushing its buffers.
        _exit(code == 0 && !writeAll(fds[1], cells.constData(), cells.size()) ? 4 : code);
    }
    ::close(fds[1]);
    QByteArray cells;
    char buf[65536];
    bool stalled = false;
    for (;;) {
        // A file that keeps the reader busy this long is given up.
        pollfd p{fds[0], POLLIN, 0};
        // The timeout restarts with each poll, so a child that keeps sending data within each
        // minute is not killed.
        const int ready = ::poll(&p, 1, kXlsReadTimeoutMs);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready == 0) {
            stalled = true;
            ::kill(child, SIGKILL);
            break;
        }
        const ssize_t n = ::read(fds[0], buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        // End of file means the child closed its end of the pipe, either by exiting or by being
        // killed.
        if (n <= 0)
            break;
        cells.append(buf, n);
    }
    ::close(fds[0]);
    int status = 0;
    // Reaps the child in every case, retrying when a signal interrupts the wait, so no zombie
    // process is left.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // A kill, a crash or a stall gives -1, which is reported like an exit code of 1 or 4, as a
    // file that is not a valid workbook.
    const int code = !stalled && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (code == 2)
        return fail(QStringLiteral("无法读取第一个工作表"));
    if (code == 3)
        return fail(QStringLiteral("无法读取单元格"));
    if (code != 0)
        return fail(QStringLiteral("不是有效的Excel 97-2003工作簿"));
    // A truncated or malformed stream sets a non-Ok status, and that fails the whole read rather
    // than keeping part of the cells.
    QDataStream in(cells);
    while (!in.atEnd()) {
        quint32 r = 0;
        quint16 c = 0;
        QString text;
        in >> r >> c >> text;
        if (in.status() != QDataStream::Ok)
            return fail(QStringLiteral("不是有效的Excel 97-2003工作簿"));
        // The child sent 0-based indices; the map counts rows and columns from 1.
        out.rows[int(r) + 1][int(c) + 1] = text;
        out.maxRow = std::max(out.maxRow, int(r) + 1);
        out.maxCol = std::max(out.maxCol, int(c) + 1);
    }
    return true;
}

} // namespace

// Formats with 14 digits after the point in exponent form, which makes 15 significant digits, then
// places the decimal point by the exponent. 1234.5 gives mantissa digits "12345" with exponent 3,
// so the point goes after 4 digits: "1234.5". 0.00125 gives "125" with exponent -3, so the point
// value is -2 and the text is "0.00125". 1.5e17 gives "15" followed by 16 zeros.
QString ExcelNumberText(double v)
{
    if (!std::isfinite(v))
        return QString::number(v);
    if (v == 0)
        return QStringLiteral("0");
    // 15 significant digits, then written out without an exponent.
    const QString e = QString::number(v, 'e', 14); // "-1.23456789012346e+17"
    const int ePos = e.indexOf(QLatin1Char('e'));
    const int exponent = e.mid(ePos + 1).toInt();
    const bool negative = e.startsWith(QLatin1Char('-'));
    QString digits = e.left(ePos).remove(QLatin1Char('-')).remove(QLatin1Char('.'));
    // Trailing zeros of the mantissa are dropped, but at least one digit is kept.
    while (digits.size() > 1 && digits.endsWith(QLatin1Char('0')))
        digits.chop(1);
    QString out;
    const int point = exponent + 1; // digits before the decimal point
    if (point <= 0)
        out = QStringLiteral("0.") + QString(-point, QLatin1Char('0')) + digits;
    else if (point >= digits.size())
        out = digits + QString(point - digits.size(), QLatin1Char('0'));
    else
        out = digits.left(point) + QLatin1Char('.') + digits.mid(point);
    return negative ? QLatin1Char('-') + out : out;
}

// The whole part of the serial is a day count and the fraction is the time of day, rounded to the
// second. Serial 0.5 gives "12:00:00". Serial 61 gives 1899-12-30 + 61 = 1900/3/1, while serial 59
// takes the other branch and gives 1899-12-31 + 59 = 1900/2/28.
QString ExcelDateText(double serial, bool date1904)
{
    // Serials run from 0 to 9999-12-31; anything else (NaN included) has no date.
    const double last = date1904 ? kLastDateSerial - 1462 : kLastDateSerial;
    // The negated comparison also returns empty for NaN, because every comparison with NaN is
    // false.
    if (!(serial >= 0 && serial < last + 1))
        return QString();
    qint64 days = qint64(std::floor(serial));
    qint64 secs = std::llround((serial - double(days)) * 86400.0);
    // When rounding carries the time to 86400 seconds, the day moves forward by one, except on the
    // last supported day, where the time is held at 23:59:59.
    if (secs >= 86400 && double(days) + 1 > last) {
        secs = 86399; // the last second of 9999-12-31, not a day of year 10000
    } else if (secs >= 86400) {
        ++days;
        secs -= 86400;
    }
    const QTime time = QTime(0, 0).addSecs(int(secs));
    // In the 1900 system day 0 carries no date, so only the time is shown; in the 1904 system day
    // 0 is 1904/1/1.
    if (days == 0 && !date1904)
        return time.toString(QStringLiteral("H:mm:ss"));
    QDate date;
    if (date1904)
        date = QDate(1904, 1, 1).addDays(days);
    else if (days < 60) // the format counts a 29 February 1900 that never was
        date = QDate(1899, 12, 31).addDays(days);
    else
        date = QDate(1899, 12, 30).addDays(days);
    QString out = date.toString(QStringLiteral("yyyy/M/d"));
    if (secs > 0)
        out += QLatin1Char(' ') + time.toString(QStringLiteral("H:mm:ss"));
    return out;
}

// Resets out first, so a failed read leaves no cells from an earlier call.
bool ReadFirstSheetXlsx(const QByteArray& bytes, SheetCells& out, QString* error)
{
    out = SheetCells();
    return readXlsx(bytes, out, error);
}

// Decides by content, not by the file extension, so a misnamed file is still read by the right
// reader.
bool ReadFirstSheet(const QString& path, SheetCells& out, QString* error)
{
    out = SheetCells();
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = f.errorString();
        return false;
    }
    const QByteArray head = f.peek(8);
    if (head.startsWith("PK")) {
        // The size is checked before readAll, so an oversized package is never loaded into memory.
        if (f.size() > OoxmlPackage::kMaxFileSize) {
            if (error)
                *error = QStringLiteral("文件过大");
            return false;
        }
        const QByteArray bytes = f.readAll();
        f.close();
        return ReadFirstSheetXlsx(bytes, out, error);
    }
    f.close();
    // These eight signature bytes send the file to the forked .xls reader, which opens it again by
    // path; anything else is refused.
    if (head.startsWith(QByteArray::fromHex("D0CF11E0A1B11AE1")))
        return readXls(path, out, error);
    if (error)
        *error = QStringLiteral("不是Excel工作簿");
    return false;
}

} // namespace vt
