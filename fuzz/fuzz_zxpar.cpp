// Seat-map texts (zx_par) as stored in meeting files and the system database.
#include "FuzzSupport.h"
#include "data/mdlMeetMap.h"

VT_FUZZ_INIT(false)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (vt::GetSeatMap(vt::fuzz::Text(data, size)))
        vt::LetSeatMap();
    return 0;
}
