#pragma once
// The current agenda item: its in-memory copy, its packed parameters ya_par
// parsed by item type, the writing of its result state, and the small checks
// the main window and the editors make before they open a screen.
// (Part of the database module; reports carry the "mdlDbPrivate_" location.)
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

namespace vt
{

// One T_YA row; the live console keeps its copy of the agenda as a list of these.
struct YaType {
    int32_t ya_id = 0;
    int16_t ya_no = 0;
    QString ya_name;
    QString ya_par;
    QString ya_memo;
    int16_t ya_style = 0;    // item type
    int16_t ya_type2 = 0;    // key set
    int16_t ya_rule = 0;     // 0 anonymous, 1 named
    int16_t ya_availkey = 0; // 0 the last press counts, 1 the first
    int16_t ya_nokey = 0;    // option given to keypads that pressed nothing
    int32_t ya_time = 0;     // time limit in seconds; 0 or less: none
    int16_t ya_state = 0;    // 0 not voted, 1 voted, 2 passed, 3 not passed
    QString ya_result;
    QString ya_date;
    QString ya_flash;
    QString ya_layoutpar;
    QString ya_showpar;
    QString ya_layoutstyle;
};

// Item types with a parameter layout.
enum ItemStyle : int16_t {
    isVote = 0,
    isEvaluation = 1,
    isElection = 2,
    isGrade = 3,
    isBatchVote = 30,
    isEvalVariant31 = 31,
    isGradeVariant33 = 33,
    isListElection = 34,
    isEvalVariant40 = 40,
    isGradeVariant41 = 41,
};

struct VoteParType {
    int16_t iKeyMode = 0;
    int16_t iRateType = 0;
    int16_t iShowPass = 0;
    int16_t iVoteBase = 0;
    int16_t iCountPassMode = 0;
    float sngPassRate = 0;
    int32_t lPassCount = 0;
    QString sItemNames; // option names of the key set, filled when the item is prepared
    QString sItemColors;
    QString sResultLine;
    int16_t iKeySet = 0;
    int16_t iShowTitle = 0;
    QString sKeyTitle;
};

struct BatchParType {
    int16_t iShowPass = 0;
    int16_t iCountPassMode = 0;
    int16_t iRateType = 0;
    float sngPassRate = 0;
    int32_t lPassCount = 0;
    int16_t iVoteBase = 0;
    int16_t iLessSel = 0;
    int16_t iAddShowNo = 0;
    QString sItemNames; // escaped "/" list, as stored
    int16_t iItemCount = 0;
};

struct EvalParType {
    int16_t iKeySet = 0;
    int16_t iVoteBase = 0;
    int16_t iShowPass = 0;
    int16_t iCountRule = 0;
    QString sResultLine;
    QString sItemNames;
    QString sItemColors;
    int16_t iItemCount = 0;
    // Fields 1 to 3 of the evaluation variants, kept as stored.
    QStringList sSpare;
};

struct ElectParType {
    int16_t iCandidates = 0;
    int16_t iToElect = 0;
    int16_t iVoteBase = 0;
    int16_t iSortMode = 0;
    int16_t iLessSel = 0;
    int16_t iAddItemNo = 0; // the numbering flag lives in ya_flash; never set here
    int16_t iOtherName = 0;
};

struct GradeParType {
    int16_t iAverage = 0;
    int16_t iTrim = 0;
    int16_t iDecimals = 0;
    int16_t iCountAll = 0;
    // Every field of the grading layouts, kept as stored.
    QStringList sSpare;
};

// One record per family; a record keeps its values until the next parse of
// its family.
struct FlowParType {
    VoteParType VotePar;
    BatchParType BatchPar;
    EvalParType EvalPar;
    ElectParType ElectPar;
    GradeParType GradePar;
};

inline YaType gtFVYA;
inline FlowParType gtFlowPar;
// True when the first press counts.
inline bool gbFirstPress = false;
// 1-based agenda position of the current item; 0 when a meeting opens.
inline int16_t gCurFlowIdx = 0;

// Reads the T_YA row with that key; none (with a trace) when it cannot be read
// or does not exist, failed set only when it could not be read.
std::optional<YaType> LoadYaItem(int32_t yaId, bool* failed = nullptr);
// Loads the T_YA row with that key into gtFVYA; False (with a trace) when it
// cannot be read or does not exist, gtFVYA then unchanged.
bool GetgtFVYA(int32_t yaId);
// Resets gtFVYA for a new item: texts empty, numbers 0, ya_time -1,
// ya_layoutstyle "0", the option table empty. Key, position, type and key set
// stay for the caller to set.
void ClearGtFVYA();
// Reads the current item's stored result and countdown, then parses the
// parameter text into the record of the type's family. False when the number
// of fields does not fit the type (the record keeps its values) or the type has
// no layout.
bool GetDBFlowPar(int16_t style, const QString& text);
// The packed parameter text of the type's record, as the item dialogs store
// it; "" for a type without a layout.
QString JoinFlowPar(int16_t style);
// The current item's type, key set, layout and show parameters as texts.
bool GetCurFlowPar(QStringList& out);
// Writes ya_state, ya_result and ya_date of one row; False when no row was saved.
bool SaveVoteState(int32_t yaId, int16_t state, const QString& result, const QString& date);
// True when some item has been voted.
bool JudgeMeetVoted();
// True when the agenda has items.
bool JudgeYA();
// True when there are projection items.
bool JudgeTY();

} // namespace vt
