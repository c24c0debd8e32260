#include "core/widgets/OpenBox.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDialog>
#include <QEvent>
#include <QPointer>
#include <QWidget>

#include <algorithm>
#include <utility>
#include <vector>

namespace vt {

namespace {

const char kNoticeMark[] = "vtNotice";

struct Entry {
    const OpenBox* key = nullptr;
    // The box when it was known, and the window it was opened for.
    QPointer<QWidget> box;
    QPointer<QWidget> opener;
    // The windows the box is opened over: not deleted while it is open.
    std::vector<QPointer<QWidget>> over;
    // The windows it blocks: their commands do nothing while it is open.
    std::vector<QPointer<QWidget>> blocked;
    // The buttons and actions whose signals it blocked, to be let go when it closes.
    std::vector<QPointer<QObject>> silenced;
};

struct State {
    std::vector<Entry> open;
    // Deletions asked for while a box was open over the object, in order.
    std::vector<QPointer<QObject>> pending;
    // Installed on the application with the first box, and kept: it looks at
    // nothing while no box is open.
    QPointer<QObject> filter;
};

// Never destroyed: a box may still be open when the process leaves through exit().
State& state()
{
    static auto* s = new State;
    return *s;
}

// The object is the box or lies in it.
bool inside(const QObject* object, const QWidget* box)
{
    if (!box)
        return false;
    for (const QObject* o = object; o; o = o->parent())
        if (o == box)
            return true;
    return false;
}

// The window's commands do nothing: a box opened after it is open.
bool commandsRefused(const QWidget* widget)
{
    const QWidget* window = widget->window();
    for (const Entry& e : state().open)
        for (const QPointer<QWidget>& w : e.blocked)
            if (w == window)
                return true;
    return false;
}

Qt::CheckState checkOf(const QAbstractButton* b)
{
    if (const auto* box = qobject_cast<const QCheckBox*>(b))
        return box->checkState();
    return b->isChecked() ? Qt::Checked : Qt::Unchecked;
}

void setCheck(QAbstractButton* b, Qt::CheckState state)
{
    if (auto* box = qobject_cast<QCheckBox*>(b))
        box->setCheckState(state);
    else
        b->setChecked(state != Qt::Unchecked);
}

struct Check {
    QPointer<QAbstractButton> button;
    Qt::CheckState state;
};

// The check state of the button and of the buttons it is exclusive with.
std::vector<Check> checksAround(QAbstractButton* b)
{
    if (!b->isCheckable())
        return {};
    QList<QAbstractButton*> set;
    if (b->group())
        set = b->group()->buttons();
    else if (b->autoExclusive() && b->parentWidget())
        for (QAbstractButton* s : b->parentWidget()->findChildren<QAbstractButton*>(Qt::FindDirectChildrenOnly))
            if (s->autoExclusive())
                set << s;
    if (!set.contains(b))
        set << b;
    std::vector<Check> out;
    for (QAbstractButton* s : set)
        out.push_back({s, checkOf(s)});
    return out;
}

// Blocks the signals of each object once; lets them go as they were.
class Quiet {
public:
    void add(QObject* o)
    {
        if (!o)
            return;
        for (const auto& q : quiet_)
            if (q.first == o)
                return;
        quiet_.emplace_back(o, o->blockSignals(true));
    }
    ~Quiet()
    {
        for (auto it = quiet_.rbegin(); it != quiet_.rend(); ++it)
            if (it->first)
                it->first->blockSignals(it->second);
    }

private:
    std::vector<std::pair<QPointer<QObject>, bool>> quiet_;
};

// Puts the check states back without a signal: first the buttons that were
// checked (in an exclusive set that unchecks the one pressed), then the ones
// that were not and still are.
void restoreChecks(const std::vector<Check>& before)
{
    Quiet quiet;
    for (const Check& c : before)
        if (c.button) {
            quiet.add(c.button);
            quiet.add(c.button->group());
        }
    for (const Check& c : before)
        if (c.button && c.state != Qt::Unchecked && checkOf(c.button) != c.state)
            setCheck(c.button, c.state);
    for (const Check& c : before) {
        if (!c.button || c.state != Qt::Unchecked || checkOf(c.button) == Qt::Unchecked)
            continue;
        QAbstractButton* b = c.button;
        QButtonGroup* group = b->group();
        const bool groupExclusive = group && group->exclusive();
        const bool autoExclusive = b->autoExclusive();
        if (group)
            group->setExclusive(false);
        b->setAutoExclusive(false);
        setCheck(b, Qt::Unchecked);
        b->setAutoExclusive(autoExclusive);
        if (group)
            group->setExclusive(groupExclusive);
    }
}

void hold(QObject* object)
{
    auto& pending = state().pending;
    if (std::find(pending.begin(), pending.end(), object) == pending.end())
        pending.emplace_back(object);
}

// Deletes the object as deleteLater does, once the code running now has
// returned to the event loop. Through a stand-in: Qt takes a second
// deleteLater of an object for the one already asked for, and drops it.
void deleteWhenBack(QObject* object)
{
    auto* standIn = new QObject;
    QObject::connect(standIn, &QObject::destroyed, object, [object] {
        // A box opened meanwhile over it holds it again.
        if (DeletionWaits(object))
            hold(object);
        else
            delete object;
    });
    standIn->deleteLater();
}

// Sees every event while a box is open: holds the deletions of the windows a
// box is open over, and lets a press of a blocked window's button (the
// accessibility interface's press clicks once a timer has run) end without
// its command and with the check states as they were.
class BoxFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (state().open.empty())
            return false;
        if (e->type() == QEvent::DeferredDelete) {
            if (!watched->isWidgetType() || !DeletionWaits(watched))
                return false;
            hold(watched);
            return true;
        }
        if (e->type() == QEvent::Timer) {
            auto* button = qobject_cast<QAbstractButton*>(watched);
            if (!button || !commandsRefused(button))
                return false;
            const std::vector<Check> before = checksAround(button);
            {
                // The button, its group and the buttons it unchecks say nothing.
                Quiet quiet;
                quiet.add(button);
                quiet.add(button->group());
                for (const Check& c : before)
                    quiet.add(c.button);
                static_cast<QObject*>(button)->event(e);
            }
            restoreChecks(before);
            return true;
        }
        return false;
    }
};

