/*
 * Creates or loads an .xlsx workbook and edits its first sheet in memory before writing it back.
 * setUpParts and loadSheetData move the sheet's rows, cells, column definitions and merged ranges
 * out of the parsed XML into rows_, cols_ and merges_. The styles part stays parsed in styles_,
 * and derivedStyle appends new <xf> entries to it. Cells read from the template stay Raw with
 * their original inner XML. The template's shared strings are kept verbatim in front, so the
 * indices those cells hold stay valid. createNew or loadTemplate must run before any edit, and
 * toBytes must build the sheet before the shared strings, because writing String cells fills
 * strings_.
 */
#include "core/office/XlsxWorkbook.h"

#include "core/office/OfficeCommon.h"
#include "core/office/OfficeXml.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <tuple>

namespace vt
{

namespace
{

const char* kMainNs = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
const char* kOfficeDocRel =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument";
const char* kStylesRel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles";
const char* kStringsRel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings";
const char* kWorkbookType = "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml";
const char* kTemplateType = "application/vnd.openxmlformats-officedocument.spreadsheetml.template.main+xml";
const char* kStylesType = "application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml";
const char* kStringsType = "application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml";
const int kTextFormat = 49;    // the built-in "@" number format
const double kDigitPixels = 7; // maximum digit width of the default font, in pixels
// The rows and columns one sheet can hold.
const int kSheetRows = 1048576;
const int kSheetCols = 16384;

// Schema order of a worksheet's children, used by orderedChild when it creates or finds cols,
// mergeCells, dimension and sheetData, so each lands in a valid position.
const std::vector<const char*> kSheetOrder = {"sheetPr",
                                              "dimension",
                                              "sheetViews",
                                              "sheetFormatPr",
                                              "cols",
                                              "sheetData",
                                              "sheetCalcPr",
                                              "sheetProtection",
                                              "protectedRanges",
                                              "scenarios",
                                              "autoFilter",
                                              "sortState",
                                              "dataConsolidate",
                                              "customSheetViews",
                                              "mergeCells",
                                              "phoneticPr",
                                              "conditionalFormatting",
                                              "dataValidations",
                                              "hyperlinks",
                                              "printOptions",
                                              "pageMargins",
                                              "pageSetup",
                                              "headerFooter",
                                              "rowBreaks",
                                              "colBreaks",
                                              "customProperties",
                                              "cellWatches",
                                              "ignoredErrors",
                                              "smartTags",
                                              "drawing",
                                              "legacyDrawing",
                                              "legacyDrawingHF",
                                              "picture",
                                              "oleObjects",
                                              "controls",
                                              "webPublishItems",
                                              "tableParts",
                                              "extLst"};
// Child order inside an <xf>, so an added <alignment> goes before protection and extLst.
const std::vector<const char*> kXfOrder = {"alignment", "protection", "extLst"};

// The parts of a minimal package with one sheet, used by createNew. kNewStyles and the
// content-type and relationship entries are also used when a template lacks styles or shared
// strings.
const char* kNewContentTypes =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
    R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
    R"(<Default Extension="xml" ContentType="application/xml"/>)"
    R"(<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>)"
    R"(<Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>)"
    R"(<Override PartName="/xl/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"/>)"
    R"(<Override PartName="/xl/sharedStrings.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml"/>)"
    R"(</Types>)";
const char* kNewRootRels =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
    R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/>)"
    R"(</Relationships>)";
const char* kNewWorkbook =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    R"(<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)"
    R"(<bookViews><workbookView/></bookViews><sheets><sheet name="Sheet1" sheetId="1" r:id="rId1"/></sheets></workbook>)";
const char* kNewWorkbookRels =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
    R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/>)"
    R"(<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/>)"
    R"(<Relationship Id="rId3" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="sharedStrings.xml"/>)"
    R"(</Relationships>)";
const char* kNewSheet =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)"
    R"(<dimension ref="A1"/><sheetViews><sheetView workbookViewId="0"/></sheetViews>)"
    R"(<sheetFormatPr defaultRowHeight="14.25"/><sheetData/>)"
    R"(<pageMargins left="0.7" right="0.7" top="0.75" bottom="0.75" header="0.3" footer="0.3"/></worksheet>)";
// The default styles: one font, the two fills, one border and a single cellXfs <xf>, so style
// index 0 always exists.
const char* kNewStyles =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    R"(<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
    R"(<fonts count="1"><font><sz val="11"/><name val="宋体"/><family val="3"/><charset val="134"/></font></fonts>)"
    R"(<fills count="2"><fill><patternFill patternType="none"/></fill><fill><patternFill patternType="gray125"/></fill></fills>)"
    R"(<borders count="1"><border><left/><right/><top/><bottom/><diagonal/></border></borders>)"
    R"(<cellStyleXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0"/></cellStyleXfs>)"
    R"(<cellXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0"/></cellXfs>)"
    R"(<cellStyles count="1"><cellStyle name="常规" xfId="0" builtinId="0"/></cellStyles>)"
    R"(</styleSheet>)";
const char* kNewStrings =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    R"(<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" count="0" uniqueCount="0"/>)";

