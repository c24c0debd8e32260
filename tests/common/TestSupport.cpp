/*
 * Helpers the tests share. A box recorder answers message and input boxes from queued answers.
 * Guards make a file unwritable, act as another file-system user, cap file size, hold a SQLite
 * lock from another thread or measure lock waits. Builders leave databases in states the program
 * must refuse: swapped root pages, edited schema text, leftover logs and journals, pipes and
 * device links. Run folders named after a process id tie temporary files to one test process;
 * RunFolder makes one and points TMPDIR at it, and RemoveFoldersOfEndedRuns clears those whose
 * processes have ended. TempApp copies the built resources and sets the program's paths, which
 * NewMeetingFile then needs.
 */
#include "common/TestSupport.h"

#include "core/NoticeBox.h"
#include "core/SysPar.h"
#include "data/SqliteDb.h"
#include "data/mdlDb.h"

#include <QAccessible>
#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPixmap>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <deque>
#include <limits>
#include <mutex>
#include <optional>
#include <thread>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace vt::test {

// One log per process, built on first use; the handlers installed below push each box onto it and
// pop queued answers from its front, so a test queues answers in the order its boxes will appear.
BoxLog& Boxes()
{
    static BoxLog log;
    return log;
}

// Presses a widget or menu action as assistive technology would, returning false when no
// accessible press action is found; a QAction is looked up among the accessible children of each
// menu or bar it is attached to.
bool PressThroughAccessibility(QObject* control)
{
    QAccessibleInterface* pressed = nullptr;
    if (auto* action = qobject_cast<QAction*>(control)) {
        // An entry is a child of the menu or menu bar that shows it.
        for (QObject* owner : action->associatedObjects()) {
            QAccessibleInterface* menu = QAccessible::queryAccessibleInterface(owner);
            // The search ends at the first matching entry, and an owner without an accessible
            // interface is passed over by the null check in the condition.
            for (int i = 0; menu && !pressed && i < menu->childCount(); ++i)
                if (QAccessibleInterface* entry = menu->child(i); entry && entry->object() == action)
                    pressed = entry;
            if (pressed)
                break;
        }
    } else {
        pressed = QAccessible::queryAccessibleInterface(control);
    }
    // An action shown in no menu, or a control with no action interface, ends here with false and
    // nothing pressed.
    QAccessibleActionInterface* actions = pressed ? pressed->actionInterface() : nullptr;
    if (!actions)
        return false;
    actions->doAction(QAccessibleActionInterface::pressAction());
    return true;
}

// Replaces whatever handlers were set before; TestMain calls it once, and a test calls it again
// after anything that installed handlers of its own.
void InstallBoxRecorder()
{
    // Notices are recorded as boxes answered at once.
    SetNoticeHandler(nullptr);
    // Each message box is logged, then answered with the oldest queued answer; once the queue is
    // empty the default answer for the box's style is given, so an unqueued box never waits.
    SetMsgBoxHandler([](const MsgBoxRequest& r) {
        Boxes().boxes.push_back(r);
        if (!Boxes().answers.empty()) {
            int a = Boxes().answers.front();
            Boxes().answers.pop_front();
            return a;
        }
        return DefaultAnswer(r.style);
    });
    // An input box takes the oldest queued text; a lone escape character stands for cancel, giving
    // ok false and an empty result, and an empty queue cancels too.
    SetInputBoxHandler([](const InputBoxRequest& r, bool* ok) {
        Boxes().inputs.push_back(r);
        if (!Boxes().inputAnswers.empty()) {
            QString a = Boxes().inputAnswers.front();
            Boxes().inputAnswers.pop_front();
            *ok = a != QStringLiteral("\x1b");
            return *ok ? a : QString();
        }
        *ok = false;
        return QString();
    });
}

// Keeps the handler it replaced so the destructor can put it back; each notice's text is stored
// and its closed callback, when given, runs at once as if the notice had been dismissed.
NoticeRecorder::NoticeRecorder()
{
    before_ = SetNoticeHandler([this](const MsgBoxRequest& r, std::function<void()> closed) {
        texts.push_back(r.text);
        if (closed)
            closed();
    });
}

NoticeRecorder::~NoticeRecorder() { SetNoticeHandler(before_); }

// Copies files and folders, hidden ones included, returning false on a missing source or at the
// first failure, which can leave a partial copy; each copied file gets owner write permission so
// tests can change files that were read-only at the source.
bool CopyTree(const QString& from, const QString& to)
{
    QDir src(from);
    if (!src.exists())
        return false;
    if (!QDir().mkpath(to))
        return false;
    QDirIterator it(from, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString rel = src.relativeFilePath(path);
        const QString dst = to + QLatin1Char('/') + rel;
        if (it.fileInfo().isDir()) {
            if (!QDir().mkpath(dst))
                return false;
        } else {
            // The parent folder is made here as well, so the copy does not depend on the order the
            // iterator lists entries in.
            QDir().mkpath(QFileInfo(dst).path());
            // QFile::copy does not overwrite, so an existing target is removed first.
            QFile::remove(dst);
            if (!QFile::copy(path, dst))
                return false;
            QFile::setPermissions(dst, QFile::permissions(dst) | QFileDevice::WriteOwner);
        }
    }
    return true;
}

// Makes a fresh meeting database in the program's meeting folder from its vote template, replacing
// a file of that name; returns the path, or an empty string when the copy fails. It needs gSysPath
// set, as TempApp sets it.
QString NewMeetingFile(const QString& name)
{
    const QString path = gSysPath.MeetFile + name;
    QFile::remove(path);
    if (!QFile::copy(gSysPath.MeetVoteTemplate, path))
        return QString();
    QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::WriteOwner);
    return path;
}

