#pragma once
// The seat map: a grid of Rows by Cols equal cells, row 1 at the bottom and
// column 1 at the left, each with a state, five captions (centre and four
// corners) and a selection mark. Hosts fill it cell by cell through the
// cursor (Row, Col) and then call DrawMap; it never redraws on its own.
// Everything inside is pixels of the control's drawing surface, a retained
// picture that clearing brings back to the map as DrawMap last drew it.
// Every change of size lays the grid out again and empties the cells, so a
// host fills the map once the control has its size.
#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QList>
#include <QGlyphRun>
#include <QString>
#include <QWidget>

#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

class QPainter;

namespace vt {

class PropertyBag;

// States of a cell; only a seat counts and shows captions.
enum SeatMapState : int16_t {
    smSeat = 0,
    smAisle = 1,
    smDiagonalCross = 2, // hosts: a seat without a delegate
    smCross = 3,         // hosts: a crossed-out seat
};

// Caption modes of VisibleSeatTxt: 0 to 4 one text (centre, top-left,
// top-right, bottom-left, bottom-right), 10 all five, 11 both top corners,
// 12 both bottom corners, 13 centre and top corners, 14 centre and bottom
// corners, 15 all four corners; any other value shows none.

// A state array indexed [row][col] from 0 to Rows and 0 to Cols.
using SeatStateArray = QList<QList<qint16>>;

class utlSeatMap : public QWidget {
    Q_OBJECT
public:
    explicit utlSeatMap(QWidget* parent = nullptr);

    // Colours are 32-bit RGB values with red in the low byte; a value with
    // the top bit set names a system colour and is resolved when drawn.
    int32_t BackColor() const { return backColor_; }
    void setBackColor(int32_t colour);
    bool Enabled() const { return isEnabled(); }
    void setEnabledState(bool on);
    // 0 transparent, 1 opaque.
    int16_t BackStyle() const { return backStyle_; }
    void setBackStyle(int16_t style);
    // 0 none, 1 a single line around the surface.
    int16_t BorderStyle() const { return borderStyle_; }
    void setBorderStyle(int16_t style);
    // Lays the grid out again (emptying every cell) and repaints.
    void Refresh();

    // Setting a new count lays the grid out again, which empties every cell;
    // 0 or less becomes 1.
    int16_t Rows() const { return rows_; }
    void setRows(int16_t rows);
    int16_t Cols() const { return cols_; }
    void setCols(int16_t cols);
    // The cursor; set values are clamped into the grid, the pointer sets them
    // unclamped (0 outside any cell).
    int16_t Row() const { return row_; }
    void setRow(int16_t row);
    int16_t Col() const { return col_; }
    void setCol(int16_t col);

    SeatStateArray ArySeatState() const;
    // Refused with a message unless the upper bounds are Rows and Cols.
    bool setArySeatState(const SeatStateArray& states);

    // Draws the map anew. Pixels are those of drawing every cell again;
    // seats whose captions alone changed since the last DrawMap are the only
    // ones redrawn when nothing else did.
    void DrawMap();
    int32_t ColorGrid() const { return colorGrid_; }
    void setColorGrid(int32_t colour) { store(colorGrid_, colour, "ColorGrid"); }
    int32_t ColorSeat() const { return colorSeat_; }
    void setColorSeat(int32_t colour) { store(colorSeat_, colour, "ColorSeat"); }
    int32_t ColorSelSeat() const { return colorSelSeat_; }
    void setColorSelSeat(int32_t colour) { store(colorSelSeat_, colour, "ColorSelSeat"); }
    // Seats counted by the last DrawMap.
    int16_t AvailSeat() const { return availSeat_; }
    void setAvailSeat(int16_t count) { store(availSeat_, count, "AvailSeat"); }
    int32_t ColorSeatText() const { return colorSeatText_; }
    void setColorSeatText(int32_t colour) { store(colorSeatText_, colour, "ColorSeatText"); }
    // Every selected cell takes the state, then the map is drawn again.
    void SetSelSeatMap(int32_t eSeatState);

