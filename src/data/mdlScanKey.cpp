#include "data/mdlScanKey.h"

#include "core/GeneralHelpers.h"
#include "core/MsgBox.h"
#include "core/mdlGeneralSub.h"
#include "data/mdlDbPrivate.h"
#include "data/mdlFlowPar.h"
#include "data/mdlKeyTable.h"
#include "data/mdlVoteKey.h"
#include "data/mdlVoteItem.h"

#include <QSet>
#include <algorithm>
#include <cstring>

namespace vt
{

namespace
{

const QChar kBar = QLatin1Char('|');
const QChar kComma = QLatin1Char(',');

// Keypads 1..n that both the table and the arrays hold.
int ArrayKeyCount()
{
    if (gsValidKey.dims() != 2 || gsRecvKey.dims() != 2)
        return 0;
    return std::min({int(giKeyCount), int(gtKey.size()) - 1, gsValidKey.ubound(1), gsRecvKey.ubound(1)});
}

int ArrayCols()
{
    return std::min({int(giRecvCols), gsValidKey.ubound(2), gsRecvKey.ubound(2)});
}

KeyType& Key(int i)
{
    return gtKey[static_cast<size_t>(i)];
}

// Whether text is cells 0..k joined by bars.
bool IsJoinOf(const QString& text, const QString* cells, int k)
{
    const QChar* at = text.constData();
    const QChar* const end = at + text.size();
    for (int j = 0; j <= k; ++j) {
        const qsizetype size = cells[j].size();
        // Every cell after the first has its bar before it.
        const qsizetype bar = j > 0 ? 1 : 0;
        if (end - at < size + bar || (bar && *at != kBar))
            return false;
        at += bar;
        if (size != 0 && std::memcmp(at, cells[j].constData(), size_t(size) * sizeof(QChar)) != 0)
            return false;
        at += size;
    }
    return at == end;
}

} // namespace

void IniRecvKey()
{
    LoadVotekeys(gtFVYA.ya_id);
    int k = 1;
    switch (gtFVYA.ya_style) {
    case isElection:
    case isListElection:
        k = gtFlowPar.ElectPar.iCandidates;
        break;
    case isBatchVote:
        k = gtFlowPar.BatchPar.iItemCount;
        break;
    default:
        break;
    }
    ReDimRecvKey(k);
}

void ReDimRecvKey(int k)
{
    giRecvCols = static_cast<int16_t>(std::clamp(k, 0, int(INT16_MAX)));
    const int keys = std::max<int>(giKeyCount, 0);
    gsRecvKey.resize(keys, giRecvCols);
    gsValidKey.resize(keys, giRecvCols);
    SyncManRecvKey(false);
}

void CleanRecvKey()
{
    // Row 0 is never written, so emptying the whole arrays empties rows 1..n.
    if (gsRecvKey.dims() == 2)
        gsRecvKey.resize(gsRecvKey.ubound(1), gsRecvKey.ubound(2));
    if (gsValidKey.dims() == 2)
        gsValidKey.resize(gsValidKey.ubound(1), gsValidKey.ubound(2));
}

void SyncManRecvKey(bool toKeyTable)
{
    const int n = ArrayKeyCount();
    const int k = ArrayCols();
    if (toKeyTable) {
        // A live count writes back while most keypads' answers are as the
        // last count left them: only keypads whose cells were written since
        // are visited, and joined again only where their text differs.
        const TextArray& valid = gsValidKey.cells();
        gsValidKey.takeChanged(n, [&](int i) {
            QString& value = Key(i).sKeyValue;
            const QString* cells = &valid.at(i, 0);
            if (IsJoinOf(value, cells, k))
                return;
            qsizetype len = k;
            for (int j = 0; j <= k; ++j)
                len += cells[j].size();
            QString joined(len, Qt::Uninitialized);
            QChar* out = joined.data();
            for (int j = 0; j <= k; ++j) {
                if (j > 0)
                    *out++ = kBar;
                std::copy(cells[j].cbegin(), cells[j].cend(), out);
                out += cells[j].size();
            }
            value = std::move(joined);
        });
        return;
    }
    // Texts read from the table need not be in joined form (the older form,
    // a wrong number of columns): the next write-back joins every keypad.
    gsValidKey.markAllChanged();
    for (int i = 1; i <= n; ++i) {
        KeyType& key = Key(i);
        // An empty answer text has no parts at all and leaves the cells as they are.
        const QStringList parts = key.sKeyValue.isEmpty() ? QStringList() : key.sKeyValue.split(kBar);
        if (parts.size() == k + 1) {
            for (int j = 0; j <= k; ++j)
                gsRecvKey.at(i, j) = gsValidKey.at(i, j) = parts[j];
        } else if (parts.size() == k) {
            // The older form without column 0.
            for (int j = 1; j <= k; ++j)
                gsRecvKey.at(i, j) = gsValidKey.at(i, j) = parts[j - 1];
        }
        key.bPressed = !key.sKeyTime.isEmpty();
    }
}

bool CanVote(int index)
{
    if (index < 1 || index > giKeyCount || index >= int(gtKey.size()))
        return false;
    if (gtMeetInfo.hy_signvote == 0)
        return true;
    return Key(index).bytState == ksSigned;
}

int16_t GetReadyKeyCount()
{
    int16_t n = 0;
    const int last = std::min<int>(giKeyCount, int(gtKey.size()) - 1);
    for (int i = 1; i <= last; ++i)
        n += Key(i).bytState == ksSigned;
    return n;
}

int16_t GetShowVotes(int16_t mode, bool votersOnly)
{
    if (mode != 0)
        return 0;
    int16_t n = 0;
    const int last = std::min<int>(giKeyCount, int(gtKey.size()) - 1);
    for (int i = 1; i <= last; ++i) {
        if (Key(i).bPressed && (!votersOnly || CanVote(i)))
            ++n;
    }
    return n;
}

int16_t GetKeyState(int index)
{
    if (index < 1 || index > giKeyCount || index > ArrayKeyCount())
        return 0;
    const int k = ArrayCols();
    bool any = false;
    for (int j = 1; j <= k && !any; ++j)
        any = !gsRecvKey.at(index, j).isEmpty();
    if (!any)
        return 0;
    return Key(index).bPressed ? 2 : 1;
}

bool IsEmptyKey(const QString& text)
{
    // Without its bars and end blanks, the text must be zeros only.
    enum { Lead, Zeros, Trail } phase = Lead;
    bool empty = true;
    for (const QChar c : text) {
        if (c == kBar)
            continue;
        if (c == QLatin1Char(' ')) {
            if (phase == Zeros)
                phase = Trail;
        } else if (c == QLatin1Char('0') && phase != Trail) {
            phase = Zeros;
        } else {
            empty = false;
            break;
        }
    }
    if (empty)
        return true;
    if (gtMeetInfo.hy_icvote == 1) {
        QString t = text;
        t.remove(kBar);
        return LeadingNumber(t) == 15;
    }
    return false;
}

QString FormatBitStr(int n, const QString& text)
{
    if (n <= 0)
        return QString();
    return (QString(n, QLatin1Char('0')) + text).right(n);
}

QString JoinWriteIns(const QStringList& names)
{
    QStringList escaped;
    escaped.reserve(names.size());
    for (QString n : names)
        escaped << n.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(kComma, QStringLiteral("\\,"));
    return escaped.join(kComma);
}

QStringList SplitWriteIns(const QString& text)
{
    QStringList out;
    if (text.isEmpty())
        return out;
    QString cur;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('\\') && i + 1 < text.size()) {
            cur += text[++i];
        } else if (c == kComma) {
            out << cur;
            cur.clear();
        } else {
            cur += c;
        }
    }
    out << cur;
    return out;
}

