/*
 * Fills gShowPar and the key-set counts from Portray.ini in one pass. Key reads a single value,
 * SetCount turns a section's count key into a number of sets, and ReadSets fills a slice of an
 * already sized list from numbered name and colour keys. Vote sets, built-in evaluation sets and
 * custom evaluation sets are read in that order, because the custom sets are placed after the
 * built-in ones in the same list.
 */
#include "core/mdlShowPar.h"

#include "core/GeneralHelpers.h"
#include "core/IniFile.h"
#include "core/SysPar.h"

namespace vt
{

namespace
{

QString Key(const QString& section, const QString& key)
{
    return IniFile::read(gSysPath.PortrayIni, section, key);
}

// A count key as a number of sets, converted like every INI number (leading
// numeric part, halves to even); anything outside 1..32767 means no sets.
int SetCount(const QString& section)
{
    const double c = RoundHalfEven(LeadingNumber(Key(section, QStringLiteral("count"))));
    return c >= 1 && c <= 32767 ? static_cast<int>(c) : 0;
}

// Precondition: sets holds at least first + count elements. Keys are numbered from 1, so slot
// first + i takes key i + 1. For example, first 3 and i 0 read name1 and color1 into slot 3.
void ReadSets(const QString& section, QList<KeySetType>& sets, int first, int count, bool names)
{
    for (int i = 0; i < count; ++i) {
        KeySetType& set = sets[first + i];
        const QString n = QString::number(i + 1);
        if (names)
            set.Name = Key(section, QStringLiteral("name") + n);
        set.Color = Key(section, QStringLiteral("color") + n);
    }
}

} // namespace

bool LoadShowPar()
{
    ShowParType& p = gShowPar;

    const int votes = SetCount(QStringLiteral("vote"));
    // A count of 0 leaves VoteKeySets as it was; only the global count below is reset.
    if (votes > 0) {
        p.VoteKeySets = QList<KeySetType>(votes);
        ReadSets(QStringLiteral("vote"), p.VoteKeySets, 0, votes, true);
    }
    giVoteKeySets = static_cast<int16_t>(votes);

    const double show =
        RoundHalfEven(LeadingNumber(Key(QStringLiteral("discuss"), QStringLiteral("showresult"))));
    // A value outside the int16 range is stored as 0, not truncated.
    p.EvalShowResult = show >= -32768 && show <= 32767 ? static_cast<int16_t>(show) : 0;

    const int builtIn = SetCount(QStringLiteral("discuss"));
    if (builtIn > 0) {
        p.EvalKeySets = QList<KeySetType>(builtIn);
        ReadSets(QStringLiteral("discuss"), p.EvalKeySets, 0, builtIn, true);
    }
    // Counts only vote and built-in evaluation sets, capped at the int16 maximum. The custom sets
    // are added later and never enter this total.
    giAllKeySets = static_cast<int16_t>(std::min(votes + builtIn, 32767));
    giDiscussKeySets = static_cast<int16_t>(builtIn);

    // Custom sets follow the built-in ones and carry colours only.
    const int custom = std::min(SetCount(QStringLiteral("customdiscuss")), 32767 - builtIn);
    // The cap above keeps builtIn + custom within 32767. For example, 32000 built-in sets leave
    // room for at most 767 custom ones.
    if (custom > 0) {
        // resize keeps the built-in sets already read and appends empty slots for the custom ones.
        p.EvalKeySets.resize(builtIn + custom);
        ReadSets(QStringLiteral("customdiscuss"), p.EvalKeySets, builtIn, custom, false);
    }

    p.SignNames = Key(QStringLiteral("sign"), QStringLiteral("name"));
    p.SignColors = Key(QStringLiteral("sing"), QStringLiteral("color")); // the section is spelled so
    p.ElectionColors = Key(QStringLiteral("election"), QStringLiteral("color"));
    p.AnswerColors = Key(QStringLiteral("answerselect"), QStringLiteral("color"));

    p.KeyTipShow = RoundHalfEven(LeadingNumber(Key(QStringLiteral("keytip"), QStringLiteral("show")))) == 1;
    const double tips = RoundHalfEven(LeadingNumber(Key(QStringLiteral("keytip"), QStringLiteral("count"))));
    // Keys key1 to keyk go to elements 1 to k. A count of 0 or less leaves KeyTips unchanged.
    if (tips > 0 && tips <= 32767) {
        const int k = static_cast<int>(tips);
        p.KeyTips = QStringList(k + 1);
        for (int i = 1; i <= k; ++i)
            p.KeyTips[i] = Key(QStringLiteral("keytip"), QStringLiteral("key") + QString::number(i));
    }

    p.EvalKindName = Key(QStringLiteral("ScanSytleTxt"), QStringLiteral("Discuss")); // spelled so
    if (p.EvalKindName.isEmpty())
        p.EvalKindName = QStringLiteral("评议");
    // Always true: missing keys only leave values empty.
    return true;
}

} // namespace vt