// Text as XML character data. Characters XML cannot carry are written the
// way the format escapes them (_xHHHH_), and so is a literal "_x" that
// would otherwise read as such an escape.
template <class Out> void appendEscaped(Out& out, const QString& text)
{
    // Works on the UTF-8 bytes, so multi-byte characters pass through unchanged and only ASCII
    // bytes are tested. The out type needs only += and, for appendInt, append.
    const QByteArray u = text.toUtf8();
    const char* s = u.constData();
    const qsizetype n = u.size();
    for (qsizetype i = 0; i < n; ++i) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        // A literal "_x0041_" in the text is written as "_x005F_x0041_", so a reader turns it back
        // into the same seven characters rather than into "A".
        case '_':
            if (i + 6 < n && s[i + 1] == 'x' && std::isxdigit(static_cast<unsigned char>(s[i + 2])) &&
                std::isxdigit(static_cast<unsigned char>(s[i + 3])) &&
                std::isxdigit(static_cast<unsigned char>(s[i + 4])) &&
                std::isxdigit(static_cast<unsigned char>(s[i + 5])) && s[i + 6] == '_')
                out += "_x005F_";
            else
                out += '_';
            break;
        default:
            // Control bytes other than tab and newline become escapes, for example 0x01 is written
            // as "_x0001_". A carriage return is escaped too, although setText has already turned
            // it into "\n".
            if (c < 0x20 && c != '\t' && c != '\n') {
                char buf[10];
                std::snprintf(buf, sizeof buf, "_x%04X_", c);
                out += buf;
            } else {
                out += char(c);
            }
        }
    }
}

// The 24-byte buffer holds any 64-bit value with its sign and the terminating zero.
template <class Out> void appendInt(Out& out, qint64 v)
{
    char buf[24];
    const int n = std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(v));
    out.append(buf, n);
}

// Writes at most 10 significant digits in the shortest form, so 14.25 gives "14.25" and whole
// numbers have no trailing ".0".
std::string fmtDouble(double v)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.10g", v);
    return buf;
}

// A text that a spreadsheet would turn into the same number and back:
// no sign but "-", no leading zeros, no exponent, at most 15 digits.
bool isPlainNumber(const QString& s)
{
    // "12", "0.5" and "-3.25" pass. "012", "1.50", ".5", "+1", "1e5", "-0" and any text with 16 or
    // more digits fail, so such texts stay strings and keep their exact form. The 17-character
    // limit is 15 digits plus a sign and a point.
    const qsizetype n = s.size();
    if (n == 0 || n > 17)
        return false;
    qsizetype i = s[0] == QLatin1Char('-') ? 1 : 0;
    if (i == n)
        return false;
    const qsizetype intStart = i;
    int digits = 0;
    while (i < n && s[i] >= QLatin1Char('0') && s[i] <= QLatin1Char('9')) {
        ++i;
        ++digits;
    }
    const qsizetype intLen = i - intStart;
    if (intLen == 0 || (intLen > 1 && s[intStart] == QLatin1Char('0')))
        return false;
    if (i < n) {
        // A point must be followed by digits, and a trailing zero after it is refused, because the
        // number would not come back as the same text.
        if (s[i] != QLatin1Char('.') || i + 1 == n || s[n - 1] == QLatin1Char('0'))
            return false;
        for (++i; i < n; ++i) {
            if (s[i] < QLatin1Char('0') || s[i] > QLatin1Char('9'))
                return false;
            ++digits;
        }
    }
    if (intStart == 1 && intLen == 1 && s[1] == QLatin1Char('0') && n == 2)
        return false; // "-0"
    return digits <= 15;
}

// Widest line of a text in character units, and its number of lines.
void measure(const QString& text, int& widest, int& lines, double wrapWidth)
{
    // A character below U+1100 counts 1 unit and any other character 2. Each "\n" ends a line.
    // With wrapWidth 10, a 25-unit line counts ceil(2.5) = 3 lines; with 0, each line counts once.
    // An empty text gives widest 0 and 1 line.
    widest = 0;
    lines = 0;
    int units = 0;
    auto endLine = [&] {
        widest = std::max(widest, units);
        lines += wrapWidth > 0 ? std::max(1, int(std::ceil(units / wrapWidth))) : 1;
        units = 0;
    };
    for (QChar c : text) {
        if (c == QLatin1Char('\n'))
            endLine();
        else
            units += c.unicode() < 0x1100 ? 1 : 2;
    }
    endLine();
}

// Turns "\r\n" and lone "\r" into "\n", so "a\r\nb\rc" becomes "a\nb\nc". Text without "\r" is
// returned unchanged.
QString normalizeBreaks(const QString& s)
{
    if (!s.contains(QLatin1Char('\r')))
        return s;
    QString t = s;
    t.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return t;
}

// Serializes a node without indentation or added whitespace, so copied XML keeps its exact text
// content.
std::string xmlOf(pugi::xml_node n)
{
    struct W : pugi::xml_writer {
        std::string s;
        void write(const void* d, size_t z) override { s.append(static_cast<const char*>(d), z); }
    } w;
    n.print(w, "", pugi::format_raw);
    return w.s;
}

// The XML of a cell's children (<v>, <f>, <is> and so on) without the <c> itself, to be written
// back unchanged for Raw cells.
std::string innerXmlOf(pugi::xml_node n)
{
    std::string s;
    for (auto c : n.children())
        s += xmlOf(c);
    return s;
}

// Plain text of an <si> or <is> item: its <t> and the <t> of its runs.
QString itemText(pugi::xml_node si)
{
    QString out;
    for (auto c : si.children()) {
        if (officexml::isLocal(c, "t"))
            out += QString::fromUtf8(c.text().get());
        else if (officexml::isLocal(c, "r"))
            for (auto t : c.children())
                if (officexml::isLocal(t, "t"))
                    out += QString::fromUtf8(t.text().get());
    }
    return out;
}

