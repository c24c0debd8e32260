#pragma once
// ShowErr holds back a line repeated within a second of its writing and
// counts it; the count goes to System.elg with the next line written, or here.
#include <QString>

namespace vt {

// Writes the count of a held-back line, if any (at exit). Why the log could
// not be written, "" when it could or there was nothing to write.
QString FlushLogRepeats();

} // namespace vt
