#pragma once
// The chart control: a small table of numbers (rows are categories, one pie
// or one bar group each; columns are series with a legend colour and text)
// drawn as pies, vertical or horizontal bars with a title, footnote, legend,
// captions and a value scale. It draws into a persistent image that the
// widget shows; hosts fill it through the Row/Column cursor and call Refresh.
#include "controls/ChartMath.h"
#include "controls/PropertyBag.h"

#include <QFont>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <array>
#include <cstdint>
#include <vector>

class QPainter;

namespace vt {

// The seven text kinds, each with a font, a text colour and a shadow colour.
enum class ChartText { Title, Footnote, LegendText, RowText, ColText, ColText2, ScaleText };

// Measures of the last Refresh, whole pixels, read by the painters.
struct ChartLayout {
    int SurfaceWidth = 0, SurfaceHeight = 0, ChartMargin = 10;
    int TitleHeight = 0, FootnoteHeight = 0;
    int LegendRowHeight = 0, LegendMarkSize = 0, LegendColWidth = 0;
    int LegendHeight = 0, LegendWidth = 0, LegendRows = 0, LegendCols = 0;
    int RowTextHeight = 0, ColTextWidth = 0, ColTextHeight = 0, ColText2Width = 0, ColText2Height = 0;
    int ScaleTextWidth = 0, ScaleTextHeight = 0;
    QStringList ScaleTexts;
};

class utlChart : public QWidget {
    Q_OBJECT
public:
    explicit utlChart(QWidget* parent = nullptr);

    // Life in the host: values of a newly placed control, loading and saving
    // the persisted keys. ambient is the font the host offers its controls.
    void InitNew();
    void ReadProperties(const PropertyBag& bag, const QFont& ambient);
    void WriteProperties(PropertyBag& bag, const QFont& ambient);
    // While the host is being designed some setters and a resize redraw at once.
    void SetUserMode(bool userMode) { userMode_ = userMode; }
    bool UserMode() const { return userMode_; }

    // Surface.
    bool Enabled() const { return isEnabled(); }
    void SetEnabled(bool on);
    const QImage& Image() const { return surface_; }
    const QImage& Picture() const { return picture_; }
    void SetPicture(const QImage& picture);
    int16_t BorderStyle() const { return borderStyle_; }
    void SetBorderStyle(int16_t style);
    int32_t BackColor() const { return backColor_; }
    void SetBackColorValue(int32_t colour) { backColor_ = colour; }

    // Kind and style.
    int32_t ChartType() const { return chartType_; }
    void SetChartType(int32_t type);
    int16_t ChartStyle() const { return chartStyle_; }
    void SetChartStyle(int16_t style);
    bool ShowLegend() const { return showLegend_; }
    void SetShowLegend(bool visible);
    bool HBarLengendByCol() const { return hBarLegendByCol_; }
    void SetHBarLengendByCol(bool byCol);
    int16_t PieBeginArc() const { return pieBeginArc_; }
    void SetPieBeginArc(int16_t arc);

    // Table and cursor.
    int16_t RowCount() const { return rowCount_; }
    void SetRowCount(int16_t rows);
    int16_t ColumnCount() const { return colCount_; }
    void SetColumnCount(int16_t cols);
    int32_t Row() const { return row_; }
    void SetRow(int32_t row);
    int16_t Column() const { return col_; }
    void SetColumn(int16_t col);
    double Data() const;
    void SetData(double value);
    const chart::ChartGrid& ChartData() const { return data_; }
    void SetChartData(const chart::ChartGrid& data);
    int32_t LegendColor() const;
    void SetLegendColor(int32_t colour);
    QString LegendText() const;
    void SetLegendText(const QString& text);
    QString RowText() const;
    void SetRowText(const QString& text);
    QString ColText() const;
    void SetColText(const QString& text);
    QString ColText2() const;
    void SetColText2(const QString& text);

    // Texts.
    QString Title() const { return title_; }
    void SetTitle(const QString& title);
    QString Footnote() const { return footnote_; }
    void SetFootnote(const QString& footnote);
    int32_t TitleAlignment() const { return titleAlign_; }
    void SetTitleAlignment(int32_t align);
    int32_t FootnoteAlignment() const { return footnoteAlign_; }
    void SetFootnoteAlignment(int32_t align);
    int32_t ColTextRotation() const { return colTextRotation_; }
    void SetColTextRotation(int32_t rotation);
    int32_t ColTextRotation2() const { return colTextRotation2_; }
    void SetColTextRotation2(int32_t rotation);