void silence(QObject* o, Entry& entry)
{
    if (o->signalsBlocked())
        return;
    o->blockSignals(true);
    entry.silenced.emplace_back(o);
}

// A button or action that runs a command when pressed: its signals are
// blocked. A checkable one only changes its state, and its own handlers keep
// other controls in step with it; it is left alone (a press that would click
// it is undone by the filter).
void silenceCommand(QObject* o, Entry& entry)
{
    if (auto* b = qobject_cast<QAbstractButton*>(o)) {
        if (!b->isCheckable())
            silence(b, entry);
    } else if (auto* a = qobject_cast<QAction*>(o)) {
        if (!a->isCheckable())
            silence(a, entry);
    }
}

void addOver(Entry& entry, QWidget* w, const QWidget* box)
{
    if (w && !inside(w, box))
        entry.over.emplace_back(w);
}

QWidget* parentWindow(const QWidget* w)
{
    QWidget* p = w->parentWidget();
    return p ? p->window() : nullptr;
}

// The window a modal window stands over: its parent, else the window it was
// opened for as a box.
QWidget* underModal(const QWidget* w)
{
    if (QWidget* p = parentWindow(w))
        return p;
    for (const Entry& e : state().open)
        if (e.box == w && e.opener && e.opener != w)
            return e.opener->window();
    return nullptr;
}

QWidget* activeOver(bool skipModal)
{
    QWidget* w = QApplication::activeWindow();
    // Bounded: boxes nest only so deep.
    for (int depth = 0; w && depth < 64; ++depth) {
        if (w->property(kNoticeMark).toBool())
            w = parentWindow(w);
        else if (skipModal && w->isModal())
            w = underModal(w);
        else
            return w;
    }
    return nullptr;
}

} // namespace

OpenBox::OpenBox(QWidget* over, QWidget* box)
{
    State& s = state();
    if (!s.filter && QCoreApplication::instance()) {
        s.filter = new BoxFilter(QCoreApplication::instance());
        QCoreApplication::instance()->installEventFilter(s.filter);
    }
    Entry entry;
    entry.key = this;
    entry.box = box;
    entry.opener = over;
    addOver(entry, over, box);
    addOver(entry, QApplication::activeWindow(), box);
    addOver(entry, QApplication::activeModalWidget(), box);
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (inside(w, box))
            continue;
        entry.blocked.emplace_back(w);
        silenceCommand(w, entry);
        for (QObject* o : w->findChildren<QObject*>())
            if (!inside(o, box))
                silenceCommand(o, entry);
    }
    s.open.push_back(std::move(entry));
}

OpenBox::~OpenBox()
{
    State& s = state();
    const auto it =
        std::find_if(s.open.begin(), s.open.end(), [this](const Entry& e) { return e.key == this; });
    if (it == s.open.end())
        return;
    for (auto o = it->silenced.rbegin(); o != it->silenced.rend(); ++o)
        if (*o)
            (*o)->blockSignals(false);
    s.open.erase(it);
    if (!s.open.empty())
        return;
    // The deletions asked for meanwhile, now that no box waits on them.
    const std::vector<QPointer<QObject>> pending = std::exchange(s.pending, {});
    for (const QPointer<QObject>& o : pending)
        if (o)
            deleteWhenBack(o);
}

int ExecBox(QDialog* dialog, QWidget* over)
{
    const OpenBox open(over ? over : BoxParent(), dialog);
    return dialog->exec();
}

bool BoxesOpen() { return !state().open.empty(); }

bool DeletionWaits(const QObject* object)
{
    if (!object)
        return false;
    for (const Entry& e : state().open)
        for (const QPointer<QWidget>& w : e.over)
            for (const QWidget* p = w.data(); p; p = p->parentWidget())
                if (p == object)
                    return true;
    return false;
}

bool DeletionPending(const QObject* object)
{
    if (!object)
        return false;
    for (const QPointer<QObject>& o : state().pending)
        if (o == object)
            return true;
    return false;
}

void DeleteWindow(QWidget* window)
{
    if (!window)
        return;
    if (!DeletionWaits(window)) {
        delete window;
        return;
    }
    window->hide();
    hold(window);
}

QWidget* BoxParent() { return activeOver(false); }

QWidget* NoticeParent() { return activeOver(true); }

void MarkNotice(QWidget* notice)
{
    if (notice)
        notice->setProperty(kNoticeMark, true);
}

} // namespace vt
