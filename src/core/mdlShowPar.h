#pragma once
// Option names and colours of the keypad answers, read once at start-up from
// Portray.ini. Nothing writes the file; it ships with the program.
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>

namespace vt
{

// One answer key set.
struct KeySetType {
    QString Name;  // option names in key order, escaped list with "|"
    QString Color; // their colours, plain "," list of decimal RGB (red in the low byte)
};

struct ShowParType {
    QList<KeySetType> VoteKeySets; // by an item's key set number
    QList<KeySetType> EvalKeySets; // built-in sets, then the custom ones (colours only)
    QString SignNames;             // escaped list with "|"
    QString SignColors;            // "," list
    QString ElectionColors;        // "," list
    QString AnswerColors;          // "," list
    bool KeyTipShow = false;
    QStringList KeyTips{QString()}; // element 0 stays empty
    QString EvalKindName = QStringLiteral("评议");
    int16_t EvalShowResult = 0;
};

inline ShowParType gShowPar;
// Counts of key sets, set only when Portray.ini is read.
inline int16_t giVoteKeySets = 0;
inline int16_t giDiscussKeySets = 0; // built-in evaluation sets; custom ones not counted
inline int16_t giAllKeySets = 0;

// Reads gSysPath.PortrayIni into gShowPar and the counts. A missing file or
// key leaves empty texts and no sets; nothing is reported.
bool LoadShowPar();

} // namespace vt
