#include "ShellFixture.h"
#include "core/ErrLogRepeats.h"
#include "core/IniFile.h"
#include "core/OpenMeetingRecord.h"
#include "core/mdlFile.h"
#include "core/mdlIniFile.h"
#include "core/widgets/CommonDialog.h"
#include "core/widgets/WidgetMsgBox.h"
#include "data/LastMeetingCheck.h"
#include "data/SqliteDb.h"
#include "data/mdlDbPrivate.h"
#include "data/mdlFlowPar.h"
#include "data/mdlVote.h"
#include "shell/frmAbout.h"
#include "shell/frmAbout1.h"
#include "shell/mdlMeetFile.h"

#include <QAction>
#include <QCryptographicHash>
#include <QUrl>
#include <QDateTime>
#include <QScopeGuard>
#include <QProcess>
#include <QTemporaryDir>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <deque>
#include <map>
#include <functional>
#include <memory>
#include <optional>
#include <sqlite3.h>
#include <unistd.h>

namespace vt::test {
namespace {

// The meeting-file commands and the About box driven through the main window.
class MainWindowMeetFiles : public ShellFixture {
protected:
    // The look carries the meeting of `last` (its file gone) on in a copy,
    // and the disk fills the moment the copy is the meeting, so that Vote.ini
    // cannot take the copy's name; the copy.
    static QString CarryOnAsVoteIniFills(const QString& last)
    {
        std::optional<FileSizeLimit> full;
        const auto title = gMeetFileWindow.flashMeetTitle;
        gMeetFileWindow.flashMeetTitle = [&] {
            if (sPath != last && !full)
                full.emplace(2048);
            if (title)
                title();
        };
        KeepMovedMeetingCopied();
        full.reset();
        gMeetFileWindow.flashMeetTitle = title;
        return sPath;
    }
    void SetUp() override
    {
        ShellFixture::SetUp();
        QDir().mkpath(gSysPath.MeetFile);
        previous_ = SetFileDialogHandler([this](const FileDialogRequest& r) {
            titles << r.title;
            if (answers.empty())
                return QStringList();
            const QString a = answers.front();
            answers.pop_front();
            return a.isEmpty() ? QStringList() : QStringList{a};
        });
        gResetProjectionItem = [this] { ++projectionResets; };
    }
    void TearDown() override
    {
        gResetProjectionItem = {};
        SetFileDialogHandler(previous_);
        if (frmAbout1::exists())
            delete frmAbout1::instance();
        if (frmAbout::exists())
            delete frmAbout::instance();
        gBrandMode = 1;
        gCurFlowIdx = 0;
        ShellFixture::TearDown();
    }

    frmMain* main() { return frmMain::instance(); }
    void trigger(const char* name) { main()->findChild<QAction*>(QString::fromUtf8(name))->trigger(); }
    bool meetingCommandsOn()
    {
        return main()->findChild<QToolButton*>(QStringLiteral("cmdMenu_0"))->isEnabled();
    }
    QString stored() const
    {
        return IniFile::read(gSysPath.VoteIni, QStringLiteral("syspar"), QStringLiteral("meetfile"));
    }
    static QString Scalar(const QString& file, const QString& sql)
    {
        SqliteDb db;
        if (!db.open(file, SqliteDb::Mode::Meeting))
            return QStringLiteral("<cannot open>");
        SqlStatement st = db.prepare(sql);
        return st.next() ? st.text(0) : QString();
    }

