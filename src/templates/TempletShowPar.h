#pragma once
// The show parameters of a display template (mb_showpar): which optional texts
// the display shows, the result style, the background and, for elections and
// batch votes, the entries per page. Stored as an escaped "|" list whose field
// count depends on the template kind; a text of another count carries none.
#include "data/ShowParFields.h"

#include <QList>
#include <QString>
#include <cstdint>
#include <optional>

namespace vt {

// The colour a colour box holds until one is chosen: the system's
// window-background colour code (&H80000005).
inline constexpr int32_t kWindowBackColor = int32_t(0x80000005);
// The only result style of batch-vote templates: the table of the batch's items.
inline constexpr int32_t kBatchTableStyle = 90;
// Entries per page of elections and batch votes until one is set, and its range.
inline constexpr int32_t kDefaultPageRows = 6;
inline constexpr int32_t kMinPageRows = 1;
inline constexpr int32_t kMaxPageRows = 10;


struct TempletShowPar {
    int16_t kind = 0;
    QList<bool> show;     // the flags, ShowParFlagCount of them
    int32_t style = 0;    // sign-in 0..2; others ShowStyle
    int32_t backKind = 0; // 0 colour, 1 picture
    int32_t backColor = kWindowBackColor;
    QString backPicture;                 // stored form: relative to SysRes/VotePic/ when it lies there
    int32_t pageRows = kDefaultPageRows; // stored for elections and batch votes only
};

// What a parameter dialog shows when no stored text applies; a batch vote's
// style is the batch table.
TempletShowPar DefaultShowPar(int16_t kind);

// Field readers of the stored form. A number is the field's leading number, 0
// without one.
bool ShowParFlag(const QString& field);
int32_t ShowParInt(const QString& field);
// A colour as a 32-bit integer; false when the number lies outside that range.
bool ShowParColor(const QString& field, int32_t& colour);

// Reads a stored text of the kind; nothing for a wrong field count or a kind
// without show parameters, or a colour beyond 32 bits.
std::optional<TempletShowPar> ParseShowPar(int16_t kind, const QString& text);
// Writes every field of the record's kind; "" for a kind without show parameters.
QString FormatShowPar(const TempletShowPar& par);

// A background picture's stored name (relative to SysRes/VotePic/ when it lies
// there) and the full path of a stored name.
QString StoredPictureName(const QString& file);
QString PicturePath(const QString& stored);

} // namespace vt