// Overwrites bytes of a table's root page with 0xFF, returning false when the database or table is
// not found or the write falls short.
bool DamageTablePage(const QString& file, const QString& table, int bytes)
{
    // Found inside the block so the SqliteDb is closed before the file is reopened for writing;
    // pages count from 1, so with 4096-byte pages root page 3 gives (3 - 1) * 4096 + 8 = 8200.
    qint64 offset = -1;
    {
        SqliteDb db;
        if (!db.open(file, SqliteDb::Mode::System))
            return false;
        SqlStatement size = db.prepare(QStringLiteral("PRAGMA page_size"));
        SqlStatement root = db.prepare(QStringLiteral("Select rootpage From sqlite_master Where name=?"));
        root.bind(1, table);
        if (!size.next() || !root.next())
            return false;
        // Past the page header: the cell pointers that locate every row.
        offset = (root.int64(0) - 1) * size.int64(0) + 8;
    }
    QFile f(file);
    return f.open(QIODevice::ReadWrite) && f.seek(offset) && f.write(QByteArray(bytes, '\xFF')) == bytes;
}

namespace {
// Sets or clears the immutable attribute through the file-system flag ioctls, returning false when
// the file cannot be opened or either call fails; changing that flag needs privilege, and file
// systems without such flags fail the get call.
bool SetImmutable(const QString& path, bool on)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    if (fd < 0)
        return false;
    int flags = 0;
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
    done = done && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    ::close(fd);
    return done;
}

// Tries a real read-write open rather than reading permission bits, so it sees both root's
// override and the immutable flag.
bool Writable(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadWrite);
}
} // namespace

// Removes every write bit first; when the file can still be opened for writing, as root can, it
// falls back to the immutable flag. ok_ reports whether the file ended up unwritable either way.
UnwritableFile::UnwritableFile(const QString& path) : path_(path)
{
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    if (Writable(path))
        immutable_ = SetImmutable(path, true);
    ok_ = !Writable(path);
}

// Clears the immutable flag only when the constructor set it, then gives the owner write
// permission back; other bits stay as the constructor left them.
UnwritableFile::~UnwritableFile()
{
    if (immutable_)
        SetImmutable(path_, false);
    QFile::setPermissions(path_, QFile::permissions(path_) | QFileDevice::WriteOwner);
}

namespace {

// The process id in a run folder's name; 0 when the name is not a run folder's.
qint64 RunOfFolder(const QString& name)
{
    // Only a decimal id of one to ten digits with no leading zero matches, so toLongLong cannot
    // overflow; a value beyond pid_t, such as 9999999999, still yields 0.
    static const QRegularExpression kName(QStringLiteral("^vantrelle-test-([1-9][0-9]{0,9})$"));
    const QRegularExpressionMatch m = kName.match(name);
    const qint64 pid = m.hasMatch() ? m.captured(1).toLongLong() : 0;
    return pid <= std::numeric_limits<pid_t>::max() ? pid : 0;
}

// A process that may not be signalled runs too.
bool Running(qint64 pid)
{
    // Signal 0 tests for the process without sending anything; EPERM means it exists but may not
    // be signalled by this one.
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
}

// The run folders directly in a folder (not links named so), each with its process id.
std::vector<std::pair<QString, qint64>> RunFoldersIn(const QString& folder)
{
    // Links named like run folders are left out, so nothing reached through them is checked or
    // removed.
    std::vector<std::pair<QString, qint64>> runs;
    const QDir dir(folder);
    for (const QString& name :
         dir.entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks))
        if (const qint64 pid = RunOfFolder(name))
            runs.emplace_back(dir.filePath(name), pid);
    return runs;
}

// The run of the folder, or a run below it, still runs.
bool InUse(const QString& folder, qint64 pid)
{
    // A folder counts as in use while its own process or any nested run's process lives; nesting
    // arises because a child started by a test inherits the TMPDIR that points at its parent's run
    // folder.
    if (Running(pid))
        return true;
    const auto inside = RunFoldersIn(folder);
    return std::any_of(inside.begin(), inside.end(),
                       [](const auto& run) { return InUse(run.first, run.second); });
}

// Takes back, below path (links not followed), what keeps a file or folder
// from being removed: the immutable and append-only flags, a folder's
// missing write or search permission.
void MakeRemovable(const QString& path)
{
    // Works through lstat and O_NOFOLLOW so no link is followed; anything but a regular file or
    // folder is left alone, and failures are ignored because RemoveTree only tries removal again
    // afterwards.
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    if (::lstat(name.constData(), &st) != 0 || !(S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)))
        return;
    if (const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC); fd >= 0) {
        int flags = 0;
        // The flags are written back only when one of the two is set; clearing them needs
        // privilege, and a failed call shows up as the second removal failing.
        if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 && (flags & (FS_IMMUTABLE_FL | FS_APPEND_FL))) {
            flags &= ~(FS_IMMUTABLE_FL | FS_APPEND_FL);
            ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
        }
        ::close(fd);
    }
    if (!S_ISDIR(st.st_mode))
        return;
    ::chmod(name.constData(), 0700);
    for (const QString& entry :
         QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        MakeRemovable(path + QLatin1Char('/') + entry);
}

} // namespace

// The plain removal is tried first; only when it fails are flags and permissions taken back below
// the folder and removal tried once more, whose result is returned.
bool RemoveTree(const QString& folder)
{
    if (QDir(folder).removeRecursively())
        return true;
    MakeRemovable(folder);
    return QDir(folder).removeRecursively();
}

// Returns how many run folders went; those still in use or that could not be removed stay and are
// tried again on the next call, which TestMain makes after every test.
int RemoveFoldersOfEndedRuns(const QString& folder)
{
    int removed = 0;
    for (const auto& [path, pid] : RunFoldersIn(folder))
        if (!InUse(path, pid) && RemoveTree(path))
            ++removed;
    return removed;
}

