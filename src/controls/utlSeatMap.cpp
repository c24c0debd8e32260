/*
 * Draws a grid of seat cells onto an off-screen RGB32 image (surface_) that paintEvent copies into
 * the widget inside its border. LayoutGrid works out the 16-bit cell positions from rows, columns,
 * spacing and inner size, and resets every per-cell array: states, selection marks, the five
 * caption texts, prepared captions and change flags. Map row 1 is the bottom row, while cellTop_
 * counts screen rows from the top, so lookups use rows_ - row + 1. DrawMap paints seats and
 * crossed cells and keeps the result in basePicture_, which later clears restore and which an
 * unchanged look lets it reuse; captions are printed through per-font measures and per-cell
 * prepared layouts keyed by a font generation number. Mouse handlers turn Qt events into button
 * and shift bitmasks, emit signals, and in edit mode run a rectangular drag selection.
 */
#include "controls/utlSeatMap.h"

#include "controls/PropertyBag.h"
#include "core/GeneralHelpers.h"
#include "core/MsgBox.h"
#include "core/Twips.h"
#include "core/mdlPicEffect.h"
#include "core/mdlString.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <limits>

namespace vt {

namespace {

// The BackColor default used by the property bag, which differs from the colour a newly
// constructed map starts with.
constexpr int32_t kDefaultBackColor = int32_t(0x80000007u);
constexpr int32_t kNewBackColor = int32_t(0x80000009u);
const QString kOverflow = QStringLiteral("溢出");
// Fitted captions: the gap kept to the seat's border, and how far a line may be
// narrowed before it is cut.
constexpr int kCaptionPad = 2;
// A caption line is never squeezed below 60% of its natural width.
constexpr double kNarrowest = 0.6;

// Thrown by Checked16 and caught only in LayoutGrid.
struct Overflow {};

// Layout arithmetic is 16-bit, as the stored geometry is.
int64_t Checked16(int64_t v)
{
    // Any intermediate value outside the int16_t range aborts the layout; e.g. 300 columns with a
    // spacing of 200 needs 59800, which throws.
    if (v < std::numeric_limits<int16_t>::min() || v > std::numeric_limits<int16_t>::max())
        throw Overflow{};
    return v;
}

// A single button maps to 1 (left), 2 (right) or 4 (middle); any other button maps to 0.
int VbButton(Qt::MouseButton b)
{
    switch (b) {
    case Qt::LeftButton:
        return 1;
    case Qt::RightButton:
        return 2;
    case Qt::MiddleButton:
        return 4;
    default:
        return 0;
    }
}

int VbButtons(Qt::MouseButtons b)
{
    // The held buttons as a bitmask, so left and right held together give 3.
    return (b & Qt::LeftButton ? 1 : 0) | (b & Qt::RightButton ? 2 : 0) | (b & Qt::MiddleButton ? 4 : 0);
}

int VbShift(Qt::KeyboardModifiers m)
{
    // Shift 1, Ctrl 2, Alt 4, added together, e.g. Shift+Ctrl gives 3.
    return (m & Qt::ShiftModifier ? 1 : 0) | (m & Qt::ControlModifier ? 2 : 0) |
           (m & Qt::AltModifier ? 4 : 0);
}

// The captions a mode shows, in the order they are printed.
const QList<int>& CaptionCodes(int32_t mode)
{
    // Modes 0 to 4 show one caption; modes 5 to 9 show none; mode 10 shows all five; modes 11 to
    // 15 show the listed groups. Any mode outside 0 to 15 gets the empty list.
    static const QList<int> kCodes[16] = {
        {0},    {1},    {2},       {3},       {4},         {}, {}, {}, {}, {}, {0, 1, 2, 3, 4},
        {1, 2}, {3, 4}, {0, 1, 2}, {0, 3, 4}, {1, 2, 3, 4}};
    static const QList<int> kNone;
    return mode < 0 || mode > 15 ? kNone : kCodes[mode];
}

// A cell's border and inside written straight into an RGB32 surface: the
// pixels of a one-pixel stroked rectangle filled with an opaque colour.
void FillCellPixels(QImage& surface, int x, int y, int w, int h, QRgb grid, QRgb inside)
{
    const int width = surface.width(), height = surface.height();
    // Columns are clipped to the surface; the right edge x + w is itself a pixel, so a cell covers
    // w + 1 columns.
    const int x0 = std::max(x, 0), x1 = std::min(x + w, width - 1);
    if (x0 > x1)
        return;
    uchar* bits = surface.bits();
    const qsizetype stride = surface.bytesPerLine();
    // Rows run from y to y + h inclusive, h + 1 rows, matching a rectangle drawn with a one-pixel
    // pen.
    for (int row = std::max(y, 0); row <= std::min(y + h, height - 1); ++row) {
        QRgb* line = reinterpret_cast<QRgb*>(bits + row * stride);
        // The top and bottom rows are entirely grid colour.
        if (row == y || row == y + h) {
            std::fill(line + x0, line + x1 + 1, grid);
            continue;
        }
        std::fill(line + x0, line + x1 + 1, inside);
        // Side borders are written only where they fall on the surface.
        if (x >= 0)
            line[x] = grid;
        if (x + w < width)
            line[x + w] = grid;
    }
}

QPen GridPen(int32_t colour)
{
    QPen pen(ColorFromVb(colour));
    pen.setWidth(1);
    return pen;
}

} // namespace

utlSeatMap::utlSeatMap(QWidget* parent) : QWidget(parent), backColor_(kNewBackColor)
{
    setObjectName(QStringLiteral("utlSeatMap"));
    setMouseTracking(true);
    // The surface covers the inner area, so Qt need not clear the widget before painting.
    setAttribute(Qt::WA_OpaquePaintEvent);
    fontNote_ = font();
    fontText_ = font();
    // The default size is followed by a layout, so the per-cell arrays exist before any setter
    // uses them.
    resize(TwipsToPx(4800), TwipsToPx(3600));
    LayoutGrid();
}

void utlSeatMap::changed(const char* name) { emit PropertyChanged(QString::fromLatin1(name)); }

// ---------------------------------------------------------------- properties

void utlSeatMap::setBackColor(int32_t colour)
{
    backColor_ = colour;
    changed("BackColor");
    update();
}

void utlSeatMap::setEnabledState(bool on)
{
    setEnabled(on);
    changed("Enabled");
}

void utlSeatMap::setBackStyle(int16_t style)
{
    backStyle_ = style;
    // With BackStyle 0 the widget is no longer opaque, and paintEvent skips filling the area
    // around the surface.
    setAttribute(Qt::WA_OpaquePaintEvent, style != 0);
    changed("BackStyle");
    update();
}

void utlSeatMap::setBorderStyle(int16_t style)
{
    borderStyle_ = style;
    const int m = style != 0 ? 1 : 0;
    // A border reserves one pixel on every side, which paintEvent outlines in black.
    setContentsMargins(m, m, m, m);
    changed("BorderStyle");
    // A border changes the inner size, which lays the grid out as any resize does.
    if (innerSize() != layoutSize_)
        LayoutGrid();
    update();
}

void utlSeatMap::Refresh()
{
    // The layout resets all cell states, selections and captions, so the host must fill them in
    // again before drawing.
    LayoutGrid();
    repaint();
}

void utlSeatMap::setRows(int16_t rows)
{
    // Values below 1 become 1; an unchanged count returns before the layout, so the cell data
    // survives.
    rows = std::max<int16_t>(rows, 1);
    if (rows == rows_)
        return;
    rows_ = rows;
    changed("Rows");
    LayoutGrid();
}

void utlSeatMap::setCols(int16_t cols)
{
    cols = std::max<int16_t>(cols, 1);
    if (cols == cols_)
        return;
    cols_ = cols;
    changed("Cols");
    LayoutGrid();
}

void utlSeatMap::setRow(int16_t row)
{
    // The cursor row is clamped to 1..rows_, and the change is reported even when the value is the
    // same.
    row_ = std::clamp<int16_t>(row, 1, rows_);
    changed("Row");
}

void utlSeatMap::setCol(int16_t col)
{
    col_ = std::clamp<int16_t>(col, 1, cols_);
    changed("Col");
}

SeatStateArray utlSeatMap::ArySeatState() const
{
    // The copy includes row 0 and column 0, at the grid's laid-out size.
    SeatStateArray out(gridRows_ + 1, QList<qint16>(gridCols_ + 1, 0));
    for (int r = 0; r <= gridRows_; ++r)
        for (int c = 0; c <= gridCols_; ++c)
            out[r][c] = stateGrid_[cellIndex(r, c)];
    return out;
}

bool utlSeatMap::setArySeatState(const SeatStateArray& states)
{
    // Only an array of exactly (rows_ + 1) lists of (cols_ + 1) values is accepted, e.g. 3 lists
    // of 4 for 2 rows and 3 columns, and only while the laid-out grid matches Rows and Cols.
    bool fits = states.size() == rows_ + 1;
    for (const auto& row : states)
        fits = fits && row.size() == cols_ + 1;
    if (!fits || rows_ != gridRows_ || cols_ != gridCols_) {
        MsgBox(QStringLiteral("数组范围越界(%1,%2)").arg(rows_).arg(cols_), vbCritical,
               QStringLiteral("提示"));
        return false;
    }
    for (int r = 0; r <= gridRows_; ++r)
        for (int c = 0; c <= gridCols_; ++c)
            stateGrid_[cellIndex(r, c)] = states[r][c];
    return true;
}

// ---------------------------------------------------------------- cells

bool utlSeatMap::IsCellInRange(bool useCursor, int row, int col) const
{
    // With useCursor set, the row and column come from the cursor (row_, col_); the limits are the
    // smaller of the property and the laid-out size.
    const int r = useCursor ? row_ : row;
    const int c = useCursor ? col_ : col;
    return rows_ > 0 && cols_ > 0 && r >= 1 && r <= std::min<int>(rows_, gridRows_) && c >= 1 &&
           c <= std::min<int>(cols_, gridCols_);
}

int32_t utlSeatMap::SeatState() const
{
    return IsCellInRange(true, 0, 0) ? stateGrid_[cellIndex(row_, col_)] : 0;
}

bool utlSeatMap::setSeatState(int32_t state)
{
    // Values outside int16_t give false; a value in range with the cursor off the grid gives true
    // but stores nothing.
    if (state < std::numeric_limits<int16_t>::min() || state > std::numeric_limits<int16_t>::max())
        return false;
    if (IsCellInRange(true, 0, 0))
        stateGrid_[cellIndex(row_, col_)] = static_cast<int16_t>(state);
    return true;
}

QString utlSeatMap::cursorText(int code) const
{
    return IsCellInRange(true, 0, 0) ? texts_[code][cellIndex(row_, col_)] : QString();
}

void utlSeatMap::setCursorText(int code, const QString& text)
{
    if (!IsCellInRange(true, 0, 0))
        return;
    QString& held = texts_[code][cellIndex(row_, col_)];
    if (held == text)
        return;
    held = text;
    // The flag makes a reusing DrawMap draw this seat again.
    captionsChanged_[cellIndex(row_, col_)] = 1;
    // The fitted centre font is sized by the widest name held.
    if (code == 0)
        fit_.valid = false;
}

bool utlSeatMap::CellSelect(int16_t iRow, int16_t iCol) const
{
    // Marks 1 (picked in the current drag) and 2 (held from before it) both count as selected.
    return IsCellInRange(false, iRow, iCol) && selMarks_[cellIndex(iRow, iCol)] > 0;
}

void utlSeatMap::setCellSelect(int16_t iRow, int16_t iCol, bool selected)
{
    if (IsCellInRange(false, iRow, iCol))
        selMarks_[cellIndex(iRow, iCol)] = selected ? 1 : 0;
}

void utlSeatMap::SetSelSeatMap(int32_t eSeatState)
{
    // An out-of-range state changes no cell, but the map is still redrawn.
    const bool fits = eSeatState >= std::numeric_limits<int16_t>::min() &&
                      eSeatState <= std::numeric_limits<int16_t>::max();
    for (int r = 1; r <= gridRows_; ++r)
        for (int c = 1; c <= gridCols_; ++c)
            if (fits && selMarks_[cellIndex(r, c)] > 0)
                stateGrid_[cellIndex(r, c)] = static_cast<int16_t>(eSeatState);
    // DrawMap clears every selection mark, so the selected cells are deselected once their new
    // state is shown.
    DrawMap();
}

// ---------------------------------------------------------------- geometry

QSize utlSeatMap::innerSize() const { return contentsRect().size().expandedTo(QSize(0, 0)); }

int16_t utlSeatMap::CellLeft(int col) const
{
    // Columns outside the laid-out range give 0.
    return col >= 1 && col < int(cellLeft_.size()) ? cellLeft_[col] : 0;
}

int16_t utlSeatMap::CellTop(int screenRow) const
{
    return screenRow >= 1 && screenRow < int(cellTop_.size()) ? cellTop_[screenRow] : 0;
}

QRect utlSeatMap::CellRect(int row, int col) const
{
    if (!IsCellInRange(false, row, col))
        return QRect();
    // The rectangle is one pixel larger each way because the right and bottom borders sit at x + w
    // and y + h; e.g. with 10 rows, map row 1 uses cellTop_[10].
    return QRect(cellLeft_[col], cellTop_[rows_ - row + 1], cellWidth_ + 1, cellHeight_ + 1);
}

void utlSeatMap::LayoutGrid()
{
    // The surface is matched to the inner size first, so the new layout and the surface agree.
    syncSurfaceSize();
    const QSize inner = innerSize();
    layoutSize_ = inner;
    const double W = inner.width();
    const double H = inner.height();
    const int cols = cols_;
    const int rows = rows_;
    std::vector<int16_t> left(cols + 1, 0);
    std::vector<int16_t> top(rows + 1, 0);
    int64_t cw = 0, ch = 0;
    try {
        const int64_t gapsX = Checked16(int64_t(cols - 1) * cellSpace_);
        const int64_t gapsY = Checked16(int64_t(rows - 1) * cellSpace_);
        // Outside fill mode the free space equals two cells, one per side; e.g. width 400, 8
        // columns, spacing 0 gives cw = 400 / 10 = 40 and x0 = (400 - 320) / 2 = 40.
        const int margins = fillSurface_ ? 0 : 2;
        cw = Checked16(Nearest((W - double(gapsX)) / double(cols + margins)));
        ch = Checked16(Nearest((H - double(gapsY)) / double(rows + margins)));
        if (fillSurface_) {
            // Rounding up must not push the last cell's border off the surface.
            cw = std::min<int64_t>(cw, int64_t((W - 1 - double(gapsX)) / cols));
            ch = std::min<int64_t>(ch, int64_t((H - 1 - double(gapsY)) / rows));
        }
        // The block of cells and gaps is centred in the inner area.
        const int64_t x0 = Checked16(Nearest((W - double(Checked16(cw * cols)) - double(gapsX)) / 2));
        const int64_t y0 = Checked16(Nearest((H - double(Checked16(ch * rows)) - double(gapsY)) / 2));
        for (int i = 1; i <= cols; ++i)
            left[i] = int16_t(Checked16(x0 + Checked16(Checked16(cw + cellSpace_) * (i - 1))));
        for (int j = 1; j <= rows; ++j)
            top[j] = int16_t(Checked16(y0 + Checked16(Checked16(ch + cellSpace_) * (j - 1))));
    } catch (const Overflow&) {
        // The cells still exist, so the host can fill them; nothing is drawn where they cannot be placed.
        cw = ch = 0;
        std::fill(left.begin(), left.end(), 0);
        std::fill(top.begin(), top.end(), 0);
        MsgBox(kOverflow, vbInformation, QStringLiteral("utlSeatMap_LayoutGrid"));
    }
    cellWidth_ = int16_t(cw);
    cellHeight_ = int16_t(ch);
    cellLeft_ = std::move(left);
    cellTop_ = std::move(top);

    gridRows_ = rows;
    gridCols_ = cols;
    const size_t n = size_t(rows + 1) * size_t(cols + 1);
    // Every layout discards all states, marks, captions and prepared layouts, row 0 and column 0
    // included, for (rows + 1) * (cols + 1) cells.
    stateGrid_.assign(n, 0);
    selMarks_.assign(n, 0);
    for (auto& t : texts_)
        t.assign(n, QString());
    for (auto& t : prepared_)
        t.assign(n, PreparedCaption());
    captionsChanged_.assign(n, 0);
    // Clearing the drawn look and advancing the generation stops DrawMap and captionFit from
    // reusing results made for the old geometry.
    drawnLook_.reset();
    ++layoutGen_;
}

QPoint utlSeatMap::HitTestCell(double x, double y) const
{
    // Returns (0, 0) when no cell can be hit; x holds the column and y the map row.
    if (cellWidth_ <= 0 || cellHeight_ <= 0 || gridRows_ < 1 || gridCols_ < 1)
        return QPoint(0, 0);
    int row = 0, col = 0;
    // With gaps, each cell is tested on its own, so points in a gap give 0.
    if (cellSpace_ >= 1) {
        for (int i = 1; i <= gridCols_; ++i)
            if (cellLeft_[i] <= x && x < cellLeft_[i] + cellWidth_) {
                col = i;
                break;
            }
        for (int j = 1; j <= gridRows_; ++j)
            if (cellTop_[j] <= y && y < cellTop_[j] + cellHeight_) {
                // The screen row j is turned into a map row counted from the bottom.
                row = gridRows_ - j + 1;
                break;
            }
    } else {
        // The distance is rounded before the division; a point in the last
        // half pixel rounds up to the far edge and still belongs to the last cell.
        if (cellLeft_[1] <= x && x < cellLeft_[gridCols_] + cellWidth_)
            col = std::min<int>(int(Nearest(x - cellLeft_[1]) / cellWidth_) + 1, gridCols_);
        if (cellTop_[1] <= y && y < cellTop_[gridRows_] + cellHeight_)
            row = gridRows_ - std::min<int>(int(Nearest(y - cellTop_[1]) / cellHeight_), gridRows_ - 1);
    }
    return QPoint(col, row);
}

// ---------------------------------------------------------------- surface

void utlSeatMap::syncSurfaceSize()
{
    const QSize inner = innerSize();
    // A surface already of the right size is kept as it is.
    if (surface_.size() == inner && !surface_.isNull())
        return;
    // An empty inner area still gets a 1x1 image, so surface_ is not null after this call.
    QImage next(inner.isEmpty() ? QSize(1, 1) : inner, QImage::Format_RGB32);
    next.fill(ColorFromVb(backColor_));
    if (!surface_.isNull()) {
        // The old content is copied to the top-left of the new image, so it stays visible until
        // the next redraw.
        QPainter p(&next);
        p.drawImage(0, 0, surface_);
    }
    surface_ = next;
}

void utlSeatMap::clearSurface()
{
    syncSurfaceSize();
    update();
    // An opaque picture of the surface's size covers every pixel of it.
    if (basePicture_ && basePicture_->size() == surface_.size() && basePicture_->format() == surface_.format()) {
        // basePicture_ holds the last DrawMap result, so this brings back the map without
        // selection highlights or later per-seat drawing.
        surface_ = *basePicture_;
        return;
    }
    surface_.fill(ColorFromVb(backColor_));
    // A picture of another size is drawn over the back colour at the origin.
    if (basePicture_) {
        QPainter p(&surface_);
        p.drawImage(0, 0, *basePicture_);
    }
    update();
}

void utlSeatMap::Cls() { clearSurface(); }

void utlSeatMap::ClearSelection()
{
    if (rows_ <= 0 || cols_ <= 0)
        return;
    // All marks and the drag's last corner are reset before the surface is restored.
    std::fill(selMarks_.begin(), selMarks_.end(), 0);
    dragLastRow_ = 0;
    dragLastCol_ = 0;
    clearSurface();
}

utlSeatMap::DrawnLook utlSeatMap::currentLook()
{
    // Records everything that decides the drawn pixels; fonts are compared by their measure
    // generation and the map picture by its cache key.
    DrawnLook look;
    look.surfaceSize = surface_.size();
    look.layoutGen = layoutGen_;
    look.back = ColorFromVb(backColor_).rgb();
    look.grid = ColorFromVb(colorGrid_).rgb();
    look.seat = ColorFromVb(colorSeat_).rgb();
    look.text = ColorFromVb(colorSeatText_).rgb();
    look.note = ColorFromVb(colorNote_).rgb();
    look.textFont = measures(fontText_).gen;
    look.noteFont = measures(fontNote_).gen;
    look.mapPicture = mapPicture_.isNull() ? 0 : mapPicture_.cacheKey();
    look.cellStyle = cellSytle_;
    look.captionMode = visibleSeatTxt_;
    look.fit = fitCaptions_;
    return look;
}

void utlSeatMap::DrawMap()
{
    // The last map is kept and only seats whose captions changed are drawn
    // again, where that gives the very pixels of a whole new drawing: the
    // look and every state as drawn then, and cells that touch their
    // neighbours only on shared grid lines.
    const DrawnLook look = currentLook();
    // Reuse also needs the states as drawn last time, so any change of state forces a full redraw.
    const bool keep = basePicture_ && drawnLook_ && *drawnLook_ == look && drawnStates_ == stateGrid_ &&
                      cellSytle_ == 0 && cellSpace_ >= 0;
    if (!keep)
        basePicture_.reset();
    ClearSelection();
    // The map picture is painted over the whole surface, under the cells, and only on a full
    // redraw.
    if (!keep && !mapPicture_.isNull()) {
        QPainter p(&surface_);
        PaintCellPicture(p, mapPicture_, 0, 0, surface_.width(), surface_.height());
    }
    const QColor seatColour = ColorFromVb(colorSeat_), gridColour = ColorFromVb(colorGrid_);
    // Plain grid cells meet only on shared grid lines and their captions stay
    // inside them, so all cells can be drawn first (seats written straight
    // into the surface) and all captions after: the pixels are those of
    // drawing cell by cell.
    const bool layered = cellSytle_ == 0 && cellSpace_ >= 0 && cellWidth_ >= 2 && cellHeight_ >= 2 &&
                         seatColour.alpha() == 255 && gridColour.alpha() == 255;
    int seats = 0;
    std::vector<std::pair<int, int>> cells, captioned;
    for (int r = 1; r <= gridRows_; ++r)
        for (int c = 1; c <= gridCols_; ++c) {
            const size_t cell = cellIndex(r, c);
            switch (stateGrid_[cell]) {
            case smSeat:
                ++seats;
                // Unchanged seats already have their pixels in the restored base picture.
                if (keep && !captionsChanged_[cell])
                    break;
                if (!layered) {
                    cells.emplace_back(r, c);
                    break;
                }
                // The seat is written straight into memory; its captions come later, through
                // PrintCaptionsByRow.
                FillCellPixels(surface_, cellLeft_[c], cellTop_[rows_ - r + 1], cellWidth_, cellHeight_,
                               gridColour.rgb(), seatColour.rgb());
                captioned.emplace_back(r, c);
                break;
            case smDiagonalCross:
            case smCross:
                // Crossed cells are drawn only on a full redraw; a reused base already holds them.
                if (!keep)
                    cells.emplace_back(r, c);
                break;
            default: // aisles and unknown states stay background
                break;
            }
        }
    if (!cells.empty()) {
        QPainter p(&surface_);
        for (const auto& [r, c] : cells)
            DrawCell(p, r, c, colorSeat_, false);
    }
    // The cells are added row by row, the grouping PrintCaptionsByRow needs.
    PrintCaptionsByRow(captioned);
    std::fill(captionsChanged_.begin(), captionsChanged_.end(), 0);
    drawnStates_ = stateGrid_;
    drawnLook_ = look;
    // Counts every seat, whether redrawn or reused, up to the int16_t maximum.
    availSeat_ = int16_t(std::min(seats, int(std::numeric_limits<int16_t>::max())));
    // The snapshot is what clearSurface restores and what the next DrawMap may reuse.
    basePicture_ = surface_;
    update();
}

void utlSeatMap::DrawCell(QPainter& p, int row, int col, int32_t fill, bool keepAisle)
{
    if (!IsCellInRange(false, row, col))
        return;
    const int x = cellLeft_[col];
    const int y = cellTop_[rows_ - row + 1];
    const int w = cellWidth_;
    const int h = cellHeight_;
    const int16_t state = stateGrid_[cellIndex(row, col)];
    // An aisle is cleared to the back colour, which also wipes the shared border lines, so the
    // neighbours' borders are drawn again.
    if (state == smAisle && !keepAisle) {
        p.fillRect(QRect(x, y, w + 1, h + 1), ColorFromVb(backColor_));
        DrawNullCellBorder(p, row, col);
        return;
    }
    const Qt::BrushStyle style = state == smDiagonalCross ? Qt::DiagCrossPattern
                                 : state == smCross       ? Qt::CrossPattern
                                                          : Qt::SolidPattern;
    // A solid cell is its border and inside as two fills, the pixels a
    // stroked rectangle of one-pixel pen gives, without the stroking.
    if (style == Qt::SolidPattern && (cellSytle_ == 0 || cellSytle_ == 1) && w >= 2 && h >= 2) {
        const QColor inside = ColorFromVb(fill);
        if (cellSytle_ == 1) {
            p.fillRect(QRect(x + 1, y + 1, w + 1, h + 1), ColorFromVb(colorGridB_));
            p.fillRect(QRect(x + 2, y + 2, w - 1, h - 1), inside);
        }
        p.fillRect(QRect(x, y, w + 1, h + 1), ColorFromVb(colorGrid_));
        p.fillRect(QRect(x + 1, y + 1, w - 1, h - 1), inside);
        DrawCellCaptions(p, row, col, inside);
        return;
    }
    const QBrush brush(ColorFromVb(fill), style);
    switch (cellSytle_) {
    case 0:
        p.setPen(GridPen(colorGrid_));
        p.setBrush(brush);
        p.drawRect(x, y, w, h);
        break;
    case 1:
        p.setBrush(brush);
        p.setPen(GridPen(colorGridB_));
        p.drawRect(x + 1, y + 1, w, h);
        p.setPen(GridPen(colorGrid_));
        p.drawRect(x, y, w, h);
        break;
    case 2:
        PaintCellPicture(p, cellPicture_, x, y, w, h);
        break;
    default:
        break;
    }
    // Picture cells pass an invalid colour, so ReadableTextColour keeps the set text colour.
    DrawCellCaptions(p, row, col, cellSytle_ == 2 ? QColor() : ColorFromVb(fill));
}

void utlSeatMap::DrawNullCellBorder(QPainter& p, int row, int col)
{
    if (!IsCellInRange(false, row, col))
        return;
    p.setBrush(Qt::NoBrush);
    p.setPen(GridPen(colorGrid_));
    // The four edge neighbours whose borders the aisle fill covered.
    const int around[4][2] = {{row - 1, col}, {row + 1, col}, {row, col - 1}, {row, col + 1}};
    for (const auto& n : around) {
        // Neighbours off the grid or that are aisles themselves draw no border.
        if (!IsCellInRange(false, n[0], n[1]) || stateGrid_[cellIndex(n[0], n[1])] == smAisle)
            continue;
        p.drawRect(cellLeft_[n[1]], cellTop_[rows_ - n[0] + 1], cellWidth_, cellHeight_);
    }
}

void utlSeatMap::DrawCellCaptions(QPainter& p, int row, int col, const QColor& fill)
{
    for (int code : CaptionCodesShown())
        PrintCellText(p, row, col, code, fill);
}

void utlSeatMap::setFillSurface(bool on)
{
    if (fillSurface_ == on)
        return;
    fillSurface_ = on;
    // Switching the mode lays the grid out again, clearing every cell.
    LayoutGrid();
}

void utlSeatMap::setFitCaptions(bool on)
{
    fitCaptions_ = on;
    // The next caption draw recomputes the fitted fonts.
    fit_.valid = false;
}

QFont utlSeatMap::CaptionFont(int code)
{
    // Without fitting, the centre caption uses the text font and the notes use the note font.
    if (!fitCaptions_)
        return code == 0 ? fontText_ : fontNote_;
    return code == 0 ? captionFit().text : captionFit().note;
}

QList<int> utlSeatMap::CaptionCodesShown()
{
    // The fitted list can leave out the notes when they do not fit.
    return fitCaptions_ ? captionFit().codes : CaptionCodes(visibleSeatTxt_);
}

namespace {

double Luminance(const QColor& c)
{
    // The relative luminance of a colour from its linearised sRGB channels.
    auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

double ContrastRatio(const QColor& a, const QColor& b)
{
    const double la = Luminance(a), lb = Luminance(b);
    // The ratio runs from 1 for equal colours to 21 for black against white.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// A font of the given pixel size, the rest as the set font.
QFont WithPixelSize(const QFont& font, int px)
{
    QFont f(font);
    // A pixel size below 1 becomes 1.
    f.setPixelSize(std::max(px, 1));
    return f;
}

} // namespace

QColor utlSeatMap::ReadableTextColour(const QColor& text, const QColor& fill)
{
    // The contrast ordinary text needs to be read with ease.
    constexpr double kReadable = 4.5;
    // e.g. yellow text on a white fill gives about 1.07, so black is chosen, which gives 21
    // against white.
    if (!fill.isValid() || ContrastRatio(text, fill) >= kReadable)
        return text;
    return ContrastRatio(Qt::black, fill) >= ContrastRatio(Qt::white, fill) ? QColor(Qt::black) : QColor(Qt::white);
}

const utlSeatMap::CaptionFit& utlSeatMap::captionFit()
{
    const uint32_t textGen = measures(fontText_).gen, noteGen = measures(fontNote_).gen;
    // The cached fit holds while layout, both fonts and caption mode are unchanged.
    if (fit_.valid && fit_.layoutGen == layoutGen_ && fit_.textGen == textGen && fit_.noteGen == noteGen &&
        fit_.mode == visibleSeatTxt_)
        return fit_;
    // Below these pixel sizes a Chinese caption can no longer be read.
    constexpr int kMinTextPx = 9;
    constexpr int kMinNotePx = 8;
    CaptionFit f;
    f.layoutGen = layoutGen_;
    f.textGen = textGen;
    f.noteGen = noteGen;
    f.mode = visibleSeatTxt_;
    f.valid = true;
    f.codes = CaptionCodes(visibleSeatTxt_);
    const double dpi = surface_.logicalDpiY() > 0 ? surface_.logicalDpiY() : 96;
    auto pxOf = [dpi](const QFont& font) {
        // Point sizes become pixels rounded down; e.g. 10 pt at 96 dpi gives 13.
        return font.pixelSize() > 0 ? font.pixelSize() : int(std::floor(font.pointSizeF() * dpi / 72.0));
    };
    auto lineHeight = [this](const QFont& font) { return int(std::ceil(QFontMetricsF(font, &surface_).height())); };
    const bool centre = f.codes.contains(0);
    const bool top = f.codes.contains(1) || f.codes.contains(2);
    const bool bottom = f.codes.contains(3) || f.codes.contains(4);
    // Two pixels of the cell height go to the grid lines.
    const int room = std::max(0, int(cellHeight_) - 2);
    int textPx = pxOf(fontText_), notePx = pxOf(fontNote_);
    auto need = [&](int tp, int np, bool notes) {
        return (centre ? lineHeight(WithPixelSize(fontText_, tp)) : 0) +
               (notes ? (top ? 1 : 0) * lineHeight(WithPixelSize(fontNote_, np)) +
                            (bottom ? 1 : 0) * lineHeight(WithPixelSize(fontNote_, np))
                      : 0);
    };
    bool notes = top || bottom;
    // Shrink both in proportion until the captions stack inside the seat.
    while (need(textPx, notePx, notes) > room && (textPx > kMinTextPx || notePx > kMinNotePx)) {
        // Once the notes are at their minimum and still do not fit beside a centre text, shrinking
        // stops and the check below drops the notes.
        if (notes && centre && notePx <= kMinNotePx)
            break;
        textPx = std::max(kMinTextPx, textPx - std::max(1, textPx / 10));
        notePx = std::max(kMinNotePx, notePx - std::max(1, notePx / 10));
    }
    if (notes && centre && need(textPx, notePx, notes) > room) {
        // No room for both: the centre text alone, as large as the seat allows.
        notes = false;
        f.codes = {0};
        // The centre text starts again from its set size and shrinks one pixel at a time.
        textPx = pxOf(fontText_);
        while (need(textPx, notePx, false) > room && textPx > kMinTextPx)
            --textPx;
    }
    if (centre) {
        // The widest centre text, narrowed as far as it may be, fits across its seat.
        const QFontMetricsF per100(WithPixelSize(fontText_, 100), &surface_);
        double widest = 0;
        for (const QString& text : texts_[0])
            if (!text.isEmpty())
                for (const QString& line : SplitLines(text))
                    widest = std::max(widest, per100.horizontalAdvance(line) / 100.0);
        const double across = std::max(1, cellWidth_ - 2 * kCaptionPad);
        if (widest > 0)
            textPx = std::min(textPx, std::max(kMinTextPx, int(across / (widest * kNarrowest))));
    }
    f.text = WithPixelSize(fontText_, textPx);
    f.note = WithPixelSize(fontNote_, notePx);
    const int noteH = lineHeight(f.note);
    // The bands let PrintFittedLines centre the main text between the notes.
    f.topBand = notes && top ? noteH : 0;
    f.bottomBand = notes && bottom ? noteH : 0;
    fit_ = f;
    return fit_;
}

void utlSeatMap::PrintCellText(QPainter& p, int row, int col, int code, const QColor& fill, int originY)
{
    // Only seats get captions, and only codes 0 to 4.
    if (!IsCellInRange(false, row, col) || stateGrid_[cellIndex(row, col)] != smSeat || code < 0 || code > 4)
        return;
    const size_t cell = cellIndex(row, col);
    if (texts_[code][cell].isEmpty())
        return;
    const QFont font = CaptionFont(code);
    const FontMeasures& m = measures(font);
    const PreparedCaption& caption = prepared(code, cell, m);
    const int n = int(caption.lines.size());
    const int lh = m.lineHeight;
    const int x = cellLeft_[col];
    // originY moves the position into the coordinates of a row band device.
    const int y = cellTop_[rows_ - row + 1] - originY;
    const int w = cellWidth_;
    const int h = cellHeight_;
    const QColor set = ColorFromVb(code == 0 ? colorSeatText_ : colorNote_);
    const QColor colour = fitCaptions_ ? ReadableTextColour(set, fill) : set;
    // The pen is only set when it differs, which saves state changes across many captions.
    if (p.pen().color() != colour || p.pen().style() != Qt::SolidLine)
        p.setPen(colour);
    // A caption longer than its cell is cut at the cell's border instead of
    // running over its neighbours and the grid lines. A line laid out before
    // is drawn clipped only where its ink comes near the border: glyphs wholly
    // inside the cut are drawn the same either way, and unclipped is faster.
    const QRectF inside(x + 1, y + 1, w - 1, h - 1);
    if (fitCaptions_) {
        PrintFittedLines(p, caption, m, code, x, y, w, h);
        return;
    }
    for (int k = 0; k < n; ++k) {
        const CaptionLine& line = caption.lines[size_t(k)];
        const int tw = line.width;
        // Code 1 sits at the top left, 5 pixels in from the cell edges.
        int left = x + 5;
        int top = y + 5 + lh * k;
        switch (code) {
        case 0:
            // Code 0 is centred both ways, 2 is top right, 3 bottom left and 4 bottom right.
            left = x + (w - tw) / 2;
            top = y + (h - lh * n) / 2 + lh * k;
            break;
        case 2:
            left = x + w - tw - 5;
            break;
        case 3:
            top = y + h - lh * n + lh * k;
            break;
        case 4:
            left = x + w - tw - 5;
            top = y + h - lh * n + lh * k;
            break;
        default:
            break;
        }
        const QPointF baseline(left, top + m.ascent);
        const bool laidOut = !line.glyphs.isEmpty();
        // A line is clipped when its ink is unknown (not laid out) or reaches within 3 pixels of
        // the cell's inside.
        const bool clip = !laidOut || !inside.adjusted(3, 3, -3, -3).contains(line.ink.translated(baseline));
        if (clip)
            p.setClipRect(QRect(x + 1, y + 1, w - 1, h - 1));
        if (laidOut) {
            for (const QGlyphRun& run : line.glyphs)
                p.drawGlyphRun(baseline - QPointF(0, line.ascent), run);
        } else {
            if (p.font() != font)
                p.setFont(font);
            p.drawText(baseline, line.text);
        }
        if (clip)
            p.setClipping(false);
    }
}

void utlSeatMap::PrintFittedLines(QPainter& p, const PreparedCaption& caption, const FontMeasures& m, int code,
                                  int x, int y, int w, int h)
{
    // Notes sit in the bands along the top and bottom edges, the centre text
    // between them; a line wider than the seat is narrowed (down to a limit
    // that still reads) and whatever is left over is cut at the seat's border.
    constexpr int kPad = kCaptionPad;
    const CaptionFit& fit = captionFit();
    const int n = int(caption.lines.size());
    const int lh = m.lineHeight;
    const int room = std::max(1, w - 2 * kPad);
    p.save();
    p.setClipRect(QRect(x + 1, y + 1, w - 1, h - 1));
    for (int k = 0; k < n; ++k) {
        const CaptionLine& line = caption.lines[size_t(k)];
        // e.g. room 56: a width of 80 gives a scale of 0.7; a width of 120 would need 0.47 and is
        // held at 0.6, the rest being clipped.
        const double sx = line.width > room ? std::max(kNarrowest, double(room) / line.width) : 1.0;
        const double tw = line.width * sx;
        double left = x + kPad + 1;
        int top = y + 1 + lh * k;
        switch (code) {
        case 0: {
            const int bandTop = y + 1 + fit.topBand;
            const int bandH = h - 1 - fit.topBand - fit.bottomBand;
            // The centre line is centred by its narrowed width.
            left = x + (w - tw) / 2;
            top = bandTop + (bandH - lh * n) / 2 + lh * k;
            break;
        }
        case 2:
            left = x + w - tw - kPad;
            break;
        case 3:
            top = y + h - lh * n + lh * k;
            break;
        case 4:
            left = x + w - tw - kPad;
            top = y + h - lh * n + lh * k;
            break;
        default:
            break;
        }
        p.save();
        p.translate(left, top + m.ascent);
        // Scaling after moving to the baseline narrows the line around its left end.
        p.scale(sx, 1.0);
        if (!line.glyphs.isEmpty()) {
            for (const QGlyphRun& run : line.glyphs)
                p.drawGlyphRun(QPointF(0, -line.ascent), run);
        } else {
            p.setFont(m.font);
            p.drawText(QPointF(0, 0), line.text);
        }
        p.restore();
    }
    p.restore();
}

const utlSeatMap::FontMeasures& utlSeatMap::measures(const QFont& font)
{
    // Measuring is a good part of printing thousands of captions; fonts change rarely.
    for (auto& m : measures_)
        if (m.font == font)
            return m;
    // At eight fonts the whole cache is emptied; a font measured again gets a new generation, and
    // its captions are prepared again.
    if (measures_.size() >= 8)
        measures_.clear();
    QFontMetricsF fm(font, &surface_);
    const double ascent = fm.ascent();
    const int lineHeight = int(Nearest(fm.height()));
    measures_.push_back(FontMeasures{font, fm, ascent, lineHeight, ++nextFontGen_});
    return measures_.back();
}

const utlSeatMap::PreparedCaption& utlSeatMap::prepared(int code, size_t cell, const FontMeasures& m)
{
    PreparedCaption& c = prepared_[size_t(code)][cell];
    const QString& text = texts_[size_t(code)][cell];
    // A change of text or of font generation splits the caption again and restarts its draw count.
    if (c.fontGen != m.gen || c.source != text) {
        c.source = text;
        c.fontGen = m.gen;
        c.draws = 0;
        c.lines.clear();
        // CR LF, a lone CR and a lone LF each end a line.
        for (const QString& line : SplitLines(text))
            c.lines.push_back(CaptionLine{line, int(Nearest(m.fm.horizontalAdvance(line)))});
    }
    // A caption is printed as text the first time; one printed again, as a
    // redrawn map prints its captions, is laid out once into glyphs.
    if (c.draws >= 2 || ++c.draws < 2)
        return c;
    for (CaptionLine& line : c.lines) {
        // Empty lines and lines with control characters keep no glyphs and are drawn as text.
        if (line.text.isEmpty() ||
            std::any_of(line.text.cbegin(), line.text.cend(), [](QChar ch) { return ch.unicode() < 0x20; }))
            continue; // control characters: left to the painter's own handling
        // Laid out as the painter lays out a single line of text: left to
        // right, unwrapped; its baseline sits at the tallest ascent of the
        // fonts the line takes glyphs from.
        QTextLayout layout(line.text, m.font, &surface_); // at the surface's resolution, as the painter draws
        QTextOption option;
        option.setTextDirection(Qt::LeftToRight);
        option.setWrapMode(QTextOption::NoWrap);
        layout.setTextOption(option);
        layout.beginLayout();
        const QTextLine row = layout.createLine();
        layout.endLayout();
        const QList<QGlyphRun> runs = row.glyphRuns();
        // Lines under, over or through the text are drawn along each run,
        // not the whole line: such captions stay text.
        if (std::any_of(runs.cbegin(), runs.cend(), [](const QGlyphRun& run) { return run.flags() != 0; }))
            continue;
        // The baseline offset within the layout, used to line up glyph runs with drawText's
        // baseline.
        line.ascent = row.y() + row.ascent();
        // The ink rectangle relative to the baseline, used by the clip test in PrintCellText.
        line.ink = m.fm.boundingRect(line.text);
        line.glyphs = runs;
    }
    return c;
}

void utlSeatMap::PrintCaptionsByRow(const std::vector<std::pair<int, int>>& cells)
{
    // A clip that a glyph crosses makes the painter build clip lines for
    // every row of its device, so each screen row of cells is printed on a
    // device of just that row's pixels (the surface's own memory). Captions
    // stay inside their cells, so cells do not depend on each other's order.
    if (cells.empty())
        return;
    const int width = surface_.width(), height = surface_.height();
    uchar* bits = surface_.bits();
    const qsizetype stride = surface_.bytesPerLine();
    const QList<int> codes = CaptionCodesShown();
    const QColor fill = ColorFromVb(colorSeat_);
    for (size_t first = 0; first < cells.size();) {
        size_t last = first;
        // Groups consecutive cells of the same map row, which relies on the list being ordered by
        // row.
        while (last < cells.size() && cells[last].first == cells[first].first)
            ++last;
        const int top = cellTop_[rows_ - cells[first].first + 1];
        // The band covers the row's cell height plus its bottom line, clamped to the surface.
        const int y0 = std::max(top, 0), y1 = std::min(top + cellHeight_, height - 1);
        if (y0 <= y1) {
            // The band is a view on the surface's own memory with the same stride, so painting it
            // writes into surface_.
            QImage band(bits + y0 * stride, width, y1 - y0 + 1, stride, surface_.format());
            band.setDotsPerMeterX(surface_.dotsPerMeterX()); // fonts resolve as on the surface
            band.setDotsPerMeterY(surface_.dotsPerMeterY());
            QPainter p(&band);
            // Caption by caption across the row: a cell still gets its captions
            // in the mode's order, and the pen changes once per caption kind.
            for (int code : codes)
                for (size_t i = first; i < last; ++i)
                    PrintCellText(p, cells[i].first, cells[i].second, code, fill, y0);
        }
        first = last;
    }
}

void utlSeatMap::PaintCellPicture(QPainter& p, const QImage& picture, int x, int y, int width, int height)
{
    if (picture.isNull() || width <= 0 || height <= 0)
        return;
    p.drawImage(QRect(x, y, width, height), picture);
    // Schedules a repaint of the widget after drawing on the surface.
    update();
}

void utlSeatMap::ShowSeatCaption()
{
    // Restores the map without selection highlights, then prints every seat's captions again.
    ClearSelection();
    std::vector<std::pair<int, int>> seats;
    for (int r = 1; r <= gridRows_; ++r)
        for (int c = 1; c <= gridCols_; ++c)
            if (stateGrid_[cellIndex(r, c)] == smSeat)
                seats.emplace_back(r, c);
    PrintCaptionsByRow(seats);
    update();
}

void utlSeatMap::SetAvileSeatShow(int16_t iRow, int16_t iCol, int32_t lSeatColor, int32_t)
{
    // Only seats can be recoloured.
    if (!IsCellInRange(false, iRow, iCol) || stateGrid_[cellIndex(iRow, iCol)] != smSeat)
        return;
    syncSurfaceSize();
    QPainter p(&surface_);
    DrawCell(p, iRow, iCol, lSeatColor, false);
    update();
}

void utlSeatMap::SetAvileSeatPic(int16_t iRow, int16_t iCol, const QImage& picture, int32_t)
{
    if (!IsCellInRange(false, iRow, iCol) || stateGrid_[cellIndex(iRow, iCol)] != smSeat)
        return;
    syncSurfaceSize();
    QPainter p(&surface_);
    PaintCellPicture(p, picture, cellLeft_[iCol], cellTop_[rows_ - iRow + 1], cellWidth_, cellHeight_);
    // An invalid fill keeps the set caption colours on the picture.
    DrawCellCaptions(p, iRow, iCol, QColor());
    update();
}

// ---------------------------------------------------------------- mouse

QPointF utlSeatMap::surfacePoint(const QPointF& widgetPoint) const
{
    // Mouse positions are shifted by the border margin into surface coordinates.
    return widgetPoint - QPointF(contentsRect().topLeft());
}

void utlSeatMap::mousePressEvent(QMouseEvent* event)
{
    int button = VbButton(event->button());
    int shift = VbShift(event->modifiers());
    const QPointF at = surfacePoint(event->position());
    float x = float(at.x());
    float y = float(at.y());
    // Only a left press can become a Click on release.
    clickPending_ = button == 1;
    emit MouseDown(button, shift, x, y);
    // Only left presses in edit mode start a drag selection.
    if (!(editMode_ && button == 1))
        return;
    dragged_ = false;
    downX_ = x;
    downY_ = y;
    const QPoint hit = HitTestCell(x, y);
    dragStartRow_ = int16_t(hit.y());
    dragStartCol_ = int16_t(hit.x());
    // Clearing the last and current corners lets the first move run the selection update.
    dragLastRow_ = dragLastCol_ = dragCurRow_ = dragCurCol_ = 0;
    // Shift alone adds, Ctrl alone toggles, Alt alone subtracts; any other combination replaces
    // the selection.
    switch (shift) {
    case 1:
        selectMode_ = selAdd;
        break;
    case 2:
        selectMode_ = selToggle;
        break;
    case 4:
        selectMode_ = selSubtract;
        break;
    default:
        selectMode_ = selReplace;
        break;
    }
    if (selectMode_ == selReplace) {
        // Replacing clears the old selection before the drag.
        ShowSeatCaption();
    } else {
        // Freeze what is selected so far; the drag works against it.
        for (auto& m : selMarks_)
            if (m == 1)
                m = 2;
    }
}

void utlSeatMap::mouseMoveEvent(QMouseEvent* event)
{
    const int button = VbButtons(event->buttons());
    const int shift = VbShift(event->modifiers());
    const QPointF at = surfacePoint(event->position());
    const QPoint hit = HitTestCell(at.x(), at.y());
    dragCurRow_ = int16_t(hit.y());
    dragCurCol_ = int16_t(hit.x());
    // The cursor (row_, col_) follows the pointer and becomes 0 where it is off the grid.
    row_ = dragCurRow_;
    col_ = dragCurCol_;
    // Runs while the left button is held in edit mode, unless both the last and current corners
    // are off the grid.
    if (editMode_ && button == 1 && dragLastRow_ + dragCurRow_ != 0 && dragLastCol_ + dragCurCol_ != 0) {
        // An off-grid corner is snapped to the nearest edge cell in the drag's direction.
        if (dragLastRow_ == 0 || dragCurRow_ == 0 || dragLastCol_ == 0 || dragCurCol_ == 0)
            SnapDragCorners(at.x(), at.y());
        if (dragLastRow_ != dragCurRow_ || dragLastCol_ != dragCurCol_)
            UpdateDragSelection();
    }
    emit MouseMove(button, shift, dragCurRow_, dragCurCol_);
}

void utlSeatMap::mouseReleaseEvent(QMouseEvent* event)
{
    const int button = VbButton(event->button());
    const int shift = VbShift(event->modifiers());
    const QPointF at = surfacePoint(event->position());
    // A click needs the left press and release, with the release inside the widget.
    const bool click = clickPending_ && button == 1 && rect().contains(event->position().toPoint());
    clickPending_ = false;
    if (editMode_) {
        // In edit mode a release of any other button emits neither MouseUp nor Click.
        if (button != 1)
            return;
        if (dragged_) {
            // Marks of -1, cells held before the drag but removed by it, become unselected; marks
            // 1 and 2 stay selected.
            for (auto& m : selMarks_)
                if (m == -1)
                    m = 0;
        } else {
            // A press without a drag clears the whole selection.
            ClearSelection();
        }
    }
    emit MouseUp(button, shift, float(at.x()), float(at.y()));
    if (click)
        emit Click();
}

void utlSeatMap::mouseDoubleClickEvent(QMouseEvent*)
{
    // The second press of a double click raises DblClick in place of MouseDown.
    clickPending_ = false;
    emit DblClick();
}

void utlSeatMap::SnapDragCorners(double x, double y)
{
    const int cols = gridCols_;
    const int rows = gridRows_;
    if (cellLeft_.size() < size_t(cols + 1) || cellTop_.size() < size_t(rows + 1))
        return;
    // Dragging right, the start becomes the first column whose right edge is at or after the
    // press, and the current one the last column starting at or before the pointer.
    if (downX_ <= x) {
        if (dragStartCol_ == 0)
            for (int i = 1; i <= cols; ++i)
                if (downX_ <= cellLeft_[i] + cellWidth_) {
                    dragStartCol_ = int16_t(i);
                    break;
                }
        if (dragCurCol_ == 0)
            for (int i = cols; i >= 1; --i)
                if (x >= cellLeft_[i]) {
                    dragCurCol_ = int16_t(i);
                    break;
                }
    } else {
        if (dragStartCol_ == 0)
            for (int i = cols; i >= 1; --i)
                if (downX_ >= cellLeft_[i] + cellWidth_) {
                    dragStartCol_ = int16_t(i);
                    break;
                }
        if (dragCurCol_ == 0)
            for (int i = 1; i <= cols; ++i)
                if (x <= cellLeft_[i]) {
                    dragCurCol_ = int16_t(i);
                    break;
                }
    }
    // Screen rows count from the top; row 1 of the map is the bottom one.
    if (downY_ <= y) {
        if (dragStartRow_ == 0)
            for (int j = 1; j <= rows; ++j)
                if (downY_ <= cellTop_[j] + cellHeight_) {
                    dragStartRow_ = int16_t(rows - j + 1);
                    break;
                }
        if (dragCurRow_ == 0)
            for (int j = rows; j >= 1; --j)
                if (y >= cellTop_[j]) {
                    dragCurRow_ = int16_t(rows - j + 1);
                    break;
                }
    } else {
        if (dragStartRow_ == 0)
            for (int j = rows; j >= 1; --j)
                if (downY_ >= cellTop_[j] + cellHeight_) {
                    dragStartRow_ = int16_t(rows - j + 1);
                    break;
                }
        if (dragCurRow_ == 0)
            for (int j = 1; j <= rows; ++j)
                if (y <= cellTop_[j]) {
                    dragCurRow_ = int16_t(rows - j + 1);
                    break;
                }
    }
}

void utlSeatMap::UpdateDragSelection()
{
    // Picture cells take no drag selection; a drag with an unresolved corner or an update already
    // running is ignored.
    if (cellSytle_ == 2 || dragBusy_ || dragStartRow_ < 1 || dragStartCol_ < 1 || dragCurRow_ < 1 ||
        dragCurCol_ < 1)
        return;
    dragBusy_ = true;
    const int r1 = std::min(dragStartRow_, dragCurRow_);
    const int r2 = std::max(dragStartRow_, dragCurRow_);
    const int c1 = std::min(dragStartCol_, dragCurCol_);
    const int c2 = std::max(dragStartCol_, dragCurCol_);
    syncSurfaceSize();
    QPainter p(&surface_);
    for (int r = 1; r <= gridRows_; ++r)
        for (int c = 1; c <= gridCols_; ++c) {
            const bool inside = r >= r1 && r <= r2 && c >= c1 && c <= c2;
            int16_t& m = selMarks_[cellIndex(r, c)];
            // Mark 0 means unselected, 1 picked by this drag, 2 selected before it, and -1
            // selected before but removed by this drag; cells leaving the rectangle go back to
            // what they were.
            int16_t next = m;
            switch (selectMode_) {
            case selReplace:
            case selAdd:
                next = inside ? (m == 0 ? 1 : m) : (m == 1 ? 0 : m);
                break;
            case selToggle:
                if (inside)
                    next = m == 0 ? 1 : m == 2 ? -1 : m;
                else
                    next = m == 1 ? 0 : m == -1 ? 2 : m;
                break;
            case selSubtract:
                if (inside)
                    next = m == 1 ? 0 : m == 2 ? -1 : m;
                else
                    next = m == -1 ? 2 : m;
                break;
            }
            // Only cells whose mark changed are drawn again.
            if (next == m)
                continue;
            m = next;
            if (next > 0)
                DrawCell(p, r, c, colorSelSeat_, true);
            else
                DrawCell(p, r, c, colorSeat_, false);
        }
    p.end();
    dragLastRow_ = dragCurRow_;
    dragLastCol_ = dragCurCol_;
    dragged_ = true;
    dragBusy_ = false;
    update();
}

// ---------------------------------------------------------------- widget

void utlSeatMap::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRect inner = contentsRect();
    if (backStyle_ != 0) {
        // An opaque surface covers its pixels itself: only the rest is filled.
        QRegion back(rect());
        // An RGB32 surface has no alpha, so its area is left out of the fill.
        if (!surface_.hasAlphaChannel())
            back -= QRect(inner.topLeft(), surface_.size());
        const QColor colour = ColorFromVb(backColor_);
        for (const QRect& r : back)
            p.fillRect(r, colour);
    }
    p.drawImage(inner.topLeft(), surface_);
    if (borderStyle_ != 0) {
        p.setPen(Qt::black);
        p.setBrush(Qt::NoBrush);
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

void utlSeatMap::resizeEvent(QResizeEvent*)
{
    // Showing a hidden map delivers its pending resize; only a real change of
    // size lays the grid out again.
    if (innerSize() != layoutSize_)
        LayoutGrid();
}

// ---------------------------------------------------------------- property bag

void utlSeatMap::ReadProperties(const PropertyBag& bag)
{
    // Missing keys fall back to the defaults given with each read.
    auto i16 = [&](const char* key, int def) { return int16_t(bag.Read(key, def).toInt()); };
    auto i32 = [&](const char* key, int32_t def) { return int32_t(bag.Read(key, def).toLongLong()); };
    backColor_ = i32("BackColor", kDefaultBackColor);
    setEnabled(bag.Read("Enabled", true).toBool());
    backStyle_ = i16("BackStyle", 1);
    borderStyle_ = i16("BorderStyle", 0);
    rows_ = i16("Rows", 2);
    row_ = i16("Row", 1);
    cols_ = i16("Cols", 2);
    col_ = i16("Col", 1);
    colorGrid_ = i32("ColorGrid", 0x000000FF);
    colorSeat_ = i32("ColorSeat", 0x004B0000);
    colorSelSeat_ = i32("ColorSelSeat", 0x00FF0000);
    availSeat_ = i16("AvailSeat", 0);
    colorSeatText_ = i32("ColorSeatText", 0x0000FFFF);
    colorNote_ = i32("ColorNote", 0);
    fontNote_ = bag.Read("FontNote", QVariant::fromValue(font())).value<QFont>();
    fontText_ = bag.Read("FontText", QVariant::fromValue(font())).value<QFont>();
    drawWidth_ = i16("DrawWidth", 0);
    cellPicture_ = bag.Read("CellPicture", QVariant::fromValue(QImage())).value<QImage>();
    mapPicture_ = bag.Read("MapPicture", QVariant::fromValue(QImage())).value<QImage>();
    editMode_ = bag.Read("EditMode", true).toBool();
    // The key is spelled as WriteProperties writes it; the two must match.
    cellSytle_ = i32("CellSytle", 0);
    cellSpace_ = i16("CellSpace", 0);
    colorGridB_ = i32("ColorGridB", 0);
    visibleSeatTxt_ = i32("VisibleSeatTxt", 10);
    setAttribute(Qt::WA_OpaquePaintEvent, backStyle_ != 0);
    const int m = borderStyle_ != 0 ? 1 : 0;
    setContentsMargins(m, m, m, m);
    // Rows and Cols are taken as stored; the cells must follow them.
    rows_ = std::max<int16_t>(rows_, 1);
    cols_ = std::max<int16_t>(cols_, 1);
    // The layout uses the stored Rows and Cols and clears all cell data.
    LayoutGrid();
    update();
}

void utlSeatMap::WriteProperties(PropertyBag& bag) const
{
    // Each key is written with the same default its read uses.
    bag.Write("BackColor", backColor_, kDefaultBackColor);
    bag.Write("Enabled", isEnabled(), true);
    bag.Write("BackStyle", backStyle_, 1);
    bag.Write("BorderStyle", borderStyle_, 0);
    bag.Write("Rows", rows_, 2);
    bag.Write("Row", row_, 1);
    bag.Write("Cols", cols_, 2);
    bag.Write("Col", col_, 1);
    bag.Write("ColorGrid", colorGrid_, 0x000000FF);
    bag.Write("ColorSeat", colorSeat_, 0x004B0000);
    bag.Write("ColorSelSeat", colorSelSeat_, 0x00FF0000);
    bag.Write("AvailSeat", availSeat_, 0);
    bag.Write("ColorSeatText", colorSeatText_, 0x0000FFFF);
    bag.Write("ColorNote", colorNote_, 0);
    bag.Write("FontNote", QVariant::fromValue(fontNote_), QVariant::fromValue(font()));
    bag.Write("FontText", QVariant::fromValue(fontText_), QVariant::fromValue(font()));
    bag.Write("DrawWidth", drawWidth_, 0);
    bag.Write("CellPicture", QVariant::fromValue(cellPicture_), QVariant::fromValue(QImage()));
    bag.Write("MapPicture", QVariant::fromValue(mapPicture_), QVariant::fromValue(QImage()));
    bag.Write("EditMode", editMode_, true);
    bag.Write("CellSytle", cellSytle_, 0);
    bag.Write("CellSpace", cellSpace_, 0);
    bag.Write("ColorGridB", colorGridB_, 0);
    bag.Write("VisibleSeatTxt", visibleSeatTxt_, 10);
}

} // namespace vt