int CandidateByName(const QString& name)
{
    const int n = std::min<int>(giElectCandidates, int(gtVoteItem.size()));
    for (int r = 0; r < n; ++r) {
        if (gtVoteItem[size_t(r)].sName == name)
            return r;
    }
    return -1;
}

void InitOtherName(const QString& names)
{
    gdOtherName.clear();
    auto add = [](const QString& list) {
        for (const QString& name : SplitWriteIns(list)) {
            if (!gdOtherName.contains(name) && CandidateByName(name) < 0)
                gdOtherName.insert(name, static_cast<int32_t>(gdOtherName.size()));
        }
    };
    if (!names.isEmpty()) {
        add(names);
        return;
    }
    if (gsValidKey.dims() != 2 || gsValidKey.ubound(1) != giKeyCount)
        return;
    for (int i = 1; i <= giKeyCount; ++i) {
        const QString& col0 = std::as_const(gsValidKey).at(i, 0);
        if (!col0.isEmpty())
            add(col0);
    }
}

namespace
{

// One digit or more, and nothing else.
bool Digits(const QString& s)
{
    if (s.isEmpty())
        return false;
    return std::all_of(s.cbegin(), s.cend(), [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
}

// Whether a vote or evaluation key names an option (1..giVoteItemCount); not
// "0", empty, or a key outside the key set. Without an option table any key
// that is not empty does.
bool NamesOption(const QString& value)
{
    if (giVoteItemCount < 1)
        return !IsEmptyKey(value);
    if (value.size() > 2 || !Digits(value))
        return false;
    const int v = value.toInt();
    return v >= 1 && v <= giVoteItemCount;
}

// The fault of a "commit,code=value,..." list; "" when sound. A code that
// names no option of the item is no fault: its pair is skipped when taken in
// (a keypad may present more names than the item has), the rest counts.
QString ListFault(const QStringList& f, bool listElection)
{
    if (f[0] != QLatin1String("0") && f[0] != QLatin1String("1"))
        return KeyFault::kShape;
    // A commit without any choice arrives with one empty list.
    if (f.size() == 2 && f[1].isEmpty())
        return QString();
    if (f.size() - 1 > kMostListPairs)
        return KeyFault::kLength;
    for (qsizetype p = 1; p < f.size(); ++p) {
        const qsizetype eq = f[p].indexOf(QLatin1Char('='));
        if (eq < 0)
            return KeyFault::kShape;
        const QString code = f[p].left(eq), value = f[p].mid(eq + 1);
        if (!Digits(code) || !Digits(value))
            return KeyFault::kDigits;
        if (code.size() > kListCodeDigits || value.size() > 1 || (listElection && value.toInt() > 1))
            return KeyFault::kRange;
    }
    return QString();
}

// A key in the one form the keypads give it: "01" is key 1, "00" key 0.
QString CanonicalKey(const QString& key)
{
    if (key.size() < 2 || !Digits(key))
        return key;
    qsizetype zeros = 0;
    while (zeros < key.size() - 1 && key[zeros] == QLatin1Char('0'))
        ++zeros;
    return key.mid(zeros);
}

} // namespace

bool IsKeyControlChar(QChar c)
{
    return c.unicode() < 0x20 || c.unicode() == 0x7f || c.category() == QChar::Other_Format;
}

bool IsCardNumber(const QString& text)
{
    // A delegate's IC number is 1 to 32767; 0 is what a delegate without a card holds.
    if (!Digits(text) || text.size() > 5)
        return false;
    const int n = text.toInt();
    return n >= 1 && n <= INT16_MAX;
}

QString KeyTextFault(const QString& keyText)
{
    // No key text of a scan comes near this; a longer one is not looked into.
    const bool list = gScanType == skBatchVote || gScanType == skListElection;
    const qsizetype longest = list ? 32 + 8 * qsizetype(std::max<int>(giRecvCols, kMostListPairs))
                                   : 32 + 16 * qsizetype(std::max<int>(giRecvCols, 0));
    if (keyText.size() > longest)
        return KeyFault::kLength;
    if (std::any_of(keyText.cbegin(), keyText.cend(), IsKeyControlChar))
        return KeyFault::kControl;
    const QStringList f = keyText.split(kComma);
    switch (gScanType) {
    case skSignIn:
        if (f.size() == 1) {
            if (!Digits(f[0]))
                return KeyFault::kDigits;
            return f[0].size() == 1 ? QString() : KeyFault::kRange;
        }
        // A card: "1," and its number, which must fit the delegates' IC numbers.
        if (f.size() != 2 || f[0] != QLatin1String("1"))
            return KeyFault::kShape;
        if (!Digits(f[1]))
            return KeyFault::kDigits;
        return IsCardNumber(f[1]) ? QString() : KeyFault::kRange;
    case skVote:
    case skEvaluation:
        if (f.size() != 2 || f[0] != QLatin1String("1"))
            return KeyFault::kShape;
        if (f[1].isEmpty())
            return QString();
        if (!Digits(f[1]))
            return KeyFault::kDigits;
        return f[1].size() <= 2 && (giVoteItemCount < 1 || f[1].toInt() <= giVoteItemCount) ? QString()
                                                                                            : KeyFault::kRange;
    case skBatchVote:
    case skListElection:
        return ListFault(f, gScanType == skListElection);
    default:
        return QString();
    }
}

namespace
{

// Each pair "code=value" from field 1 on, with the option row its code names
// (-1 when it names none of the k options); the first field without "=" ends the list.
template <typename Fn>
void ForEachPair(const QStringList& f, const OptionRowFn& optionRow, int k, Fn&& fn)
{
    for (qsizetype p = 1; p < f.size(); ++p) {
        const qsizetype eq = f[p].indexOf(QLatin1Char('='));
        if (eq < 0)
            break;
        const int code = static_cast<int>(RoundHalfEven(LeadingNumber(f[p].left(eq))));
        int row = optionRow ? optionRow(code) : -1;
        if (row + 1 > k)
            row = -1;
        fn(code, row, f[p].mid(eq + 1));
    }
}

// The pairs into the received answers.
void TakePairs(int i, const QStringList& f, bool listElection, const OptionRowFn& optionRow, int k)
{
    ForEachPair(f, optionRow, k, [&](int, int row, const QString& value) {
        if (row < 0)
            return;
        gsRecvKey.at(i, row + 1) =
            listElection ? (value == QLatin1String("1") ? QStringLiteral("1") : QStringLiteral("0")) : value;
    });
}

} // namespace

int ChoiceLimit()
{
    if (gScanType != skElection && gScanType != skListElection)
        return 0;
    return std::max<int>(gtFlowPar.ElectPar.iToElect, 0);
}

int ListChoices(int i, bool received, const QStringList& writeIns)
{
    if (i < 1 || i > ArrayKeyCount())
        return 0;
    const int k = ArrayCols();
    QSet<int> candidates;
    for (int j = 1; j <= k; ++j) {
        const QString& cell = received ? gsRecvKey.at(i, j) : std::as_const(gsValidKey).at(i, j);
        if (LeadingNumber(cell) == 1)
            candidates.insert(j - 1);
    }
    QSet<QString> others;
    for (const QString& name : writeIns) {
        const int p = CandidateByName(name);
        if (p >= 0)
            candidates.insert(p);
        else
            others.insert(name);
    }
    return int(candidates.size() + others.size());
}

QList<int> UnlistedCodes(const QString& keyText, const OptionRowFn& optionRow)
{
    QList<int> codes;
    if (gScanType != skBatchVote && gScanType != skListElection)
        return codes;
    ForEachPair(keyText.split(kComma), optionRow, ArrayCols(), [&](int code, int row, const QString&) {
        if (row < 0 && !codes.contains(code))
            codes << code;
    });
    return codes;
}

KeyPress ApplyKeyPress(const QString& keyTag, const QString& keyText, const OptionRowFn& optionRow)
{
    const int i = FindKeyIndex(keyTag);
    if (i < 1 || i > ArrayKeyCount())
        return KeyPress::Ignored;
    if (gScanType != skSignIn && !CanVote(i))
        return KeyPress::Ignored;
    if (keyText.isEmpty())
        return KeyPress::Ignored;
    const QStringList f = keyText.split(kComma);
    KeyType& key = Key(i);
    const int k = ArrayCols();

    if (gScanType == skSignIn) {
        KeyPress result = KeyPress::Applied;
        if (LeadingNumber(f[0]) == 1 && key.bytState != ksSigned) {
            key.bytState = ksSigned;
            if (k >= 1)
                gsValidKey.at(i, 1) = f[0];
            result = KeyPress::SignedIn;
        } else if (key.bytState == ksNone) {
            key.bytState = ksPressedUnsigned;
        }
        key.bPressed = key.bytState != ksNone;
        return result;
    }

    bool commit = false;
    switch (gScanType) {
    case skBatchVote:
    case skListElection: {
        commit = LeadingNumber(f[0]) > 0;
        const int limit = ChoiceLimit();
        QStringList before;
        for (int j = 1; limit > 0 && j <= k; ++j)
            before << gsRecvKey.at(i, j);
        TakePairs(i, f, gScanType == skListElection, optionRow, k);
        // The write-ins that count with this answer are those of the effective
        // answer: a commit keeps them until the keypad sends new ones.
        if (limit > 0 && ListChoices(i, true, SplitWriteIns(std::as_const(gsValidKey).at(i, 0))) > limit) {
            for (int j = 1; j <= k; ++j)
                gsRecvKey.at(i, j) = before[j - 1];
            return KeyPress::TooMany;
        }
        if (key.bPressed && !commit)
            return KeyPress::Applied;
        if (commit) {
            gsRecvKey.at(i, 0).clear();
            if (gScanType == skListElection)
                key.bNewList = true;
        }
        break;
    }
    case skElection:
        if (gbFirstPress && key.bPressed)
            return KeyPress::Ignored;
        if (const int limit = ChoiceLimit(); limit > 0 && f[0].count(QLatin1Char('1')) > limit)
            return KeyPress::TooMany;
        if (k >= 1)
            gsRecvKey.at(i, 1) = f[0];
        commit = !f[0].isEmpty();
        break;
    case skVote:
    case skEvaluation: {
        if (gbFirstPress && key.bPressed)
            return KeyPress::Ignored;
        const QString value = CanonicalKey(f.size() > 1 ? f[1] : QString());
        if (k >= 1)
            gsRecvKey.at(i, 1) = value;
        commit = NamesOption(value);
        // A keypad counts once: a press that names no option ("0", or a key
        // outside the key set) withdraws its answer, so it is not pressed and
        // falls in the no-answer row rather than in both.
        if (!commit) {
            for (int j = 1; j <= k; ++j)
                gsValidKey.at(i, j).clear();
        }
        break;
    }
    default:
        if (gbFirstPress && key.bPressed)
            return KeyPress::Ignored;
        if (k >= 1)
            gsRecvKey.at(i, 1) = CanonicalKey(f.size() > 1 ? f[1] : QString());
        for (int j = 1; j <= k && !commit; ++j)
            commit = !IsEmptyKey(gsRecvKey.at(i, j));
        break;
    }
    if (commit) {
        for (int j = 1; j <= k; ++j)
            gsValidKey.at(i, j) = gsRecvKey.at(i, j);
    }
    key.bPressed = commit;
    return KeyPress::Applied;
}

} // namespace vt