    std::deque<QString> answers;
    QStringList titles;
    int projectionResets = 0;
    FileDialogHandler previous_;
};

TEST_F(MainWindowMeetFiles, NewOpenAndSaveAsFromTheWindow)
{
    // Started without a meeting: only new and open are there.
    ASSERT_TRUE(main()->LoadAndShow());
    ASSERT_FALSE(meetingCommandsOn());
    Boxes().clear();

    // New, from the toolbar.
    const QString created = gSysPath.MeetFile + QStringLiteral("年会.QMF");
    answers = {gSysPath.MeetFile + QStringLiteral("年会")};
    trigger("FileNew");
    EXPECT_TRUE(Boxes().boxes.empty()) << BoxTexts().join('|').toStdString();
    EXPECT_EQ(titles.last(), QStringLiteral("新建会议文件"));
    EXPECT_EQ(main()->windowTitle(), AppTitle() + QStringLiteral(" -- 年会.QMF"));
    EXPECT_TRUE(meetingCommandsOn());
    EXPECT_EQ(Scalar(created, QStringLiteral("Select count(*) From T_RY")), QStringLiteral("80"));
    EXPECT_EQ(Scalar(created, QStringLiteral("Select hy_manproper From T_HY")), QStringLiteral("80"));
    EXPECT_EQ(stored(), QStringLiteral("年会.QMF"));

    // Save as, from the menu: the window now works on the copy.
    const QString copy = app_->root() + QStringLiteral("/年会副本.QMF");
    answers = {copy};
    trigger("mnuFileSaveAs");
    EXPECT_EQ(titles.last(), QStringLiteral("会议文件另存为"));
    EXPECT_EQ(main()->windowTitle(), AppTitle() + QStringLiteral(" -- 年会副本.QMF"));
    EXPECT_EQ(sPath, copy);
    EXPECT_EQ(stored(), copy);
    EXPECT_EQ(Scalar(copy, QStringLiteral("Select count(*) From T_RY")), QStringLiteral("80"));

    // Open, from the toolbar, with a running meeting's positions set.
    gCurFlowIdx = 3;
    gtFVYA.ya_id = 12;
    gsActionName = QStringLiteral("选举");
    projectionResets = 0;
    answers = {created};
    trigger("FileOpen");
    EXPECT_EQ(titles.last(), QStringLiteral("打开会议文件"));
    EXPECT_EQ(main()->windowTitle(), AppTitle() + QStringLiteral(" -- 年会.QMF"));
    EXPECT_EQ(gCurFlowIdx, 0);
    EXPECT_EQ(gtFVYA.ya_id, 0);
    EXPECT_TRUE(gsActionName.isEmpty());
    EXPECT_EQ(projectionResets, 1);

    // A cancelled open dialog changes nothing, not even the commands.
    answers.clear();
    trigger("mnuFileOpen");
    EXPECT_EQ(sPath, created);
    EXPECT_TRUE(meetingCommandsOn());
    EXPECT_EQ(main()->windowTitle(), AppTitle() + QStringLiteral(" -- 年会.QMF"));
    EXPECT_TRUE(Boxes().boxes.empty()) << BoxTexts().join('|').toStdString();
}

// Partial copies that saves killed midway left in the meeting folder and in
// the last meeting's own folder under the program's mark are gone after the
// next start, each file said in the log; the unmarked partial names of
// earlier versions stay, and the log says what they may be.
TEST_F(MainWindowMeetFiles, StartRemovesStalePartialFilesOfKilledSaves)
{
    const QString elsewhere = app_->root() + QStringLiteral("/别处/");
    QDir().mkpath(elsewhere);
    const QString last = NewMeetingFile(QStringLiteral("上次.QMF"));
    ASSERT_TRUE(QFile::rename(last, elsewhere + QStringLiteral("上次.QMF")));
    gSysPar.meetfile = elsewhere + QStringLiteral("上次.QMF");
    const QString made = SaveLeftoverName(gSysPath.MeetFile + QStringLiteral("新.QMF"), QStringLiteral("k3Jd9a"), 8);
    const QString copy = SaveLeftoverName(elsewhere + QStringLiteral("副本.QMF"), QStringLiteral("Ab12Cd"), 8);
    const QStringList stale = {made, made + "-wal", copy, copy + "-journal"};
    const QStringList earlier = {gSysPath.MeetFile + QStringLiteral(".新.QMF.k3Jd9a.vtpart"),
                                 elsewhere + QStringLiteral(".副本.QMF.vtpart"),
                                 elsewhere + QStringLiteral(".副本.QMF.vtpart-journal")};
    for (const QString& f : stale + earlier) {
        QFile out(f);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("partial");
    }

    ASSERT_TRUE(main()->LoadAndShow());

    EXPECT_EQ(sPath, elsewhere + QStringLiteral("上次.QMF"));
    for (const QString& f : stale)
        EXPECT_FALSE(QFileInfo::exists(f)) << f.toStdString();
    for (const QString& f : earlier)
        EXPECT_TRUE(QFileInfo::exists(f)) << f.toStdString();
    QFile log(gSysPath.ErrLog);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString logged = QString::fromUtf8(log.readAll());
    const auto folderOf = [](const QString& f) { return QDir::toNativeSeparators(QFileInfo(f).absolutePath()); };
    for (const QString& f : stale)
        EXPECT_TRUE(logged.contains(
            QStringLiteral("正在删除 %1 中上次保存 %2 时中断留下的 %3")
                .arg(folderOf(f), f.startsWith(made) ? "新.QMF" : "副本.QMF", QFileInfo(f).fileName())))
            << f.toStdString() << "\n"
            << logged.toStdString();
    EXPECT_TRUE(logged.contains(QStringLiteral("%1 中的 .副本.QMF.vtpart、.副本.QMF.vtpart-journal 像是本程序的旧版本")
                                    .arg(folderOf(earlier[1]))))
        << logged.toStdString();
    EXPECT_TRUE(logged.contains(QStringLiteral("%1 中的 .新.QMF.k3Jd9a.vtpart 像是本程序的旧版本")
                                    .arg(folderOf(earlier[0]))))
        << logged.toStdString();
}

// 另存 killed after its copy was complete, with the meeting's own file
// deleted before: the copy under its marked name holds the meeting alone.
// The next start keeps such a copy wherever it sweeps (the meeting folder,
// the last meeting's own folder, the temporary folder) as
// "<stem>.保留-<time>.QMF" beside the file it was for, and says so; each
// opens with all it held.
TEST_F(MainWindowMeetFiles, StartKeepsTheWholeCopiesOfKilledSaves)
{
    const QString elsewhere = app_->root() + QStringLiteral("/别处/");
    QDir().mkpath(elsewhere);
    QDir().mkpath(gSysPath.Temp);
    const QString last = elsewhere + QStringLiteral("上次.QMF");
    ASSERT_TRUE(QFile::rename(NewMeetingFile(QStringLiteral("上次.QMF")), last));
    const struct {
        QString leftover, pattern;
    } copies[] = {
        {SaveLeftoverName(elsewhere + QStringLiteral("救援副本.QMF"), QStringLiteral("qiRjY0"), 8),
         elsewhere + QStringLiteral("救援副本.保留-??????????????.QMF")},
        {SaveLeftoverName(gSysPath.MeetFile + QStringLiteral("另存.QMF"), QStringLiteral("Zz9Yy8"), 8),
         gSysPath.MeetFile + QStringLiteral("另存.保留-??????????????.QMF")},
        {SaveLeftoverName(gSysPath.Temp + QStringLiteral("临时.QMF"), QStringLiteral("Tm9Pq1"), 8),
         gSysPath.Temp + QStringLiteral("临时.保留-??????????????.QMF")},
    };
    {
        SqliteDb db;
        ASSERT_TRUE(db.open(last, SqliteDb::Mode::Meeting));
        ASSERT_EQ(db.execute(QStringLiteral("Update T_HY Set hy_name='年会'")), 1);
        for (int i = 0; i < 50; ++i)
            ASSERT_EQ(db.execute(QStringLiteral("Insert Into T_RY(ry_name) Values('代表')")), 1);
        for (const auto& c : copies) {
            const QString whole = app_->root() + QStringLiteral("/whole.QMF");
            ASSERT_TRUE(db.backupTo(whole)) << db.error().toStdString();
            ASSERT_TRUE(QFile::rename(whole, c.leftover));
        }
    }
    ASSERT_TRUE(QFile::remove(last));
    gSysPar.meetfile = last;

    ASSERT_TRUE(main()->LoadAndShow());

    FlushLog();
    QFile log(gSysPath.ErrLog);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString logged = QString::fromUtf8(log.readAll());
    for (const auto& c : copies) {
        SCOPED_TRACE(c.pattern.toStdString());
        EXPECT_FALSE(QFileInfo::exists(c.leftover));
        const QFileInfo pattern(c.pattern);
        const QStringList kept = QDir(pattern.path()).entryList({pattern.fileName()}, QDir::Files);
        ASSERT_EQ(kept.size(), 1)
            << QDir(pattern.path()).entryList(QDir::Files | QDir::Hidden).join(' ').toStdString();
        EXPECT_TRUE(logged.contains(
            QStringLiteral("时中断留下的 %1 是完好的数据库，可能存有别处没有的内容，未删除，已另存为 %2")
                .arg(QFileInfo(c.leftover).fileName(), kept[0])))
            << logged.toStdString();
        EXPECT_EQ(Scalar(pattern.path() + QLatin1Char('/') + kept[0],
                         QStringLiteral("Select count(*) || hy_name From T_RY, T_HY Where ry_name='代表'")),
                  QStringLiteral("50年会"));
    }
}

// The last meeting lying in the meeting folder, that folder is looked at once:
// what it holds is said once.
TEST_F(MainWindowMeetFiles, StartSaysWhatTheMeetingFolderHoldsOnce)
{
    gSysPar.meetfile = NewMeetingFile(QStringLiteral("上次.QMF"));
    const QString earlier = gSysPath.MeetFile + QStringLiteral(".新.QMF.vtpart");
    QFile out(earlier);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("partial");
    out.close();

    ASSERT_TRUE(main()->LoadAndShow());

    FlushLog();
    QFile log(gSysPath.ErrLog);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString logged = QString::fromUtf8(log.readAll());
    EXPECT_EQ(logged.count(QStringLiteral("中的 .新.QMF.vtpart 像是本程序的旧版本")), 1) << logged.toStdString();
    EXPECT_FALSE(logged.contains(QStringLiteral("又重复了"))) << logged.toStdString();
    EXPECT_TRUE(QFileInfo::exists(earlier));
}

// A folder where the last meeting file should be is named, not passed over.
TEST_F(MainWindowMeetFiles, StartNamesAFolderInTheMeetingFilesPlace)
{
    const QString folder = gSysPath.MeetFile + QStringLiteral("上次.QMF");
    ASSERT_TRUE(QDir().mkpath(folder));
    gSysPar.meetfile = folder;
    Boxes().clear();

    ASSERT_TRUE(main()->LoadAndShow());

    ASSERT_FALSE(Boxes().boxes.empty());
    const QString text = Boxes().boxes[0].text;
    EXPECT_TRUE(text.startsWith(QStringLiteral("会议文件") + folder + QStringLiteral("是一个文件夹，不是文件"))) << text.toStdString();
    EXPECT_TRUE(text.endsWith(QStringLiteral("没有打开任何会议文件！请先新建或打开一个会议文件。")));
    EXPECT_FALSE(meetingCommandsOn());
}

// The meeting Vote.ini names and that is gone (deleted, renamed away) is named
// at the start, in the box and in the log, with the logs it left, which stay
// through the start's clean-ups, in the meeting-file folder as in the
// temporary one. No meeting is open.
TEST_F(MainWindowMeetFiles, StartNamesAMissingLastMeetingAndKeepsItsLogs)
{
    QDir().mkpath(gSysPath.Temp);
    for (const QString& last :
         {gSysPath.MeetFile + QStringLiteral("上次.QMF"), gSysPath.Temp + QStringLiteral("recv-上次.QMF")}) {
        SCOPED_TRACE(last.toStdString());
        for (const char* suffix : {"-wal", "-shm"}) {
            QFile f(last + QLatin1String(suffix));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write("its last changes") > 0);
        }
        ASSERT_TRUE(SetIniKey(QStringLiteral("syspar"), QStringLiteral("meetfile"),
                              GetAvailAppPath(false, last, gSysPath.MeetFile), gSysPath.VoteIni));
        gSysPar.meetfile = GetAvailAppPath(false, last, gSysPath.MeetFile);
        Boxes().clear();
        QFile::remove(gSysPath.ErrLog);

        ASSERT_TRUE(main()->LoadAndShow());

        ASSERT_EQ(Boxes().boxes.size(), 1u) << BoxTexts().join('\n').toStdString();
        const QString named =
            QStringLiteral("Vote.ini 指定的会议文件") + last +
            QStringLiteral("不存在（可能已被删除、改名或移走），无法打开。它旁边留下的日志文件") +
            QFileInfo(last).fileName() + QStringLiteral("-wal、") + QFileInfo(last).fileName() +
            QStringLiteral("-shm予以保留。");
        EXPECT_EQ(Boxes().boxes[0].text,
                  named + QStringLiteral("\n没有打开任何会议文件！请先新建或打开一个会议文件。"));
        FlushLog();
        QFile log(gSysPath.ErrLog);
        ASSERT_TRUE(log.open(QIODevice::ReadOnly));
        EXPECT_TRUE(QString::fromUtf8(log.readAll()).contains(named));
        for (const char* suffix : {"-wal", "-shm"}) {
            QFile f(last + QLatin1String(suffix));
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_EQ(f.readAll(), QByteArray("its last changes"));
        }
        EXPECT_FALSE(gAdoConn && gAdoConn->isOpen());
        EXPECT_FALSE(meetingCommandsOn());
        delete frmMain::instance();
    }
}

namespace {

// Every row of every meeting table, as text.
QStringList Content(const QString& file)
{
    QStringList out;
    for (const char* t : {"T_HY", "T_RY", "T_YA", "T_AJ", "T_TY", "T_ZX"})
        out << Rows(file,
                    QStringLiteral("Select * From ") + QLatin1String(t) + QStringLiteral(" Order By rowid"));
    return out;
}

QByteArray Bytes(const QString& file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void WriteBytes(const QString& file, const QByteArray& bytes)
{
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size());
}

QString LogNow()
{
    FlushLog();
    QFile log(gSysPath.ErrLog);
    return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
}

} // namespace

// A file put in the place of the meeting the program had open (an older copy
// renamed over it, or the file deleted) while the program ran, which then
// ended (by an end signal's steps, by the exit after 否 to its 另存, or
// killed, which leaves the connection's logs beside the name): the next start opens exactly the file put there, rows
// compared, with no log of the other file read into it. The logs are set
// aside, the copy the end wrote of what was open is named, and both are
// said in the log and in a box. Without the program's record of the file it
// had open there, nothing is set aside (see the test before).
TEST_F(MainWindowMeetFiles, TheNextStartOpensTheFilePutInTheMeetingsPlaceAsItWasPut)
{
    struct Case {
        const char* name;
        bool deleted; // else an older copy renamed over it
        bool killed;  // else the end's steps ran
        bool exitNo = false; // the exit, 否 to saving a copy first; else an end signal
    };
    const Case cases[] = {{"older copy, the end", false, false},
                          {"older copy, the exit after 否", false, false, true},
                          {"older copy, killed", false, true},
                          {"deleted, the end", true, false},
                          {"deleted, killed", true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        gExitSteps.closeMeetingDb = [this] {
            steps << QStringLiteral("meeting");
            CloseMeetingAtEnd();
        };
        const QString last = NewMeetingFile(QStringLiteral("会议.QMF"));
        const QString older = gSysPath.MeetFile + QStringLiteral("旧副本.QMF");
        gSysPar.meetfile = last;
        ASSERT_TRUE(main()->LoadAndShow());
        ASSERT_EQ(sPath, last);
        ASSERT_TRUE(gAdoConn->backupTo(older));
        const QStringList olderContent = Content(older);
        ASSERT_EQ(AdoConnExecute(QStringLiteral("Insert Into T_YA(ya_no, ya_name, ya_state, ya_result) "
                                                "Values(1, '预算', 2, '3|0|0')")),
                  1);
        for (int n = 1; n <= 3; ++n)
            ASSERT_EQ(AdoConnExecute(QStringLiteral("Insert Into T_RY(ry_name, ry_signTime) "
                                                    "Values(?, '2026-12-12  09:00:00')"),
                                     {QStringLiteral("代表%1").arg(n)}),
                      1);
        const QStringList held = Content(last);
        const QByteArray wal = Bytes(last + QStringLiteral("-wal"));
        const QByteArray shm = Bytes(last + QStringLiteral("-shm"));
        ASSERT_FALSE(wal.isEmpty());
        const auto putThere = [&] {
            if (c.deleted)
                ASSERT_TRUE(QFile::remove(last));
            else
                ASSERT_EQ(::rename(QFile::encodeName(older).constData(), QFile::encodeName(last).constData()),
                          0);
        };
        if (c.killed) {
            // What a kill leaves: the record of the file, and its logs beside the name.
            const QByteArray record = Bytes(OpenMeetingRecordFile());
            ASSERT_FALSE(record.isEmpty());
            CloseADOConn(QStringLiteral("test"));
            putThere();
            WriteBytes(last + QStringLiteral("-wal"), wal);
            WriteBytes(last + QStringLiteral("-shm"), shm);
            WriteBytes(OpenMeetingRecordFile(), record);
        } else if (c.exitNo) {
            putThere();
            Boxes().clear();
            Boxes().answers = {vbYes, vbNo};
            EXPECT_TRUE(main()->close());
            ASSERT_EQ(Boxes().boxes.size(), 2u) << BoxTexts().join('\n').toStdString();
            EXPECT_TRUE(Boxes().boxes[1].text.contains(QStringLiteral("否：不另存，退出程序（这些内容写入救援副本）")))
                << Boxes().boxes[1].text.toStdString();
            ASSERT_TRUE(steps.contains(QStringLiteral("end")));
        } else {
            putThere();
            NoModalBoxes quiet(NoModalBoxes::Log, QStringLiteral("收到结束信号SIGTERM"));
            frmMain::EndProgram();
            ASSERT_TRUE(steps.contains(QStringLiteral("end")));
        }
        const QStringList copies =
            QDir(gSysPath.MeetFile).entryList({QStringLiteral("会议.救援副本-*.QMF")}, QDir::Files);
        ASSERT_EQ(copies.size(), c.killed ? 0 : 1);
        const QString copy = c.killed ? QString() : gSysPath.MeetFile + copies[0];
        if (!c.killed) {
            EXPECT_EQ(Content(copy), held);
        }
        delete frmMain::instance();
        Boxes().clear();
        const qsizetype logged = LogNow().size();

        // The next start.
        gSysPar.meetfile = last;
        ASSERT_TRUE(main()->LoadAndShow());

        const QStringList wals =
            QDir(gSysPath.MeetFile).entryList({QStringLiteral("会议.QMF-wal.保留-*")}, QDir::Files);
        const QStringList shms =
            QDir(gSysPath.MeetFile).entryList({QStringLiteral("会议.QMF-shm.保留-*")}, QDir::Files);
        ASSERT_EQ(wals.size(), 1);
        ASSERT_EQ(shms.size(), 1);
        if (c.killed) {
            EXPECT_EQ(Bytes(gSysPath.MeetFile + wals[0]), wal);
        }
        ASSERT_EQ(Boxes().boxes.size(), 1u) << BoxTexts().join('\n').toStdString();
        const QString box = Boxes().boxes[0].text;
        // Of a file gone, the logs are its own; beside an older copy, the
        // program's log written on top of the file that was there.
        const QString setAside =
            c.deleted
                ? QStringLiteral("它旁边留下的日志文件 会议.QMF-wal、会议.QMF-shm 是本程序上次打开的那个"
                                 "文件的，已改名为 %1、%2，不会并入这个名字下现在或以后的文件。")
                      .arg(wals[0], shms[0])
                : QStringLiteral(
                      "它旁边的日志文件 会议.QMF-wal、会议.QMF-shm 是本程序上次打开的会议的日志，"
                      "不是现在这个文件的，已改名为 %1、%2，不会并入这个文件。现在的文件按它原样打开。")
                      .arg(wals[0], shms[0]);
        EXPECT_EQ(box.contains(setAside), c.killed) << box.toStdString();
        const QString named = QStringLiteral("本程序上次结束时会议文件已不在原处，它打开着的内容已写入 %1。")
                                  .arg(QDir::toNativeSeparators(copy));
        EXPECT_EQ(box.contains(named), !c.killed) << box.toStdString();
        const QString said = LogNow().mid(logged);
        EXPECT_TRUE(said.contains(c.killed ? setAside : named)) << said.toStdString();
        if (c.deleted) {
            EXPECT_TRUE(LogsBeside(last).isEmpty()) << LogsBeside(last).join(' ').toStdString();
            EXPECT_TRUE(box.startsWith(QStringLiteral("Vote.ini 指定的会议文件") + last +
                                       QStringLiteral("不存在（可能已被删除、改名或移走），无法打开。")))
                << box.toStdString();
            EXPECT_FALSE(gAdoConn && gAdoConn->isOpen());
            continue;
        }
        // Killed, the program's own log proves the record followed the
        // meeting to its end; after the end's steps nothing proves it.
        EXPECT_TRUE(box.startsWith(
            (c.killed ? QStringLiteral("会议文件 %1 现在的内容不是本程序上次打开它时最后的内容。")
                      : QStringLiteral("会议文件 %1 现在的内容不是本程序最后记下的它的内容："))
                .arg(QDir::toNativeSeparators(last))))
            << box.toStdString();
        ASSERT_EQ(sPath, last);
        ASSERT_TRUE(gAdoConn && gAdoConn->isOpen());
        CloseADOConn(QStringLiteral("test"));
        EXPECT_EQ(Content(last), olderContent);
    }
}

// The disk of the program as a stop leaves it: the folders a copy goes to,
// the record and Vote.ini. The files of a folder are kept by second names,
// so that each is put back as the very file it was (a copy is known by
// which file it is): what a file held at the stop is said where it differs
// from what it holds when put back (the file a copy was being written into).
struct DiskAtAStop {
    QString keep; // where the second names are kept
    QStringList folders;
    QByteArray record;
    QByteArray voteIni;
    bool taken = false;
    void take()
    {
        taken = true;
        QDir(keep).removeRecursively();
        for (int i = 0; i < folders.size(); ++i) {
            const QString to = keep + QStringLiteral("/%1/").arg(i);
            QDir().mkpath(to);
            for (const QString& name : QDir(folders[i]).entryList(QDir::Files | QDir::Hidden))
                ASSERT_EQ(::link(QFile::encodeName(QDir(folders[i]).filePath(name)).constData(),
                                 QFile::encodeName(to + name).constData()),
                          0);
        }
        record = Bytes(OpenMeetingRecordFile());
        voteIni = Bytes(gSysPath.VoteIni);
    }
    void putBack() const
    {
        for (int i = 0; i < folders.size(); ++i) {
            const QString from = keep + QStringLiteral("/%1/").arg(i);
            for (const QString& name : QDir(folders[i]).entryList(QDir::Files | QDir::Hidden))
                QFile::remove(QDir(folders[i]).filePath(name));
            for (const QString& name : QDir(from).entryList(QDir::Files | QDir::Hidden))
                ASSERT_TRUE(QFile::rename(from + name, QDir(folders[i]).filePath(name)));
        }
        QDir(keep).removeRecursively();
        QFile::remove(OpenMeetingRecordFile());
        if (!record.isNull())
            WriteBytes(OpenMeetingRecordFile(), record);
        WriteBytes(gSysPath.VoteIni, voteIni);
    }
    // The file the copy was being written into (the program's marked name),
    // holding `bytes` of what it holds whole.
    void cutCopyShort(qint64 bytes) const
    {
        for (const QString& folder : folders)
            for (const QString& name : QDir(folder).entryList({QStringLiteral(".*.vtsave")}, QDir::Files | QDir::Hidden))
                ASSERT_TRUE(QFile::resize(QDir(folder).filePath(name), std::min(bytes, QFileInfo(QDir(folder).filePath(name)).size())));
    }
};

// The meeting's file deleted while it runs, and a copy of what the program
// holds written: the look carrying the meeting on in it, 另存 into a free
// name (in the meeting's folder or another one) or over an existing file,
// or the end's copy. A stop (a kill, a power cut) at each step of that copy
// leaves a disk from which the next start opens the copy with everything
// stored, or, for the end's copy, names it, once it was written whole (its
// marked file taking its name first); before that, it says the copy was not
// written whole and opens nothing, never the older file 另存 was replacing.
// Never a whole copy is set aside under another name, and the box never says
// Vote.ini failed when it was not even tried. With the file back at the
// stop, the question comes before any rename: Esc opens the copy, 否 the file
// back, and the copy takes its name either way.
TEST_F(MainWindowMeetFiles, AStopAtEveryStepOfTheSwitchIntoTheCopyLeavesTheNextStartOpeningIt)
{
    enum class Copy { CarryOn, SaveAs, SaveAsElsewhere, SaveAsOver, End };
    enum class Cut { Recorded, MidWrite, Written, Named, Opened, VoteIniTried };
    struct Case {
        Copy copy;
        Cut cut;
        int back = 0; // the file back at the start, and the answer to its question; 0: gone
    };
    std::vector<Case> cases;
    for (const Copy copy : {Copy::CarryOn, Copy::SaveAs, Copy::SaveAsElsewhere, Copy::SaveAsOver, Copy::End})
        for (const Cut cut : {Cut::Recorded, Cut::MidWrite, Cut::Written, Cut::Named, Cut::Opened, Cut::VoteIniTried})
            if (!(copy == Copy::End && cut >= Cut::Opened) && !(copy != Copy::CarryOn && cut == Cut::VoteIniTried))
                cases.push_back({copy, cut});
    cases.push_back({Copy::CarryOn, Cut::Written, vbClosed});
    cases.push_back({Copy::CarryOn, Cut::Written, vbNo});
    cases.push_back({Copy::SaveAsOver, Cut::Written, vbClosed});
    // The end's copy beside the meeting put back as it was: the meeting
    // opens, and the box names the copy at every step.
    for (const Cut cut : {Cut::Recorded, Cut::Written, Cut::Named})
        cases.push_back({Copy::End, cut, vbYes});
    const char* copies[] = {"the look's copy", "另存", "另存 in another folder", "另存 over an existing file",
                            "the end's copy"};
    const char* cuts[] = {"its file made and recorded, empty", "while it was written", "written whole",
                          "under its name", "opened", "Vote.ini tried"};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(copies[int(c.copy)]) + ", " + cuts[int(c.cut)] +
                     (c.back == vbClosed ? ", the file back, Esc"
                      : c.back == vbNo   ? ", the file back, 否"
                      : c.back           ? ", the file back"
                                         : ""));
        TearDown();
        SetUp();
        const QString last = NewMeetingFile(QStringLiteral("会议.QMF"));
        const QString away = gSysPath.MeetFile + QStringLiteral("别处.QMF");
        const QString elsewhere = app_->root() + QStringLiteral("/另一处/");
        QDir().mkpath(elsewhere);
        QDir().mkpath(gSysPath.Temp); // where the start checks a copy
        const QString target = (c.copy == Copy::SaveAsElsewhere ? elsewhere : gSysPath.MeetFile) +
                               QStringLiteral("另存.QMF");
        QByteArray older;
        if (c.copy == Copy::SaveAsOver) {
            ASSERT_EQ(NewMeetingFile(QStringLiteral("另存.QMF")), target);
            SqliteDb db;
            ASSERT_TRUE(db.open(target, SqliteDb::Mode::Meeting));
            ASSERT_EQ(db.execute(QStringLiteral("Update T_HY Set hy_name='要被替换的'")), 1);
            db.close();
            older = Bytes(target);
        }
        gSysPar.meetfile = last;
        ASSERT_TRUE(main()->LoadAndShow());
        ASSERT_EQ(sPath, last);
        ASSERT_EQ(AdoConnExecute(QStringLiteral("Insert Into T_YA(ya_no, ya_name, ya_state, ya_result, ya_rule) "
                                                "Values(1, '预算', 2, '3|0|0', 1)")),
                  1);
        const QStringList held = Content(last);
        if (c.back)
            ASSERT_TRUE(QFile::rename(last, away));
        else
            ASSERT_TRUE(QFile::remove(last));
        DiskAtAStop disk;
        disk.keep = app_->root() + QStringLiteral("/停在此处");
        disk.folders = {gSysPath.MeetFile, elsewhere};
        // A stop while the copy was written leaves what the file held whole, cut short.
        const CarryStep at = c.cut == Cut::Recorded ? CarryStep::Recorded
                             : c.cut <= Cut::Written ? CarryStep::Written
                             : c.cut == Cut::Named   ? CarryStep::Named
                             : c.cut == Cut::Opened  ? CarryStep::Opened
                                                     : CarryStep::VoteIniTried;
        qint64 whole = 0;
        gCarryStepWatch = [&](CarryStep step) {
            if (step == at)
                disk.take();
        };
        Boxes().answers = {vbYes};
        switch (c.copy) {
        case Copy::CarryOn:
            KeepMovedMeetingCopied();
            break;
        case Copy::SaveAs:
        case Copy::SaveAsElsewhere:
        case Copy::SaveAsOver:
            answers = {target};
            trigger("mnuFileSaveAs");
            break;
        case Copy::End:
            CloseMeetingAtEnd();
            break;
        }
        gCarryStepWatch = {};
        const QStringList ends =
            QDir(gSysPath.MeetFile).entryList({QStringLiteral("会议.救援副本-*.QMF")}, QDir::Files);
        const QString copy = c.copy == Copy::End ? (ends.isEmpty() ? QString() : gSysPath.MeetFile + ends[0]) : sPath;
        ASSERT_FALSE(copy.isEmpty());
        ASSERT_NE(copy, last);
        ASSERT_TRUE(disk.taken);
        whole = QFileInfo(copy).size();
        // Stopped there.
        delete frmMain::instance();
        CloseADOConn(QStringLiteral("test"));
        disk.putBack();
        if (c.cut == Cut::Recorded)
            disk.cutCopyShort(0);
        if (c.cut == Cut::MidWrite)
            disk.cutCopyShort(whole / 2);
        if (c.back) {
            for (const QString& log : LogsBeside(last))
                QFile::remove(gSysPath.MeetFile + log);
            ASSERT_TRUE(QFile::rename(away, last));
        }
        const QByteArray backBytes = Bytes(last);
        Boxes().clear();
        Boxes().answers = {c.back ? c.back : vbYes};

        gSysPar.meetfile = stored();
        ASSERT_TRUE(main()->LoadAndShow());

        const QString said = BoxTexts().join('\n');
        EXPECT_FALSE(said.contains(QStringLiteral("Vote.ini 未能"))) << said.toStdString();
        // Nothing whole is set aside under a name no box gives.
        for (const QString& folder : disk.folders)
            EXPECT_TRUE(QDir(folder).entryList({QStringLiteral("*.保留-*.QMF")}, QDir::Files | QDir::Hidden).isEmpty())
                << QDir(folder).entryList(QDir::Files | QDir::Hidden).join(' ').toStdString();
        if (c.copy == Copy::SaveAsOver && c.cut < Cut::Named) {
            EXPECT_EQ(Bytes(target), older);
            EXPECT_TRUE(said.contains(QStringLiteral("%1 现在是另一个文件，未作改动").arg(QDir::toNativeSeparators(target))))
                << said.toStdString();
        }
        if (c.back)
            EXPECT_EQ(Bytes(last), backBytes);
        // The end's copy beside the meeting back: the meeting opens as it was.
        const bool endBack = c.copy == Copy::End && c.back;
        if (endBack) {
            EXPECT_EQ(sPath, last);
            EXPECT_TRUE(gAdoConn && gAdoConn->isOpen());
        }
        if (c.cut < Cut::Written) {
            EXPECT_TRUE(said.contains(QStringLiteral("副本没有写完"))) << said.toStdString();
            if (!endBack)
                EXPECT_FALSE(gAdoConn && gAdoConn->isOpen());
            continue;
        }
        // The copy as it opens (or, of the end's, as the box names it).
        QString opened = copy;
        if (c.copy == Copy::SaveAsOver && c.cut == Cut::Written) {
            const QStringList kept =
                QDir(gSysPath.MeetFile).entryList({QStringLiteral("另存.救援副本-*.QMF")}, QDir::Files);
            ASSERT_EQ(kept.size(), 1) << said.toStdString();
            opened = gSysPath.MeetFile + kept[0];
            EXPECT_TRUE(said.contains(QStringLiteral("%1 现在是另一个文件，未作改动").arg(QDir::toNativeSeparators(target))))
                << said.toStdString();
        }
        if (c.cut < Cut::Opened)
            EXPECT_TRUE(said.contains(QDir::toNativeSeparators(opened))) << said.toStdString();
        if (c.copy == Copy::End) {
            if (!endBack)
                EXPECT_FALSE(gAdoConn && gAdoConn->isOpen());
            EXPECT_TRUE(said.contains(QStringLiteral("它打开着的内容已写入 %1。").arg(QDir::toNativeSeparators(opened))))
                << said.toStdString();
        } else if (c.back == vbNo) {
            EXPECT_EQ(sPath, last);
            EXPECT_TRUE(said.contains(QStringLiteral("按操作员的选择打开"))) << said.toStdString();
        } else {
            EXPECT_EQ(sPath, opened);
            ASSERT_TRUE(gAdoConn && gAdoConn->isOpen());
            EXPECT_EQ(GetAvailAppPath(true, stored(), gSysPath.MeetFile), opened);
            if (c.cut < Cut::Opened)
                EXPECT_TRUE(said.contains(QStringLiteral("现在打开的是它"))) << said.toStdString();
        }
        delete frmMain::instance();
        CloseADOConn(QStringLiteral("test"));
        EXPECT_EQ(Content(opened), held);
    }
}