    // Per-cell values of the cursor cell; outside the grid a read gives 0 or
    // "" and a write does nothing.
    int32_t SeatState() const;
    // False (nothing stored) for a value outside 16 bits.
    bool setSeatState(int32_t state);
    QString SeatText() const { return cursorText(0); }
    void setSeatText(const QString& text) { setCursorText(0, text); }
    QString SeatLeftTitle() const { return cursorText(1); }
    void setSeatLeftTitle(const QString& text) { setCursorText(1, text); }
    QString SeatRightTitle() const { return cursorText(2); }
    void setSeatRightTitle(const QString& text) { setCursorText(2, text); }
    QString SeatLeftFootnote() const { return cursorText(3); }
    void setSeatLeftFootnote(const QString& text) { setCursorText(3, text); }
    QString SeatRightFootnote() const { return cursorText(4); }
    void setSeatRightFootnote(const QString& text) { setCursorText(4, text); }

    // Clears the selection and prints every seat's captions again.
    void ShowSeatCaption();
    // Fills one seat in a colour and prints its captions; aisles and cells
    // outside the grid are left alone. The text colour is not used: captions
    // keep ColorSeatText and ColorNote.
    void SetAvileSeatShow(int16_t iRow, int16_t iCol, int32_t lSeatColor, int32_t lTxtColor = 0);
    // Paints a picture into one seat and prints its captions.
    void SetAvileSeatPic(int16_t iRow, int16_t iCol, const QImage& picture, int32_t lTxtColor = 0);

    int32_t ColorNote() const { return colorNote_; }
    void setColorNote(int32_t colour) { store(colorNote_, colour, "ColorNote"); }
    // The fonts are the control's own: a host may change the returned object,
    // and the change shows at the next caption drawn.
    QFont& FontNote() { return fontNote_; }
    void setFontNote(const QFont& font) { store(fontNote_, font, "FontNote"); }
    QFont& FontText() { return fontText_; }
    void setFontText(const QFont& font) { store(fontText_, font, "FontText"); }
    int16_t DrawWidth() const { return drawWidth_; }
    void setDrawWidth(int16_t width) { store(drawWidth_, width, "DrawWidth"); }
    QImage& CellPicture() { return cellPicture_; }
    void setCellPicture(const QImage& picture) { store(cellPicture_, picture, "CellPicture"); }
    QImage& MapPicture() { return mapPicture_; }
    void setMapPicture(const QImage& picture) { store(mapPicture_, picture, "MapPicture"); }
    // Mouse selection on or off.
    bool EditMode() const { return editMode_; }
    void setEditMode(bool on) { store(editMode_, on, "EditMode"); }
    // 0 box, 1 box with a shadow box, 2 picture; others draw no cell.
    int32_t CellSytle() const { return cellSytle_; }
    void setCellSytle(int32_t style) { store(cellSytle_, style, "CellSytle"); }
    // Gap between cells in pixels, used from the next layout on.
    int16_t CellSpace() const { return cellSpace_; }
    void setCellSpace(int16_t space) { store(cellSpace_, space, "CellSpace"); }
    int32_t ColorGridB() const { return colorGridB_; }
    void setColorGridB(int32_t colour) { store(colorGridB_, colour, "ColorGridB"); }
    int32_t VisibleSeatTxt() const { return visibleSeatTxt_; }
    void setVisibleSeatTxt(int32_t mode) { store(visibleSeatTxt_, mode, "VisibleSeatTxt"); }
    // Captions fitted to small seats (a host's choice, not kept with the
    // design): the fonts shrink so that the centre text and the corner notes
    // fit one above the other; when the notes would be too small to read they
    // are left out and the centre text takes the seat; a line wider than its
    // seat is narrowed; every caption keeps a readable contrast on the colour
    // its seat is filled with, falling back to black or white.
    bool FitCaptions() const { return fitCaptions_; }
    void setFitCaptions(bool on);
    // The grid takes the whole surface instead of keeping a margin of one cell
    // around it (a host's choice, not kept with the design); lays the grid out again.
    bool FillSurface() const { return fillSurface_; }
    void setFillSurface(bool on);
    // The fonts captions are printed in (the set ones unless fitted) and the
    // caption codes printed.
    QFont CaptionFont(int code);
    QList<int> CaptionCodesShown();
    // The colour a caption of the given colour is printed in on a seat of the given fill.
    static QColor ReadableTextColour(const QColor& text, const QColor& fill);
    // Clears the surface back to the last drawn map; selection marks stay.
    void Cls();
    bool CellSelect(int16_t iRow, int16_t iCol) const;
    void setCellSelect(int16_t iRow, int16_t iCol, bool selected);

