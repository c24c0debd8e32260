/*
 * Reads and writes a templet's layout text, which is one escaped entry per box joined by '|' and
 * then a chart part that is itself '/'-joined into place, colors and the remaining styles. The box
 * count comes from the item type, and the chart's part count from the box count, so parsing needs
 * both first.
 */
#include "data/TempletLayout.h"

#include "core/mdlString.h"

namespace vt {

namespace {

QStringList Split(const QString& text, QChar delim)
{
    QStringList out;
    SplitEsc(out, text, delim);
    return out;
}

} // namespace

// Any other type gets 0, which ParseTempletLayout rejects.
int TempletLayoutBoxes(int16_t itemType)
{
    switch (itemType) {
    case 99:
        return kSignLayoutBoxes;
    case 0:
    case 1:
    case 2:
    case 30:
    case 34:
        return kVoteLayoutBoxes;
    default:
        return 0;
    }
}

int TempletChartParts(int boxes) { return boxes == kSignLayoutBoxes ? 3 : 5; }

std::optional<TempletChartPar> ParseTempletChartPar(const QString& text, int parts)
{
    const QStringList p = Split(text, QLatin1Char('/'));
    // Requiring at least 3 parts guarantees place, colors and one or more styles.
    if (p.size() != parts || parts < 3)
        return std::nullopt;
    return TempletChartPar{p[0], p[1], p.mid(2)};
}

std::optional<TempletLayout> ParseTempletLayout(const QString& text, int boxes)
{
    const QStringList entries = Split(text, QLatin1Char('|'));
    // With 4 boxes, for example, exactly 5 entries are needed; the last is the chart.
    if (boxes <= 0 || entries.size() != boxes + 1)
        return std::nullopt;
    const auto chart = ParseTempletChartPar(entries[boxes], TempletChartParts(boxes));
    if (!chart)
        return std::nullopt;
    return TempletLayout{entries.mid(0, boxes), *chart};
}

QString FormatTempletChartPar(const TempletChartPar& chart)
{
    return JoinEsc(QStringList{chart.place, chart.colors} + chart.styles, QLatin1Char('/'));
}

QString FormatTempletLayout(const TempletLayout& layout)
{
    return JoinEsc(layout.elements + QStringList{FormatTempletChartPar(layout.chart)}, QLatin1Char('|'));
}

} // namespace vt
