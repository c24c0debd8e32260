// Array texts and escaped lists: texts that arrive from peers, the database
// and display commands.
#include "FuzzSupport.h"
#include "core/mdlString.h"

VT_FUZZ_INIT(false)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace vt;
    const QString text = fuzz::Text(data, size);
    TextArray array;
    // Joining and bounds run only on text that ArySplit accepts with a non-negative result.
    if (ArySplit(text, array) >= 0) {
        AryJoin(array);
        GetAryUBounds(array, 3);
    }
    QStringList parts;
    // The array parts holds whatever the last SplitEsc call left in it, and that feeds the reorder
    // below.
    for (const char d : {'|', '/', '<', '>', '*', ',', '\\'}) {
        for (const bool plain : {false, true}) {
            if (SplitEsc(parts, text, QLatin1Char(d), plain) >= 0)
                JoinEsc(parts, QLatin1Char(d), plain);
        }
    }
    if (!parts.isEmpty())
        ChangAryOrder(parts, size % 2 == 0);
    GetColLen(text);
    // The limit size % 17 ranges from 0 to 16; for example, a 20-byte input gives 3.
    LimitStrLenB(text, int(size % 17), 1);
    SplitLines(text);
    QString left, right;
    SplitAtFirst(text, QLatin1Char('='), left, right);
    return 0;
}