// A record as anyone can write one: its check line is a plain SHA-256 of the
// lines before it.
void WriteForgedRecord(const QStringList& lines)
{
    QByteArray body = "[meeting]\r\n";
    for (const QString& line : lines)
        body += line.toUtf8() + "\r\n";
    WriteBytes(OpenMeetingRecordFile(),
               body + "check=" + QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex() + "\r\n");
}

QString InRecord(const QString& path) { return QString::fromLatin1(QUrl::toPercentEncoding(path)); }

QString IdInRecord(const FileIdentity& id)
{
    return QStringLiteral("%1,%2").arg(id.device).arg(id.inode) +
           (id.hasBirth ? QStringLiteral(",%1").arg(id.birth) : QString());
}

// A record whose check line fits, naming files that are not the program's
// copies of the meeting (a user's meeting or document outside the program
// folder, also reached through "sub/../", one of the program's marked names
// holding another file), as the copy the meeting went on in or the name it
// was written under, with the meeting's file missing and with it there: the
// start renames, changes and opens none of them, opens the meeting when it
// is there (asking nothing), and says in its box and in the log that the
// record names files that are not the program's copy.
TEST_F(MainWindowMeetFiles, ARecordNamingFilesNotTheProgramsCopiesRenamesChangesAndOpensNone)
{
    const QString user = app_->root() + QStringLiteral("/用户/");
    const QString report = user + QStringLiteral("报告.QMF");     // a user's meeting file
    const QString document = user + QStringLiteral("纪要.docx");  // a user's document
    const QString free = user + QStringLiteral("新名.QMF");       // nothing there
    const QString via = user + QStringLiteral("sub/../报告.QMF"); // the user's meeting, by another path
    const QString marked = SaveLeftoverName(free, QStringLiteral("Ab12Cd"), 8); // the program's form, another file in it
    struct Case {
        const char* name;
        std::function<QStringList()> keys; // after place= and version=
    };
    const auto id = [](const QString& file) { return IdInRecord(IdentityOf(file)); };
    const Case cases[] = {
        {"a user's meeting as the name the copy was written under, with its identity",
         [&] {
             return QStringList{QStringLiteral("carryto=") + InRecord(free),
                                QStringLiteral("carrytemp=") + InRecord(report),
                                QStringLiteral("carryid=") + id(report)};
         }},
        {"a user's document as the name the copy was written under",
         [&] {
             return QStringList{QStringLiteral("carryto=") + InRecord(user + QStringLiteral("纪要.QMF")),
                                QStringLiteral("carrytemp=") + InRecord(document)};
         }},
        {"a user's meeting elsewhere, through sub/.., as the copy, no identity",
         [&] {
             return QStringList{QStringLiteral("carryto=") + InRecord(via),
                                QStringLiteral("carrytemp=") + InRecord(marked)};
         }},
        {"a user's meeting elsewhere, through sub/.., as the copy, another file's identity",
         [&] {
             return QStringList{QStringLiteral("carryto=") + InRecord(via),
                                QStringLiteral("carrytemp=") + InRecord(marked),
                                QStringLiteral("carryid=") + id(document)};
         }},
        {"the program's marked name holding another file",
         [&] {
             return QStringList{QStringLiteral("carryto=") + InRecord(free),
                                QStringLiteral("carrytemp=") + InRecord(marked),
                                QStringLiteral("carryid=") + id(document)};
         }},
    };
    for (const bool there : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (there ? ", the meeting there" : ", the meeting missing"));
            TearDown();
            SetUp();
            QDir().mkpath(user + QStringLiteral("sub"));
            QDir().mkpath(gSysPath.Temp);
            const QString last = gSysPath.MeetFile + QStringLiteral("会议.QMF");
            if (there)
                ASSERT_EQ(NewMeetingFile(QStringLiteral("会议.QMF")), last);
            ASSERT_TRUE(QFile::rename(NewMeetingFile(QStringLiteral("报告.QMF")), report));
            WriteBytes(document, "PK\x03\x04 a document");
            ASSERT_TRUE(QFile::copy(report, marked));
            const QStringList userFiles = {report, document, marked};
            std::map<QString, QByteArray> before;
            for (const QString& f : userFiles)
                before[f] = Bytes(f);
            QStringList keys{QStringLiteral("version=3"), QStringLiteral("place=") + InRecord(FilePlace(last)),
                             QStringLiteral("contents=none")};
            WriteForgedRecord(keys + c.keys());
            Boxes().clear();
            QFile::remove(gSysPath.ErrLog);

            gSysPar.meetfile = last;
            ASSERT_TRUE(main()->LoadAndShow());

            const QString said = BoxTexts().join('\n');
            for (const QString& f : userFiles)
                EXPECT_EQ(Bytes(f), before[f]) << f.toStdString();
            EXPECT_FALSE(QFileInfo::exists(free));
            EXPECT_FALSE(QFileInfo::exists(user + QStringLiteral("纪要.QMF")));
            EXPECT_TRUE(QDir(user).entryList({QStringLiteral("*.救援副本-*")}, QDir::Files | QDir::Hidden).isEmpty());
            EXPECT_FALSE(said.contains(QStringLiteral("是：打开"))) << said.toStdString();
            EXPECT_TRUE(said.contains(QStringLiteral("没有打开"))) << said.toStdString();
            EXPECT_TRUE(LogNow().contains(QStringLiteral("没有打开"))) << said.toStdString();
            if (there) {
                EXPECT_EQ(sPath, last);
                ASSERT_TRUE(gAdoConn && gAdoConn->isOpen());
            } else {
                EXPECT_FALSE(gAdoConn && gAdoConn->isOpen()) << sPath.toStdString();
            }
            delete frmMain::instance();
            CloseADOConn(QStringLiteral("test"));
            for (const QString& f : userFiles)
                EXPECT_EQ(Bytes(f), before[f]) << f.toStdString();
            QDir(user).removeRecursively();
        }
    }
}

