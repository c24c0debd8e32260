#include "data/mdlKeyTable.h"

#include "core/SysPar.h"
#include "data/mdlScanKey.h"

#include <QHash>

namespace vt
{

namespace
{

// Keypad position of each key tag (its first keypad), built with the table:
// keypad events look their keypad up by tag, thousands of times a scan.
QHash<QString, int16_t> keyTagIndex;

} // namespace

void IniKeyTable(const QStringList& keyTags)
{
    // Answer texts change here, not through the answer cells: the next
    // write-back joins every keypad again.
    gsValidKey.markAllChanged();
    gtKey.assign(1, KeyType{});
    giKeyCount = 0;
    keyTagIndex.clear();
    const qsizetype n = keyTags.size() - 1;
    // The count is 16-bit; a longer list cannot be a scan of this system.
    if (n < 1 || n > INT16_MAX)
        return;
    gtKey.resize(static_cast<size_t>(n) + 1);
    for (qsizetype i = 1; i <= n; ++i)
        gtKey[static_cast<size_t>(i)].sKeyTag = keyTags.at(i);
    giKeyCount = static_cast<int16_t>(n);
    keyTagIndex.reserve(n);
    for (int i = static_cast<int>(n); i >= 1; --i)
        keyTagIndex.insert(keyTags.at(i), static_cast<int16_t>(i)); // the first of equal tags is written last
}

int16_t FindKeyIndex(const QString& keyTag)
{
    const int n = static_cast<int>(std::min<size_t>(std::max<int>(giKeyCount, 0), gtKey.size() - 1));
    const auto hit = keyTagIndex.constFind(keyTag);
    if (hit != keyTagIndex.constEnd() && *hit <= n && gtKey[static_cast<size_t>(*hit)].sKeyTag == keyTag)
        return *hit;
    // Not indexed (or a table changed in place): search it.
    for (int i = 1; i <= n; ++i) {
        if (gtKey[static_cast<size_t>(i)].sKeyTag == keyTag)
            return static_cast<int16_t>(i);
    }
    return 0;
}

void SetKeyPressed(const QString& keyTag, bool pressed)
{
    if (const int16_t i = FindKeyIndex(keyTag))
        gtKey[static_cast<size_t>(i)].bPressed = pressed;
}

void ClearKeyPressed()
{
    for (auto& k : gtKey)
        k.bPressed = false;
}

void ClearKeySignState()
{
    for (auto& k : gtKey)
        k.bytState = ksNone;
}

void ClearKeyValues()
{
    gsValidKey.markAllChanged(); // see IniKeyTable
    for (auto& k : gtKey) {
        k.sKeyValue.clear();
        k.sKeyTime.clear();
    }
}

void ResetKeyTable(bool clearSign)
{
    gsValidKey.markAllChanged(); // see IniKeyTable
    for (auto& k : gtKey) {
        k.sKeyValue.clear();
        k.sKeyTime.clear();
        k.bPressed = false;
        if (clearSign)
            k.bytState = ksNone;
    }
}

std::optional<QString> GetKeyboardTypeName(int16_t code)
{
    static const char* const kNames[] = {"Ovmel", "Q73", "T28", "T28M", "Q15", "T29", "T29M"};
    if (code < 0 || code >= static_cast<int16_t>(std::size(kNames)))
        return std::nullopt;
    return QString::fromLatin1(kNames[code]);
}

bool IsKeyboardType4()
{
    return gSysPar.keyboardtype == 4;
}

void SetScanPar(int16_t keyCount, int16_t value) { gScanPar = {keyCount, value}; }

void ScanKeyTrace(const QString&) {}

std::optional<uint32_t> GetScanStateColor(int16_t code)
{
    switch (code) {
    case -1:
    case 1:
        return 0x808080u;
    case 0:
        return 0x0u;
    case 2:
        return 0xFF0000u;
    case 3:
        return 0xFF00u;
    default:
        return std::nullopt;
    }
}

} // namespace vt