// A cell name such as "B7" within the sheet (columns A..XFD, rows
// 1..1048576); false for anything else.
bool parseRef(const char* ref, int& row, int& col)
{
    // "B7" gives row 7 and column 2. Lowercase letters, "$", a missing row or column, a row of 0
    // and trailing characters all fail. The bounds are checked after each digit or letter, so long
    // inputs cannot overflow.
    row = col = 0;
    const char* p = ref;
    while (*p >= 'A' && *p <= 'Z') {
        col = col * 26 + (*p - 'A' + 1);
        if (col > kSheetCols)
            return false;
        ++p;
    }
    while (*p >= '0' && *p <= '9') {
        row = row * 10 + (*p - '0');
        if (row > kSheetRows)
            return false;
        ++p;
    }
    return *p == 0 && row > 0 && col > 0;
}

} // namespace

// Bijective base 26: 28 gives r=1 ('B'), then col=1 gives 'A', so the result is "AB"; 26 gives
// "Z". A column of 0 or below gives "".
QString ColumnLetters(int col)
{
    QString s;
    while (col > 0) {
        const int r = (col - 1) % 26;
        s.prepend(QChar('A' + r));
        col = (col - 1) / 26;
    }
    return s;
}

QString CellName(int row, int col)
{
    return ColumnLetters(col) + QString::number(row);
}

// Writes the minimal package parts and then runs the same setup as a loaded template, so both
// paths reach the same state.
bool XlsxWorkbook::createNew(QString* error)
{
    pkg_ = OoxmlPackage();
    pkg_.setEntry(QStringLiteral("[Content_Types].xml"), kNewContentTypes);
    pkg_.setEntry(QStringLiteral("_rels/.rels"), kNewRootRels);
    pkg_.setEntry(QStringLiteral("xl/workbook.xml"), kNewWorkbook);
    pkg_.setEntry(QStringLiteral("xl/_rels/workbook.xml.rels"), kNewWorkbookRels);
    pkg_.setEntry(QStringLiteral("xl/worksheets/sheet1.xml"), kNewSheet);
    pkg_.setEntry(QStringLiteral("xl/styles.xml"), kNewStyles);
    pkg_.setEntry(QStringLiteral("xl/sharedStrings.xml"), kNewStrings);
    return setUpParts(error);
}

bool XlsxWorkbook::loadTemplate(const QString& file, QString* error)
{
    pkg_ = OoxmlPackage();
    if (!pkg_.load(file, error))
        return false;
    return setUpParts(error);
}

// Resets all sheet state and locates the workbook, its first sheet, its styles and its shared
// strings. A missing styles or strings part is added to the package, and loadSheetData then moves
// the sheet's data out of the XML.
bool XlsxWorkbook::setUpParts(QString* error)
{
    auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    rows_.clear();
    cols_.clear();
    templateStrings_.clear();
    strings_.clear();
    merges_.clear();
    derived_.clear();
    workbookPart_ = pkg_.relatedPart(QString(), QString::fromLatin1(kOfficeDocRel));
    pugi::xml_document wb;
    if (workbookPart_.isEmpty() || !officexml::parse(wb, pkg_.entry(workbookPart_)))
        return fail(QStringLiteral("不是Excel工作簿"));
    // A template's workbook content type is switched to the ordinary workbook type, so the saved
    // file is a workbook rather than a template. Any other content type is refused.
    const QString wbType = pkg_.contentType(workbookPart_);
    if (wbType == QLatin1String(kTemplateType))
        pkg_.setOverride(workbookPart_, QString::fromLatin1(kWorkbookType));
    else if (wbType != QLatin1String(kWorkbookType))
        return fail(QStringLiteral("不支持的工作簿类型：") + wbType);
    // The first sheet in tab order.
    pugi::xml_node sheetEl;
    // The break leaves only the inner loop, so the first <sheet> of the last <sheets> element is
    // kept.
    for (auto c : wb.document_element().children())
        if (officexml::isLocal(c, "sheets"))
            for (auto s : c.children())
                if (officexml::isLocal(s, "sheet")) {
                    sheetEl = s;
                    break;
                }
    QString rid;
    for (auto a : sheetEl.attributes())
        if (std::strcmp(officexml::local(a.name()), "id") == 0)
            rid = QString::fromUtf8(a.value());
    pugi::xml_document rels;
    officexml::parse(rels, pkg_.entry(OoxmlPackage::relsName(workbookPart_)));
    for (auto r : rels.child("Relationships").children("Relationship"))
        if (QString::fromUtf8(r.attribute("Id").value()) == rid)
            sheetPart_ =
                OoxmlPackage::resolveTarget(workbookPart_, QString::fromUtf8(r.attribute("Target").value()));
    // The root element name must be exactly "worksheet", with no prefix, since the later child
    // lookups use unprefixed names.
    if (sheetPart_.isEmpty() || !officexml::parse(sheet_, pkg_.entry(sheetPart_)) ||
        std::strcmp(sheet_.document_element().name(), "worksheet") != 0)
        return fail(QStringLiteral("工作簿中没有可用的工作表"));

    stylesPart_ = pkg_.relatedPart(workbookPart_, QString::fromLatin1(kStylesRel));
    // A missing styles part is replaced by the defaults and registered with both a content type
    // and a relationship.
    if (stylesPart_.isEmpty() || !pkg_.contains(stylesPart_)) {
        stylesPart_ = QStringLiteral("xl/styles.xml");
        pkg_.setEntry(stylesPart_, kNewStyles);
        pkg_.setOverride(stylesPart_, QString::fromLatin1(kStylesType));
        pkg_.addRelationship(workbookPart_, QString::fromLatin1(kStylesRel), stylesPart_);
    }
    if (!officexml::parse(styles_, pkg_.entry(stylesPart_)))
        return fail(QStringLiteral("工作簿的样式已损坏"));
    // A styles part without cellXfs gets the default one, with its single <xf>, placed before
    // cellStyles when there is one, so style index 0 exists for derivedStyle.
    if (!styles_.child("styleSheet").child("cellXfs")) {
        pugi::xml_document def;
        officexml::parse(def, kNewStyles);
        pugi::xml_node ss = styles_.child("styleSheet");
        officexml::orderedChild(ss, "", "cellXfs",
                                {"numFmts", "fonts", "fills", "borders", "cellStyleXfs", "cellXfs"});
        ss.remove_child("cellXfs");
        pugi::xml_node before = ss.child("cellStyles");
        pugi::xml_node src = def.child("styleSheet").child("cellXfs");
        before ? ss.insert_copy_before(src, before) : ss.append_copy(src);
    }
    // Caches wrapText for each <xf> by position. derivedStyle appends to it, so it stays parallel
    // to the cellXfs list.
    wrapStyles_.clear();
    for (auto xf : styles_.child("styleSheet").child("cellXfs").children("xf"))
        wrapStyles_.push_back(xf.child("alignment").attribute("wrapText").as_bool());

    stringsPart_ = pkg_.relatedPart(workbookPart_, QString::fromLatin1(kStringsRel));
    // A missing strings part is only registered here; toBytes writes its content at save time.
    if (stringsPart_.isEmpty() || !pkg_.contains(stringsPart_)) {
        stringsPart_ = QStringLiteral("xl/sharedStrings.xml");
        pkg_.setOverride(stringsPart_, QString::fromLatin1(kStringsType));
        pkg_.addRelationship(workbookPart_, QString::fromLatin1(kStringsRel), stringsPart_);
    } else {
        pugi::xml_document sst;
        officexml::parse(sst, pkg_.entry(stringsPart_));
        // Each template <si> is kept as raw XML, so rich text and phonetic runs survive unchanged
        // and keep their indices.
        for (auto si : sst.child("sst").children("si"))
            templateStrings_.push_back(xmlOf(si));
    }
    return loadSheetData(error);
}

