// Display commands as the sign-in screen and the vote screens receive them.
#include "FuzzSupport.h"
#include "data/mdlRemoteCmd.h"

VT_FUZZ_INIT(false)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace vt;
    const QString text = fuzz::Text(data, size);
    for (const int16_t kind : {rkSign, rkVote}) {
        const RemoteCmd cmd = ParseRemoteCmd(kind, text);
        int16_t value = 0;
        for (int i = -1; i <= int(cmd.fields.size()); ++i)
            RemoteCmdNumber(cmd, i, value);
    }
    return 0;
}
