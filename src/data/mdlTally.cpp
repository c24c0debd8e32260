/*
 * Turns the effective answers in gsValidKey, or a stored tally text, into count arrays of decimal
 * texts. Each tally walks keypads 1..Keys() and reads answers through Cell, so columns past the
 * array read as empty. It counts into a vector of ints that ToTexts turns into texts at the end.
 * The vote, election, list and batch tallies skip keypads for which CanVote is false, while the
 * grade reads every keypad. The two GetDBAryVoteKey overloads split a stored "/"-joined text back
 * into those arrays.
 */
#include "data/mdlTally.h"

#include "core/GeneralHelpers.h"
#include "core/MsgBox.h"
#include "data/mdlKeyTable.h"
#include "data/mdlScanKey.h"
#include "data/mdlVoteItem.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <vector>

namespace vt
{

namespace
{

const QChar kSlash = QLatin1Char('/');

// Keypads 1..n of the table that the effective answers hold.
int Keys()
{
    if (gsValidKey.dims() != 2)
        return 0;
    // The smallest of the three bounds keeps i inside both gtKey and gsValidKey: giKeyCount 50,
    // gtKey holding 41 entries and ubound(1) 45 give 40 keypads.
    return std::min({int(giKeyCount), int(gtKey.size()) - 1, gsValidKey.ubound(1)});
}

// A cell of the effective answers; an empty text outside the array.
const QString& Cell(int i, int j)
{
    static const QString none;
    // Only the column is checked here; the row relies on callers keeping i within 1..Keys().
    if (j < 0 || j > gsValidKey.ubound(2))
        return none;
    return std::as_const(gsValidKey).at(i, j);
}

int WholeValue(const QString& text)
{
    const double v = RoundHalfEven(LeadingNumber(text));
    // A value outside int range becomes -1, which no tally accepts as an answer, so it counts
    // under noKey or nowhere.
    return v > INT32_MAX || v < INT32_MIN ? -1 : static_cast<int>(v);
}

QStringList ToTexts(const std::vector<int>& n)
{
    QStringList out;
    out.reserve(static_cast<qsizetype>(n.size()));
    for (int v : n)
        out << QString::number(v);
    return out;
}

} // namespace

void GetAryVoteKey(int count, int noKey, QStringList& counts)
{
    if (count < 0)
        return;
    // Slots run 0..count. With count 3 and noKey 0, answers "2", "7" and "3" give 1, 0, 1, 1,
    // since "7" falls to slot 0.
    std::vector<int> n(static_cast<size_t>(count) + 1, 0);
    const int keys = Keys();
    const bool noKeyCounts = noKey >= 0 && noKey <= count;
    for (int i = 1; i <= keys; ++i) {
        if (!CanVote(i))
            continue;
        const int v = WholeValue(Cell(i, 1));
        if (v >= 1 && v <= count)
            ++n[static_cast<size_t>(v)];
        else if (noKeyCounts)
            ++n[static_cast<size_t>(noKey)];
    }
    counts = ToTexts(n);
}

void GetAryVoteElection(int count, QStringList& counts)
{
    if (count < 0)
        return;
    std::vector<int> n(static_cast<size_t>(count) + 1, 0);
    const int keys = Keys();
    for (int i = 1; i <= keys; ++i) {
        if (!CanVote(i))
            continue;
        const QString& s = Cell(i, 1);
        // Character p of the answer counts for slot p. An answer shorter than count+1 is read only
        // to its end, and characters past count are ignored, so "0110" with count 3 adds to slots
        // 1 and 2.
        const int last = std::min<int>(count, int(s.size()) - 1);
        // Blocks of eight let the compiler count eight candidates at once.
        const char16_t* bits = reinterpret_cast<const char16_t*>(s.constData());
        int* tally = n.data();
        int p = 0;
        for (; p + 8 <= last + 1; p += 8)
            for (int q = 0; q < 8; ++q)
                tally[p + q] += bits[p + q] == u'1';
        for (; p <= last; ++p)
            tally[p] += bits[p] == u'1';
    }
    counts = ToTexts(n);
}

void GetAryMulAppoint(QStringList& counts)
{
    InitOtherName(QString());
    const int last = static_cast<int>(counts.size()) - 1;
    if (last < 0)
        return;
    // Candidates first, then each write-in name at its own row of the table,
    // so a name the table lacks is dropped rather than taking another's place.
    // Without a table of that size the write-in names take the last places.
    const bool table = int(gtVoteItem.size()) == last + 1 && giElectCandidates <= last + 1;
    // c is the last candidate slot. With five slots and a table, giElectCandidates 3 gives c 2 and
    // write-in rows 3 and 4. Without a table, two other names also give c 2, and a name whose
    // value would put it past the last slot is left out of rowOf.
    const int c = table ? giElectCandidates - 1 : last - int(gdOtherName.size());
    QHash<QString, int> rowOf;
    if (table) {
        for (int r = c + 1; r <= last; ++r)
            rowOf.insert(gtVoteItem[static_cast<size_t>(r)].sName, r);
    } else {
        for (auto it = gdOtherName.cbegin(); it != gdOtherName.cend(); ++it)
            if (c + 1 + it.value() <= last)
                rowOf.insert(it.key(), c + 1 + it.value());
    }
    std::vector<int> n(static_cast<size_t>(last) + 1, 0);
    const int keys = Keys();
    for (int i = 1; i <= keys; ++i) {
        // Only pressed keypads count here, unlike the other tallies.
        if (!CanVote(i) || !gtKey[static_cast<size_t>(i)].bPressed)
            continue;
        // A candidate counts when the leading number of its column is exactly 1.
        for (int p = 0; p <= c; ++p)
            n[static_cast<size_t>(p)] += LeadingNumber(Cell(i, p + 1)) == 1;
        const QString& col0 = Cell(i, 0);
        if (col0.isEmpty())
            continue;
        // A list holds a name once; a candidate written in counts for that
        // candidate unless the ballot chose the candidate already.
        for (const QString& name : SplitWriteIns(col0)) {
            const int p = CandidateByName(name);
            if (p >= 0) {
                if (p <= c && LeadingNumber(Cell(i, p + 1)) != 1)
                    ++n[static_cast<size_t>(p)];
                // A name found as a candidate never reaches rowOf, even when its slot lies past c.
                continue;
            }
            const int r = rowOf.value(name, -1);
            if (r >= 0)
                ++n[static_cast<size_t>(r)];
        }
    }
    counts = ToTexts(n);
}

void GetAryMulEvaluat(int items, int options, TextArray& counts, int noKey)
{
    if (items < 0)
        return;
    const int opts = std::max(options, 0);
    // This is a flat (sub-item, option) array with a stride of opts+1: with options 2, sub-item
    // 1's answer 2 lands at 1*3+2 = 5.
    std::vector<int> n(static_cast<size_t>(items + 1) * (opts + 1), 0);
    const bool noKeyCounts = noKey >= 0 && noKey <= options;
    const int keys = Keys();
    for (int i = 1; i <= keys; ++i) {
        if (!CanVote(i))
            continue;
        for (int s = 0; s <= items; ++s) {
            const double v = LeadingNumber(Cell(i, s + 1));
            int at = -1;
            if (v >= 1 && v <= options)
                at = static_cast<int>(RoundHalfEven(v));
            else if (noKeyCounts)
                at = noKey;
            if (at >= 0)
                ++n[static_cast<size_t>(s) * (opts + 1) + at];
        }
    }
    counts.resize(items, opts);
    for (int s = 0; s <= items; ++s) {
        for (int o = 0; o <= opts; ++o)
            counts.at(s, o) = QString::number(n[static_cast<size_t>(s) * (opts + 1) + o]);
    }
}

void GetAryMulGrade(int average, int trim, int decimals, int items, QStringList& results, int countAll)
{
    if (items < 0)
        return;
    const int keys = Keys();
    // Trimming needs at least one keypad left after cutting trim from each end: trim 2 with 5
    // keypads trims, but with 4 it does not and trim becomes 0.
    const bool trimming = trim > 0 && trim * 2 < giKeyCount;
    if (!trimming)
        trim = 0;
    if (results.size() < items + 1)
        results.resize(items + 1);
    std::vector<double> value(static_cast<size_t>(keys) + 1, 0.0);
    for (int p = 0; p <= items; ++p) {
        int filled = 0;
        for (int i = 1; i <= keys; ++i) {
            const QString& cell = Cell(i, p + 1);
            value[static_cast<size_t>(i)] = LeadingNumber(cell);
            filled += !cell.isEmpty();
        }
        int from = 1, to = keys;
        if (trimming) {
            std::sort(value.begin() + 1, value.end());
            // With countAll 0 the keys-filled lowest sorted values are skipped as well: keys 10,
            // filled 8 and trim 1 sum positions 4 to 9 and divide by 6.
            from = countAll == 0 ? keys - filled + 1 + trim : trim + 1;
            to = keys - trim;
        }
        // Scores are summed as whole billionths so that decimal scores add exactly.
        long double sum = 0;
        for (int i = std::max(from, 1); i <= to; ++i)
            sum += std::llround(value[static_cast<size_t>(i)] * 1e9);
        long double result = sum;
        if (average == 1) {
            const int divisor = countAll == 0 ? filled - 2 * trim : keys - 2 * trim;
            if (divisor <= 0) {
                // With countAll set, a zero divisor stops the whole call and leaves items from p
                // on as they were; otherwise the item reads 0.
                if (countAll != 0) {
                    MsgBox(QStringLiteral("除数为零"), vbInformation,
                           QStringLiteral("mdlScanKey_GetAryMulGrade"));
                    return;
                }
                result = 0;
            } else {
                result = sum / divisor;
            }
        }
        results[p] = FormatNum(NumToStr0(static_cast<double>(result / 1e9L)), static_cast<int16_t>(decimals));
    }
}

void GetDBAryVoteKey(int kind, const QString& text, QStringList& counts)
{
    if (kind == 30 || kind == 31)
        return;
    if (kind == 34) {
        if (!text.isEmpty())
            counts = text.split(kSlash);
        return;
    }
    const QStringList parts = text.split(kSlash);
    // Other kinds replace counts only when the stored text has as many parts as counts, so a tally
    // of another size is ignored.
    if (parts.size() == counts.size())
        counts = parts;
}

void GetDBAryVoteKey(int kind, const QString& text, TextArray& counts)
{
    if ((kind != 30 && kind != 31) || counts.dims() != 2)
        return;
    const QStringList parts = text.split(kSlash);
    if (parts.size() != counts.ubound(1) + 1)
        return;
    const int opts = counts.ubound(2);
    for (int s = 0; s < parts.size(); ++s) {
        // An empty part stops the reading and leaves its row and the later rows as they were. A
        // part with more than opts+1 values is skipped, and a shorter one fills only its first
        // columns.
        if (parts[s].isEmpty())
            return;
        const QStringList v = parts[s].split(QLatin1Char('<'));
        if (v.size() > opts + 1)
            continue;
        for (int j = 0; j < v.size(); ++j)
            counts.at(s, j) = v[j];
    }
}

} // namespace vt
