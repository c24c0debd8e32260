#pragma once
// The answers of the running scan: the scan kind, the received and the
// effective answer of every keypad of the keypad table (gtKey), the
// first-press and last-press rules that take answers in, the queries screens
// ask about single keypads, and the write-in names of a list election.
// Tallies are in mdlTally.h, scan lists in mdlScanList.h.
#include "core/mdlString.h"

#include <QHash>
#include <QList>
#include <QString>
#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

namespace vt
{

// Scan kinds of gScanType.
enum ScanKind : int32_t {
    skSignIn = 1,
    skVote = 2,
    skEvaluation = 3,
    skElection = 4,
    skBatchVote = 31,
    skListElection = 33,
    skHardwareTest = 98,
};

inline int32_t gScanType = 0;
// Parameter of the running scan: the vote's key mode, the evaluation's key set
// or the election's number to elect; 1 for sign-in.
inline int16_t giScanPar = 0;
// The effective answers, noting which keypads' rows were handed out for
// writing since the last write-back to the keypad table, so that a count
// joins again only those. Every way to change a cell marks: the writable
// at() its keypad, resizing or assigning the whole array every keypad.
// Reading through a writable array marks too, which costs a join, never a
// wrong text.
class AnswerArray
{
public:
    AnswerArray& operator=(const TextArray& cells)
    {
        cells_ = cells;
        allChanged_ = true;
        return *this;
    }

    int dims() const { return cells_.dims(); }
    int ubound(int dim) const { return cells_.ubound(dim); }
    void resize(int ub1, int ub2)
    {
        cells_.resize(ub1, ub2);
        allChanged_ = true;
    }

    QString& at(int i, int j)
    {
        if (size_t(i) < changed_.size())
            changed_[size_t(i)] = 1;
        else
            allChanged_ = true;
        return cells_.at(i, j);
    }
    const QString& at(int i, int j) const { return cells_.at(i, j); }
    const TextArray& cells() const { return cells_; }

