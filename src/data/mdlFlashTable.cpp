/*
 * Builds, stores and packs the keypad download tables. UpdateFlashItem reads agenda rows and turns
 * each ya_flash into a FlashRecord. It puts the records of one kind into gsFlashTable's record
 * layout, and SaveFlashFile writes them as INI sections. LoadFlashFile reads those sections back
 * into the name layout, or rebuilds the evaluation-rule cells from the rule file and the key sets.
 * IniFlashMorePack then turns row 1 of gsFlashTable (or gsVoidItemTable) into texts or a byte
 * image. It reads that row as a list of records, so it expects the layout left by UpdateFlashItem
 * or by LoadFlashFile(2).
 */
#include "data/mdlFlashTable.h"

#include "core/CodePage.h"
#include "core/GeneralHelpers.h"
#include "core/MsgBox.h"
#include "core/SysPar.h"
#include "core/mdlFile.h"
#include "core/mdlGeneralSub.h"
#include "core/mdlIniFile.h"
#include "core/mdlShowPar.h"
#include "data/mdlDb.h"
#include "data/mdlVote.h"

#include <QFile>

#include <algorithm>
#include <vector>

namespace vt
{

namespace
{

// Separators of the three nesting levels: kField between a record's or rule cell's fields, kEntry
// between the entries of a list, and kPart between the parts of one entry. Lists are read and
// written with SplitEsc and JoinEsc.
const QChar kField = QLatin1Char('|');
const QChar kEntry = QLatin1Char('/');
const QChar kPart = QLatin1Char('<');

// Fields of a FlashRecord; SplitFields pads to this count, so fields 7 and 8 can be read even from
// a short record.
constexpr int kRecordFields = 9;
// First byte of each evaluation-rule header block and of each grading record.
constexpr uint8_t kBlockMark = 0xF5;

// The numeric value of a stored number text, rounded half to even and kept
// within the 32-bit range.
int Num(const QString& text)
{
    // For example "2.5" gives 2 and "3.5" gives 4; a huge value is clamped into the int range
    // before the cast.
    const double v = RoundHalfEven(LeadingNumber(text));
    return static_cast<int>(std::clamp(v, -2147483648.0, 2147483647.0));
}

bool IsElectionStyle(int style)
{
    // Styles 2 and 34 are elections; the other styles UpdateFlashItem takes (30, 31, 33) are batch
    // votes.
    return style == 2 || style == 34;
}

// Splits an escaped list, filled with empty elements up to `fields`.
QStringList SplitFields(const QString& text, QChar delim, int fields = 0)
{
    QStringList out;
    SplitEsc(out, text, delim);
    // The padding lets callers read fields 0 to fields - 1 with at() whatever the stored text
    // held.
    while (out.size() < fields)
        out.append(QString());
    return out;
}

// The file and its count, section and size keys of kind 1 or 5.
struct FlashFileKeys {
    QString file;
    QString countKey;    // [Info] number of tables
    QString sectionBase; // section of table i: this followed by i
    QString sizeKey;     // number of names in a table
};

FlashFileKeys KeysOf(int32_t kind)
{
    // Any kind other than ftElection gets the batch-vote keys; both callers pass only 1 or 5 here.
    if (kind == ftElection)
        return {gSysPath.ElectionIni, QStringLiteral("ElectionNum"), QStringLiteral("Election"),
                QStringLiteral("People")};
    return {gSysPath.BatchVoteIni, QStringLiteral("TableNum"), QStringLiteral("Table"),
            QStringLiteral("Items")};
}

// The count in cell (1, 0) of a table, checked against the table's columns:
// the number of records (record layout) or of names in the first table (name
// layout). -1 when the table has no row 1 or the count does not fit it.
int FirstRowCount(const TextArray& t)
{
    // Needs a two-dimensional table with at least row 1 and column 0.
    if (t.dims() != 2 || t.ubound(1) < 1 || t.ubound(2) < 0)
        return -1;
    const int n = Num(t.at(1, 0));
    // The count is bounded by both kMaxFlashTables and the last column, so cells (1, 1..n) all
    // exist; with ubound(2) 200, a cell of "5" gives 5 and "201" gives -1.
    return n >= 0 && n <= std::min(kMaxFlashTables, t.ubound(2)) ? n : -1;
}

// gsFlashTable in record layout holding the given records.
void SetRecordLayout(const QStringList& records)
{
    // Row 1 with columns 0..kMaxFlashTables; UpdateFlashItem never passes more than
    // kMaxFlashTables records, so the loop stays in range.
    gsFlashTable.resize(1, kMaxFlashTables);
    gsFlashTable.at(1, 0) = QString::number(records.size());
    for (int i = 0; i < records.size(); ++i)
        gsFlashTable.at(1, i + 1) = records.at(i);
}

// The FlashRecord of an agenda row whose ya_flash has the right field count.
QString BuildRecord(int number, int style, const QString& title, const QStringList& f)
{
    const bool election = IsElectionStyle(style);
    QStringList names;
    // The names are field 1 of an election's ya_flash and field 2, the keypad texts, of a batch
    // vote's.
    SplitEsc(names, f.at(election ? 1 : 2), kEntry);
    QStringList entries;
    for (const QString& name : names) {
        // Election entry: code and mode "0", and the name cut to two keypad lines in bytes. Batch
        // entry: code "2" for style 33 and "1" otherwise, the vote-mode row as mode, and the text
        // cut to kBatchTextBytes.
        const QStringList entry = election
                                      ? QStringList{QStringLiteral("0"), QStringLiteral("0"),
                                                    LimitStrLenB(name, 2 * giKeyLineWidth)}
                                      : QStringList{style == 33 ? QStringLiteral("2") : QStringLiteral("1"),
                                                    f.at(1), LimitStrLenB(name, kBatchTextBytes)};
        entries.append(JoinEsc(entry, kPart));
    }
    const QString zero = QStringLiteral("0");
    const QString count = QString::number(entries.size());
    // Election record: to elect from f0, the title, allow fewer from f3, numbered from f4. Batch
    // record: vote-mode row from f1, title "0", allow fewer from f4, numbered from f5.
    const QStringList record =
        election ? QStringList{QString::number(number), count, f.at(0), title, f.at(3), zero, zero, f.at(4),
                               JoinEsc(entries, kEntry)}
                 : QStringList{QString::number(number), count, f.at(1), zero, f.at(4), zero, zero, f.at(5),
                               JoinEsc(entries, kEntry)};
    return JoinEsc(record, kField);
}

// A number text as one byte of an image; false when it does not fit a byte.
bool ToByte(const QString& text, uint8_t& out, QString& why)
{
    // Rounds first, so "255.4" gives 255, while "256" or "-1" fails and sets why.
    const int v = Num(text);
    if (v < 0 || v > 255) {
        why = QStringLiteral("数值超出范围：") + text;
        return false;
    }
    out = static_cast<uint8_t>(v);
    return true;
}

// A keypad text centred in exactly `bytes` bytes, cut first so that no
// character is split.
QByteArray CenteredBytes(const QString& text, int bytes)
{
    // Cutting by bytes before centring keeps a double-byte character whole; the GBK bytes are then
    // forced to exactly `bytes`, padded with spaces, so every name block has the same size.
    QByteArray b = CodePage::ToGbk(
        PadStrCenter(LimitStrLenB(text, bytes), static_cast<int16_t>(bytes), true, QStringLiteral(" ")));
    b.truncate(bytes);
    while (b.size() < bytes)
        b.append(' ');
    return b;
}

// Kind 2: per record a header block and one name block per single-text entry.
bool PackEvaluatRule(int n, QByteArray& image, QString& why)
{
    // Records 1..n of row 1, each "count|0|names" as RuleCells builds it; n is at most
    // kMaxFlashTables, so i fits in header[1].
    for (int i = 1; i <= n; ++i) {
        const QStringList f = SplitFields(gsFlashTable.at(1, i), kField, 3);
        // Header: the mark, the record number, field 0 (item count) and field 1 as bytes; the rest
        // stays zero.
        QByteArray header(16, '\0');
        header[0] = static_cast<char>(kBlockMark);
        header[1] = static_cast<char>(i);
        uint8_t a = 0, b = 0;
        if (!ToByte(f.at(0), a, why) || !ToByte(f.at(1), b, why))
            return false;
        header[2] = static_cast<char>(a);
        header[3] = static_cast<char>(b);
        image.append(header);
        for (const QString& entry : SplitFields(f.at(2), kEntry)) {
            QStringList parts;
            // SplitEsc returns the upper index, so an entry that splits into two or more parts is
            // skipped.
            if (SplitEsc(parts, entry, kPart) > 0)
                continue;
            // Name block: two zero bytes and the name centred in 14 bytes, making 16 bytes like
            // the header.
            image.append(QByteArray(2, '\0'));
            image.append(CenteredBytes(parts.value(0), 14));
        }
    }
    return true;
}

// A signed grading value: its sign byte, then its 7-byte number code; a
// negative value is sent as 0.
bool PutSignedValue(const QString& text, char* at, QString& why)
{
    // A negative value is sent as sign byte 0 with the code of "0" (0x0F, then 0xFF bytes); any
    // other value gets sign byte 1.
    const bool negative = LeadingNumber(text) < 0;
    const QByteArray code = GetKeypadNumCode(negative ? QStringLiteral("0") : text, 7);
    // GetKeypadNumCode returns one zero byte for a character it cannot code, and this size check
    // turns that into a failure.
    if (code.size() != 7) {
        why = QStringLiteral("无效的数值：") + text;
        return false;
    }
    at[0] = negative ? 0 : 1;
    std::copy(code.begin(), code.end(), at + 1);
    return true;
}

// Kind 3: 32 bytes per record.
bool PackGradeRule(int n, QByteArray& image, QString& why)
{
    // Zero-filled, so byte 7 and any unused name bytes stay 0; record i starts at byte 32 * (i -
    // 1).
    image = QByteArray(32 * n, '\0');
    for (int i = 1; i <= n; ++i) {
        const QStringList f = SplitFields(gsFlashTable.at(1, i), kField, 6);
        char* r = image.data() + 32 * (i - 1);
        r[0] = static_cast<char>(kBlockMark);
        // Name: at most 4 GBK bytes at offsets 1..4, cut by bytes before conversion so no
        // character is split.
        const QByteArray name = CodePage::ToGbk(CodePage::LeftBytes(f.at(0), 4)).left(4);
        std::copy(name.begin(), name.end(), r + 1);
        // 255 marks an unset value: digits below 1 or decimals below 0 keep it. For example,
        // digits "0" gives 255, while decimals "0" gives 0.
        uint8_t digits = 255, decimals = 255;
        if (Num(f.at(1)) >= 1 && !ToByte(f.at(1), digits, why))
            return false;
        if (Num(f.at(2)) >= 0 && !ToByte(f.at(2), decimals, why))
            return false;
        r[5] = static_cast<char>(digits);
        r[6] = static_cast<char>(decimals);
        // Three signed values at bytes 8, 16 and 24, each a sign byte plus 7 code bytes, which
        // fill the record to 32 bytes.
        if (!PutSignedValue(f.at(3), r + 8, why) || !PutSignedValue(f.at(4), r + 16, why) ||
            !PutSignedValue(f.at(5), r + 24, why))
            return false;
    }
    return true;
}

// The rule cell of a key set: its option names without the not-pressed one.
QString RuleOfNames(const QString& escapedNames)
{
    QStringList names;
    SplitEsc(names, escapedNames, kField);
    // The first name is the not-pressed option; "A|B|C" gives a count of 2 with the entries B and
    // C.
    if (!names.isEmpty())
        names.removeFirst();
    QStringList parts;
    for (const QString& n : names)
        parts.append(JoinEsc(QStringList{n}, kPart));
    return JoinEsc(QStringList{QString::number(parts.size()), QStringLiteral("0"), JoinEsc(parts, kEntry)},
                   kField);
}

// A custom set's first rule: one item per colour after the not-pressed one.
QString DefaultCustomRule(const KeySetType& set)
{
    // For example, colours "1,2,3" give 2 items; no colour or one colour still gives 1 item, and
    // more than 7 colours are capped at kMaxRuleItems.
    const int colours = int(set.Color.split(QLatin1Char(','), Qt::SkipEmptyParts).size());
    const int n = std::clamp(colours - 1, 1, kMaxRuleItems);
    QStringList names;
    for (int i = 1; i <= n; ++i)
        names.append(QStringLiteral("选项") + QString::number(i));
    return JoinEsc(QStringList{QString::number(n), QStringLiteral("0"), JoinEsc(names, kEntry)}, kField);
}

// The stored cells 0..L of the rule file; false (with a reason) when the file
// exists but cannot be read. A missing file gives no cells.
bool ReadRuleFile(QStringList& cells, QString& why)
{
    cells.clear();
    QFile f(gSysPath.EvaluatRule);
    // A missing or blank file is not an error; RuleCells then builds every cell from the key sets.
    if (!f.exists())
        return true;
    if (!f.open(QIODevice::ReadOnly)) {
        why = f.errorString();
        return false;
    }
    const QString text = QString::fromUtf8(f.readAll()).trimmed();
    if (text.isEmpty())
        return true;
    TextArray a;
    if (ArySplit(text, a) != 0) {
        why = QStringLiteral("评议规则文件无效");
        return false;
    }
    cells = a.items();
    return true;
}

// The rule table as the file and the key sets give it: cells 0..L.
QStringList RuleCells(const QStringList& stored)
{
    // Cells 1..votes are vote sets, votes+1..v built-in evaluation sets, and v+1..v+custom the
    // EvalKeySets past the built-in ones. For example, giAllKeySets 5, giDiscussKeySets 2 and 4
    // evaluation sets give votes 3, custom 2 and last at least 7, with cell 6 taken from
    // EvalKeySets[2].
    const int builtInEval = giDiscussKeySets;
    const int votes = giAllKeySets - builtInEval;
    const int custom = std::max(0, int(gShowPar.EvalKeySets.size()) - builtInEval);
    const int v = giAllKeySets;
    // The stored count is clamped to the cells actually read, so a bad cell 0 cannot index past
    // `stored`.
    const int storedLast = stored.isEmpty() ? 0 : std::clamp(Num(stored.at(0)), 0, int(stored.size()) - 1);
    // The table never shrinks below the stored one, nor below one cell per key set.
    const int last = std::max(storedLast, v + custom);
    QStringList cells(last + 1);
    cells[0] = QString::number(last);
    for (int r = 1; r <= last; ++r) {
        // A stored cell is kept only when it has exactly three fields; otherwise it is rebuilt
        // from its key set, and a row with no key set stays empty.
        if (r <= storedLast && SplitFields(stored.at(r), kField).size() == 3) {
            cells[r] = stored.at(r);
        } else if (r <= votes && r - 1 < gShowPar.VoteKeySets.size()) {
            cells[r] = RuleOfNames(gShowPar.VoteKeySets.at(r - 1).Name);
        } else if (r <= v && r - votes - 1 < gShowPar.EvalKeySets.size()) {
            cells[r] = RuleOfNames(gShowPar.EvalKeySets.at(r - votes - 1).Name);
        } else if (r > v && r - v <= custom) {
            cells[r] = DefaultCustomRule(gShowPar.EvalKeySets.at(builtInEval + r - v - 1));
        }
    }
    return cells;
}

bool SaveRuleTable()
{
    const QString where = QStringLiteral("mdlFlashTable_SaveFlashFile");
    const TextArray& t = gsFlashTable;
    // Cell (1, 0) holds L here, not a record count, so FirstRowCount's kMaxFlashTables bound does
    // not apply.
    const int last = t.dims() == 2 && t.ubound(1) >= 1 && t.ubound(2) >= 0 ? Num(t.at(1, 0)) : -1;
    if (last < 0 || last > t.ubound(2)) {
        ShowErr(where, QStringLiteral("下载表无效"), true, true);
        return false;
    }
    QStringList cells;
    for (int r = 0; r <= last; ++r)
        cells.append(t.at(1, r));
    SetupDir(gSysPath.EvaluatRule);
    QString why;
    // Written as an AryJoin text in UTF-8, the form ReadRuleFile parses back with ArySplit.
    if (!SaveFileWhole(gSysPath.EvaluatRule, AryJoin(TextArray(cells)).toUtf8(), &why)) {
        ShowErr(where, QStringLiteral("写入失败：") + gSysPath.EvaluatRule + QStringLiteral("：") + why, true,
                true);
        return false;
    }
    return true;
}

} // namespace

bool LoadFlashEvaluatRule()
{
    QStringList stored;
    QString why;
    // An unreadable file leaves every key set unchanged.
    if (!ReadRuleFile(stored, why)) {
        ShowErr(QStringLiteral("mdlFlashTable_LoadFlashEvaluatRule"), why, false, true);
        return false;
    }
    const QStringList cells = RuleCells(stored);
    const int builtInEval = giDiscussKeySets;
    for (int i = builtInEval; i < gShowPar.EvalKeySets.size(); ++i) {
        // The same row RuleCells gives custom set i - builtInEval + 1, that is v plus that number.
        const int row = giAllKeySets + i - builtInEval + 1;
        const QStringList f = SplitFields(cells.value(row), kField, 3);
        // Rebuilds the "|" name list that RuleOfNames strips: the not-pressed name first, then the
        // first part of each entry.
        QStringList names{QStringLiteral("未按")};
        for (const QString& entry : SplitFields(f.at(2), kEntry)) {
            QStringList parts;
            SplitEsc(parts, entry, kPart);
            names.append(parts.value(0));
        }
        gShowPar.EvalKeySets[i].Name = JoinEsc(names, kField);
    }
    return true;
}

bool UpdateFlashItem(int32_t itemId)
{
    const QString where = QStringLiteral("frmFlowEdit_UpdateFlashItem");
    // Elections are styles 2 and 34, batch votes 30, 31 and 33. Ordering by ya_style first makes
    // the last row taken the one with the highest style.
    gsSQL = QStringLiteral(
        "Select ya_id, ya_name, ya_style, ya_flash From T_YA Where ya_style In(2,30,31,33,34)");
    QVariantList values;
    if (itemId > 0) {
        gsSQL += QStringLiteral(" and ya_id=?");
        values.append(itemId);
    }
    gsSQL += QStringLiteral(" Order by ya_style,ya_no,ya_id");
    if (!OpenAdoRst(gsSQL, values)) {
        ShowErr(where, QStringLiteral("读取议案出错"), true, true);
        return false;
    }

    // Each kind goes into its own file, so elections and batch votes never share one.
    QStringList elections, batches;
    std::vector<std::pair<QVariant, QString>> rewrites;
    int lastStyle = 0;
    for (int row = 0; row < gAdoRst.count(); ++row) {
        const QString flash = gAdoRst.text(row, QStringLiteral("ya_flash"));
        // A blank or one-character ya_flash marks a row without download data; it is skipped, not
        // treated as an error.
        if (flash.size() <= 1)
            continue;
        const int style = Num(gAdoRst.text(row, QStringLiteral("ya_style")));
        const bool election = IsElectionStyle(style);
        const QStringList f = SplitFields(flash, kField);
        // Returns without a message, before any database update or file write.
        if (f.size() != (election ? 5 : 6)) {
            CloseAdoRst();
            return false;
        }
        QStringList& records = election ? elections : batches;
        // Records are counted per kind, so each file may hold up to kMaxFlashTables tables.
        if (records.size() >= kMaxFlashTables) {
            CloseAdoRst();
            ShowErr(where,
                    QStringLiteral("下载表超过") + QString::number(kMaxFlashTables) + QStringLiteral("个"),
                    true, true);
            return false;
        }
        records.append(
            BuildRecord(records.size() + 1, style, gAdoRst.text(row, QStringLiteral("ya_name")), f));
        // When re-escaping the split fields changes the text, the re-joined text is written back
        // so the stored ya_flash matches what was parsed.
        const QString rejoined = JoinEsc(f, kField);
        if (rejoined != flash)
            rewrites.emplace_back(gAdoRst.value(row, QStringLiteral("ya_id")), rejoined);
        lastStyle = style;
    }
    CloseAdoRst();

    // All rewrites go in one transaction; the first failed update stops the loop, and no commit is
    // attempted after it.
    if (!rewrites.empty()) {
        SqliteDb::Transaction tx(MeetDb());
        bool ok = tx.started();
        for (const auto& [id, text] : rewrites) {
            if (!ok)
                break;
            ok =
                MeetDb().execute(QStringLiteral("Update T_YA Set ya_flash=? Where ya_id=?"), {text, id}) >= 0;
        }
        if (!ok || !tx.commit()) {
            ShowErr(where, MeetDb().error(), true, true);
            return false;
        }
    }

    // lastStyle 0 means no row had download data, so no file is written.
    giFlashMode = lastStyle;
    if (lastStyle == 0)
        return false;
    giFlashType = IsElectionStyle(lastStyle) ? ftElection : ftBatchVote;

    // The kind of the last row is saved last, so gsFlashTable is left holding it.
    auto save = [](int32_t kind, const QStringList& records) {
        // An empty kind is skipped with true, leaving that kind's existing file as it was.
        if (records.isEmpty())
            return true;
        SetRecordLayout(records);
        return SaveFlashFile(kind);
    };
    if (giFlashType == ftElection)
        return save(ftBatchVote, batches) && save(ftElection, elections);
    return save(ftElection, elections) && save(ftBatchVote, batches);
}

bool SaveFlashFile(int32_t kind)
{
    // Kind 2 saves the rule cells of row 1; kinds 3 and 4 and any other kind give false.
    if (kind == ftEvaluatRule)
        return SaveRuleTable();
    if (kind != ftElection && kind != ftBatchVote)
        return false;
    const QString where = QStringLiteral("mdlFlashTable_SaveFlashFile");
    const FlashFileKeys k = KeysOf(kind);
    // Needs the record layout: n records in cells (1, 1..n).
    const int n = FirstRowCount(gsFlashTable);
    if (n < 0) {
        ShowErr(where, QStringLiteral("下载表无效"), true, true);
        return false;
    }
    SetupDir(k.file);
    // SetIniKey shows its own box on a failed write; the log records where it happened.
    auto put = [&](const QString& section, const QString& key, const QString& value) {
        if (SetIniKey(section, key, value, k.file))
            return true;
        ShowErr(where, QStringLiteral("写入失败：") + k.file, false, true);
        return false;
    };

    // Sections past the stored count were never written by the program.
    const int old =
        std::clamp(Num(GetIniKey(QStringLiteral("Info"), k.countKey, k.file)), 0, kMaxFlashTables);
    for (int i = 1; i <= old; ++i)
        DelIniSection(k.sectionBase + QString::number(i), k.file);
    if (!put(QStringLiteral("Info"), k.countKey, QString::number(n)))
        return false;

    for (int i = 1; i <= n; ++i) {
        const QStringList f = SplitFields(gsFlashTable.at(1, i), kField, kRecordFields);
        // Field 8 holds the entries; the size key counts every entry, including any that is
        // skipped below.
        const QStringList entries = SplitFields(f.at(8), kEntry);
        const bool numbered = f.at(7) == QLatin1String("1");
        const QString section = k.sectionBase + QString::number(i);
        bool ok = put(section, k.sizeKey, QString::number(entries.size()));
        if (kind == ftElection) {
            ok = ok && put(section, QStringLiteral("Select"), QString::number(Num(f.at(2)))) &&
                 put(section, QStringLiteral("Title"), f.at(3)) &&
                 put(section, QStringLiteral("Text"), QString()) &&
                 put(section, QStringLiteral("Msg"), QString()) &&
                 put(section, QStringLiteral("Pic"), QString());
        } else {
            ok = ok && put(section, QStringLiteral("Rule"), f.at(2));
        }
        for (int j = 1; ok && j <= entries.size(); ++j) {
            QStringList parts;
            // Only three-part entries (code, mode, text) are written; a skipped entry still uses
            // up its Name number.
            if (SplitEsc(parts, entries.at(j - 1), kPart) != 2)
                continue;
            // Three-digit prefix: j = 7 gives "007" and j = 12 gives "012".
            const QString number =
                numbered ? (QStringLiteral("00") + QString::number(j)).right(3) : QString();
            ok = put(section, QStringLiteral("Name") + QString::number(j), number + parts.at(2));
        }
        if (!ok)
            return false;
    }
    return true;
}

void LoadFlashFile(int32_t kind)
{
    if (kind == ftEvaluatRule) {
        QStringList stored;
        QString why;
        if (!ReadRuleFile(stored, why)) {
            ShowErr(QStringLiteral("mdlFlashTable_LoadFlashFile"), why, true, true);
            return;
        }
        const QStringList cells = RuleCells(stored);
        // The rule cells go into row 1 at 0..L, the layout that SaveRuleTable and PackEvaluatRule
        // read.
        gsFlashTable.resize(1, int(cells.size()) - 1);
        for (int r = 0; r < cells.size(); ++r)
            gsFlashTable.at(1, r) = cells.at(r);
        return;
    }
    // Grade rules and void items are not loaded here, so gsFlashTable is left as it is.
    if (kind >= ftGradeRule && kind <= ftVoidItem)
        return;
    if (kind != ftElection && kind != ftBatchVote) {
        gsFlashTable.resize(0, 0);
        gsVoidItemTable.resize(0, 0);
        return;
    }
    const QString where = QStringLiteral("mdlFlashTable_LoadFlashFile");
    const FlashFileKeys k = KeysOf(kind);
    if (!ExistFile(k.file)) {
        MsgBox(k.file + QLatin1Char('\r') + QStringLiteral("文件不存在，或已被删除"), vbInformation,
               QStringLiteral("提示"));
        return;
    }
    // A count outside 0..kMaxFlashTables stops the load before gsFlashTable is resized.
    const int n = Num(GetIniKey(QStringLiteral("Info"), k.countKey, k.file));
    if (n < 0 || n > kMaxFlashTables) {
        ShowErr(where, QStringLiteral("表的数目无效：") + QString::number(n), true, true);
        return;
    }
    // Name layout: rows 1..n, one per section, with columns 0..kMaxFlashTables.
    gsFlashTable.resize(n, kMaxFlashTables);
    for (int i = 1; i <= n; ++i) {
        const QString section = k.sectionBase + QString::number(i);
        // A missing or negative size reads as 0 names.
        const int m = std::max(0, Num(GetIniKey(section, k.sizeKey, k.file)));
        if (m > kMaxFlashTables) {
            ShowErr(where,
                    section + QStringLiteral("的名单超过") + QString::number(kMaxFlashTables) +
                        QStringLiteral("个"),
                    true, true);
            return;
        }
        if (kind == ftBatchVote)
            ReadIniKey(section, QStringLiteral("Rule"), k.file, giFlashRule);
        gsFlashTable.at(i, 0) = QString::number(m);
        for (int j = 1; j <= m; ++j)
            gsFlashTable.at(i, j) = GetIniKey(section, QStringLiteral("Name") + QString::number(j), k.file);
    }
}

bool IniFlashMorePack(int32_t kind, FlashPack& pack, int16_t index)
{
    // Built into a local pack and copied out only on success, so `pack` is untouched on any
    // failure.
    FlashPack out;
    QString why;
    switch (kind) {
    case ftElection:
    case ftBatchVote: {
        // Reads the record layout; each record text goes out whole.
        const int n = FirstRowCount(gsFlashTable);
        if (n < 1) {
            why = QStringLiteral("下载表为空");
            break;
        }
        for (int i = 1; i <= n; ++i) {
            out.texts.append(gsFlashTable.at(1, i));
            if (kind == ftBatchVote)
                out.ruleCodes.append(giFlashRule == 2 ? QStringLiteral("1") : QStringLiteral("2"));
        }
        break;
    }
    case ftEvaluatRule:
    case ftGradeRule: {
        const int n = FirstRowCount(gsFlashTable);
        if (n < 1)
            why = QStringLiteral("下载表为空");
        else if (kind == ftEvaluatRule)
            PackEvaluatRule(n, out.image, why);
        else
            PackGradeRule(n, out.image, why);
        break;
    }
    case ftVoidItem: {
        const int n = FirstRowCount(gsVoidItemTable);
        // An index outside the records fails without a message box.
        if (index < 1 || index > n)
            return false;
        out.image =
            GetBitMask(SplitFields(gsVoidItemTable.at(1, index), kField, 2).at(1), QLatin1Char(','), 32);
        break;
    }
    default:
        return false;
    }
    if (!why.isEmpty()) {
        MsgBox(why, vbInformation, QStringLiteral("IniFlashMorePack"));
        return false;
    }
    pack = out;
    return true;
}

void GetFlashFileInfo(int32_t kind, QString& path, QString& recordPath, QString& kindName)
{
    struct Info {
        const QString* file;
        const char* name;
    };
    // Ordered by FlashType, so infos[kind - 1] is the entry for `kind`.
    const Info infos[] = {
        {&gSysPath.ElectionIni, "VoteItem"},   {&gSysPath.EvaluatRule, "EvaluatRule"},
        {&gSysPath.GradeRule, "GradeRule"},    {&gSysPath.VoidItem, "VoidItem"},
        {&gSysPath.BatchVoteIni, "BatchVote"},
    };
    if (kind < ftElection || kind > ftBatchVote)
        return;
    const Info& info = infos[kind - 1];
    path = *info.file;
    kindName = QString::fromLatin1(info.name);
    // The record path ends with the file's name only when the file exists; otherwise it is
    // FlashRecordFile alone.
    recordPath = gSysPath.FlashRecordFile + (ExistFile(path) ? GetFileName(path, true) : QString());
}

QByteArray GetKeypadNumCode(const QString& text, int n)
{
    if (n < 1)
        return QByteArray(1, '\0');
    // Two characters go into each byte, so text longer than 2n characters is cut.
    QString t = text.left(2 * n);
    // The keypad symbols map to the hex digits A..F. For example, "12.5" becomes "12E5", giving
    // 0x12 0xE5 and then 0xFF in the remaining bytes.
    t.replace(QLatin1Char('*'), QLatin1Char('A'));
    t.replace(QLatin1Char('#'), QLatin1Char('B'));
    t.replace(QLatin1Char('-'), QLatin1Char('C'));
    t.replace(QLatin1Char('.'), QLatin1Char('E'));
    t.replace(QLatin1Char(' '), QLatin1Char('F'));
    // An odd length is padded with F, so "7" gives 0x7F.
    if (t.size() % 2 != 0)
        t.append(QLatin1Char('F'));
    QByteArray out(n, '\xFF');
    for (int i = 0; i < t.size(); i += 2) {
        int value = 0;
        for (int d = 0; d < 2; ++d) {
            const char16_t c = t.at(i + d).unicode();
            int v = -1;
            if (c >= u'0' && c <= u'9')
                v = c - u'0';
            else if (c >= u'A' && c <= u'F')
                v = c - u'A' + 10;
            else if (c >= u'a' && c <= u'f')
                v = c - u'a' + 10;
            // Any other character aborts with one zero byte.
            if (v < 0)
                return QByteArray(1, '\0');
            value = value * 16 + v;
        }
        out[i / 2] = static_cast<char>(value);
    }
    return out;
}

QByteArray GetBitMask(const QString& text, QChar delim, int n)
{
    if (n < 1)
        return QByteArray(1, '\0');
    QStringList flags;
    SplitEsc(flags, text, delim);
    QByteArray out(n, '\0');
    // At most 8n flags are used; extra flags are ignored and missing ones stay 0.
    const int used = static_cast<int>(std::min<qsizetype>(flags.size(), qsizetype(8) * n));
    for (int k = 0; k < used; ++k) {
        // Only a flag whose number is exactly 1 sets its bit; "1,0,1" gives a first byte of 0x05.
        if (LeadingNumber(flags.at(k)) == 1)
            out[k / 8] = static_cast<char>(static_cast<uint8_t>(out.at(k / 8)) | (1u << (k % 8)));
    }
    return out;
}

QString NumToStrNonNeg(double value)
{
    return value >= 0 ? NumToStr0(value) : QString();
}

int32_t FindElectionTable(const QString& title, int toElect, int names)
{
    // The downloaded copy's path is built the way GetFlashFileInfo builds it: FlashRecordFile plus
    // Election.ini's name.
    const QString copy = gSysPath.FlashRecordFile + GetFileName(gSysPath.ElectionIni, true);
    for (const QString& file : {copy, gSysPath.ElectionIni}) {
        if (!ExistFile(file))
            continue;
        auto number = [&file](const QString& section, const QString& key) {
            return Num(GetIniKey(section, key, file));
        };
        const int n =
            std::min(number(QStringLiteral("Info"), QStringLiteral("ElectionNum")), kMaxFlashTables);
        for (int i = 1; i <= n; ++i) {
            const QString section = QStringLiteral("Election") + QString::number(i);
            // The first section matching names, toElect and the trimmed title wins; a match in the
            // copy is returned before Election.ini is read.
            if (number(section, QStringLiteral("People")) == names &&
                number(section, QStringLiteral("Select")) == toElect &&
                GetIniKey(section, QStringLiteral("Title"), file).trimmed() == title.trimmed())
                return i;
        }
    }
    return 0;
}

} // namespace vt
