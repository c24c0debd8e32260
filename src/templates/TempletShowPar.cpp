/*
 * Converts a template's show parameters between the stored text and a record. ParseShowPar
 * requires exactly the kind's field count and fills a record that starts from DefaultShowPar.
 * FormatShowPar writes the flags, style, background kind, colour and picture, and the page rows
 * only for kinds 2, 30 and 34, in that order. Field positions on reading come from the ShowPar
 * field helpers.
 */
#include "templates/TempletShowPar.h"

#include "core/GeneralHelpers.h"
#include "core/SysPar.h"
#include "core/mdlFile.h"
#include "core/mdlString.h"

#include <QStringList>
#include <cmath>
#include <limits>

namespace vt {

namespace {

const QChar kBar = QLatin1Char('|');

// These kinds carry the extra entries-per-page field.
bool HasPageRows(int16_t kind) { return kind == 2 || kind == 34 || kind == 30; }

// A whole number in range, or nothing: a field that cannot be a control's index.
std::optional<int32_t> WholeInRange(double v)
{
    // Rounds half to even: for example, 2.5 gives 2 and 3.5 gives 4. A NaN, an infinity or a value
    // outside int32 gives nothing, so ShowParInt yields 0 and ShowParColor fails.
    const double r = RoundHalfEven(v);
    if (!std::isfinite(r) || r < double(std::numeric_limits<int32_t>::min()) ||
        r > double(std::numeric_limits<int32_t>::max()))
        return std::nullopt;
    return static_cast<int32_t>(r);
}

} // namespace

TempletShowPar DefaultShowPar(int16_t kind)
{
    TempletShowPar p;
    p.kind = kind;
    for (int i = 0; i < ShowParFlagCount(kind); ++i)
        p.show << false;
    p.style = kind == 30 ? kBatchTableStyle : 0;
    return p;
}

bool ShowParFlag(const QString& field) { return LeadingNumber(field) != 0; }

int32_t ShowParInt(const QString& field) { return WholeInRange(LeadingNumber(field)).value_or(0); }

bool ShowParColor(const QString& field, int32_t& colour)
{
    const auto v = WholeInRange(LeadingNumber(field));
    if (!v)
        return false;
    colour = *v;
    return true;
}

std::optional<TempletShowPar> ParseShowPar(int16_t kind, const QString& text)
{
    const int need = ShowParFieldCount(kind);
    QStringList f;
    if (need == 0 || SplitEsc(f, text, kBar) + 1 != need)
        return std::nullopt;
    TempletShowPar p = DefaultShowPar(kind);
    for (int i = 0; i < ShowParFlagCount(kind); ++i)
        p.show[i] = ShowParFlag(f[i]);
    p.style = ShowParInt(f[ShowParStyleField(kind)]);
    p.backKind = ShowParInt(f[ShowParBackKindField(kind)]);
    // An out-of-range colour rejects the whole text, not just the field.
    if (!ShowParColor(f[ShowParBackColorField(kind)], p.backColor))
        return std::nullopt;
    p.backPicture = f[ShowParBackPictureField(kind)];
    if (HasPageRows(kind))
        p.pageRows = ShowParInt(f[kShowParPageRowsField]);
    return p;
}

QString FormatShowPar(const TempletShowPar& par)
{
    const int need = ShowParFieldCount(par.kind);
    if (need == 0)
        return QString();
    QStringList f;
    for (int i = 0; i < ShowParFlagCount(par.kind); ++i)
        f << (par.show.value(i) ? QStringLiteral("1") : QStringLiteral("0"));
    f << QString::number(par.style) << QString::number(par.backKind) << QString::number(par.backColor)
      << par.backPicture;
    if (HasPageRows(par.kind))
        f << QString::number(par.pageRows);
    return JoinEsc(f, kBar);
}

QString StoredPictureName(const QString& file) { return GetShowFilePath(gSysPath.VotePic, file, false); }

QString PicturePath(const QString& stored) { return GetShowFilePath(gSysPath.VotePic, stored, true); }

} // namespace vt
