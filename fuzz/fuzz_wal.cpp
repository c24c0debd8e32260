// A write-ahead log beside a database, as one may come with a meeting file
// from elsewhere. The file check copies of a log only what SQLite takes from
// it: plain SQLite must make of the database with that copy exactly what it
// makes of the database with the log, or the target aborts; so it does when
// a log the check finds ignored is not one SQLite reads nothing of and
// leaves be. Then the check and the opening of the program run on it.
#include "FuzzSupport.h"
#include "LogDiff.h"
#include "data/DbFileCheck.h"

#include <QFile>
#include <cstdlib>
#include <sqlite3.h>

VT_FUZZ_INIT(false)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace vt;
    static const QString file = fuzz::ScratchFile(QStringLiteral("m.QMF"));
    static const QString copy = fuzz::ScratchFile(QStringLiteral("copy.QMF"));
    static const QByteArray sound = fuzz::SoundDatabase(file, "PRAGMA page_size=1024; PRAGMA journal_mode=WAL;");
    if (sound.isEmpty())
        abort();
    const QByteArray log = fuzz::Bytes(data, size);
    const auto lay = [&] {
        for (const char* suffix : {"-shm", "-journal"})
            QFile::remove(file + QLatin1String(suffix));
        return fuzz::Write(file, sound) && fuzz::Write(file + QStringLiteral("-wal"), log);
    };
    if (!lay())
        return 0;
    if (!fuzz::CopyAsTheCheck(file, copy, "-wal"))
        abort();
    // A log the check finds ignored is one it copies nothing of, and one
    // SQLite reads nothing of and leaves be: the file is checked where it lies.
    const LogUse use = fuzz::UseOf(file, "-wal");
    if (!use.ok || use.ignored == QFile::exists(copy + QStringLiteral("-wal")))
        abort();
    if (use.ignored && !fuzz::ReadLeavesFilesBe(file, "-wal"))
        abort();
    if (fuzz::Outcome(copy) != fuzz::Outcome(file))
        abort();
    // The program's own opening of it, checked on its copy.
    if (!lay())
        return 0;
    SqliteDb db;
    db.open(file, SqliteDb::Mode::Meeting);
    return 0;
}
