#pragma once
// What the connection and its copies (SqliteDb.cpp, SqliteDbCopy.cpp) share.

namespace vt
{

// How long a write waits for another program's write lock.
constexpr int kBusyWaitMs = 3000;

} // namespace vt
