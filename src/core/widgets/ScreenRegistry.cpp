/*
 * Keeps one process-wide map from screen names to opener functions. RegisterScreen adds or
 * replaces an entry, UnregisterScreen drops it, and OpenScreen looks the name up and calls its
 * function with the caller.
 */
#include "core/widgets/ScreenRegistry.h"

#include <map>

namespace vt
{

namespace
{

std::map<QString, ScreenOpenFn>& registry()
{
    // A function-local static is built on first use, whatever order other files' statics start in.
    static std::map<QString, ScreenOpenFn> r;
    return r;
}

} // namespace

void RegisterScreen(const QString& name, ScreenOpenFn open)
{
    registry()[name] = std::move(open);
}

void UnregisterScreen(const QString& name)
{
    registry().erase(name);
}

bool IsScreenRegistered(const QString& name)
{
    const auto it = registry().find(name);
    // A name whose stored function is empty counts as unregistered, here and in OpenScreen.
    return it != registry().end() && it->second;
}

bool OpenScreen(const QString& name, QWidget* caller)
{
    const auto it = registry().find(name);
    if (it == registry().end() || !it->second)
        return false;
    // Copied: the screen may register or unregister names while it is open.
    const ScreenOpenFn open = it->second;
    open(caller);
    return true;
}

} // namespace vt
