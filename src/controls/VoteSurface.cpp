/*
 * Drives the vote screen between two views: boxes 0 to 8 form the live view, while boxes 9 to 12
 * with the chart or table grid form the result view. Each element's shown flag, set from the
 * template by LetShowPar and IniPicInfo, says whether it may appear, and resultView_ says which
 * view is current; IniPicInfo, SetResultView and IniVoteTime all combine the two. GetRemoteCmd
 * dispatches each command; a load-template command runs IniLayoutPar, LetLayoutPar and LetShowPar
 * in order and keeps the item type and key set, which later result commands use to choose legend
 * colours. The result-picture variant updates the same way but never asks to be shown.
 */
#include "controls/VoteSurface.h"

#include "controls/mdlUtlChart.h"
#include "controls/utlChart.h"
#include "core/GeneralHelpers.h"
#include "core/SysPar.h"
#include "core/mdlIniFile.h"
#include "core/mdlPicEffect.h"
#include "core/mdlString.h"
#include "core/widgets/mdlGeneralCtl.h"
#include "data/FieldNumbers.h"
#include "data/ShowParFields.h"
#include "data/TempletLayout.h"
#include "data/mdlDbPrivate.h"
#include "data/mdlFlowEdit.h"
#include "data/mdlRemoteCmd.h"

#include <QTableWidget>
#include <algorithm>