    // Scale.
    bool ScaleAuto() const { return scaleAuto_; }
    void SetScaleAuto(bool on);
    double ScaleMax() const { return scaleMax_; }
    void SetScaleMax(double v);
    double ScaleMin() const { return scaleMin_; }
    void SetScaleMin(double v);
    int16_t ScaleCount() const { return scaleCount_; }
    void SetScaleCount(int16_t count);
    bool ScaleVisible() const { return scaleVisible_; }
    void SetScaleVisible(bool on);
    bool ScaleVisible2() const { return scaleVisible2_; }
    void SetScaleVisible2(bool on);
    int32_t ColorScale() const { return colorScale_; }
    void SetColorScale(int32_t c);
    int32_t ColorScale2() const { return colorScale2_; }
    void SetColorScale2(int32_t c);
    int32_t ColorScaleBase() const { return colorScaleBase_; }
    void SetColorScaleBase(int32_t c);
    int32_t ColorScaleLine() const { return colorScaleLine_; }
    void SetColorScaleLine(int32_t c);

    // Fonts and colours of the text kinds. The font getter gives the chart's
    // own font, so changes through it change the chart; the setter copies.
    QFont& Font(ChartText kind) { return texts_[size_t(kind)].font; }
    void SetFont(ChartText kind, const QFont& font);
    int32_t TextColor(ChartText kind) const { return texts_[size_t(kind)].color; }
    // A negative text colour is ignored.
    void SetTextColor(ChartText kind, int32_t colour);
    int32_t ShadowColor(ChartText kind) const { return texts_[size_t(kind)].shadow; }
    // A negative shadow colour means no shadow.
    void SetShadowColor(ChartText kind, int32_t colour);

#define VT_CHART_TEXT_KIND(Name)                                                                             \
    QFont& Font##Name() { return Font(ChartText::Name); }                                                    \
    void SetFont##Name(const QFont& f) { SetFont(ChartText::Name, f); }                                      \
    int32_t Color##Name() const { return TextColor(ChartText::Name); }                                       \
    void SetColor##Name(int32_t c) { SetTextColor(ChartText::Name, c); }                                     \
    int32_t Color##Name##B() const { return ShadowColor(ChartText::Name); }                                  \
    void SetColor##Name##B(int32_t c) { SetShadowColor(ChartText::Name, c); }
    VT_CHART_TEXT_KIND(Title)
    VT_CHART_TEXT_KIND(Footnote)
    VT_CHART_TEXT_KIND(LegendText)
    VT_CHART_TEXT_KIND(RowText)
    VT_CHART_TEXT_KIND(ColText)
    VT_CHART_TEXT_KIND(ColText2)
    VT_CHART_TEXT_KIND(ScaleText)
#undef VT_CHART_TEXT_KIND

    QString sTag() const { return tag_; }
    void SetsTag(const QString& tag);
    // How the vertical bars place the upper column texts: 1 all on one line.
    int16_t iColStyle = 0;

    // Methods.
    void Refresh();
    void Clear();
    static int16_t ChartStyleCount(int32_t chartType);
    void RndColors();
    void DefColors(bool bRnd);
    void RndDatas();
    void ClearDatas();
    static QString FormatNumStr(float fValue, const QString& sFormat)
    {
        return chart::FormatNumStr(fValue, sFormat);
    }
    static QString FormatPercent(double dValue, int16_t iDecimalDigits, bool bFixedLength)
    {
        return chart::FormatPercent(dValue, iDecimalDigits, bFixedLength);
    }
    // Empty when the row or column lies outside the table.
    QString GetPercent(int16_t iRow, int16_t iCol, int16_t iDecimalDigits, bool bAddNumber,
                       bool bVertical) const;
    // Row 0 is the whole table; false in *ok for a row outside 0..RowCount.
    double GetTotalData(int16_t iRow, bool bAbsValue, bool* ok = nullptr) const;
    // Text output in the current drawing font with the chart's alignment codes
    // (x: 1 centred, 2 right, 3/4 block centred left/right, else from x + W;
    // y: 1 centred, 3 ending at y + H, else from y + H) and rotation 90/-90.
    void PrintTxt(const QString& sText, int x, int y, int W, int H, int32_t lColor1, int32_t lCOLOR2,
                  int32_t eAlignmentX, int32_t eAlignmentY, int iRotation);
    void SetBackColor(int32_t lColor, int32_t lCOLOR2, bool bVertical);
    // Without a picture the background continues what lies behind the chart
    // in its parent; with one the picture is stretched over the surface.
    void SetBackPicture(const QImage& objPic = QImage());

