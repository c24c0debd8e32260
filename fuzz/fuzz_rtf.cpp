// RTF pages and rich texts read from files and database fields.
#include "FuzzSupport.h"
#include "core/rtf/Rtf.h"

#include <QTextDocument>

VT_FUZZ_INIT(true)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace vt;
    using namespace vt::rtf;
    const QByteArray bytes = fuzz::Bytes(data, size);
    LooksLikeRtf(bytes);
    QTextDocument doc;
    if (ReadRtf(bytes, &doc)) {
        QTextDocument again;
        ReadRtf(WriteRtf(doc), &again);
    }
    return 0;
}
