/*
 * Drives the template designer's preview: ShowTemplet builds a kind's element table with sample
 * texts, then applies the stored template's layout text and show parameters. LetLayoutPar places
 * every box and the chart from the parsed layout and remembers both the stored text (applied_) and
 * what reads back right after (baseline_); GetLayoutPar reads the boxes back and, through
 * keepStored, writes untouched entries in their stored form. LetShowPar switches elements on or
 * off, loads the background and a demo result, and ShowResultView flips between the voting view
 * (boxes 0 to 8) and the result view (boxes above 8). Element index boxCount_ is always the chart,
 * and every lower index is a text box.
 */
#include "templates/TempletPreview.h"

#include "controls/mdlUtlChart.h"
#include "controls/utlChart.h"
#include "core/FontNames.h"
#include "core/GeneralHelpers.h"
#include "core/SysPar.h"
#include "core/Twips.h"
#include "core/mdlFile.h"
#include "core/mdlPicEffect.h"
#include "core/mdlShowPar.h"
#include "core/mdlString.h"
#include "core/widgets/mdlGeneralCtl.h"
#include "data/ShowParFields.h"
#include "data/TempletLayout.h"
#include "data/mdlFlowEdit.h"
#include "data/mdlItemExplain.h"
#include "data/mdlSysDB.h"

#include <QPainter>
#include <QTableWidget>

