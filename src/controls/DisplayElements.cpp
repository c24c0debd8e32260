/*
 * Keeps, for a screen surface, a table of element records: one per info box and a last one for the
 * chart. Drawing and layout steps read these records to print into boxes. applyBoxLayout fills
 * each record's alignment and shadow colour, and SetInfoText and ShowScanState later print with
 * them, shrinking the font when a line would overflow its box. chartIndex is always the table's
 * last slot, so the box loops stop before it. Errors travel as DisplayError exceptions: trapped
 * routes them to ShowErr under the screen's name, and commandError shows them in a message box.
 */
#include "controls/DisplayElements.h"

#include "controls/mdlUtlChart.h"
#include "controls/utlChart.h"
#include "core/GeneralHelpers.h"
#include "core/MsgBox.h"
#include "core/mdlGeneralSub.h"
#include "core/mdlPicEffect.h"
#include "core/mdlString.h"
#include "core/widgets/mdlGeneralCtl.h"
#include "data/FieldNumbers.h"

#include <QFontMetricsF>
#include <QTableWidget>

#include <algorithm>
#include <cmath>

namespace vt {

ElementSurface::ElementSurface(int boxes, const QString& name, QWidget* parent)
    : DisplaySurface(parent), name_(name)
{
    // The boxes are made first. The table then gets one slot more than the box count, and
    // chartIndex() names that slot.
    SetBoxCount(boxes);
    elements_.resize(boxes + 1);
}

const DisplayElement& ElementSurface::Element(int i) const
{
    // Indices outside the table get one shared default record instead of failing.
    static const DisplayElement none;
    return i >= 0 && i < elements_.size() ? elements_[i] : none;
}

void ElementSurface::resetElements()
{
    const int n = int(elements_.size());
    // Keeps the table's size but returns every field to its default. The last record is marked as
    // the chart again.
    elements_ = QVector<DisplayElement>(n);
    elements_[n - 1].kind = dekChart;
}

void ElementSurface::styleChart(double legendSize)
{
    utlChart* c = Chart();
    auto font = [](double size) {
        QFont f(QStringLiteral("黑体"));
        f.setPointSizeF(size);
        return f;
    };
    c->SetFontTitle(font(35.25));
    c->SetFontFootnote(font(24.75));
    c->SetFontLegendText(font(legendSize));
    c->SetFontRowText(font(20.25));
    c->SetFontColText(font(20.25));
    c->SetFontColText2(font(20.25));
    c->SetFontScaleText(font(15));
}

void ElementSurface::resetChart()
{
    utlChart& c = *Chart();
    c.hide();
    c.SetChartType(0);
    c.SetRow(1);
    c.SetRowText(QString());
    c.SetColorColText(0xFFFFFF);
    c.SetColorColText2(0xFFFFFF);
    c.SetColorColTextB(0);
    c.SetColorColText2B(0);
}

void ElementSurface::RefreshCtl(int element)
{
    // The chart's index goes to RefreshChart; every other index is passed on as a box.
    if (element == chartIndex())
        RefreshChart();
    else
        RefreshBox(element);
}

void ElementSurface::setLabel(int i, const QString& label)
{
    if (i >= 0 && i < elements_.size())
        elements_[i].label = label;
}

namespace {
// Prints a text in its box; a line wider than the box (four-digit counts in a
// box laid out for three, a state with its note) is printed in a font just
// small enough to fit, never cut at the box's edge.
void PrintFitted(PicBox& box, const QString& text, qint32 shadow, qint32 align)
{
    // The width is measured with the box's font against its image, so the measure matches the
    // device the text is drawn on.
    const QFont set = box.font();
    const QFontMetricsF fm(set, &box.image());
    double widest = 0;
    for (const QString& line : SplitLines(text))
        widest = std::max(widest, fm.horizontalAdvance(line));
    const int room = box.scaleWidth() - 2; // the shadow's offset
    const bool shrink = room > 0 && widest > room;
    if (shrink) {
        QFont fitted(set);
        // A pixel-sized font scales in whole pixels. A point-sized font is floored to a quarter
        // point. For example, 24 pt with room 290 and widest 400: 24 x 0.725 = 17.4, then 69.6
        // quarters, floored to 69, which is 17.25 pt.
        if (set.pixelSize() > 0)
            fitted.setPixelSize(std::max(1, int(set.pixelSize() * room / widest)));
        else
            fitted.setPointSizeF(std::max(1.0, std::floor(set.pointSizeF() * room / widest * 4) / 4));
        box.setFont(fitted);
    }
    PrintTxt(box, text, shadow, align, -1, -1, 2, 2, true, 5);
    // The layout's font is put back, so the next text starts from the full size again.
    if (shrink)
        box.setFont(set);
}
} // namespace

void ElementSurface::SetInfoText(int n, const QString& text)
{
    PicBox* box = BoxPic(n);
    // BoxPic is checked first, so a negative or too-large n returns before elements_ is indexed.
    // The chart's slot and the slots beyond it are refused.
    if (!box || n >= chartIndex() || elements_[n].shown == 0)
        return;
    const DisplayElement& e = elements_[n];
    PrintFitted(*box, e.label + text, e.shadow, e.align);
}

void ElementSurface::ShowScanState(bool flash)
{
    PicBox* box = BoxPic(0);
    if (!box)
        return;
    const QString text = box->tag(); // a copy: printing sets the tag afresh
    // A shadow of -1 means no shadow, so alternating calls make the state text blink.
    PrintFitted(*box, text, flash ? box->backColor() : -1, elements_[0].align);
}

void ElementSurface::applyBoxLayout(const QStringList& elements)
{
    // Stops at the chart's slot even when more element texts are given.
    for (int i = 0; i < elements.size() && i < chartIndex(); ++i) {
        PicBox* box = BoxPic(i);
        if (!box)
            continue;
        const QString align = PicLayoutPar(*box, false, elements[i], ScaleX(), ScaleY(), true);
        elements_[i].shadow = box->backColor();
        // The alignment is the leading number of the text the layout returns, rounded to the
        // nearest whole value.
        elements_[i].align = int32_t(Nearest(LeadingNumber(align)));
    }
}

void ElementSurface::applyChartLayout(const TempletChartPar& chart, float textScale)
{
    utlChart& c = *Chart();
    ObjLayout(&c, false, chart.place, ScaleX(), ScaleY());
    legendColors_ = chart.colors;
    // Style parts are numbered from 1 and match list entries from 0.
    for (int part = 1; part <= chart.styles.size(); ++part)
        GetLetChartSet(c, false, part, chart.styles[part - 1], textScale);
}

void ElementSurface::hideElements()
{
    for (int i = 0; i < BoxCount(); ++i)
        SetBoxVisible(i, false);
    Chart()->hide();
    Grid()->hide();
}

int16_t ElementSurface::Int16Field(const QStringList& fields, int i)
{
    int16_t v = 0;
    // An index outside the list is thrown as a DisplayError, just like a value that does not fit
    // 16 bits.
    if (i < 0 || i >= fields.size())
        throw DisplayError{QStringLiteral("下标越界")};
    if (!ReadWholeField(fields[i], v))
        throw DisplayError{OverflowText()};
    return v;
}

void ElementSurface::reportError(const char* proc, const QString& description)
{
    ShowErr(name_ + QLatin1Char('_') + QLatin1String(proc), description);
}

void ElementSurface::commandError(const QString& title, const DisplayError& e)
{
    MsgBox(e.description, vbInformation, title);
}

} // namespace vt
