// A rollback journal beside a database, as one may come with a meeting file
// from elsewhere: the check of the files beside a database, then an opening
// through the program's own connection, which rolls a hot journal back.
// Whatever the journal says, no file but the database and its journal may
// change: the target aborts when the file lying beside them is gone. The
// copy the check makes of the journal must roll back as the journal does:
// it aborts when plain SQLite makes anything else of the two, or when a
// journal the check finds ignored is not one SQLite leaves be.
#include "FuzzSupport.h"
#include "LogDiff.h"
#include "data/DbFileCheck.h"

#include <QFile>
#include <QFileInfo>
#include <cstdlib>
#include <sqlite3.h>

VT_FUZZ_INIT(false)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace vt;
    static const QString file = fuzz::ScratchFile(QStringLiteral("m.QMF"));
    // The seeds name it relative to the folder the process works in.
    static const QString other = fuzz::ScratchFile(QStringLiteral("other.QMF"));
    static const QByteArray sound = [] {
        QDir::setCurrent(QFileInfo(file).absolutePath());
        return fuzz::SoundDatabase(file, "PRAGMA page_size=4096; PRAGMA journal_mode=DELETE;");
    }();
    if (sound.isEmpty())
        abort();
    for (const char* suffix : {"-wal", "-shm"})
        QFile::remove(file + QLatin1String(suffix));
    if (!fuzz::Write(file, sound) || !fuzz::Write(file + QStringLiteral("-journal"), fuzz::Bytes(data, size)) ||
        !fuzz::Write(other, QByteArrayLiteral("another meeting")))
        return 0;

    // The copy first: the opening below rolls the journal back into the file.
    static const QString copy = fuzz::ScratchFile(QStringLiteral("copy.QMF"));
    const bool namesNone = DbFileCheck::superJournalOf(file + QStringLiteral("-journal")).isEmpty();
    DbFileCheck::logProblem(file);
    // A journal the check finds ignored is one it copies nothing of, and one
    // SQLite reads nothing of and leaves be: the file is checked where it lies.
    const LogUse use = fuzz::UseOf(file, "-journal");
    if (!use.ok)
        abort();
    if (use.ignored && !fuzz::ReadLeavesFilesBe(file, "-journal"))
        abort();
    if (namesNone) {
        if (!fuzz::CopyAsTheCheck(file, copy, "-journal"))
            abort();
        if (use.ignored && QFile::exists(copy + QStringLiteral("-journal")))
            abort();
        const QString ofCopy = fuzz::Outcome(copy);
        // The same files again, rolled back by plain SQLite.
        static const QString again = fuzz::ScratchFile(QStringLiteral("again.QMF"));
        QFile::remove(again + QStringLiteral("-journal"));
        if (!fuzz::Write(again, sound) || !fuzz::Write(again + QStringLiteral("-journal"), fuzz::Bytes(data, size)))
            return 0;
        if (fuzz::Outcome(again) != ofCopy)
            abort();
    }
    // Opened even where the check refuses it: the file layer alone must hold.
    sqlite3* db = nullptr;
    if (DbFileCheck::openConnection(file, SQLITE_OPEN_READWRITE, &db) == SQLITE_OK)
        sqlite3_exec(db, "SELECT count(*) FROM t", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    if (!QFileInfo::exists(other))
        abort();
    return 0;
}