namespace vt {

TempletPreview::TempletPreview(QWidget* parent) : ElementSurface(1, QStringLiteral("frmVoteTemplet"), parent)
{
    styleChart(15.75);
    resetChart();
}

void TempletPreview::IniScalePar() { IniScale(); }

// Indexes outside the boxes, the chart's index boxCount_ included, are ignored. The new values
// take effect only at the next RefreshCtl, which reads align and shadow from elements_.
void TempletPreview::SetElementStyle(int i, int32_t align, int32_t shadow)
{
    if (i < 0 || i >= boxCount_)
        return;
    elements_[i].align = align;
    elements_[i].shadow = shadow;
}

// elements_ gets one entry more than the boxes, the last one being the chart. subKind_ must
// already hold the sub-kind to show, because box 10's sample text depends on it.
void TempletPreview::buildTable(int16_t eType, const QString& sType)
{
    const QString key = GetItemKeyName(eType);
    // Kind 99 gets the nine sign-in sample texts; text 8 is a photo path rather than text, and its
    // element is drawn as a picture.
    if (eType == 99) {
        boxCount_ = kSignLayoutBoxes;
        SetBoxCount(boxCount_);
        texts_ = QStringList{QStringLiteral("准备签到"),
                             QStringLiteral("应到人数:88"),
                             QStringLiteral("实到人数:88"),
                             QStringLiteral("未到人数:88"),
                             QStringLiteral("会议标题\r\n某区人民代表大会常务委员会第三十六次会议"),
                             GetShowLabel(5) + QStringLiteral("100%"),
                             GetShowLabel(9),
                             QStringLiteral("代表姓名 签到"),
                             gSysPath.Photo + QStringLiteral("代表照片.jpg")};
        elements_ = QVector<DisplayElement>(boxCount_ + 1);
        elements_[8].kind = dekPhoto;
        elements_[boxCount_].kind = dekChart;
        // A missing photo file leaves photo_ null, so RefreshCtl only clears box 8.
        photo_ = ExistFile(texts_[8]) ? QImage(texts_[8]) : QImage();
        // Sign-in has no result view, so the voting view is forced.
        resultView_ = false;
        return;
    }
    boxCount_ = kVoteLayoutBoxes;
    SetBoxCount(boxCount_);
    // Box 10 defaults to a fixed pass-line sample. Kind 1 shows a satisfaction sample only for
    // sub-kind 0 and is left empty otherwise.
    QString passLine = QStringLiteral("表决结果:未通过");
    if (eType == 1)
        passLine = subKind_ == 0 ? key + QStringLiteral("结果:基本满意") : QString();
    texts_ = QStringList{QStringLiteral("准备") + key,
                         GetShowLabel(0) + QStringLiteral("88"),
                         GetShowLabel(1) + QStringLiteral("88"),
                         GetShowLabel(4) + QStringLiteral("88"),
                         GetShowLabel(3) + QStringLiteral("88"),
                         QStringLiteral("议案标题--") + sType,
                         QStringLiteral("议案说明"),
                         key + QStringLiteral("计时:03:00"),
                         key + gSysPar.timetip,
                         QStringLiteral("议案结果"),
                         passLine,
                         GetShowLabel(6) + QStringLiteral("88"),
                         GetShowLabel(7) + QStringLiteral("88")};
    elements_ = QVector<DisplayElement>(boxCount_ + 1);
    elements_[boxCount_].kind = dekChart;
    RaiseBox(10);
}

// Kinds without layout boxes return false before anything changes. shown is set last inside the
// trapped body, so it is true only when the body ran to its end.
bool TempletPreview::ShowTemplet(int16_t eType, int16_t iType2, const QString& sType)
{
    bool shown = false;
    trapped("ShowTemplet", [&] {
        if (TempletLayoutBoxes(eType) == 0)
            return;
        // box 10's sample depends on the key set being shown
        const int16_t keepSub = subKind_;
        subKind_ = iType2;
        buildTable(eType, sType);
        subKind_ = keepSub;
        // Both are cleared so that keepStored cannot carry entries over from the previously shown
        // template.
        applied_ = {};
        baseline_ = {};
        if (GetFVMB(eType, iType2)) {
            kind_ = eType;
            subKind_ = iType2;
            // The layout goes first: it hides every element and places them, and only then do the
            // show parameters switch elements on. baseline_ is read again afterwards because
            // LetShowPar restyles and refills the chart, so an untouched chart compares equal to
            // it.
            LetLayoutPar(eType, gtFVMB.mb_layoutpar);
            LetShowPar(eType, gtFVMB.mb_showpar);
            baseline_ = readLayout();
        }
        // An empty sType falls back to the kind's item type name.
        kindLabel_ = sType.isEmpty() ? GetItemTypeName(eType) : sType;
        shown = true;
    });
    return shown;
}

bool TempletPreview::LetLayoutPar(int16_t kind, const QString& layout)
{
    bool applied = false;
    trapped("LetLayoutPar", [&] {
        // Hiding happens before any check, so a rejected layout leaves every box and the chart
        // hidden.
        hideElements();
        const int boxes = TempletLayoutBoxes(kind);
        // A kind whose box count differs from the current table (a table built for another kind)
        // is refused, as is a kind with no boxes.
        if (boxes == 0 || boxes != boxCount_)
            return;
        const auto lay = ParseTempletLayout(layout, boxes);
        if (!lay)
            return;
        // the designer's chart texts grow with the larger factor, as its fonts do
        applyChartLayout(lay->chart, SMax());
        applyBoxLayout(lay->elements);
        applied_ = *lay;
        // applied_ keeps the stored text and baseline_ keeps what the boxes read back, for
        // keepStored to compare later.
        baseline_ = readLayout();
        applied = true;
    });
    return applied;
}

// Reads the current placement back into the stored form. Each box is written with its alignment as
// an extra field, and the inverse scale factors Ix and Iy convert screen size back to designed
// size.
TempletLayout TempletPreview::readLayout()
{
    TempletLayout lay;
    for (int i = 0; i < boxCount_; ++i)
        lay.elements << PicLayoutPar(*BoxPic(i), true, QString::number(elements_[i].align), Ix(), Iy(), false);
    utlChart& c = *Chart();
    lay.chart.place = ObjLayout(&c, true, QString(), Ix(), Iy());
    lay.chart.colors = GetLetChartSet(c, true, 0, QString(), 1.0f);
    // Vote tables (13 boxes) write three chart styles, one for each part from 1 to 3; sign-in
    // writes one.
    const int parts = isVoteKind() ? 3 : 1;
    for (int part = 1; part <= parts; ++part)
        lay.chart.styles << GetLetChartSet(c, true, part, QString(), IMin());
    return lay;
}

QString TempletPreview::GetLayoutPar()
{
    QString out;
    trapped("GetLayoutPar", [&] {
        TempletLayout lay = readLayout();
        keepStored(lay);
        // The colours written become the legend colours, so later demo charts in LetShowPar use
        // them.
        legendColors_ = lay.chart.colors;
        out = FormatTempletLayout(lay);
    });
    return out;
}

// Entries are matched by index and bounded by the shorter list. For example, an element whose
// stored text has 11 fields and whose read-back equals baseline_ is written back verbatim. A
// stored text with 10 fields fails taken, so the box's own reading is written. Colours skip the
// field-count check and need only a non-empty baseline.
void TempletPreview::keepStored(TempletLayout& lay) const
{
    // An entry read back as it was right after loading is written as stored:
    // pixel rounding, the chart's column count and the local font name must
    // not turn an untouched template into a change.
    // An entry the box refused when loading (wrong field count) left the box
    // as it was: it is written from the box, so the design and the text agree.
    const auto taken = [](const QString& stored, int fields) {
        return !stored.isEmpty() && stored.split(QLatin1Char(',')).size() == fields;
    };
    const auto same = [](const QStringList& now, const QStringList& base, int i) {
        return i < now.size() && i < base.size() && now[i] == base[i];
    };
    for (int i = 0; i < lay.elements.size() && i < applied_.elements.size(); ++i)
        if (same(lay.elements, baseline_.elements, i) && taken(applied_.elements[i], 11))
            lay.elements[i] = applied_.elements[i];
    if (!baseline_.chart.place.isEmpty() && lay.chart.place == baseline_.chart.place &&
        taken(applied_.chart.place, 4))
        lay.chart.place = applied_.chart.place;
    if (!baseline_.chart.colors.isEmpty() && lay.chart.colors == baseline_.chart.colors)
        lay.chart.colors = applied_.chart.colors;
    for (int i = 0; i < lay.chart.styles.size() && i < applied_.chart.styles.size(); ++i)
        if (same(lay.chart.styles, baseline_.chart.styles, i) && taken(applied_.chart.styles[i], 6))
            lay.chart.styles[i] = applied_.chart.styles[i];

    // a changed entry still names a font by its stored name when the font in
    // use is the face that name resolves to here (field 4 of an element, 0 of a style)
    const auto keepFamily = [](QString& now, const QString& was, int field) {
        // An entry with fewer fields than the font field, on either side, is left as read.
        QStringList f = now.split(QLatin1Char(','));
        const QStringList w = was.split(QLatin1Char(','));
        if (field >= f.size() || field >= w.size())
            return;
        f[field] = KeepStoredFamily(w[field], f[field]);
        now = f.join(QLatin1Char(','));
    };
    for (int i = 0; i < lay.elements.size() && i < applied_.elements.size(); ++i)
        keepFamily(lay.elements[i], applied_.elements[i], 4);
    for (int i = 0; i < lay.chart.styles.size() && i < applied_.chart.styles.size(); ++i)
        keepFamily(lay.chart.styles[i], applied_.chart.styles[i], 0);
}

// Fields are split on unescaped "|". When the kind has no show parameters, or the table belongs to
// another kind, the fields are kept as given, nothing is shown and false is returned.
bool TempletPreview::LetShowPar(int16_t kind, const QString& showPar)
{
    bool applied = false;
    trapped("LetShowPar", [&] {
        QStringList p;
        SplitEsc(p, showPar, QLatin1Char('|'));
        const int want = ShowParFieldCount(kind);
        if (want == 0 || TempletLayoutBoxes(kind) != boxCount_) {
            showPar_ = p;
            return;
        }
        // A wrong field count stores that many empty fields. Later reads such as ShowResultView's
        // field 2 then give 0, and false is returned.
        if (p.size() != want) {
            showPar_ = QStringList(QList<QString>(want));
            return;
        }
        showPar_ = p;
        utlChart& c = *Chart();
        if (kind == 99) {
            // For sign-in, field 6 set to 1 selects a picture background, and fields 7 and 8
            // supply its values.
            LoadBackground(Int16Field(p, 6) == 1, p[7], p[8]);
            IniPicInfo(0, 1, 0);
            IniPicInfo(1, 1, 0);
            const int16_t s = Int16Field(p, 5);
            // Styles 0 and 2 show boxes 2 and 3. Style 1 hides them and turns the chart legend on
            // instead. Any other style leaves both boxes as they were.
            if (s == 0 || s == 2) {
                IniPicInfo(2, 1, 0);
                IniPicInfo(3, 1, 0);
            } else if (s == 1) {
                IniPicInfo(2, 0, 0);
                IniPicInfo(3, 0, 0);
            }
            c.SetShowLegend(s == 1);
            c.SetChartType(0);
            // The demo data is loaded only when a random result is available; otherwise the chart
            // keeps its earlier data.
            if (GetRndItemResult(kind_, subKind_, 0, false, 0)) {
                IniChart(c, gsDemoNames, legendColors_, false);
                SetMschartValue(c, gsDemoCounts, gsDemoPercents, 0, false, 0);
            }
            // Fields 0 to 5 set elements 4 to 9 in turn (n + 4).
            for (int n = 0; n <= 5; ++n)
                IniPicInfo(n + 4, Int16Field(p, n), 0);
        } else {
            // For vote kinds, the background comes from fields 7 to 9. Elements 0 to 5 and 7 are
            // always shown.
            LoadBackground(Int16Field(p, 7) == 1, p[8], p[9]);
            for (int e : {0, 1, 2, 3, 4, 5, 7})
                IniPicInfo(e, 1, 0);
            // The pass line (box 10) appears for kind 0, and for kind 1 only with sub-kind 0 and
            // the system's EvalShowResult equal to 1.
            const bool passLine = kind == 0 || (kind == 1 && subKind_ == 0 && gShowPar.EvalShowResult == 1);
            IniPicInfo(10, passLine ? 1 : 0, 0);
            IniPicInfo(6, Int16Field(p, 0), 0);
            IniPicInfo(8, Int16Field(p, 1), 0);
            IniPicInfo(11, Int16Field(p, 4), 0);
            IniPicInfo(12, Int16Field(p, 5), 0);
            const bool percent = Int16Field(p, 3) != 0;
            const int16_t s = Int16Field(p, 6);
            ShowResultStyle(s);
            // Only kinds 2, 30 and 34 have the entries-per-page field 10; every other kind passes
            // 0.
            const int16_t perPage = (kind == 2 || kind == 30 || kind == 34) ? Int16Field(p, 10) : 0;
            if (GetRndItemResult(kind_, subKind_, s, percent, perPage)) {
                texts_[9] = gsDemoText;
                IniChart(c, gsDemoNames, legendColors_, false);
                // The demo's result text replaces box 9's sample. The chart value mode is 1 only
                // for style 3.
                SetMschartValue(c, gsDemoCounts, gsDemoPercents, s == 3 ? 1 : 0, percent, 0);
            }
            // Styles 0 and 90 show the result as text in box 9, drawn with the style itself so
            // that 90 prints a table, and hide the chart (element 13). Style 4 hides both. Every
            // other style shows the chart instead of box 9.
            if (s == 0 || s == 90) {
                IniPicInfo(9, 1, s);
                IniPicInfo(13, 0, 0);
            } else if (s == 4) {
                IniPicInfo(9, 0, 0);
                IniPicInfo(13, 0, 0);
            } else {
                IniPicInfo(9, 0, 0);
                IniPicInfo(13, 1, 0);
            }
        }
        // IniPicInfo made boxes visible only for the current view; ShowResultView then recomputes
        // visibility for all of them, including box 5's special case.
        ShowResultView(resultView_);
        applied = true;
    });
    return applied;
}

void TempletPreview::ShowResultStyle(int32_t style)
{
    trapped("ShowResultStyle", [&] { LetChartStyle(*Chart(), style, false); });
}

// The flag is stored even when the box stays hidden, because ShowResultView decides visibility
// from it later.
void TempletPreview::IniPicInfo(int index, int16_t show, int32_t style)
{
    trapped("IniPicInfo", [&] {
        if (index < 0 || index > boxCount_)
            return;
        elements_[index].shown = show;
        // The chart is shown for show values 1 and 2 only outside a vote kind or in the result
        // view. Any other non-zero value leaves the chart as it was.
        if (index == boxCount_) {
            if (show == 0) {
                Chart()->hide();
            } else if (show == 1 || show == 2) {
                RefreshCtl(index, 1, 0);
                Chart()->setVisible(!isVoteKind() || resultView_);
            }
            return;
        }
        if (show == 0) {
            SetBoxVisible(index, false);
            return;
        }
        RefreshCtl(index, 1, style);
        // A box is painted but made visible only when it belongs to the current view. For example,
        // box 11 in the voting view is painted and flagged but stays hidden until
        // ShowResultView(true).
        if ((index <= 8) != resultView_)
            SetBoxVisible(index, true);
    });
}

// For the chart index, only a positive paintMode repaints the chart.
void TempletPreview::RefreshCtl(int index, int paintMode, int32_t style)
{
    trapped("RefreshCtl", [&] {
        if (index == boxCount_) {
            if (paintMode > 0)
                RefreshChart();
            return;
        }
        PicBox* box = BoxPic(index);
        if (!box)
            return;
        const DisplayElement& e = elements_[index];
        if (paintMode > 0)
            RefreshBox(index);
        // A photo element is cleared and the photo is scaled over the whole box. A null photo
        // leaves the box blank.
        if (e.kind == dekPhoto) {
            box->cls();
            if (!photo_.isNull()) {
                QPainter p(&box->image());
                p.drawImage(box->image().rect(), photo_);
                p.end();
                box->changed();
            }
            return;
        }
        // Style 90 prints the text as a table. Every other style prints it with the element's
        // shadow and alignment. An index past texts_ prints an empty string.
        if (style == 90)
            PrintTableText(*box, texts_.value(index), 0);
        else
            PrintTxt(*box, texts_.value(index), e.shadow, e.align, -1, -1, 2, 2, true, 5);
    });
}

// Non-vote kinds are always kept in the voting view.
void TempletPreview::ShowResultView(bool show)
{
    if (!isVoteKind()) {
        resultView_ = false;
        return;
    }
    resultView_ = show;
    for (int i = 0; i < boxCount_; ++i) {
        const bool shown = elements_[i].shown != 0;
        if (show) {
            // In the result view, box 5 follows show field 2's leading number rather than its own
            // flag. Boxes above 8 follow their flags.
            if (i == 5)
                SetBoxVisible(i, LeadingNumber(showPar_.value(2)) != 0);
            else
                SetBoxVisible(i, i > 8 && shown);
        } else {
            // In the voting view, only boxes 0 to 8 with their flag set are shown, and the chart
            // is hidden.
            SetBoxVisible(i, i <= 8 && shown);
        }
    }
    Chart()->setVisible(show && elements_[boxCount_].shown != 0);
}

} // namespace vt
