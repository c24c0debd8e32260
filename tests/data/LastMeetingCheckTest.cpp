// The start after a kill: a write-ahead log beside the meeting's name is
// applied exactly when it was written on top of the file lying there, judged
// by what the two hold, on real meeting files the program wrote.
#include "data/LastMeetingCheck.h"
#include "common/TestSupport.h"
#include "core/OpenDatabases.h"
#include "core/OpenMeetingRecord.h"
#include "core/SysPar.h"
#include "core/mdlFile.h"
#include "data/ContentMark.h"
#include "data/SqliteDb.h"
#include "data/mdlDb.h"
#include "shell/mdlMeetFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QScopeGuard>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <sqlite3.h>
#include <cerrno>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace vt;

namespace {

const QStringList kContents{
    QStringLiteral("Select ya_no || '|' || ya_state || '|' || ya_result From T_YA Order By ya_id"),
    QStringLiteral("Select ya_id || '|' || ry_id || '|' || aj_key From T_AJ Order By rowid"),
    QStringLiteral("Select ry_name || '|' || ry_signTime From T_RY Order By ry_id"),
    QStringLiteral("Select hy_name From T_HY"),
};

QByteArray Bytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size())
        << path.toStdString();
}

QStringList Names(const QString& folder, const QString& pattern)
{
    return QDir(folder).entryList({pattern}, QDir::Files | QDir::Hidden, QDir::Name);
}

// What a file holds with the log beside it applied, read on copies of the
// two (the file and its log stay as they are); `withLog` false: the file alone.
QStringList Content(const QString& file, bool withLog = true)
{
    QTemporaryDir dir;
    const QString copy = dir.filePath(QStringLiteral("c.QMF"));
    QFile::copy(file, copy);
    if (withLog && QFileInfo::exists(file + QStringLiteral("-wal")))
        QFile::copy(file + QStringLiteral("-wal"), copy + QStringLiteral("-wal"));
    QStringList out;
    for (const QString& sql : kContents)
        out << test::Rows(copy, sql).join(QLatin1Char(';'));
    return out;
}

// What the open meeting holds, read through its connection.
QStringList Held()
{
    QStringList out;
    for (const QString& sql : kContents) {
        QStringList rows;
        SqlStatement st = gAdoConn->prepare(sql);
        while (st.next())
            rows << st.text(0);
        out << rows.join(QLatin1Char(';'));
    }
    return out;
}

// Another program (a child process) that does `hold` and keeps what it
// holds until the object goes; held() says whether `hold` succeeded.
class Elsewhere {
public:
    explicit Elsewhere(const std::function<bool()>& hold)
    {
        if (::pipe(ready_) != 0 || ::pipe(release_) != 0)
            return;
        child_ = ::fork();
        if (child_ == 0) {
            // Only the test holds the other ends: a test killed ends the child too.
            ::close(ready_[0]);
            ::close(release_[1]);
            const char ok = hold() ? 1 : 0;
            [[maybe_unused]] ssize_t n = ::write(ready_[1], &ok, 1);
            char c;
            n = ::read(release_[0], &c, 1);
            ::_exit(0);
        }
        char ok = 0;
        held_ = child_ > 0 && ::read(ready_[0], &ok, 1) == 1 && ok == 1;
    }
    ~Elsewhere()
    {
        if (child_ > 0) {
            const char go = 1;
            [[maybe_unused]] ssize_t n = ::write(release_[1], &go, 1);
            ::waitpid(child_, nullptr, 0);
        }
        for (const int fd : {ready_[0], ready_[1], release_[0], release_[1]})
            if (fd >= 0)
                ::close(fd);
    }
    Elsewhere(const Elsewhere&) = delete;
    Elsewhere& operator=(const Elsewhere&) = delete;
    bool held() const { return held_; }

private:
    int ready_[2] = {-1, -1}, release_[2] = {-1, -1};
    pid_t child_ = -1;
    bool held_ = false;
};

// Another program holding a lock on a file (as SQLite holds its logs), until the object goes.
class LockElsewhere : public Elsewhere {
public:
    explicit LockElsewhere(const QString& path)
        : Elsewhere([path] {
              const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR);
              struct flock lock {};
              lock.l_type = F_RDLCK;
              lock.l_whence = SEEK_SET;
              lock.l_start = 120;
              lock.l_len = 1;
              return fd >= 0 && ::fcntl(fd, F_SETLK, &lock) == 0;
          })
    {
    }
};

// Another program with a meeting open through SQLite (a report tool): idle
// after a read, or inside a read transaction, until the object goes. Given
// `readsBytes`, it then reads the file's bytes through a descriptor of its
// own as well (a copy, a checksum), whose close drops the lock its SQLite
// connection held on the file, not those on the logs.
class SqliteElsewhere : public Elsewhere {
public:
    SqliteElsewhere(const QString& path, bool inTransaction, bool readsBytes)
        : Elsewhere([path, inTransaction, readsBytes] {
              sqlite3* db = nullptr;
              const char* sql =
                  inTransaction ? "BEGIN; SELECT count(*) FROM T_RY;" : "SELECT count(*) FROM T_RY;";
              const bool ok = sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE,
                                              nullptr) == SQLITE_OK &&
                              sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
              if (readsBytes) {
                  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
                  char byte;
                  [[maybe_unused]] ssize_t got = fd >= 0 ? ::read(fd, &byte, 1) : -1;
                  if (fd >= 0)
                      ::close(fd);
              }
              return ok;
          })
    {
    }
    bool open() const { return held(); }
};

class LastMeetingCheckTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QDir().mkpath(gSysPath.MeetFile);
        file_ = test::NewMeetingFile(QStringLiteral("会议.QMF"));
        ASSERT_FALSE(file_.isEmpty());
        sPath = file_;
        ASSERT_TRUE(OpenADOConn());
    }
    void TearDown() override
    {
        dropReader();
        SqliteDb::setCommitStepWatch(nullptr);
        CloseADOConn(QStringLiteral("test"));
        sPath.clear();
    }

    // A vote result, named answers and a sign-in, each its own commit, then a
    // write of the meeting's own data (its name), as 会议资料 saves it.
    void store(int n)
    {
        ASSERT_EQ(AdoConnExecute(QStringLiteral("Insert Into T_YA(ya_no, ya_name, ya_state, ya_result) "
                                                "Values(?, '议案', 2, '3|0|0')"),
                                 {n}),
                  1);
        ASSERT_EQ(AdoConnExecute(QStringLiteral("Insert Into T_AJ(ya_id, ry_id, aj_key, aj_time) "
                                                "Values(?, 1, '1', '2026-12-12  09:00:00')"),
                                 {n}),
                  1);
        ASSERT_EQ(
            AdoConnExecute(QStringLiteral("Insert Into T_RY(ry_name, ry_signTime) Values(?, ?)"),
                           {QStringLiteral("代表%1").arg(n), QStringLiteral("2026-12-12  09:0%1:00").arg(n)}),
            1);
        ASSERT_EQ(
            AdoConnExecute(QStringLiteral("Update T_HY Set hy_name=?"), {QStringLiteral("会议%1").arg(n)}),
            1);
    }
    // A change of a table nothing else here writes, folded into the file:
    // a copy taken before differs from the file after in a page no later
    // log holds.
    void changeAfter()
    {
        ASSERT_EQ(AdoConnExecute(QStringLiteral("Insert Into T_ZX(zx_par) Values('之后')")), 1);
    }
    // Another connection reads the meeting in a transaction: the checkpoints
    // after each commit fold in nothing past what it reads.
    void holdReader()
    {
        ASSERT_EQ(
            sqlite3_open_v2(QFile::encodeName(file_).constData(), &reader_, SQLITE_OPEN_READWRITE, nullptr),
            SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(reader_, "BEGIN; SELECT count(*) FROM T_RY;", nullptr, nullptr, nullptr),
                  SQLITE_OK);
    }
    void dropReader()
    {
        if (!reader_)
            return;
        sqlite3_exec(reader_, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close_v2(reader_);
        reader_ = nullptr;
    }
    // What a kill leaves now: the meeting's file and log and the record.
    struct Left {
        QString file;
        QByteArray record;
    };
    Left leftNow(const QString& name)
    {
        Left left{dir_.filePath(name), Bytes(OpenMeetingRecordFile())};
        EXPECT_TRUE(test::CopyAsAKillLeaves(file_, left.file));
        EXPECT_FALSE(left.record.isEmpty());
        return left;
    }
    // The program gone (its connection closed here), its files as the kill
    // left them: the file's bytes written back into it where it lies, its log
    // and the record as they were.
    void putBack(const Left& left)
    {
        if (gAdoConn)
            CloseADOConn(QStringLiteral("test"));
        for (const char* suffix : {"-wal", "-shm"})
            QFile::remove(file_ + QLatin1String(suffix));
        WriteBytes(file_, Bytes(left.file));
        if (QFileInfo::exists(left.file + QStringLiteral("-wal")))
            WriteBytes(file_ + QStringLiteral("-wal"), Bytes(left.file + QStringLiteral("-wal")));
        WriteBytes(OpenMeetingRecordFile(), left.record);
    }
    // What the program, started again, opens.
    QStringList opened()
    {
        sPath = file_;
        if (!OpenADOConn())
            return {QStringLiteral("<not opened>")};
        const QStringList held = Held();
        CloseADOConn(QStringLiteral("test"));
        return held;
    }

    test::TempApp app_;
    QTemporaryDir dir_;
    QString file_;
    sqlite3* reader_ = nullptr;
};

} // namespace

