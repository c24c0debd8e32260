#pragma once
// The display surface: the background box (picBack) of the display screens,
// the agenda editor's item preview and the template designer. It keeps a
// persistent background image (colour or stretched picture), holds the info
// boxes (text elements in twips of the surface) and the chart, makes a box
// look transparent by giving it a copy of the background under it, scales
// designs made on the 15360 x 11520 twips canvas, and composes what it shows
// into one picture.
#include "core/widgets/TextElement.h"

#include <QImage>
#include <QList>
#include <QString>
#include <QWidget>
#include <cstdint>

class QTableWidget;

namespace vt {

class utlChart;

class DisplaySurface : public QWidget {
    Q_OBJECT
public:
    explicit DisplaySurface(QWidget* parent = nullptr);

    // Info boxes picInfo(0..count-1). New boxes are hidden copies of box 0
    // (place, size, font, colours); boxes are never removed.
    void SetBoxCount(int count);
    int BoxCount() const { return int(boxes_.size()); }
    // nullptr outside the boxes.
    TextElement* Box(int i) const;
    PicBox* BoxPic(int i) const;
    void SetBoxVisible(int i, bool on);
    bool BoxVisible(int i) const;
    // Brings a box in front of its siblings (the chart included).
    void RaiseBox(int i);
    // The index of the front-most visible box under a point of the surface; -1 for none.
    int BoxAt(const QPoint& pos) const;
    // Single-line frames round every box while a design is edited.
    void SetBoxBorders(bool on);
    bool BoxBorders() const { return borders_; }

    utlChart* Chart() const { return chart_; }
    // The result grid (mshTable); shown only by the grid result style.
    QTableWidget* Grid() const { return grid_; }

    // Background. The back colour fills the surface; LoadBackground draws the
    // colour given as decimal text (picture false) or the picture file
    // stretched over the whole surface (picture true; a name without a folder
    // is taken from the vote pictures folder). A picture that is missing or
    // unreadable leaves the background as it was; false then.
    int32_t BackColor() const { return backColor_; }
    void SetBackColor(int32_t colour);
    bool LoadBackground(bool picture, const QString& colour, const QString& file);
    const QImage& BackImage() const;

    // Gives the box, as its picture, the background under its rectangle; its
    // drawing is erased to that picture.
    void RefreshBox(int i);
    // The chart takes the background under it as its own background.
    void RefreshChart();

    // Design scale: x = inner width / 15360, y = inner height / 11520 (both in
    // twips), chart texts by the smaller. Computed by IniScale only, so a
    // layout keeps the scale it was applied with.
    void IniScale();
    float ScaleX() const { return sx_; }
    float ScaleY() const { return sy_; }
    float ChartTextScale() const { return sx_ < sy_ ? sx_ : sy_; }

    // The background with every visible box and the visible chart painted over
    // it, as the surface shows them; the background itself is not changed.
    QImage ComposedImage() const;

signals:
    // The pointer moved over the surface or one of its elements; y in the
    // surface's pixels.
    void pointerMoved(int y);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watch(QWidget* w);
    // The persistent image follows the surface's size, hidden or not: new
    // area gets the back colour, what it holds stays.
    void syncBack() const;

    mutable QImage back_;
    int32_t backColor_ = 0x800000;
    QList<TextElement*> boxes_;
    utlChart* chart_ = nullptr;
    QTableWidget* grid_ = nullptr;
    float sx_ = 1.0f, sy_ = 1.0f;
    bool borders_ = false;
};

// Colours, fonts and the design place of the display screens' box 0.
void StyleDisplayBox(PicBox& box);

} // namespace vt
