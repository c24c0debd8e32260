/*
 * A chart widget that draws a pie, vertical bars or horizontal bars into an off-screen QImage
 * surface and then paints that image. Its data and texts live in arrays indexed from 1, with index
 * 0 unused, and are reached through a current row and column cursor. Each accessor checks its cell
 * through cellInRange, which shows a message and makes the accessor fall back to a default when
 * the cell is out of range. Property setters notify their name and, outside user mode, redraw.
 * Refresh repaints the surface, and painter_ lets the drawing helpers share its single painter.
 */
#include "controls/utlChart.h"

#include "core/FontNames.h"
#include "core/GeneralHelpers.h"
#include "core/MsgBox.h"
#include "core/Twips.h"
#include "core/mdlPicEffect.h"
#include "core/mdlString.h"
#include "core/mdlText.h"

#include <QMouseEvent>
#include <QPainter>
#include <QVariant>
#include <algorithm>
#include <cmath>

namespace vt {

namespace {
// Message shown for an out-of-range cell.
const char* const kSubscript = "下标越界";
// Both tables are indexed by ChartText and name the property-bag keys of texts_; a shadow key is
// the colour key plus "B".
const char* const kFontKeys[7] = {"FontTitle",   "FontFootnote", "FontLegendText", "FontRowText",
                                  "FontColText", "FontColText2", "FontScaleText"};
const char* const kColorKeys[7] = {"ColorTitle",   "ColorFootnote", "ColorLegendText", "ColorRowText",
                                   "ColorColText", "ColorColText2", "ColorScaleText"};

QFont NewFont(float points)
{
    // Every text kind starts in this face at the given size.
    QFont f(QStringLiteral("黑体"));
    f.setPointSizeF(points);
    return f;
}

int16_t MouseButtons(Qt::MouseButtons b)
{
    // Left is 1, right 2 and middle 4, so left and middle together give 5.
    return int16_t(((b & Qt::LeftButton) ? 1 : 0) | ((b & Qt::RightButton) ? 2 : 0) |
                   ((b & Qt::MiddleButton) ? 4 : 0));
}

int16_t ShiftKeys(Qt::KeyboardModifiers m)
{
    // Shift is 1, Control 2 and Alt 4.
    return int16_t(((m & Qt::ShiftModifier) ? 1 : 0) | ((m & Qt::ControlModifier) ? 2 : 0) |
                   ((m & Qt::AltModifier) ? 4 : 0));
}
} // namespace

utlChart::utlChart(QWidget* parent) : QWidget(parent)
{
    InstallFontAliases();
    setObjectName(QStringLiteral("utlChart"));
    // Set because paintEvent fills every pixel itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    InitNew();
}

// ---- life in the host -------------------------------------------------------

void utlChart::InitNew()
{
    // Defaults are vertical bars, one row, six columns, the cursor at 1,1, and a scale from 0 to
    // 100 in five steps.
    chartType_ = 1;
    chartStyle_ = 0;
    pieBeginArc_ = 90;
    rowCount_ = 1;
    colCount_ = 6;
    row_ = 1;
    col_ = 1;
    scaleMax_ = 100;
    scaleMin_ = 0;
    colTextRotation_ = colTextRotation2_ = 0;
    showLegend_ = true;
    legendAlignment_ = 0;
    hBarLegendByCol_ = true;
    scaleCount_ = 5;
    scaleAuto_ = scaleVisible_ = scaleVisible2_ = true;
    title_.clear();
    footnote_.clear();
    titleAlign_ = footnoteAlign_ = 1;
    // Sizes follow the kFontKeys order, so the title starts at 35 points and the legend at 16;
    // every kind starts with colour 0 and a white shadow.
    static const float sizes[7] = {35, 25, 16, 20, 20, 20, 15};
    for (size_t i = 0; i < texts_.size(); ++i)
        texts_[i] = TextStyle{NewFont(sizes[i]), 0, 0xFFFFFF};
    colorScale_ = colorScale2_ = colorScaleBase_ = colorScaleLine_ = 0;
    backColor_ = 0xFFFFFF;
    // Must come after the counts above, because it sizes the arrays from them.
    iniArrays();
    tag_.clear();
    iColStyle = 0;
    borderStyle_ = 0;
    picture_ = QImage();
    resize(TwipsToPx(8070), TwipsToPx(6315));
    // The surface must match the new size before clearSurface paints into it.
    ensureSurfaceSize();
    clearSurface();
}

void utlChart::ReadProperties(const PropertyBag& bag, const QFont& ambient)
{
    auto i32 = [&](const char* key, int32_t def) {
        return int32_t(bag.Read(QLatin1String(key), def).toInt());
    };
    auto b = [&](const char* key, bool def) { return bag.Read(QLatin1String(key), def).toBool(); };
    auto dbl = [&](const char* key, double def) { return bag.Read(QLatin1String(key), def).toDouble(); };
    auto str = [&](const char* key) { return bag.Read(QLatin1String(key), QString()).toString(); };
    auto font = [&](const char* key) { return bag.Read(QLatin1String(key), ambient).value<QFont>(); };

    picture_ = bag.Read(QStringLiteral("Picture"), QImage()).value<QImage>();
    // Goes through the setter so that the border margin and the surface size follow.
    SetBorderStyle(int16_t(i32("BorderStyle", 1)));
    setEnabled(b("Enabled", true));
    chartType_ = i32("ChartType", 1);
    chartStyle_ = int16_t(i32("ChartStyle", 0));
    pieBeginArc_ = int16_t(i32("PieBeginArc", 90));
    // Saved counts are always 1 or more; a damaged bag is not allowed to
    // leave a table without cells.
    rowCount_ = int16_t(std::max(1, i32("RowCount", 1)));
    colCount_ = int16_t(std::max(1, i32("ColumnCount", 6)));
    row_ = i32("Row", 1);
    col_ = int16_t(i32("Column", 1));
    colTextRotation_ = i32("ColTextRotation", 0);
    colTextRotation2_ = i32("ColTextRotation2", 0);
    showLegend_ = b("ShowLegend", true);
    legendAlignment_ = i32("LegendAlignment", 0);
    scaleAuto_ = b("ScaleAuto", true);
    scaleMax_ = dbl("ScaleMax", 100);
    scaleMin_ = dbl("ScaleMin", 0);
    scaleCount_ = int16_t(i32("ScaleCount", 5));
    scaleVisible_ = b("ScaleVisible", true);
    scaleVisible2_ = b("ScaleVisible2", true);
    title_ = str("Title");
    footnote_ = str("Footnote");
    titleAlign_ = i32("TitleAlignment", 1);
    footnoteAlign_ = i32("FootnoteAlignment", 1);
    // The key is spelled exactly as WriteProperties writes it; any other spelling would miss saved
    // values.
    hBarLegendByCol_ = b("HBarLengendByCol", true);
    for (size_t i = 0; i < 7; ++i)
        texts_[i].font = font(kFontKeys[i]);
    for (size_t i = 0; i < 7; ++i)
        texts_[i].color = i32(kColorKeys[i], 0);
    for (size_t i = 0; i < 7; ++i)
        texts_[i].shadow = i32((QByteArray(kColorKeys[i]) + "B").constData(), 0xFFFFFF);
    colorScale_ = i32("ColorScale", 0);
    colorScale2_ = i32("ColorScale2", 0);
    colorScaleBase_ = i32("ColorScaleBase", 0);
    colorScaleLine_ = i32("ColorScaleLine", 0);
    // Legend colours, legend texts and data are not in the bag: iniArrays rebuilds them from the
    // counts, with the default palette and random values.
    iniArrays();
    tag_ = str("sTag");
}

void utlChart::WriteProperties(PropertyBag& bag, const QFont& ambient)
{
    auto w = [&](const char* key, const QVariant& v, const QVariant& def) {
        bag.Write(QLatin1String(key), v, def);
    };
    w("Picture", picture_, QImage());
    w("BorderStyle", int(borderStyle_), 1);
    w("Enabled", isEnabled(), true);
    w("ChartType", chartType_, 1);
    w("ChartStyle", int(chartStyle_), 0);
    w("PieBeginArc", int(pieBeginArc_), 90);
    w("RowCount", int(rowCount_), 1);
    w("ColumnCount", int(colCount_), 6);
    w("Row", row_, 1);
    w("Column", int(col_), 1);
    w("ColTextRotation", colTextRotation_, 0);
    w("ColTextRotation2", colTextRotation2_, 0);
    w("ShowLegend", showLegend_, true);
    w("LegendAlignment", legendAlignment_, 0);
    w("ScaleAuto", scaleAuto_, true);
    w("ScaleMax", scaleMax_, 100.0);
    w("ScaleMin", scaleMin_, 0.0);
    w("ScaleCount", int(scaleCount_), 5);
    w("ScaleVisible", scaleVisible_, true);
    w("ScaleVisible2", scaleVisible2_, true);
    w("Title", title_, QString());
    w("Footnote", footnote_, QString());
    w("TitleAlignment", titleAlign_, 1);
    w("FootnoteAlignment", footnoteAlign_, 1);
    w("HBarLengendByCol", hBarLegendByCol_, true);
    for (size_t i = 0; i < 7; ++i)
        w(kFontKeys[i], texts_[i].font, ambient);
    for (size_t i = 0; i < 7; ++i)
        w(kColorKeys[i], texts_[i].color, 0);
    for (size_t i = 0; i < 7; ++i)
        w((QByteArray(kColorKeys[i]) + "B").constData(), texts_[i].shadow, 0xFFFFFF);
    w("ColorScale", colorScale_, 0);
    w("ColorScale2", colorScale2_, 0);
    w("ColorScaleBase", colorScaleBase_, 0);
    w("ColorScaleLine", colorScaleLine_, 0);
    redrawInDesign();
    w("sTag", tag_, QString());
}

void utlChart::redrawInDesign()
{
    // In user mode, setters do not redraw; callers there call Refresh themselves.
    if (!userMode_)
        Refresh();
}

void utlChart::iniArrays()
{
    // The data grid is sized to the counts and filled with random values.
    data_.resize(rowCount_, colCount_);
    RndDatas();
    // Rows 1 to rowCount_ get names from DefaultName with the prefix "R"; index 0 is unused.
    rowTexts_.assign(size_t(rowCount_) + 1, QString());
    for (int i = 1; i <= rowCount_; ++i)
        rowTexts_[size_t(i)] = chart::DefaultName(i, QStringLiteral("R"));
    // Both column text tables are rowCount_+1 by colCount_+1 and start empty.
    colTexts_.assign(size_t(rowCount_) + 1, std::vector<QString>(size_t(colCount_) + 1));
    colTexts2_ = colTexts_;
    legendColors_.assign(size_t(colCount_) + 1, 0);
    // Palette colours replace the zeros just written.
    DefColors(false);
    legendTexts_.assign(size_t(colCount_) + 1, QString());
    for (int j = 1; j <= colCount_; ++j)
        legendTexts_[size_t(j)] = chart::DefaultName(j, QStringLiteral("Legend"));
}

void utlChart::resizeData()
{
    // Copies every cell the old and new sizes share into a grid of the new size. Growing one row
    // from three to five columns keeps columns 1 to 3 and leaves 4 and 5 as the new grid holds
    // them. Texts follow the same rule, with new cells empty.
    chart::ChartGrid g;
    g.resize(rowCount_, colCount_);
    for (int r = 1; r <= rowCount_; ++r)
        for (int c = 1; c <= colCount_; ++c)
            if (data_.contains(r, c))
                g.at(r, c) = data_.at(r, c);
    data_ = std::move(g);
    TextGrid t1(size_t(rowCount_) + 1, std::vector<QString>(size_t(colCount_) + 1));
    TextGrid t2 = t1;
    for (int r = 1; r <= rowCount_ && r < int(colTexts_.size()); ++r) {
        for (int c = 1; c <= colCount_ && c < int(colTexts_[size_t(r)].size()); ++c) {
            t1[size_t(r)][size_t(c)] = colTexts_[size_t(r)][size_t(c)];
            t2[size_t(r)][size_t(c)] = colTexts2_[size_t(r)][size_t(c)];
        }
    }
    colTexts_ = std::move(t1);
    colTexts2_ = std::move(t2);
}

// ---- surface ----------------------------------------------------------------

void utlChart::SetEnabled(bool on)
{
    setEnabled(on);
    notify(QStringLiteral("Enabled"));
}

void utlChart::SetPicture(const QImage& picture) { store(picture_, picture, "Picture"); }

void utlChart::SetBorderStyle(int16_t style)
{
    borderStyle_ = style;
    // Border style 1 takes a one-pixel margin, in which paintEvent draws the frame, and the
    // surface shrinks to the contents.
    const int m = style == 1 ? 1 : 0;
    setContentsMargins(m, m, m, m);
    ensureSurfaceSize();
    notify(QStringLiteral("BorderStyle"));
}

void utlChart::ensureSurfaceSize()
{
    const QSize want = contentsRect().size().expandedTo(QSize(0, 0));
    // Nothing is done when the size already matches.
    if (surface_.size() == want && !surface_.isNull())
        return;
    // The surface is never smaller than 1 by 1. The new image is filled with the back colour and
    // the old one is copied to its top-left corner, so a resize keeps the last drawing until the
    // next redraw.
    QImage img(want.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    img.fill(ColorFromVb(backColor_));
    if (!surface_.isNull()) {
        QPainter p(&img);
        p.drawImage(0, 0, surface_);
    }
    surface_ = img;
}

void utlChart::clearSurface()
{
    // A paint device takes one active QPainter at a time, so during Refresh the painter already
    // open on the surface is used; otherwise a local one is opened.
    QPainter* p = painter_;
    QPainter own;
    if (!p) {
        own.begin(&surface_);
        p = &own;
    }
    p->fillRect(surface_.rect(), ColorFromVb(backColor_));
    // The stored picture, when there is one, covers the back colour from the top-left corner.
    if (!picture_.isNull())
        p->drawImage(0, 0, picture_);
}

// ---- properties ---------------------------------------------------------------

void utlChart::SetChartType(int32_t type)
{
    // Values outside 0 to 2 are clamped. Refresh draws 0 as a pie, 1 as vertical bars and 2 as
    // horizontal bars.
    chartType_ = std::clamp(type, 0, 2);
    notify(QStringLiteral("ChartType"));
    redrawInDesign();
}

void utlChart::SetChartStyle(int16_t style)
{
    // The style is clamped to the current type's styles, so the type must be set first: a pie
    // allows only style 0, bars allow 0 to 6.
    const int top = std::max(0, ChartStyleCount(chartType_) - 1);
    chartStyle_ = int16_t(std::clamp(int(style), 0, top));
    notify(QStringLiteral("ChartStyle"));
    redrawInDesign();
}

void utlChart::SetShowLegend(bool visible) { store(showLegend_, visible, "ShowLegend"); }

void utlChart::SetHBarLengendByCol(bool byCol) { store(hBarLegendByCol_, byCol, "HBarLengendByCol"); }

void utlChart::SetPieBeginArc(int16_t arc)
{
    // Normalised to 0 through 359: -90 becomes 270 and 450 becomes 90.
    int a = arc % 360;
    if (a < 0)
        a += 360;
    pieBeginArc_ = int16_t(a);
    notify(QStringLiteral("PieBeginArc"));
}

void utlChart::SetRowCount(int16_t rows)
{
    // Keeps at least one row. The cursor moves onto the last row if it lies past it, and added
    // rows get default names.
    const int n = std::max<int>(1, rows);
    if (row_ > n)
        row_ = n;
    const int old = int(rowTexts_.size()) - 1;
    rowTexts_.resize(size_t(n) + 1);
    for (int i = old + 1; i <= n; ++i)
        rowTexts_[size_t(i)] = chart::DefaultName(i, QStringLiteral("R"));
    rowCount_ = int16_t(n);
    // resizeData keeps the cells that both sizes share.
    resizeData();
    notify(QStringLiteral("RowCount"));
}

void utlChart::SetColumnCount(int16_t cols)
{
    // Keeps at least one column. Existing columns keep their colours and texts; added ones get a
    // random colour and a default legend name.
    const int n = std::max<int>(1, cols);
    const int old = colCount_;
    colCount_ = int16_t(n);
    if (col_ > n)
        col_ = int16_t(n);
    resizeData();
    legendColors_.resize(size_t(n) + 1, 0);
    legendTexts_.resize(size_t(n) + 1);
    for (int j = old + 1; j <= n; ++j) {
        legendColors_[size_t(j)] = chart::RndColor();
        legendTexts_[size_t(j)] = chart::DefaultName(j, QStringLiteral("Legend"));
    }
    notify(QStringLiteral("ColumnCount"));
}

void utlChart::SetRow(int32_t row)
{
    // Out-of-range rows are clamped rather than refused, so SetRow(0) selects row 1.
    row_ = std::clamp<int32_t>(row, 1, rowCount_);
    notify(QStringLiteral("Row"));
}

void utlChart::SetColumn(int16_t col)
{
    // Likewise, SetColumn(99) on six columns selects column 6.
    col_ = int16_t(std::clamp<int>(col, 1, colCount_));
    notify(QStringLiteral("Column"));
}

bool utlChart::cellInRange(int r, int c, const char* what, bool set) const
{
    bool ok = false;
    const QString name = QLatin1String(what);
    // Chooses the bounds by property name: data by the grid, legend colour and text by both legend
    // arrays, row text by the rows, and anything else by the column text table.
    if (name == QLatin1String("Data"))
        ok = data_.contains(r, c);
    else if (name == QLatin1String("LegendColor") || name == QLatin1String("LegendText"))
        ok = c >= 0 && c < int(legendColors_.size()) && c < int(legendTexts_.size());
    else if (name == QLatin1String("RowText"))
        ok = r >= 0 && r < int(rowTexts_.size());
    else
        ok = r >= 0 && r < int(colTexts_.size()) && c >= 0 && c < int(colTexts_[size_t(r)].size());
    // The title reads "utlChart_Let_<name>" for a setter and "utlChart_Get_<name>" for a getter;
    // the caller then skips the write or returns its default.
    if (!ok)
        MsgBox(QString::fromUtf8(kSubscript), vbInformation,
               QStringLiteral("utlChart_%1_%2").arg(set ? QLatin1String("Let") : QLatin1String("Get"), name));
    return ok;
}

double utlChart::Data() const { return cellInRange(row_, col_, "Data", false) ? data_.at(row_, col_) : 0.0; }

void utlChart::SetData(double value)
{
    if (cellInRange(row_, col_, "Data", true))
        data_.at(row_, col_) = value;
}

void utlChart::SetChartData(const chart::ChartGrid& data)
{
    // A grid of another size is reported but still assigned, and from then on it sets the data
    // bounds that cellInRange checks.
    if (data.ub2 != colCount_ || data.ub1 != rowCount_)
        MsgBox(QStringLiteral("数组范围越界"), vbCritical, QStringLiteral("utlChart_Let_ChartData"));
    data_ = data;
}

int32_t utlChart::LegendColor() const
{
    return cellInRange(0, col_, "LegendColor", false) ? legendColors_[size_t(col_)] : 0;
}

void utlChart::SetLegendColor(int32_t colour)
{
    // A negative legend colour is stored as 0.
    if (cellInRange(0, col_, "LegendColor", true))
        legendColors_[size_t(col_)] = colour < 0 ? 0 : colour;
}

QString utlChart::LegendText() const
{
    return cellInRange(0, col_, "LegendText", false) ? legendTexts_[size_t(col_)] : QString();
}

void utlChart::SetLegendText(const QString& text)
{
    if (cellInRange(0, col_, "LegendText", true))
        legendTexts_[size_t(col_)] = text;
}

QString utlChart::RowText() const
{
    return cellInRange(row_, 0, "RowText", false) ? rowTexts_[size_t(row_)] : QString();
}

void utlChart::SetRowText(const QString& text)
{
    if (cellInRange(row_, 0, "RowText", true))
        rowTexts_[size_t(row_)] = text;
}

QString utlChart::ColText() const
{
    return cellInRange(row_, col_, "ColText", false) ? colTexts_[size_t(row_)][size_t(col_)] : QString();
}

void utlChart::SetColText(const QString& text)
{
    if (cellInRange(row_, col_, "ColText", true))
        colTexts_[size_t(row_)][size_t(col_)] = text;
}

QString utlChart::ColText2() const
{
    return cellInRange(row_, col_, "ColText2", false) ? colTexts2_[size_t(row_)][size_t(col_)] : QString();
}

void utlChart::SetColText2(const QString& text)
{
    if (cellInRange(row_, col_, "ColText2", true))
        colTexts2_[size_t(row_)][size_t(col_)] = text;
}

void utlChart::SetTitle(const QString& title) { store(title_, title, "Title"); }

void utlChart::SetFootnote(const QString& footnote) { store(footnote_, footnote, "Footnote"); }

void utlChart::SetTitleAlignment(int32_t align) { store(titleAlign_, align, "TitleAlignment"); }

void utlChart::SetFootnoteAlignment(int32_t align) { store(footnoteAlign_, align, "FootnoteAlignment"); }

void utlChart::SetColTextRotation(int32_t rotation) { store(colTextRotation_, rotation, "ColTextRotation"); }

void utlChart::SetColTextRotation2(int32_t rotation)
{
    store(colTextRotation2_, rotation, "ColTextRotation2");
}

void utlChart::SetScaleAuto(bool on) { store(scaleAuto_, on, "ScaleAuto"); }

void utlChart::SetScaleMax(double v)
{
    scaleMax_ = v;
    // A range that is zero at both ends becomes 0 to 1.
    if (scaleMax_ == 0 && scaleMin_ == 0)
        scaleMax_ = 1;
    notify(QStringLiteral("ScaleMax"));
}

void utlChart::SetScaleMin(double v)
{
    scaleMin_ = v;
    if (scaleMax_ == 0 && scaleMin_ == 0)
        scaleMax_ = 1;
    // ScaleMax is notified too, because setting the minimum can change it.
    notify(QStringLiteral("ScaleMax"));
    notify(QStringLiteral("ScaleMin"));
}

void utlChart::SetScaleCount(int16_t count) { store(scaleCount_, count, "ScaleCount"); }

void utlChart::SetScaleVisible(bool on) { store(scaleVisible_, on, "ScaleVisible"); }

void utlChart::SetScaleVisible2(bool on) { store(scaleVisible2_, on, "ScaleVisible2"); }

void utlChart::SetColorScale(int32_t c) { store(colorScale_, c, "ColorScale"); }

void utlChart::SetColorScale2(int32_t c) { store(colorScale2_, c, "ColorScale2"); }

void utlChart::SetColorScaleBase(int32_t c) { store(colorScaleBase_, c, "ColorScaleBase"); }

void utlChart::SetColorScaleLine(int32_t c) { store(colorScaleLine_, c, "ColorScaleLine"); }

void utlChart::SetFont(ChartText kind, const QFont& font)
{
    CopyFont(texts_[size_t(kind)].font, font); // the caller's object stays separate
    notify(QLatin1String(kFontKeys[int(kind)]));
}

void utlChart::SetTextColor(ChartText kind, int32_t colour)
{
    // A negative text colour is ignored without a notify, unlike a negative shadow, which is
    // stored and makes PrintTxt skip the shadow.
    if (colour < 0)
        return;
    texts_[size_t(kind)].color = colour;
    notify(QLatin1String(kColorKeys[int(kind)]));
}

void utlChart::SetShadowColor(ChartText kind, int32_t colour)
{
    texts_[size_t(kind)].shadow = colour;
    notify(QLatin1String(kColorKeys[int(kind)]) + QLatin1Char('B'));
}

void utlChart::SetsTag(const QString& tag) { store(tag_, tag, "sTag"); }

// ---- methods ------------------------------------------------------------------

void utlChart::Refresh()
{
    ensureSurfaceSize();
    // Horizontal bars may label every bar with its legend text instead of a legend box.
    const bool swap = showLegend_ && hBarLegendByCol_ && chartType_ == 2;
    TextGrid kept;
    // For this draw only, the legend box is hidden and each bar's column text becomes its legend
    // text; both are restored after update.
    if (swap) {
        kept = colTexts_;
        showLegend_ = false;
        for (int r = 1; r < int(colTexts_.size()); ++r)
            for (int c = 1; c < int(colTexts_[size_t(r)].size()) && c < int(legendTexts_.size()); ++c)
                colTexts_[size_t(r)][size_t(c)] = legendTexts_[size_t(c)];
    }
    {
        QPainter p(&surface_);
        // Set for the drawing helpers and clearSurface, and cleared before the painter goes out of
        // scope.
        painter_ = &p;
        clearSurface();
        drawLayout();
        switch (chartType_) {
        case 0:
            drawPie();
            break;
        case 1:
            drawBarV();
            break;
        case 2:
            drawBarH();
            break;
        default:
            break;
        }
        painter_ = nullptr;
    }
    // Schedules a paint of the new surface.
    update();
    if (swap) {
        showLegend_ = true;
        colTexts_ = std::move(kept);
    }
}

// Shows only the back colour and the stored picture, leaving data and texts untouched.
void utlChart::Clear()
{
    ensureSurfaceSize();
    clearSurface();
    update();
}

int16_t utlChart::ChartStyleCount(int32_t chartType)
{
    // A pie has one style, both bar types have seven, and any other type has none.
    switch (chartType) {
    case 0:
        return 1;
    case 1:
    case 2:
        return 7;
    default:
        return 0;
    }
}

void utlChart::RndColors()
{
    for (int c = 1; c <= colCount_ && c < int(legendColors_.size()); ++c)
        legendColors_[size_t(c)] = chart::RndColor();
}

void utlChart::DefColors(bool bRnd)
{
    // The first columns take palette entries in order and the rest get random colours; six columns
    // on a four-colour palette give columns 5 and 6 random ones.
    const std::vector<int32_t> palette = bRnd ? chart::MixedPalette() : chart::DefaultPalette();
    for (int k = 1; k <= colCount_ && k < int(legendColors_.size()); ++k)
        legendColors_[size_t(k)] = k <= int(palette.size()) ? palette[size_t(k - 1)] : chart::RndColor();
}

void utlChart::RndDatas()
{
    for (int r = 1; r <= rowCount_; ++r)
        for (int c = 1; c <= colCount_; ++c)
            if (data_.contains(r, c))
                data_.at(r, c) = chart::RndData();
}

void utlChart::ClearDatas()
{
    for (int r = 1; r <= rowCount_; ++r)
        for (int c = 1; c <= colCount_; ++c)
            if (data_.contains(r, c))
                data_.at(r, c) = 0;
}

double utlChart::GetTotalData(int16_t iRow, bool bAbsValue, bool* ok) const
{
    if (ok)
        *ok = false;
    // Row 0 sums every row; any other row sums only that row.
    if (iRow < 0 || iRow > rowCount_)
        return 0;
    const int r0 = iRow == 0 ? 1 : iRow, r1 = iRow == 0 ? rowCount_ : iRow;
    // ok stays false and 0 is returned when the row is out of range or the grid lacks the last
    // column of the last summed row.
    if (!data_.contains(r1, colCount_))
        return 0;
    double sum = 0;
    // With bAbsValue, values 3 and -5 sum to 8 rather than -2.
    for (int r = r0; r <= r1; ++r)
        for (int c = 1; c <= colCount_; ++c)
            sum += bAbsValue ? std::fabs(data_.at(r, c)) : data_.at(r, c);
    if (ok)
        *ok = true;
    return sum;
}

QString utlChart::GetPercent(int16_t iRow, int16_t iCol, int16_t iDecimalDigits, bool bAddNumber,
                             bool bVertical) const
{
    if (!data_.contains(iRow, iCol))
        return QString();
    const double v = data_.at(iRow, iCol);
    bool ok = false;
    const double t = GetTotalData(iRow, false, &ok);
    if (!ok)
        return QString();
    // Takes the share of the row total, and a total of 0 gives 0 instead of a division; 12 of 48
    // passes 0.25 to FormatPercent.
    const QString p = chart::FormatPercent(t != 0 ? v / t : 0.0, iDecimalDigits, false);
    if (!bAddNumber)
        return p;
    // With bAddNumber, the value comes first and the percentage follows in brackets, on a new line
    // when bVertical is set.
    return NumToStr0(v) + (bVertical ? QStringLiteral("\r\n") : QString()) + QLatin1Char('(') + p +
           QLatin1Char(')');
}

void utlChart::PrintTxt(const QString& sText, int x, int y, int W, int H, int32_t lColor1, int32_t lCOLOR2,
                        int32_t eAlignmentX, int32_t eAlignmentY, int iRotation)
{
    if (sText.isEmpty())
        return;
    // Each line is placed separately, offset down by the height of "A" times its index.
    const QStringList lines = SplitLines(sText);
    const int bw = textW(sText), bh = textH(sText), lh = textH(QStringLiteral("A"));
    // The shadow is offset by two pixels for fonts above 35 points, and by one otherwise.
    const int d = drawFont_.pointSizeF() > 35 ? 2 : 1;
    auto fits = [](long v) { return v >= -32768 && v <= 32767; };
    for (int k = 0; k < lines.size(); ++k) {
        const QString& line = lines[k];
        const long o = long(lh) * k;
        long px = x, py = y;
        // Rotated text stacks its lines sideways and ignores both alignments.
        if (iRotation == 90) {
            px = x + o;
        } else if (iRotation == -90) {
            px = x - o;
        } else {
            const int lw = textW(line);
            // Case 1 centres each line, 2 right-aligns it, 3 and 4 centre the whole block with its
            // lines aligned left or right, and any other value starts at x + W. With x 0, W 100
            // and a 40-pixel line, case 1 gives 30.
            switch (eAlignmentX) {
            case 1:
                px = chart::Nearest(x + (W - lw) / 2.0);
                break;
            case 2:
                px = long(x) + W - lw;
                break;
            case 3:
                px = chart::Nearest(x + (W - bw) / 2.0);
                break;
            case 4:
                px = chart::Nearest(x + (W + bw) / 2.0 - lw);
                break;
            default:
                px = long(x) + W;
                break;
            }
            // Vertically, 1 centres the block, 3 puts it at the bottom, and any other value starts
            // at y + H.
            if (eAlignmentY == 1)
                py = chart::Nearest(y + (H - bh) / 2.0 + o);
            else if (eAlignmentY == 3)
                py = long(y) + H - bh + o;
            else
                py = long(y) + H + o;
        }
        // Positions must fit in 16 bits; otherwise a message is shown, and this line and the rest
        // of the text are not drawn.
        if (!fits(px) || !fits(py) || !fits(px + d) || !fits(py + d)) {
            MsgBox(QStringLiteral("溢出"), vbInformation, QStringLiteral("utlChart_PrintTxt"));
            return;
        }
        // The shadow is drawn first so the text lies on top; a negative shadow colour means no
        // shadow.
        if (lCOLOR2 >= 0)
            drawTextLine(line, int(px + d), int(py + d), iRotation, lCOLOR2);
        drawTextLine(line, int(px), int(py), iRotation, lColor1);
    }
}

void utlChart::SetBackColor(int32_t lColor, int32_t lCOLOR2, bool bVertical)
{
    ensureSurfaceSize();
    // Only a second colour above 0 draws a gradient over the surface. A value of 0 or less sets a
    // plain back colour and drops the stored picture.
    if (lCOLOR2 > 0) {
        QPainter p(&surface_);
        painter_ = &p;
        gradientRect(0, 0, surface_.width(), surface_.height(), lColor, lCOLOR2, bVertical);
        painter_ = nullptr;
    } else {
        picture_ = QImage();
        backColor_ = lColor;
        clearSurface();
    }
    // The result becomes the stored picture, so every later clearSurface repaints it under the
    // chart.
    picture_ = surface_.copy();
    notify(QStringLiteral("Picture"));
    Refresh();
}

void utlChart::SetBackPicture(const QImage& objPic)
{
    ensureSurfaceSize();
    const int W = surface_.width(), H = surface_.height();
    picture_ = QImage();
    clearSurface();
    if (objPic.isNull()) {
        // With a null picture, the background comes from the parent: the part of its "picture"
        // property under the chart, shifted past the border, or else its background colour. With
        // no parent, the surface keeps the back colour.
        if (QWidget* container = parentWidget()) {
            // A host whose background is a picture names it in the "picture"
            // property; what lies under the chart is copied from it.
            const QImage back = container->property("picture").value<QImage>();
            if (back.isNull()) {
                backColor_ = VbFromColor(container->palette().color(container->backgroundRole()));
                clearSurface();
            } else {
                const int b = borderStyle_ == 1 ? 1 : 0;
                QPainter p(&surface_);
                p.drawImage(QPoint(0, 0), back, QRect(x() + b, y() + b, W, H));
            }
        }
    } else {
        QPainter p(&surface_);
        // A given picture is stretched over the whole surface.
        p.drawImage(QRect(0, 0, W, H), objPic);
    }
    picture_ = surface_.copy();
    notify(QStringLiteral("Picture"));
    Refresh();
}

// ---- events -------------------------------------------------------------------

void utlChart::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRect cr = contentsRect();
    // The whole widget is filled first, as the opaque-paint attribute requires, and then the
    // surface is drawn inside the border.
    p.fillRect(rect(), palette().color(QPalette::Window));
    p.drawImage(cr.topLeft(), surface_);
    if (borderStyle_ == 1) {
        p.setPen(Qt::black);
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

void utlChart::resizeEvent(QResizeEvent*)
{
    // Resize is emitted before the surface follows the new size.
    emit Resize();
    ensureSurfaceSize();
    redrawInDesign();
}

void utlChart::showEvent(QShowEvent*) { redrawInDesign(); }

void utlChart::mousePressEvent(QMouseEvent* e)
{
    // The event's own button is included along with any others held.
    emit MouseDown(MouseButtons(e->buttons() | e->button()), ShiftKeys(e->modifiers()),
                   float(e->position().x()), float(e->position().y()));
}

void utlChart::mouseMoveEvent(QMouseEvent* e)
{
    emit MouseMove(MouseButtons(e->buttons()), ShiftKeys(e->modifiers()), float(e->position().x()),
                   float(e->position().y()));
}

void utlChart::mouseReleaseEvent(QMouseEvent* e)
{
    // A release reports only the released button.
    emit MouseUp(MouseButtons(e->button()), ShiftKeys(e->modifiers()), float(e->position().x()),
                 float(e->position().y()));
    // Click fires only for a left-button release inside the widget.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
        emit Click();
}

void utlChart::mouseDoubleClickEvent(QMouseEvent*) { emit DblClick(); }

} // namespace vt
