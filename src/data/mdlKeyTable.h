#pragma once
// The keypad table of the running scan: the keypads that take part with their
// answers, answer times, pressed flags and sign-in states, and two small code
// tables of the keypads (model names, download state colours).
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <vector>

namespace vt
{

struct KeyType {
    QString sKeyTag;
    // Answer columns joined by "|"; empty while the keypad has not answered.
    QString sKeyValue;
    // Stored answer time of a named item, filled only when stored answers are loaded.
    QString sKeyTime;
    bool bPressed = false;
    // Sign-in state: 0 none, 1 signed in, 9 pressed during sign-in without signing in.
    uint8_t bytState = 0;
    // A list election's keypad sent a new answer: its next write-in name starts a new list.
    bool bNewList = false;
};

enum KeySignState : uint8_t {
    ksNone = 0,
    ksSigned = 1,
    ksPressedUnsigned = 9,
};

// Keypads at 1 to giKeyCount; position 0 is never used.
inline std::vector<KeyType> gtKey{KeyType{}};
inline int16_t giKeyCount = 0;

// Rebuilds the table from key tags at positions 1 to n (position 0 is skipped).
void IniKeyTable(const QStringList& keyTags);
// Position of the first keypad with exactly that key tag; 0 when none.
int16_t FindKeyIndex(const QString& keyTag);
void SetKeyPressed(const QString& keyTag, bool pressed);
void ClearKeyPressed();
void ClearKeySignState();
void ClearKeyValues();
// Empties answers, times and pressed flags; the sign-in states too when clearSign is set.
void ResetKeyTable(bool clearSign);

// Two scan parameters kept for the serial keypad driver: the keypad count and a second value.
struct ScanParType {
    int16_t keyCount = 0;
    int16_t value = 0;
};
inline ScanParType gScanPar;
void SetScanPar(int16_t keyCount, int16_t value);
// A trace hook of the keypad scan; it writes nothing.
void ScanKeyTrace(const QString& text);

// The display name of a keypad model; no value for an unknown code.
std::optional<QString> GetKeyboardTypeName(int16_t code);
// The keypad model whose keypads can show results.
bool IsKeyboardType4();
// The RGB colour (red in the low byte) of a keypad download state; no value for an unknown code.
std::optional<uint32_t> GetScanStateColor(int16_t code);

} // namespace vt
