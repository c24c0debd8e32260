// WAV files of the sound cues.
#include "FuzzSupport.h"
#include "core/mdlDirectSound.h"

VT_FUZZ_INIT(false)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vt::ParseWave(vt::fuzz::Bytes(data, size));
    return 0;
}