    // Settings kept with the host screen's design. Reading lays the grid out
    // for the stored Rows and Cols, as the first sizing on the host does.
    void ReadProperties(const PropertyBag& bag);
    void WriteProperties(PropertyBag& bag) const;

    // Geometry of the last layout, in pixels of the surface.
    int16_t CellWidth() const { return cellWidth_; }
    int16_t CellHeight() const { return cellHeight_; }
    // Left edge of column 1..Cols and top edge of screen row 1..Rows (from the top).
    int16_t CellLeft(int col) const;
    int16_t CellTop(int screenRow) const;
    // The box of a cell (row 1 at the bottom); covers both corner points.
    QRect CellRect(int row, int col) const;
    // The row and column under a point of the surface, 0 where there is no cell.
    QPoint HitTestCell(double x, double y) const;
    // The retained drawing.
    const QImage& Surface() const { return surface_; }

signals:
    void Click();
    void DblClick();
    // Button 1 left, 2 right, 4 middle; Shift a set of 1 Shift, 2 Ctrl, 4
    // Alt; x and y in pixels of the surface. MouseDown comes before the
    // control's own handling, which goes on with the values the host left.
    void MouseDown(int& Button, int& Shift, float& x, float& y);
    // iRow and iCol: the cell under the pointer as the drag handling left it.
    void MouseMove(int Button, int Shift, int iRow, int iCol);
    void MouseUp(int Button, int Shift, float x, float y);
    // A persisted setting changed, so the host's design should be saved.
    void PropertyChanged(const QString& name);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    enum SelectMode { selReplace = 0, selAdd = 1, selToggle = 2, selSubtract = 3 };

    // Grid model.
    void LayoutGrid();
    bool IsCellInRange(bool useCursor, int row, int col) const;
    size_t cellIndex(int row, int col) const { return size_t(row) * size_t(gridCols_ + 1) + size_t(col); }
    QString cursorText(int code) const;
    void setCursorText(int code, const QString& text);
    void changed(const char* name);
    // Stores a persisted setting and tells the host.
    template <typename T> void store(T& field, const T& value, const char* name)
    {
        field = value;
        changed(name);
    }

    // Drawing.
    QSize innerSize() const;
    void syncSurfaceSize();
    void clearSurface();
    void ClearSelection();
    void DrawCell(QPainter& p, int row, int col, int32_t fill, bool keepAisle);
    void DrawNullCellBorder(QPainter& p, int row, int col);
    // fill: the seat's colour, for the caption contrast; invalid when unknown (a picture).
    void DrawCellCaptions(QPainter& p, int row, int col, const QColor& fill);
    // originY: the surface row that is row 0 of the painter's device.
    void PrintCellText(QPainter& p, int row, int col, int code, const QColor& fill, int originY = 0);
    // The fitted fonts and captions for the present cell size, fonts and mode.
    struct CaptionFit {
        uint32_t layoutGen = 0, textGen = 0, noteGen = 0;
        int32_t mode = -1;
        bool valid = false;
        QFont text, note;
        QList<int> codes;
        int topBand = 0, bottomBand = 0;
    };
    const CaptionFit& captionFit();
    // Captions of the given cells (row by row, as DrawMap walks them).
    void PrintCaptionsByRow(const std::vector<std::pair<int, int>>& cells);