// Moves rows, cells, column definitions and merged ranges out of sheet_ into rows_, cols_ and
// merges_, then removes those elements. From then on sheetXml alone writes them, from the maps.
bool XlsxWorkbook::loadSheetData(QString* error)
{
    pugi::xml_node ws = sheet_.child("worksheet");
    // Texts of the template's shared strings, for fitting widths.
    std::vector<QString> sharedText;
    // The strings part is parsed a second time for plain texts, so Raw cells that use shared
    // strings have a readable text for cellText and autofit.
    if (!templateStrings_.empty()) {
        pugi::xml_document sst;
        officexml::parse(sst, pkg_.entry(stringsPart_));
        for (auto si : sst.child("sst").children("si"))
            sharedText.push_back(itemText(si));
    }
    pugi::xml_node sd = ws.child("sheetData");
    // A row number or a cell name the sheet cannot hold makes the workbook a
    // damaged one, named as the reader names it.
    auto damaged = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    long long nextRow = 1;
    for (auto r : sd.children("row")) {
        // Read in 64 bits (a longer number reads as the largest one), checked
        // before any arithmetic on it.
        const long long rn64 = r.attribute("r").as_llong(nextRow);
        if (rn64 < 1 || rn64 > kSheetRows)
            return damaged(QStringLiteral("工作表的行号无效：") +
                           QString::fromUtf8(r.attribute("r").as_string(std::to_string(rn64).c_str())));
        const int rn = int(rn64);
        nextRow = rn64 + 1;
        // Repeated row numbers land in the same Row, and a later cell at the same column replaces
        // the earlier one.
        Row& row = rows_[rn];
        // r and spans are rebuilt on writing, so they are not kept. Any other row attribute is
        // kept verbatim for sheetXml.
        for (auto a : r.attributes()) {
            const char* n = a.name();
            if (!std::strcmp(n, "r") || !std::strcmp(n, "spans"))
                continue;
            if (!std::strcmp(n, "ht"))
                row.height = a.as_double();
            else if (!std::strcmp(n, "customHeight"))
                row.custom = a.as_bool();
            else
                row.attrs.emplace_back(n, a.value());
        }
        int nextCol = 1;
        for (auto c : r.children("c")) {
            int rr = rn, cc = nextCol;
            if (c.attribute("r") && !parseRef(c.attribute("r").value(), rr, cc))
                return damaged(QStringLiteral("工作表的单元格地址无效：") +
                               QString::fromUtf8(c.attribute("r").value()));
            // A cell without r after one at column 16384 would take column 16385, which this check
            // refuses.
            if (cc > kSheetCols)
                return damaged(QStringLiteral("工作表的单元格地址无效：") + CellName(rn, cc));
            nextCol = cc + 1;
            Cell cell;
            // Loaded cells stay Raw: their t attribute and inner XML are written back unchanged
            // unless a setter replaces the cell. text is kept only for reading and measuring.
            cell.kind = Kind::Raw;
            cell.style = c.attribute("s").as_int(-1);
            cell.tAttr = c.attribute("t").value();
            cell.inner = innerXmlOf(c);
            const QString v = QString::fromUtf8(c.child("v").text().get());
            if (cell.tAttr == "s") {
                const int idx = v.toInt();
                cell.text = idx >= 0 && size_t(idx) < sharedText.size() ? sharedText[size_t(idx)] : QString();
            } else if (cell.tAttr == "inlineStr") {
                cell.text = itemText(c.child("is"));
            } else {
                cell.text = v;
            }
            row.cells[cc] = std::move(cell);
        }
    }
    // The emptied sheetData stays in the tree, and sheetXml later fills it through a marker.
    while (sd.first_child())
        sd.remove_child(sd.first_child());

    if (pugi::xml_node cols = ws.child("cols")) {
        for (auto col : cols.children("col")) {
            // A <col min="2" max="4" width="12"> range becomes one entry for each of columns 2, 3
            // and 4, with min at least 1 and max at most the last sheet column. sheetXml merges
            // equal neighbours back into ranges.
            const int lo = std::max(1, col.attribute("min").as_int());
            const int hi = std::min(kSheetCols, col.attribute("max").as_int(lo));
            for (int c = lo; c <= hi; ++c) {
                Col& k = cols_[c];
                for (auto a : col.attributes()) {
                    const char* n = a.name();
                    if (!std::strcmp(n, "min") || !std::strcmp(n, "max"))
                        continue;
                    if (!std::strcmp(n, "width"))
                        k.width = a.as_double();
                    else if (!std::strcmp(n, "customWidth"))
                        k.customWidth = a.as_bool();
                    else if (!std::strcmp(n, "style"))
                        k.style = a.as_int(-1);
                    else
                        k.attrs.emplace_back(n, a.value());
                }
            }
        }
        ws.remove_child(cols);
    }
    if (pugi::xml_node mc = ws.child("mergeCells")) {
        for (auto m : mc.children("mergeCell"))
            merges_.push_back(m.attribute("ref").value());
        ws.remove_child(mc);
    }
    return true;
}