// The copy the meeting went on in, as the record of that copy's own opening
// names it (the meeting's file missing): the start opens it only while it is
// the file that opening found (or holds what the meeting last held in it),
// never a user's meeting a record names in its place, also through "sub/../".
TEST_F(MainWindowMeetFiles, TheStartOpensTheCopyARecordNamesOnlyWhenItIsTheFileOpened)
{
    const QString user = app_->root() + QStringLiteral("/用户/");
    QDir().mkpath(user + QStringLiteral("sub"));
    const QString report = user + QStringLiteral("报告.QMF");
    ASSERT_TRUE(QFile::rename(NewMeetingFile(QStringLiteral("报告.QMF")), report));
    const QString other = NewMeetingFile(QStringLiteral("别的.QMF"));
    const QByteArray was = Bytes(report);
    const QString last = gSysPath.MeetFile + QStringLiteral("会议.QMF");
    const FileIdentity otherId = IdentityOf(other);
    WriteForgedRecord({QStringLiteral("version=3"),
                       QStringLiteral("place=") + InRecord(user + QStringLiteral("sub/../报告.QMF")),
                       QStringLiteral("device=%1").arg(otherId.device), QStringLiteral("inode=%1").arg(otherId.inode),
                       QStringLiteral("contents=none"), QStringLiteral("carriedfrom=") + InRecord(FilePlace(last))});
    Boxes().clear();

    gSysPar.meetfile = last;
    ASSERT_TRUE(main()->LoadAndShow());

    const QString said = BoxTexts().join('\n');
    EXPECT_FALSE(gAdoConn && gAdoConn->isOpen()) << sPath.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("没有打开"))) << said.toStdString();
    delete frmMain::instance();
    EXPECT_EQ(Bytes(report), was);
}

