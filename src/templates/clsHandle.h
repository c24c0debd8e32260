#pragma once
// Move and resize handles of the template designer. A press on a box starts a
// move, a press on one of the eight handles round the selected box a resize;
// while the mouse moves a band follows it, both of its corners snapped down to
// the grid, and on release the box takes the band within a minimum size and
// the container. The band and the grid dots are painted by an overlay child of
// the container, so nothing under them is redrawn while the mouse moves.
// Throughout an action the mouse is grabbed by the container and the cursor
// kept inside the container's rectangle on the screen.
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QWidget>
#include <array>
#include <optional>

namespace vt {

class clsHandle : public QObject {
    Q_OBJECT
public:
    explicit clsHandle(QObject* parent = nullptr);
    ~clsHandle() override;

    bool DesignMode() const { return designMode_; }
    // Switching off ends a running action and clears the selection.
    void SetDesignMode(bool on);
    QWidget* ObjContainer() const { return container_; }
    QWidget* SelectCtl() const { return select_; }
    float GridStepX() const { return stepX_; }
    float GridStepY() const { return stepY_; }
    // A step below 1 is stored as 1.
    void SetGridStepX(float step) { stepX_ = step < 1.0f ? 1.0f : step; }
    void SetGridStepY(float step) { stepY_ = step < 1.0f ? 1.0f : step; }

    // The container holds the boxes; the handles and the overlay are made on
    // it and its mouse events are watched from here on. False without one.
    bool Init(QWidget* objBack);
    // pos: where the press happened, in the container's pixels.
    void DragBegin(QWidget* ctl, const QPointF& pos);
    void SizeBegin(int handleIndex, const QPointF& pos);
    // The grid dots over the container; ClearGrid takes them away.
    void DrawGrid();
    void ClearGrid();
    bool GridShown() const { return gridShown_; }
    // Twips; an omitted value keeps the box's own.
    void MoveCtl(double left, std::optional<double> top = std::nullopt,
                 std::optional<double> width = std::nullopt, std::optional<double> height = std::nullopt);

    // 0 none, 1 move, 2 resize.
    int Action() const { return action_; }
    // The band as it shows now, in container pixels; empty while none shows.
    QRectF BandShown() const;
    QWidget* Handle(int i) const { return i >= 0 && i < 8 ? handles_[i] : nullptr; }
    QWidget* Overlay() const { return overlay_; }
    // The screen rectangle the cursor is kept in during an action; empty
    // while the cursor is free.
    QRect CursorClip() const { return clip_.value_or(QRect()); }

    // A box's place in twips of the container (element boxes keep twips, other
    // widgets are measured in pixels).
    static QRectF CtlRect(const QWidget* ctl);
    static void SetCtlRect(QWidget* ctl, double l, double t, double w, double h);

signals:
    // A band drawn or erased (bCtlChange false) or the box changed (true);
    // all values in twips of the container.
    void PointChange(QWidget* ctl, float x, float y, float W, float H, bool bCtlChange);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BeginAction(const QPointF& pos);
    void TrackBand(const QPointF& pos);
    void EndAction();
    void ClearSelect();
    void DrawBand(const QRectF& band);
    void ApplyBounds(double l, double t, double w, double h);
    void ShowHandles(bool visible);
    QPointF SnapPoint(const QPointF& p) const;
    void ConfineCursor();
    // A mouse position (container pixels, and the same on the screen) brought
    // back inside the confinement; the cursor itself is put there too.
    QPointF Confined(const QPointF& pos, const QPointF& globalPos);
    QRectF ordered(const QRectF& r) const;

    bool designMode_ = true;
    QPointer<QWidget> container_;
    QPointer<QWidget> select_;
    float stepX_ = 1.0f, stepY_ = 1.0f;
    int action_ = 0;
    int handleIndex_ = 0;
    QPointF startPt_;
    // left, top, right, bottom; right may lie left of left during a resize
    double band_[4] = {0, 0, 0, 0};
    std::optional<QRectF> drawn_;
    std::optional<QRect> clip_;
    bool gridShown_ = false;
    std::array<QWidget*, 8> handles_{};
    QWidget* overlay_ = nullptr;
    friend class HandleOverlay;
};

} // namespace vt
