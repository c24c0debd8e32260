#pragma once
// The layout text of a display template (mb_layoutpar): an escaped "|" list of
// element texts (one per info box, 11 "," fields each) followed by the chart
// entry, itself an escaped "/" list of the chart's place, its legend colours
// and the text styles of its legend and column texts. The display screens, the
// agenda preview and the template designer read and write it here.
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

namespace vt {

// Info boxes of the sign-in layout (type 99) and of the vote kinds.
inline constexpr int kSignLayoutBoxes = 9;
inline constexpr int kVoteLayoutBoxes = 13;

struct TempletChartPar {
    QString place;      // "left,top,width,height" in design twips
    QString colors;     // legend colours, a "," list
    QStringList styles; // ChartTextPar of the legend text, then (vote kinds) the column texts
};

struct TempletLayout {
    QStringList elements; // TempletElement texts, one per info box
    TempletChartPar chart;
};

// The number of info boxes of an item type's layout: 9 for sign-in, 13 for
// the vote kinds (0, 1, 2, 30, 34), 0 for a type without a display layout.
int TempletLayoutBoxes(int16_t itemType);
// The chart entry's part count: 3 for sign-in, 5 for the vote kinds.
int TempletChartParts(int boxes);

// Reads a layout of `boxes` info boxes; nothing when the entry count or the
// chart entry's part count does not fit.
std::optional<TempletLayout> ParseTempletLayout(const QString& text, int boxes);
std::optional<TempletChartPar> ParseTempletChartPar(const QString& text, int parts);
QString FormatTempletChartPar(const TempletChartPar& chart);
QString FormatTempletLayout(const TempletLayout& layout);

} // namespace vt
