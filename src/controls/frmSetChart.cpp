/*
 * Edits a chart's legend colour for each column, and the font, text colour and shadow colour of
 * its text kinds, in two grids inside one dialog reached through instance(). ShowSet keeps the
 * chart, disables the calling screen through gSetChartHooks and fills both grids from the chart.
 * The grids change only through the colour and font pickers that double-clicks open. A colour cell
 * carries its value in an item data role; a negative colour shows on white with a marker text
 * while its value is kept in a second role. "确定" runs apply, and closeEvent re-enables the calling
 * screen once.
 */
#include "controls/frmSetChart.h"

#include "controls/mdlUtlChart.h"
#include "controls/utlChart.h"
#include "core/FormSwitch.h"
#include "core/GeneralHelpers.h"
#include "core/Twips.h"
#include "core/mdlPicEffect.h"
#include "core/mdlString.h"
#include "core/widgets/frmShowCdlg.h"
#include "core/widgets/mdlForm.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace vt {

namespace {
// Marker text for a colour of -1.
const QString kTransparent = QStringLiteral("<透明>");
// Marker text for any other negative colour, e.g. -2.
const QString kNone = QStringLiteral("<无>");
// Role holding the integer colour that the cell's background shows.
constexpr int kColourRole = Qt::UserRole + 1;
// The stored negative colour of a "<透明>"/"<无>" cell until a colour is picked for it.
constexpr int kKeptRole = Qt::UserRole + 2;

// Returns the cell's item, creating and installing one when the cell is empty, so callers never
// check for null; the grid owns the new item.
QTableWidgetItem* Cell(QTableWidget* grid, int row, int col)
{
    QTableWidgetItem* item = grid->item(row, col);
    if (!item) {
        item = new QTableWidgetItem;
        grid->setItem(row, col, item);
    }
    return item;
}

void SetCellColour(QTableWidgetItem* item, int32_t colour)
{
    item->setData(kColourRole, colour);
    // Clearing the kept value lets a picked colour replace an untouched "<透明>"/"<无>" value when
    // apply reads the cell.
    item->setData(kKeptRole, QVariant());
    item->setBackground(ColorFromVb(colour));
}

int32_t CellColour(QTableWidget* grid, int row, int col)
{
    QTableWidgetItem* item = grid->item(row, col);
    // A cell without an item reads as white (0xFFFFFF).
    return item ? item->data(kColourRole).toInt() : 0xFFFFFF;
}

// The colour to store: an untouched "<透明>" or "<无>" keeps its own value
// rather than the white it is shown on.
int32_t StoredColour(QTableWidget* grid, int row, int col)
{
    QTableWidgetItem* item = grid->item(row, col);
    if (item && item->data(kKeptRole).isValid())
        return item->data(kKeptRole).toInt();
    return CellColour(grid, row, col);
}

// A negative colour shows on white as "<透明>" (-1) or "<无>".
void WriteColourCell(QTableWidget* grid, int row, int col, int32_t colour)
{
    QTableWidgetItem* item = Cell(grid, row, col);
    if (colour < 0) {
        // SetCellColour clears the kept role, so the negative value must be stored after it, not
        // before.
        SetCellColour(item, 0xFFFFFF);
        item->setData(kKeptRole, colour);
        // -1 shows "<透明>"; every other negative value, e.g. -2, shows "<无>".
        item->setText(colour == -1 ? kTransparent : kNone);
    } else {
        SetCellColour(item, colour);
        item->setText(QString());
    }
}
// A font cell shows the face, bold, italic, underline and strikethrough of a
// text kind in the grid's own size.
QFont CellFont(QFont cell, const QFont& font)
{
    cell.setFamily(font.family());
    cell.setBold(font.bold());
    cell.setItalic(font.italic());
    cell.setUnderline(font.underline());
    cell.setStrikeOut(font.strikeOut());
    return cell;
}
} // namespace

// Returns the live dialog or builds a new one. The dialog deletes itself on close and self_ is a
// QPointer, so each close leads to a fresh dialog whose unloaded_ is false again.
frmSetChart* frmSetChart::instance()
{
    if (self_.isNull())
        self_ = new frmSetChart;
    return self_;
}

