#include "data/SqliteDb.h"

#include "core/LogsAside.h"
#include "core/OpenDatabases.h"
#include "core/WholeFile.h"
#include "core/mdlFile.h"
#include "core/mdlGeneralSub.h"
#include "data/ContentMark.h"
#include "data/DbFileCheck.h"
#include "data/ReplaceLock.h"
#include "data/SqliteDbShared.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

// The copies of a connection's database into another file: 另存, the rescue
// copies of a meeting whose file is gone, the backup's copies.
namespace vt
{

bool SqliteDb::copyOwnStateTo(const QString& tmp)
{
    const QString wal = tmp + QStringLiteral("-wal");
    const auto fail = [this](int code, const QString& text) {
        setError(code, text);
        return false;
    };
    const int out = ::open(QFile::encodeName(tmp).constData(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (out < 0)
        return fail(SQLITE_CANTOPEN, WriteFailureWords(qt_error_string(errno)));
    const int outWal =
        ::open(QFile::encodeName(wal).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (outWal < 0) {
        const int error = errno;
        ::close(out);
        return fail(SQLITE_CANTOPEN, WriteFailureWords(qt_error_string(error)));
    }
    // A read transaction keeps the log from starting over while it is read.
    const bool began =
        sqlite3_get_autocommit(db_) && sqlite3_exec(db_, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK;
    if (began)
        sqlite3_exec(db_, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    sqlite3_file *fileHandle = nullptr, *logHandle = nullptr;
    sqlite3_file_control(db_, "main", SQLITE_FCNTL_FILE_POINTER, &fileHandle);
    sqlite3_file_control(db_, "main", SQLITE_FCNTL_JOURNAL_POINTER, &logHandle);
    SqliteFileSource f(fileHandle), w(logHandle);
    bool found = false;
    int errnum = 0;
    const bool copied = CopyStateFrom(f, w, *ownState_, out, outWal, &found, &errnum);
    if (began)
        sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
    ::close(out);
    ::close(outWal);
    if (!copied)
        return fail(errnum == ENOSPC ? SQLITE_FULL : SQLITE_IOERR, WriteFailureWords(qt_error_string(errnum)));
    if (!found)
        return fail(SQLITE_CORRUPT,
                    QStringLiteral("文件已不在原处，它的日志文件中有此后写入的、不是本程序存入的内容，"
                                   "本程序最后存入时的内容已无法从中分出"));
    // SQLite applies the log part, folds it in and checks the whole copy.
    const DbFileCheck::Folded folded = DbFileCheck::foldLogAndCheck(tmp);
    const int rc = folded.rc;
    const QString& sqliteWhy = folded.why;
    const QString& whole = folded.integrity;
    if ((rc & 0xff) == SQLITE_CORRUPT || (rc & 0xff) == SQLITE_NOTADB)
        return fail(SQLITE_CORRUPT, QStringLiteral("写出的副本已损坏：") + sqliteWhy);
    if (rc != SQLITE_OK)
        return fail(rc, describeError(rc, tmp));
    if (!folded.allFolded)
        return fail(SQLITE_IOERR, QStringLiteral("日志未能全部并入副本"));
    if (whole != QLatin1String("ok"))
        return fail(SQLITE_CORRUPT, QStringLiteral("写出的副本未通过完整性检查：") + whole);
    QFile::remove(wal);
    QFile::remove(tmp + QStringLiteral("-shm"));
    // The copy holds exactly the state followed.
    PathSource copy(tmp), none{QString()};
    if (ReadWithLog(copy, none).holds(*ownState_) != 0)
        return fail(SQLITE_CORRUPT, QStringLiteral("写出的副本与本程序最后存入的内容不符"));
    return true;
}

bool SqliteDb::backupTo(const QString& file, Into into, FileIdentity* written,
                        const std::function<bool(CopyStep step, const QString& temp)>& at)
{
    if (!db_) {
        setError(SQLITE_MISUSE, QStringLiteral("数据库未打开"));
        return false;
    }
    // The copy would replace the open file (or its journal) under its own
    // connection, or under another one of ours.
    if (UseOfOpenDatabase(file) != OpenDatabaseUse::None) {
        setError(SQLITE_CANTOPEN, QStringLiteral("不能复制到正在使用的数据库文件"));
        return false;
    }
    // Written beside the target first, under a name no other save has, so a
    // failed copy never leaves a broken file and no save takes another's.
    QString why;
    const QString tmp = NewMarkedFileFor(file, &why);
    if (tmp.isEmpty()) {
        setError(SQLITE_CANTOPEN, QStringLiteral("无法写入文件 %1：%2").arg(QDir::toNativeSeparators(file), why));
        return false;
    }
    // A log under that name is none of this copy's: it would be replayed into it.
    for (const char* suffix : {"-journal", "-wal", "-shm"})
        QFile::remove(tmp + QLatin1String(suffix));
    const auto dropTmp = [&tmp] {
        for (const char* suffix : {"", "-journal", "-wal", "-shm"})
            QFile::remove(tmp + QLatin1String(suffix));
    };
    // The file is known (and may be recorded) before anything of the copy is
    // in it: the identity a rename keeps.
    if (written)
        *written = IdentityOf(tmp);
    if (at && !at(CopyStep::Made, tmp)) {
        dropTmp();
        return false;
    }
    const bool moved = hasMoved();
    if (moved && follower_ && ownState_) {
        if (!copyOwnStateTo(tmp)) {
            dropTmp();
            return false;
        }
    } else if (!copyWholeTo(tmp, moved)) {
        dropTmp();
        return false;
    }
    const QString shown = QDir::toNativeSeparators(file);
    const auto taken = [&] {
        setError(SQLITE_CANTOPEN, QStringLiteral("文件 %1 或它旁边的日志文件已存在，未写入").arg(shown));
        dropTmp();
        return false;
    };
    if (into == Into::New) {
        // Nothing of anyone's is replaced: a log beside the name would be
        // read into the copy, a file there is someone's.
        if (!NameFreeWithLogs(file))
            return taken();
        if (at && !at(CopyStep::Whole, tmp)) {
            dropTmp();
            return false;
        }
        if (RenameNew(tmp, file))
            return true;
        const int error = errno;
        if (error == EEXIST)
            return taken();
        setError(SQLITE_CANTOPEN,
                 QStringLiteral("无法写入文件 %1：%2").arg(shown, WriteFailureWords(qt_error_string(error))));
        dropTmp();
        return false;
    }
    // Another program holding the file it replaces keeps writing to that one:
    // it is waited for as a write waits, and the copy refused when it keeps it.
    ReplaceLock other;
    if (!other.take(file, &why, kBusyWaitMs)) {
        setError(SQLITE_BUSY, QStringLiteral("文件 %1 未被替换：").arg(QDir::toNativeSeparators(file)) + why);
        dropTmp();
        return false;
    }
    // A journal left by an older file of that name must not be replayed into the copy.
    QFile::remove(file + QStringLiteral("-wal"));
    QFile::remove(file + QStringLiteral("-shm"));
    QFile::remove(file + QStringLiteral("-journal"));
    if (at && !at(CopyStep::Whole, tmp)) {
        dropTmp();
        return false;
    }
    // rename() replaces the target in one step: readers see the old file or the new one.
    if (std::rename(QFile::encodeName(tmp).constData(), QFile::encodeName(file).constData()) != 0) {
        setError(SQLITE_CANTOPEN, QStringLiteral("无法写入文件"));
        dropTmp();
        return false;
    }
    return true;
}

bool SqliteDb::copyWholeTo(const QString& tmp, bool check)
{
    sqlite3* dst = nullptr;
    int rc = DbFileCheck::openConnection(tmp, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, &dst);
    if (rc != SQLITE_OK) {
        setSqliteError(rc,
                       dst ? QString::fromUtf8(sqlite3_errmsg(dst)) : QString::fromUtf8(sqlite3_errstr(rc)));
        sqlite3_close_v2(dst);
        return false;
    }
    sqlite3_backup* b = sqlite3_backup_init(dst, "main", db_, "main");
    if (!b) {
        setSqliteError(sqlite3_errcode(dst), QString::fromUtf8(sqlite3_errmsg(dst)));
        sqlite3_close_v2(dst);
        return false;
    }
    // Another program that holds the file's lock is waited for as long as any
    // write waits for it, never without end: the caller may be the console.
    const auto busySince = std::chrono::steady_clock::now();
    do {
        rc = sqlite3_backup_step(b, -1);
        if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) {
            if (std::chrono::steady_clock::now() - busySince >= std::chrono::milliseconds(kBusyWaitMs))
                break;
            sqlite3_sleep(20);
        }
    } while (rc == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED);
    sqlite3_backup_finish(b);
    // A copy meant to keep what a connection whose file is gone holds is
    // called written only once it is found whole.
    const QString whole = rc == SQLITE_DONE && check ? DbFileCheck::integrityOf(dst) : QStringLiteral("ok");
    const int closeRc = sqlite3_close_v2(dst);
    if (rc != SQLITE_DONE || closeRc != SQLITE_OK) {
        setSqliteError(rc != SQLITE_DONE ? rc : closeRc,
                       QString::fromUtf8(sqlite3_errstr(rc != SQLITE_DONE ? rc : closeRc)));
        return false;
    }
    if (whole != QLatin1String("ok")) {
        setError(SQLITE_CORRUPT, QStringLiteral("写出的副本未通过完整性检查：") + whole);
        return false;
    }
    return true;
}

} // namespace vt