// Returns the existing cell or creates one. A new cell takes its column's style when that style is
// set (0 or above); otherwise it keeps the Cell default.
XlsxWorkbook::Cell& XlsxWorkbook::cell(int row, int col)
{
    Row& r = rows_[row];
    auto it = r.cells.find(col);
    if (it != r.cells.end())
        return it->second;
    Cell& c = r.cells[col];
    auto ci = cols_.find(col);
    if (ci != cols_.end() && ci->second.style >= 0)
        c.style = ci->second.style;
    return c;
}

// Looks up without creating anything: the cell's style if the cell exists, else its column's
// style, else -1.
int XlsxWorkbook::styleOf(int row, int col) const
{
    auto r = rows_.find(row);
    if (r != rows_.end()) {
        auto c = r->second.cells.find(col);
        if (c != r->second.cells.end())
            return c->second.style;
    }
    auto ci = cols_.find(col);
    return ci != cols_.end() ? ci->second.style : -1;
}

// Returns the index of an <xf> that is base plus wrapping and/or the text number format. base
// itself is returned when it already has what is asked. Otherwise a copy is appended once for each
// (base, wrap, text) and reused. With 10 xfs and base 3 lacking wrap, setWrap gets 10, and later
// calls with (3, true, false) get 10 again.
int XlsxWorkbook::derivedStyle(int base, bool wrap, bool text)
{
    pugi::xml_node xfs = styles_.child("styleSheet").child("cellXfs");
    std::vector<pugi::xml_node> list;
    for (auto xf : xfs.children("xf"))
        list.push_back(xf);
    // A negative or out-of-range base falls back to style 0.
    if (base < 0 || size_t(base) >= list.size())
        base = 0;
    pugi::xml_node src = list.empty() ? pugi::xml_node() : list[size_t(base)];
    const bool hasWrap = src.child("alignment").attribute("wrapText").as_bool();
    const bool hasText = src.attribute("numFmtId").as_int() == kTextFormat;
    if ((!wrap || hasWrap) && (!text || hasText) && src)
        return base;
    const auto key = std::make_tuple(base, wrap, text);
    auto it = derived_.find(key);
    if (it != derived_.end())
        return it->second;
    // An empty cellXfs gets a bare <xf> with all ids 0 instead of a copy.
    pugi::xml_node xf = src ? xfs.append_copy(src) : xfs.append_child("xf");
    if (!src)
        for (const char* a : {"numFmtId", "fontId", "fillId", "borderId", "xfId"})
            xf.append_attribute(a) = 0;
    if (text) {
        xf.attribute("numFmtId") ? xf.attribute("numFmtId").set_value(kTextFormat)
                                 : xf.append_attribute("numFmtId").set_value(kTextFormat);
        if (!xf.attribute("applyNumberFormat"))
            xf.append_attribute("applyNumberFormat");
        xf.attribute("applyNumberFormat") = 1;
    }
    if (wrap) {
        pugi::xml_node al = officexml::orderedChild(xf, "", "alignment", kXfOrder);
        if (!al.attribute("wrapText"))
            al.append_attribute("wrapText");
        al.attribute("wrapText") = 1;
        if (!xf.attribute("applyAlignment"))
            xf.append_attribute("applyAlignment");
        xf.attribute("applyAlignment") = 1;
    }
    // The new <xf> sits at the old list size, and the count attribute is updated to match.
    const int idx = int(list.size());
    xfs.attribute("count") ? xfs.attribute("count").set_value(idx + 1)
                           : xfs.append_attribute("count").set_value(idx + 1);
    // The new style wraps if wrapping was asked for or already in base, which keeps wrapStyles_
    // parallel to cellXfs for autoFitRows.
    wrapStyles_.push_back(wrap || hasWrap);
    derived_[key] = idx;
    return idx;
}