RunFolder::RunFolder()
{
    // QDir::tempPath follows TMPDIR, so in a child started by another test run the base is that
    // run's folder; the earlier TMPDIR is saved for the destructor to restore.
    const QString base = QDir::tempPath();
    hadTmpdir_ = qEnvironmentVariableIsSet("TMPDIR");
    tmpdirBefore_ = qgetenv("TMPDIR");
    // The sweep is skipped when the base is itself a run folder, leaving the run that owns it to
    // clear what is inside.
    if (!RunOfFolder(QFileInfo(base).fileName()))
        RemoveFoldersOfEndedRuns(base);
    const QString path = base + QStringLiteral("/vantrelle-test-") + QString::number(::getpid());
    // Under this process's id only an ended run's folder can be there.
    if (const QFileInfo there(path); there.isDir() && !there.isSymLink())
        RemoveTree(path);
    // Open to other users as far as the temporary folder is: a test that
    // acts as another user reaches the files it names in it.
    if (::mkdir(QFile::encodeName(path).constData(), 0755) != 0) {
        // On this path path_ stays empty and TMPDIR is untouched, so the destructor does nothing
        // and the run uses the ordinary temporary folder.
        fprintf(stderr, "cannot make the run's temporary folder %s: %s\n", qPrintable(path), strerror(errno));
        return;
    }
    ::chmod(QFile::encodeName(path).constData(), 0755);
    // Kept and published only once the folder exists with its final mode; the chmod above gives
    // back bits the umask may have taken from mkdir's 0755. From here on temporary files of this
    // process and its children land in it.
    path_ = path;
    qputenv("TMPDIR", QFile::encodeName(path_));
}

// Restores TMPDIR exactly, unsetting it when it was unset before, and then removes the folder with
// everything still in it.
RunFolder::~RunFolder()
{
    if (path_.isEmpty())
        return;
    if (hadTmpdir_)
        qputenv("TMPDIR", tmpdirBefore_);
    else
        qunsetenv("TMPDIR");
    RemoveTree(path_);
}

// The built resource tree is copied into the object's own folder so tests may change files freely;
// BuildSysPath points the program's global paths at the copy, and the destructor resets them with
// an empty root.
TempApp::TempApp()
{
    CopyTree(QStringLiteral(VT_BUILD_SYSRES), dir_.path() + QStringLiteral("/SysRes"));
    BuildSysPath(dir_.path());
}

TempApp::~TempApp() { BuildSysPath(QString()); }

// Runs this test program again as a child on the offscreen platform with a screen layout from a
// JSON file and one extra environment variable, running only the tests the filter selects. The
// JSON file's folder goes when this returns, after the child has finished or timed out; finished
// tells which.
ChildRun RunOnMonitors(const std::vector<OffscreenMonitor>& monitors, const char* envName,
                       const QString& envValue, const QString& filter, int timeoutMs)
{
    ChildRun run;
    QTemporaryDir dir;
    const QString config = dir.filePath(QStringLiteral("screens.json"));
    QStringList screens;
    // Each monitor becomes one object: name A at 1920,0 sized 1280 by 1024 gives
    // {"name":"A","x":1920,"y":0,"width":1280,"height":1024,"logicalDpi":96}.
    for (const OffscreenMonitor& m : monitors)
        screens << QStringLiteral(R"({"name":"%1","x":%2,"y":%3,"width":%4,"height":%5,"logicalDpi":96})")
                       .arg(QLatin1String(m.name))
                       .arg(m.rect.x())
                       .arg(m.rect.y())
                       .arg(m.rect.width())
                       .arg(m.rect.height());
    QFile f(config);
    if (!f.open(QIODevice::WriteOnly) ||
        f.write(QStringLiteral(R"({"screens":[%1]})").arg(screens.join(QLatin1Char(','))).toUtf8()) < 0) {
        run.output = QStringLiteral("cannot write ") + config;
        return run;
    }
    f.close();
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // configfile hands the layout to the offscreen platform and replaces whatever platform this
    // process was given.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen:configfile=") + config);
    env.insert(QString::fromLatin1(envName), envValue);
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + filter});
    run.finished = child.waitForFinished(timeoutMs);
    run.normalExit = child.exitStatus() == QProcess::NormalExit;
    run.exitCode = child.exitCode();
    run.output = QString::fromLocal8Bit(child.readAll());
    return run;
}

// Saves the whole primary screen into the folder named by VT_SHOTS, or a fixed default, after a
// short wait that processes events; returns false without a screen or when saving fails.
bool SaveScreenShot(const QString& name)
{
    QString folder = qEnvironmentVariable("VT_SHOTS");
    if (folder.isEmpty())
        folder = QStringLiteral("/work/shots");
    QDir().mkpath(folder);
    QTest::qWait(300); // let the windows paint
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen && screen->grabWindow(0).save(folder + QLatin1Char('/') + name);
}

// Each entry is a label and the statements ChangeSchema runs; the ones updating sqlite_master edit
// stored definitions directly, which works only with writable_schema on, so a definition changes
// while the stored pages do not.
const std::vector<SchemaChange>& MeetingSchemaChanges()
{
    // Built once and kept for the process; the last entry replaces T_ZX with a row of root page 0
    // whose virtual-table definition has a comment in place of the space after CREATE.
    static const std::vector<SchemaChange> changes = {
        // The next named vote would replace every answer of the delegate.
        {"T_AJ redefined with a replacing key",
         {"Drop Table T_AJ",
          "Create Table T_AJ (ya_id INTEGER DEFAULT 0, ry_id INTEGER PRIMARY KEY ON CONFLICT REPLACE, "
          "aj_key TEXT DEFAULT '', aj_time VARCHAR(30) DEFAULT '')",
          "Create Index T_AJ_ya_id On T_AJ(ya_id)"}},
        // Only the words of the definition tell this one: SQLite reports no conflict clause.
        {"conflict clause on the delegates' key",
         {"Update sqlite_master Set sql=replace(sql, 'PRIMARY KEY AUTOINCREMENT', "
          "'PRIMARY KEY ON CONFLICT REPLACE AUTOINCREMENT') Where name='T_RY'"}},
        {"changed column default",
         {"Update sqlite_master Set sql=replace(sql, 'DEFAULT ''1,1''', 'DEFAULT ''0,0''') Where "
          "name='T_RY'"}},
        {"index made unique",
         {"Drop Index T_AJ_ya_id", "Create Unique Index T_AJ_ya_id On T_AJ(ya_id, ry_id)"}},
        {"disguised virtual table",
         {"Drop Table T_ZX",
          "Insert Into sqlite_master(type, name, tbl_name, rootpage, sql) "
          "Values('table', 'T_ZX', 'T_ZX', 0, 'CREATE/**/VIRTUAL TABLE T_ZX USING fts5(zx_par)')"}},
    };
    return changes;
}