frmSetChart::frmSetChart()
{
    setObjectName(QStringLiteral("frmSetChart"));
    // Deleting on close is what resets the singleton and the unload guard for the next ShowSet.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("图例设置"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(InsideOfDesign(7530, 4920));

    auto* layout = new QVBoxLayout(this);
    const QString captions[2] = {QStringLiteral("图列颜色(双击设置)"),
                                 QStringLiteral("列标字体、颜色(双击设置)")};
    for (int i = 0; i < 2; ++i) {
        fraBack_[i] = new QGroupBox(captions[i], this);
        fraBack_[i]->setObjectName(QStringLiteral("fraBack_%1").arg(i));
        auto* inner = new QVBoxLayout(fraBack_[i]);
        auto* grid = new QTableWidget(fraBack_[i]);
        grid->setObjectName(i == 0 ? QStringLiteral("mshColor") : QStringLiteral("mshFontColor"));
        // There is no in-place editing: cells change only through the double-click pickers.
        grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
        grid->setSelectionMode(QAbstractItemView::SingleSelection);
        grid->verticalHeader()->hide();
        inner->addWidget(grid);
        // The colour group gets three parts of the height and the font group gets two.
        layout->addWidget(fraBack_[i], i == 0 ? 3 : 2);
        (i == 0 ? mshColor_ : mshFontColor_) = grid;
    }
    // The handlers read the grid's current cell, so the current cell is moved to the
    // double-clicked cell first.
    connect(mshColor_, &QTableWidget::cellDoubleClicked, this, [this](int r, int c) {
        mshColor_->setCurrentCell(r, c);
        mshColor_DblClick();
    });
    connect(mshFontColor_, &QTableWidget::cellDoubleClicked, this, [this](int r, int c) {
        mshFontColor_->setCurrentCell(r, c);
        mshFontColor_DblClick();
    });

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    const QString texts[2] = {QStringLiteral("取消"), QStringLiteral("确定")};
    // Adds "确定" (index 1) before "取消" (index 0), both to the right of the stretch; each click
    // passes its index to cmdMenu_Click.
    for (int i : {1, 0}) {
        cmdMenu_[i] = new QPushButton(texts[i], this);
        cmdMenu_[i]->setObjectName(QStringLiteral("cmdMenu_%1").arg(i));
        connect(cmdMenu_[i], &QPushButton::clicked, this, [this, i] { cmdMenu_Click(i); });
        buttons->addWidget(cmdMenu_[i]);
    }
    // Enter triggers "确定", which applies the changes.
    cmdMenu_[1]->setDefault(true);
    layout->addLayout(buttons);
}

void frmSetChart::ShowSet(utlChart* uChart)
{
    chart_ = uChart;
    // Only the template designer and the agenda editor are disabled; closeEvent re-enables the
    // same screen under the same gCurFormIdx check.
    if (gCurFormIdx == FormNo::VoteTemplet && gSetChartHooks.templetEnabled)
        gSetChartHooks.templetEnabled(false);
    else if (gCurFormIdx == FormNo::FlowEdit && gSetChartHooks.flowEditEnabled)
        gSetChartHooks.flowEditEnabled(false);
    // The grids are filled before the dialog shows, and again on every ShowSet.
    load();
    show();
    raise();
}