namespace vt {

namespace {

constexpr int kBoxes = 13;
// The chart is addressed as element 13, one past the last box.
constexpr int kChart = 13;
constexpr int kState = 0, kExpected = 1, kPresent = 2, kNoPress = 3, kPressed = 4, kTitle = 5, kMemo = 6,
              kTime = 7, kTip = 8, kResultText = 9, kPassLine = 10, kResExpected = 11, kResPresent = 12;

// Styles 90 and 4 show the result as table text instead of a chart.
bool IsTableStyle(int32_t style) { return style == 90 || style == 4; }

// An item type counts as a vote kind when its template layout has the vote layout's number of
// boxes.
bool IsVoteKind(int32_t type) { return TempletLayoutBoxes(int16_t(type)) == kVoteLayoutBoxes; }

// Boxes 0 to 8 belong to the live view; the rest belong to the result view.
bool InLiveView(int element) { return element >= 0 && element <= kTip; }

} // namespace

VoteSurface::VoteSurface(Variant variant, const QString& name, QWidget* parent)
    : ElementSurface(kBoxes, name, parent), variant_(variant)
{
    styleChart(15.75);
    utlChart* c = Chart();
    // Only the screen variant fixes the chart scale at 0 to 90 in 9 steps.
    if (variant_ == Variant::Screen) {
        c->SetScaleMax(90);
        c->SetScaleCount(9);
    }
    c->move(0, TwipsToPx(2445));
    c->resize(TwipsToPx(6030), TwipsToPx(5145));
    resetElements();
}

bool VoteSurface::GetRemoteCmd(const QString& sCmd, bool bShow)
{
    const bool picture = variant_ == Variant::ResultPicture;
    const RemoteCmd cmd = ParseRemoteCmd(rkVote, sCmd);
    const QStringList& f = cmd.fields;
    try {
        // The result picture reads the percent flag first: a result command
        // too short to hold it is an error there.
        if (picture && cmd.code == rcResult && f.size() >= 2)
            Int16Field(f, 2);
        if (cmd.act == RemoteCmdAct::Ignore)
            return false;
        // A show-only command changes nothing and asks to be shown, except on the result picture.
        if (cmd.act == RemoteCmdAct::ShowOnly)
            return !picture;
        switch (cmd.code) {
        case rcPrepare:
            SetInfoText(kTitle, f[1]);
            SetInfoText(kMemo, f[2]);
            SetInfoText(kState, f[3]);
            SetInfoText(kExpected, f[4]);
            SetInfoText(kPresent, f[6]);
            SetInfoText(kPressed, f[7]);
            SetInfoText(kNoPress, f[8]);
            // The countdown label is stored before IniVoteTime writes the box, so the new label
            // goes out with the time text.
            elements_[kTime].label = f[9];
            IniVoteTime(int32_t(Nearest(LeadingNumber(f[5]))));
            SetResultView(false);
            break;
        case rcStartStop: {
            bool ok = false;
            // Unlike prepare, the time must be a whole number string: "90" gives 90 seconds, "abc"
            // a type-mismatch error, and "1e12" parses but fails RoundInt32, giving the overflow
            // error. The state text is written before the check, so it shows even when the time is
            // rejected.
            const double t = f[3].trimmed().toDouble(&ok);
            const auto seconds = ok ? RoundInt32(t) : std::nullopt;
            SetInfoText(kState, f[2]);
            if (!seconds)
                throw DisplayError{ok ? OverflowText() : QStringLiteral("类型不匹配")};
            IniVoteTime(*seconds);
            SetInfoText(kPresent, f[4]);
            SetInfoText(kPressed, f[5]);
            SetInfoText(kNoPress, f[6]);
            // Starting or stopping clears the countdown tip.
            ShowTimeTip(QString(), false);
            break;
        }
        case rcLiveCounts:
            SetInfoText(kPresent, f[1]);
            SetInfoText(kPressed, f[2]);
            SetInfoText(kNoPress, f[3]);
            break;
        case rcResult:
            runResult(f, cmd.resultStyle, bShow);
            break;
        case rcLeaveResult:
            if (cmd.hasTitle)
                SetInfoText(kTitle, f[1]);
            SetResultView(false);
            break;
        case rcResultStyle:
            // A style command applies the style, switching chart and grid visibility, unlike the
            // passes from result and template commands.
            ShowResultStyle(Int16Field(f, 1), true);
            break;
        case rcLoadTemplet: {
            IniLayoutPar();
            // The item type is the leading number of field 1, and a value beyond 32-bit range is
            // an error; the template is loaded without raising the screen.
            const auto type = RoundInt32(LeadingNumber(f[1]));
            if (!type)
                throw DisplayError{OverflowText()};
            itemType_ = *type;
            keySet_ = Int16Field(f, 2);
            LetLayoutPar(itemType_, f[3]);
            LetShowPar(itemType_, keySet_, f[4]);
            return false;
        }
        default:
            break;
        }
    } catch (const DisplayError& e) {
        // The error title carries the screen name, so each variant's errors can be told apart.
        commandError(ScreenName() + QStringLiteral("_GetRemoteCmd"), e);
        return false;
    }
    return !picture;
}

void VoteSurface::runResult(const QStringList& f, int16_t style, bool bShow)
{
    if (IsTableStyle(style)) {
        if (PicBox* box = BoxPic(kResultText))
            PrintTableText(*box, f[2], 0);
        SetInfoText(kPassLine, QString());
        SetInfoText(kResExpected, f[3]);
        SetInfoText(kResPresent, f[4]);
    } else {
        // The percent flag is read before anything is drawn, so a bad flag leaves the previous
        // result in place.
        const int16_t percent = Int16Field(f, 2);
        utlChart& c = *Chart();
        ShowResultStyle(style, false);
        // A vote or evaluation draws each option in the colour its key set gives it, so
        // one template serves key sets of different options; other kinds keep the template's.
        const bool keySetColours = (itemType_ == 0 || itemType_ == 1) && !f[4].isEmpty();
        IniChart(c, f[3], keySetColours ? f[4] : legendColors_, gSysPar.shownokey);
        // The meeting's present count is clamped to 0 to 32767 so it fits the int16_t that
        // SetMschartValue takes.
        const int present = std::clamp(int(gtMeetInfo.iPresentCount), 0, 32767);
        SetMschartValue(c, f[5], f[6], style == 3 ? 1 : 0, percent != 0, int16_t(present));
        SetInfoText(kResultText, f[7]);
        SetInfoText(kPassLine, f[8]);
        // An empty field 9 keeps the title already shown.
        if (!f[9].isEmpty())
            SetInfoText(kTitle, f[9]);
        SetInfoText(kResExpected, f[10]);
        SetInfoText(kResPresent, f[11]);
    }
    ShowTimeTip(QString(), false);
    // Every result ends with the tip cleared and the view chosen by bShow.
    SetResultView(bShow);
}

void VoteSurface::ShowVoteTime(const QString& sTime) { SetInfoText(kTime, sTime); }

void VoteSurface::ShowTimeTip(const QString& sTip, bool bFlash)
{
    PicBox* box = BoxPic(kTip);
    if (!box)
        return;
    // A flashing tip passes the box's back colour and a steady one passes -1.
    PrintTxt(*box, sTip, bFlash ? box->backColor() : -1, TxtAlignAt, -1, -1, 2, 2, true, 5);
}

void VoteSurface::IniLayoutPar()
{
    trapped("IniLayoutPar", [&] {
        resetChart();
        IniScale();
        resetElements();
        SetBoxCount(kBoxes);
        // The pass line is raised above the other boxes, so it stays on top where boxes overlap.
        RaiseBox(kPassLine);
        setLabel(kExpected, GetShowLabel(0));
        setLabel(kPresent, GetShowLabel(1));
        setLabel(kNoPress, GetShowLabel(4));
        setLabel(kPressed, GetShowLabel(3));
        setLabel(kResExpected, GetShowLabel(6));
        setLabel(kResPresent, GetShowLabel(7));
    });
}

bool VoteSurface::LetLayoutPar(int32_t itemType, const QString& layout)
{
    bool applied = false;
    trapped("LetLayoutPar", [&] {
        // Everything is hidden first, so a non-vote item type or an unparsable layout leaves the
        // screen empty and returns false.
        hideElements();
        if (!IsVoteKind(itemType))
            return;
        const auto lay = ParseTempletLayout(layout, kVoteLayoutBoxes);
        if (!lay)
            return;
        Chart()->move(0, 0);
        applyChartLayout(lay->chart, ChartTextScale());
        applyBoxLayout(lay->elements);
        applied = true;
    });
    return applied;
}

bool VoteSurface::LetShowPar(int32_t itemType, int16_t keySet, const QString& showPar)
{
    bool applied = false;
    trapped("LetShowPar", [&] {
        QStringList p;
        SplitEsc(p, showPar, QLatin1Char('|'));
        const int want = IsVoteKind(itemType) ? ShowParFieldCount(int16_t(itemType)) : 0;
        // A non-vote type keeps the fields as given and counts as applied, without setting up any
        // box.
        if (want == 0) {
            showPar_ = p;
            applied = true;
            return;
        }
        if (p.size() != want) {
            showPar_ = QStringList(QList<QString>(want));
            return;
        }
        showPar_ = p;
        LoadBackground(Int16Field(p, 7) != 0, p[8], p[9]);
        for (int e : {kState, kExpected, kPresent, kNoPress, kPressed, kTitle, kTime})
            IniPicInfo(e, 1);
        // The pass line is shown only for item type 0, or for type 1 with key set 0.
        IniPicInfo(kPassLine, itemType == 0 || (itemType == 1 && keySet == 0) ? 1 : 0);
        IniPicInfo(kMemo, Int16Field(p, 0));
        IniPicInfo(kTip, Int16Field(p, 1));
        IniPicInfo(kResExpected, Int16Field(p, 4));
        IniPicInfo(kResPresent, Int16Field(p, 5));
        const int16_t style = Int16Field(p, 6);
        ShowResultStyle(style, false);
        // Field 6 is the result style: 0 or 90 uses the result text box, 4 uses neither text nor
        // chart, and any other value uses the chart.
        if (style == 0 || style == 90) {
            IniPicInfo(kResultText, 1);
            IniPicInfo(kChart, 0);
        } else if (style == 4) {
            IniPicInfo(kResultText, 0);
            IniPicInfo(kChart, 0);
        } else {
            IniPicInfo(kResultText, 0);
            IniPicInfo(kChart, 1);
        }
        applied = true;
    });
    return applied;
}

void VoteSurface::IniPicInfo(int element, int16_t value)
{
    elements_[element].shown = value;
    if (element == kChart) {
        // The chart is refreshed even when hidden, and it becomes visible only in the result view.
        RefreshCtl(element);
        if (value == 0)
            Chart()->hide();
        else if (value == 1 || value == 2)
            Chart()->setVisible(resultView_);
        return;
    }
    if (value == 0) {
        SetBoxVisible(element, false);
        return;
    }
    RefreshCtl(element);
    // A nonzero flag shows a box only when it belongs to the current view: in the live view, pass
    // line box 10 gives false against false and stays as it was. A box of the other view is not
    // hidden here.
    if (InLiveView(element) != resultView_)
        SetBoxVisible(element, true);
}

void VoteSurface::SetResultView(bool on)
{
    resultView_ = on;
    for (int i = 0; i < kBoxes; ++i) {
        const bool shown = elements_[i].shown != 0;
        if (on) {
            // In the result view the title follows show parameter 2 instead of its shown flag.
            if (i == kTitle)
                SetBoxVisible(i, LeadingNumber(showPar_.value(2)) != 0);
            else
                SetBoxVisible(i, !InLiveView(i) && shown);
        } else {
            SetBoxVisible(i, InLiveView(i) && shown);
        }
    }
    // The chart appears only in the result view and only when its flag is nonzero.
    Chart()->setVisible(on && elements_[kChart].shown != 0);
}

void VoteSurface::ShowResultStyle(int32_t style, bool apply)
{
    trapped("ShowResultStyle", [&] {
        LetChartStyle(*Chart(), style, apply);
        if (!apply)
            return;
        // Only with apply does the style switch visibility: the chart for styles 1 to 3, the grid
        // for 4, and neither for 90.
        Chart()->setVisible(style >= 1 && style <= 3);
        Grid()->setVisible(style == 4);
    });
}

void VoteSurface::IniVoteTime(int32_t seconds)
{
    QString text;
    // A positive time turns the countdown on, showing it at once only in the live view; zero or
    // less turns it off and writes empty text.
    if (seconds > 0) {
        elements_[kTime].shown = 1;
        if (!resultView_)
            SetBoxVisible(kTime, true);
        text = SecToMinSec(seconds);
    } else {
        elements_[kTime].shown = 0;
        SetBoxVisible(kTime, false);
    }
    ShowVoteTime(text);
}

} // namespace vt