// The system database's counterparts; here the column-default change recreates T_YF outright
// instead of editing its stored text.
const std::vector<SchemaChange>& SystemSchemaChanges()
{
    static const std::vector<SchemaChange> changes = {
        // An operator added under a taken name would silently replace that operator.
        {"T_YF redefined with a replacing name",
         {"Drop Table T_YF",
          "Create Table T_YF (yf_name VARCHAR(50) NOT NULL COLLATE NOCASE UNIQUE ON CONFLICT REPLACE, "
          "yf_pwd VARCHAR(128) DEFAULT '', yf_level INTEGER DEFAULT 1, yf_forbid INTEGER DEFAULT 0)"}},
        // Every new operator would be an administrator.
        {"changed column default",
         {"Drop Table T_YF", "Create Table T_YF (yf_name VARCHAR(50) NOT NULL COLLATE NOCASE UNIQUE, yf_pwd "
                             "VARCHAR(128) DEFAULT '', "
                             "yf_level INTEGER DEFAULT 3, yf_forbid INTEGER DEFAULT 0)"}},
        {"disguised virtual table",
         {"Drop Table T_ZX",
          "Insert Into sqlite_master(type, name, tbl_name, rootpage, sql) "
          "Values('table', 'T_ZX', 'T_ZX', 0, 'CREATE/**/VIRTUAL TABLE T_ZX USING fts5(zx_par)')"}},
    };
    return changes;
}

// Applies a change and proves it took by comparing a dump of sqlite_master before and after; why
// gets the first error, or a note when the dump is unchanged. A failing statement returns at once,
// with the statements before it already applied, as no transaction is begun here.
bool ChangeSchema(const QString& file, const SchemaChange& change, QString* why)
{
    const auto fail = [why](const QString& text) {
        if (why)
            *why = text;
        return false;
    };
    const auto schemaText = [](SqliteDb& db) {
        QString all;
        SqlStatement st =
            db.prepare(QStringLiteral("Select type, name, rootpage, sql From sqlite_master Order By name"));
        while (st.next())
            all += st.text(0) + st.text(1) + st.text(2) + st.text(3) + QLatin1Char('\n');
        return all;
    };
    SqliteDb db;
    if (!db.open(file, SqliteDb::Mode::System))
        return fail(db.error());
    const QString before = schemaText(db);
    if (db.execute(QStringLiteral("PRAGMA writable_schema=ON")) < 0)
        return fail(db.error());
    for (const char* sql : change.sql)
        if (db.execute(QString::fromUtf8(sql)) < 0)
            return fail(QString::fromUtf8(sql) + QStringLiteral(": ") + db.error());
    if (schemaText(db) == before)
        return fail(QStringLiteral("the schema did not change"));
    // A failed close is reported like any other failure; after a good close the || yields true
    // without calling fail.
    return db.close() || fail(db.error());
}

namespace {

// The statements that give each of two tables the other's root page.
std::vector<const char*> Swap(std::vector<const char*> rowsFirst, const char* a, const char* b)
{
    // The built texts are kept in a static deque, whose elements stay in place as more are added,
    // so the pointers handed out stay valid for the whole process; SchemaChange lists hold only
    // const char*.
    static std::deque<QByteArray> texts; // the statements live as long as the lists
    const auto keep = [](const QString& q) {
        texts.push_back(q.toUtf8());
        return texts.back().constData();
    };
    // Root pages are copied into a temporary table first, so the second update reads the first
    // table's old root page and not the one just written: T_HY at 2 and T_ZX at 5 end as T_HY 5
    // and T_ZX 2.
    rowsFirst.push_back("Create Temp Table roots As Select name, rootpage From main.sqlite_master");
    const QString update = QStringLiteral(
        "Update main.sqlite_master Set rootpage=(Select rootpage From roots Where name='%1') Where name='%2'");
    rowsFirst.push_back(keep(update.arg(QLatin1String(b), QLatin1String(a))));
    rowsFirst.push_back(keep(update.arg(QLatin1String(a), QLatin1String(b))));
    return rowsFirst;
}

} // namespace

const std::vector<SchemaChange>& MeetingStorageSwaps()
{
    // Built once; the second entry first inserts a delegate and a seat-map row, so each of the two
    // tables has a row for the other to show after the swap.
    static const std::vector<SchemaChange> swaps = {
        // The meeting row goes where the seat map is read, the map where the meeting is.
        {"meeting parameters and seat map swapped", Swap({}, "T_HY", "T_ZX")},
        // The seat map reads as empty; the delegates are one without a name or seat.
        {"delegates and seat map swapped",
         Swap({"Insert Into T_RY(ry_name, ry_seat) Values('张三', 1)",
               "Insert Into T_ZX(zx_par) Values('1,1,1/1,1,1,0,1,1,1,0,/')"},
              "T_RY", "T_ZX")},
    };
    return swaps;
}

const std::vector<SchemaChange>& SystemStorageSwaps()
{
    static const std::vector<SchemaChange> swaps = {
        {"templates and seat map swapped", Swap({}, "T_MB", "T_ZX")},
    };
    return swaps;
}

namespace {

// A plain connection, as another program has it; runs each statement.
bool RunOn(sqlite3* db, const QStringList& sql, QString* why)
{
    // Stops at the first failing statement and leaves any open transaction to the caller; each
    // caller then closes the connection, which rolls it back.
    for (const QString& q : sql) {
        if (sqlite3_exec(db, q.toUtf8().constData(), nullptr, nullptr, nullptr) != SQLITE_OK) {
            if (why)
                *why = q + QStringLiteral(": ") + QString::fromUtf8(sqlite3_errmsg(db));
            return false;
        }
    }
    return true;
}

// Opens read-write without create, so a missing file fails; on failure the handle SQLite may still
// have allocated is closed and its error text kept.
sqlite3* OpenPlain(const QString& file, QString* why)
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        if (why)
            *why = QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_close_v2(db);
        return nullptr;
    }
    return db;
}

} // namespace

