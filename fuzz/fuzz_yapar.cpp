// Item parameters (ya_par) of every item type and stored results (ya_result).
#include "FuzzSupport.h"
#include "data/mdlFlowPar.h"
#include "data/mdlVote.h"

VT_FUZZ_INIT(false)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace vt;
    if (size < 1)
        return 0;
    static const int16_t kStyles[] = {0, 1, 2, 3, 4, 30, 31, 33, 34, 40, 41, 99};
    // The first byte picks a style: with 12 entries, a byte of 13 gives index 1, which is style 1.
    const int16_t style = kStyles[data[0] % std::size(kStyles)];
    const QString text = fuzz::Text(data + 1, size - 1);
    // The same text serves as the current item's stored result and as its parameter text.
    gtFVYA.ya_result = text;
    if (GetDBFlowPar(style, text))
        JoinFlowPar(style);
    SplitVoteResult(text);
    return 0;
}
