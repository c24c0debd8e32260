#pragma once
// The element table of a display screen on its surface: one record per info
// box and one for the chart, each with its kind, text alignment, shadow
// colour, shown flag and label, and the drawing steps the sign-in and vote
// displays share (writing a box, the blinking state text, transparency).
#include "controls/DisplaySurface.h"
#include "data/TempletLayout.h"

#include <QString>
#include <QStringList>
#include <QVector>
#include <cstdint>

namespace vt {

enum DisplayElementKind : int32_t { dekText = 0, dekPhoto = 1, dekChart = 2 };

struct DisplayElement {
    int32_t kind = dekText;
    int32_t align = 0;  // TxtAlign of the box's text
    int32_t shadow = 0; // the box's back colour after the layout
    int16_t shown = 0;  // 0 off
    QString label;      // printed before every text put into the box
};

// An error inside a display command or template step; its text is what the
// screen reports.
struct DisplayError {
    QString description;
};

class ElementSurface : public DisplaySurface {
    Q_OBJECT
public:
    // name: the screen's name, the first part of the places its errors are
    // reported under ("frmVote" gives "frmVote_LetShowPar").
    ElementSurface(int boxes, const QString& name, QWidget* parent = nullptr);

    const QString& ScreenName() const { return name_; }
    // Records 0..boxes-1 for the info boxes, the last one for the chart.
    const QVector<DisplayElement>& Elements() const { return elements_; }
    const DisplayElement& Element(int i) const;
    const QStringList& ShowPar() const { return showPar_; }
    // The legend colours of the last applied layout.
    const QString& LegendColors() const { return legendColors_; }

    // Writes label + text into box n with the element's alignment and shadow;
    // nothing while the element is off. Errors end the step silently.
    void SetInfoText(int n, const QString& text);
    // Re-prints box 0's text, with its shadow in the box's back colour when
    // flash is set and without one otherwise (the blink of a running scan).
    void ShowScanState(bool flash);

protected:
    int chartIndex() const { return int(elements_.size()) - 1; }
    // A fresh table of cleared records, the chart record last.
    void resetElements();
    // The chart's fonts of the display screens ("黑体"), with the legend's size.
    void styleChart(double legendSize);
    // The chart as a template load starts it: hidden, a pie, row 1 without a
    // text, white column texts with black shadows.
    void resetChart();
    // A box (or the chart) takes the background under it.
    void RefreshCtl(int element);
    void setLabel(int i, const QString& label);
    // Applies the element texts to boxes 0..n-1 (scaled by the surface's
    // factors) and records each element's alignment and shadow colour.
    void applyBoxLayout(const QStringList& elements);
    // Places the chart by a layout's chart entry (scaled by the surface's
    // factors), keeps its legend colours and sets its text styles, chart
    // texts scaled by textScale.
    void applyChartLayout(const TempletChartPar& chart, float textScale);
    // Every box, the chart and the grid hidden, as a layout load starts.
    void hideElements();
    // Field i of a command or parameter list read as a 16-bit whole number;
    // an overflow is a DisplayError.
    static int16_t Int16Field(const QStringList& fields, int i);
    // Runs a step that traps its own errors: reported through ShowErr under
    // name_ + "_" + proc; false after an error.
    template <class F> bool trapped(const char* proc, F&& f);
    // Shows a command's error in the information box of the command's title.
    void commandError(const QString& title, const DisplayError& e);

    QVector<DisplayElement> elements_;
    QStringList showPar_;
    QString legendColors_;

private:
    void reportError(const char* proc, const QString& description);
    QString name_;
};

template <class F> bool ElementSurface::trapped(const char* proc, F&& f)
{
    try {
        f();
        return true;
    } catch (const DisplayError& e) {
        reportError(proc, e.description);
        return false;
    }
}

} // namespace vt
