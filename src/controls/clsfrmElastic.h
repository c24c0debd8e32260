#pragma once
// Makes a screen's layout elastic: Init records the screen's size and the
// place, size and font size of every control on it, FormResize later scales
// each recorded control by the ratio between the recorded size and the
// screen's size now. One instance serves one screen. Sizes are twips (15 per
// pixel), converted at the widgets.
//
// The screen's controls are its named child widgets, found depth-first
// through plain containers (widgets, frames, group boxes, stacked and tab
// pages); parts of composite widgets are left to their owners. A child with
// the property ClientArea set is the screen's own drawing area: it follows
// the screen and is no control, while what it holds is. A control with the
// properties X1, Y1, X2 and Y2 is a line and has its end points scaled. A
// control with a RightMargin property has that scaled too. A text element
// is placed and sized through its box, in the twips the box keeps.
#include <QList>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <optional>
#include <vector>

namespace vt {

class clsfrmElastic {
public:
    // Records the layout, then sizes the screen: to the whole display when it
    // is maximised or nWindState is given (its value is not used), else by
    // the display's size against 9690 by 7290 twips.
    void Init(QWidget* frm, std::optional<int> nWindState = std::nullopt);
    // Lays every recorded control out for the screen's size now; nothing
    // before Init.
    void FormResize(QWidget* frm);

    // The controls as both operations see them, in index order.
    static QList<QWidget*> Controls(QWidget* frm);

    int16_t RecFormHeight() const { return recFormHeight_; }
    int16_t RecFormWidth() const { return recFormWidth_; }
    int LastControlIndex() const { return lastControlIndex_; }

private:
    // A missing entry (the control lacks the property, or its value does not
    // fit) is not applied.
    struct Rec {
        std::optional<int16_t> top, left, height, width, fontSize, rightMargin;
    };
    int16_t recFormHeight_ = 0;
    int16_t recFormWidth_ = 0;
    int lastControlIndex_ = -1;
    std::vector<Rec> recs_;
    bool initialised_ = false;
};

} // namespace vt