void frmSetChart::load()
{
    // A null or deleted chart leaves both grids empty, and apply then writes no text styles.
    parts_.clear();
    mshColor_->clear();
    mshFontColor_->clear();
    if (!chart_)
        return;
    utlChart& chart = *chart_;

    mshColor_->setColumnCount(3);
    mshColor_->setRowCount(chart.ColumnCount());
    // Widths are shares of a third of the grid width: a 300-pixel grid gives columns of 50, 150
    // and 70.
    const int w = mshColor_->width() / 3;
    const double colourWidths[3] = {0.5, 1.5, 0.7};
    for (int i = 0; i < 3; ++i)
        mshColor_->setColumnWidth(i, int(Nearest(w * colourWidths[i])));
    mshColor_->setHorizontalHeaderLabels(
        {QStringLiteral("列"), QStringLiteral("列标"), QStringLiteral("颜色")});
    // The loop moves the chart's current column, so it is put back afterwards and the caller's
    // position stays unchanged.
    const int16_t keep = chart.Column();
    for (int c = 1; c <= chart.ColumnCount(); ++c) {
        chart.SetColumn(int16_t(c));
        QTableWidgetItem* no = Cell(mshColor_, c - 1, 0);
        no->setText(QString::number(c));
        no->setTextAlignment(Qt::AlignLeft | Qt::AlignTop);
        const QString legend = chart.LegendText();
        // Legend texts are "name:value", and only the part before the first ':' is shown: "A:0012"
        // shows "A".
        Cell(mshColor_, c - 1, 1)->setText(legend.section(QLatin1Char(':'), 0, 0));
        SetCellColour(Cell(mshColor_, c - 1, 2), chart.LegendColor());
    }
    chart.SetColumn(keep);

    mshFontColor_->setColumnCount(4);
    mshFontColor_->setRowCount(0);
    const double fontWidths[4] = {0.27, 0.33, 0.18, 0.18};
    for (int i = 0; i < 4; ++i)
        mshFontColor_->setColumnWidth(i, int(Nearest(mshFontColor_->width() * fontWidths[i])));
    mshFontColor_->setHorizontalHeaderLabels(
        {QStringLiteral("项目"), QStringLiteral("字体"), QStringLiteral("前景"), QStringLiteral("阴影")});
    // Labelled vertical bars, as LetChartStyle sets them for ssBarsLabelled, get one row for the
    // upper and one for the lower column texts; every other chart gets a single legend row.
    // parts_[r] is the SetChartTextFont part for grid row r: 1 second column texts, 2 column
    // texts, 0 legend texts.
    if (chart.ChartType() == 1 && chart.iColStyle == 1) {
        parts_ = {1, 2};
        addTextRow(QStringLiteral("列上标"), chart.FontColText2(), chart.ColorColText2(),
                   chart.ColorColText2B());
        addTextRow(QStringLiteral("列下标"), chart.FontColText(), chart.ColorColText(),
                   chart.ColorColTextB());
    } else {
        parts_ = {0};
        addTextRow(QStringLiteral("图例"), chart.FontLegendText(), chart.ColorLegendText(),
                   chart.ColorLegendTextB());
    }
}

// Appends one row: the name; the face and rounded size as "face/size" (e.g. "黑体/16"), drawn in
// that face and style at the grid's size; and the text and shadow colours through WriteColourCell,
// so negative values show as markers.
void frmSetChart::addTextRow(const QString& name, const QFont& font, int32_t colour, int32_t shadow)
{
    const int row = mshFontColor_->rowCount();
    mshFontColor_->setRowCount(row + 1);
    Cell(mshFontColor_, row, 0)->setText(name);
    QTableWidgetItem* fontCell = Cell(mshFontColor_, row, 1);
    fontCell->setText(font.family() + QLatin1Char('/') + QString::number(Nearest(font.pointSizeF())));
    fontCell->setFont(CellFont(mshFontColor_->font(), font));
    WriteColourCell(mshFontColor_, row, 2, colour);
    WriteColourCell(mshFontColor_, row, 3, shadow);
}

void frmSetChart::mshColor_DblClick()
{
    const int row = mshColor_->currentRow(), col = mshColor_->currentColumn();
    // Only the colour column opens the picker.
    if (col != 2 || row < 0 || row >= mshColor_->rowCount())
        return;
    const int32_t chosen = frmShowCdlg::ShowColor(CellColour(mshColor_, row, col));
    // A negative result from the picker leaves the cell as it was.
    if (chosen >= 0)
        SetCellColour(Cell(mshColor_, row, col), chosen);
}

