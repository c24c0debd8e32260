/*
 * Implements the escaped-list and array-text formats, plus a few text measures. JoinEsc and
 * SplitEsc are the base pair. AryJoin nests them with "<", "/" and "|" for the element levels and
 * wraps header and data in an outer ">" list. ArySplit undoes the same steps and checks the header
 * against the data before sizing a TextArray. TextArray keeps its elements in one flat list,
 * indexed row-major from the stored upper bounds. Readers report broken input through information
 * boxes titled with the function's location.
 */
#include "core/mdlString.h"

#include "core/CodePage.h"
#include "core/GeneralHelpers.h"
#include "core/MsgBox.h"

#include <QRegularExpression>
#include <cmath>

namespace vt
{

namespace
{

const QChar kBackslash = QLatin1Char('\\');

void InfoBox(const char* location, const QString& description)
{
    // location becomes the box title; every box from this file is an information box.
    MsgBox(description, vbInformation, QString::fromLatin1(location));
}

// Example: "a|b" with "|" becomes "a|\b", so an element can never contain the doubled delimiter
// that separates elements.
QString Escaped(const QString& s, QChar d)
{
    QString out = s;
    return out.replace(d, QString(d) + kBackslash);
}

} // namespace

// An empty list gives upper bound -1, the one-dimensional array with no elements.
TextArray::TextArray(const QStringList& oneDim) : dims_(1), items_(oneDim)
{
    ub_[0] = static_cast<int>(oneDim.size()) - 1;
}

int TextArray::ubound(int dim) const
{
    // A dimension beyond the array's count, or outside 1 to 3, reads as -1 rather than an error.
    return dim >= 1 && dim <= dims_ ? ub_[dim - 1] : -1;
}

void TextArray::clear()
{
    *this = TextArray();
}

void TextArray::resize(int ub1)
{
    // Each resize replaces every element with an empty text; nothing of the old contents is kept.
    dims_ = 1;
    // Bounds below -1 are clamped to -1, which sizes that dimension to zero elements.
    ub_[0] = std::max(ub1, -1);
    ub_[1] = ub_[2] = -1;
    items_ = QStringList(ub_[0] + 1);
}

void TextArray::resize(int ub1, int ub2)
{
    dims_ = 2;
    ub_[0] = std::max(ub1, -1);
    ub_[1] = std::max(ub2, -1);
    ub_[2] = -1;
    // The first factor is widened to qsizetype, so the whole product is computed in qsizetype
    // rather than int.
    items_ = QStringList(qsizetype(ub_[0] + 1) * (ub_[1] + 1));
}

void TextArray::resize(int ub1, int ub2, int ub3)
{
    dims_ = 3;
    ub_[0] = std::max(ub1, -1);
    ub_[1] = std::max(ub2, -1);
    ub_[2] = std::max(ub3, -1);
    items_ = QStringList(qsizetype(ub_[0] + 1) * (ub_[1] + 1) * (ub_[2] + 1));
}

QString JoinEsc(QStringList& parts, QChar delim, bool plain)
{
    // The backslash is the escape mark itself, so it cannot serve as a delimiter.
    if (delim == kBackslash || parts.isEmpty())
        return QString();
    if (delim == QLatin1Char(',') || plain)
        return parts.join(delim);
    for (QString& p : parts)
        p = Escaped(p, delim);
    // Example: ["a|b", "c"] with "|" gives "a|\b||c". A list of one empty element gives "", which
    // SplitEsc treats as no list at all.
    return parts.join(QString(2, delim));
}

QString JoinEsc(const QStringList& parts, QChar delim, bool plain)
{
    QStringList copy = parts;
    return JoinEsc(copy, delim, plain);
}

int SplitEsc(QStringList& out, const QString& text, QChar delim, bool plain)
{
    // Returns before touching out, so a caller's list survives an empty text.
    if (text.isEmpty() || delim == kBackslash)
        return -1;
    if (delim == QLatin1Char(',') || plain) {
        out = text.split(delim);
        return static_cast<int>(out.size()) - 1;
    }
    // Separators are found from the left, each search after the previous
    // one, so an escaped delimiter is never taken for half a separator.
    const QString sep(2, delim);
    const QString esc = QString(delim) + kBackslash;
    QStringList pieces;
    qsizetype from = 0;
    for (;;) {
        // Example: in "a|\b||c", "||" is found at 4, giving "a|\b" and then "c"; the replacement
        // below turns "|\" back into "|". An element that starts with the delimiter also splits
        // correctly: "|x" is written "|\x", so in "a|||\x" the first pair is found at 1 and "|\x"
        // is left as the next piece.
        const qsizetype at = text.indexOf(sep, from);
        if (at < 0) {
            pieces.append(text.mid(from));
            break;
        }
        pieces.append(text.mid(from, at - from));
        from = at + 2;
    }
    // Unescaping runs only after all separators are found, so a restored delimiter can never join
    // a neighbour to form a separator.
    for (QString& p : pieces)
        p.replace(esc, QString(delim));
    out = pieces;
    return static_cast<int>(out.size()) - 1;
}

QString AryJoin(const TextArray& a)
{
    const int k = a.dims();
    // A never sized array has 0 dimensions and yields "".
    if (k < 1 || k > 3)
        return QString();
    QStringList header;
    // Example: a 2 by 3 array has bounds 1 and 2, so the header reads "1,2".
    for (int d = 1; d <= k; ++d)
        header.append(QString::number(a.ubound(d)));

    QString data;
    if (k == 1) {
        data = JoinEsc(a.items(), QLatin1Char('|'));
    } else {
        QStringList rows;
        for (int i = 0; i <= a.ubound(1); ++i) {
            QStringList cols;
            for (int j = 0; j <= a.ubound(2); ++j) {
                if (k == 2) {
                    cols.append(a.at(i, j));
                } else {
                    QStringList cells;
                    for (int c = 0; c <= a.ubound(3); ++c)
                        cells.append(a.at(i, j, c));
                    // Inner levels are joined first, so the "<" and "/" lists nest inside the "|"
                    // list. Each level's delimiters are escaped again by the level above.
                    cols.append(JoinEsc(cells, QLatin1Char('<')));
                }
            }
            rows.append(JoinEsc(cols, QLatin1Char('/')));
        }
        data = JoinEsc(rows, QLatin1Char('|'));
    }
    // The reader takes header and data as an escaped list with ">", so a ">"
    // inside an element is escaped too; without that, an element holding ">>"
    // would make the whole text unreadable and ">\" would come back as ">".
    return JoinEsc(QStringList{header.join(QLatin1Char(',')), data}, QLatin1Char('>'));
}

int ArySplit(const QString& text, TextArray& out)
{
    QStringList parts;
    // Exactly two parts are required, header and data. Anything else, including an empty text, is
    // unreadable.
    if (SplitEsc(parts, text, QLatin1Char('>')) != 1)
        return -1;
    QStringList header;
    const int hub = SplitEsc(header, parts[0], QLatin1Char(','), true);
    if (hub < 0)
        return -1;
    if (hub > 2) {
        InfoBox("mdlString_ArySplit", QStringLiteral("数组维数超过三维"));
        return -1;
    }
    int ub[3] = {-1, -1, -1};
    for (int j = 0; j <= hub; ++j) {
        const double v = RoundHalfEven(LeadingNumber(header[j]));
        // Bounds above the int range are clamped to its maximum. Bounds below it count as -1,
        // which the checks that follow refuse where it matters.
        ub[j] = v > 2147483647.0 ? 2147483647 : v < -2147483648.0 ? -1 : static_cast<int>(v);
    }
    if (ub[0] < 0)
        return -1;

    const QString& data = parts[1];
    if (data.isEmpty()) {
        // An array of one empty element is written without data; every other
        // header needs some.
        bool single = true;
        // Example: header "0,0" with no data reads as a 1 by 1 array holding one empty text, which
        // is what AryJoin writes for such an array.
        for (int j = 0; j <= hub; ++j)
            single = single && ub[j] == 0;
        if (!single) {
            InfoBox("mdlString_ArySplit", QStringLiteral("数组文本没有数据"));
            return -1;
        }
        if (hub == 0)
            out.resize(0);
        else if (hub == 1)
            out.resize(0, 0);
        else
            out.resize(0, 0, 0);
        return hub;
    }

    QStringList level1;
    SplitEsc(level1, data, QLatin1Char('|'));
    const bool threeDims = ub[2] >= 0;
    if (!threeDims && ub[1] < 0) {
        // For one dimension the element count comes from the data, not from the header's bound.
        out = TextArray(level1);
        return hub;
    }
    if (threeDims && ub[1] < 0) {
        InfoBox("mdlString_ArySplit", QStringLiteral("数组上界无效"));
        return -1;
    }
    // A text holds at least about two characters per element, so a header
    // that promises far more is broken; refusing it avoids sizing a huge
    // array from a few bytes.
    // Counted in doubles: an upper bound of 2^31-1 plus one overflows an int.
    const double promised = (ub[0] + 1.0) * (ub[1] + 1.0) * (threeDims ? ub[2] + 1.0 : 1.0);
    // Fewer rows than the first bound demands fails; rows beyond it are ignored.
    if (level1.size() < qsizetype(ub[0]) + 1 || promised > 2.0 * text.size() + 2) {
        InfoBox("mdlString_ArySplit", QStringLiteral("数组文本的数据少于上界"));
        return -1;
    }
    if (threeDims)
        out.resize(ub[0], ub[1], ub[2]);
    else
        out.resize(ub[0], ub[1]);
    for (int i = 0; i <= ub[0]; ++i) {
        QStringList cols;
        if (SplitEsc(cols, level1[i], QLatin1Char('/')) != ub[1])
            continue; // a row of the wrong size stays empty
        for (int j = 0; j <= ub[1]; ++j) {
            if (!threeDims) {
                out.at(i, j) = cols[j];
                continue;
            }
            QStringList cells;
            // A column whose cell count differs from the third bound leaves its cells empty, just
            // as a short row does above.
            if (SplitEsc(cells, cols[j], QLatin1Char('<')) != ub[2])
                continue;
            for (int c = 0; c <= ub[2]; ++c)
                out.at(i, j, c) = cells[c];
        }
    }
    // Returns the header's dimension count less one, e.g. 1 for a two-dimensional text.
    return hub;
}

QList<int32_t> GetAryUBounds(const TextArray& a, int maxDims)
{
    // Element 0 is a fixed 0, so the bounds start at index 1, as dimension numbers do.
    QList<int32_t> r{0};
    if (a.count() == 0)
        return r;
    // A negative maxDims reads as 0 and gives just the leading 0. Example: a two-dimensional array
    // with bounds 3 and 4 and maxDims 1 gives {0, 3}.
    const int k = std::min(a.dims(), std::max(maxDims, 0));
    for (int d = 1; d <= k; ++d)
        r.append(a.ubound(d));
    return r;
}

int ChangAryOrder(QStringList& list, bool toEnd)
{
    if (list.isEmpty()) {
        InfoBox("mdlString_ChangAryOrder", QStringLiteral("数组没有元素"));
        return -1;
    }
    // Example: ["a", "b", "c"] becomes ["b", "c", "a"] with toEnd, and ["c", "a", "b"] without it.
    if (toEnd)
        list.append(list.takeFirst());
    else
        list.prepend(list.takeLast());
    return static_cast<int>(list.size()) - 1;
}

int LenAnsiB(const QString& text)
{
    return CodePage::ByteLen(text);
}

QString LimitStrLenB(const QString& text, int limit, int start)
{
    if (start < 1) {
        InfoBox("mdlDB_LimitStrLenB", QStringLiteral("起始位置无效"));
        return QString();
    }
    // start is 1-based, so start 1 takes the whole text.
    const QString from = text.mid(start - 1);
    if (CodePage::ByteLen(from) <= limit)
        return text;
    return CodePage::LeftBytes(from, limit);
}

int16_t GetColLen(const QString& text)
{
    int widest = 0;
    for (const QString& line : SplitLines(text))
        widest = std::max(widest, LenAnsiB(line));
    // Capped at the int16 maximum; an empty text has no lines and gives 0.
    return static_cast<int16_t>(std::min(widest, 32767));
}

QString NzSpace(const QString& text)
{
    return text.isEmpty() ? QStringLiteral(" ") : text;
}

QString ReplaceLineBreak(const QString& text, const QString& replacement)
{
    QString s = text;
    // CR LF is reduced first. Doing the lone LF first would turn CR LF into two CRs and so into
    // two replacements. Example: "a\r\nb" with "<br>" gives "a<br>b".
    s.replace(QLatin1String("\r\n"), QLatin1String("\r"));
    s.replace(QLatin1Char('\n'), QLatin1Char('\r'));
    return s.replace(QLatin1Char('\r'), replacement);
}

QStringList SplitLines(const QString& text)
{
    if (text.isEmpty())
        return {};
    QString s = text;
    s.replace(QLatin1String("\r\n"), QLatin1String("\r"));
    s.replace(QLatin1Char('\n'), QLatin1Char('\r'));
    // A trailing break yields an empty last line: "a\n" gives "a" and "".
    return s.split(QLatin1Char('\r'));
}

QString ShownText(const QString& text)
{
    QString out = text;
    out.removeIf([](QChar c) {
        const QChar::Category k = c.category();
        return k == QChar::Other_Control || k == QChar::Other_Format || k == QChar::Separator_Line ||
               k == QChar::Separator_Paragraph;
    });
    return out;
}

bool SplitAtFirst(const QString& text, QChar delim, QString& left, QString& right)
{
    // Example: "k=v=w" split at "=" gives "k" and "v=w".
    const qsizetype at = text.indexOf(delim);
    if (at < 0)
        return false;
    left = text.left(at);
    right = text.mid(at + 1);
    return true;
}

} // namespace vt
