/*
 * Drives the sign-in screen from display commands: GetRemoteCmd parses a command and, for prepare,
 * start/stop and result, writes info texts and ends in DrawSeat. DrawSeat puts the present and
 * absent counts into their boxes, the chart's two columns and its legend, then shows the signer
 * and photo. A load-template command runs IniLayoutPar, LetLayoutPar, LetShowPar and IniChart in
 * that order. LetShowPar fills showPar_ and each element's shown flag, and ShowSigner and
 * IniPicInfo read both later, so counts and signers drawn before a template is loaded follow the
 * constructor's defaults.
 */
#include "controls/SignSurface.h"

#include "controls/mdlUtlChart.h"
#include "controls/utlChart.h"
#include "core/GeneralHelpers.h"
#include "core/SysPar.h"
#include "core/mdlFile.h"
#include "core/mdlPicEffect.h"
#include "core/mdlString.h"
#include "core/widgets/mdlGeneralCtl.h"
#include "data/ShowParFields.h"
#include "data/TempletLayout.h"
#include "data/mdlFlowEdit.h"
#include "data/mdlRemoteCmd.h"

#include <QImageReader>
#include <QPainter>

namespace vt {

namespace {

// The boxes are indices 0 to 8, and the chart is addressed as element 9, one past the last box,
// which IniPicInfo handles apart from the boxes.
constexpr int kBoxes = 9;
constexpr int kChart = 9;
constexpr int kState = 0, kExpected = 1, kPresent = 2, kAbsent = 3, kMeetTitle = 4, kRate = 5, kPassTitle = 6,
              kSigner = 7, kPhoto = 8;

} // namespace

SignSurface::SignSurface(QWidget* parent) : ElementSurface(kBoxes, QStringLiteral("frmSign"), parent)
{
    styleChart(26.25);
    utlChart* c = Chart();
    c->SetChartType(0);
    c->SetScaleMax(90);
    c->SetScaleCount(9);
    resetElements();
    // resetElements comes first here, so the photo kind has to be set again after every reset, as
    // IniLayoutPar also does.
    elements_[kPhoto].kind = dekPhoto;
    // showPar_ starts as empty entries in the count ShowParFieldCount gives for 99, the same shape
    // LetShowPar leaves after a template with the wrong field count.
    showPar_ = QStringList(QList<QString>(ShowParFieldCount(99)));
}

void SignSurface::setStateText(const QString& text)
{
    if (PicBox* box = BoxPic(kState))
        box->setTag(text);
    ShowScanState(true);
}

bool SignSurface::GetRemoteCmd(const QString& sCmd)
{
    const RemoteCmd cmd = ParseRemoteCmd(rkSign, sCmd);
    // Only a Run action changes the screen; any other action gives false, so the screen is not
    // brought forward.
    if (cmd.act != RemoteCmdAct::Run)
        return false;
    const QStringList& f = cmd.fields;
    try {
        switch (cmd.code) {
        case rcPrepare: {
            SetInfoText(kMeetTitle, f[1]);
            setStateText(f[2]);
            SetInfoText(kExpected, f[5]);
            SetInfoText(kRate, f[6]);
            SetInfoText(kPassTitle, f[7]);
            // Reading field 3 into a local fixes the order: an invalid field 3 throws before field
            // 4 is read, which argument evaluation alone would not guarantee.
            const int16_t present = Int16Field(f, 3);
            DrawSeat(present, Int16Field(f, 4), QString(), QString());
            break;
        }
        case rcStartStop: {
            setStateText(f[2]);
            SetInfoText(kRate, f[5]);
            SetInfoText(kPassTitle, f[6]);
            const int16_t present = Int16Field(f, 3);
            DrawSeat(present, Int16Field(f, 4), QString(), QString());
            break;
        }
        case rcResult: {
            SetInfoText(kRate, f[5]);
            SetInfoText(kPassTitle, f[6]);
            const int16_t present = Int16Field(f, 3);
            // Only a result names a signer and photo; prepare and start/stop pass empty strings,
            // which blank the signer box and clear the photo box when their show flags are on.
            DrawSeat(present, Int16Field(f, 4), f[1], f[2]);
            break;
        }
        case rcLoadTemplet:
            IniLayoutPar();
            LetLayoutPar(f[3]);
            LetShowPar(f[4]);
            IniChart(*Chart(), f[5], legendColors_, LeadingNumber(f[6]) != 0);
            // Loading a template returns false, so the screen is not raised for it.
            return false;
        default:
            return false;
        }
    } catch (const DisplayError& e) {
        // A DisplayError from any field conversion or template step ends the command here,
        // reported through commandError, and gives false.
        commandError(QStringLiteral("GetRemoteCmd"), e);
        return false;
    }
    return true;
}

void SignSurface::DrawSeat(int16_t present, int16_t absent, const QString& signer, const QString& photo)
{
    SetInfoText(kPresent, QString::number(present));
    SetInfoText(kAbsent, QString::number(absent));
    ShowMSChart(present, absent);
    ShowSigner(signer.trimmed(), photo);
}

void SignSurface::ShowMSChart(int16_t present, int16_t absent)
{
    utlChart& c = *Chart();
    // before a template named the two columns there is nothing to fill
    if (c.ColumnCount() < 2 || c.RowCount() < 1)
        return;
    // Row and column numbers start at 1: column 1 holds the present count and column 2 the absent
    // count, each legend being its label plus the count padded by PadStr.
    c.SetRow(1);
    c.SetColumn(1);
    c.SetData(present);
    c.SetLegendText(QStringLiteral("实到 ") + PadStr(QString::number(present), 4, 0));
    c.SetColumn(2);
    c.SetData(absent);
    c.SetLegendText(QStringLiteral("未到 ") + PadStr(QString::number(absent), 4, 0));
    c.Refresh();
}

void SignSurface::ShowSigner(const QString& signer, const QString& photo)
{
    // Show parameter 3 gates the signer's name and parameter 4 the photo; the photo also needs the
    // element's shown flag, which LetShowPar sets from that same parameter.
    if (LeadingNumber(showPar_.value(3)) != 0)
        SetInfoText(kSigner, signer);
    if (LeadingNumber(showPar_.value(4)) != 0 && elements_[kPhoto].shown != 0)
        ShowPhoto(photo);
}

void SignSurface::ShowPhoto(const QString& name)
{
    PicBox* box = BoxPic(kPhoto);
    if (!box)
        return;
    // The box is cleared before any check, so a missing or unreadable file leaves it blank instead
    // of showing the previous signer.
    box->cls();
    // A stored name never leads out of the photo folder; its sub-folders stay.
    const QString path = PhotoFilePath(name);
    if (path.isEmpty() || !ExistFile(path))
        return;
    const QImage img = QImageReader(path).read();
    if (img.isNull() || box->image().isNull())
        return;
    QPainter p(&box->image());
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // The photo is stretched over the whole box image without keeping its aspect ratio; painting
    // straight into the image is why changed() follows.
    p.drawImage(box->image().rect(), img);
    p.end();
    box->changed();
}

void SignSurface::IniLayoutPar()
{
    trapped("IniLayoutPar", [&] {
        IniScale();
        resetChart();
        SetBoxCount(kBoxes);
        resetElements();
        elements_[kPhoto].kind = dekPhoto;
        setLabel(kExpected, GetShowLabel(0));
        setLabel(kPresent, GetShowLabel(1));
        setLabel(kAbsent, GetShowLabel(2));
        setLabel(kRate, GetShowLabel(5));
    });
}

bool SignSurface::LetLayoutPar(const QString& layout)
{
    bool applied = false;
    trapped("LetLayoutPar", [&] {
        const auto lay = ParseTempletLayout(layout, kSignLayoutBoxes);
        if (!lay)
            return;
        // Every box and the chart are hidden before the layout is applied, so what the template
        // omits stays hidden until LetShowPar shows it; an unparsable layout returns false before
        // hiding anything.
        for (int i = 0; i < BoxCount(); ++i)
            SetBoxVisible(i, false);
        utlChart& c = *Chart();
        c.hide();
        applyChartLayout(lay->chart, ChartTextScale());
        applyBoxLayout(lay->elements);
        applied = true;
    });
    return applied;
}

bool SignSurface::LetShowPar(const QString& showPar)
{
    bool applied = false;
    trapped("LetShowPar", [&] {
        QStringList p;
        SplitEsc(p, showPar, QLatin1Char('|'));
        const int want = ShowParFieldCount(99);
        // A wrong field count leaves showPar_ as empty entries and returns false without touching
        // the background or any box.
        if (p.size() != want) {
            showPar_ = QStringList(QList<QString>(want));
            return;
        }
        showPar_ = p;
        LoadBackground(Int16Field(p, 6) != 0, p[7], p[8]);
        IniPicInfo(kState, 1);
        IniPicInfo(kExpected, 1);
        // Field 5 is the display style: 0 or 2 shows the present and absent boxes, 1 hides them
        // and turns the chart legend on instead, and any other value leaves them as they were.
        const int16_t style = Int16Field(p, 5);
        if (style == 0 || style == 2) {
            IniPicInfo(kPresent, 1);
            IniPicInfo(kAbsent, 1);
        } else if (style == 1) {
            IniPicInfo(kPresent, 0);
            IniPicInfo(kAbsent, 0);
        }
        Chart()->SetShowLegend(style == 1);
        if (style > 0)
            Chart()->SetChartType(0);
        // Fields 0 to 5 go to elements 4 to 9; for example i = 5 sets the chart's flag (element 9)
        // from the style field, so style 0 hides the chart and style 1 or 2 shows it.
        for (int i = 0; i <= 5; ++i)
            IniPicInfo(kMeetTitle + i, Int16Field(p, i));
        applied = true;
    });
    return applied;
}

void SignSurface::IniPicInfo(int element, int16_t value)
{
    elements_[element].shown = value;
    // For the chart, 0 hides it and 1 or 2 refreshes and shows it; any other value is recorded but
    // leaves its visibility unchanged.
    if (element == kChart) {
        if (value == 0) {
            Chart()->hide();
        } else if (value == 1 || value == 2) {
            RefreshCtl(kChart);
            Chart()->show();
        }
        return;
    }
    // For a box, any nonzero value refreshes and shows it.
    if (value == 0) {
        SetBoxVisible(element, false);
        return;
    }
    RefreshCtl(element);
    SetBoxVisible(element, true);
}

} // namespace vt
