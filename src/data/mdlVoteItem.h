#pragma once
// The option table of the current item (the rows its answers are counted into
// and its result pages show), the show parameters of its display template, the
// layout of its result pages, and the keypad model's settings.
// (Part of the counting module; reports carry the "mdlVote_" location.)
#include <QString>
#include <cstdint>
#include <vector>

namespace vt {

// One row of the option table.
struct VoteItemType {
    // Options: the 1-based option index; candidates: the 1-based place in the
    // stored candidate list; write-in names: the row's own index; batch
    // sub-items: the 1-based sub-item index.
    int16_t iCode = 0;
    QString sName;    // option, candidate or write-in name; a sub-item's keypad text
    QString sColor;   // decimal RGB, red in the low byte; "" for none
    QString sCount;   // the count; for a sub-item its counts joined by "<"
    QString sPercent; // the percentage text
    QString sMode;    // sub-items: the 1-based number of their key set
    QString sSubName; // sub-items: the full name
};

// Rows 0..giVoteItemCount; -1 means empty. gtVoteItemSort grows with it for
// elections and batch votes and holds the order by votes.
inline std::vector<VoteItemType> gtVoteItem;
inline std::vector<VoteItemType> gtVoteItemSort;
inline int16_t giVoteItemCount = -1;

// Candidate rows at the head of a list election's table; its write-in rows follow.
inline int16_t giElectCandidates = 0;

// Empties the option table (and its copy ordered by votes).
void ClearVoteItems();
// The index of the first row with that code; -1 when none.
int16_t GetVoteItemIndex(int16_t code);

// Show state of the current item's template.
inline bool gbShowPercent = false;
// ShowStyle: 0 caption, 1 bars, 2 pie, 3 labelled bars, 4 grid, 90 batch table.
inline int16_t giResultStyle = 0;
inline bool gbTimeTip = false;
inline int16_t giPageItems = 0; // rows per result page of elections and batch votes

// Result pages of the current item.
inline int16_t giPageRows = 1;
inline int16_t giPageCount = 0;
inline int16_t giCurPage = 1;

// The election colours of Portray.ini as an escaped "/" list, taken when an
// election is prepared.
inline QString gsElectColors;

// The action state text of the current item ("准备表决", "表决结束"...).
inline QString gsActionState;

// Keypad model settings: the item types that may be created, and the most
// sub-items a batch vote may hold (the line width is giKeyLineWidth).
inline std::vector<int32_t> gAvailStyle{0, 1, 2, 30};
inline int16_t giMaxBatchItems = 200;

// Applies a keypad model (0..6) to the settings record and the values above;
// an unknown model keeps the offered item types.
void SetKeyboardType(int32_t model);

// Takes the show parameters of a template for an item type. Types 0 and 1 need
// ten fields, 2, 30 and 34 eleven (field 10 the rows per page); false, with
// the show state kept, for another count. Other types take plain defaults.
bool LetShowPar(int16_t style, const QString& showPar);
// Loads the template of the type and key set and takes its show parameters.
bool GetFlowShowPar(int16_t style, int16_t keySet);

// Builds the option table and the page layout. Names and colours are escaped
// "/" lists; flash is the item's keypad download data. Rows per page below 1
// take resultpageline of the settings, and never less than one.
bool IniVoteItem(int16_t style, const QString& names, const QString& colors, int16_t rowsPerPage,
                 const QString& flash);
// Prepares the current item (gtFVYA, its parameters parsed) for counting and
// display: template, option table, scan kind, first result line, action texts.
void IniCurFlowItem();
// The current item's parameters cannot be read: the options and result pages
// of the item read before it are dropped rather than shown as its own, and the
// action and state texts name the item's type and "参数无法读取".
void SetUnreadableFlowItem();
// The current item's options for the status monitor's setting panel, joined
// by "|": for elections the number to elect first, then the candidates.
QString GetWatchOptionText();
// A list election counted live: rebuilds the table when its write-in rows are
// not the keypads' write-in names, so that every name has its row after the
// candidates before counting; the names become gVoteResult.sOtherName.
void RefreshWriteInRows();

} // namespace vt