    void markAllChanged() { allChanged_ = true; }
    // Calls visit(i) for every keypad 1..n marked since the last call (each
    // of 1..n when the whole array changed), then forgets the marks.
    template <typename Visit> void takeChanged(int n, Visit visit)
    {
        if (allChanged_) {
            for (int i = 1; i <= n; ++i)
                visit(i);
        } else {
            const int last = std::min<int>(n, int(changed_.size()) - 1);
            for (int i = 1; i <= last; ++i) {
                if (changed_[size_t(i)])
                    visit(i);
            }
        }
        changed_.assign(size_t(std::max(cells_.ubound(1), 0)) + 1, 0);
        allChanged_ = false;
    }

private:
    TextArray cells_;
    std::vector<uint8_t> changed_;
    bool allChanged_ = true;
};

// Answers by (keypad 0..giKeyCount, column 0..giRecvCols); row 0 unused, an
// empty text means no answer. Both always have the same shape.
inline TextArray gsRecvKey;
inline AnswerArray gsValidKey;
// Highest answer column of the current item.
inline int16_t giRecvCols = 0;
// Write-in names of the current list election: name to its number, given in
// order of first appearance.
inline QHash<QString, int32_t> gdOtherName;

// Loads the current item's stored answers into the keypad table and sizes the
// arrays to the item's answer columns, filled from those answers.
void IniRecvKey();
// Recreates both arrays empty with columns 0..k (0 for a negative k), then
// fills them from the keypad table.
void ReDimRecvKey(int k);
// Empties every answer cell of both arrays.
void CleanRecvKey();
// toKeyTable set: every keypad's sKeyValue := its effective answer columns
// joined by "|". Clear: both arrays from the keypad table's answer texts.
void SyncManRecvKey(bool toKeyTable);

// The keypad may vote: in the table, and signed in when only signed-in
// delegates vote.
bool CanVote(int index);
// Keypads that are signed in.
int16_t GetReadyKeyCount();
// Keypads that have pressed (mode 0 only), only those that may vote when
// votersOnly is set.
int16_t GetShowVotes(int16_t mode, bool votersOnly);
// 0 no answer (or no such keypad), 1 answered but not counted, 2 pressed.
int16_t GetKeyState(int index);
// An answer that holds no key: nothing but bars, blanks at the ends and zeros
// (and, in IC-card sign-in, the card-out value 15).
bool IsEmptyKey(const QString& text);
// The text padded on the left with "0" to n characters, or its last n characters.
QString FormatBitStr(int n, const QString& text);
// Write-in names as one text: "," between names, and a "," or "\" inside a
// name escaped by a "\", so that a name holding "," stays one name.
QString JoinWriteIns(const QStringList& names);
QStringList SplitWriteIns(const QString& text);
// The option-table row of the standing candidate of that name; -1 when none.
int CandidateByName(const QString& name);
// Rebuilds gdOtherName from a write-in list (JoinWriteIns), or from every keypad's column 0 of
// the effective answers when the list is empty. A candidate's name written in
// is a vote for that candidate, never a write-in name of its own.
void InitOtherName(const QString& names);

// What one keypad event did.
enum class KeyPress {
    Ignored,  // unknown keypad, no right to answer, no fields, or dropped by the first-press rule
    Applied,  // answers changed; the display wants a redraw
    SignedIn, // sign-in: the keypad became signed in; the caller records the delegate's sign-in
    TooMany,  // election: the answer would choose more candidates than the item elects; nothing changed
};

// How many candidates one keypad may choose in the running election: the
// item's number to elect; 0 (no bound) when the item names none.
int ChoiceLimit();
// How many candidates keypad i of a list election counts for with these
// write-in names: the standing candidates whose cells of columns 1..k hold 1
// (of the received answers, or of the effective ones), and each write-in
// name, the name of a standing candidate counting for that candidate once.
int ListChoices(int i, bool received, const QStringList& writeIns);

// The row of an option code in the current item's option table, -1 when none;
// batch votes and list elections need it to place their answers.
using OptionRowFn = std::function<int(int code)>;

// Why a key text cannot be an answer of the running scan (gScanType): these
// texts, or "" when it has the shape the scan's keypads produce (one key
// within the key set; a card number of digits; "commit,code=value" lists
// of digits with values the item's keypads give).
namespace KeyFault
{
inline const QString kLength = QStringLiteral("过长");
inline const QString kControl = QStringLiteral("含控制字符");
inline const QString kDigits = QStringLiteral("不是数字");
inline const QString kRange = QStringLiteral("超出范围");
inline const QString kShape = QStringLiteral("格式不符");
} // namespace KeyFault
QString KeyTextFault(const QString& keyText);
// Whether a text is the number of an IC card: digits only, 1 to 32767.
bool IsCardNumber(const QString& text);
// Most "code=value" pairs of a list answer (a keypad presents at most the names
// of one download table) and most digits of a code.
constexpr int kMostListPairs = 200;
constexpr int kListCodeDigits = 4;
// The codes of a list answer's pairs (batch votes, list elections) that name
// no option of the item, each once in the order given; such pairs are skipped
// when the answer is taken in. Empty for other scans.
QList<int> UnlistedCodes(const QString& keyText, const OptionRowFn& optionRow);
// A control or invisible formatting character, which no keypad sends.
bool IsKeyControlChar(QChar c);

// Applies one keypad event (key tag and the key text, fields split at ",") by
// the rules of gScanType: sign-in states; the first press or the last press for
// votes, evaluations and elections; committing events for batch votes and list
// elections. Touches that keypad's row only. A vote or evaluation key that
// names no option withdraws the keypad's answer: it is then not pressed. An
// election answer that would leave the keypad choosing more candidates than
// the item elects is not taken (TooMany): a list answer names only the codes
// it changes, so answers could otherwise pile up past the number to elect.
KeyPress ApplyKeyPress(const QString& keyTag, const QString& keyText, const OptionRowFn& optionRow = {});

} // namespace vt