// Stores the text as a number only when it survives a round trip (isPlainNumber) and the cell's
// style is not the text format; any other text goes through setText as a string.
void XlsxWorkbook::setValue(int row, int col, const QString& text)
{
    Cell& c = cell(row, col);
    // A column formatted as text keeps its values as typed.
    const bool textCol = c.style >= 0 && [&] {
        int i = 0;
        for (auto xf : styles_.child("styleSheet").child("cellXfs").children("xf"))
            if (i++ == c.style)
                return xf.attribute("numFmtId").as_int() == kTextFormat;
        return false;
    }();
    // A Number cell loses any Raw XML and t attribute, so a number replaces a template formula or
    // a shared-string reference.
    if (!textCol && isPlainNumber(text)) {
        c.kind = Kind::Number;
        c.text = text;
        c.inner.clear();
        c.tAttr.clear();
        return;
    }
    setText(row, col, text);
}

// Turns the cell into a String cell, which sheetXml writes as a new shared string. Empty text
// makes it Empty, and an Empty cell is written only when it has a style.
void XlsxWorkbook::setText(int row, int col, const QString& text)
{
    Cell& c = cell(row, col);
    c.inner.clear();
    c.tAttr.clear();
    if (text.isEmpty()) {
        c.kind = Kind::Empty;
        c.text.clear();
        return;
    }
    c.kind = Kind::String;
    c.text = normalizeBreaks(text);
}

// Returns the text of a cell without creating it, or "" for a missing row or cell.
QString XlsxWorkbook::cellText(int row, int col) const
{
    auto r = rows_.find(row);
    if (r == rows_.end())
        return {};
    auto c = r->second.cells.find(col);
    return c == r->second.cells.end() ? QString() : c->second.text;
}

// Valid only during sheetXml: toBytes clears strings_ first, and indices start after the template
// strings.
int XlsxWorkbook::stringIndex(const QString& s)
{
    // Every text cell gets its own entry: looking texts up costs more than
    // the few repeated entries save, and readers take repeats as they come.
    strings_.push_back(s);
    // With 5 template strings, the first new text gets index 5 and the next gets 6.
    return int(templateStrings_.size() + strings_.size() - 1);
}

// Takes a width in characters, clamped to 0..kMaxColumnWidth, and ignores columns outside the
// sheet.
void XlsxWorkbook::setColumnWidth(int col, double chars)
{
    if (col < 1 || col > kSheetCols)
        return;
    chars = std::clamp(chars, 0.0, kMaxColumnWidth);
    // The file holds the width with the cell padding of 5 pixels added.
    const double stored = std::floor((chars * kDigitPixels + 5) / kDigitPixels * 256) / 256;
    Col& c = cols_[col];
    c.width = stored;
    c.customWidth = true;
}

// Reverses the stored form: 10.7109375 gives (74.98 - 5) / 7, or about 9.996 characters. An unset
// width gives 0.
double XlsxWorkbook::columnWidth(int col) const
{
    auto it = cols_.find(col);
    if (it == cols_.end() || it->second.width < 0)
        return 0;
    return std::max(0.0, (it->second.width * kDigitPixels - 5) / kDigitPixels);
}

// Gives the column, and every existing cell in it, a style with the text number format, keeping
// wrapping on cells whose style wraps. Cells created later take the column's style through cell().
void XlsxWorkbook::setColumnTextFormat(int col)
{
    if (col < 1 || col > kSheetCols)
        return;
    Col& k = cols_[col];
    k.style = derivedStyle(k.style, false, true);
    if (k.width < 0)
        k.width = 8.43 + 5 / kDigitPixels; // a column element needs a width
    for (auto& [rn, row] : rows_) {
        auto it = row.cells.find(col);
        if (it != row.cells.end()) {
            const int s = it->second.style;
            it->second.style =
                derivedStyle(s, s >= 0 && size_t(s) < wrapStyles_.size() && wrapStyles_[size_t(s)], true);
        }
    }
}

// Adds wrapping to the cell's style and keeps the text format if the style already has it, so
// wrapping does not undo setColumnTextFormat.
void XlsxWorkbook::setWrap(int row, int col)
{
    Cell& c = cell(row, col);
    int textFmt = 0;
    int i = 0;
    for (auto xf : styles_.child("styleSheet").child("cellXfs").children("xf"))
        if (i++ == c.style)
            textFmt = xf.attribute("numFmtId").as_int() == kTextFormat;
    c.style = derivedStyle(c.style, true, textFmt != 0);
}

// Stores the range as cell names, for example "A1:C2"; a single cell is not stored.
void XlsxWorkbook::merge(int row1, int col1, int row2, int col2)
{
    if (row1 == row2 && col1 == col2)
        return;
    merges_.push_back((CellName(row1, col1) + QLatin1Char(':') + CellName(row2, col2)).toStdString());
}

// Heights are clamped to 0..409 points; custom decides whether sheetXml writes customHeight.
void XlsxWorkbook::setRowHeight(int row, double points, bool custom)
{
    Row& r = rows_[row];
    r.height = std::clamp(points, 0.0, 409.0);
    r.custom = custom;
}

// An unset (negative) height reads as kDefaultRowHeight.
double XlsxWorkbook::rowHeight(int row) const
{
    auto r = rows_.find(row);
    return r == rows_.end() || r->second.height < 0 ? kDefaultRowHeight : r->second.height;
}

// Parses the stored "A1:C2" ranges back into {row1, col1, row2, col2}; a range that parseRef
// rejects is skipped.
std::vector<std::array<int, 4>> XlsxWorkbook::mergedAreas() const
{
    std::vector<std::array<int, 4>> spans;
    for (const std::string& m : merges_) {
        const auto colon = m.find(':');
        int r1, c1, r2, c2;
        if (colon != std::string::npos && parseRef(m.substr(0, colon).c_str(), r1, c1) &&
            parseRef(m.substr(colon + 1).c_str(), r2, c2))
            spans.push_back({r1, c1, r2, c2});
    }
    return spans;
}

