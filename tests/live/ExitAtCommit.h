#pragma once
// An exit() made inside one of the program's stores, as a library preloaded
// in front of SQLite makes it: the n-th COMMIT or RELEASE stepped from now
// runs `then` (the exit()) before SQLite takes it.
#include <functional>

namespace vt::test {

void ExitAtCommit(int n, std::function<void()> then);
// Disarmed, with nothing run.
void NoExitAtCommit();

} // namespace vt::test