// The meeting carried on in its copy while Vote.ini could not be written,
// and the program killed: the next start, whose Vote.ini still names the
// file that is gone, opens the copy and says so.
TEST_F(MainWindowMeetFiles, TheStartOpensTheCopyAMeetingWentOnInThatVoteIniCouldNotName)
{
    const QString last = NewMeetingFile(QStringLiteral("会议.QMF"));
    gSysPar.meetfile = last;
    ASSERT_TRUE(main()->LoadAndShow());
    ASSERT_EQ(sPath, last);
    ASSERT_TRUE(QFile::remove(last));
    const QString copy = CarryOnAsVoteIniFills(last);
    ASSERT_NE(copy, last);
    EXPECT_EQ(stored(), QStringLiteral("会议.QMF"));
    ASSERT_EQ(AdoConnExecute(QStringLiteral("Update T_HY Set hy_memo='之后'")), 1);
    // Killed: the record stays as it was.
    const QByteArray record = Bytes(OpenMeetingRecordFile());
    ASSERT_FALSE(record.isEmpty());
    delete frmMain::instance();
    CloseADOConn(QStringLiteral("test"));
    WriteBytes(OpenMeetingRecordFile(), record);
    IniFile::dropHeld(gSysPath.VoteIni, QStringLiteral("syspar"), QStringLiteral("meetfile"));
    Boxes().clear();

    gSysPar.meetfile = last;
    ASSERT_TRUE(main()->LoadAndShow());

    ASSERT_EQ(Boxes().boxes.size(), 1u) << BoxTexts().join('\n').toStdString();
    const QString box = Boxes().boxes[0].text;
    EXPECT_TRUE(box.startsWith(QStringLiteral("本程序上次运行时会议文件 %1 已不在原处，会议已转到救援副本 %2 中继续")
                                   .arg(QDir::toNativeSeparators(last), QDir::toNativeSeparators(copy))))
        << box.toStdString();
    EXPECT_FALSE(box.contains(QStringLiteral("Vote.ini 未能"))) << box.toStdString();
    ASSERT_TRUE(gAdoConn && gAdoConn->isOpen());
    EXPECT_EQ(sPath, copy);
    EXPECT_EQ(stored(), QFileInfo(copy).fileName());
    EXPECT_EQ(Scalar(copy, QStringLiteral("Select hy_memo From T_HY")), QStringLiteral("之后"));
}

// SysData cannot be written (the record of the open meeting refused, and
// Vote.ini): the meeting carries on in its copy with neither naming it, and
// the program is killed. The next start, Vote.ini naming the file that is
// gone and no record of the copy, names the rescue copies beside it, newest
// first with their times, and opens none.
TEST_F(MainWindowMeetFiles, TheStartNamesTheRescueCopiesBesideAMissingMeetingNoRecordNames)
{
    const QString last = NewMeetingFile(QStringLiteral("会议.QMF"));
    gSysPar.meetfile = last;
    ASSERT_TRUE(main()->LoadAndShow());
    ASSERT_EQ(sPath, last);
    // An older copy of an earlier carry-on, elsewhere where one is written.
    const QString older = gSysPath.AppPath + QStringLiteral("/会议.救援副本-20260101080000.QMF");
    ASSERT_TRUE(gAdoConn->backupTo(older));
    QFile olderFile(older);
    ASSERT_TRUE(olderFile.open(QIODevice::ReadWrite));
    ASSERT_TRUE(olderFile.setFileTime(QDateTime::currentDateTime().addDays(-1), QFileDevice::FileModificationTime));
    olderFile.close();
    const QString record = OpenMeetingRecordFile();
    QFile::remove(record);
    ASSERT_TRUE(QDir().mkpath(record));
    const auto cleanUp = qScopeGuard([&] {
        QDir(record).removeRecursively();
        QFile::remove(older);
    });
    ASSERT_TRUE(QFile::remove(last));
    const QString copy = CarryOnAsVoteIniFills(last);
    ASSERT_NE(copy, last);
    EXPECT_EQ(stored(), QStringLiteral("会议.QMF"));
    ASSERT_EQ(AdoConnExecute(QStringLiteral("Update T_HY Set hy_memo='之后'")), 1);
    // Killed: Vote.ini never took the copy's name.
    delete frmMain::instance();
    CloseADOConn(QStringLiteral("test"));
    IniFile::dropHeld(gSysPath.VoteIni, QStringLiteral("syspar"), QStringLiteral("meetfile"));
    Boxes().clear();

    gSysPar.meetfile = last;
    ASSERT_TRUE(main()->LoadAndShow());

    const QString said = BoxTexts().join('\n');
    const QString newer = QStringLiteral("%1（最后写入于 %2）")
                              .arg(QDir::toNativeSeparators(copy),
                                   QFileInfo(copy).lastModified().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
    const QString older2 =
        QStringLiteral("%1（最后写入于 %2）")
            .arg(QDir::toNativeSeparators(QDir::cleanPath(older)),
                 QFileInfo(older).lastModified().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
    EXPECT_TRUE(said.contains(QStringLiteral("找到它的救援副本")) && said.contains(newer + QStringLiteral("、") + older2))
        << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("没有打开任何会议文件"))) << said.toStdString();
    EXPECT_FALSE(gAdoConn && gAdoConn->isOpen());
    EXPECT_EQ(Scalar(copy, QStringLiteral("Select hy_memo From T_HY")), QStringLiteral("之后"));
}