// Sets each column in col1..col2 that holds text to its widest line plus one unit. A cell holding
// "ab\n中文字" has lines of 2 and 6 units, so its column gets 7. Columns with no text are not
// changed.
void XlsxWorkbook::autoFitColumns(int col1, int col2)
{
    // Merged cells do not count, as in the spreadsheet program.
    const auto spans = mergedAreas();
    std::map<int, int> best;
    for (const auto& [rn, row] : rows_) {
        for (auto it = row.cells.lower_bound(col1); it != row.cells.end() && it->first <= col2; ++it) {
            if (it->second.text.isEmpty())
                continue;
            bool merged = false;
            for (const auto& s : spans)
                merged = merged || (rn >= s[0] && rn <= s[2] && it->first >= s[1] && it->first <= s[3]);
            if (merged)
                continue;
            int units = 0, lines = 0;
            measure(it->second.text, units, lines, 0);
            int& b = best[it->first];
            b = std::max(b, units);
        }
    }
    for (const auto& [col, units] : best)
        setColumnWidth(col, std::min(kMaxColumnWidth, units + 1.0));
}

// Gives each stored row in row1..row2 a height for its tallest cell. A wrapping cell's lines are
// counted against its column width (8.43 when unset), and every other cell counts its "\n" lines.
// Cells inside merged ranges are skipped.
void XlsxWorkbook::autoFitRows(int row1, int row2)
{
    const auto spans = mergedAreas();
    for (auto it = rows_.lower_bound(row1); it != rows_.end() && it->first <= row2; ++it) {
        Row& row = it->second;
        int lines = 1;
        for (const auto& [col, c] : row.cells) {
            bool merged = false;
            for (const auto& s : spans)
                merged = merged || (it->first >= s[0] && it->first <= s[2] && col >= s[1] && col <= s[3]);
            if (c.text.isEmpty() || merged)
                continue;
            const bool wraps =
                c.style >= 0 && size_t(c.style) < wrapStyles_.size() && wrapStyles_[size_t(c.style)];
            const double width = columnWidth(col) > 0 ? columnWidth(col) : 8.43;
            int widest = 0, n = 0;
            measure(c.text, widest, n, wraps ? std::max(1.0, width) : 0);
            lines = std::max(lines, n);
        }
        row.custom = false;
        // A single line resets the height to unset, so the spreadsheet's default height applies.
        // Three lines give 3 * kDefaultRowHeight, capped at 409.
        row.height = lines > 1 ? std::min(409.0, lines * kDefaultRowHeight) : -1;
    }
}

