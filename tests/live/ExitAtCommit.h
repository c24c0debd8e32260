#pragma once
// An exit() made inside one of the program's stores, as a library preloaded
// in front of SQLite makes it: the n-th COMMIT or RELEASE stepped from now
// runs `then` (the exit()) before SQLite takes it, or once SQLite has taken
// it and its step returns (After).
#include <functional>

namespace vt::test {

enum class AtCommit { Before, After };
void ExitAtCommit(int n, std::function<void()> then, AtCommit at = AtCommit::Before);
// Disarmed, with nothing run.
void NoExitAtCommit();

} // namespace vt::test