    // A font's measures, taken once; gen tells captions laid out with it.
    struct FontMeasures {
        QFont font;
        QFontMetricsF fm;
        double ascent;
        int lineHeight;
        uint32_t gen;
    };
    // One line of a caption: its text and rounded width, and once laid out
    // its glyphs on a baseline at the height ascent and its ink around the
    // baseline origin.
    struct CaptionLine {
        QString text;
        int width = 0;
        QList<QGlyphRun> glyphs;
        double ascent = 0;
        QRectF ink;
    };
    // A cell's caption as last printed; stale once its text or font changes.
    struct PreparedCaption {
        QString source;
        uint32_t fontGen = 0;
        int draws = 0;
        std::vector<CaptionLine> lines;
    };
    const FontMeasures& measures(const QFont& font);
    // Everything besides the cells that DrawMap's pixels depend on.
    struct DrawnLook {
        QSize surfaceSize;
        uint32_t layoutGen = 0;
        QRgb back = 0, grid = 0, seat = 0, text = 0, note = 0;
        uint32_t textFont = 0, noteFont = 0;
        qint64 mapPicture = 0;
        int32_t cellStyle = 0, captionMode = 0;
        bool fit = false;
        bool operator==(const DrawnLook&) const = default;
    };
    DrawnLook currentLook();
    const PreparedCaption& prepared(int code, size_t cell, const FontMeasures& m);
    void PrintFittedLines(QPainter& p, const PreparedCaption& caption, const FontMeasures& m, int code, int x,
                          int y, int w, int h);
    void PaintCellPicture(QPainter& p, const QImage& picture, int x, int y, int width, int height);

    // Mouse selection.
    void SnapDragCorners(double x, double y);
    void UpdateDragSelection();
    QPointF surfacePoint(const QPointF& widgetPoint) const;

    int32_t backColor_;
    int16_t backStyle_ = 1;
    int16_t borderStyle_ = 0;
    int16_t rows_ = 2;
    int16_t row_ = 1;
    int16_t cols_ = 2;
    int16_t col_ = 1;
    int32_t colorGrid_ = 0x000000FF;
    int32_t colorSeat_ = 0x004B0000;
    int32_t colorSelSeat_ = 0x00FF0000;
    int16_t availSeat_ = 0;
    int32_t colorSeatText_ = 0x0000FFFF;
    int32_t colorNote_ = 0;
    QFont fontNote_;
    QFont fontText_;
    int16_t drawWidth_ = 0;
    QImage cellPicture_;
    QImage mapPicture_;
    bool editMode_ = true;
    int32_t cellSytle_ = 0;
    int16_t cellSpace_ = 0;
    int32_t colorGridB_ = 0;
    int32_t visibleSeatTxt_ = 10;
    bool fitCaptions_ = false;
    bool fillSurface_ = false;
    CaptionFit fit_;

    // Geometry and cells of the last layout.
    int16_t cellWidth_ = 0;
    int16_t cellHeight_ = 0;
    std::vector<int16_t> cellLeft_; // [1..Cols]
    std::vector<int16_t> cellTop_;  // [1..Rows], screen rows from the top
    int gridRows_ = 0;
    int gridCols_ = 0;
    std::vector<int16_t> stateGrid_;
    std::vector<int16_t> selMarks_;
    std::array<std::vector<QString>, 5> texts_;
    QSize layoutSize_;

    // Drag.
    double downX_ = 0;
    double downY_ = 0;
    int16_t dragStartRow_ = 0, dragStartCol_ = 0;
    int16_t dragCurRow_ = 0, dragCurCol_ = 0;
    int16_t dragLastRow_ = 0, dragLastCol_ = 0;
    bool dragged_ = false;
    bool dragBusy_ = false;
    SelectMode selectMode_ = selReplace;
    bool clickPending_ = false;

    QImage surface_;
    // The surface as DrawMap left it, sharing its pixels until either changes.
    std::optional<QImage> basePicture_;
    std::vector<FontMeasures> measures_;
    uint32_t nextFontGen_ = 0;
    std::array<std::vector<PreparedCaption>, 5> prepared_;
    // What the base picture shows: its look, the states and which cells'
    // captions changed since.
    std::optional<DrawnLook> drawnLook_;
    std::vector<int16_t> drawnStates_;
    std::vector<uint8_t> captionsChanged_;
    uint32_t layoutGen_ = 0;
};

} // namespace vt