// Rebuilds cols, mergeCells and dimension in the tree, then saves the tree with a marker comment
// in the empty sheetData. The rows are streamed into the output at the marker's place, so no XML
// node is built for each cell.
QByteArray XlsxWorkbook::sheetXml()
{
    pugi::xml_node ws = sheet_.child("worksheet");
    // Columns, merged from runs of equal columns.
    ws.remove_child("cols");
    if (!cols_.empty()) {
        pugi::xml_node cols = officexml::orderedChild(ws, "", "cols", kSheetOrder);
        auto it = cols_.begin();
        while (it != cols_.end()) {
            auto run = it;
            int hi = it->first;
            auto next = std::next(it);
            // Neighbouring columns merge only when width, customWidth, style and kept attributes
            // all match; columns 2, 3 and 4 of equal settings become one <col min="2" max="4">.
            while (next != cols_.end() && next->first == hi + 1 && next->second.width == it->second.width &&
                   next->second.customWidth == it->second.customWidth &&
                   next->second.style == it->second.style && next->second.attrs == it->second.attrs) {
                hi = next->first;
                ++next;
            }
            pugi::xml_node c = cols.append_child("col");
            c.append_attribute("min") = run->first;
            c.append_attribute("max") = hi;
            // A column without a width, for example one that only has a style, is written with the
            // fixed width 9.140625.
            c.append_attribute("width") =
                fmtDouble(run->second.width < 0 ? 9.140625 : run->second.width).c_str();
            if (run->second.style >= 0)
                c.append_attribute("style") = run->second.style;
            if (run->second.customWidth)
                c.append_attribute("customWidth") = 1;
            for (const auto& [k, v] : run->second.attrs)
                c.append_attribute(k.c_str()) = v.c_str();
            it = next;
        }
    }
    ws.remove_child("mergeCells");
    if (!merges_.empty()) {
        pugi::xml_node mc = officexml::orderedChild(ws, "", "mergeCells", kSheetOrder);
        mc.append_attribute("count") = int(merges_.size());
        for (const std::string& m : merges_)
            mc.append_child("mergeCell").append_attribute("ref") = m.c_str();
    }
    // The dimension spans the smallest and largest row and column over all cells, taken
    // separately: cells at B2 and D5 give "B2:D5". Without cells it is "A1".
    int maxRow = 0, maxCol = 0, minRow = 0, minCol = 0;
    for (const auto& [rn, row] : rows_)
        for (const auto& [cn, c] : row.cells) {
            if (!minRow || rn < minRow)
                minRow = rn;
            if (!minCol || cn < minCol)
                minCol = cn;
            maxRow = std::max(maxRow, rn);
            maxCol = std::max(maxCol, cn);
        }
    pugi::xml_node dim = officexml::orderedChild(ws, "", "dimension", kSheetOrder);
    const QString ref = maxRow ? CellName(minRow, minCol) + QLatin1Char(':') + CellName(maxRow, maxCol)
                               : QStringLiteral("A1");
    dim.remove_attribute("ref");
    dim.append_attribute("ref") = ref.toUtf8().constData();
    pugi::xml_node sd = officexml::orderedChild(ws, "", "sheetData", kSheetOrder);
    while (sd.first_child())
        sd.remove_child(sd.first_child());
    // The marker text also appears in the string search below, so the two must stay the same.
    sd.append_child(pugi::node_comment).set_value("vt-sheet-data");

    struct W : pugi::xml_writer {
        std::string s;
        void write(const void* d, size_t z) override { s.append(static_cast<const char*>(d), z); }
    } w;
    sheet_.save(w, "", pugi::format_raw, pugi::encoding_utf8);
    const std::string marker = "<!--vt-sheet-data-->";
    const auto pos = w.s.find(marker);
    QByteArray data;
    qsizetype cells = 0;
    for (const auto& [rn, row] : rows_)
        cells += qsizetype(row.cells.size());
    data.reserve(qsizetype(w.s.size()) + qsizetype(rows_.size()) * 48 + cells * 40 + 1024);
    // Everything before the marker is copied; if the marker is not found, the whole saved tree is
    // copied and the rows are appended after it.
    data.append(w.s.data(), qsizetype(pos == std::string::npos ? w.s.size() : pos));
    std::vector<std::string> colNames;
    for (auto& [rn, row] : rows_) {
        // A row is skipped only when it has no cells, no height and no kept attributes.
        if (row.cells.empty() && row.height < 0 && row.attrs.empty())
            continue;
        data += "<row r=\"";
        appendInt(data, rn);
        data += '"';
        if (row.height >= 0) {
            data += " ht=\"";
            data += fmtDouble(row.height).c_str();
            data += '"';
            if (row.custom)
                data += " customHeight=\"1\"";
        }
        for (const auto& [k, v] : row.attrs) {
            data += ' ';
            data += k.c_str();
            data += "=\"";
            // Attribute values were read unescaped, so they are escaped again here.
            appendEscaped(data, QString::fromStdString(v));
            data += '"';
        }
        data += '>';
        const std::string rowNum = std::to_string(rn);
        for (auto& [cn, c] : row.cells) {
            // A cell that is Empty and has no style is left out entirely.
            if (c.kind == Kind::Empty && c.style < 0)
                continue;
            if (size_t(cn) >= colNames.size())
                colNames.resize(size_t(cn) + 1);
            if (colNames[size_t(cn)].empty())
                colNames[size_t(cn)] = ColumnLetters(cn).toStdString();
            data += "<c r=\"";
            data += colNames[size_t(cn)].c_str();
            data += rowNum.c_str();
            data += '"';
            if (c.style >= 0) {
                data += " s=\"";
                appendInt(data, c.style);
                data += '"';
            }
            switch (c.kind) {
            case Kind::Empty:
                data += "/>";
                break;
            case Kind::Number:
                data += "><v>";
                // Latin-1 is enough because isPlainNumber admits only digits, '-' and '.'.
                data += c.text.toLatin1();
                data += "</v></c>";
                break;
            case Kind::String:
                data += " t=\"s\"><v>";
                // Strings are numbered in row and column order, as the cells are written.
                appendInt(data, stringIndex(c.text));
                data += "</v></c>";
                break;
            case Kind::Raw:
                if (!c.tAttr.empty()) {
                    data += " t=\"";
                    data += c.tAttr.c_str();
                    data += '"';
                }
                data += '>';
                // Raw inner XML comes from xmlOf, which already escaped it, so it is copied as it
                // is.
                data += c.inner.c_str();
                data += "</c>";
                break;
            }
        }
        data += "</row>";
    }
    if (pos != std::string::npos)
        data.append(w.s.data() + pos + marker.size(), qsizetype(w.s.size() - pos - marker.size()));
    return data;
}

// Writes the shared-string part: the template's items verbatim first, then one escaped <si> for
// each entry of strings_, with count and uniqueCount both set to the total number of items.
QByteArray XlsxWorkbook::sharedStringsXml() const
{
    QByteArray s = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)";
    const size_t n = templateStrings_.size() + strings_.size();
    qsizetype size = 0;
    for (const QString& t : strings_)
        size += t.size() * 3 + 40;
    s.reserve(size + 256);
    s += "<sst xmlns=\"";
    s += kMainNs;
    s += "\" count=\"";
    appendInt(s, qint64(n));
    s += "\" uniqueCount=\"";
    appendInt(s, qint64(n));
    s += "\">";
    for (const std::string& t : templateStrings_)
        s += t.c_str();
    for (const QString& t : strings_) {
        s += "<si><t xml:space=\"preserve\">";
        appendEscaped(s, t);
        s += "</t></si>";
    }
    s += "</sst>";
    return s;
}

QByteArray XlsxWorkbook::toBytes(QString* error, int level)
{
    // Clearing strings_ keeps repeated saves from piling up strings left over from earlier saves.
    strings_.clear();
    size_t cells = 0;
    for (const auto& [rn, row] : rows_)
        cells += row.cells.size();
    strings_.reserve(cells);
    pkg_.setEntry(sheetPart_, sheetXml()); // fills the string table
    // This must run after sheetXml, which is what puts the String cells' texts into strings_.
    pkg_.setEntry(stringsPart_, sharedStringsXml());
    pkg_.setEntry(stylesPart_, officexml::bytes(styles_));
    return pkg_.toBytes(error, level);
}

// path and saved change only when the bytes were built and written; empty bytes count as failure.
bool XlsxWorkbook::save(const QString& target, QString* error, int level)
{
    const QByteArray bytes = toBytes(error, level);
    if (bytes.isEmpty() || !OoxmlPackage::writeFile(target, bytes, error))
        return false;
    path = target;
    saved = true;
    return true;
}

} // namespace vt