// Vote.ini could not name the copy the meeting went on in, and the file comes
// back under its old name (a restore, the disk back), or another file lies
// there: the start never opens it silently. It asks in the program's own box,
// naming both, and says which of the two lies under the old name: 是, Esc and
// the close button open the copy, which holds every later commit, 否 the
// file there; neither is changed.
TEST_F(MainWindowMeetFiles, TheStartAsksWhichToOpenWhenTheFileIsBackBesideTheCopyTheMeetingWentOnIn)
{
    enum class Act { Yes, No, Esc, Close };
    const struct {
        const char* name;
        Act act;
        bool another; // another meeting file put under the old name, not the meeting back
        bool copyOpens;
    } cases[] = {{"是", Act::Yes, false, true},           {"否", Act::No, false, false},
                 {"Esc", Act::Esc, false, true},          {"the close button", Act::Close, false, true},
                 {"Esc, another file", Act::Esc, true, true}, {"否, another file", Act::No, true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        const QString last = NewMeetingFile(QStringLiteral("会议.QMF"));
        const QString away = gSysPath.MeetFile + QStringLiteral("别处.QMF");
        const QString other = NewMeetingFile(QStringLiteral("另一个.QMF"));
        {
            SqliteDb db;
            ASSERT_TRUE(db.open(other, SqliteDb::Mode::Meeting));
            ASSERT_EQ(db.execute(QStringLiteral("Update T_HY Set hy_name='另一个会议'")), 1);
        }
        gSysPar.meetfile = last;
        ASSERT_TRUE(main()->LoadAndShow());
        ASSERT_TRUE(QFile::rename(last, away));
        const QString copy = CarryOnAsVoteIniFills(last);
        ASSERT_NE(copy, last);
        ASSERT_EQ(stored(), QStringLiteral("会议.QMF"));
        ASSERT_EQ(AdoConnExecute(QStringLiteral("Update T_HY Set hy_memo='之后'")), 1);
        const QByteArray record = Bytes(OpenMeetingRecordFile());
        delete frmMain::instance();
        CloseADOConn(QStringLiteral("test"));
        WriteBytes(OpenMeetingRecordFile(), record);
        IniFile::dropHeld(gSysPath.VoteIni, QStringLiteral("syspar"), QStringLiteral("meetfile"));
        // The file comes back, or another one takes its name.
        for (const QString& log : LogsBeside(last))
            QFile::remove(gSysPath.MeetFile + log);
        ASSERT_TRUE(QFile::rename(c.another ? other : away, last));
        const QByteArray there = Bytes(last);
        const QByteArray copyBytes = Bytes(copy);

        // The program's own box, answered by a click, a key or its close button.
        InstallWidgetMsgBox();
        const auto restore = qScopeGuard([] { InstallBoxRecorder(); });
        QStringList shown;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            const QString text = box->text().remove(QChar(0x200b));
            if (!shown.isEmpty() && shown.last() == text)
                return;
            shown << text;
            if (!text.contains(QStringLiteral("是：打开"))) {
                box->button(QMessageBox::Ok)->click();
                return;
            }
            switch (c.act) {
            case Act::Yes:
                box->button(QMessageBox::Yes)->click();
                break;
            case Act::No:
                box->button(QMessageBox::No)->click();
                break;
            case Act::Esc:
                QTest::keyClick(box, Qt::Key_Escape);
                break;
            case Act::Close:
                box->close();
                break;
            }
        });
        poll.start(20);

        gSysPar.meetfile = last;
        ASSERT_TRUE(main()->LoadAndShow());
        poll.stop();

        ASSERT_GE(shown.size(), 1);
        const QString asked = shown[0];
        EXPECT_TRUE(asked.contains(QDir::toNativeSeparators(last)) && asked.contains(QDir::toNativeSeparators(copy)))
            << asked.toStdString();
        EXPECT_TRUE(asked.contains(QStringLiteral("是：打开 %1").arg(QDir::toNativeSeparators(copy))))
            << asked.toStdString();
        EXPECT_EQ(asked.contains(QStringLiteral("现在又在原处")), !c.another) << asked.toStdString();
        EXPECT_EQ(asked.contains(QStringLiteral("处现在是另一个文件")), c.another) << asked.toStdString();
        ASSERT_TRUE(gAdoConn && gAdoConn->isOpen());
        EXPECT_EQ(sPath, c.copyOpens ? copy : last);
        EXPECT_EQ(stored(), QFileInfo(c.copyOpens ? copy : last).fileName());
        delete frmMain::instance();
        CloseADOConn(QStringLiteral("test"));
        EXPECT_EQ(Scalar(copy, QStringLiteral("Select hy_memo From T_HY")), QStringLiteral("之后"));
        if (c.copyOpens)
            EXPECT_EQ(Bytes(last), there);
        else
            EXPECT_EQ(Bytes(copy), copyBytes);
    }
}

