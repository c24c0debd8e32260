/*
 * Loads the main WordprocessingML part of an Office package into a pugixml tree, edits that tree,
 * and writes it back into the same package when bytes are requested. Text search builds a flat
 * string per paragraph with collectText, plus a map from each character to the w:t node and offset
 * it came from; replaceOnce edits those nodes through the map so a placeholder split across runs
 * is still found. Table, page and font edits go through qualified element names made with the
 * document's namespace prefix, which loadTemplate reads from the root element. loadTemplate must
 * succeed before any other call, because the tree and the prefix come from it.
 */
#include "core/office/WordDocument.h"

#include "core/office/OfficeXml.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace vt
{

namespace
{

// Relationship type that loadTemplate follows from the package root to find the main document
// part.
const char* kOfficeDocRel =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument";
// Namespace URI whose declared prefix on the root element becomes prefix_.
const char* kWordNs = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
// toBytes writes this content type over the template type, so the saved file is a document rather
// than a template.
const char* kDocType = "application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml";
const char* kTemplateType =
    "application/vnd.openxmlformats-officedocument.wordprocessingml.template.main+xml";

// Child names of rPr in the order handed to officexml::orderedChild, together with the name to
// find or add; the three lists below serve tcPr, tblPr and trPr the same way.
const std::vector<const char*> kRPrOrder = {"rStyle",
                                            "rFonts",
                                            "b",
                                            "bCs",
                                            "i",
                                            "iCs",
                                            "caps",
                                            "smallCaps",
                                            "strike",
                                            "dstrike",
                                            "outline",
                                            "shadow",
                                            "emboss",
                                            "imprint",
                                            "noProof",
                                            "snapToGrid",
                                            "vanish",
                                            "webHidden",
                                            "color",
                                            "spacing",
                                            "w",
                                            "kern",
                                            "position",
                                            "sz",
                                            "szCs",
                                            "highlight",
                                            "u",
                                            "effect",
                                            "bdr",
                                            "shd",
                                            "fitText",
                                            "vertAlign",
                                            "rtl",
                                            "cs",
                                            "em",
                                            "lang",
                                            "eastAsianLayout",
                                            "specVanish",
                                            "oMath"};
const std::vector<const char*> kTcPrOrder = {"cnfStyle",  "tcW",    "gridSpan", "hMerge", "vMerge",
                                             "tcBorders", "shd",    "noWrap",   "tcMar",  "textDirection",
                                             "tcFitText", "vAlign", "hideMark"};
const std::vector<const char*> kTblPrOrder = {
    "tblStyle",  "tblpPr",     "tblOverlap",     "bidiVisual", "tblStyleRowBandSize", "tblStyleColBandSize",
    "tblW",      "jc",         "tblCellSpacing", "tblInd",     "tblBorders",          "shd",
    "tblLayout", "tblCellMar", "tblLook",        "tblCaption", "tblDescription"};
const std::vector<const char*> kTrPrOrder = {
    "cnfStyle",  "divId",          "gridBefore", "gridAfter", "wBefore", "wAfter", "cantSplit", "trHeight",
    "tblHeader", "tblCellSpacing", "jc",         "hidden",    "ins",     "del",    "trPrChange"};

// Overwrites the attribute when it exists and appends it otherwise, so each attribute appears only
// once.
void setAttr(pugi::xml_node n, const std::string& name, const std::string& value)
{
    pugi::xml_attribute a = n.attribute(name.c_str());
    if (!a)
        a = n.append_attribute(name.c_str());
    a.set_value(value.c_str());
}

// A pointer into a paragraph's text: the w:t node and the offset in it; a
// null node marks a character that is no text (a tab or a break).
struct TextPos {
    // Null for a tab or break character, which replaceOnce refuses to match across.
    pugi::xml_node t;
    // Index of the character within that node's text, counted in UTF-16 units as QString counts
    // them.
    int offset;
};

// Walks n depth first. Each character of a w:t gets one map entry, and tab, br and cr inside a run
// each add one entry with a null node. For example, runs holding "{{na" and "me}}" yield the text
// "{{name}}", with map entries 0 to 3 pointing at offsets 0 to 3 of the first node and entries 4
// to 7 at offsets 0 to 3 of the second. nodes lists each w:t once, in document order.
void collectText(pugi::xml_node n, const std::string& prefix, QString& text, std::vector<TextPos>& map,
                 std::vector<pugi::xml_node>& nodes, bool top)
{
    for (auto c : n.children()) {
        if (c.type() != pugi::node_element)
            continue;
        const char* l = officexml::local(c.name());
        // Only the paragraph passed in with top set is entered; inner paragraphs are collected by
        // paragraphs() as entries of their own.
        if (std::strcmp(l, "p") == 0 && !top)
            continue; // a nested paragraph (text box) is searched on its own
        // Only t elements whose qualified name starts with the document prefix count, so
        // same-named text elements of other namespaces in drawings are skipped.
        if (std::strcmp(l, "t") == 0 && std::strncmp(c.name(), prefix.c_str(), prefix.size()) == 0) {
            const QString s = QString::fromUtf8(c.text().get());
            nodes.push_back(c);
            for (int i = 0; i < s.size(); ++i)
                map.push_back({c, i});
            text += s;
        } else if (std::strcmp(l, "tab") == 0 && officexml::isLocal(c.parent(), "r")) {
            map.push_back({pugi::xml_node(), 0});
            text += QLatin1Char('\t');
        } else if ((std::strcmp(l, "br") == 0 || std::strcmp(l, "cr") == 0) &&
                   officexml::isLocal(c.parent(), "r")) {
            map.push_back({pugi::xml_node(), 0});
            text += QLatin1Char('\n');
        } else if (std::strcmp(l, "delText") == 0 || std::strcmp(l, "instrText") == 0 ||
                   std::strcmp(l, "pPr") == 0 || std::strcmp(l, "rPr") == 0) {
            continue;
        } else {
            collectText(c, prefix, text, map, nodes, false);
        }
    }
}

// Sets xml:space="preserve" so leading and trailing spaces of the new text survive.
void setT(pugi::xml_node t, const QString& s)
{
    t.text().set(s.toUtf8().constData());
    if (!t.attribute("xml:space"))
        t.append_attribute("xml:space") = "preserve";
}

// Collects every descendant with exactly this qualified name in document order. A parent is pushed
// before its own matches, so nested tables, paragraphs and runs are included after their
// container.
void paragraphs(pugi::xml_node n, const char* pname, std::vector<pugi::xml_node>& out)
{
    for (auto c : n.children()) {
        if (c.type() != pugi::node_element)
            continue;
        if (std::strcmp(c.name(), pname) == 0)
            out.push_back(c);
        paragraphs(c, pname, out);
    }
}

// Rounds to the nearest whole number; for example, 10.5 pt times 2 gives "21" and 72.4 pt times 20
// gives "1448".
std::string num(double v)
{
    return std::to_string(qint64(std::llround(v)));
}

} // namespace

// ---------------------------------------------------------------- document

bool WordDocument::loadTemplate(const QString& path, QString* error)
{
    if (!pkg_.load(path, error))
        return false;
    // An empty source part asks for the package-level relationships.
    mainPart_ = pkg_.relatedPart(QString(), QString::fromLatin1(kOfficeDocRel));
    if (mainPart_.isEmpty() || !pkg_.contains(mainPart_)) {
        if (error)
            *error = QStringLiteral("不是Word文档或模板");
        return false;
    }
    // The DOM stays in doc_ until toBytes writes it back into the package.
    if (!officexml::parse(doc_, pkg_.entry(mainPart_))) {
        if (error)
            *error = QStringLiteral("Word文档内容已损坏");
        return false;
    }
    pugi::xml_node root = doc_.document_element();
    // Both are reset so nothing from a previously loaded document remains.
    prefix_.clear();
    names_.clear();
    for (auto a : root.attributes()) {
        const std::string n = a.name();
        // A root declaring xmlns:w with the Word namespace gives prefix_ "w:"; a root using only a
        // default namespace leaves prefix_ empty.
        if (n.rfind("xmlns:", 0) == 0 && std::strcmp(a.value(), kWordNs) == 0) {
            prefix_ = n.substr(6) + ":";
            break;
        }
    }
    // Checked after the prefix is known, because the names used in this check are built from it.
    if (!officexml::isLocal(root, "document") || !body()) {
        if (error)
            *error = QStringLiteral("不是Word文档或模板");
        return false;
    }
    return true;
}

// Every sectPr under the body in document order, so back() is the last one found.
std::vector<pugi::xml_node> WordDocument::sections() const
{
    std::vector<pugi::xml_node> out;
    paragraphs(body(), w("sectPr").c_str(), out);
    return out;
}

// Searches case-insensitively from index from. On success, from is moved past the inserted text so
// the next call cannot match inside the value. Each line break in the value becomes a br, which
// collectText reads back as one '\n', so at + v.size() stays a valid index into the rebuilt text.
bool WordDocument::replaceOnce(pugi::xml_node para, const QString& placeholder, const QString& value,
                               int& from)
{
    QString text;
    std::vector<TextPos> map;
    std::vector<pugi::xml_node> nodes;
    collectText(para, prefix_, text, map, nodes, true);
    const int at = text.indexOf(placeholder, from, Qt::CaseInsensitive);
    if (at < 0)
        return false;
    const int end = at + int(placeholder.size());
    // Returning false here also ends replace()'s loop for this paragraph, even when a later
    // occurrence exists.
    for (int i = at; i < end; ++i)
        if (!map[size_t(i)].t)
            return false; // never across a tab or a break
    // The node holding the match's first character receives the whole replacement.
    pugi::xml_node first = map[size_t(at)].t;
    const QString firstText = QString::fromUtf8(first.text().get());
    const int firstOff = map[size_t(at)].offset;
    // What of the first node follows the match when the match ends inside it.
    QString tail;
    // For example, first holding "Dear {{name}}!" with the match at offsets 5 to 12 keeps "!" as
    // tail.
    if (map[size_t(end - 1)].t == first)
        tail = firstText.mid(map[size_t(end - 1)].offset + 1);
    // Cut the matched characters out of the later nodes.
    for (pugi::xml_node n : nodes) {
        if (n == first)
            continue;
        int lo = -1, hi = -1;
        for (int i = at; i < end; ++i)
            if (map[size_t(i)].t == n) {
                if (lo < 0)
                    lo = map[size_t(i)].offset;
                hi = map[size_t(i)].offset;
            }
        if (lo >= 0) {
            QString s = QString::fromUtf8(n.text().get());
            s.remove(lo, hi - lo + 1);
            setT(n, s);
        }
    }
    // CRLF and lone CR both become LF before splitting, so each line break counts as one
    // character.
    QString v = value;
    v.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const QStringList lines = v.split(QLatin1Char('\n'));
    // The text before the match, then the first line, then tail when the value has only one line.
    setT(first, firstText.left(firstOff) + lines.first() + (lines.size() == 1 ? tail : QString()));
    pugi::xml_node after = first;
    // Each further line becomes a br followed by a t inside the same run, with tail after the last
    // line. The value "A\nB" gives first "…A", then br, then t "B" + tail.
    for (int i = 1; i < lines.size(); ++i) {
        after = first.parent().insert_child_after(w("br").c_str(), after);
        after = first.parent().insert_child_after(w("t").c_str(), after);
        setT(after, lines[i] + (i == lines.size() - 1 ? tail : QString()));
    }
    from = at + int(v.size());
    return true;
}

// An empty placeholder replaces nothing. A count of zero or less replaces every match; otherwise
// at most count replacements, each one the first match in body order. The paragraph list is
// gathered once, which holds because a replacement adds only br and t nodes.
int WordDocument::replace(const QString& placeholder, const QString& value, int count)
{
    if (placeholder.isEmpty())
        return 0;
    std::vector<pugi::xml_node> paras;
    paragraphs(body(), w("p").c_str(), paras);
    int done = 0;
    // from carries over within a paragraph, so a value that contains the placeholder is not
    // matched again.
    if (count <= 0) {
        for (pugi::xml_node p : paras) {
            int from = 0;
            while (replaceOnce(p, placeholder, value, from))
                ++done;
        }
        return done;
    }
    // Each pass restarts from the first paragraph at index 0 and stops after one replacement.
    while (done < count) {
        bool found = false;
        for (pugi::xml_node p : paras) {
            int from = 0;
            if (replaceOnce(p, placeholder, value, from)) {
                found = true;
                break;
            }
        }
        if (!found)
            break;
        ++done;
    }
    return done;
}

// One line per paragraph. Text-box paragraphs appear as separate lines because collectText skips
// them under their outer paragraph.
QString WordDocument::text() const
{
    std::vector<pugi::xml_node> paras;
    paragraphs(body(), w("p").c_str(), paras);
    QString out;
    for (pugi::xml_node p : paras) {
        QString t;
        std::vector<TextPos> map;
        std::vector<pugi::xml_node> nodes;
        collectText(p, prefix_, t, map, nodes, true);
        out += t + QLatin1Char('\n');
    }
    return out;
}

// The outermost table that comes first in document order; a default WordTable when the body has
// none.
WordTable WordDocument::firstTable()
{
    std::vector<pugi::xml_node> tbls;
    paragraphs(body(), w("tbl").c_str(), tbls);
    return tbls.empty() ? WordTable() : WordTable(this, tbls.front());
}

// Orientation 1 means landscape and any other value portrait. Sections already in the requested
// orientation are skipped, so a repeated call does not swap width and height back.
void WordDocument::setOrientation(int orientation)
{
    for (pugi::xml_node sec : sections()) {
        pugi::xml_node sz = sec.child(w("pgSz").c_str());
        if (!sz)
            continue;
        const bool landscape = std::strcmp(sz.attribute(w("orient").c_str()).value(), "landscape") == 0;
        if (landscape == (orientation == 1))
            continue;
        const std::string wv = sz.attribute(w("w").c_str()).value();
        const std::string hv = sz.attribute(w("h").c_str()).value();
        // A missing dimension falls back to 11906 or 16838 twips; pageWidthPoints uses 11906 as
        // its own width default.
        setAttr(sz, w("w"), hv.empty() ? "11906" : hv);
        setAttr(sz, w("h"), wv.empty() ? "16838" : wv);
        if (orientation == 1)
            setAttr(sz, w("orient"), "landscape");
        else
            sz.remove_attribute(w("orient").c_str());
    }
}

// Twips are divided by 20 to give points; the default 11906 gives 595.3. Only the last section is
// consulted.
double WordDocument::pageWidthPoints() const
{
    auto secs = sections();
    if (secs.empty())
        return 595.3;
    pugi::xml_node sz = secs.back().child(w("pgSz").c_str());
    const double twips = sz.attribute(w("w").c_str()).as_double(11906);
    return twips / 20.0;
}

// Page width minus the left and right margins, never below 36 pt. A width of 11906 with 1800-twip
// margins gives 595.3 - 180 = 415.3 pt.
double WordDocument::textWidthPoints() const
{
    auto secs = sections();
    double left = 1800, right = 1800;
    if (!secs.empty()) {
        pugi::xml_node mar = secs.back().child(w("pgMar").c_str());
        left = mar.attribute(w("left").c_str()).as_double(1800);
        right = mar.attribute(w("right").c_str()).as_double(1800);
    }
    return std::max(36.0, pageWidthPoints() - (left + right) / 20.0);
}

// The edited DOM is written into the package first. A template content type is switched to the
// document type; other types are left alone.
QByteArray WordDocument::toBytes(QString* error, int level)
{
    pkg_.setEntry(mainPart_, officexml::bytes(doc_));
    const QString type = pkg_.contentType(mainPart_);
    if (type == QLatin1String(kTemplateType))
        pkg_.setOverride(mainPart_, QString::fromLatin1(kDocType));
    return pkg_.toBytes(error, level);
}

// An empty result counts as failure. path and saved change only after the file has been written.
bool WordDocument::save(const QString& target, QString* error)
{
    const QByteArray bytes = toBytes(error);
    if (bytes.isEmpty() || !OoxmlPackage::writeFile(target, bytes, error))
        return false;
    path = target;
    saved = true;
    return true;
}

// ---------------------------------------------------------------- table

const std::string& WordTable::w(const char* local) const
{
    // Forwards to the document so table edits use the same prefixed names.
    return doc_->w(local);
}

// Rows are 1-based direct tr children; r below 1 or past the last row gives a null node.
pugi::xml_node WordTable::row(int r) const
{
    if (r < 1)
        return {};
    int i = 0;
    for (auto tr : tbl_.children(w("tr").c_str()))
        if (++i == r)
            return tr;
    return {};
}

int WordTable::rowCount() const
{
    int n = 0;
    for (auto tr : tbl_.children(w("tr").c_str())) {
        (void)tr;
        ++n;
    }
    return n;
}

// Counts gridCol entries when the table has a grid, and otherwise the largest number of tc in any
// row. Spans are not weighed.
int WordTable::colCount() const
{
    int n = 0;
    for (auto g : tbl_.child(w("tblGrid").c_str()).children(w("gridCol").c_str())) {
        (void)g;
        ++n;
    }
    if (n == 0)
        for (auto tr : tbl_.children(w("tr").c_str())) {
            int c = 0;
            for (auto tc : tr.children(w("tc").c_str())) {
                (void)tc;
                ++c;
            }
            n = std::max(n, c);
        }
    return n;
}

// c counts tc elements within the row, so after a merged cell it is not the grid column.
pugi::xml_node WordTable::cell(int r, int c) const
{
    pugi::xml_node tr = row(r);
    if (!tr || c < 1)
        return {};
    int i = 0;
    for (auto tc : tr.children(w("tc").c_str()))
        if (++i == c)
            return tc;
    return {};
}

namespace
{

// Empties a cell copied from another: one paragraph with its properties and
// the formatting of its first run kept.
void clearCell(pugi::xml_node tc, const std::string& prefix)
{
    pugi::xml_node firstP = tc.child((prefix + "p").c_str());
    std::vector<pugi::xml_node> drop;
    for (auto c : tc.children())
        if (c.type() == pugi::node_element && !officexml::isLocal(c, "tcPr") && c != firstP)
            drop.push_back(c);
    for (auto d : drop)
        tc.remove_child(d);
    if (!firstP) {
        tc.append_child((prefix + "p").c_str());
        return;
    }
    pugi::xml_node firstR;
    const std::string rName = prefix + "r";
    for (auto r : firstP.children(rName.c_str())) {
        firstR = r;
        break;
    }
    drop.clear();
    for (auto c : firstP.children())
        if (!officexml::isLocal(c, "pPr") && c != firstR)
            drop.push_back(c);
    for (auto d : drop)
        firstP.remove_child(d);
    if (firstR) {
        drop.clear();
        for (auto c : firstR.children())
            if (!officexml::isLocal(c, "rPr"))
                drop.push_back(c);
        for (auto d : drop)
            firstR.remove_child(d);
    }
}

// The copied tblHeader is dropped so a copy of a heading row does not repeat as a header.
void clearRow(pugi::xml_node tr, const std::string& prefix)
{
    const std::string tcName = prefix + "tc";
    for (auto tc : tr.children(tcName.c_str()))
        clearCell(tc, prefix);
    if (pugi::xml_node trPr = tr.child((prefix + "trPr").c_str()))
        trPr.remove_child((prefix + "tblHeader").c_str());
}

} // namespace

// The new grid column copies the last one's width. In each row the last cell is copied, keeping
// its tcPr, and then emptied; a row without cells gets a bare tc with one paragraph. The table
// width in tblW is left unchanged.
void WordTable::addColumn()
{
    pugi::xml_node grid = tbl_.child(w("tblGrid").c_str());
    if (grid) {
        pugi::xml_node last = grid.last_child();
        if (last)
            grid.append_copy(last);
        else
            grid.append_child(w("gridCol").c_str());
    }
    for (auto tr : tbl_.children(w("tr").c_str())) {
        pugi::xml_node lastTc;
        for (auto tc : tr.children(w("tc").c_str()))
            lastTc = tc;
        pugi::xml_node added =
            lastTc ? tr.insert_copy_after(lastTc, lastTc) : tr.append_child(w("tc").c_str());
        if (lastTc)
            clearCell(added, doc_->w(""));
        else
            added.append_child(w("p").c_str());
    }
}

// The new last row copies the previous last row's properties; a table without rows is left alone.
void WordTable::addRowAtEnd()
{
    pugi::xml_node last;
    for (auto tr : tbl_.children(w("tr").c_str()))
        last = tr;
    if (!last)
        return;
    clearRow(tbl_.insert_copy_after(last, last), doc_->w(""));
}

// The copy takes number r and the old row moves to r + 1; an invalid r does nothing.
void WordTable::addRowBefore(int r)
{
    pugi::xml_node tr = row(r);
    if (!tr)
        return;
    clearRow(tbl_.insert_copy_before(tr, tr), doc_->w(""));
}

void WordTable::setHeadingRow(int r, bool on)
{
    pugi::xml_node tr = row(r);
    if (!tr)
        return;
    pugi::xml_node trPr = tr.child(w("trPr").c_str());
    if (!on) {
        if (trPr)
            trPr.remove_child(w("tblHeader").c_str());
        return;
    }
    if (!trPr) {
        pugi::xml_node ex = tr.child(w("tblPrEx").c_str());
        // trPr goes after tblPrEx when that exists and otherwise becomes the row's first child.
        trPr = ex ? tr.insert_child_after(w("trPr").c_str(), ex) : tr.prepend_child(w("trPr").c_str());
    }
    officexml::orderedChild(trPr, doc_->w(""), "tblHeader", kTrPrOrder);
}

// Tabs inside a line become w:tab between text pieces, and empty pieces get no w:t. For example,
// "a\tb\nc" gives the first paragraph t "a", tab, t "b", and a second paragraph with t "c".
bool WordTable::setCellText(int r, int c, const QString& text)
{
    pugi::xml_node tc = cell(r, c);
    if (!tc)
        return false;
    const std::string p = doc_->w("");
    clearCell(tc, p);
    pugi::xml_node para = tc.child(w("p").c_str());
    pugi::xml_node run = para.child(w("r").c_str());
    if (!run)
        run = para.append_child(w("r").c_str());
    QString t = text;
    t.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const QStringList lines = t.split(QLatin1Char('\n'));
    pugi::xml_node proto = para; // later paragraphs copy the first one's shape
    for (int i = 0; i < lines.size(); ++i) {
        pugi::xml_node curP = para;
        pugi::xml_node curR = run;
        if (i > 0) {
            // Copies the first paragraph, already filled, onto the end of the cell; the loop below
            // strips the copied run down to its rPr.
            curP = tc.insert_copy_after(proto, tc.last_child());
            curR = curP.child(w("r").c_str());
            for (auto x = curR.first_child(); x;) {
                auto next = x.next_sibling();
                if (!officexml::isLocal(x, "rPr"))
                    curR.remove_child(x);
                x = next;
            }
        }
        const QStringList parts = lines[i].split(QLatin1Char('\t'));
        for (int k = 0; k < parts.size(); ++k) {
            if (k > 0)
                curR.append_child(w("tab").c_str());
            if (!parts[k].isEmpty())
                setT(curR.append_child(w("t").c_str()), parts[k]);
        }
    }
    return true;
}

// Paragraphs are joined with CRLF, with tabs and breaks shown as \t and \n. An invalid cell gives
// an empty string.
QString WordTable::cellText(int r, int c) const
{
    pugi::xml_node tc = cell(r, c);
    QStringList paras;
    for (auto p : tc.children(w("p").c_str())) {
        QString t;
        std::vector<TextPos> map;
        std::vector<pugi::xml_node> nodes;
        collectText(p, doc_->w(""), t, map, nodes, true);
        paras << t;
    }
    return paras.join(QLatin1String("\r\n"));
}

// Width goes into the col-th gridCol and into the col-th tc of each row as dxa twips; 100 pt
// becomes "2000". The layout is set to fixed and tblW to the sum of all gridCol widths, even when
// col matches nothing.
void WordTable::setColumnWidth(int col, double points)
{
    const std::string twips = num(points * 20.0);
    int i = 0;
    for (auto g : tbl_.child(w("tblGrid").c_str()).children(w("gridCol").c_str()))
        if (++i == col)
            setAttr(g, w("w"), twips);
    for (auto tr : tbl_.children(w("tr").c_str())) {
        int k = 0;
        for (auto tc : tr.children(w("tc").c_str())) {
            if (++k != col)
                continue;
            pugi::xml_node tcPr = tc.child(w("tcPr").c_str());
            if (!tcPr)
                tcPr = tc.prepend_child(w("tcPr").c_str());
            pugi::xml_node tcW = officexml::orderedChild(tcPr, doc_->w(""), "tcW", kTcPrOrder);
            setAttr(tcW, w("w"), twips);
            setAttr(tcW, w("type"), "dxa");
        }
    }
    // Fixed layout so the word processor keeps the widths as given.
    pugi::xml_node tblPr = tbl_.child(w("tblPr").c_str());
    if (!tblPr)
        tblPr = tbl_.prepend_child(w("tblPr").c_str());
    setAttr(officexml::orderedChild(tblPr, doc_->w(""), "tblLayout", kTblPrOrder), w("type"), "fixed");
    double total = 0;
    for (auto g : tbl_.child(w("tblGrid").c_str()).children(w("gridCol").c_str()))
        total += g.attribute(w("w").c_str()).as_double();
    pugi::xml_node tblW = officexml::orderedChild(tblPr, doc_->w(""), "tblW", kTblPrOrder);
    setAttr(tblW, w("w"), num(total));
    setAttr(tblW, w("type"), "dxa");
}

// For 415.3 pt over 3 columns, 8306 / 3 = 2768.67 twips, floored to 2768 (138.4 pt each), so the
// total of 8304 stays within 8306.
void WordTable::spreadColumns(double totalPoints)
{
    const int n = colCount();
    if (n <= 0)
        return;
    // Whole twips per column so the table never overruns the given width.
    const double each = std::floor(totalPoints * 20.0 / n) / 20.0;
    for (int c = 1; c <= n; ++c)
        setColumnWidth(c, each);
}

// ---------------------------------------------------------------- fonts

void ApplyWordFont(const WordRange& wr, const QFont* font, qint64 colour, bool setFont)
{
    if (!wr.isValid())
        return;
    const WordDocument& doc = *wr.doc;
    pugi::xml_node range = wr.node;
    const std::string p = doc.w("");
    std::vector<pugi::xml_node> targets;
    std::vector<pugi::xml_node> runs;
    paragraphs(range, doc.w("r").c_str(), runs);
    if (officexml::isLocal(range, "r"))
        runs.push_back(range);
    for (pugi::xml_node r : runs) {
        pugi::xml_node rPr = r.child(doc.w("rPr").c_str());
        targets.push_back(rPr ? rPr : r.prepend_child(doc.w("rPr").c_str()));
    }
    // The paragraph marks too, so text typed later keeps the font.
    std::vector<pugi::xml_node> paras;
    paragraphs(range, doc.w("p").c_str(), paras);
    for (pugi::xml_node para : paras) {
        pugi::xml_node pPr = para.child(doc.w("pPr").c_str());
        if (!pPr)
            pPr = para.prepend_child(doc.w("pPr").c_str());
        pugi::xml_node rPr = pPr.child(doc.w("rPr").c_str());
        if (!rPr) {
            pugi::xml_node after = pPr.child(doc.w("sectPr").c_str());
            if (!after)
                after = pPr.child(doc.w("pPrChange").c_str());
            rPr = after ? pPr.insert_child_before(doc.w("rPr").c_str(), after)
                        : pPr.append_child(doc.w("rPr").c_str());
        }
        targets.push_back(rPr);
    }
    for (pugi::xml_node rPr : targets) {
        auto onOff = [&](const char* name, bool on) {
            pugi::xml_node n = officexml::orderedChild(rPr, p, name, kRPrOrder);
            setAttr(n, p + "val", on ? "1" : "0");
        };
        // Without a font, the literal family, no bold, italic, strike or underline, and 12 pt are
        // written. A font whose pointSizeF is not positive also gets 12 pt.
        if (setFont) {
            const QString family = font ? font->family() : QStringLiteral("宋体");
            const double size = font ? (font->pointSizeF() > 0 ? font->pointSizeF() : 12.0) : 12.0;
            pugi::xml_node fonts = officexml::orderedChild(rPr, p, "rFonts", kRPrOrder);
            const std::string f = family.toUtf8().toStdString();
            for (const char* a : {"ascii", "hAnsi", "eastAsia", "cs"})
                setAttr(fonts, p + a, f);
            // Theme font attributes are removed so the explicit names written above take effect.
            fonts.remove_attribute((p + "asciiTheme").c_str());
            fonts.remove_attribute((p + "hAnsiTheme").c_str());
            fonts.remove_attribute((p + "eastAsiaTheme").c_str());
            fonts.remove_attribute((p + "cstheme").c_str());
            onOff("b", font && font->bold());
            onOff("i", font && font->italic());
            onOff("strike", font && font->strikeOut());
            setAttr(officexml::orderedChild(rPr, p, "u", kRPrOrder), p + "val",
                    font && font->underline() ? "single" : "none");
            // Sizes are stored in half points: 10.5 pt gives "21".
            const std::string half = num(size * 2.0);
            setAttr(officexml::orderedChild(rPr, p, "sz", kRPrOrder), p + "val", half);
            setAttr(officexml::orderedChild(rPr, p, "szCs", kRPrOrder), p + "val", half);
        }
        // colour is read with red in the low byte: 0x0000FF gives "FF0000". A negative value
        // writes "auto". Colour is applied even when setFont is false.
        std::string hex = "auto";
        if (colour >= 0) {
            char buf[8];
            const unsigned v = unsigned(colour);
            std::snprintf(buf, sizeof buf, "%02X%02X%02X", v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF);
            hex = buf;
        }
        setAttr(officexml::orderedChild(rPr, p, "color", kRPrOrder), p + "val", hex);
    }
}

} // namespace vt