    // Measures of the last Refresh.
    const ChartLayout& Layout() const { return layout_; }

signals:
    void DblClick();
    void Resize();
    void Click();
    void MouseDown(int16_t Button, int16_t Shift, float x, float y);
    void MouseMove(int16_t Button, int16_t Shift, float x, float y);
    void MouseUp(int16_t Button, int16_t Shift, float x, float y);
    // The persisted key of a property that changed.
    void PropertyChanged(const QString& key);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    struct TextStyle {
        QFont font;
        int32_t color = 0;
        int32_t shadow = 0xFFFFFF;
    };
    using TextGrid = std::vector<std::vector<QString>>; // [row][col]

    void notify(const QString& key) { emit PropertyChanged(key); }
    template <typename T, typename V> void store(T& member, const V& value, const char* key)
    {
        member = value;
        notify(QLatin1String(key));
    }
    void redrawInDesign();
    void iniArrays();
    void resizeData();
    void clearSurface();
    void ensureSurfaceSize();
    bool cellInRange(int r, int c, const char* what, bool set) const;

    // Drawing (split over the layout, pie and bar sources).
    void useFont(ChartText kind);
    int textW(const QString& text) const;
    int textH(const QString& text) const;
    int textHPad(const QString& text, float factor) const;
    int maxTextHPad(const std::vector<QString>& texts, float factor) const;
    int maxTextHPad(const TextGrid& texts, float factor) const;
    int maxTextWPad(const std::vector<QString>& texts, float factor) const;
    int maxTextWPad(const TextGrid& texts, float factor) const;
    void drawTextLine(const QString& line, int x, int y, int rotation, int32_t colour);
    void gradientRect(int x, int y, int w, int h, int32_t c1, int32_t c2, bool vertical);
    void drawLine(int x1, int y1, int x2, int y2, int32_t colour, bool dotted = false);
    void drawLayout();
    void calcScale();
    void drawPie();
    void drawBarV();
    void drawBarH();
    void drawArrow(int cx, int cy, double startRad, int32_t colour);
    void bar(int x, int y, int w, int h, bool vertical, int32_t colour, int style);

    // Surface.
    QImage surface_;
    QImage picture_;
    int32_t backColor_ = int32_t(0x80000005);
    int16_t borderStyle_ = 0;
    bool userMode_ = true;
    QPainter* painter_ = nullptr; // set while Refresh draws
    QFont drawFont_;
    ChartLayout layout_;

    // State.
    int32_t chartType_ = 1;
    int16_t chartStyle_ = 0;
    bool showLegend_ = true;
    bool hBarLegendByCol_ = true;
    int16_t pieBeginArc_ = 90;
    int16_t rowCount_ = 1, colCount_ = 6;
    int32_t row_ = 1;
    int16_t col_ = 1;
    int32_t legendAlignment_ = 0;
    QString title_, footnote_;
    int32_t titleAlign_ = 1, footnoteAlign_ = 1;
    int32_t colTextRotation_ = 0, colTextRotation2_ = 0;
    bool scaleAuto_ = true;
    double scaleMax_ = 100, scaleMin_ = 0;
    int16_t scaleCount_ = 5;
    bool scaleVisible_ = true, scaleVisible2_ = true;
    int32_t colorScale_ = 0, colorScale2_ = 0, colorScaleBase_ = 0, colorScaleLine_ = 0;
    std::array<TextStyle, 7> texts_;
    QString tag_;

    chart::ChartGrid data_;
    std::vector<int32_t> legendColors_;
    std::vector<QString> legendTexts_;
    std::vector<QString> rowTexts_;
    TextGrid colTexts_, colTexts2_;
};

} // namespace vt