void frmSetChart::mshFontColor_DblClick()
{
    const int row = mshFontColor_->currentRow(), col = mshFontColor_->currentColumn();
    if (row < 0 || row >= mshFontColor_->rowCount())
        return;
    QTableWidgetItem* item = mshFontColor_->item(row, col);
    if (col == 1) {
        // An empty font cell is not edited.
        if (!item || item->text().isEmpty())
            return;
        QFont f = item->font();
        QString face, size;
        // Text without a '/' leaves the size empty, and the picker then starts from the cell
        // font's own size; a parsed positive size replaces it.
        if (!SplitAtFirst(item->text(), QLatin1Char('/'), face, size))
            size.clear();
        if (LeadingNumber(size) > 0)
            f.setPointSizeF(LeadingNumber(size));
        // A false result from the font dialog changes nothing.
        if (!frmShowCdlg::ShowFont(f))
            return;
        // The cell shows the chosen face and style at the grid's size, while its text records the
        // chosen size, which apply reads back.
        item->setFont(CellFont(item->font(), f));
        item->setText(f.family() + QLatin1Char('/') + QString::number(Nearest(f.pointSizeF())));
    } else if (col == 2 || col == 3) {
        // "<无>" cells cannot be changed. "<透明>" cells start the picker at 0 rather than at the
        // white they show.
        if (!item || item->text() == kNone)
            return;
        const int32_t start = item->text() == kTransparent ? 0 : CellColour(mshFontColor_, row, col);
        const int32_t chosen = frmShowCdlg::ShowColor(start);
        // SetCellColour drops the kept negative value, so after a pick, apply stores the picked
        // colour.
        if (chosen >= 0)
            SetCellColour(item, chosen);
    }
}

void frmSetChart::cmdMenu_Click(int index)
{
    // "确定" applies and then closes, "取消" only closes, and any other index does nothing.
    if (index == 1)
        apply();
    if (index == 0 || index == 1)
        close();
}

void frmSetChart::apply()
{
    // Collects one legend colour per colour-grid row, in column order.
    QList<int32_t> colours;
    for (int r = 0; r < mshColor_->rowCount(); ++r)
        colours << CellColour(mshColor_, r, 2);
    if (chart_) {
        // One font is reused for every row. Family, bold and italic are overwritten each time, but
        // the size changes only when the row's text holds a positive size; otherwise the row keeps
        // the previous row's size or the default.
        QFont font;
        // Rows beyond parts_ are ignored.
        for (int r = 0; r < mshFontColor_->rowCount() && r < parts_.size(); ++r) {
            QTableWidgetItem* cell = Cell(mshFontColor_, r, 1);
            font.setFamily(cell->font().family());
            font.setBold(cell->font().bold());
            font.setItalic(cell->font().italic());
            QString face, size;
            if (SplitAtFirst(cell->text(), QLatin1Char('/'), face, size) && LeadingNumber(size) > 0)
                font.setPointSizeF(LeadingNumber(size));
            // StoredColour returns an untouched marker's negative value. SetChartTextFont then
            // leaves the chart's text colour unchanged for a negative value and stores a negative
            // shadow as is. Nothing is redrawn here; the legend colour step below asks for the
            // redraw.
            SetChartTextFont(*chart_, parts_[r], font, StoredColour(mshFontColor_, r, 2),
                             StoredColour(mshFontColor_, r, 3), false);
        }
    }
    // In the designer, the legend colours go to its own chart when the hook supplies one,
    // otherwise to the kept chart; the designer then refreshes its legend colours.
    if (gCurFormIdx == FormNo::VoteTemplet) {
        // The designer hands its own chart to ShowSet.
        utlChart* c = gSetChartHooks.templetChart ? gSetChartHooks.templetChart() : chart_.data();
        if (c) {
            // SetLegendColors changes nothing unless the list has exactly one colour per chart
            // column, but it redraws either way.
            SetLegendColors(*c, 0, colours, true);
            if (gSetChartHooks.templetRefreshLegendColor)
                gSetChartHooks.templetRefreshLegendColor();
        }
    } else if (gCurFormIdx == FormNo::FlowEdit) {
        // From the agenda editor, the legend colours go to the vote display's chart; nothing is
        // written when that hook is missing or returns null.
        if (utlChart* c = gSetChartHooks.voteChart ? gSetChartHooks.voteChart() : nullptr)
            SetLegendColors(*c, 0, colours, true);
    }
}

void frmSetChart::done(int result)
{
    setResult(result);
    close();
}

void frmSetChart::closeEvent(QCloseEvent* event)
{
    // The guard re-enables the calling screen at most once for this dialog object.
    if (!unloaded_) {
        unloaded_ = true;
        if (gCurFormIdx == FormNo::VoteTemplet && gSetChartHooks.templetEnabled)
            gSetChartHooks.templetEnabled(true);
        else if (gCurFormIdx == FormNo::FlowEdit && gSetChartHooks.flowEditEnabled)
            gSetChartHooks.flowEditEnabled(true);
    }
    // Closing is never refused.
    event->accept();
}

} // namespace vt
