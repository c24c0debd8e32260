/*
 * Stands in front of SQLite's step. Once armed with n, each statement starting with COMMIT,
 * RELEASE or END counts down, and the one reaching zero runs the stored callback either before
 * SQLite takes it or after its step returns.
 */
#include "ExitAtCommit.h"

#include <atomic>
#include <cstring>
#include <dlfcn.h>
#include <sqlite3.h>
#include <strings.h>
#include <utility>

namespace vt::test {
namespace {

std::atomic<int> gStepsLeft{0};
std::atomic<bool> gAfter{false};
std::function<void()>& Then()
{
    static std::function<void()> then;
    return then;
}

bool IsCommit(const char* sql)
{
    while (sql && (*sql == ' ' || *sql == '\n' || *sql == '\t'))
        ++sql;
    return sql && (::strncasecmp(sql, "COMMIT", 6) == 0 || ::strncasecmp(sql, "RELEASE", 7) == 0 ||
                   ::strncasecmp(sql, "END", 3) == 0);
}

} // namespace

void ExitAtCommit(int n, std::function<void()> then, AtCommit at)
{
    Then() = std::move(then);
    gAfter = at == AtCommit::After;
    gStepsLeft = n;
}

void NoExitAtCommit()
{
    gStepsLeft = 0;
    Then() = {};
}

} // namespace vt::test

// The test program's sqlite3_step, in front of SQLite's for the program's
// code linked into it.
extern "C" int sqlite3_step(sqlite3_stmt* statement)
{
    using Step = int (*)(sqlite3_stmt*);
    // Looked up once as the next sqlite3_step in link order, so statements still reach SQLite.
    static const Step real = reinterpret_cast<Step>(::dlsym(RTLD_NEXT, "sqlite3_step"));
    using vt::test::gStepsLeft;
    // The count is checked before the SQL is read, so a disarmed count of 0 leaves every step
    // alone; n of 1 fires on the next commit.
    if (gStepsLeft.load() > 0 && vt::test::IsCommit(::sqlite3_sql(statement)) && --gStepsLeft == 0) {
        // Emptied before it runs, so each arming fires at most once.
        const std::function<void()> then = std::exchange(vt::test::Then(), {});
        if (vt::test::gAfter) {
            const int rc = real(statement);
            if (then)
                then();
            return rc;
        }
        if (then)
            then();
    }
    return real(statement);
}
