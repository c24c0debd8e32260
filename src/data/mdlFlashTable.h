#pragma once
// Keypad download tables: the candidate lists of elections and the item lists
// of batch votes that the base station downloads into keypads, held between
// preparation and sending in Election.ini and BatchVote.ini, and the packers
// that turn a table into download data.
//
// ya_flash of an election (ya_style 2, 34), a "|" escaped list of 5 fields:
//   0 number to elect, 1 candidate names ("/" list), 2 candidate flags, 3 allow fewer, 4 numbered.
// ya_flash of a batch vote (ya_style 30, 31, 33), 6 fields:
//   0 "0", 1 vote-mode row, 2 keypad texts ("/" list), 3 "1" per item, 4 allow fewer, 5 numbered.
//
// gsFlashTable has one of two layouts:
//   record layout (UpdateFlashItem): rows 0..1; cell (1, 0) the table count n,
//     cells (1, 1..n) one FlashRecord each;
//   name layout (LoadFlashFile): rows 0..N; cell (i, 0) the name count m of
//     table i, cells (i, 1..m) its names.
// FlashRecord, a "|" list of 9 fields: 0 running number, 1 entry count, 2
// number to elect / vote-mode row, 3 title ("0" for a batch vote), 4 allow
// fewer, 5 "0", 6 "0", 7 numbered, 8 the entries as a "/" list of FlashEntry.
// FlashEntry, a "<" list of 3 fields: code, mode, keypad text.
#include "core/mdlString.h"

#include <QByteArray>
#include <QChar>
#include <QString>
#include <QStringList>
#include <cstdint>

namespace vt
{

// The kind of a download table.
enum FlashType : int32_t {
    ftElection = 1,    // Election.ini, list of candidate texts
    ftEvaluatRule = 2, // EvaluatRule.txt, 16-byte blocks
    ftGradeRule = 3,   // GradeRule.txt, 32-byte rule records
    ftVoidItem = 4,    // VoidItem.txt, 32-byte bit mask
    ftBatchVote = 5,   // BatchVote.ini, (rule code, text) pairs
};

// Most tables in a file and most names in a table.
constexpr int kMaxFlashTables = 200;
// Bytes of a batch vote's keypad text.
constexpr int kBatchTextBytes = 14;

inline TextArray gsFlashTable;
// The item shield list read by the packer of kind 4 (record layout; field 1 of
// a record is a "," list of 0/1 flags). Nothing in the program fills it.
inline TextArray gsVoidItemTable;
// ya_style of the last row UpdateFlashItem took (0 when it took none).
inline int32_t giFlashMode = 0;
// FlashType of the last rebuild.
inline int32_t giFlashType = 0;
// Rule of the last table read from BatchVote.ini.
inline int16_t giFlashRule = 0;

// The download data of a kind.
struct FlashPack {
    QStringList texts;     // kind 1: candidate texts; kind 5: item texts
    QStringList ruleCodes; // kind 5: the rule code of each item
    QByteArray image;      // kinds 2 to 4
};

// Rebuilds the download tables from the agenda (itemId 0 or less: every
// election and batch vote) and saves each kind into its own file. True only
// when a table was built and saved. A row whose ya_flash has the wrong number
// of fields ends it with False before any file is written.
bool UpdateFlashItem(int32_t itemId);
// Writes the record layout of gsFlashTable into the file of kind 1 or 5, or
// the evaluation-rule table (kind 2) into its file; True when it wrote the file.
bool SaveFlashFile(int32_t kind);
// Reads the file of kind 1 or 5 into the name layout of gsFlashTable, or the
// evaluation-rule table of kind 2 (below); kinds 3 and 4 do nothing; any other
// kind empties both tables.
void LoadFlashFile(int32_t kind);

// The evaluation-rule table (kind 2) lives in gsFlashTable's row 1: cell (1, 0)
// the last cell in use L, cells (1, 1..V) the vote and built-in evaluation key
// sets (V = giAllKeySets), cells (1, V + n) custom evaluation set n. Each cell
// is a "|" list of 3 fields: item count, "0", the item names as a "/" list.
// Loading fills the cells the file lacks from the key sets of Portray.ini
// (custom sets: "选项1".. for their colours less the not-pressed one, 1 to 6).
// The file holds the cells 0..L as an array text, UTF-8.
constexpr int kMaxRuleItems = 6;
// Gives the custom evaluation key sets the item names of the stored table
// ("未按" first); False when the file cannot be read.
bool LoadFlashEvaluatRule();
// Builds the download data of a kind into pack; index (1-based) picks the
// record of gsVoidItemTable for kind 4. False, pack unchanged, when nothing was built.
bool IniFlashMorePack(int32_t kind, FlashPack& pack, int16_t index = 0);
// The file, the download-record path and the kind name of kinds 1 to 5; other
// kinds leave the outputs unchanged.
void GetFlashFileInfo(int32_t kind, QString& path, QString& recordPath, QString& kindName);

// The number (1 to n) of the section of the election table file that keypads of
// model 1 hold for the election titled title, electing toElect of names
// candidates: searched in the copy last downloaded, then in Election.ini. 0
// when no section holds it.
int32_t FindElectionTable(const QString& title, int toElect, int names);

// The keypad's digit code of a number text in n bytes ("12.5" gives 0x12 0xE5
// then 0xFF); one byte 0 on an error.
QByteArray GetKeypadNumCode(const QString& text, int n);
// A list of 0/1 flags packed into n bytes, bit j of byte i from element 8i + j;
// one byte 0 on an error.
QByteArray GetBitMask(const QString& text, QChar delim, int n);
// NumToStr0 of a value of 0 or more; "" for a negative one.
QString NumToStrNonNeg(double value);

} // namespace vt