// The same file with its log copied to another folder (another disk) and back
// after a kill: the log is the file's, its changes are there, nothing is said
// and nothing is set aside. The log holds committed changes the file lacks
// when another program read the meeting at the kill; else it holds the last
// commit, a write of the meeting's own data.
TEST_F(LastMeetingCheckTest, TheSameFileCopiedAwayAndBackKeepsItsLog)
{
    const struct {
        const char* name;
        bool reader;
    } cases[] = {
        {"another program read the meeting at the kill", true},
        {"nothing read it", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (!gAdoConn) {
            ASSERT_EQ(test::NewMeetingFile(QStringLiteral("会议.QMF")), file_);
            ASSERT_TRUE(OpenADOConn());
        }
        if (c.reader)
            holdReader();
        store(1);
        store(2);
        const QStringList held = Held();
        const Left left = leftNow(QStringLiteral("left.QMF"));
        dropReader();
        putBack(left);
        if (c.reader) {
            EXPECT_NE(Content(file_, false), held);
        }
        ASSERT_TRUE(QFileInfo(file_ + QStringLiteral("-wal")).size() > 0);
        QTemporaryDir elsewhere;
        for (const char* suffix : {"", "-wal"}) {
            const QString name = QStringLiteral("会议.QMF") + QLatin1String(suffix);
            ASSERT_TRUE(QFile::copy(file_ + QLatin1String(suffix), elsewhere.filePath(name)));
            ASSERT_TRUE(QFile::remove(file_ + QLatin1String(suffix)));
        }
        for (const char* suffix : {"", "-wal"})
            ASSERT_TRUE(QFile::copy(elsewhere.filePath(QStringLiteral("会议.QMF") + QLatin1String(suffix)),
                                    file_ + QLatin1String(suffix)));

        const LastMeetingCheck last = CheckLastMeeting(file_);

        EXPECT_TRUE(last.recorded);
        EXPECT_EQ(last.said(file_), QString());
        EXPECT_FALSE(last.logs.any());
        EXPECT_TRUE(last.opens());
        EXPECT_TRUE(Names(gSysPath.MeetFile, QStringLiteral("*保留*")).isEmpty());
        EXPECT_EQ(opened(), held);
    }
}

// After a kill another state of the meeting is written over the file in
// place (its inode kept): the log beside it is the program's, written on top
// of the file that was there. It is set aside and said, the file opens as
// put. With commits after the ones recorded (another program wrote on), it
// cannot be told: the file opens as put, the log goes aside and a copy with
// it applied is written beside it.
TEST_F(LastMeetingCheckTest, AnotherStateWrittenInPlaceOpensAsPut)
{
    const struct {
        const char* name;
        bool reader;
        bool writtenOn;
    } cases[] = {
        {"the log holds only what the file had", false, false},
        {"the log holds commits the file lacked", true, false},
        {"another program wrote on after the kill", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (!gAdoConn) {
            ASSERT_EQ(test::NewMeetingFile(QStringLiteral("会议.QMF")), file_);
            ASSERT_TRUE(OpenADOConn());
        }
        store(1);
        const QString older = dir_.filePath(QStringLiteral("older.QMF"));
        QFile::remove(older);
        ASSERT_TRUE(gAdoConn->backupTo(older));
        const QStringList olderContent = Content(older);
        changeAfter();
        if (c.reader)
            holdReader();
        store(2);
        store(3);
        const Left left = leftNow(QStringLiteral("left.QMF"));
        dropReader();
        putBack(left);
        if (c.writtenOn) {
            ASSERT_TRUE(
                test::LeaveWriteAheadLog(file_, {QStringLiteral("Update T_HY Set hy_name='后来写的'")}));
        }
        const FileIdentity id = IdentityOf(file_);
        WriteBytes(file_, Bytes(older));
        ASSERT_TRUE(IdentityOf(file_).sameFile(id));
        const QByteArray wal = Bytes(file_ + QStringLiteral("-wal"));

        const LastMeetingCheck last = CheckLastMeeting(file_);

        const QString said = last.said(file_);
        const QStringList aside = Names(gSysPath.MeetFile, QStringLiteral("会议.QMF-wal.保留-*"));
        ASSERT_EQ(aside.size(), 1) << said.toStdString();
        EXPECT_EQ(Bytes(gSysPath.MeetFile + aside[0]), wal);
        EXPECT_FALSE(QFileInfo::exists(file_ + QStringLiteral("-wal")));
        EXPECT_TRUE(last.opens());
        if (c.writtenOn) {
            EXPECT_FALSE(last.unsure.isEmpty());
            const QStringList copies = Names(gSysPath.MeetFile, QStringLiteral("会议.含日志-*.QMF"));
            ASSERT_EQ(copies.size(), 1) << said.toStdString();
            EXPECT_EQ(last.copy, gSysPath.MeetFile + copies[0]);
            EXPECT_TRUE(said.contains(QStringLiteral("无法确定会议文件 %1 旁边的日志文件是否是它的")
                                          .arg(QDir::toNativeSeparators(file_))))
                << said.toStdString();
            EXPECT_TRUE(said.contains(QDir::toNativeSeparators(last.copy))) << said.toStdString();
            EXPECT_TRUE(said.contains(aside[0])) << said.toStdString();
            ASSERT_TRUE(QFile::remove(last.copy));
        } else {
            EXPECT_TRUE(last.notItsLog);
            EXPECT_TRUE(last.otherContents);
            EXPECT_EQ(said,
                      QStringLiteral(
                          "会议文件 %1 现在的内容不是本程序上次打开它时最后的内容。"
                          "它旁边的日志文件 会议.QMF-wal 是本程序上次打开的会议的日志，不是现在这个文件的，"
                          "已改名为 %2，不会并入这个文件。现在的文件按它原样打开。")
                          .arg(QDir::toNativeSeparators(file_), aside[0]));
        }
        EXPECT_EQ(opened(), olderContent);
        ASSERT_TRUE(QFile::remove(gSysPath.MeetFile + aside[0]));
    }
}

// Logs that are not proven the file's, held by another program, cannot go
// aside: the start leaves them and does not open the file, and says why:
// the program's log beside another state of the meeting, or logs of a file
// that program has open which is not the one lying here, whatever they hold.
TEST_F(LastMeetingCheckTest, LogsNotTheFilesHeldElsewhereKeepTheFileClosed)
{
    store(1);
    const QString older = dir_.filePath(QStringLiteral("older.QMF"));
    ASSERT_TRUE(gAdoConn->backupTo(older));
    changeAfter();
    store(2);
    const Left left = leftNow(QStringLiteral("left.QMF"));
    const struct {
        const char* name;
        bool fileToo; // that program holds the file lying here too
        const char* says;
    } cases[] = {
        {"it holds the file here too", true,
         "它旁边的日志文件是本程序上次打开的会议的日志，不是现在这个文件的。这些日志文件正被其他程序使用，无"
         "法移开；"
         "为不把它们并入这个文件，本程序没有打开它。请关闭使用它们的程序后再打开。"},
        {"it holds another file", false,
         "它旁边的日志文件是本程序上次打开的会议的日志，不是现在这个文件的。这些日志文件正被其他程序使用，无"
         "法移开；"
         "为不把它们并入这个文件，本程序没有打开它。请关闭使用它们的程序后再打开。"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        putBack(left);
        WriteBytes(file_, Bytes(older));
        const QByteArray wal = Bytes(file_ + QStringLiteral("-wal"));
        {
            LockElsewhere log(file_ + QStringLiteral("-wal"));
            ASSERT_TRUE(log.held());
            std::optional<LockElsewhere> file;
            if (c.fileToo) {
                file.emplace(file_);
                ASSERT_TRUE(file->held());
            }

            const LastMeetingCheck last = CheckLastMeeting(file_);

            EXPECT_FALSE(last.opens());
            EXPECT_TRUE(last.held);
            EXPECT_FALSE(last.logs.any());
            EXPECT_EQ(Bytes(file_ + QStringLiteral("-wal")), wal);
            EXPECT_TRUE(last.said(file_).endsWith(QString::fromUtf8(c.says)))
                << last.said(file_).toStdString();
        }
        // Let go: the next start sets the log aside and opens the file as put.
        const LastMeetingCheck later = CheckLastMeeting(file_);
        EXPECT_TRUE(later.opens());
        EXPECT_TRUE(later.notItsLog);
        EXPECT_EQ(opened(), Content(older));
        for (const QString& name : Names(gSysPath.MeetFile, QStringLiteral("会议.QMF-wal.保留-*")))
            QFile::remove(gSysPath.MeetFile + name);
    }
}

// A meeting file brought back with its own log as a set (an older copy and
// the log written on top of it): the log is the file's, SQLite applies it, and
// nothing is said of it, whether the set was renamed in after a kill or while
// the program ran, which then ended by its end steps (a rescue copy of what it
// had open written and named).
TEST_F(LastMeetingCheckTest, ASetWithItsOwnLogIsOpenedWithIt)
{
    const struct {
        const char* name;
        bool whileRunning;
    } cases[] = {
        {"renamed in after a kill", false},
        {"renamed in while the program ran, then the end", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (!gAdoConn) {
            ASSERT_EQ(test::NewMeetingFile(QStringLiteral("会议.QMF")), file_);
            ASSERT_TRUE(OpenADOConn());
        }
        store(1);
        const QString set = gSysPath.MeetFile + QStringLiteral("备份.QMF");
        QFile::remove(set);
        ASSERT_TRUE(gAdoConn->backupTo(set));
        ASSERT_TRUE(test::LeaveWriteAheadLog(set, {QStringLiteral("Update T_HY Set hy_name='备份里的'"),
                                                   QStringLiteral("Update T_YA Set ya_result='1|1|1'")}));
        const QStringList setContent = Content(set);
        ASSERT_TRUE(setContent.join(' ').contains(QStringLiteral("备份里的")));
        store(2);
        const auto renameIn = [&] {
            for (const char* suffix : {"-wal", ""})
                ASSERT_EQ(::rename(QFile::encodeName(set + QLatin1String(suffix)).constData(),
                                   QFile::encodeName(file_ + QLatin1String(suffix)).constData()),
                          0);
        };
        if (c.whileRunning) {
            renameIn();
            ASSERT_TRUE(MeetFileMoved());
            CloseMeetingAtEnd();
        } else {
            putBack(leftNow(QStringLiteral("left.QMF")));
            QFile::remove(file_ + QStringLiteral("-wal"));
            renameIn();
        }
        ASSERT_TRUE(QFileInfo::exists(file_ + QStringLiteral("-wal")));

        const LastMeetingCheck last = CheckLastMeeting(file_);

        EXPECT_TRUE(last.notAsRecorded);
        EXPECT_FALSE(last.logs.any());
        EXPECT_TRUE(last.unsure.isEmpty());
        const QString said = last.said(file_);
        EXPECT_TRUE(said.startsWith(QStringLiteral("会议文件 %1 现在的内容不是本程序最后记下的它的内容：")
                                        .arg(QDir::toNativeSeparators(file_))))
            << said.toStdString();
        EXPECT_FALSE(said.contains(QStringLiteral("日志"))) << said.toStdString();
        EXPECT_EQ(said.contains(QStringLiteral("救援副本")), c.whileRunning) << said.toStdString();
        EXPECT_EQ(opened(), setContent);
        for (const QString& name : Names(gSysPath.MeetFile, QStringLiteral("会议.救援副本-*")))
            QFile::remove(gSysPath.MeetFile + name);
    }
}

// After a kill a copy of the meeting as the program last had it, changed on
// a page its last commit wrote too, is put in its place (another file): the
// log over it would give what the program had, but would undo that change.
// It cannot be told whose the log is: the file opens as put, with the
// change, and the copy with the log applied holds what the program had.
TEST_F(LastMeetingCheckTest, AChangedCopyOfTheLastStatePutInItsPlaceLosesNothing)
{
    store(1);
    const QStringList held = Held();
    putBack(leftNow(QStringLiteral("left.QMF")));
    const QString changed = gSysPath.MeetFile + QStringLiteral("改过.QMF");
    ASSERT_TRUE(QFile::copy(file_, changed));
    ASSERT_TRUE(QFile::copy(file_ + QStringLiteral("-wal"), changed + QStringLiteral("-wal")));
    {
        SqliteDb db;
        ASSERT_TRUE(db.open(changed, SqliteDb::Mode::System));
        ASSERT_EQ(db.execute(QStringLiteral("Update T_HY Set hy_name='用户改的'")), 1);
    }
    ASSERT_FALSE(QFileInfo::exists(changed + QStringLiteral("-wal")));
    const QStringList theirs = Content(changed);
    ASSERT_TRUE(theirs.join(' ').contains(QStringLiteral("用户改的")));
    ASSERT_EQ(::rename(QFile::encodeName(changed).constData(), QFile::encodeName(file_).constData()), 0);

    const LastMeetingCheck last = CheckLastMeeting(file_);

    EXPECT_FALSE(last.unsure.isEmpty()) << last.said(file_).toStdString();
    EXPECT_TRUE(last.opens());
    ASSERT_FALSE(last.copy.isEmpty()) << last.copyFailed.toStdString();
    EXPECT_EQ(Content(last.copy), held);
    EXPECT_EQ(opened(), theirs);
}

// Where it cannot be told whether the log is the file's, and it is not (an
// older copy renamed over the meeting after a kill, the record unreadable),
// the log applied to that file gives a broken database: no copy is offered
// as the meeting with its log, the box says why, and the log set aside is
// whole, so nothing is lost.
TEST_F(LastMeetingCheckTest, ALogThatBreaksTheFileItIsAppliedToGivesNoCopy)
{
    // How far the file grows past the older copy: SQLite finds the damage
    // when it applies the log, or only a check of the copy finds it.
    for (const int grow : {500, 3000}) {
        SCOPED_TRACE(grow);
        if (!gAdoConn) {
            ASSERT_EQ(test::NewMeetingFile(QStringLiteral("会议.QMF")), file_);
            ASSERT_TRUE(OpenADOConn());
        }
        store(1);
        const QString older = dir_.filePath(QStringLiteral("older.QMF"));
        ASSERT_TRUE(gAdoConn->backupTo(older));
        const QStringList olderContent = Content(older, false);
        // The file grows well past the older copy, all of it folded in.
        ASSERT_EQ(AdoConnExecute(
                      QStringLiteral("Insert Into T_AJ(ya_id, ry_id, aj_key, aj_time) With Recursive n(i) As "
                                     "(Select 2 Union All Select i + 1 From n Where i < ?) "
                                     "Select 1, i, '1', '2026-12-12  09:00:00' From n"),
                      {grow + 1}),
                  grow);
        holdReader();
        store(2);
        store(3);
        const Left left = leftNow(QStringLiteral("left.QMF"));
        dropReader();
        putBack(left);
        const QByteArray wal = Bytes(file_ + QStringLiteral("-wal"));
        ASSERT_FALSE(wal.isEmpty());
        const QString put = dir_.filePath(QStringLiteral("put.QMF"));
        ASSERT_TRUE(QFile::copy(older, put));
        ASSERT_EQ(::rename(QFile::encodeName(put).constData(), QFile::encodeName(file_).constData()), 0);
        WriteBytes(OpenMeetingRecordFile(), "\x01\x02 not a record");

        const LastMeetingCheck last = CheckLastMeeting(file_);

        const QString said = last.said(file_);
        EXPECT_FALSE(last.unsure.isEmpty()) << said.toStdString();
        EXPECT_TRUE(last.copy.isEmpty()) << said.toStdString();
        EXPECT_TRUE(Names(gSysPath.MeetFile, QStringLiteral("会议.含日志-*")).isEmpty());
        EXPECT_TRUE(Names(gSysPath.MeetFile, QStringLiteral("*.vtsave*")).isEmpty());
        EXPECT_TRUE(last.copyFailed.startsWith(QStringLiteral("并入后的数据库已损坏：")))
            << said.toStdString();
        EXPECT_TRUE(said.contains(
            QStringLiteral("保留在那里；并入这个日志后的副本未能写入（%1）。").arg(last.copyFailed)))
            << said.toStdString();
        const QStringList aside = Names(gSysPath.MeetFile, QStringLiteral("会议.QMF-wal.保留-*"));
        ASSERT_EQ(aside.size(), 1) << said.toStdString();
        EXPECT_EQ(Bytes(gSysPath.MeetFile + aside[0]), wal);
        EXPECT_TRUE(last.opens());
        EXPECT_EQ(opened(), olderContent);
        QFile::remove(gSysPath.MeetFile + aside[0]);
        for (const QString& name : Names(gSysPath.MeetFile, QStringLiteral("会议.QMF-shm.保留-*")))
            QFile::remove(gSysPath.MeetFile + name);
        QFile::remove(older);
        QFile::remove(left.file);
        QFile::remove(left.file + QStringLiteral("-wal"));
        QFile::remove(file_);
    }
}

// A record that is no record is said, never taken for none. With a log beside
// the meeting it cannot be told whether the log is the file's: nothing may be
// lost. The file opens as put, the log goes aside, and a copy of the file with
// the log applied lies beside it, both named, the box saying what the file
// opened lacks of the copy; where the disk takes no copy, the log stays with
// the file, which is not opened, and the box says why; once there is room,
// the next start writes the copy.
TEST_F(LastMeetingCheckTest, ARecordThatCannotBeReadIsSaidAndLosesNothing)
{
    const struct {
        const char* name;
        bool log;
        bool full;
    } cases[] = {
        {"a log beside the file", true, false},
        {"a log beside the file, no room for the copy", true, true},
        {"no log", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (!gAdoConn) {
            ASSERT_EQ(test::NewMeetingFile(QStringLiteral("会议.QMF")), file_);
            ASSERT_TRUE(OpenADOConn());
        }
        store(1);
        holdReader();
        store(2);
        const QStringList held = Held();
        const Left left = leftNow(QStringLiteral("left.QMF"));
        dropReader();
        putBack(left);
        const QStringList alone = Content(file_, false);
        ASSERT_NE(alone, held);
        if (!c.log) {
            ASSERT_TRUE(QFile::remove(file_ + QStringLiteral("-wal")));
        }
        WriteBytes(OpenMeetingRecordFile(), "\x01\x02 not a record");

        std::optional<test::FileSizeLimit> full;
        if (c.full)
            full.emplace(QFileInfo(file_).size() / 2);
        const LastMeetingCheck last = CheckLastMeeting(file_);
        full.reset();

        const QString said = last.said(file_);
        EXPECT_TRUE(said.startsWith(QStringLiteral("记录本程序上次打开的会议的文件 %1 无法读取（")
                                        .arg(QDir::toNativeSeparators(OpenMeetingRecordFile()))))
            << said.toStdString();
        EXPECT_EQ(last.opens(), !c.full);
        const QStringList aside = Names(gSysPath.MeetFile, QStringLiteral("会议.QMF-wal.保留-*"));
        const QStringList copies = Names(gSysPath.MeetFile, QStringLiteral("会议.含日志-*.QMF"));
        if (!c.log) {
            EXPECT_TRUE(last.unsure.isEmpty());
            EXPECT_TRUE(aside.isEmpty());
            EXPECT_TRUE(copies.isEmpty());
            EXPECT_EQ(opened(), alone);
            continue;
        }
        if (c.full) {
            EXPECT_FALSE(last.opens());
            EXPECT_TRUE(last.logKept);
            EXPECT_TRUE(aside.isEmpty());
            EXPECT_TRUE(copies.isEmpty());
            EXPECT_FALSE(last.copyFailed.isEmpty());
            EXPECT_TRUE(said.contains(QStringLiteral("并入这个日志后的副本未能写入（%1）；为不丢失日志中的内容，"
                                                     "日志文件保留在原处，本程序没有打开这个会议文件。")
                                          .arg(last.copyFailed)))
                << said.toStdString();
            // Nothing but the copy's absence: no leftover of it lies in the folder.
            EXPECT_TRUE(Names(gSysPath.MeetFile, QStringLiteral("*.vtsave*")).isEmpty());
            // The log is still the file's: with it the file is what was held.
            EXPECT_EQ(Content(file_), held);
            // Room again: the next start writes the copy and opens the file as put.
            const LastMeetingCheck again = CheckLastMeeting(file_);
            EXPECT_TRUE(again.opens());
            ASSERT_FALSE(again.copy.isEmpty()) << again.said(file_).toStdString();
            EXPECT_EQ(Content(again.copy), held);
            ASSERT_TRUE(QFile::remove(again.copy));
            EXPECT_EQ(opened(), alone);
            for (const QString& name : Names(gSysPath.MeetFile, QStringLiteral("会议.QMF-wal.保留-*")))
                ASSERT_TRUE(QFile::remove(gSysPath.MeetFile + name));
            continue;
        }
        ASSERT_EQ(aside.size(), 1) << said.toStdString();
        EXPECT_FALSE(QFileInfo::exists(file_ + QStringLiteral("-wal")));
        EXPECT_TRUE(said.contains(aside[0])) << said.toStdString();
        {
            ASSERT_EQ(copies.size(), 1) << said.toStdString();
            EXPECT_EQ(last.copy, gSysPath.MeetFile + copies[0]);
            EXPECT_TRUE(LogsBeside(last.copy).isEmpty());
            EXPECT_TRUE(said.contains(QDir::toNativeSeparators(last.copy))) << said.toStdString();
            // Which file holds more, and which the meeting goes on with.
            EXPECT_TRUE(said.contains(QStringLiteral("会议在 %1 中继续，副本与它逐行比较的不同：")
                                          .arg(QDir::toNativeSeparators(file_))))
                << said.toStdString();
            EXPECT_TRUE(said.contains(QStringLiteral("T_RY 多出 1 行（ry_id 2）"))) << said.toStdString();
            EXPECT_TRUE(said.contains(QStringLiteral("要用副本中的内容，请打开副本。"))) << said.toStdString();
            EXPECT_EQ(Content(last.copy), held);
            ASSERT_TRUE(QFile::remove(last.copy));
        }
        EXPECT_EQ(opened(), alone);
        ASSERT_TRUE(QFile::remove(gSysPath.MeetFile + aside[0]));
    }
}

// A kill at any step after a commit (before the record, between the record
// and the checkpoint, after the checkpoint, or in the middle of the
// checkpoint, the file torn) leaves the log paired with its file: nothing is
// said, and the commit is there once the file opens. So too with another
// program reading, which keeps the checkpoint from folding in the log.
TEST_F(LastMeetingCheckTest, AKillAtEachStepOfACommitLeavesTheLogWithItsFile)
{
    for (const bool reader : {false, true}) {
        SCOPED_TRACE(reader ? "a reader" : "no reader");
        if (!gAdoConn) {
            ASSERT_EQ(test::NewMeetingFile(QStringLiteral("会议.QMF")), file_);
            ASSERT_TRUE(OpenADOConn());
        }
        store(1);
        if (reader)
            holdReader();
        store(2);
        std::vector<std::pair<QString, Left>> lefts;
        SqliteDb::setCommitStepWatch([&](SqliteDb::CommitStep step) {
            const char* names[] = {"committed", "recorded", "checkpointed"};
            const QString name = QLatin1String(names[int(step)]);
            lefts.emplace_back(name, leftNow(name + QStringLiteral(".QMF")));
        });
        ASSERT_EQ(AdoConnExecute(QStringLiteral("Update T_RY Set ry_signTime='2026-12-12  10:00:00' "
                                                "Where ry_name='代表1'")),
                  1);
        SqliteDb::setCommitStepWatch(nullptr);
        const QStringList held = Held();
        ASSERT_EQ(lefts.size(), 3u);
        // Torn in the checkpoint: the file's pages written up to the middle
        // of the first one the checkpoint changed (between its first and its
        // last byte changed), the rest not yet.
        const QByteArray before = Bytes(lefts[1].second.file), after = Bytes(lefts[2].second.file);
        ASSERT_EQ(before.size(), after.size());
        qsizetype first = 0;
        while (first < before.size() && before[first] == after[first])
            ++first;
        qsizetype last = first;
        for (qsizetype i = first; i < before.size() && i / 4096 == first / 4096; ++i)
            if (before[i] != after[i])
                last = i;
        const qsizetype tear = (first + last) / 2 + 1;
        Left torn = lefts[1].second;
        torn.file = dir_.filePath(QStringLiteral("torn.QMF"));
        WriteBytes(torn.file, after.left(tear) + before.mid(tear));
        QFile::remove(torn.file + QStringLiteral("-wal"));
        ASSERT_TRUE(
            QFile::copy(lefts[1].second.file + QStringLiteral("-wal"), torn.file + QStringLiteral("-wal")));
        lefts.emplace_back(QStringLiteral("torn in the checkpoint"), torn);
        dropReader();
        for (const auto& [name, left] : lefts) {
            SCOPED_TRACE(name.toStdString());
            putBack(left);

            const LastMeetingCheck last = CheckLastMeeting(file_);

            EXPECT_EQ(last.said(file_), QString());
            EXPECT_FALSE(last.logs.any());
            EXPECT_EQ(opened(), held);
        }
    }
}

// The record and the log cannot be written for one commit (folders under
// their names): the box saying so is asked for inside the commit hook. It
// comes only once the commit, its record and its checkpoint are whole and
// the statement has returned; what its loop runs then (the disk put right, a
// card's sign-in, the look) is a commit the record follows like any other.
// A store made inside the hook itself is followed by the record before the
// checkpoint, and a look there waits. After a kill with another program
// reading, the next start opens every commit and sets nothing aside.
TEST_F(LastMeetingCheckTest, ABoxFromInsideTheCommitHookComesOnceTheCommitIsWhole)
{
    store(1);
    holdReader();
    store(2);
    const QString record = OpenMeetingRecordFile();
    const QString log = gSysPath.ErrLog;
    ASSERT_TRUE(QFile::remove(record));
    ASSERT_TRUE(QDir().mkpath(record));
    QFile::remove(log);
    ASSERT_TRUE(QDir().mkpath(log));
    std::vector<SqliteDb::CommitStep> steps;
    bool storeInside = true;
    SqliteDb::setCommitStepWatch([&](SqliteDb::CommitStep step) {
        steps.push_back(step);
        if (step == SqliteDb::CommitStep::Committed && std::exchange(storeInside, false)) {
            EXPECT_EQ(AdoConnExecute(QStringLiteral("Insert Into T_RY(ry_name, ry_signTime) "
                                                    "Values('钩子里', '2026-12-12  10:30:00')")),
                      1);
            KeepMovedMeetingCopied();
        }
    });
    struct Seen {
        std::vector<SqliteDb::CommitStep> steps;
        bool halfDone;
    };
    std::vector<Seen> seen;
    const MsgBoxHandler previous = SetMsgBoxHandler([&](const MsgBoxRequest& r) {
        seen.push_back({steps, StepHalfDone()});
        QDir(record).removeRecursively();
        QDir(log).removeRecursively();
        EXPECT_EQ(AdoConnExecute(QStringLiteral("Insert Into T_RY(ry_name, ry_signTime) "
                                                "Values('框里', '2026-12-12  10:40:00')")),
                  1);
        KeepMovedMeetingCopied();
        return previous ? previous(r) : int(vbOK);
    });
    const auto restore = qScopeGuard([&] {
        SetMsgBoxHandler(previous);
        SqliteDb::setCommitStepWatch(nullptr);
        QDir(record).removeRecursively();
        QDir(log).removeRecursively();
    });

    ASSERT_EQ(AdoConnExecute(QStringLiteral("Update T_RY Set ry_signTime='2026-12-12  10:00:00' "
                                            "Where ry_name='代表1'")),
              1);

    using S = SqliteDb::CommitStep;
    const std::vector<S> whole{S::Committed, S::Recorded, S::Checkpointed};
    EXPECT_EQ(steps, whole);
    EXPECT_TRUE(seen.empty());
    for (int i = 0; i < 100 && seen.empty(); ++i)
        QCoreApplication::processEvents();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].steps, whole);
    EXPECT_FALSE(seen[0].halfDone);
    store(3);

    const QStringList held = Held();
    EXPECT_TRUE(held[2].contains(QStringLiteral("钩子里|2026-12-12  10:30:00"))) << held[2].toStdString();
    EXPECT_TRUE(held[2].contains(QStringLiteral("框里|2026-12-12  10:40:00"))) << held[2].toStdString();
    const Left left = leftNow(QStringLiteral("left.QMF"));
    dropReader();
    putBack(left);

    const LastMeetingCheck last = CheckLastMeeting(file_);

    EXPECT_EQ(last.said(file_), QString());
    EXPECT_FALSE(last.logs.any());
    EXPECT_EQ(opened(), held);
}

// A meeting reached through a link whose target is gone: the target's logs
// are set aside, and the copy the end wrote is named, also when it is not
// there any more (then where it was written).
TEST_F(LastMeetingCheckTest, AMeetingWhoseLinkLeadsNowhereHasItsLogsSetAsideAndItsCopyNamed)
{
    CloseADOConn(QStringLiteral("test"));
    const QString link = gSysPath.MeetFile + QStringLiteral("链接.QMF");
    ASSERT_TRUE(QFile::link(file_, link));
    for (const bool gone : {false, true}) {
        SCOPED_TRACE(gone ? "the copy gone" : "the copy there");
        if (!QFileInfo::exists(file_)) {
            ASSERT_EQ(test::NewMeetingFile(QStringLiteral("会议.QMF")), file_);
        }
        sPath = link;
        ASSERT_TRUE(OpenADOConn());
        ASSERT_EQ(gAdoConn->realPath(), FilePlace(file_));
        store(1);
        const QString copy = gSysPath.MeetFile + QStringLiteral("会议.救援副本-20261212090000.QMF");
        ASSERT_TRUE(gAdoConn->backupTo(copy));
        RecordRescueCopy(gAdoConn->realPath(), copy);
        putBack(leftNow(QStringLiteral("left.QMF")));
        ASSERT_TRUE(QFile::remove(file_));
        if (gone) {
            ASSERT_TRUE(QFile::remove(copy));
        }

        const LastMeetingCheck last = CheckLastMeeting(link);

        EXPECT_TRUE(last.missing);
        EXPECT_FALSE(QFileInfo::exists(file_ + QStringLiteral("-wal")));
        ASSERT_EQ(last.logs.kept.size(), 1);
        EXPECT_TRUE(last.logs.kept[0].startsWith(QStringLiteral("会议.QMF-wal.保留-")));
        EXPECT_EQ(last.rescue, copy);
        EXPECT_EQ(last.rescueGone, gone);
        EXPECT_TRUE(last.said(link).endsWith(
            gone ? QStringLiteral("它打开着的内容已写入 %1，但那里现在没有这个文件。")
                       .arg(QDir::toNativeSeparators(copy))
                 : QStringLiteral("它打开着的内容已写入 %1。").arg(QDir::toNativeSeparators(copy))))
            << last.said(link).toStdString();
        QFile::remove(copy);
        QFile::remove(gSysPath.MeetFile + last.logs.kept[0]);
    }
}

// Without a record, or with a record of another place, the logs beside the
// meeting stay as they are: nothing tells whose they are.
TEST_F(LastMeetingCheckTest, WithoutARecordOfItsPlaceTheLogsStay)
{
    store(1);
    const QString older = dir_.filePath(QStringLiteral("older.QMF"));
    ASSERT_TRUE(gAdoConn->backupTo(older));
    store(2);
    const Left left = leftNow(QStringLiteral("left.QMF"));
    for (const bool otherPlace : {false, true}) {
        SCOPED_TRACE(otherPlace ? "a record of another place" : "no record");
        putBack(left);
        WriteBytes(file_, Bytes(older));
        if (otherPlace) {
            ForgetOpenMeeting(file_);
            ContentState other;
            other.pageSize = 4096;
            RecordOpenMeeting(gSysPath.MeetFile + QStringLiteral("另一个.QMF"), FileIdentity(), other);
        } else {
            ASSERT_TRUE(QFile::remove(OpenMeetingRecordFile()));
        }
        const LastMeetingCheck last = CheckLastMeeting(file_);
        EXPECT_FALSE(last.recorded);
        EXPECT_EQ(last.said(file_), QString());
        EXPECT_TRUE(QFileInfo::exists(file_ + QStringLiteral("-wal")));
    }
}

// After a kill a report tool (another program's SQLite connection, idle or
// in a read transaction, and one that read the file's bytes too, so that
// no lock of it on the file is left) still has the meeting open: the log
// beside it is proven the file's by what the two hold, and the file opens
// with it; nothing is said of another file.
TEST_F(LastMeetingCheckTest, AReportToolLeftOpenAcrossAKillKeepsNothingClosed)
{
    const struct {
        const char* name;
        bool inTransaction, readsBytes;
    } cases[] = {
        {"idle", false, false},
        {"in a read transaction", true, false},
        {"idle, the file's bytes read too", false, true},
        {"in a read transaction, the file's bytes read too", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (!gAdoConn) {
            ASSERT_EQ(test::NewMeetingFile(QStringLiteral("会议.QMF")), file_);
            ASSERT_TRUE(OpenADOConn());
        }
        store(1);
        holdReader();
        store(2);
        const QStringList held = Held();
        const Left left = leftNow(QStringLiteral("left.QMF"));
        dropReader();
        putBack(left);
        ASSERT_NE(Content(file_, false), held);
        SqliteElsewhere tool(file_, c.inTransaction, c.readsBytes);
        ASSERT_TRUE(tool.open());
        ASSERT_TRUE(LogsInUseByAnother(file_));
        ASSERT_EQ(LockedByAnother(file_), !c.readsBytes);

        const LastMeetingCheck last = CheckLastMeeting(file_);

        EXPECT_EQ(last.said(file_), QString());
        EXPECT_TRUE(last.opens());
        EXPECT_FALSE(last.logs.any());
        EXPECT_EQ(opened(), held);
    }
}

// Another meeting's log put beside the meeting after a kill, the file as the
// record has it: the log is not applied. It cannot be told whose it is, so
// the file opens as put, and the log goes aside whole.
TEST_F(LastMeetingCheckTest, AnotherMeetingsLogBesideTheRecordedFileIsNotApplied)
{
    store(1);
    store(2);
    const QStringList held = Held();
    putBack(leftNow(QStringLiteral("left.QMF")));
    ASSERT_EQ(Content(file_, false), held);
    const QString other = test::NewMeetingFile(QStringLiteral("另一个.QMF"));
    ASSERT_FALSE(other.isEmpty());
    ASSERT_TRUE(test::LeaveWriteAheadLog(
        other, {QStringLiteral("Update T_HY Set hy_name='另一个会议'"),
                QStringLiteral("Insert Into T_YA(ya_no, ya_name, ya_state, ya_result) Values(99, '别的', 3, '9|9|9')")}));
    QFile::remove(file_ + QStringLiteral("-shm"));
    const QByteArray wal = Bytes(other + QStringLiteral("-wal"));
    WriteBytes(file_ + QStringLiteral("-wal"), wal);
    ASSERT_NE(Content(file_), held);

    const LastMeetingCheck last = CheckLastMeeting(file_);

    EXPECT_FALSE(last.unsure.isEmpty()) << last.said(file_).toStdString();
    EXPECT_TRUE(last.opens());
    const QStringList aside = Names(gSysPath.MeetFile, QStringLiteral("会议.QMF-wal.保留-*"));
    ASSERT_EQ(aside.size(), 1) << last.said(file_).toStdString();
    EXPECT_EQ(Bytes(gSysPath.MeetFile + aside[0]), wal);
    EXPECT_EQ(opened(), held);
    if (!last.copy.isEmpty())
        QFile::remove(last.copy);
}

// The record could not be written (SysData read-only: it stays as it was)
// while the meeting went on, and after a kill an older copy is put back at
// the name, the one the record names or an earlier one. No log the program
// wrote since is applied to it: the copy opens as put, and what the log
// holds is kept aside.
TEST_F(LastMeetingCheckTest, ALogWrittenWhileTheRecordCouldNotFollowIsNeverAppliedToAnOlderCopy)
{
    for (const bool putRecorded : {true, false}) {
        SCOPED_TRACE(putRecorded ? "the copy recorded put back" : "an earlier copy put back");
        if (!gAdoConn) {
            ASSERT_EQ(test::NewMeetingFile(QStringLiteral("会议.QMF")), file_);
            ASSERT_TRUE(OpenADOConn());
        }
        store(1);
        const QString earlier = dir_.filePath(QStringLiteral("earlier.QMF"));
        const QString recorded = dir_.filePath(QStringLiteral("recorded.QMF"));
        QFile::remove(earlier);
        QFile::remove(recorded);
        ASSERT_TRUE(gAdoConn->backupTo(earlier));
        store(2);
        ASSERT_TRUE(gAdoConn->backupTo(recorded));
        const QByteArray frozen = Bytes(OpenMeetingRecordFile());
        // Every write of the record fails from now on; the one there stays.
        const QString sysData = gSysPath.SysData;
        gSysPath.SysData = dir_.filePath(QStringLiteral("无此文件夹/"));
        store(3);
        store(4);
        holdReader();
        store(5);
        gSysPath.SysData = sysData;
        Left left = leftNow(QStringLiteral("left.QMF"));
        ASSERT_EQ(left.record, frozen);
        dropReader();
        putBack(left);
        const QString put = putRecorded ? recorded : earlier;
        const QStringList putContent = Content(put, false);
        const QString tmp = dir_.filePath(QStringLiteral("put.QMF"));
        QFile::remove(tmp);
        ASSERT_TRUE(QFile::copy(put, tmp));
        ASSERT_EQ(::rename(QFile::encodeName(tmp).constData(), QFile::encodeName(file_).constData()), 0);
        const QByteArray wal = Bytes(file_ + QStringLiteral("-wal"));

        const LastMeetingCheck last = CheckLastMeeting(file_);

        const QString said = last.said(file_);
        EXPECT_FALSE(last.unsure.isEmpty()) << said.toStdString();
        EXPECT_TRUE(last.opens()) << said.toStdString();
        EXPECT_EQ(opened(), putContent);
        if (!wal.isEmpty()) {
            const QStringList aside = Names(gSysPath.MeetFile, QStringLiteral("会议.QMF-wal.保留-*"));
            ASSERT_EQ(aside.size(), 1) << said.toStdString();
            EXPECT_EQ(Bytes(gSysPath.MeetFile + aside[0]), wal);
            QFile::remove(gSysPath.MeetFile + aside[0]);
        }
        for (const QString& name : Names(gSysPath.MeetFile, QStringLiteral("会议.QMF-shm.保留-*")))
            QFile::remove(gSysPath.MeetFile + name);
        if (!last.copy.isEmpty())
            QFile::remove(last.copy);
    }
}

// A pipe as the meeting's log: the start never waits on it, never takes it
// for a log, and does not open the file with it; it says what lies there.
TEST_F(LastMeetingCheckTest, APipeAsTheLogIsSaidAndTheFileStaysClosed)
{
    store(1);
    putBack(leftNow(QStringLiteral("left.QMF")));
    for (const char* suffix : {"-wal", "-shm"})
        QFile::remove(file_ + QLatin1String(suffix));
    const QString log = file_ + QStringLiteral("-wal");
    ASSERT_EQ(::mkfifo(QFile::encodeName(log).constData(), 0600), 0);
    {
        PathSource source(log);
        EXPECT_FALSE(source.present());
        EXPECT_EQ(source.size(), -1);
        EXPECT_EQ(source.error(), EINVAL);
    }

    const LastMeetingCheck last = CheckLastMeeting(file_);

    EXPECT_FALSE(last.opens());
    EXPECT_EQ(last.notAFile, QStringLiteral("会议.QMF-wal"));
    EXPECT_TRUE(last.said(file_).contains(QStringLiteral("会议.QMF-wal 不是普通文件"))) << last.said(file_).toStdString();
    EXPECT_TRUE(QFileInfo(log).exists());
    QFile::remove(log);
}

// Not sure whose the log is, but all it holds is in the file already (the
// record unreadable, the last checkpoint folded everything in): no copy is
// offered as holding more, the log goes aside and the box says so.
TEST_F(LastMeetingCheckTest, ALogAlreadyInTheFileGivesNoCopy)
{
    store(1);
    store(2);
    const QStringList held = Held();
    putBack(leftNow(QStringLiteral("left.QMF")));
    ASSERT_EQ(Content(file_, false), held);
    WriteBytes(OpenMeetingRecordFile(), "\x01\x02 not a record");

    const LastMeetingCheck last = CheckLastMeeting(file_);

    const QString said = last.said(file_);
    EXPECT_TRUE(last.copy.isEmpty()) << said.toStdString();
    EXPECT_TRUE(Names(gSysPath.MeetFile, QStringLiteral("会议.含日志-*")).isEmpty());
    EXPECT_TRUE(said.contains(QStringLiteral("日志中的内容都已在文件中"))) << said.toStdString();
    EXPECT_TRUE(last.opens());
    EXPECT_EQ(opened(), held);
}

// The record could not be written while the meeting went on (it stayed as
// it was), and after a kill SysData still takes no record: the meeting, not
// changed by anyone else, is not called changed. The start says the record
// may not be the last one, and the file opens with every commit.
TEST_F(LastMeetingCheckTest, AStaleRecordDoesNotCallAnUnchangedMeetingChanged)
{
    store(1);
    const QByteArray frozen = Bytes(OpenMeetingRecordFile());
    const QString sysData = gSysPath.SysData;
    gSysPath.SysData = dir_.filePath(QStringLiteral("无此文件夹/"));
    store(2);
    gSysPath.SysData = sysData;
    const QStringList held = Held();
    Left left = leftNow(QStringLiteral("left.QMF"));
    ASSERT_EQ(left.record, frozen);
    putBack(left);

    std::optional<test::FileSizeLimit> full;
    full.emplace(16);
    ASSERT_TRUE(full->ok());
    const LastMeetingCheck last = CheckLastMeeting(file_);
    full.reset();

    const QString said = last.said(file_);
    EXPECT_FALSE(last.otherContents) << said.toStdString();
    EXPECT_FALSE(said.contains(QStringLiteral("现在的内容不是"))) << said.toStdString();
    EXPECT_TRUE(said.startsWith(QStringLiteral("记录本程序上次打开的会议的文件 %1 现在无法写入")
                                    .arg(QDir::toNativeSeparators(OpenMeetingRecordFile()))))
        << said.toStdString();
    EXPECT_TRUE(last.opens());
    EXPECT_EQ(Bytes(OpenMeetingRecordFile()), frozen);
    EXPECT_EQ(opened(), held);
}

// A record damaged in one digit of its mark, written by this version (its
// checksum no longer fits) or by the one before (no checksum): the program's
// own log beside the meeting is never set aside as another file's. It cannot
// be told, so nothing is lost: the copy with the log applied holds every
// commit, and the box names it.
TEST_F(LastMeetingCheckTest, ADamagedRecordNeverSetsTheProgramsOwnLogAside)
{
    for (const bool older : {false, true}) {
        SCOPED_TRACE(older ? "written by the version before" : "written by this version");
        if (!gAdoConn) {
            ASSERT_EQ(test::NewMeetingFile(QStringLiteral("会议.QMF")), file_);
            ASSERT_TRUE(OpenADOConn());
        }
        store(1);
        holdReader();
        store(2);
        const QStringList held = Held();
        const Left left = leftNow(QStringLiteral("left.QMF"));
        dropReader();
        putBack(left);
        QByteArray record = left.record;
        if (older) {
            record.truncate(record.lastIndexOf("check="));
            record.replace("version=3", "version=2");
        }
        const qsizetype mark = record.indexOf("\nmark=") + 6;
        record[mark] = record[mark] == '1' ? '2' : '1';
        WriteBytes(OpenMeetingRecordFile(), record);

        const LastMeetingCheck last = CheckLastMeeting(file_);

        const QString said = last.said(file_);
        EXPECT_FALSE(last.notItsLog) << said.toStdString();
        EXPECT_FALSE(last.unsure.isEmpty()) << said.toStdString();
        EXPECT_TRUE(last.opens());
        ASSERT_FALSE(last.copy.isEmpty()) << said.toStdString();
        EXPECT_EQ(Content(last.copy), held);
        EXPECT_TRUE(said.contains(QDir::toNativeSeparators(last.copy))) << said.toStdString();
        ASSERT_TRUE(QFile::remove(last.copy));
        for (const QString& name : Names(gSysPath.MeetFile, QStringLiteral("会议.QMF-*.保留-*")))
            QFile::remove(gSysPath.MeetFile + name);
        CloseADOConn(QStringLiteral("test"));
    }
}

// The record could not follow the meeting during the last run (SysData
// pulled: the record stays as it was, written before the last commits), and
// SysData takes the record again at the next start, after a kill or after a
// close that could not remove it. The meeting, changed by nobody but the
// program, is never called changed: the start says that the file is not what
// the record holds and that it cannot tell whether the record fell behind or
// the file was changed elsewhere; the file opens with every commit.
TEST_F(LastMeetingCheckTest, ARecordLeftBehindIsNotTakenForAChangedMeetingOnceItCanBeWrittenAgain)
{
    for (const bool killed : {true, false}) {
        SCOPED_TRACE(killed ? "a kill" : "a close that could not remove the record");
        if (!gAdoConn) {
            ASSERT_EQ(test::NewMeetingFile(QStringLiteral("会议.QMF")), file_);
            ASSERT_TRUE(OpenADOConn());
        }
        store(1);
        const QByteArray frozen = Bytes(OpenMeetingRecordFile());
        ASSERT_FALSE(frozen.isEmpty());
        const QString sysData = gSysPath.SysData;
        gSysPath.SysData = dir_.filePath(QStringLiteral("无此文件夹/"));
        store(2);
        store(3);
        const QStringList held = Held();
        if (killed) {
            gSysPath.SysData = sysData;
            putBack(leftNow(QStringLiteral("left.QMF")));
        } else {
            CloseADOConn(QStringLiteral("test"));
            gSysPath.SysData = sysData;
        }
        ASSERT_EQ(Bytes(OpenMeetingRecordFile()), frozen);
        QString why;
        ASSERT_TRUE(MeetingRecordWritable(&why)) << why.toStdString();

        const LastMeetingCheck last = CheckLastMeeting(file_);

        const QString said = last.said(file_);
        EXPECT_FALSE(last.otherContents) << said.toStdString();
        EXPECT_FALSE(said.contains(QStringLiteral("上次打开它时最后的内容"))) << said.toStdString();
        EXPECT_EQ(
            said.toStdString(),
            QStringLiteral("会议文件 %1 现在的内容不是本程序最后记下的它的内容：它可能在本程序之外被换过或"
                           "改过；如果本程序上次运行时无法写入记录它的文件 %2，也可能只是之后存入的内容没有"
                           "记下。无法判断是哪一种，文件按它原样打开。")
                .arg(QDir::toNativeSeparators(file_), QDir::toNativeSeparators(OpenMeetingRecordFile()))
                .toStdString());
        EXPECT_TRUE(last.opens());
        EXPECT_FALSE(last.logs.any());
        EXPECT_EQ(opened(), held);
    }
}

// Not sure whether the log is the file's (the record unreadable), and the log
// holds 20 sign-ins, 2 vote results and an edit of a delegate: no table has
// another number of rows in the copy. The box says, row by row, what the copy
// holds that the file opened lacks, with a few of them named, and points to
// the copy for it.
TEST_F(LastMeetingCheckTest, TheUnsureBoxSaysWhichRowsDifferNotOnlyHowMany)
{
    ASSERT_EQ(AdoConnExecute(QStringLiteral("Insert Into T_RY(ry_name) With Recursive n(i) As "
                                            "(Select 1 Union All Select i + 1 From n Where i < 25) "
                                            "Select '代表' || i From n")),
              25);
    ASSERT_EQ(AdoConnExecute(QStringLiteral("Insert Into T_YA(ya_no, ya_name) Values(1, '甲'), (2, '乙')")),
              2);
    holdReader();
    for (int ry = 1; ry <= 20; ++ry)
        ASSERT_EQ(
            AdoConnExecute(QStringLiteral("Update T_RY Set ry_signTime='2026-12-12  09:00:00' Where ry_id=?"),
                           {ry}),
            1);
    ASSERT_EQ(AdoConnExecute(QStringLiteral("Update T_YA Set ya_state=2, ya_result='3|0|0'")), 2);
    ASSERT_EQ(AdoConnExecute(QStringLiteral("Update T_RY Set ry_name='改过的名字' Where ry_id=25")), 1);
    const QStringList held = Held();
    const Left left = leftNow(QStringLiteral("left.QMF"));
    dropReader();
    putBack(left);
    const QStringList alone = Content(file_, false);
    ASSERT_NE(alone, held);
    WriteBytes(OpenMeetingRecordFile(), "\x01\x02 not a record");

    const LastMeetingCheck last = CheckLastMeeting(file_);

    const QString said = last.said(file_);
    ASSERT_FALSE(last.copy.isEmpty()) << said.toStdString();
    EXPECT_EQ(Content(last.copy), held);
    EXPECT_FALSE(last.copyLacks) << said.toStdString();
    EXPECT_TRUE(said.contains(
        QStringLiteral("，并入这个日志后的内容已另写入 %1。会议在 %2 中继续，副本与它逐行比较的不同："
                       "T_RY 改动 21 行（ry_id 1、2、3 等）；T_YA 改动 2 行（ya_id 1、2）。"
                       "要用副本中的内容，请打开副本。")
            .arg(QDir::toNativeSeparators(last.copy), QDir::toNativeSeparators(file_))))
        << said.toStdString();
    EXPECT_TRUE(last.opens());
    EXPECT_EQ(opened(), alone);
    ASSERT_TRUE(QFile::remove(last.copy));
}

// A log written on another state of the meeting (a copy taken before the
// last delegates were added, or before the last sign-ins) put beside the
// file: the copy with it applied is a sound database, yet it lacks rows or
// values the file holds. The box says the copy cannot be taken for a later
// state of the file and names what it lacks; it never tells the operator to
// open it, and keeps it, named, for a look.
TEST_F(LastMeetingCheckTest, ACopyLackingWhatTheFileHoldsIsNeverRecommended)
{
    const struct {
        const char* name;
        const char* after; // what the file gets after the other state was copied
        int logRow;        // the delegate the log on that other state writes
        int rows;          // delegates in the copy
        const char* lacks; // what the box says the copy lacks
    } cases[] = {
        {"6 delegates added after",
         "Insert Into T_RY(ry_name) Values('代表295'), ('代表296'), ('代表297'), "
         "('代表298'), ('代表299'), ('代表300')",
         290, 294, "它缺少文件中 T_RY 的 6 行（ry_id 295、296、297 等）"},
        {"5 sign-ins after", "Update T_RY Set ry_signTime='2026-12-12  09:00:00' Where ry_id > 289", 285, 294,
         "它缺少文件中 T_RY 5 行中已有的内容（ry_id 290、291、292 等）"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (!gAdoConn) {
            ASSERT_EQ(test::NewMeetingFile(QStringLiteral("会议.QMF")), file_);
            ASSERT_TRUE(OpenADOConn());
        }
        ASSERT_EQ(AdoConnExecute(QStringLiteral("Insert Into T_RY(ry_name) With Recursive n(i) As "
                                                "(Select 1 Union All Select i + 1 From n Where i < 294) "
                                                "Select '代表' || i From n")),
                  294);
        const QString other = dir_.filePath(QStringLiteral("other.QMF"));
        QFile::remove(other);
        ASSERT_TRUE(gAdoConn->backupTo(other));
        ASSERT_GT(AdoConnExecute(QString::fromUtf8(c.after)), 0);
        const QStringList fileContent = Held();
        putBack(leftNow(QStringLiteral("left.QMF")));
        ASSERT_TRUE(test::LeaveWriteAheadLog(
            other, {QStringLiteral("Update T_RY Set ry_name='改过的名字' Where ry_id=%1").arg(c.logRow)}));
        QFile::remove(file_ + QStringLiteral("-shm"));
        WriteBytes(file_ + QStringLiteral("-wal"), Bytes(other + QStringLiteral("-wal")));

        const LastMeetingCheck last = CheckLastMeeting(file_);

        const QString said = last.said(file_);
        EXPECT_FALSE(last.unsure.isEmpty()) << said.toStdString();
        ASSERT_FALSE(last.copy.isEmpty()) << said.toStdString();
        // Sound as a database, yet short of the file.
        ASSERT_EQ(test::Rows(last.copy, QStringLiteral("PRAGMA integrity_check")), QStringList{"ok"});
        ASSERT_EQ(test::Rows(last.copy, QStringLiteral("Select count(*) From T_RY")),
                  QStringList{QString::number(c.rows)});
        EXPECT_TRUE(last.copyLacks) << said.toStdString();
        EXPECT_TRUE(said.contains(
            QStringLiteral("，并入这个日志后的内容已另写入 %1。副本不能当作这个文件之后的内容：")
                .arg(QDir::toNativeSeparators(last.copy)) +
            QString::fromUtf8(c.lacks)))
            << said.toStdString();
        EXPECT_TRUE(
            said.contains(QStringLiteral("会议在 %1 中继续，请不要用副本代替它；副本保留在那里，只供核对")
                              .arg(QDir::toNativeSeparators(file_))))
            << said.toStdString();
        EXPECT_FALSE(said.contains(QStringLiteral("请打开副本"))) << said.toStdString();
        EXPECT_TRUE(last.opens());
        EXPECT_EQ(opened(), fileContent);
        ASSERT_TRUE(QFile::remove(last.copy));
        for (const QString& name : Names(gSysPath.MeetFile, QStringLiteral("会议.QMF-*.保留-*")))
            QFile::remove(gSysPath.MeetFile + name);
        for (const char* suffix : {"", "-wal", "-shm"})
            QFile::remove(other + QLatin1String(suffix));
    }
}
