#pragma once
// ShowErr holds back a line repeated within a second of its writing and
// counts it; the count goes to System.elg with the next line written, or here.
// Lines the log refused (a full disk) wait for it, and go to it before any
// later line once it takes them again, or here.
#include <QString>

namespace vt {

// Writes what the log holds back: the lines it refused before, then the
// count of a held-back line, if any (at exit, once the databases are closed,
// which may have freed the room the log needs). Why the log could not be
// written, "" when it could or there was nothing to write.
QString FlushLog();

} // namespace vt
