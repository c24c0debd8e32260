/*
 * Two auto-repeating arrow buttons step a bounded integer. Each click steps first, which emits
 * Change if the value moved, and then emits arrowClicked.
 */
#include "core/widgets/UpDown.h"

#include <QToolButton>

#include <algorithm>

namespace vt {

UpDown::UpDown(QWidget* parent) : QWidget(parent), up_(new QToolButton(this)), down_(new QToolButton(this))
{
    up_->setObjectName(QStringLiteral("upArrow"));
    down_->setObjectName(QStringLiteral("downArrow"));
    up_->setArrowType(Qt::UpArrow);
    down_->setArrowType(Qt::DownArrow);
    for (QToolButton* b : {up_, down_}) {
        // Clicking an arrow leaves keyboard focus where it was.
        b->setFocusPolicy(Qt::NoFocus);
        b->setAutoRepeat(true);
        b->setIconSize(QSize(6, 6));
    }
    connect(up_, &QToolButton::clicked, this, [this] {
        stepUp();
        emit arrowClicked();
    });
    connect(down_, &QToolButton::clicked, this, [this] {
        stepDown();
        emit arrowClicked();
    });
}

void UpDown::setValue(int v)
{
    // The bounds may be set either way round, so the clamp uses the lower and higher of Min and
    // Max.
    v = std::clamp(v, std::min(min_, max_), std::max(min_, max_));
    if (v == value_)
        return;
    value_ = v;
    emit Change();
}

void UpDown::step(int direction)
{
    // long long keeps value plus increment from overflowing int before the range check.
    const long long lo = std::min(min_, max_);
    const long long hi = std::max(min_, max_);
    // "Up" always heads for Max, also when Max is the smaller bound.
    const int towardsMax = max_ >= min_ ? 1 : -1;
    long long v = static_cast<long long>(value_) + static_cast<long long>(direction) * towardsMax * increment_;
    // Range 0..10, increment 3, value 9: up gives 12, which becomes 10 without wrap or 0 with
    // wrap.
    if (v > hi)
        v = wrap_ ? lo : hi;
    else if (v < lo)
        v = wrap_ ? hi : lo;
    if (v == value_)
        return;
    value_ = static_cast<int>(v);
    emit Change();
}

void UpDown::resizeEvent(QResizeEvent*)
{
    // On an odd height the down arrow takes the extra pixel.
    const int h = height() / 2;
    up_->setGeometry(0, 0, width(), h);
    down_->setGeometry(0, h, width(), height() - h);
}

} // namespace vt
