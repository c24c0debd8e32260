#pragma once
// Escaped lists and array texts, the formats of nearly every multi-value text
// the program stores or sends, and the text measures their callers need.
//
// Escaped list with delimiter d: elements joined by "dd"; a d inside an
// element is written "d\". With "," (or plain) it is an ordinary list.
// Array text: "ub1[,ub2[,ub3]]>>data", the data nesting escaped lists with
// "|" (first index), "/" (second) and "<" (third).
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>

namespace vt
{

// A text array of one to three dimensions, lower bound 0 in each. dims 0 is
// an array that was never sized; a one-dimensional array may have upper
// bound -1 (no elements), as a split of nothing leaves it.
class TextArray
{
public:
    TextArray() = default;
    explicit TextArray(const QStringList& oneDim);

    int dims() const { return dims_; }
    // Upper bound of dimension 1..3; -1 when the array lacks that dimension.
    int ubound(int dim) const;
    qsizetype count() const { return items_.size(); }

    void clear(); // back to never sized
    void resize(int ub1);
    void resize(int ub1, int ub2);
    void resize(int ub1, int ub2, int ub3);

    QString& at(int i) { return items_[i]; }
    QString& at(int i, int j) { return items_[i * (ub_[1] + 1) + j]; }
    QString& at(int i, int j, int k) { return items_[(i * (ub_[1] + 1) + j) * (ub_[2] + 1) + k]; }
    const QString& at(int i) const { return items_[i]; }
    const QString& at(int i, int j) const { return items_[i * (ub_[1] + 1) + j]; }
    const QString& at(int i, int j, int k) const { return items_[(i * (ub_[1] + 1) + j) * (ub_[2] + 1) + k]; }

    // The elements in index order (last index fastest).
    const QStringList& items() const { return items_; }
    bool operator==(const TextArray& o) const = default;

private:
    int dims_ = 0;
    int ub_[3] = {-1, -1, -1};
    QStringList items_;
};

// Joins an escaped list. In the escaped form every element of the caller's
// list is escaped in place first. Delimiter "\" or an empty list gives "".
QString JoinEsc(QStringList& parts, QChar delim, bool plain = false);
// The same for a list the caller keeps (a copy is escaped).
QString JoinEsc(const QStringList& parts, QChar delim, bool plain = false);

// Splits an escaped list into out (replaced) and returns the upper bound;
// -1 for an empty text or the delimiter "\", leaving out as it was.
int SplitEsc(QStringList& out, const QString& text, QChar delim, bool plain = false);

// The array text of a one- to three-dimensional array; "" for a never sized one.
QString AryJoin(const TextArray& a);
// Reads an array text into out; returns the dimension count less one, or -1
// when the text is not readable (a broken text shows a box).
int ArySplit(const QString& text, TextArray& out);

// Element 0 is 0, element i (1..k) the upper bound of dimension i, k being
// the array's dimensions (at most maxDims); an array without elements gives k = 0.
QList<int32_t> GetAryUBounds(const TextArray& a, int maxDims);

// Rotates the list by one place: with toEnd the first element moves to the
// end, else the last to the front. Returns the upper bound, -1 (with a box)
// for an empty list.
int ChangAryOrder(QStringList& list, bool toEnd);

// Bytes of a text in the system code page (two per Chinese character).
int LenAnsiB(const QString& text);
// The text from start (1-based) cut to at most limit bytes without splitting
// a character; the text unchanged when it fits.
QString LimitStrLenB(const QString& text, int limit, int start = 1);
// The widest line of a text in bytes; lines end at CR LF, CR or LF.
int16_t GetColLen(const QString& text);
// An empty text becomes one blank.
QString NzSpace(const QString& text);
// CR LF and lone LF become CR, then every CR becomes the replacement.
QString ReplaceLineBreak(const QString& text, const QString& replacement);
// Lines of a text (CR LF, LF and CR end a line); an empty text has none.
QStringList SplitLines(const QString& text);
// A name from a file or a peer as it may stand in a message: without control,
// format (direction) and line or paragraph separator characters, which could
// hide, reorder or break up what the program says around it.
QString ShownText(const QString& text);
// Splits at the first delimiter; false (outputs untouched) when there is none.
bool SplitAtFirst(const QString& text, QChar delim, QString& left, QString& right);

} // namespace vt