// Each row comes back as its cells joined by '|', so cells 7 and ab give "7|ab"; a file that
// cannot be opened yields one marker row instead.
QStringList Rows(const QString& file, const QString& sql)
{
    SqliteDb db;
    QStringList out;
    if (!db.open(file, SqliteDb::Mode::Meeting))
        return {QStringLiteral("<cannot open>")};
    SqlStatement st = db.prepare(sql);
    while (st.next()) {
        QStringList cells;
        for (int c = 0; c < st.columnCount(); ++c)
            cells << st.text(c);
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

// Copies a database and its write-ahead log, without the shared-memory index, as a killed process
// leaves them; stale siblings at the destination go first so none joins this copy. Returns an
// empty string when either copy fails, so the log must exist.
QString CopyAsAKillLeavesIt(const QString& file, const QString& folder)
{
    QDir().mkpath(folder);
    const QString to = QDir(folder).filePath(QFileInfo(file).fileName());
    for (const char* suffix : {"", "-wal", "-shm", "-journal"})
        QFile::remove(to + QLatin1String(suffix));
    for (const char* suffix : {"", "-wal"})
        if (!QFile::copy(file + QLatin1String(suffix), to + QLatin1String(suffix)))
            return QString();
    return to;
}

// setfsuid and setfsgid return the previous ids, which the destructor restores; as they report no
// error, success is checked with setfsuid(-1), which changes nothing and returns the current id.
// The id 65534 applies to file access only.
AsAnotherUser::AsAnotherUser() : uid_(::setfsuid(65534)), gid_(::setfsgid(65534))
{
    ok_ = ::setfsuid(-1) == 65534;
}

AsAnotherUser::~AsAnotherUser()
{
    ::setfsgid(gid_);
    ::setfsuid(uid_);
}

// SIGXFSZ is ignored while the limit holds, so a write past it fails with an error instead of
// ending the test process; ok_ is true only when the old limit was read and the new soft limit
// set. The hard limit is kept, so asking above it fails.
FileSizeLimit::FileSizeLimit(rlim_t bytes)
{
    signal_ = std::signal(SIGXFSZ, SIG_IGN);
    ok_ = getrlimit(RLIMIT_FSIZE, &was_) == 0;
    rlimit small = was_;
    small.rlim_cur = bytes;
    ok_ = ok_ && setrlimit(RLIMIT_FSIZE, &small) == 0;
}

// The limit is restored before the signal, so no write between the two steps can be stopped by it.
FileSizeLimit::~FileSizeLimit()
{
    setrlimit(RLIMIT_FSIZE, &was_);
    std::signal(SIGXFSZ, signal_);
}

// A second connection opens the file and begins a transaction that lasts until the returned object
// ends it or is destroyed; the program's connection gAdoConn is set to give up at once on a busy
// database instead of waiting. Failures are recorded as non-fatal, so the object is returned
// either way.
std::unique_ptr<SqliteDb> HoldWriteLock(const QString& file)
{
    auto other = std::make_unique<SqliteDb>();
    EXPECT_TRUE(other->open(file, SqliteDb::Mode::Meeting));
    EXPECT_TRUE(other->begin());
    EXPECT_TRUE(gAdoConn && gAdoConn->execute("PRAGMA busy_timeout=0") >= 0);
    return other;
}

// Shared by the test thread and the locking thread, every field guarded by m: ready marks the
// finished lock attempt, held whether the lock is taken and not yet released, releaseAt when to
// commit once set.
struct LockFromAnotherThread::State {
    std::mutex m;
    std::condition_variable cv;
    bool ready = false;
    bool held = false;
    std::optional<std::chrono::steady_clock::time_point> releaseAt;
    std::thread thread;
};

// Returns only after the thread has tried BEGIN IMMEDIATE, so held() answers at once; the thread
// gets its own copy of the encoded name.
LockFromAnotherThread::LockFromAnotherThread(const QString& file) : state_(std::make_unique<State>())
{
    State* st = state_.get();
    const QByteArray name = QFile::encodeName(file);
    st->thread = std::thread([st, name] {
        sqlite3* db = nullptr;
        bool held = sqlite3_open_v2(name.constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
                    sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
        std::unique_lock lock(st->m);
        st->ready = true;
        st->held = held;
        st->cv.notify_all();
        if (held) {
            // With the lock taken the thread waits for a release time, then for that time to pass;
            // wait_until sits in a loop because a wait can wake early and releaseAfter may move
            // the time.
            st->cv.wait(lock, [st] { return st->releaseAt.has_value(); });
            while (std::chrono::steady_clock::now() < *st->releaseAt)
                st->cv.wait_until(lock, *st->releaseAt);
            sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
            st->held = false;
        }
        lock.unlock();
        // Closed outside the mutex; when opening failed db may be null or a failed handle, and
        // sqlite3_close_v2 takes both.
        sqlite3_close_v2(db);
    });
    std::unique_lock lock(st->m);
    st->cv.wait(lock, [st] { return st->ready; });
}

// Moves the release to now unless it is already due, so destruction never waits for a later
// releaseAfter time, then joins the thread, which commits first.
LockFromAnotherThread::~LockFromAnotherThread()
{
    {
        std::lock_guard lock(state_->m);
        if (!state_->releaseAt || *state_->releaseAt > std::chrono::steady_clock::now())
            state_->releaseAt = std::chrono::steady_clock::now();
        state_->cv.notify_all();
    }
    state_->thread.join();
}

bool LockFromAnotherThread::held() const
{
    std::lock_guard lock(state_->m);
    return state_->held;
}

// May be called again to move the release earlier or later; the thread checks the new time on each
// notify.
void LockFromAnotherThread::releaseAfter(int ms)
{
    std::lock_guard lock(state_->m);
    state_->releaseAt = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    state_->cv.notify_all();
}

namespace {
// Microseconds slept on the measured thread, that thread, and the sleep function that was
// replaced; a second meter made while one is installed finds MeteredSleep already in place and
// does nothing.
std::atomic<int64_t> gLockWaitUs{0};
std::atomic<std::thread::id> gLockWaitThread;
int (*gSleepBefore)(sqlite3_vfs*, int) = nullptr;

// SQLite's busy handler sleeps through the file layer's xSleep, so the sum measures time spent
// waiting for locks; sleeps on other threads pass through unmeasured.
int MeteredSleep(sqlite3_vfs* vfs, int us)
{
    if (std::this_thread::get_id() == gLockWaitThread.load())
        gLockWaitUs += us;
    return gSleepBefore(vfs, us);
}
} // namespace

// Does nothing when no file layer or sleep function is found or a meter is already installed,
// leaving vfs_ null so the destructor restores nothing.
LockWaitMeter::LockWaitMeter()
{
    // The program's own file layer once it has opened a database, else the system's.
    sqlite3_vfs* vfs = sqlite3_vfs_find("vantrelle");
    if (!vfs)
        vfs = sqlite3_vfs_find(nullptr);
    if (!vfs || !vfs->xSleep || vfs->xSleep == MeteredSleep)
        return;
    gLockWaitThread = std::this_thread::get_id();
    gLockWaitUs = 0;
    gSleepBefore = vfs->xSleep;
    vfs->xSleep = MeteredSleep;
    vfs_ = vfs;
}

LockWaitMeter::~LockWaitMeter()
{
    if (vfs_)
        vfs_->xSleep = gSleepBefore;
}

// Returns the wait since the last call in whole milliseconds and resets the count: 2500
// microseconds give 2, the other 500 are dropped.
int LockWaitMeter::takeMs()
{
    return int(gLockWaitUs.exchange(0) / 1000);
}

// Inserts count rows in one transaction over a plain connection, binding n to parameter 1 from
// first to first + count - 1: first 1 and count 3 run the statement for 1, 2 and 3. Any failure
// leaves the file unchanged, as closing rolls back; why keeps the first error.
bool AddNumberedRows(const QString& file, const QString& insertSql, int first, int count, QString* why)
{
    sqlite3* db = OpenPlain(file, why);
    if (!db)
        return false;
    sqlite3_stmt* st = nullptr;
    bool ok = RunOn(db, {QStringLiteral("BEGIN")}, why) &&
              sqlite3_prepare_v2(db, insertSql.toUtf8().constData(), -1, &st, nullptr) == SQLITE_OK;
    for (int n = first; ok && n < first + count; ++n) {
        ok = sqlite3_reset(st) == SQLITE_OK && sqlite3_bind_int(st, 1, n) == SQLITE_OK &&
             sqlite3_step(st) == SQLITE_DONE;
    }
    if (!ok && why && why->isEmpty())
        *why = insertSql + QStringLiteral(": ") + QString::fromUtf8(sqlite3_errmsg(db));
    sqlite3_finalize(st);
    ok = ok && RunOn(db, {QStringLiteral("COMMIT")}, why);
    sqlite3_close_v2(db); // an open transaction rolls back
    return ok;
}

// Delegate n gets ry_no n and, while n fits in 32767, ry_seat and ry_ic n too, else 0; 40000
// delegates leave the last 7233 with 0 in both.
bool FillDelegates(const QString& file, int count, QString* why)
{
    return AddNumberedRows(file,
                           QStringLiteral("Insert Into T_RY(ry_no, ry_seat, ry_ic, ry_function) Values("
                                          "?1, iif(?1 <= 32767, ?1, 0), iif(?1 <= 32767, ?1, 0), '1,1')"),
                           1, count, why);
}

// Replaces the seat map with one row built in SQL: a head with the seat count capped at 32767,
// then 32768 records, numbered ones for n up to seats and a fixed record for the rest. With seats
// 2 the head is '2,16384,2', followed by two numbered records and 32766 fixed ones.
bool FillSeatMap(const QString& file, int seats, QString* why)
{
    sqlite3* db = OpenPlain(file, why);
    if (!db)
        return false;
    const bool ok =
        RunOn(db,
              {QStringLiteral("BEGIN"), QStringLiteral("Delete From T_ZX"),
               QStringLiteral("Insert Into T_ZX(zx_par) Select '2,16384,' || min(%1, 32767) || group_concat(c, '') "
                              "From (With Recursive k(n) As (Select 1 Union All Select n + 1 From k Where n < 32768) "
                              "Select iif(n <= %1, '/1,1,0,0,' || min(n, 32767) || ',0,' || min(n, 32767) || ',0,', "
                              "'/1,1,0,1,0,0,0,0,') As c From k Order By n)")
                   .arg(seats),
               QStringLiteral("COMMIT")},
              why);
    sqlite3_close_v2(db); // an open transaction rolls back
    return ok;
}

// Switches the file to write-ahead logging and commits sql into the log without folding it into
// the file, leaving a -wal file beside it; fails with a note when the log is empty afterwards.
bool LeaveWriteAheadLog(const QString& file, const QStringList& sql, QString* why)
{
    sqlite3* db = OpenPlain(file, why);
    if (!db)
        return false;
    // The log stays as the crash left it: closing folds nothing into the file.
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    const bool ok = RunOn(db, {QStringLiteral("PRAGMA journal_mode=WAL"), QStringLiteral("BEGIN")}, why) &&
                    RunOn(db, sql, why) && RunOn(db, {QStringLiteral("COMMIT")}, why);
    sqlite3_close_v2(db);
    if (ok && QFileInfo(file + QStringLiteral("-wal")).size() == 0) {
        if (why)
            *why = QStringLiteral("no log was left");
        return false;
    }
    return ok;
}

// Copies the file and, when present, its log with the cp program; each destination is removed
// first, a missing source is skipped rather than failing, and -- stops names that start with a
// dash being read as options.
bool CopyAsAKillLeaves(const QString& file, const QString& to)
{
    for (const QString& suffix : {QString(), QStringLiteral("-wal")}) {
        QFile::remove(to + suffix);
        if (!QFileInfo::exists(file + suffix))
            continue;
        if (QProcess::execute(QStringLiteral("cp"), {QStringLiteral("--"), file + suffix, to + suffix}) != 0)
            return false;
    }
    return true;
}

// Leaves the file as a crash in mid-transaction would: with rollback journaling and a one-page
// cache the statements push changed pages into the file while the journal holds the originals.
// Both are copied at that moment, the transaction is rolled back and closed, and the copies then
// take the place of file and journal.
bool LeaveHotJournal(const QString& file, const QStringList& sql, QString* why)
{
    sqlite3* db = OpenPlain(file, why);
    if (!db)
        return false;
    // A cache of one page writes the change into the file as it goes.
    bool ok = RunOn(db,
                    {QStringLiteral("PRAGMA journal_mode=DELETE"), QStringLiteral("PRAGMA cache_size=1"),
                     QStringLiteral("BEGIN IMMEDIATE")},
                    why) &&
              RunOn(db, sql, why);
    // What the disk holds at that moment is what the crash leaves.
    const QString crashed = file + QStringLiteral(".crashed");
    const QString journal = file + QStringLiteral("-journal");
    QFile::remove(crashed);
    QFile::remove(crashed + QStringLiteral("-journal"));
    // An empty or missing journal means no page reached the file, so the function fails with its
    // note.
    ok = ok && QFileInfo(journal).size() > 0 && QFile::copy(file, crashed) &&
         QFile::copy(journal, crashed + QStringLiteral("-journal"));
    // The rollback restores the live file and removes its journal, so the renames below put the
    // crashed pair in a clean place.
    RunOn(db, {QStringLiteral("ROLLBACK")}, nullptr);
    sqlite3_close_v2(db);
    ok = ok && QFile::remove(file) && QFile::rename(crashed, file) &&
         QFile::rename(crashed + QStringLiteral("-journal"), journal);
    if (!ok && why && why->isEmpty())
        *why = QStringLiteral("no journal was left");
    return ok;
}

// Writes a rollback journal beside file that holds no pages but names another file as its
// super-journal, so opening the file meets a journal pointing outside it.
bool LeaveSuperJournal(const QString& file, const QString& named, QString* why)
{
    const auto fail = [why](const char* text) {
        if (why)
            *why = QString::fromUtf8(text);
        return false;
    };
    QFile db(file);
    if (!db.open(QIODevice::ReadOnly))
        return fail("cannot read the database");
    const QByteArray head = db.read(100);
    if (head.size() < 100)
        return fail("no database header");
    // The page size is two big-endian bytes at offset 16 of the header, with 1 standing for 65536,
    // which two bytes cannot hold; bytes 0x10 0x00 give 4096.
    uint32_t pageSize = (uint32_t(uint8_t(head[16])) << 8) | uint8_t(head[17]);
    if (pageSize == 1)
        pageSize = 65536;
    const auto be32 = [](QByteArray& out, uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8)
            out += char((v >> shift) & 0xff);
    };
    const QByteArray magic("\xd9\xd5\x05\xf9\x20\xa1\x63\xd7", 8);
    // The header: magic, no page records, a checksum seed, the database's
    // size in pages (kept, so nothing is cut off), sector and page size.
    QByteArray journal = magic;
    be32(journal, 0);
    be32(journal, 0x5eed);
    // A 40960-byte file with 4096-byte pages records 10 pages.
    be32(journal, uint32_t(db.size() / pageSize));
    be32(journal, 512);
    be32(journal, pageSize);
    // Filled to one 512-byte sector, the sector size written just before, so the record below
    // starts at byte 512.
    journal.append(512 - journal.size(), '\0');
    // The super-journal record: the lock page's number, the name, its length,
    // the sum of its bytes as SQLite adds them (plain chars) and the magic.
    const QByteArray name = QFile::encodeName(named);
    uint32_t sum = 0;
    // Bytes are added as char, so where char is signed a byte above 0x7F adds a negative amount;
    // the name "ab" sums to 97 + 98 = 195.
    for (const char c : name)
        sum += uint32_t(c);
    // With 4096-byte pages this is 262144 + 1 = 262145.
    be32(journal, 0x40000000u / pageSize + 1);
    journal += name;
    be32(journal, uint32_t(name.size()));
    be32(journal, sum);
    journal += magic;
    QFile out(file + QStringLiteral("-journal"));
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(journal) != journal.size())
        return fail("cannot write the journal");
    return true;
}

// The same file name in a fixed subfolder beside the file, so a journal can name a second database
// that looks like the first.
QString OtherFileOf(const QString& file)
{
    const QFileInfo fi(file);
    return fi.absolutePath() + QStringLiteral("/另一个文件夹/") + fi.fileName();
}

// The states of every file a refusal could touch, the database's and the other file's, for
// comparing before and after.
QStringList RefusedFileState(const QString& file)
{
    return DatabaseFiles(file) + DatabaseFiles(OtherFileOf(file));
}

QStringList DatabaseFiles(const QString& file)
{
    QStringList out;
    for (const char* suffix : {"", "-wal", "-journal", "-shm"}) {
        const QString f = file + QLatin1String(suffix);
        const QFileInfo fi(f);
        struct stat st {};
        QString state;
        if (::stat(QFile::encodeName(f).constData(), &st) == 0 && !S_ISREG(st.st_mode))
            state = QStringLiteral("<mode %1 %2>").arg(st.st_mode, 0, 8).arg(fi.symLinkTarget());
        else if (!fi.exists())
            state = QStringLiteral("<none>");
        else {
            QFile in(f);
            state = in.open(QIODevice::ReadOnly) ? QString::fromLatin1(in.readAll().toBase64())
                                                 : QStringLiteral("<unreadable>");
        }
        out << QLatin1String(suffix) + QLatin1Char('=') + state;
    }
    return out;
}

// mkfifo fails on a name that exists, so the file is removed first.
bool MakePipe(const QString& path, QString* why)
{
    QFile::remove(path);
    if (::mkfifo(QFile::encodeName(path).constData(), 0644) == 0)
        return true;
    if (why)
        *why = QStringLiteral("mkfifo failed");
    return false;
}

namespace {

// Replaces the file with a symbolic link to /dev/zero, so following it reads endless zero bytes.
bool MakeDeviceLink(const QString& path, QString* why)
{
    QFile::remove(path);
    if (QFile::link(QStringLiteral("/dev/zero"), path))
        return true;
    if (why)
        *why = QStringLiteral("symlink failed");
    return false;
}

// A sound database in the other file's place, a copy of the file as it is now.
bool MakeOtherFile(const QString& path, QString* why)
{
    const QString other = OtherFileOf(path);
    QDir().mkpath(QFileInfo(other).absolutePath());
    // The other file's own leftover logs and journals go first, so the copy stands alone.
    for (const char* suffix : {"", "-wal", "-journal", "-shm"})
        QFile::remove(other + QLatin1String(suffix));
    if (QFile::copy(path, other))
        return true;
    if (why)
        *why = QStringLiteral("cannot copy to ") + other;
    return false;
}

// The copy gives the journal a real database to name, and RefusedFileState records it as well.
bool JournalNamingOther(const QString& path, QString* why)
{
    return MakeOtherFile(path, why) && LeaveSuperJournal(path, OtherFileOf(path), why);
}

// Many rows of long texts: enough changed pages that the change spills into the file.
QStringList Padding(const char* table, const char* column)
{
    QStringList sql;
    // 120 rows of 400 bytes, about 48000 bytes, come to about a dozen 4096-byte pages, more than a
    // one-page cache can hold.
    for (int i = 0; i < 120; ++i)
        sql << QStringLiteral("Insert Into %1(%2) Values('%3')")
                   .arg(QLatin1String(table), QLatin1String(column), QString(400, QLatin1Char('x')));
    return sql;
}

// Each trigger deletes every row of one table on a common change, so a file carrying one loses
// rows whenever that change happens.
const char* const kMeetTrigger = "Create Trigger t_wipe After Update On T_YA Begin Delete From T_RY; End";
const char* const kSysTrigger = "Create Trigger t_op After Insert On T_MB Begin Delete From T_YF; End";

// Runs one statement on a plain connection and closes it; after a failed open the handle is null,
// and closing a null handle does nothing.
bool WithSql(const QString& path, const char* sql, QString* why)
{
    sqlite3* db = OpenPlain(path, why);
    const bool ok = db && RunOn(db, {QString::fromUtf8(sql)}, why);
    sqlite3_close_v2(db);
    return ok;
}

} // namespace

// Each kind gives a label, a text fragment the program's message must contain, and the function
// that leaves the file in that state; the journal kind carries a final true flag as well. Built
// once and kept for the process.
const std::vector<RefusedFile>& RefusedMeetingFiles()
{
    static const std::vector<RefusedFile> kinds = {
        {"write-ahead log beside a file with a trigger", "已损坏，无法打开。",
         [](const QString& p, QString* why) {
             // The trigger is committed into the file first, then an unrelated change is left in
             // the log, so the file carries the trigger whether the log is applied or not.
             return WithSql(p, kMeetTrigger, why) &&
                    LeaveWriteAheadLog(p, {QStringLiteral("Update T_HY Set hy_name='改过'")}, why);
         }},
        {"write-ahead log that brings a trigger", "已损坏，无法打开。",
         [](const QString& p, QString* why) {
             return LeaveWriteAheadLog(p, {QString::fromUtf8(kMeetTrigger)}, why);
         }},
        {"rollback journal that brings a trigger back", "已损坏，无法打开。",
         [](const QString& p, QString* why) {
             // The hot journal holds the pages from before the trigger was dropped, so rolling it
             // back brings the trigger back.
             return WithSql(p, kMeetTrigger, why) &&
                    LeaveHotJournal(p, QStringList{QStringLiteral("Drop Trigger t_wipe")} + Padding("T_RY", "ry_resume"),
                                    why);
         }},
        {"tables holding each other's rows", "已损坏，无法打开。",
         [](const QString& p, QString* why) { return ChangeSchema(p, MeetingStorageSwaps()[0], why); }},
        {"pipe", "是一个管道（FIFO），不是普通文件", MakePipe},
        {"link to a device", "是指向设备/dev/zero的链接，不是普通文件", MakeDeviceLink},
        {"rollback journal naming another meeting file for deletion", "无法打开：文件旁的日志", JournalNamingOther,
         true},
    };
    return kinds;
}

// The system database's counterparts, built once; its journal kinds pad T_MB rows instead of
// delegates.
const std::vector<RefusedFile>& RefusedSystemDatabases()
{
    static const std::vector<RefusedFile> kinds = {
        {"rollback journal beside a file with a trigger", "数据库文件已损坏",
         [](const QString& p, QString* why) {
             // The trigger is already in the file, and the journal holds only the padding change.
             return WithSql(p, kSysTrigger, why) && LeaveHotJournal(p, Padding("T_MB", "mb_showpar"), why);
         }},
        {"rollback journal that brings a trigger back", "数据库文件已损坏",
         [](const QString& p, QString* why) {
             return WithSql(p, kSysTrigger, why) &&
                    LeaveHotJournal(p, QStringList{QStringLiteral("Drop Trigger t_op")} + Padding("T_MB", "mb_showpar"),
                                    why);
         }},
        {"tables holding each other's rows", "数据库文件已损坏",
         [](const QString& p, QString* why) { return ChangeSchema(p, SystemStorageSwaps()[0], why); }},
        {"pipe", "是一个管道（FIFO），不是普通文件", MakePipe},
        {"link to a device", "是指向设备/dev/zero的链接，不是普通文件", MakeDeviceLink},
        {"rollback journal naming another file for deletion", "文件旁的日志", JournalNamingOther, true},
    };
    return kinds;
}

} // namespace vt::test
