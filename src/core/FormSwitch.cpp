/*
 * Keeps two maps from screen number to show function: one used in every mode and one used in
 * dual-screen mode. ShowFormByIdx records the current and previous numbers, then picks a function
 * through lookup, falling back to the Main entry of the single map.
 */
#include "core/FormSwitch.h"

#include "core/SysPar.h"

#include <map>

namespace vt {

namespace {

struct Registry {
    std::map<FormIdx, FormShowFn> single;
    std::map<FormIdx, FormShowFn> dual;
};

Registry& registry()
{
    static Registry r;
    return r;
}

bool usesDualEntry(FormIdx idx)
{
    // Only these three numbers consult the dual table; every other number uses the single table
    // even in dual-screen mode.
    return idx == FormNo::Sign || idx == FormNo::FlowControl || idx == FormNo::TV;
}

FormShowFn lookup(FormIdx idx)
{
    Registry& r = registry();
    const auto& table = (usesDualEntry(idx) && IsDualScreenMode()) ? r.dual : r.single;
    auto it = table.find(idx);
    // An empty function counts as unregistered. For example, in dual mode with no dual entry for
    // 8, Main's show is used; with no Main entry either, the result is empty and ShowFormByIdx
    // returns nullptr.
    if (it != table.end() && it->second)
        return it->second;
    auto main = r.single.find(FormNo::Main);
    return main != r.single.end() ? main->second : FormShowFn();
}

} // namespace

void RegisterForm(FormIdx idx, FormShowFn show)
{
    registry().single[idx] = std::move(show);
}

void RegisterDualForm(FormIdx idx, FormShowFn show)
{
    registry().dual[idx] = std::move(show);
}

void UnregisterForm(FormIdx idx)
{
    registry().single.erase(idx);
    registry().dual.erase(idx);
}

void ClearFormRegistry()
{
    registry().single.clear();
    registry().dual.clear();
}

bool IsDualScreenMode()
{
    return gSysPar.control == 1;
}

QObject* ShowFormByIdx(FormIdx idx)
{
    // -1 resolves before the numbers shift, so switching to Previous swaps the current and
    // previous numbers.
    if (idx == FormNo::Previous)
        idx = gPrevFormIdx;
    // Stored before the target loads, so its load may put its own number in.
    gPrevFormIdx = gCurFormIdx;
    gCurFormIdx = idx;
    const FormShowFn show = lookup(idx);
    if (!show)
        return nullptr;
    try {
        return show();
    } catch (...) {
        return nullptr; // a failing target ends the switch quietly
    }
}

} // namespace vt
