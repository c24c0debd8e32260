// WAV files of the sound cues.
#include "FuzzSupport.h"
#include "core/mdlDirectSound.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    vt::fuzz::Init(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vt::ParseWave(vt::fuzz::Bytes(data, size));
    return 0;
}