// The start after a kill judges the log beside the meeting by what the two
// hold: the same file with its log copied away and back (another program
// read the meeting at the kill, so the log holds committed changes the file
// lacks) opens with every change and no box; an older copy written over the
// file in place opens as it was put, its box saying so, and so does an older
// copy put there with a log of its own, which is applied; a record that
// cannot be read is said, the file opens as put and a copy with its log
// applied lies beside it; beside logs another
// program holds for the file it has open, which is not the one lying there,
// nothing opens and the box says why.
TEST_F(MainWindowMeetFiles, TheStartJudgesTheLogBesideTheMeetingByWhatItHolds)
{
    enum class After { CopiedAwayAndBack, OlderInPlace, SetRenamedIn, RecordUnreadable, LogsHeldForAnother };
    const struct {
        const char* name;
        After after;
    } cases[] = {
        {"copied away and back", After::CopiedAwayAndBack},
        {"an older copy written in place", After::OlderInPlace},
        {"an older copy with its own log renamed in", After::SetRenamedIn},
        {"a record that cannot be read", After::RecordUnreadable},
        {"logs another program holds for another file", After::LogsHeldForAnother},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        const QString last = NewMeetingFile(QStringLiteral("会议.QMF"));
        const QString older = gSysPath.MeetFile + QStringLiteral("旧副本.QMF");
        QFile::remove(older);
        gSysPar.meetfile = last;
        ASSERT_TRUE(main()->LoadAndShow());
        ASSERT_TRUE(gAdoConn->backupTo(older));
        const QStringList olderContent = Content(older);
        // A table nothing after writes: the older copy differs from the file in a page no later log holds.
        ASSERT_EQ(AdoConnExecute(QStringLiteral("Insert Into T_TY(ty_no, ty_name) Values(1, '之后')")), 1);
        sqlite3* reader = nullptr;
        ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(last).constData(), &reader, SQLITE_OPEN_READWRITE, nullptr),
                  SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(reader, "BEGIN; SELECT count(*) FROM T_RY;", nullptr, nullptr, nullptr), SQLITE_OK);
        ASSERT_EQ(AdoConnExecute(QStringLiteral("Insert Into T_YA(ya_no, ya_name, ya_state, ya_result) "
                                                "Values(1, '预算', 2, '3|0|0')")),
                  1);
        ASSERT_EQ(AdoConnExecute(QStringLiteral("Insert Into T_RY(ry_name, ry_signTime) "
                                                "Values('代表1', '2026-12-12  09:00:00')")),
                  1);
        ASSERT_EQ(AdoConnExecute(QStringLiteral("Update T_HY Set hy_name='会议资料'")), 1);
        const QStringList held = Content(last);
        // Killed: its file and log as they were, and the record.
        QTemporaryDir left;
        ASSERT_TRUE(CopyAsAKillLeaves(last, left.filePath(QStringLiteral("m.QMF"))));
        const QByteArray record = Bytes(OpenMeetingRecordFile());
        sqlite3_exec(reader, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close_v2(reader);
        CloseADOConn(QStringLiteral("test"));
        delete frmMain::instance();
        QFile::remove(last + QStringLiteral("-shm"));
        WriteBytes(last, Bytes(left.filePath(QStringLiteral("m.QMF"))));
        WriteBytes(last + QStringLiteral("-wal"), Bytes(left.filePath(QStringLiteral("m.QMF-wal"))));
        WriteBytes(OpenMeetingRecordFile(), record);
        QProcess lock;
        QStringList setContent, aloneContent;
        switch (c.after) {
        case After::CopiedAwayAndBack:
            for (const char* suffix : {"", "-wal"}) {
                const QString away = left.filePath(QStringLiteral("away")) + QLatin1String(suffix);
                ASSERT_TRUE(QFile::copy(last + QLatin1String(suffix), away));
                ASSERT_TRUE(QFile::remove(last + QLatin1String(suffix)));
                ASSERT_TRUE(QFile::copy(away, last + QLatin1String(suffix)));
            }
            break;
        case After::OlderInPlace:
            WriteBytes(last, Bytes(older));
            break;
        case After::SetRenamedIn: {
            const QString set = gSysPath.MeetFile + QStringLiteral("备份.QMF");
            ASSERT_TRUE(QFile::copy(older, set));
            ASSERT_TRUE(LeaveWriteAheadLog(set, {QStringLiteral("Update T_HY Set hy_name='备份里的'")}));
            // Read on a copy: the set keeps its log.
            for (const char* suffix : {"", "-wal"})
                ASSERT_TRUE(QFile::copy(set + QLatin1String(suffix),
                                        left.filePath(QStringLiteral("c.QMF")) + QLatin1String(suffix)));
            setContent = Content(left.filePath(QStringLiteral("c.QMF")));
            for (const char* suffix : {"-wal", ""})
                ASSERT_EQ(::rename(QFile::encodeName(set + QLatin1String(suffix)).constData(),
                                   QFile::encodeName(last + QLatin1String(suffix)).constData()),
                          0);
            break;
        }
        case After::RecordUnreadable:
            WriteBytes(OpenMeetingRecordFile(), "\x01\x02 not a record");
            // The file alone, read on a copy without its log.
            ASSERT_TRUE(QFile::copy(last, left.filePath(QStringLiteral("alone.QMF"))));
            aloneContent = Content(left.filePath(QStringLiteral("alone.QMF")));
            break;
        case After::LogsHeldForAnother: {
            WriteBytes(last, Bytes(older));
            lock.start(QStringLiteral("python3"),
                       {QStringLiteral("-c"),
                        QStringLiteral("import fcntl, sys\n"
                                       "f = open(sys.argv[1], 'r+')\n"
                                       "fcntl.lockf(f, fcntl.LOCK_SH, 1, 120)\n"
                                       "print('held', flush=True)\n"
                                       "sys.stdin.read()\n"),
                        last + QStringLiteral("-wal")});
            ASSERT_TRUE(QTest::qWaitFor([&] { return lock.canReadLine(); }, 20000));
            break;
        }
        }
        Boxes().clear();
        const QByteArray wal = Bytes(last + QStringLiteral("-wal"));

        // The next start.
        gSysPar.meetfile = last;
        ASSERT_TRUE(main()->LoadAndShow());

        const QStringList aside =
            QDir(gSysPath.MeetFile).entryList({QStringLiteral("会议.QMF-wal.保留-*")}, QDir::Files);
        if (c.after == After::CopiedAwayAndBack) {
            EXPECT_TRUE(Boxes().boxes.empty()) << BoxTexts().join('\n').toStdString();
            EXPECT_TRUE(aside.isEmpty());
            ASSERT_TRUE(gAdoConn && gAdoConn->isOpen());
            CloseADOConn(QStringLiteral("test"));
            EXPECT_EQ(Content(last), held);
            continue;
        }
        ASSERT_EQ(Boxes().boxes.size(), 1u) << BoxTexts().join('\n').toStdString();
        const QString box = Boxes().boxes[0].text;
        if (c.after == After::SetRenamedIn) {
            EXPECT_EQ(box.toStdString(),
                      QStringLiteral("会议文件 %1 现在的内容不是本程序最后记下的它的内容：它可能在本程序之外被换过"
                                     "或改过；如果本程序上次运行时无法写入记录它的文件 %2，也可能只是之后存入的内容"
                                     "没有记下。无法判断是哪一种，文件按它原样打开。")
                          .arg(QDir::toNativeSeparators(last), QDir::toNativeSeparators(OpenMeetingRecordFile()))
                          .toStdString());
            EXPECT_TRUE(aside.isEmpty());
            ASSERT_TRUE(gAdoConn && gAdoConn->isOpen());
            CloseADOConn(QStringLiteral("test"));
            EXPECT_EQ(Content(last), setContent);
            continue;
        }
        if (c.after == After::RecordUnreadable) {
            EXPECT_TRUE(box.startsWith(QStringLiteral("记录本程序上次打开的会议的文件 %1 无法读取")
                                           .arg(QDir::toNativeSeparators(OpenMeetingRecordFile()))))
                << box.toStdString();
            const QStringList copies =
                QDir(gSysPath.MeetFile).entryList({QStringLiteral("会议.含日志-*.QMF")}, QDir::Files);
            ASSERT_EQ(copies.size(), 1) << box.toStdString();
            EXPECT_TRUE(box.contains(QDir::toNativeSeparators(gSysPath.MeetFile + copies[0]))) << box.toStdString();
            EXPECT_EQ(aside.size(), 1);
            ASSERT_TRUE(gAdoConn && gAdoConn->isOpen());
            CloseADOConn(QStringLiteral("test"));
            EXPECT_EQ(Content(last), aloneContent);
            EXPECT_EQ(Content(gSysPath.MeetFile + copies[0]), held);
            continue;
        }
        if (c.after == After::OlderInPlace) {
            EXPECT_TRUE(box.startsWith(QStringLiteral("会议文件 %1 现在的内容不是本程序上次打开它时最后的内容。")
                                           .arg(QDir::toNativeSeparators(last))))
                << box.toStdString();
            ASSERT_EQ(aside.size(), 1);
            EXPECT_EQ(Bytes(gSysPath.MeetFile + aside[0]), wal);
            ASSERT_TRUE(gAdoConn && gAdoConn->isOpen());
            CloseADOConn(QStringLiteral("test"));
            EXPECT_EQ(Content(last), olderContent);
            continue;
        }
        EXPECT_TRUE(box.contains(QStringLiteral("为不把它们并入这个文件，本程序没有打开它。请关闭使用它们的程序后再打开。\n"
                                                "没有打开任何会议文件！请先新建或打开一个会议文件。")))
            << box.toStdString();
        EXPECT_FALSE(gAdoConn && gAdoConn->isOpen());
        EXPECT_TRUE(aside.isEmpty());
        EXPECT_EQ(Bytes(last + QStringLiteral("-wal")), wal);
        lock.closeWriteChannel();
        EXPECT_TRUE(lock.waitForFinished(20000));
    }
}

// The open meeting's file gone while another screen was open: back in the main
// window (返回) the box says so and offers 另存; 否 keeps the program as it
// is. The exit asks once every screen has closed: 取消 keeps the program, 是
// saves the copy from the open connection and then ends, the copy holding
// everything and named by Vote.ini.
TEST_F(MainWindowMeetFiles, AMeetingFileGoneIsSaidBackInTheMainWindowAndAtTheExit)
{
    const QString last = NewMeetingFile(QStringLiteral("会议.QMF"));
    gSysPar.meetfile = last;
    ASSERT_TRUE(main()->LoadAndShow());
    ASSERT_EQ(sPath, last);
    ASSERT_EQ(AdoConnExecute(QStringLiteral("Insert Into T_YA(ya_no, ya_name, ya_state, ya_result) "
                                            "Values(1, '预算', 2, '3|0|0')")),
              1);
    main()->hide();
    ASSERT_TRUE(QFile::remove(last));
    Boxes().clear();
    Boxes().answers = {vbNo};

    ShowFormByIdx(FormNo::Main); // 返回 from another screen

    ASSERT_TRUE(QTest::qWaitFor([] { return !Boxes().boxes.empty(); }));
    ASSERT_EQ(Boxes().boxes.size(), 1u);
    EXPECT_TRUE(Boxes().boxes[0].text.startsWith(
        QStringLiteral("会议文件 ") + QDir::toNativeSeparators(last) + QStringLiteral(" 已不在原处")))
        << Boxes().boxes[0].text.toStdString();
    EXPECT_TRUE(Boxes().boxes[0].text.contains(QStringLiteral("（1 项议案结果、0 条记名表决、0 人签到）")));
    EXPECT_TRUE(main()->isVisible());

    // 取消 at the exit: the program stays, nothing of the end has run.
    Boxes().clear();
    Boxes().answers = {vbYes, vbCancel};
    EXPECT_FALSE(main()->close());
    ASSERT_EQ(Boxes().boxes.size(), 2u) << BoxTexts().join('\n').toStdString();
    EXPECT_EQ(Boxes().boxes[0].text, QStringLiteral("确认退出系统"));
    EXPECT_TRUE(Boxes().boxes[1].text.contains(QStringLiteral("取消：不退出程序")));
    EXPECT_TRUE(steps.isEmpty());
    QCoreApplication::processEvents();
    EXPECT_EQ(Boxes().boxes.size(), 2u);

    // 是: the copy, then the end.
    const QString copy = gSysPath.MeetFile + QStringLiteral("救回.QMF");
    answers = {copy};
    Boxes().clear();
    Boxes().answers = {vbYes, vbYes};
    EXPECT_TRUE(main()->close());
    EXPECT_TRUE(steps.contains(QStringLiteral("end"))) << steps.join(' ').toStdString();
    EXPECT_EQ(Scalar(copy, "Select ya_result From T_YA"), QStringLiteral("3|0|0"));
    EXPECT_EQ(stored(), QStringLiteral("救回.QMF"));
    // The logs the closed connection left beside the old name went aside.
    EXPECT_TRUE(LogsBeside(last).isEmpty()) << LogsBeside(last).join(' ').toStdString();
    EXPECT_EQ(QDir(gSysPath.MeetFile).entryList({QStringLiteral("会议.QMF-wal.保留-*")}, QDir::Files).size(),
              1);
}

