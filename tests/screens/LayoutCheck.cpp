/*
 * Walks the visible children of a window and reports, as "name: what" lines, each control that
 * reaches past one of its containers, is too small for its text, or lies over a sibling that shows
 * text. LayoutFaults gathers the shown, non-empty children and skips those inside Qt's compound
 * controls. For each one it climbs the parent chain with its rectangle, then asks TextFault
 * whether the text fits by the font metrics. A second pass compares every pair of siblings for
 * overlap. The helpers keep no state and only read the widgets.
 */
#include "screens/LayoutCheck.h"

#include "core/widgets/utlNumText.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTabBar>
#include <QToolButton>

namespace vt::test {

namespace {

// The object name, or the class name when there is none, followed by up to 20 characters of the
// shown text in quotes with line breaks turned to spaces, e.g. ok "确定", so a fault can be matched
// by its leading name.
QString Name(const QWidget* w)
{
    QString text;
    if (auto* b = qobject_cast<const QAbstractButton*>(w))
        text = b->text();
    else if (auto* l = qobject_cast<const QLabel*>(w))
        text = l->text();
    else if (auto* g = qobject_cast<const QGroupBox*>(w))
        text = g->title();
    QString name =
        w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
    if (!text.isEmpty())
        name += QStringLiteral(" \"") + text.left(20).replace(QLatin1Char('\n'), QLatin1Char(' ')) +
                QLatin1Char('"');
    return name;
}

// Inside these the parts are Qt's own or scroll by design.
bool IsCompound(const QWidget* w)
{
    // A compound control is still checked itself; only the widgets it holds are left out.
    return qobject_cast<const QAbstractScrollArea*>(w) || qobject_cast<const QComboBox*>(w) ||
           qobject_cast<const QAbstractSpinBox*>(w) || qobject_cast<const QTabBar*>(w) ||
           qobject_cast<const utlNumText*>(w);
}

bool InsideCompound(const QWidget* w, const QWidget* window)
{
    // Only ancestors below the window are looked at, so the window itself never hides its children
    // from the check.
    for (const QWidget* p = w->parentWidget(); p && p != window; p = p->parentWidget())
        if (IsCompound(p))
            return true;
    return false;
}

QString PlainText(QString text)
{
    // Mnemonic markers are not drawn, so "&Open" is measured as "Open".
    text.remove(QLatin1Char('&'));
    return text;
}

// A control that shows a text or takes one; what lies over it hides it.
bool ShowsText(const QWidget* w)
{
    // Labels and buttons count only with a text; the input controls and group boxes count even
    // when empty, since they take or frame a text.
    if (auto* l = qobject_cast<const QLabel*>(w))
        return !l->text().isEmpty();
    if (auto* b = qobject_cast<const QAbstractButton*>(w))
        return !b->text().isEmpty();
    return qobject_cast<const QLineEdit*>(w) || qobject_cast<const QComboBox*>(w) ||
           qobject_cast<const QAbstractSpinBox*>(w) || qobject_cast<const QGroupBox*>(w);
}

// The height the glyphs of a text take: whole lines above the last, the ink
// of the last (a line's leading may be cut without hiding anything).
int InkHeight(const QFontMetrics& fm, const QString& text)
{
    // An empty text counts as one line.
    const int lines = int(text.count(QLatin1Char('\n'))) + 1;
    // The sample mixes an ideograph with a capital and a descender so the tight box spans the full
    // ink; e.g. 3 lines at a line spacing of 20 with ink 16 give 2*20+16 = 56.
    return (lines - 1) * fm.lineSpacing() + fm.tightBoundingRect(QStringLiteral("国Ag")).height();
}

QSize TextNeed(const QFontMetrics& fm, const QString& text)
{
    int width = 0;
    // The widest line sets the width; removing '&' changes no line count, so the height comes from
    // the raw text.
    for (const QString& line : PlainText(text).split(QLatin1Char('\n')))
        width = std::max(width, fm.horizontalAdvance(line));
    return {width, InkHeight(fm, text)};
}

// Why the control's text does not fit it, or nothing.
QString TextFault(const QWidget* w)
{
    const QFontMetrics fm = w->fontMetrics();
    const QSize size = w->size();
    auto tooSmall = [&](QSize need) {
        return QStringLiteral("%1x%2 holds no %3x%4 text")
            .arg(size.width())
            .arg(size.height())
            .arg(need.width())
            .arg(need.height());
    };
    auto fits = [&](QSize need) {
        // One pixel of width slack and none in height: a need of 81x16 fits an 80x16 control,
        // 82x16 does not.
        return need.width() <= size.width() + 1 && need.height() <= size.height();
    };
    if (auto* l = qobject_cast<const QLabel*>(w)) {
        // Rich text is drawn by its own layout, so plain metrics cannot judge it.
        if (l->text().isEmpty() || l->textFormat() == Qt::RichText || Qt::mightBeRichText(l->text()))
            return {};
        const int edge = 2 * (l->frameWidth() + l->margin());
        if (l->wordWrap()) {
            // heightForWidth gives the laid-out height at the current width; the last line's
            // leading (line spacing less one line's ink) is taken off, since cutting it hides
            // nothing.
            const int need = l->heightForWidth(size.width()) - (fm.lineSpacing() - InkHeight(fm, QString()));
            return need > size.height() ? tooSmall(QSize(size.width(), need)) : QString();
        }
        // sizeHint's width already holds frame, margin and indent; the height adds both edges to
        // the ink of all lines.
        const QSize need(l->sizeHint().width(), InkHeight(fm, l->text()) + edge);
        return fits(need) ? QString() : tooSmall(need);
    }
    if (qobject_cast<const QCheckBox*>(w) || qobject_cast<const QRadioButton*>(w)) {
        const auto* b = static_cast<const QAbstractButton*>(w);
        // A box no wider than its mark shows no caption, on purpose.
        const int mark =
            w->style()->pixelMetric(qobject_cast<const QCheckBox*>(w) ? QStyle::PM_IndicatorWidth
                                                                      : QStyle::PM_ExclusiveIndicatorWidth,
                                    nullptr, w);
        // E.g. with a mark of 13, a box up to 17 pixels wide is taken as showing only its mark.
        if (b->text().isEmpty() || size.width() <= mark + 4)
            return {};
        // The hint's width covers the mark, the spacing and the caption together.
        const QSize need(b->sizeHint().width(), InkHeight(fm, b->text()));
        return fits(need) ? QString() : tooSmall(need);
    }
    if (qobject_cast<const QPushButton*>(w) || qobject_cast<const QToolButton*>(w)) {
        const auto* b = static_cast<const QAbstractButton*>(w);
        if (b->text().isEmpty())
            return {};
        // A tool button that shows only its icon keeps its text for the tip.
        if (auto* t = qobject_cast<const QToolButton*>(w);
            t && !t->icon().isNull() && t->toolButtonStyle() == Qt::ToolButtonIconOnly)
            return {};
        // Room for padding: a 48x16 text needs a 54x20 button.
        QSize need = TextNeed(fm, b->text()) + QSize(6, 4);
        if (auto* t = qobject_cast<const QToolButton*>(w);
            t && !t->icon().isNull() && t->toolButtonStyle() == Qt::ToolButtonTextUnderIcon)
            need.rheight() += t->iconSize().height();
        return fits(need) ? QString() : tooSmall(need);
    }
    if (auto* g = qobject_cast<const QGroupBox*>(w)) {
        // Only the width is judged; the font height goes into the message alone.
        const int need = fm.horizontalAdvance(PlainText(g->title())) + 10;
        return need > size.width() ? tooSmall(QSize(need, fm.height())) : QString();
    }
    if (qobject_cast<const QLineEdit*>(w) || qobject_cast<const QComboBox*>(w) ||
        qobject_cast<const QAbstractSpinBox*>(w)) {
        // Single-line inputs scroll their text sideways, so only one line of ink plus 2 is needed
        // in height.
        const int need = InkHeight(fm, QString()) + 2;
        return need > size.height() ? tooSmall(QSize(size.width(), need)) : QString();
    }
    return {};
}

// Where a text box without a border draws its line: the ink of one line
// centred in it, in its parent's coordinates.
QRect TextBand(const QLineEdit* e)
{
    const int ink = InkHeight(e->fontMetrics(), QString());
    const QRect g = e->geometry();
    // Integer halving: a 39-high box with 16 of ink puts the band 11 below its top, covering 16
    // rows.
    return QRect(g.x(), g.y() + (g.height() - ink) / 2, g.width(), ink);
}

// Two text boxes without a border may reach into each other where neither
// draws its text.
bool BetweenTexts(const QWidget* a, const QWidget* b, const QRect& common)
{
    const auto* ea = qobject_cast<const QLineEdit*>(a);
    const auto* eb = qobject_cast<const QLineEdit*>(b);
    // Any framed box, or any control that is not a line edit, keeps the strict overlap rule.
    if (!ea || !eb || ea->hasFrame() || eb->hasFrame())
        return false;
    return !common.intersects(TextBand(ea)) && !common.intersects(TextBand(eb));
}

} // namespace

QStringList LayoutFaults(QWidget* window)
{
    QStringList faults;
    QList<QWidget*> shown;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        // Separate windows, controls hidden within the window and parts of compound controls are
        // left out.
        if (w->isWindow() || !w->isVisibleTo(window) || InsideCompound(w, window))
            continue;
        if (w->width() <= 0 || w->height() <= 0)
            continue; // kept at no size on purpose
        // Plain containers are listed too but drop out of the pair pass, since they show no text.
        shown << w;
        // A plain container draws nothing: what it holds is checked instead.
        if (w->metaObject() == &QWidget::staticMetaObject)
            continue;
        // r starts in the parent's coordinates; each step checks it against that parent's own
        // rectangle, then moves it into the next one. E.g. a button at 10,40 in a box at 0,150
        // lies at 10,190 in a 300x200 window and is cut there.
        QRect r = w->geometry();
        for (const QWidget* p = w->parentWidget(); p; p = p->parentWidget()) {
            if (!QRect(QPoint(0, 0), p->size()).contains(r)) {
                faults << Name(w) + QStringLiteral(": cut by ") + Name(p) +
                              QStringLiteral(" (%1,%2 %3x%4 in %5x%6)")
                                  .arg(r.x())
                                  .arg(r.y())
                                  .arg(r.width())
                                  .arg(r.height())
                                  .arg(p->width())
                                  .arg(p->height());
                // Only the innermost container that cuts is named.
                break;
            }
            if (p == window)
                break;
            // Translating after the window test keeps r in the coordinates of the next parent up.
            r.translate(p->pos());
        }
        // Independent of clipping, so one control may give two lines.
        const QString text = TextFault(w);
        if (!text.isEmpty())
            faults << Name(w) + QStringLiteral(": ") + text;
    }
    for (int i = 0; i < shown.size(); ++i) {
        // j starts past i, so each pair is compared once.
        for (int j = i + 1; j < shown.size(); ++j) {
            QWidget* a = shown[i];
            QWidget* b = shown[j];
            if (a->parentWidget() != b->parentWidget() || !(ShowsText(a) || ShowsText(b)))
                continue;
            // Both sides must show text or be a scroll area or progress bar; two text-less
            // controls, or a text against a plain frame, may overlap.
            if (!ShowsText(a) && !qobject_cast<QAbstractScrollArea*>(a) && !qobject_cast<QProgressBar*>(a))
                continue;
            if (!ShowsText(b) && !qobject_cast<QAbstractScrollArea*>(b) && !qobject_cast<QProgressBar*>(b))
                continue;
            const QRect common = a->geometry() & b->geometry();
            // An overlap one pixel thin in either direction is let through; the fault is named
            // after the control that findChildren listed first.
            if (common.width() > 1 && common.height() > 1 && !BetweenTexts(a, b, common))
                faults << Name(a) + QStringLiteral(": lies over ") + Name(b);
        }
    }
    return faults;
}

} // namespace vt::test
