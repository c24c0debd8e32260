/*
 * Logs the first left-out message with its reason; flush reports the total only past one, then
 * resets.
 */
#include "links/net/LeftOutMessages.h"

#include "core/mdlGeneralSub.h"

namespace vt
{

void LeftOutMessages::note(const QString& why)
{
    if (++count_ == 1)
        ShowErr(location_, why, false, true);
}

void LeftOutMessages::flush()
{
    if (count_ > 1)
        ShowErr(location_, total_.arg(count_), false, true);
    count_ = 0;
}

} // namespace vt