// The last meeting, reopened at start-up, is held to the program's own schema
// too: one redefined since is refused unwritten and no meeting is open.
TEST_F(MainWindowMeetFiles, StartRefusesALastMeetingWithRedefinedTables)
{
    const auto ReadFile = [](const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    for (const SchemaChange& c : MeetingSchemaChanges()) {
        SCOPED_TRACE(c.name);
        const QString last = NewMeetingFile(QStringLiteral("上次.QMF"));
        QString why;
        ASSERT_TRUE(ChangeSchema(last, c, &why)) << why.toStdString();
        const QByteArray before = ReadFile(last);
        gSysPar.meetfile = last;
        Boxes().clear();

        ASSERT_TRUE(main()->LoadAndShow());

        ASSERT_FALSE(Boxes().boxes.empty());
        EXPECT_TRUE(Boxes().boxes[0].text.startsWith(QStringLiteral("文件") + last +
                                                     QStringLiteral("已损坏，无法打开。")))
            << Boxes().boxes[0].text.toStdString();
        EXPECT_FALSE(gAdoConn && gAdoConn->isOpen());
        EXPECT_FALSE(meetingCommandsOn());
        EXPECT_EQ(ReadFile(last), before);
        EXPECT_FALSE(QFile::exists(last + "-wal"));
        EXPECT_FALSE(QFile::exists(last + "-shm"));
        delete frmMain::instance();
    }
}

// A last meeting file that must be refused (a log that makes it so, tables
// holding each other's rows, a pipe or a device in its place) is named with
// the reason at start-up, keeps its bytes and the files beside it, and no
// meeting is open.
TEST_F(MainWindowMeetFiles, StartNamesARefusedLastMeetingAndLeavesItAsItWas)
{
    QDir().mkpath(gSysPath.Temp);
    for (const RefusedFile& r : RefusedMeetingFiles()) {
        SCOPED_TRACE(r.name);
        const QString last = gSysPath.MeetFile + QStringLiteral("上次.QMF");
        for (const char* suffix : {"", "-wal", "-journal", "-shm"})
            QFile::remove(last + QLatin1String(suffix));
        ASSERT_EQ(NewMeetingFile(QStringLiteral("上次.QMF")), last);
        QString why;
        ASSERT_TRUE(r.make(last, &why)) << why.toStdString();
        const QStringList before = RefusedFileState(last);
        gSysPar.meetfile = last;
        Boxes().clear();

        ASSERT_TRUE(main()->LoadAndShow());

        ASSERT_FALSE(Boxes().boxes.empty());
        EXPECT_TRUE(Boxes().boxes[0].text.contains(last + QString::fromUtf8(r.why)))
            << Boxes().boxes[0].text.toStdString();
        EXPECT_FALSE(gAdoConn && gAdoConn->isOpen());
        EXPECT_FALSE(meetingCommandsOn());
        EXPECT_EQ(RefusedFileState(last), before);
        delete frmMain::instance();
    }
}

// A last meeting of more delegates (or seats of its seat map) than the
// program numbers is named at every start with how many it holds and how many
// the program takes; the program starts without it and the file keeps its
// bytes. One of as many as the program takes starts whole.
TEST_F(MainWindowMeetFiles, StartNamesALastMeetingOfTooManyDelegatesAndStartsWithoutIt)
{
    const struct {
        const char* name;
        bool (*fill)(const QString&, int, QString*);
        int rows;
        const char* why;
    } cases[] = {
        {"40000 delegates", FillDelegates, 40000, "有40000名代表，本系统最多可用32767名"},
        {"a seat map of 32768 seats", FillSeatMap, 32768, "座位图有32768个座位，本系统最多可用32767个"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString last = NewMeetingFile(QStringLiteral("上次.QMF"));
        QString why;
        ASSERT_TRUE(c.fill(last, c.rows, &why)) << why.toStdString();
        const QByteArray before = [&] {
            QFile f(last);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();
        for (int start = 1; start <= 2; ++start) {
            SCOPED_TRACE(start);
            gSysPar.meetfile = last;
            Boxes().clear();

            ASSERT_TRUE(main()->LoadAndShow());

            ASSERT_EQ(Boxes().boxes.size(), 1u) << BoxTexts().join('\n').toStdString();
            EXPECT_EQ(Boxes().boxes[0].text, QStringLiteral("文件") + last + QStringLiteral("无法打开：会议文件中") +
                                                 QString::fromUtf8(c.why) + QStringLiteral("。"));
            EXPECT_FALSE(gAdoConn && gAdoConn->isOpen());
            EXPECT_FALSE(meetingCommandsOn());
            EXPECT_EQ(giVoteManCount, 0);
            QFile f(last);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_EQ(f.readAll(), before);
            EXPECT_FALSE(QFile::exists(last + "-wal"));
            delete frmMain::instance();
        }
    }

    const QString whole = NewMeetingFile(QStringLiteral("整场.QMF"));
    QString why;
    ASSERT_TRUE(FillDelegates(whole, 32767, &why)) << why.toStdString();
    ASSERT_TRUE(FillSeatMap(whole, 32767, &why)) << why.toStdString();
    gSysPar.meetfile = whole;
    Boxes().clear();

    ASSERT_TRUE(main()->LoadAndShow());

    EXPECT_TRUE(Boxes().boxes.empty()) << BoxTexts().join('\n').toStdString();
    EXPECT_TRUE(meetingCommandsOn());
    EXPECT_EQ(giVoteManCount, 32767);
}

// A check killed midway (the program ended by force while it checked a large
// meeting file with its log) left the copies of the file and its log in the
// Temp folder; start-up removes them before it opens the last meeting.
TEST_F(MainWindowMeetFiles, StartRemovesTheCopiesAKilledCheckLeft)
{
    const QString last = NewMeetingFile(QStringLiteral("上次.QMF"));
    ASSERT_FALSE(last.isEmpty());
    const QString left = gSysPath.Temp + QStringLiteral(".vtcheck-Qa81Zx");
    ASSERT_TRUE(QDir().mkpath(left));
    ASSERT_TRUE(QFile::copy(last, left + QStringLiteral("/check.db")));
    ASSERT_TRUE(QFile::copy(last, left + QStringLiteral("/check.db-wal")));
    gSysPar.meetfile = last;
    Boxes().clear();

    ASSERT_TRUE(main()->LoadAndShow());

    EXPECT_TRUE(Boxes().boxes.empty());
    EXPECT_FALSE(QFileInfo::exists(left));
    EXPECT_TRUE(gAdoConn && gAdoConn->isOpen());
    EXPECT_TRUE(QFileInfo::exists(last));
}

// A meeting the operator saved or opened in the program's temporary folder
// (as earlier versions allowed) survives every start:
// named by Vote.ini and opened, named but refused (here: another program's
// log that makes it so) or held by another program, or no longer named since
// another meeting was opened. Its logs stay with it; the log names it.
TEST_F(MainWindowMeetFiles, StartKeepsEveryMeetingInTheTemporaryFolder)
{
    QDir().mkpath(gSysPath.Temp);
    const QString inTemp = gSysPath.Temp + QStringLiteral("临时.QMF");
    const QString elsewhere = NewMeetingFile(QStringLiteral("别的.QMF"));
    ASSERT_FALSE(elsewhere.isEmpty());
    const QString picture = gSysPath.Temp + QStringLiteral("093015123.jpg");
    struct Case {
        const char* name;
        bool named;                                         // Vote.ini names the meeting in the folder
        std::function<bool(const QString&, QString*)> make; // what else is done to it
        bool held = false; // another program holds it while the program starts
    };
    const RefusedFile refused = RefusedMeetingFiles().front();
    const Case cases[] = {
        {"named and opened", true, {}},
        {"named and refused", true, refused.make},
        {"named and held by another program", true, {}, true},
        {"another meeting opened since", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* suffix : {"", "-wal", "-journal", "-shm"})
            QFile::remove(inTemp + QLatin1String(suffix));
        const QString made = NewMeetingFile(QStringLiteral("临时.QMF"));
        ASSERT_TRUE(QFile::rename(made, inTemp));
        QString why;
        if (c.make) {
            ASSERT_TRUE(c.make(inTemp, &why)) << why.toStdString();
        }
        // A picture sent to the chairman screen, with the mark inside that makes it the program's.
        QImage sent(8, 8, QImage::Format_RGB32);
        sent.fill(Qt::black);
        sent.setText(QStringLiteral("Comment"), QString::fromLatin1(kChairmanPictureMark));
        ASSERT_TRUE(sent.save(picture, "JPEG"));
        const QStringList before = RefusedFileState(inTemp);
        gSysPar.meetfile = c.named ? inTemp : elsewhere;
        QFile::remove(gSysPath.ErrLog);
        std::unique_ptr<LockFromAnotherThread> other;
        if (c.held) {
            other = std::make_unique<LockFromAnotherThread>(inTemp);
            ASSERT_TRUE(other->held());
        }

        ASSERT_TRUE(main()->LoadAndShow());

        other.reset();
        CloseADOConn(QStringLiteral("test"));
        EXPECT_TRUE(QFileInfo(inTemp).isFile());
        if (c.make) {
            EXPECT_EQ(RefusedFileState(inTemp), before);
        }
        EXPECT_FALSE(QFileInfo::exists(picture));
        FlushLog(); // the same lines as at the start before, within a second
        QFile log(gSysPath.ErrLog);
        ASSERT_TRUE(log.open(QIODevice::ReadOnly));
        const QString logged = QString::fromUtf8(log.readAll());
        EXPECT_TRUE(logged.contains(QStringLiteral("中本程序留下的 093015123.jpg"))) << logged.toStdString();
        EXPECT_TRUE(logged.contains(QStringLiteral("中的 临时.QMF 是数据库文件"))) << logged.toStdString();
        delete frmMain::instance();
    }
}

TEST_F(MainWindowMeetFiles, AboutShowsTheNeutralBox)
{
    gSysPar.meetfile = NewMeetingFile(QStringLiteral("m.QMF"));
    ASSERT_TRUE(main()->LoadAndShow());
    QString title, version;
    QTimer::singleShot(0, [&] {
        if (!frmAbout1::exists())
            return;
        frmAbout1* box = frmAbout1::instance();
        title = box->findChild<QLabel*>(QStringLiteral("lblTitle"))->text();
        version = box->findChild<QLabel*>(QStringLiteral("lblVersion"))->text();
        QTest::keyClick(box, Qt::Key_Escape);
    });
    trigger("munAbout");
    EXPECT_EQ(title, AppTitle());
    EXPECT_TRUE(version.startsWith(QStringLiteral("版本 "))) << version.toStdString();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(frmAbout1::exists());
}

// The name "关于" asks for outside the neutral mode is a registered screen.
TEST_F(MainWindowMeetFiles, AboutInTheEditionBuildShowsTheBrandedBox)
{
    gSysPar.meetfile = NewMeetingFile(QStringLiteral("m.QMF"));
    gBrandMode = 2;
    ASSERT_TRUE(main()->LoadAndShow());
    QString shown, version;
    QTimer::singleShot(0, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->isVisible() && w->objectName().startsWith(QStringLiteral("frmAbout"))) {
                shown = w->objectName();
                version = w->findChild<QLabel*>(QStringLiteral("lblVersion"))->text();
                QTest::keyClick(w, Qt::Key_Escape);
            }
        }
    });
    trigger("munAbout");
    EXPECT_EQ(shown, QStringLiteral("frmAbout"));
    EXPECT_TRUE(version.startsWith(QStringLiteral("版本 "))) << version.toStdString();
    EXPECT_TRUE(version.contains(QStringLiteral("(OE)"))) << version.toStdString();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(frmAbout::exists());
}

} // namespace
} // namespace vt::test
