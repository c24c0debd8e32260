#include "common/TestSupport.h"

#include "core/SysPar.h"
#include "data/SqliteDb.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QTest>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace vt::test {

BoxLog& Boxes()
{
    static BoxLog log;
    return log;
}

void InstallBoxRecorder()
{
    SetMsgBoxHandler([](const MsgBoxRequest& r) {
        Boxes().boxes.push_back(r);
        if (!Boxes().answers.empty()) {
            int a = Boxes().answers.front();
            Boxes().answers.pop_front();
            return a;
        }
        return DefaultAnswer(r.style);
    });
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
            QDir().mkpath(QFileInfo(dst).path());
            QFile::remove(dst);
            if (!QFile::copy(path, dst))
                return false;
            QFile::setPermissions(dst, QFile::permissions(dst) | QFileDevice::WriteOwner);
        }
    }
    return true;
}

QString NewMeetingFile(const QString& name)
{
    const QString path = gSysPath.MeetFile + name;
    QFile::remove(path);
    if (!QFile::copy(gSysPath.MeetVoteTemplate, path))
        return QString();
    QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::WriteOwner);
    return path;
}

bool DamageTablePage(const QString& file, const QString& table, int bytes)
{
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

bool Writable(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadWrite);
}
} // namespace

UnwritableFile::UnwritableFile(const QString& path) : path_(path)
{
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    if (Writable(path))
        immutable_ = SetImmutable(path, true);
    ok_ = !Writable(path);
}

UnwritableFile::~UnwritableFile()
{
    if (immutable_)
        SetImmutable(path_, false);
    QFile::setPermissions(path_, QFile::permissions(path_) | QFileDevice::WriteOwner);
}

TempApp::TempApp()
{
    CopyTree(QStringLiteral(VT_BUILD_SYSRES), dir_.path() + QStringLiteral("/SysRes"));
    BuildSysPath(dir_.path());
}

TempApp::~TempApp() { BuildSysPath(QString()); }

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

const std::vector<SchemaChange>& MeetingSchemaChanges()
{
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
    return db.close() || fail(db.error());
}

} // namespace vt::test
