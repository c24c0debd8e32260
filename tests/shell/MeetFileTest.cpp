#include "MeetFileFixture.h"
#include "core/ErrLogRepeats.h"
#include "core/FileIdentity.h"
#include "core/IniFile.h"
#include "core/MsgBox.h"
#include "core/OpenMeetingRecord.h"
#include "core/mdlFile.h"
#include "core/mdlMain.h"
#include "core/widgets/mdlForm.h"
#include "data/DataFixture.h"
#include "data/LastMeetingCheck.h"
#include "data/mdlMeetMap.h"
#include "shell/frmMain.h"
#include "shell/frmMeetInfo.h"

#include <QCoreApplication>
#include <QPointer>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QUrl>
#include <QWidget>
#include <cstdio>
#include <deque>
#include <functional>
#include <optional>
#include <sqlite3.h>
#include <unistd.h>

namespace vt::test {
namespace {

using MeetFileTest = MeetFileFixture;

// A hall of two rows of three cells with one aisle: five real seats.
QString SmallHall()
{
    IniArySeatMap(2, 3);
    int16_t no = 0;
    for (int r = 1; r <= 2; ++r) {
        for (int c = 1; c <= 3; ++c) {
            SeatType& s = gtSeatMap(r, c);
            s.lSeatState = (r == 2 && c == 2) ? ssAisle : ssSeat;
            if (s.lSeatState == ssSeat) {
                s.iSeatNo = ++no;
                s.iKeyNo = no;
            }
        }
    }
    return LetSeatMap();
}

// ---- New meeting ----------------------------------------------------------

TEST_F(MeetFileTest, NewMeetingTakesSystemSeatMapAndOneDelegatePerSeat)
{
    struct Case {
        const char* name;
        int systemMap; // 0 shipped hall, 1 small hall, 2 no seat map in the system database
        int seats;
    };
    const Case cases[] = {{"shipped hall", 0, 80}, {"small hall", 1, 5}, {"no system map", 2, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString expectedMap;
        if (c.systemMap == 1) {
            expectedMap = SmallHall();
            ASSERT_EQ(AdoConnExecuteSys(QStringLiteral("Update T_ZX Set zx_par=?"), {expectedMap}), 1);
        } else if (c.systemMap == 2) {
            ASSERT_GE(AdoConnExecuteSys(QStringLiteral("Delete From T_ZX")), 0);
        } else {
            ASSERT_TRUE(OpenAdoRstSys(QStringLiteral("Select zx_par From T_ZX")));
            expectedMap = gAdoRstSys.text(0, QStringLiteral("zx_par"));
            CloseAdoRstSys();
        }
        const QString target = gSysPath.MeetFile + QString::fromUtf8(c.name) + QStringLiteral(".QMF");
        // Typed without the extension: the dialog adds it.
        dialogAnswers = {gSysPath.MeetFile + QString::fromUtf8(c.name)};
        calls.clear();
        MarkPositions();

        NewMeetFile();

        EXPECT_TRUE(BoxTexts().isEmpty()) << BoxTexts().join('\n').toStdString();
        ASSERT_TRUE(ExistFile(target));
        EXPECT_EQ(sPath, target);
        // Anonymous, each on a seat of its own.
        EXPECT_EQ(
            Rows(target, QStringLiteral("Select count(*), count(distinct ry_seat), "
                                        "count(*) Filter (Where ry_seat > 0) From T_RY Where ry_name=''")),
            QStringList{QStringLiteral("%1|%1|%1").arg(c.seats)});
        EXPECT_EQ(Rows(target, QStringLiteral("Select count(*) From T_RY")),
                  QStringList{QString::number(c.seats)});
        // The attendance field holds 1 to 9999.
        EXPECT_EQ(Rows(target,
                       QStringLiteral("Select hy_name, hy_manproper, hy_place, hy_passrate = 50 From T_HY")),
                  QStringList{QStringLiteral("新建会议|%1||1").arg(std::max(c.seats, 1))});
        EXPECT_EQ(Rows(target, QStringLiteral("Select zx_par From T_ZX")),
                  c.systemMap == 2 ? QStringList{} : QStringList{expectedMap});
        EXPECT_EQ(Rows(target, QStringLiteral("Select count(*) From T_YA")),
                  QStringList{QStringLiteral("0")});
        EXPECT_EQ(giVoteManCount, c.seats);
        EXPECT_EQ(gtMeetInfo.hy_manproper, std::max(c.seats, 1));
        EXPECT_EQ(gSysPar.meetfile, target);
        EXPECT_EQ(IniMeetFile(), QString::fromUtf8(c.name) + QStringLiteral(".QMF"));
        EXPECT_EQ(calls.last(), QStringLiteral("enable:1"));
        EXPECT_TRUE(calls.contains(QStringLiteral("title:") + GetFileName(target, true)));
        EXPECT_TRUE(PositionsReset());
        EXPECT_TRUE(Leftovers(gSysPath.MeetFile).isEmpty())
            << Leftovers(gSysPath.MeetFile).join(' ').toStdString();
        Boxes().clear();
    }
}

// The first row is the meeting window's save: the template's count is held
// within the expected attendance, the warning rule and the rate type take
// what the window can show, the keypad display follows the keypad model.
TEST_F(MeetFileTest, NewMeetingRowIsWrittenAsTheMeetingWindowSavesIt)
{
    {
        SqliteDb db;
        ASSERT_TRUE(db.open(gSysPath.MeetVoteTemplate, SqliteDb::Mode::System));
        ASSERT_EQ(db.execute(QStringLiteral("Update T_HY Set hy_passman=500, hy_countpass=7, hy_ratetype=1, "
                                            "hy_keyshowresult=1, hy_signvote=1")),
                  1);
    }
    ASSERT_EQ(AdoConnExecuteSys(QStringLiteral("Update T_ZX Set zx_par=?"), {SmallHall()}), 1);
    struct Case {
        int keyboard;
        const char* row;
    } cases[] = {{4, "新建会议|5|5|0|1|1|1"}, {2, "新建会议|5|5|0|1|1|0"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keyboard);
        gSysPar.keyboardtype = c.keyboard;
        const QString target = gSysPath.MeetFile + QStringLiteral("键盘%1.QMF").arg(c.keyboard);
        dialogAnswers = {target};
        Boxes().clear();

        NewMeetFile();

        EXPECT_TRUE(BoxTexts().isEmpty()) << BoxTexts().join('\n').toStdString();
        EXPECT_EQ(Rows(target, QStringLiteral("Select hy_name, hy_manproper, hy_passman, hy_countpass, "
                                              "hy_ratetype, hy_signvote, hy_keyshowresult From T_HY")),
                  QStringList{QString::fromUtf8(c.row)});
        EXPECT_EQ(gtMeetInfo.hy_passman, 5);
        EXPECT_FALSE(frmMeetInfo::exists());
        EXPECT_EQ(sPath, target);
    }
}

TEST_F(MeetFileTest, NewMeetingOverAnExistingNameIsRefusedAndTheFileUntouched)
{
    const QString existing = gSysPath.MeetFile + QStringLiteral("已有.QMF");
    {
        QFile f(existing);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not to be touched");
    }
    // No question whether to replace it: the command only says so and asks again.
    dialogAnswers = {existing, QString()};
    Boxes().answers = {vbOK};

    NewMeetFile();

    EXPECT_EQ(dialogs.size(), 2u);
    ASSERT_EQ(Boxes().boxes.size(), 1u);
    EXPECT_EQ(Boxes().boxes[0].text,
              QStringLiteral("文件名") + existing + QStringLiteral("已存在，请另命名。"));
    EXPECT_EQ(Boxes().boxes[0].title, QStringLiteral("新建会议"));
    EXPECT_EQ(Bytes(existing), QByteArray("not to be touched"));
    ExpectOldMeetingUsable();
    EXPECT_TRUE(calls.isEmpty()) << calls.join(' ').toStdString();
    EXPECT_EQ(IniMeetFile(), QStringLiteral("旧会议.QMF"));
}

TEST_F(MeetFileTest, CancellingNewKeepsTheMeetingButClosesOtherScreens)
{
    auto* other = new QWidget;
    other->setObjectName(QStringLiteral("frmMeetMan"));
    FormLoaded(other);
    QPointer<QWidget> watch(other);

    NewMeetFile();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    EXPECT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].title, QStringLiteral("新建会议文件"));
    EXPECT_TRUE(watch.isNull());
    ExpectOldMeetingUsable();
    EXPECT_TRUE(calls.isEmpty());
    EXPECT_TRUE(PositionsKept());
    EXPECT_TRUE(Boxes().boxes.empty());
}

// A new meeting that cannot be made says why, with the file: a full disk as
// "磁盘空间不足", as every whole-file write says it.
TEST_F(MeetFileTest, FailedNewMeetingLeavesNoFileAndTheOldMeetingOpen)
{
    struct Case {
        const char* name;
        bool removeTemplate;
        bool diskFull;
        QString target;
        QString says;
    };
    const QString full = gSysPath.MeetFile + QStringLiteral("满.QMF");
    const Case cases[] = {
        {"template missing", true, false, gSysPath.MeetFile + QStringLiteral("新.QMF"),
         QStringLiteral("无法读取会议模板文件：") + gSysPath.MeetVoteTemplate},
        {"folder missing", false, false, gSysPath.MeetFile + QStringLiteral("无此目录/新.QMF"),
         QStringLiteral("无法写入文件 ") + gSysPath.MeetFile + QStringLiteral("无此目录/新.QMF：")},
        {"disk full", false, true, full,
         QStringLiteral("无法写入文件 ") + full + QStringLiteral("：磁盘空间不足")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.removeTemplate) {
            ASSERT_TRUE(QFile::rename(gSysPath.MeetVoteTemplate, gSysPath.MeetVoteTemplate + ".away"));
        }
        dialogAnswers = {c.target};
        Boxes().clear();
        // The log's own line fits under the limit; the template does not.
        QFile::remove(gSysPath.ErrLog);
        ASSERT_GT(QFileInfo(gSysPath.MeetVoteTemplate + (c.removeTemplate ? ".away" : "")).size(), 16384);

        {
            std::optional<FileSizeLimit> limit;
            if (c.diskFull)
                limit.emplace(16384);
            NewMeetFile();
        }

        ASSERT_EQ(Boxes().boxes.size(), 1u) << BoxTexts().join('\n').toStdString();
        EXPECT_EQ(Boxes().boxes[0].title, QStringLiteral("frmMian_mnuNew_Click"));
        EXPECT_TRUE(Boxes().boxes[0].text.startsWith(c.says)) << Boxes().boxes[0].text.toStdString();
        EXPECT_FALSE(QFileInfo::exists(c.target));
        EXPECT_TRUE(Leftovers(gSysPath.MeetFile).isEmpty());
        ExpectOldMeetingUsable();
        EXPECT_EQ(IniMeetFile(), QStringLiteral("旧会议.QMF"));
        if (c.removeTemplate) {
            ASSERT_TRUE(QFile::rename(gSysPath.MeetVoteTemplate + ".away", gSysPath.MeetVoteTemplate));
        }
    }
}

TEST_F(MeetFileTest, NewMeetingThatFailsHalfWayIsRemovedAndTheOldMeetingReopened)
{
    // A seat map the meeting's delegates table cannot take: T_RY is gone from
    // the template, so the delegates step fails after the file was opened.
    {
        SqliteDb db;
        ASSERT_TRUE(db.open(gSysPath.MeetVoteTemplate, SqliteDb::Mode::System));
        ASSERT_GE(db.execute(QStringLiteral("Create Trigger no_delegates Before Insert On T_RY "
                                            "Begin Select raise(abort, 'refused'); End")),
                  0);
    }
    const QString target = gSysPath.MeetFile + QStringLiteral("半途.QMF");
    dialogAnswers = {target};

    NewMeetFile();

    ASSERT_FALSE(Boxes().boxes.empty());
    EXPECT_FALSE(QFileInfo::exists(target));
    EXPECT_TRUE(Leftovers(gSysPath.MeetFile).isEmpty());
    ExpectOldMeetingUsable();
    EXPECT_EQ(calls.last(), QStringLiteral("enable:1"));
    EXPECT_EQ(IniMeetFile(), QStringLiteral("旧会议.QMF"));
}

// A system seat map of more seats than the program numbers makes no new
// meeting: one box says how many it holds and how many the program takes, no
// file is left and the meeting open before stays, also in Vote.ini.
TEST_F(MeetFileTest, ASystemSeatMapOfMoreSeatsThanTheProgramNumbersMakesNoNewMeeting)
{
    QString why;
    ASSERT_TRUE(FillSeatMap(gSysPath.SysDB, 32768, &why)) << why.toStdString();
    const QByteArray iniBefore = Bytes(gSysPath.VoteIni);
    const QString target = gSysPath.MeetFile + QStringLiteral("大厅.QMF");
    dialogAnswers = {target};
    Boxes().clear();

    NewMeetFile();

    EXPECT_EQ(BoxTexts(), QStringList{QStringLiteral(
                              "新建会议: 系统数据库中的座位图有32768个座位，本系统最多可用32767个，不能用于新建会议。")});
    EXPECT_FALSE(QFileInfo::exists(target));
    EXPECT_TRUE(Leftovers(gSysPath.MeetFile).isEmpty());
    ExpectOldMeetingUsable();
    EXPECT_EQ(Bytes(gSysPath.VoteIni), iniBefore);
}

// ---- Save as --------------------------------------------------------------

TEST_F(MeetFileTest, SaveAsOpensTheCopyAndLeavesTheOldFileAsItWas)
{
    struct Case {
        const char* name;
        QString target;
        QString stored; // [syspar] meetfile afterwards
    };
    const QString elsewhere = app_->root() + QStringLiteral("/别处/副本.QMF");
    QDir().mkpath(app_->root() + QStringLiteral("/别处"));
    const Case cases[] = {
        {"in the meeting folder", gSysPath.MeetFile + QStringLiteral("副本.QMF"), QStringLiteral("副本.QMF")},
        {"elsewhere", elsewhere, elsewhere},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every copy starts from the same open meeting.
        ASSERT_TRUE(OpenMeetFile(old_, false, moOpen));
        const QStringList before = Content(old_);
        dialogAnswers = {c.target};
        calls.clear();
        MarkPositions();

        SaveMeetFileAs();

        EXPECT_TRUE(Boxes().boxes.empty()) << BoxTexts().join('\n').toStdString();
        EXPECT_EQ(dialogs.back().title, QStringLiteral("会议文件另存为"));
        EXPECT_EQ(sPath, c.target);
        EXPECT_EQ(gSysPar.meetfile, c.target);
        EXPECT_EQ(IniMeetFile(), c.stored);
        EXPECT_TRUE(calls.contains(QStringLiteral("title:副本.QMF")));
        EXPECT_TRUE(PositionsReset());
        EXPECT_EQ(Content(c.target), before);
        EXPECT_EQ(giVoteManCount, 3);
        // Work goes on in the copy; the old file keeps what it had.
        EXPECT_EQ(AdoConnExecute(QStringLiteral("Update T_HY Set hy_name='副本'")), 1);
        EXPECT_EQ(Content(old_), before);
        EXPECT_NE(Content(c.target), before);
    }
}

TEST_F(MeetFileTest, SaveAsOntoTheOpenFileUnderAnyOtherSpellingDoesNothing)
{
    const QString dir = gSysPath.MeetFile;
    const QString symlink = app_->root() + QStringLiteral("/链接.QMF");
    const QString hardlink = app_->root() + QStringLiteral("/硬链接.QMF");
    ASSERT_TRUE(QFile::link(old_, symlink));
    ASSERT_EQ(::link(QFile::encodeName(old_).constData(), QFile::encodeName(hardlink).constData()), 0);
    const QString spellings[] = {
        old_,
        dir + QStringLiteral("./旧会议.QMF"),
        dir + QStringLiteral("../MeetFile//旧会议.QMF"),
        symlink,
        hardlink,
    };
    const QStringList before = Content(old_);
    for (const QString& s : spellings) {
        SCOPED_TRACE(s.toStdString());
        dialogAnswers = {s};
        Boxes().clear();

        SaveMeetFileAs();

        // Nothing to replace: not even the question is asked.
        EXPECT_TRUE(Boxes().boxes.empty()) << BoxTexts().join('\n').toStdString();
        EXPECT_EQ(sPath, old_);
        ASSERT_TRUE(gAdoConn && gAdoConn->isOpen());
        EXPECT_TRUE(calls.isEmpty()) << calls.join(' ').toStdString();
        EXPECT_EQ(Content(old_), before);
        EXPECT_EQ(IniMeetFile(), QStringLiteral("旧会议.QMF"));
    }
    ExpectOldMeetingUsable();
}

TEST_F(MeetFileTest, SaveAsOverAnotherFileOnlyAfterYes)
{
    const QString other = gSysPath.MeetFile + QStringLiteral("另一个.QMF");
    for (const int answer : {vbNo, vbYes}) {
        SCOPED_TRACE(answer);
        {
            QFile f(other);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write("another file");
        }
        dialogAnswers = {other};
        Boxes().clear();
        Boxes().answers = {answer};
        const QStringList before = Content(old_);

        SaveMeetFileAs();

        ASSERT_EQ(Boxes().boxes.size(), 1u);
        EXPECT_EQ(Boxes().boxes[0].text, QStringLiteral("文件") + other + QStringLiteral("已存在，是否替换"));
        EXPECT_EQ(Boxes().boxes[0].title, QStringLiteral("提示"));
        EXPECT_EQ(Boxes().boxes[0].style & 0xF0, vbQuestion);
        EXPECT_EQ(Boxes().boxes[0].style & 0x0F, vbYesNo);
        EXPECT_EQ(dialogs.size(), answer == vbNo ? 1u : 2u);

        if (answer == vbNo) {
            EXPECT_EQ(Bytes(other), QByteArray("another file"));
            ExpectOldMeetingUsable();
            EXPECT_TRUE(calls.isEmpty());
        } else {
            EXPECT_EQ(sPath, other);
            EXPECT_EQ(Content(other), before);
        }
    }
}

// The program's temporary folder is emptied of the program's own files at
// every start: 另存 and 新建 make no meeting there (nor in a folder under it,
// nor through a link to it), and say why; 新建 asks for another name.
TEST_F(MeetFileTest, SaveAsAndNewIntoTheTemporaryFolderAreRefused)
{
    QDir().mkpath(gSysPath.Temp + QStringLiteral("backup-push"));
    const QString link = app_->root() + QStringLiteral("/临时链接");
    ASSERT_TRUE(QFile::link(gSysPath.Temp, link));
    const QString targets[] = {gSysPath.Temp + QStringLiteral("临时.QMF"),
                               gSysPath.Temp + QStringLiteral("backup-push/临时.QMF"),
                               link + QStringLiteral("/临时.QMF")};
    const QString says = QStringLiteral("是程序的临时文件夹，每次启动时都会清理，会议文件不能保存在这里");
    for (const QString& target : targets) {
        SCOPED_TRACE(target.toStdString());
        dialogAnswers = {target};
        Boxes().clear();
        SaveMeetFileAs();
        ASSERT_EQ(Boxes().boxes.size(), 1u) << BoxTexts().join('\n').toStdString();
        EXPECT_EQ(Boxes().boxes[0].title, QStringLiteral("会议文件另存为"));
        EXPECT_TRUE(Boxes().boxes[0].text.contains(says)) << Boxes().boxes[0].text.toStdString();
        EXPECT_FALSE(QFileInfo::exists(target));
        ExpectOldMeetingUsable();

        const QString other = gSysPath.MeetFile + QStringLiteral("别处.QMF");
        dialogAnswers = {target, other};
        Boxes().clear();
        NewMeetFile();
        ASSERT_EQ(Boxes().boxes.size(), 1u) << BoxTexts().join('\n').toStdString();
        EXPECT_EQ(Boxes().boxes[0].title, QStringLiteral("新建会议"));
        EXPECT_TRUE(Boxes().boxes[0].text.contains(says)) << Boxes().boxes[0].text.toStdString();
        EXPECT_FALSE(QFileInfo::exists(target));
        EXPECT_EQ(sPath, other);
        ASSERT_TRUE(OpenMeetFile(old_, false, moOpen));
        QFile::remove(other);
    }
}

// 打开 takes no meeting from the program's temporary folder either (a folder
// under it such as the backup push's copies, a link to it, a file whose link
// leads into it): it says why, and the open meeting stays open and named.
TEST_F(MeetFileTest, OpenFromTheTemporaryFolderIsRefused)
{
    QDir().mkpath(gSysPath.Temp + QStringLiteral("backup-push/meeting/1"));
    const QString inTemp = gSysPath.Temp + QStringLiteral("临时.QMF");
    const QString pushed = gSysPath.Temp + QStringLiteral("backup-push/meeting/1/旧会议.QMF");
    ASSERT_TRUE(gAdoConn->backupTo(inTemp));
    ASSERT_TRUE(gAdoConn->backupTo(pushed));
    const QString folderLink = app_->root() + QStringLiteral("/临时链接");
    ASSERT_TRUE(QFile::link(gSysPath.Temp, folderLink));
    const QString fileLink = gSysPath.MeetFile + QStringLiteral("链接.QMF");
    ASSERT_TRUE(QFile::link(pushed, fileLink));
    const QString says =
        QStringLiteral("是程序的临时文件夹，每次启动时都会清理，双机备份也在其中放入和删除会议文件的"
                       "副本，会议文件不能从这里打开");
    for (const QString& target : {inTemp, pushed, folderLink + QStringLiteral("/临时.QMF"), fileLink}) {
        SCOPED_TRACE(target.toStdString());
        dialogAnswers = {target};
        Boxes().clear();
        calls.clear();
        MarkPositions();

        LoadMeetFile();

        ASSERT_EQ(Boxes().boxes.size(), 1u) << BoxTexts().join('\n').toStdString();
        EXPECT_EQ(Boxes().boxes[0].title, QStringLiteral("打开会议文件"));
        EXPECT_TRUE(Boxes().boxes[0].text.contains(says)) << Boxes().boxes[0].text.toStdString();
        ExpectOldMeetingUsable();
        EXPECT_EQ(IniMeetFile(), QStringLiteral("旧会议.QMF"));
        EXPECT_TRUE(PositionsKept());
        EXPECT_TRUE(calls.isEmpty()) << calls.join(' ').toStdString();
    }
    // Copied out of it, the same file opens.
    const QString out = gSysPath.MeetFile + QStringLiteral("取出.QMF");
    ASSERT_TRUE(QFile::copy(pushed, out));
    dialogAnswers = {out};
    Boxes().clear();
    LoadMeetFile();
    EXPECT_EQ(sPath, out);
    EXPECT_TRUE(Boxes().boxes.empty()) << BoxTexts().join('\n').toStdString();
}

namespace {

// The rescue copies of "旧会议.QMF" in the meeting-file folder, by name.
QStringList RescueCopies(const QString& folder = gSysPath.MeetFile)
{
    QStringList out;
    for (const QString& name :
         QDir(folder).entryList({QStringLiteral("旧会议.救援副本-*.QMF")}, QDir::Files, QDir::Name))
        out << QDir(folder).filePath(name);
    return out;
}

// The open meeting as a meeting is used: a stored result with its named
// answers, and every delegate signed in.
void StoreSomeMeeting()
{
    ASSERT_EQ(AdoConnExecute(QStringLiteral("Insert Into T_YA(ya_no, ya_name, ya_state, ya_result, ya_rule) "
                                            "Values(1, '预算', 2, '3|0|0', 1)")),
              1);
    const qlonglong ya = gAdoConn->lastInsertId();
    ASSERT_EQ(
        AdoConnExecute(
            QStringLiteral("Insert Into T_AJ(ya_id, ry_id, aj_key) Select ?, ry_id, '1' From T_RY"), {ya}),
        3);
    ASSERT_EQ(AdoConnExecute(QStringLiteral("Update T_RY Set ry_signtime='2026-12-12  09:00:00'")), 3);
}

// An older copy of the open meeting beside it, taken before StoreSomeMeeting:
// what it holds, and what the meeting holds after.
struct OlderCopy {
    QString path = gSysPath.MeetFile + QStringLiteral("旧副本.QMF");
    QStringList content;
    QStringList held;
};
void StoreAfterAnOlderCopy(OlderCopy* c)
{
    ASSERT_TRUE(gAdoConn->backupTo(c->path));
    c->content = Content(c->path);
    StoreSomeMeeting();
    c->held = Content(sPath);
}

// What is done to the open meeting's file from outside.
struct Removal {
    const char* name;
    std::function<void(const QString& file)> apply;
};

const Removal kRemovals[] = {
    {"deleted", [](const QString& f) { ASSERT_TRUE(QFile::remove(f)); }},
    {"renamed away", [](const QString& f) { ASSERT_TRUE(QFile::rename(f, f + QStringLiteral(".改名"))); }},
    {"replaced by another file",
     [](const QString& f) {
         const QString other = NewMeetingFile(QStringLiteral("别人的.QMF"));
         ASSERT_EQ(::rename(QFile::encodeName(other).constData(), QFile::encodeName(f).constData()), 0);
     }},
};

} // namespace

// 另存 after the open meeting's file went: the copy is written from the open
// connection (every result, named answer and sign-in it held), opens as any
// copy does, and a box and the log say where the meeting now is; the file
// that took the old name, if any, stays as it was, and the logs the closed
// connection left there go aside under names of their own, as they were.
// The old name itself is refused, with the connection still holding it all.
TEST_F(MeetFileTest, SaveAsAfterTheOpenFileWentCopiesWhatTheConnectionHolds)
{
    for (const Removal& r : kRemovals) {
        SCOPED_TRACE(r.name);
        TearDown();
        SetUp();
        StoreSomeMeeting();
        const QStringList before = Content(old_);
        r.apply(old_);
        const QByteArray there = Bytes(old_);
        const QByteArray log = Bytes(old_ + QStringLiteral("-wal"));
        ASSERT_TRUE(MeetFileMoved());

        // Its own name: refused, nothing closed.
        dialogAnswers = {old_};
        Boxes().clear();
        SaveMeetFileAs();
        ASSERT_EQ(Boxes().boxes.size(), 1u) << BoxTexts().join('\n').toStdString();
        EXPECT_TRUE(Boxes().boxes[0].text.contains(QStringLiteral("已不在原处的会议文件原来的名字")))
            << Boxes().boxes[0].text.toStdString();
        ASSERT_TRUE(gAdoConn && gAdoConn->isOpen());
        EXPECT_EQ(sPath, old_);
        EXPECT_EQ(MeetingHoldings(), QStringLiteral("1 项议案结果、3 条记名表决、3 人签到"));

        const QString copy = gSysPath.MeetFile + QStringLiteral("救回.QMF");
        dialogAnswers = {copy};
        Boxes().clear();
        calls.clear();
        MarkPositions();
        SaveMeetFileAs();

        ASSERT_EQ(Boxes().boxes.size(), 1u) << BoxTexts().join('\n').toStdString();
        EXPECT_EQ(Boxes().boxes[0].title, QStringLiteral("会议文件另存为"));
        const QString said =
            QStringLiteral("会议文件 %1 已不在原处，本程序打开着的内容（1 项议案结果、3 条记名表决、"
                           "3 人签到）已另存为 %2，现在使用的是 %2。")
                .arg(QDir::toNativeSeparators(old_), QDir::toNativeSeparators(copy));
        EXPECT_EQ(Boxes().boxes[0].text, said);
        EXPECT_TRUE(LogText().contains(said)) << LogText().toStdString();
        EXPECT_EQ(sPath, copy);
        EXPECT_FALSE(MeetFileMoved());
        EXPECT_EQ(IniMeetFile(), QStringLiteral("救回.QMF"));
        EXPECT_EQ(Content(copy), before);
        EXPECT_TRUE(PositionsReset());
        EXPECT_EQ(giVoteManCount, 3);
        EXPECT_EQ(Bytes(old_), there);
        EXPECT_TRUE(LogsBeside(old_).isEmpty()) << LogsBeside(old_).join(' ').toStdString();
        const QStringList aside =
            QDir(gSysPath.MeetFile).entryList({QStringLiteral("旧会议.QMF-wal.保留-*")}, QDir::Files);
        ASSERT_EQ(aside.size(), 1);
        EXPECT_EQ(Bytes(gSysPath.MeetFile + aside[0]), log);
    }
}

// 打开 of the name the open meeting's file was at, an older copy of it
// renamed over it since: the logs there are the open meeting's, so the box
// says the file is gone and offers 另存 first. 否 refuses the opening, the
// meeting as it was; 是 saves the copy (the closed connection's logs then go
// aside), and the file under the name opens exactly as it was put there.
TEST_F(MeetFileTest, OpeningTheNameTheMeetingWasAtOffersSaveAsFirst)
{
    for (const int answer : {vbNo, vbYes}) {
        SCOPED_TRACE(answer == vbYes ? "是" : "否");
        TearDown();
        SetUp();
        OlderCopy o;
        StoreAfterAnOlderCopy(&o);
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_EQ(::rename(QFile::encodeName(o.path).constData(), QFile::encodeName(old_).constData()), 0);
        const QString copy = gSysPath.MeetFile + QStringLiteral("救回.QMF");
        dialogAnswers = {old_, copy};
        Boxes().clear();
        Boxes().answers = {answer};

        LoadMeetFile();

        ASSERT_FALSE(Boxes().boxes.empty());
        EXPECT_TRUE(Boxes().boxes[0].text.startsWith(
            QStringLiteral("会议文件 %1 已不在原处").arg(QDir::toNativeSeparators(old_))))
            << Boxes().boxes[0].text.toStdString();
        if (answer == vbNo) {
            ASSERT_EQ(Boxes().boxes.size(), 2u) << BoxTexts().join('\n').toStdString();
            EXPECT_EQ(Boxes().boxes[1].title, QStringLiteral("打开会议文件"));
            EXPECT_EQ(Boxes().boxes[1].text, MovedMeetingNameText(old_));
            EXPECT_EQ(sPath, old_);
            EXPECT_TRUE(MeetFileMoved());
            EXPECT_EQ(MeetingHoldings(), QStringLiteral("1 项议案结果、3 条记名表决、3 人签到"));
            continue;
        }
        EXPECT_EQ(sPath, old_);
        ASSERT_TRUE(gAdoConn && gAdoConn->isOpen());
        EXPECT_FALSE(MeetFileMoved());
        EXPECT_EQ(Content(copy), o.held);
        CloseADOConn(QStringLiteral("test"));
        EXPECT_EQ(Content(old_), o.content);
    }
}

// 打开 of another meeting, or 新建, while the open meeting's file is gone
// closes the connection that alone holds what it stored: the operator is
// asked first. 取消 keeps the meeting open as it is; 否 goes on with a rescue
// copy of what it held, named in a box; 是 saves a copy first. Either way the
// closed connection's logs go aside, and the other meeting opens.
TEST_F(MeetFileTest, AnotherMeetingOpenedWhileTheFileIsGoneSavesOrRescuesWhatItHeldFirst)
{
    for (const bool fresh : {false, true}) {
        for (const int answer : {vbCancel, vbNo, vbYes}) {
            SCOPED_TRACE(std::string(fresh ? "新建 " : "打开 ") +
                         (answer == vbYes ? "是" : answer == vbNo ? "否" : "取消"));
            TearDown();
            SetUp();
            const QString other = gSysPath.MeetFile + QStringLiteral("其他会议.QMF");
            ASSERT_TRUE(gAdoConn->backupTo(other));
            StoreSomeMeeting();
            const QStringList held = Content(old_);
            ASSERT_TRUE(QFile::remove(old_));
            ASSERT_TRUE(MeetFileMoved());
            const QString next = fresh ? gSysPath.MeetFile + QStringLiteral("新会议.QMF") : other;
            const QString copy = gSysPath.MeetFile + QStringLiteral("另存的.QMF");
            dialogAnswers = {next, copy};
            Boxes().clear();
            Boxes().answers = {answer};

            if (fresh)
                NewMeetFile();
            else
                LoadMeetFile();

            ASSERT_FALSE(Boxes().boxes.empty());
            EXPECT_TRUE(Boxes().boxes[0].text.startsWith(
                QStringLiteral("会议文件 %1 已不在原处").arg(QDir::toNativeSeparators(old_))))
                << Boxes().boxes[0].text.toStdString();
            // Each command in its own words.
            const QString doing = fresh ? QStringLiteral("新建会议") : QStringLiteral("打开其他会议文件");
            const QString notDoing = fresh ? QStringLiteral("打开其他会议文件") : QStringLiteral("新建会议");
            for (const QString& words : {QStringLiteral("%1后这些内容不再由本程序打开。"),
                                         QStringLiteral("是：先另存会议文件，再%1。"),
                                         QStringLiteral("否：不另存，%1（这些内容写入救援副本）。"),
                                         QStringLiteral("取消：不%1。")}) {
                EXPECT_TRUE(Boxes().boxes[0].text.contains(words.arg(doing)))
                    << Boxes().boxes[0].text.toStdString();
                EXPECT_FALSE(Boxes().boxes[0].text.contains(words.arg(notDoing)))
                    << Boxes().boxes[0].text.toStdString();
            }
            const QStringList rescues =
                QDir(gSysPath.MeetFile).entryList({QStringLiteral("旧会议.救援副本-*.QMF")}, QDir::Files);
            if (answer == vbCancel) {
                EXPECT_EQ(Boxes().boxes.size(), 1u) << BoxTexts().join('\n').toStdString();
                EXPECT_EQ(sPath, old_);
                EXPECT_TRUE(MeetFileMoved());
                EXPECT_EQ(MeetingHoldings(), QStringLiteral("1 项议案结果、3 条记名表决、3 人签到"));
                EXPECT_TRUE(rescues.isEmpty());
                EXPECT_FALSE(QFileInfo::exists(next) && fresh);
                continue;
            }
            EXPECT_EQ(sPath, QDir::cleanPath(QFileInfo(next).absoluteFilePath()));
            ASSERT_TRUE(gAdoConn && gAdoConn->isOpen());
            EXPECT_FALSE(MeetFileMoved());
            EXPECT_TRUE(LogsBeside(old_).isEmpty()) << LogsBeside(old_).join(' ').toStdString();
            if (answer == vbNo) {
                ASSERT_EQ(rescues.size(), 1) << rescues.join(' ').toStdString();
                const QString rescue = gSysPath.MeetFile + rescues[0];
                EXPECT_EQ(Content(rescue), held);
                EXPECT_TRUE(BoxTexts().join('\n').contains(
                    QStringLiteral("已写入救援副本 ") + QDir::toNativeSeparators(rescue)))
                    << BoxTexts().join('\n').toStdString();
            } else {
                EXPECT_TRUE(rescues.isEmpty()) << rescues.join(' ').toStdString();
                EXPECT_EQ(Content(copy), held);
            }
        }
    }
}

// A name beside which lie logs with no file of theirs (what a meeting file
// deleted while open leaves) is not taken by 新建 or 另存: the logs would be
// read into the new file, or removed by the copy. The box says why, the logs
// stay, the open meeting too.
TEST_F(MeetFileTest, ANameBesideTheLogsOfADeletedMeetingIsNotTaken)
{
    const QString left = gSysPath.MeetFile + QStringLiteral("已删除.QMF");
    QFile wal(left + QStringLiteral("-wal"));
    ASSERT_TRUE(wal.open(QIODevice::WriteOnly) && wal.write("its last changes") > 0);
    wal.close();
    const QString says = QStringLiteral("文件名 %1 旁边有没有对应文件的日志文件 已删除.QMF-wal")
                             .arg(QDir::toNativeSeparators(left));

    dialogAnswers = {left};
    SaveMeetFileAs();
    ASSERT_EQ(Boxes().boxes.size(), 1u) << BoxTexts().join('\n').toStdString();
    EXPECT_TRUE(Boxes().boxes[0].text.startsWith(says)) << Boxes().boxes[0].text.toStdString();
    ExpectOldMeetingUsable();

    const QString other = gSysPath.MeetFile + QStringLiteral("新的.QMF");
    dialogAnswers = {left, other};
    Boxes().clear();
    NewMeetFile();
    ASSERT_EQ(Boxes().boxes.size(), 1u) << BoxTexts().join('\n').toStdString();
    EXPECT_EQ(Boxes().boxes[0].title, QStringLiteral("新建会议"));
    EXPECT_TRUE(Boxes().boxes[0].text.startsWith(says)) << Boxes().boxes[0].text.toStdString();
    EXPECT_EQ(sPath, other);

    EXPECT_FALSE(QFileInfo::exists(left));
    EXPECT_EQ(Bytes(left + QStringLiteral("-wal")), QByteArray("its last changes"));
}

// Where something is about to be stored (a stop), or at the exit, with the
// open meeting's file gone: the box says so with what the program holds; 是
// saves the copy from the open connection, which takes the meeting's place
// with everything in memory as it was (the current item, the positions, the
// delegates); a stop's 否 goes on in a rescue copy at once, so that what it
// stores next is there; at the exit 取消 (Esc) keeps the program. Nobody to
// ask: the log only (and a stop goes on in its rescue copy). A file in its
// place: nothing.
TEST_F(MeetFileTest, AFileGoneIsSaidWithSaveAsOfferedAndTheMeetingKeptInMemory)
{
    struct Case {
        const char* name;
        bool exit;
        std::deque<int> answers;
        std::deque<QString> names; // given to the 另存 dialog ("" cancels it), in the meeting-file folder
        bool asked;                // a box can be shown
        bool result;
        bool saved;
        bool carried = false; // gone on in a rescue copy
    };
    const Case cases[] = {
        {"stop, 否", false, {vbNo}, {}, true, true, false, true},
        {"stop, 是", false, {vbYes}, {"救回.QMF"}, true, true, true},
        {"stop, 是 with the dialog cancelled, then 否", false, {vbYes, vbNo}, {""}, true, true, false, true},
        {"stop, nobody to ask", false, {}, {}, false, true, false, true},
        {"exit, 取消", true, {vbCancel}, {}, true, false, false},
        {"exit, 否", true, {vbNo}, {}, true, true, false},
        {"exit, 是", true, {vbYes}, {"救回.QMF"}, true, true, true},
        {"exit, nobody to ask", true, {}, {}, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        StoreSomeMeeting();
        const QStringList before = Content(old_);
        ASSERT_TRUE(QFile::remove(old_));
        const QString copy = gSysPath.MeetFile + QStringLiteral("救回.QMF");
        dialogAnswers.clear();
        for (const QString& n : c.names)
            dialogAnswers.push_back(n.isEmpty() ? n : gSysPath.MeetFile + n);
        Boxes().clear();
        Boxes().answers = c.answers;
        calls.clear();
        MarkPositions();
        const qsizetype logged = LogText().size();

        // Past the script every box takes its safe answer: a box asked again ends the case.
        SetMsgBoxHandler([](const MsgBoxRequest& r) {
            Boxes().boxes.push_back(r);
            if (Boxes().answers.empty())
                return SafeAnswer(r.style);
            const int a = Boxes().answers.front();
            Boxes().answers.pop_front();
            return a;
        });
        bool result = false;
        if (c.asked) {
            result = c.exit ? MeetFileAtExit() : MeetFileInPlace(QStringLiteral("本次表决的结果"));
        } else {
            NoModalBoxes quiet(NoModalBoxes::Log, QStringLiteral("收到结束信号SIGTERM"));
            result = c.exit ? MeetFileAtExit() : MeetFileInPlace(QStringLiteral("本次表决的结果"));
        }

        EXPECT_EQ(result, c.result);
        const QString lead =
            QStringLiteral("会议文件 %1 已不在原处（已被删除、改名，或被另一个文件替换），本程序仍打开"
                           "着它原来的内容（1 项议案结果、3 条记名表决、3 人签到）。")
                .arg(QDir::toNativeSeparators(old_));
        EXPECT_TRUE(LogText().mid(logged).contains(lead)) << LogText().mid(logged).toStdString();
        // 另存's box, or the notice of the rescue copy, after the questions.
        const size_t boxes = c.asked ? c.answers.size() + (c.saved || c.carried ? 1 : 0) : 0;
        ASSERT_EQ(Boxes().boxes.size(), boxes) << BoxTexts().join('\n').toStdString();
        if (c.asked) {
            const QString& text = Boxes().boxes[0].text;
            EXPECT_TRUE(text.startsWith(lead)) << text.toStdString();
            EXPECT_TRUE(text.contains(c.exit ? QStringLiteral("取消：不退出程序")
                                             : QStringLiteral("本次表决的结果也只能存入这些内容")))
                << text.toStdString();
        }
        EXPECT_TRUE(PositionsKept());
        EXPECT_EQ(giVoteManCount, 3);
        EXPECT_EQ(gtMeetInfo.hy_name, QStringLiteral("旧会议"));
        ASSERT_TRUE(gAdoConn && gAdoConn->isOpen());
        if (c.saved) {
            EXPECT_EQ(sPath, copy);
            EXPECT_EQ(gSysPar.meetfile, copy);
            EXPECT_EQ(IniMeetFile(), QStringLiteral("救回.QMF"));
            EXPECT_EQ(calls, QStringList{QStringLiteral("title:救回.QMF")});
            EXPECT_EQ(Content(copy), before);
            EXPECT_FALSE(MeetFileMoved());
            // Work goes on in the copy.
            EXPECT_EQ(AdoConnExecute(QStringLiteral("Update T_HY Set hy_name='救回'")), 1);
            EXPECT_NE(Content(copy), before);
        } else if (c.carried) {
            EXPECT_EQ(RescueCopies(), QStringList{sPath});
            EXPECT_EQ(Content(sPath), before);
            EXPECT_FALSE(MeetFileMoved());
        } else {
            EXPECT_EQ(sPath, old_);
            EXPECT_TRUE(MeetFileMoved());
            EXPECT_EQ(MeetingHoldings(), QStringLiteral("1 项议案结果、3 条记名表决、3 人签到"));
        }
        InstallBoxRecorder();
    }
    // A file in its place: nothing is said.
    TearDown();
    SetUp();
    Boxes().clear();
    EXPECT_TRUE(MeetFileInPlace(QStringLiteral("本次表决的结果")));
    EXPECT_TRUE(MeetFileAtExit());
    EXPECT_TRUE(Boxes().boxes.empty());
}

// The meeting closed at the program's end with its file gone (deleted,
// renamed away, an older copy of it renamed over it): what the connection
// held goes first into a copy of its own beside where the file was, named in
// the log and in the record the next start reads; the logs the connection
// leaves are then set aside under names SQLite pairs with no file, and said,
// so that a file under the name is exactly the one put there.
TEST_F(MeetFileTest, TheEndWritesWhatTheConnectionHoldsAndSetsItsLogsAside)
{
    struct Case {
        const char* name;
        bool olderThere;
    };
    for (const Case& c :
         {Case{"deleted", false}, Case{"renamed away", false}, Case{"an older copy renamed over it", true}}) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        OlderCopy o;
        StoreAfterAnOlderCopy(&o);
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_NE(o.held, o.content);
        if (c.olderThere)
            ASSERT_EQ(::rename(QFile::encodeName(o.path).constData(), QFile::encodeName(old_).constData()), 0);
        else if (QString::fromUtf8(c.name) == QStringLiteral("deleted"))
            ASSERT_TRUE(QFile::remove(old_));
        else
            ASSERT_TRUE(QFile::rename(old_, old_ + QStringLiteral(".改名")));
        ASSERT_TRUE(MeetFileMoved());
        const qsizetype logged = LogText().size();

        CloseMeetingAtEnd();

        EXPECT_FALSE(gAdoConn);
        const QStringList copies =
            QDir(gSysPath.MeetFile).entryList({QStringLiteral("旧会议.救援副本-*.QMF")}, QDir::Files);
        ASSERT_EQ(copies.size(), 1) << copies.join(' ').toStdString();
        const QString copy = gSysPath.MeetFile + copies[0];
        EXPECT_EQ(Content(copy), o.held);
        const QString said = LogText().mid(logged);
        EXPECT_TRUE(said.contains(
            QStringLiteral("程序结束：会议文件 %1 已不在原处").arg(QDir::toNativeSeparators(old_))))
            << said.toStdString();
        EXPECT_TRUE(said.contains(
            QStringLiteral("（1 项议案结果、3 条记名表决、3 人签到）。这些内容已写入救援副本 ") +
            QDir::toNativeSeparators(copy)))
            << said.toStdString();
        EXPECT_FALSE(said.contains(QStringLiteral("丢失"))) << said.toStdString();
        // Its logs: under names of their own, none beside the meeting's name.
        EXPECT_TRUE(LogsBeside(old_).isEmpty()) << LogsBeside(old_).join(' ').toStdString();
        const QStringList wal =
            QDir(gSysPath.MeetFile).entryList({QStringLiteral("旧会议.QMF-wal.保留-*")}, QDir::Files);
        const QStringList shm =
            QDir(gSysPath.MeetFile).entryList({QStringLiteral("旧会议.QMF-shm.保留-*")}, QDir::Files);
        ASSERT_EQ(wal.size(), 1);
        ASSERT_EQ(shm.size(), 1);
        EXPECT_TRUE(said.contains(
            QStringLiteral("关闭它的连接留下的日志文件 旧会议.QMF-wal、旧会议.QMF-shm 已改名为 ") + wal[0] +
            QStringLiteral("、") + shm[0]))
            << said.toStdString();
        // The file put there opens exactly as it was put there.
        if (c.olderThere) {
            EXPECT_EQ(Content(old_), o.content);
        }
        // The next start names the copy.
        EXPECT_EQ(CheckLastMeeting(old_).rescue, copy);
    }
}

namespace {

// What the look says once the meeting carries on in its copy.
QString CarriedOnSaid(const QString& was, const QString& copy, const QString& holds)
{
    return QStringLiteral(
               "会议文件 %1 已不在原处（已被删除、改名，或被另一个文件替换），本程序仍打开着它原来的"
               "内容（%2）。这些内容已写入救援副本 %3，会议已转到其中继续，之后存入的内容都存入它。")
        .arg(QDir::toNativeSeparators(was), holds, QDir::toNativeSeparators(copy));
}

} // namespace

// The file gone while the program runs (deleted, renamed away, another file
// renamed over it): once the look sees it (not while a transaction is open),
// what the connection holds is written once into a rescue copy under a new
// name, which becomes the open meeting with everything in memory as it was;
// Vote.ini, the caption and the record of the open meeting follow it, a box
// and the log name it, and every later commit is in it, as a kill leaves it.
// The file at the old name stays as it was; the old connection's logs go aside.
TEST_F(MeetFileTest, AFileSeenGoneCarriesTheMeetingOnInANamedCopyThatHoldsEveryLaterCommit)
{
    for (const Removal& r : kRemovals) {
        SCOPED_TRACE(r.name);
        TearDown();
        SetUp();
        StoreSomeMeeting();
        // In its place: nothing is done.
        KeepMovedMeetingCopied();
        EXPECT_TRUE(RescueCopies().isEmpty());
        EXPECT_EQ(sPath, old_);
        r.apply(old_);
        const QByteArray there = Bytes(old_);
        ASSERT_TRUE(MeetFileMoved());
        // A transaction of the program open: nothing until it has ended.
        {
            SqliteDb::Transaction tx(*gAdoConn);
            ASSERT_EQ(AdoConnExecute(QStringLiteral("Update T_HY Set hy_memo='事务中'")), 1);
            KeepMovedMeetingCopied();
            EXPECT_TRUE(RescueCopies().isEmpty());
            EXPECT_EQ(sPath, old_);
            ASSERT_TRUE(tx.commit());
        }
        Boxes().clear();
        calls.clear();
        const qsizetype logged = LogText().size();

        KeepMovedMeetingCopied();

        const QStringList copies = RescueCopies();
        ASSERT_EQ(copies.size(), 1) << copies.join(' ').toStdString();
        const QString copy = copies[0];
        EXPECT_EQ(sPath, copy);
        EXPECT_EQ(gSysPar.meetfile, copy);
        EXPECT_FALSE(MeetFileMoved());
        EXPECT_EQ(IniMeetFile(), QFileInfo(copy).fileName());
        EXPECT_EQ(calls, QStringList{QStringLiteral("title:") + QFileInfo(copy).fileName()});
        EXPECT_TRUE(PositionsKept());
        EXPECT_EQ(giVoteManCount, 3);
        EXPECT_EQ(gtMeetInfo.hy_name, QStringLiteral("旧会议"));
        const QString said =
            CarriedOnSaid(old_, copy, QStringLiteral("1 项议案结果、3 条记名表决、3 人签到"));
        ASSERT_EQ(Boxes().boxes.size(), 1u) << BoxTexts().join('\n').toStdString();
        EXPECT_EQ(Boxes().boxes[0].text, said);
        EXPECT_TRUE(LogText().mid(logged).contains(said)) << LogText().mid(logged).toStdString();
        // The record of the open meeting is the copy's now.
        EXPECT_EQ(QUrl::fromPercentEncoding(IniFile::read(OpenMeetingRecordFile(), QStringLiteral("meeting"),
                                                          QStringLiteral("place"))
                                                .toLatin1()),
                  copy);
        EXPECT_EQ(Bytes(old_), there);
        EXPECT_TRUE(LogsBeside(old_).isEmpty()) << LogsBeside(old_).join(' ').toStdString();

        // Later commits: a vote's result with its named answers, a sign-in.
        ASSERT_EQ(
            AdoConnExecute(QStringLiteral("Insert Into T_YA(ya_no, ya_name, ya_state, ya_result, ya_rule) "
                                          "Values(2, '决算', 2, '0|3|0', 1)")),
            1);
        const qlonglong ya = gAdoConn->lastInsertId();
        ASSERT_EQ(AdoConnExecute(
                      QStringLiteral("Insert Into T_AJ(ya_id, ry_id, aj_key) Select ?, ry_id, '2' From T_RY"),
                      {ya}),
                  3);
        ASSERT_EQ(AdoConnExecute(QStringLiteral(
                      "Insert Into T_RY(ry_name, ry_signtime) Values('赵六', '2026-12-12  10:00:00')")),
                  1);
        const QString killed = CopyAsAKillLeavesIt(copy, gSysPath.AppPath + QStringLiteral("被杀后"));
        ASSERT_FALSE(killed.isEmpty());
        EXPECT_EQ(Rows(killed, QStringLiteral("Select ya_no || ':' || ya_state || ':' || ya_result From T_YA "
                                              "Order By ya_no")),
                  (QStringList{"1:2:3|0|0", "2:2:0|3|0"}));
        EXPECT_EQ(Rows(killed, QStringLiteral("Select ya_id || ':' || Count(*) From T_AJ Group By ya_id")),
                  (QStringList{"1:3", QStringLiteral("%1:3").arg(ya)}));
        EXPECT_EQ(Rows(killed, QStringLiteral("Select Count(*) From T_RY Where ry_signtime<>''")),
                  QStringList{"4"});
        EXPECT_EQ(Rows(killed, QStringLiteral("Select hy_memo From T_HY")), QStringList{"事务中"});
        // Nothing more to do: no other copy, nothing said.
        KeepMovedMeetingCopied();
        EXPECT_EQ(RescueCopies(), QStringList{copy});
        EXPECT_EQ(Boxes().boxes.size(), 1u) << BoxTexts().join('\n').toStdString();
    }
}

// An older meeting renamed over the open one, and another program that
// opens the file now under the name, holds a read transaction and commits
// through a second connection (another meeting's name, every named answer
// deleted): the logs beside the name are still the program's, so those
// commits go into the log the program's connection reads. The copy the
// meeting goes on in (the look) or the end writes holds only the program's
// own commits, whole, and nothing the other program wrote.
TEST_F(MeetFileTest, ACopyOfAMeetingAnotherProgramCommitsUnderTheNameOfHoldsOnlyTheProgramsOwnCommits)
{
    const struct {
        const char* name;
        bool atTheEnd;
        bool readerAtTheStores; // a reader of the meeting kept the stores' frames out of its file
    } cases[] = {
        {"the look's copy", false, false},
        {"the end's copy", true, false},
        {"the look's copy, the stores only in the log", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const bool atTheEnd = c.atTheEnd;
        TearDown();
        SetUp();
        const QString older = gSysPath.MeetFile + QStringLiteral("更早的.QMF");
        ASSERT_TRUE(gAdoConn->backupTo(older));
        sqlite3* early = nullptr;
        const auto closeEarly = qScopeGuard([&] { sqlite3_close_v2(early); });
        if (c.readerAtTheStores) {
            ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(old_).constData(), &early, SQLITE_OPEN_READONLY, nullptr),
                      SQLITE_OK);
            ASSERT_EQ(sqlite3_exec(early, "BEGIN; SELECT count(*) FROM T_HY;", nullptr, nullptr, nullptr),
                      SQLITE_OK);
        }
        StoreSomeMeeting();
        if (c.readerAtTheStores) {
            ASSERT_EQ(sqlite3_exec(early, "COMMIT;", nullptr, nullptr, nullptr), SQLITE_OK);
        }
        const QStringList own = Content(old_);
        ASSERT_EQ(::rename(QFile::encodeName(older).constData(), QFile::encodeName(old_).constData()), 0);
        ASSERT_TRUE(MeetFileMoved());
        sqlite3* reader = nullptr;
        sqlite3* writer = nullptr;
        const auto closeThem = qScopeGuard([&] {
            sqlite3_close_v2(reader);
            sqlite3_close_v2(writer);
        });
        ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(old_).constData(), &reader, SQLITE_OPEN_READWRITE, nullptr),
                  SQLITE_OK);
        ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(old_).constData(), &writer, SQLITE_OPEN_READWRITE, nullptr),
                  SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(reader, "BEGIN; SELECT count(*) FROM T_HY;", nullptr, nullptr, nullptr), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(writer,
                               "UPDATE T_HY SET hy_name='别的会议', hy_place='别处'; DELETE FROM T_AJ; "
                               "INSERT INTO T_RY(ry_name) VALUES('外人');",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        // The program's connection now reads the other program's commits.
        ASSERT_TRUE(OpenAdoRst(QStringLiteral("Select hy_name From T_HY")));
        const QString seen = gAdoRst.text(0, QStringLiteral("hy_name"));
        CloseAdoRst();
        ASSERT_EQ(seen, QStringLiteral("别的会议"));
        Boxes().clear();
        const qsizetype logged = LogText().size();

        QString copy;
        if (atTheEnd) {
            CloseMeetingAtEnd();
            const QStringList copies = RescueCopies();
            ASSERT_EQ(copies.size(), 1) << LogText().mid(logged).toStdString();
            copy = copies[0];
            EXPECT_TRUE(LogText().mid(logged).contains(
                QStringLiteral("这些内容已写入救援副本 ") + QDir::toNativeSeparators(copy)))
                << LogText().mid(logged).toStdString();
        } else {
            KeepMovedMeetingCopied();
            const QStringList copies = RescueCopies();
            ASSERT_EQ(copies.size(), 1) << LogText().mid(logged).toStdString();
            copy = copies[0];
            EXPECT_EQ(sPath, copy);
        }
        EXPECT_EQ(Rows(copy, QStringLiteral("PRAGMA integrity_check")), QStringList{"ok"});
        EXPECT_EQ(Content(copy), own);
        // What the log says the copy holds is what it holds, not what the
        // connection reads of the other program's commits.
        const QStringList said = LogText().mid(logged).split(QLatin1Char('\n')).filter(
            QStringLiteral("这些内容已写入救援副本"));
        ASSERT_EQ(said.size(), 1);
        EXPECT_TRUE(said[0].contains(QStringLiteral("、3 条记名表决、"))) << said[0].toStdString();
        EXPECT_EQ(Rows(copy, QStringLiteral("Select hy_name || '|' || hy_place From T_HY")),
                  QStringList{"旧会议|"});
        EXPECT_EQ(Rows(copy, QStringLiteral("Select Count(*) From T_AJ")), QStringList{"3"});
        EXPECT_EQ(Rows(copy, QStringLiteral("Select Count(*) From T_RY Where ry_name='外人'")), QStringList{"0"});
    }
}

namespace {

// SysData's record of the open meeting and System.elg cannot be written
// (folders under their names) while it lives; a box handler of the test's
// runs before the recorder.
class RecordAndLogUnwritable {
public:
    explicit RecordAndLogUnwritable(std::function<void()> atBox)
        : record_(OpenMeetingRecordFile()), atBox_(std::move(atBox))
    {
        QFile::remove(record_);
        QFile::remove(gSysPath.ErrLog);
        ok_ = QDir().mkpath(record_) && QDir().mkpath(gSysPath.ErrLog);
        previous_ = SetMsgBoxHandler([this](const MsgBoxRequest& r) {
            atBox_();
            return previous_ ? previous_(r) : int(vbOK);
        });
    }
    ~RecordAndLogUnwritable()
    {
        SetMsgBoxHandler(previous_);
        QDir(record_).removeRecursively();
        QDir(gSysPath.ErrLog).removeRecursively();
    }
    bool ok() const { return ok_; }

private:
    QString record_;
    std::function<void()> atBox_;
    MsgBoxHandler previous_;
    bool ok_ = false;
};

} // namespace

// The record and the log cannot be written and the meeting's file is gone: a
// sign-in's commit asks for the box saying so from inside its commit hook.
// It comes once the statement has returned, and the look its loop runs then
// carries the meeting on without closing the connection under the commit:
// the sign-in is in the copy.
TEST_F(MeetFileTest, TheLookFromABoxOfTheCommitHookWaitsForTheCommit)
{
    StoreSomeMeeting();
    int boxes = 0;
    bool lookInStep = false;
    RecordAndLogUnwritable unwritable([&] {
        if (boxes++ > 0)
            return;
        lookInStep = StepHalfDone();
        KeepMovedMeetingCopied();
    });
    ASSERT_TRUE(unwritable.ok());
    ASSERT_TRUE(QFile::remove(old_));

    ASSERT_EQ(AdoConnExecute(QStringLiteral(
                  "Insert Into T_RY(ry_name, ry_signtime) Values('赵六', '2026-12-12  10:00:00')")),
              1);

    EXPECT_EQ(boxes, 0);
    EXPECT_EQ(sPath, old_);
    for (int i = 0; i < 100 && boxes == 0; ++i)
        QCoreApplication::processEvents();
    ASSERT_GE(boxes, 1);
    EXPECT_FALSE(lookInStep);
    const QStringList copies = RescueCopies();
    ASSERT_EQ(copies.size(), 1) << copies.join(' ').toStdString();
    EXPECT_EQ(sPath, copies[0]);
    const QString killed = CopyAsAKillLeavesIt(copies[0], gSysPath.AppPath + QStringLiteral("被杀后"));
    EXPECT_EQ(Rows(killed, QStringLiteral("Select ry_name From T_RY Where ry_signtime<>'' Order By ry_id")),
              (QStringList{"张三", "李四", "王五", "赵六"}));
}

// The record and the log cannot be written when the look carries the meeting
// on: what says so comes once the meeting goes on in the copy, so every card
// read while a box stands is stored in the copy, none in the file left.
TEST_F(MeetFileTest, SignInsWhileTheCarryOnsBoxesStandAreAllInTheCopy)
{
    StoreSomeMeeting();
    QStringList signedIn;
    RecordAndLogUnwritable unwritable([&] {
        const QString card = QStringLiteral("卡%1").arg(signedIn.size() + 1);
        EXPECT_EQ(AdoConnExecute(QStringLiteral("Insert Into T_RY(ry_name, ry_signtime) Values(?, ?)"),
                                 {card, QStringLiteral("2026-12-12  10:00:00")}),
                  1);
        signedIn << card;
    });
    ASSERT_TRUE(unwritable.ok());
    ASSERT_TRUE(QFile::remove(old_));

    KeepMovedMeetingCopied();

    const QStringList copies = RescueCopies();
    ASSERT_EQ(copies.size(), 1) << copies.join(' ').toStdString();
    EXPECT_EQ(sPath, copies[0]);
    ASSERT_FALSE(signedIn.isEmpty());
    const QString killed = CopyAsAKillLeavesIt(copies[0], gSysPath.AppPath + QStringLiteral("被杀后"));
    EXPECT_EQ(Rows(killed, QStringLiteral("Select ry_name From T_RY Where ry_name Like '卡%' Order By ry_id")),
              signedIn);
}

// 打开 of another meeting or 新建 while the open meeting's file is gone,
// answered 否: a rescue copy is written of what the connection holds and
// that connection then closes. A store made while a box stands (a card read)
// goes into the old connection before its copy, or into the meeting opened
// after: none into the connection after its copy was taken, which nothing
// names. The box naming the copy comes once the other meeting is open.
TEST_F(MeetFileTest, StoresWhileTheBoxesOfAnotherMeetingsOpeningStandAreInTheCopyOrTheMeetingOpened)
{
    for (const bool fresh : {false, true}) {
        SCOPED_TRACE(fresh ? "新建" : "打开");
        TearDown();
        SetUp();
        const QString other = gSysPath.MeetFile + QStringLiteral("其他会议.QMF");
        ASSERT_TRUE(gAdoConn->backupTo(other));
        StoreSomeMeeting();
        ASSERT_TRUE(QFile::remove(old_));
        const QString next = fresh ? gSysPath.MeetFile + QStringLiteral("新会议.QMF") : other;
        dialogAnswers = {next};
        QStringList signedIn;
        QString namedAt;
        SetMsgBoxHandler([&](const MsgBoxRequest& r) {
            Boxes().boxes.push_back(r);
            if (r.text.contains(QStringLiteral("已写入救援副本")))
                namedAt = sPath;
            const QString card = QStringLiteral("卡%1").arg(signedIn.size() + 1);
            if (gAdoConn && gAdoConn->isOpen() &&
                AdoConnExecute(QStringLiteral("Insert Into T_RY(ry_name, ry_signtime) Values(?, ?)"),
                               {card, QStringLiteral("2026-12-12  10:00:00")}) == 1)
                signedIn << card;
            return int((r.style & 7) == vbOKOnly ? vbOK : vbNo);
        });

        if (fresh)
            NewMeetFile();
        else
            LoadMeetFile();

        InstallBoxRecorder();
        ASSERT_EQ(sPath, QDir::cleanPath(next));
        EXPECT_EQ(namedAt, sPath) << BoxTexts().join('\n').toStdString();
        ASSERT_GE(signedIn.size(), 2) << BoxTexts().join('\n').toStdString();
        const QStringList rescues =
            QDir(gSysPath.MeetFile).entryList({QStringLiteral("旧会议.救援副本-*.QMF")}, QDir::Files);
        ASSERT_EQ(rescues.size(), 1) << rescues.join(' ').toStdString();
        const QString sign = QStringLiteral("Select ry_name From T_RY Where ry_name Like '卡%' Order By ry_id");
        QStringList kept = Rows(gSysPath.MeetFile + rescues[0], sign);
        kept << Rows(next, sign);
        EXPECT_EQ(kept, signedIn);
    }
}

// The record and the log cannot be written, the meeting's file gone, and
// 另存 or the program's end writes the copy of what the connection holds:
// the boxes saying the record failed come once the copy is the meeting (or
// the connection is closed), so every card read while one stands is in the
// copy, none only in the connection the copy was taken of.
TEST_F(MeetFileTest, SignInsWhileTheBoxesOfASaveAsOrTheEndStandAreAllInTheCopy)
{
    for (const bool atTheEnd : {false, true}) {
        SCOPED_TRACE(atTheEnd ? "the end" : "另存");
        TearDown();
        SetUp();
        StoreSomeMeeting();
        QStringList signedIn;
        QStringList refused;
        RecordAndLogUnwritable unwritable([&] {
            const QString card = QStringLiteral("卡%1").arg(signedIn.size() + refused.size() + 1);
            if (gAdoConn && gAdoConn->isOpen() &&
                AdoConnExecute(QStringLiteral("Insert Into T_RY(ry_name, ry_signtime) Values(?, ?)"),
                               {card, QStringLiteral("2026-12-12  10:00:00")}) == 1)
                signedIn << card;
            else
                refused << card;
        });
        ASSERT_TRUE(unwritable.ok());
        ASSERT_TRUE(QFile::remove(old_));
        QString copy = gSysPath.MeetFile + QStringLiteral("救回.QMF");

        if (atTheEnd) {
            CloseMeetingAtEnd();
            const QStringList copies = RescueCopies();
            ASSERT_EQ(copies.size(), 1) << copies.join(' ').toStdString();
            copy = copies[0];
        } else {
            dialogAnswers = {copy};
            SaveMeetFileAs();
            EXPECT_EQ(sPath, copy);
        }

        ASSERT_FALSE(signedIn.isEmpty() && refused.isEmpty());
        EXPECT_EQ(Rows(copy, QStringLiteral("Select ry_name From T_RY Where ry_name Like '卡%' Order By ry_id")),
                  signedIn);
    }
}

// A disk without room for the copy (the meeting larger than any file may
// grow): the look says so once, in the log and in a box that holds nothing
// up, and the stop's box says it too; it tries again at every look, with
// nothing changed, and carries the meeting on once there is room.
TEST_F(MeetFileTest, ACopyTheDiskRefusesIsSaidOnceAndTriedAgainAtEveryLook)
{
    StoreSomeMeeting();
    ASSERT_TRUE(QFile::remove(old_));
    QFile::remove(gSysPath.ErrLog);
    const QString retried = QStringLiteral("本程序每秒再试一次");
    {
        FileSizeLimit full(16384);
        ASSERT_TRUE(full.ok());
        Boxes().clear();
        KeepMovedMeetingCopied();
        KeepMovedMeetingCopied();
        KeepMovedMeetingCopied();
        EXPECT_TRUE(RescueCopies().isEmpty());
        EXPECT_TRUE(QDir(gSysPath.MeetFile)
                        .entryList({QStringLiteral("*.vtsave")}, QDir::Files | QDir::Hidden)
                        .isEmpty());
        EXPECT_TRUE(MeetFileMoved());
        EXPECT_EQ(sPath, old_);
        ASSERT_EQ(Boxes().boxes.size(), 1u) << BoxTexts().join('\n').toStdString();
        const QString refused = QStringLiteral("救援副本暂时无法写入（") +
                                QDir::toNativeSeparators(QDir::cleanPath(gSysPath.MeetFile)) +
                                QStringLiteral("：");
        EXPECT_TRUE(Boxes().boxes[0].text.contains(refused)) << Boxes().boxes[0].text.toStdString();
        EXPECT_TRUE(Boxes().boxes[0].text.contains(retried)) << Boxes().boxes[0].text.toStdString();
        EXPECT_EQ(LogText().count(retried), 1) << LogText().toStdString();
        // The stop's box names the refusal.
        Boxes().clear();
        Boxes().answers = {vbNo};
        EXPECT_FALSE(MeetFileInPlace(QStringLiteral("本次表决的结果")));
        ASSERT_EQ(Boxes().boxes.size(), 1u) << BoxTexts().join('\n').toStdString();
        EXPECT_TRUE(Boxes().boxes[0].text.contains(refused)) << Boxes().boxes[0].text.toStdString();
        EXPECT_FALSE(Boxes().boxes[0].text.contains(QStringLiteral("本程序会随即")))
            << Boxes().boxes[0].text.toStdString();
    }
    // Room again, nothing changed: the next look writes it.
    Boxes().clear();
    KeepMovedMeetingCopied();
    const QStringList copies = RescueCopies();
    ASSERT_EQ(copies.size(), 1) << copies.join(' ').toStdString();
    EXPECT_EQ(sPath, copies[0]);
    EXPECT_FALSE(MeetFileMoved());
    EXPECT_EQ(Rows(copies[0], QStringLiteral("Select Count(*) From T_AJ")), QStringList{"3"});
    ASSERT_EQ(Boxes().boxes.size(), 1u) << BoxTexts().join('\n').toStdString();
    EXPECT_EQ(Boxes().boxes[0].text,
              CarriedOnSaid(old_, copies[0], QStringLiteral("1 项议案结果、3 条记名表决、3 人签到")));
}

// A rescue copy goes into the meeting's own folder only while that folder is
// on the disk the meeting's file was on: one left as a bare mount point (the
// disk pulled or unmounted) is passed, and the meeting-file folder, else the
// program folder, takes the copy; the look's copy and the end's alike.
TEST_F(MeetFileTest, ACopyNeverGoesUnderAFolderNoLongerOnTheDiskTheFileWasOn)
{
    enum Where { Own, MeetingFiles, Program };
    struct Case {
        const char* name;
        bool ownFolder; // the meeting in a folder of its own, else in the meeting-file folder
        bool diskGone;  // its folder now on another device
        Where copy;     // where the copy goes
    };
    const Case cases[] = {
        {"its own folder, on its disk", true, false, Own},
        {"its own folder, disk gone", true, true, MeetingFiles},
        {"the meeting-file folder, disk gone", false, true, Program},
    };
    const auto unset = qScopeGuard([] { gFolderDevice = {}; });
    for (const Case& c : cases) {
        for (const bool atTheEnd : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (atTheEnd ? ", the end" : ", the look"));
            TearDown();
            SetUp();
            const QString hall = gSysPath.AppPath + QStringLiteral("会场/");
            QString file = old_;
            if (c.ownFolder) {
                QDir().mkpath(hall);
                file = hall + QStringLiteral("旧会议.QMF");
                ASSERT_TRUE(gAdoConn->backupTo(file));
                ASSERT_TRUE(OpenMeetFile(file, false, moOpen));
            }
            const QString gone = FilePlace(QFileInfo(file).absolutePath());
            const quint64 device = IdentityOf(file).device;
            gFolderDevice = [gone, device, &c](const QString& folder) -> std::optional<quint64> {
                const FileIdentity id = IdentityOf(folder);
                if (!id.present)
                    return std::nullopt;
                return c.diskGone && FilePlace(folder) == gone ? device + 1 : id.device;
            };
            ASSERT_TRUE(QFile::remove(file));
            Boxes().clear();

            QString copy;
            if (atTheEnd) {
                CloseMeetingAtEnd();
                copy = CheckLastMeeting(file).rescue;
            } else {
                KeepMovedMeetingCopied();
                EXPECT_FALSE(MeetFileMoved());
                if (!MeetFileMoved())
                    copy = sPath;
            }

            if (copy.isEmpty())
                continue;
            const QString expected = c.copy == Own            ? hall
                                     : c.copy == MeetingFiles ? gSysPath.MeetFile
                                                              : gSysPath.AppPath;
            EXPECT_EQ(QFileInfo(copy).absolutePath(),
                      QDir::cleanPath(QFileInfo(expected).absoluteFilePath()));
            EXPECT_TRUE(QFileInfo(copy).fileName().startsWith(QStringLiteral("旧会议.救援副本-")))
                << copy.toStdString();
            if (c.diskGone) {
                EXPECT_TRUE(QDir(QFileInfo(file).absolutePath())
                                .entryList({QStringLiteral("*救援副本*")}, QDir::Files)
                                .isEmpty());
            }
            gFolderDevice = {};
        }
    }
}

// Every folder refuses the end's copy (the disk full): the log holds every
// result, named answer and sign-in the connection held, not their counts,
// and never calls them lost.
TEST_F(MeetFileTest, TheEndWhereNoCopyCanBeWrittenLogsEveryResultAnswerAndSignIn)
{
    StoreSomeMeeting();
    ASSERT_TRUE(QFile::remove(old_));
    QFile::remove(gSysPath.ErrLog);
    {
        // The meeting is larger than any file may grow now.
        FileSizeLimit full(16384);
        ASSERT_TRUE(full.ok());
        // While it runs the refusal is said once, not at every look.
        KeepMovedMeetingCopied();
        KeepMovedMeetingCopied();
        EXPECT_EQ(LogText().count(QStringLiteral("本程序每秒再试一次")), 1) << LogText().toStdString();
        CloseMeetingAtEnd();
    }
    EXPECT_FALSE(gAdoConn);
    const QString said = LogText();
    EXPECT_TRUE(QDir(gSysPath.MeetFile).entryList({QStringLiteral("*救援副本*")}, QDir::Files).isEmpty());
    EXPECT_TRUE(said.contains(QStringLiteral("程序结束：会议文件 ") + QDir::toNativeSeparators(old_)))
        << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("救援副本无法写入（") +
                              QDir::toNativeSeparators(QDir::cleanPath(gSysPath.MeetFile))))
        << said.toStdString();
    EXPECT_TRUE(said.contains(
        QStringLiteral("）。本程序打开着的内容全部记入日志："
                       "议案结果1项：议案ya_id=1（编号1，预算）：状态2，，结果3|0|0。"
                       "记名表决3条（议案ya_id:代表ry_id=按键（时间））：1:1=1（）；1:2=1（）；1:3=1（）。"
                       "已签到3人（代表ry_id=签到时间）：1=2026-12-12  09:00:00；"
                       "2=2026-12-12  09:00:00；3=2026-12-12  09:00:00")))
        << said.toStdString();
    EXPECT_FALSE(said.contains(QStringLiteral("丢失"))) << said.toStdString();
}

// The questions asked while the file is gone and the meeting not yet carried
// on (a stop's, 返回's, the exit's) follow the meeting into its rescue copy
// should the look carry it on while the box stands: the box names the copy,
// nothing is left to ask, and what comes next goes into the copy.
TEST_F(MeetFileTest, AQuestionStandingWhenTheMeetingCarriesOnNamesTheCopy)
{
    const QString soon = QStringLiteral("本程序会随即把这些内容写入一个救援副本，会议转到其中继续");
    struct Case {
        const char* name;
        std::function<bool()> ask;
        QString first; // what the box says first of the copy
        QString then;  // what it says goes on, once the meeting is in the copy
    };
    const Case cases[] = {
        {"a stop", [] { return MeetFileInPlace(QStringLiteral("本次表决的结果")); }, soon,
         QStringLiteral("，本次表决的结果在此框关闭后才存入它，存入之前只在本程序的内存中。无需另存：选“否”即可。")},
        {"返回", [] { return MeetFileInPlace(QString()); }, soon, QStringLiteral("。无需另存：选“否”即可。")},
        {"the exit", [] { return MeetFileAtExit(); },
         QStringLiteral("退出程序时，本程序会把这些内容写入一个救援副本，下次启动时提示它的名字。"),
         QStringLiteral("。无需另存：选“否”即可。\n\n是、否：退出程序。\n取消：不退出程序。")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        StoreSomeMeeting();
        ASSERT_TRUE(QFile::remove(old_));
        QStringList asked, renewed;
        SetMsgBoxHandler([&](const MsgBoxRequest& r) {
            Boxes().boxes.push_back(r);
            if ((r.style & 7) == vbOKOnly)
                return int(vbOK);
            asked << r.text;
            // The look runs while the box stands.
            KeepMovedMeetingCopied();
            renewed << (r.textNow ? r.textNow() : r.text);
            return int(vbNo);
        });

        EXPECT_TRUE(c.ask());

        InstallBoxRecorder();
        ASSERT_EQ(asked.size(), 1) << BoxTexts().join('\n').toStdString();
        EXPECT_TRUE(asked[0].contains(c.first)) << asked[0].toStdString();
        const QStringList copies = RescueCopies();
        ASSERT_EQ(copies.size(), 1);
        EXPECT_EQ(sPath, copies[0]);
        EXPECT_EQ(
            renewed[0],
            QStringLiteral("会议文件 %1 已不在原处，本程序打开着的内容已写入救援副本 %2，会议已转到其中继续")
                    .arg(QDir::toNativeSeparators(old_), QDir::toNativeSeparators(copies[0])) +
                c.then);
        EXPECT_FALSE(LogText().contains(QStringLiteral("操作员选择暂不另存")));
    }
}

// The meeting carried on in its copy while Vote.ini could not be written
// (its disk full): the record keeps the name it was at, so that a next start
// whose Vote.ini still names that name (a kill before Vote.ini took the
// copy's) is told where the meeting went on.
TEST_F(MeetFileTest, AMeetingCarriedOnThatVoteIniCannotNameIsNamedByTheRecord)
{
    StoreSomeMeeting();
    ASSERT_TRUE(QFile::remove(old_));
    std::optional<FileSizeLimit> full;
    gMeetFileWindow.flashMeetTitle = [&] {
        if (sPath != old_ && !full)
            full.emplace(2048);
    };
    Boxes().clear();
    QFile::remove(gSysPath.ErrLog);

    KeepMovedMeetingCopied();

    full.reset();
    const QStringList copies = RescueCopies();
    ASSERT_EQ(copies.size(), 1);
    EXPECT_EQ(sPath, copies[0]);
    EXPECT_EQ(IniMeetFile(), QStringLiteral("旧会议.QMF"));
    // The box Vote.ini's refusal raises stands as a notice, as the copy's does.
    ASSERT_EQ(Boxes().boxes.size(), 2u) << BoxTexts().join('\n').toStdString();
    EXPECT_TRUE(Boxes().boxes[0].text.startsWith(QStringLiteral("无法写入 ") + gSysPath.VoteIni))
        << Boxes().boxes[0].text.toStdString();
    EXPECT_EQ(CarriedOnCopy(old_), copies[0]);
    EXPECT_TRUE(CarriedOnCopy(copies[0]).isEmpty());
    IniFile::dropHeld(gSysPath.VoteIni, QStringLiteral("syspar"), QStringLiteral("meetfile"));
    gMeetFileWindow.flashMeetTitle = {};
}

// With the folder of Vote.ini full, 另存 and 新建 open the new meeting but
// Vote.ini cannot name it: the one box says which meeting the next start
// opens, and the name is held until the file takes it: with the next write of
// Vote.ini, or at the program's end at the latest.
TEST_F(MeetFileTest, AMeetingVoteIniCannotRecordIsSaidAndRecordedOnceItCan)
{
    const QString ini = gSysPath.VoteIni;
    ASSERT_GT(QFileInfo(ini).size(), 2048);
    struct Case {
        const char* name;
        std::function<void()> command;
        QString target;
        std::function<void()> later; // what then writes it
    };
    const QString saved = gSysPath.MeetFile + QStringLiteral("另存的.QMF");
    const QString made = gSysPath.MeetFile + QStringLiteral("新建的.QMF");
    const Case cases[] = {
        {"另存, then a setting is written", [] { SaveMeetFileAs(); }, saved,
         [] {
             EXPECT_TRUE(SetIniKey(QStringLiteral("syspar"), QStringLiteral("scanpos"), QStringLiteral("2"),
                                   gSysPath.VoteIni));
         }},
        {"新建, then the program ends", [] { NewMeetFile(); }, made, [] { WriteHeldIniKeysAtExit(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(OpenMeetFile(old_, false, moOpen));
        ASSERT_EQ(IniMeetFile(), QStringLiteral("旧会议.QMF"));
        QFile::remove(gSysPath.ErrLog);
        // The disk fills once the new meeting is open: Vote.ini does not fit any more.
        std::optional<FileSizeLimit> full;
        gMeetFileWindow.flashMeetTitle = [&] {
            if (sPath == c.target && !full)
                full.emplace(2048);
        };
        dialogAnswers = {c.target};
        Boxes().clear();

        c.command();

        full.reset();
        EXPECT_EQ(sPath, c.target);
        EXPECT_TRUE(gAdoConn && gAdoConn->isOpen());
        ASSERT_EQ(Boxes().boxes.size(), 1u) << BoxTexts().join('\n').toStdString();
        const QString box = Boxes().boxes[0].text;
        EXPECT_TRUE(box.startsWith(QStringLiteral("无法写入 ") + ini + QStringLiteral("：")))
            << box.toStdString();
        EXPECT_TRUE(box.contains(QStringLiteral("下次启动时打开的仍是会议文件 ") + old_ +
                                 QStringLiteral("，而不是现在打开的 ") + c.target))
            << box.toStdString();
        EXPECT_TRUE(box.contains(QStringLiteral("最迟在退出程序时"))) << box.toStdString();
        EXPECT_EQ(IniMeetFile(), QStringLiteral("旧会议.QMF"));

        c.later();

        EXPECT_EQ(IniMeetFile(), QFileInfo(c.target).fileName());
        EXPECT_TRUE(IniFile::held(ini).isEmpty());
        QFile log(gSysPath.ErrLog);
        ASSERT_TRUE(log.open(QIODevice::ReadOnly));
        const QString logged = QString::fromUtf8(log.readAll());
        EXPECT_TRUE(logged.contains(QStringLiteral("先前未能写入 ") + ini +
                                    QStringLiteral(" 的 [syspar] meetfile=") +
                                    QFileInfo(c.target).fileName() + QStringLiteral(" 现已写入")))
            << logged.toStdString();
        gMeetFileWindow.flashMeetTitle = {};
    }
}

// The disk stays full until the program ends: the exit's last try cannot
// write Vote.ini either, and the one box at the exit says which meeting the
// next start opens instead of the one opened last (at an end signal's end,
// which shows no box, the log says it).
TEST_F(MeetFileTest, AtTheExitAVoteIniStillFullSaysWhichMeetingTheNextStartOpens)
{
    const QString ini = gSysPath.VoteIni;
    ASSERT_GT(QFileInfo(ini).size(), 2048);
    const QString made = gSysPath.MeetFile + QStringLiteral("新建的.QMF");
    for (const bool bySignal : {false, true}) {
        SCOPED_TRACE(bySignal ? "an end signal's end" : "退出");
        ASSERT_TRUE(OpenMeetFile(old_, false, moOpen));
        QFile::remove(made);
        QFile::remove(gSysPath.ErrLog);
        std::optional<FileSizeLimit> full;
        gMeetFileWindow.flashMeetTitle = [&] {
            if (sPath == made && !full)
                full.emplace(2048);
        };
        dialogAnswers = {made};
        NewMeetFile();
        gMeetFileWindow.flashMeetTitle = {};
        ASSERT_EQ(sPath, made);
        ASSERT_TRUE(full.has_value());
        Boxes().clear();

        const ExitSteps steps = gExitSteps;
        gExitSteps = {};
        int ends = 0;
        gExitSteps.endProcess = [&] { ++ends; };
        {
            std::optional<NoModalBoxes> quiet;
            if (bySignal)
                quiet.emplace(NoModalBoxes::Log, QStringLiteral("收到结束信号SIGTERM"));
            frmMain::EndProgram();
        }
        full.reset();
        gExitSteps = steps;
        EXPECT_EQ(ends, 1);
        FlushLog();

        const QString next = QStringLiteral("下次启动时打开的仍是会议文件 ") + old_ +
                             QStringLiteral("，而不是本次打开的 ") + made +
                             QStringLiteral("；请在下次启动后再打开 ") + made + QStringLiteral("。");
        QStringList said;
        for (const MsgBoxRequest& b : Boxes().boxes)
            if (b.title == QStringLiteral("mdlIniFile_SetIniKey"))
                said << b.text;
        QFile log(gSysPath.ErrLog);
        ASSERT_TRUE(log.open(QIODevice::ReadOnly));
        const QString logged = QString::fromUtf8(log.readAll());
        if (bySignal) {
            EXPECT_TRUE(said.isEmpty()) << said.join('\n').toStdString();
            EXPECT_TRUE(logged.contains(next)) << logged.toStdString();
        } else {
            ASSERT_EQ(said.size(), 1) << BoxTexts().join('\n').toStdString();
            EXPECT_TRUE(said[0].startsWith(QStringLiteral("无法写入 ") + ini + QStringLiteral("：")))
                << said[0].toStdString();
            EXPECT_TRUE(said[0].contains(next)) << said[0].toStdString();
        }
        EXPECT_EQ(IniMeetFile(), QStringLiteral("旧会议.QMF"));
        EXPECT_TRUE(logged.contains(QStringLiteral("[syspar] meetfile=新建的.QMF"))) << logged.toStdString();
        IniFile::dropHeld(ini, QStringLiteral("syspar"), QStringLiteral("meetfile"));
        IniFile::dropHeld(ini, QStringLiteral("syspar"), QStringLiteral("scanpos"));
        IniFile::dropHeld(ini, QStringLiteral("syspar"), QStringLiteral("flashpos"));
    }
}

// A meeting opened again while Vote.ini already names it asks nothing of the
// file; another opening supersedes a name held before, so the held one is
// never written over it later.
TEST_F(MeetFileTest, AMeetingOpenedLaterWinsOverANameStillHeld)
{
    const QString saved = gSysPath.MeetFile + QStringLiteral("另存的.QMF");
    std::optional<FileSizeLimit> full;
    gMeetFileWindow.flashMeetTitle = [&] {
        if (sPath == saved && !full)
            full.emplace(2048);
    };
    QFile::remove(gSysPath.ErrLog);
    dialogAnswers = {saved};
    SaveMeetFileAs();
    full.reset();
    gMeetFileWindow.flashMeetTitle = {};
    ASSERT_EQ(IniFile::held(gSysPath.VoteIni).size(), 1);
    // Back to the old meeting, which Vote.ini still names; the disk is full again.
    gMeetFileWindow.flashMeetTitle = [&] {
        if (sPath == old_ && !full)
            full.emplace(2048);
    };
    Boxes().clear();
    ASSERT_TRUE(OpenMeetFile(old_, false, moOpen));
    ASSERT_TRUE(full.has_value());
    full.reset();
    gMeetFileWindow.flashMeetTitle = {};
    EXPECT_TRUE(Boxes().boxes.empty()) << BoxTexts().join('\n').toStdString();
    EXPECT_TRUE(IniFile::held(gSysPath.VoteIni).isEmpty());
    WriteHeldIniKeysAtExit();
    EXPECT_EQ(IniMeetFile(), QStringLiteral("旧会议.QMF"));
}

TEST_F(MeetFileTest, SaveAsThatCannotWriteKeepsTheOldMeetingOpen)
{
    const QString target = gSysPath.MeetFile + QStringLiteral("无此目录/副本.QMF");
    dialogAnswers = {target};

    SaveMeetFileAs();

    ASSERT_EQ(Boxes().boxes.size(), 1u);
    EXPECT_EQ(Boxes().boxes[0].title, QStringLiteral("frmMian_mnuFileSaveAs_Click"));
    EXPECT_FALSE(QFileInfo::exists(target));
    ExpectOldMeetingUsable();
    EXPECT_TRUE(calls.isEmpty());
}

// A name whose logs ("-wal", "-shm") the folder would not take: 另存 and 新建
// refuse it before anything is written, saying why; the longest name that
// leaves them room is taken, and the meeting opens under it.
TEST_F(MeetFileTest, ANameTooLongForItsLogsIsRefusedBeforeAnythingIsWritten)
{
    const int longest = LongestNameIn(gSysPath.MeetFile);
    struct Case {
        const char* name;
        bool saveAs;
        int over; // bytes past the longest name that leaves room for the logs
    };
    const Case cases[] = {{"另存, 1 byte over", true, 1},
                          {"另存, 4 bytes over", true, 4},
                          {"另存, the longest that fits", true, 0},
                          {"新建, 1 byte over", false, 1},
                          {"新建, the longest that fits", false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        const int bytes = longest - 4 + c.over;
        const QString name =
            gSysPath.MeetFile + QString(bytes - 4, QLatin1Char('a')) + QStringLiteral(".QMF");
        dialogAnswers = {name, QString()};

        c.saveAs ? SaveMeetFileAs() : NewMeetFile();

        if (c.over == 0) {
            EXPECT_TRUE(Boxes().boxes.empty()) << BoxTexts().join('\n').toStdString();
            EXPECT_EQ(sPath, name);
            EXPECT_TRUE(gAdoConn && gAdoConn->isOpen());
            continue;
        }
        ASSERT_EQ(Boxes().boxes.size(), 1u) << BoxTexts().join('\n').toStdString();
        EXPECT_EQ(Boxes().boxes[0].title,
                  c.saveAs ? QStringLiteral("会议文件另存为") : QStringLiteral("新建会议"));
        EXPECT_EQ(
            Boxes().boxes[0].text,
            QStringLiteral(
                "文件名 %1 太长：会议文件旁边要有以它的名字加“-wal”“-shm”命名的日志文件，"
                "而这个文件夹中的文件名最长 %2 字节，所以会议文件的文件名最长 %3 字节（这个是 %4 字节）。"
                "请用短一些的文件名。")
                .arg(QDir::toNativeSeparators(name))
                .arg(longest)
                .arg(longest - 4)
                .arg(bytes));
        EXPECT_FALSE(QFileInfo::exists(name));
        EXPECT_TRUE(Leftovers(gSysPath.MeetFile).isEmpty())
            << Leftovers(gSysPath.MeetFile).join(' ').toStdString();
        ExpectOldMeetingUsable();
    }
}

// 另存 of a meeting whose file is gone, refused for want of room: the box
// says why, that the file is gone and that what the program holds is in its
// memory only; the meeting stays as it was.
TEST_F(MeetFileTest, ARescueRefusedByAFullDiskSaysTheMeetingIsHeldOnlyInMemory)
{
    StoreSomeMeeting();
    ASSERT_TRUE(QFile::remove(old_));
    QFile::remove(gSysPath.ErrLog);
    const QString copy = gSysPath.MeetFile + QStringLiteral("救回.QMF");
    dialogAnswers = {copy};
    {
        FileSizeLimit full(16384);
        ASSERT_TRUE(full.ok());
        SaveMeetFileAs();
    }
    ASSERT_EQ(Boxes().boxes.size(), 1u) << BoxTexts().join('\n').toStdString();
    const QString& text = Boxes().boxes[0].text;
    EXPECT_TRUE(text.contains(QStringLiteral("会议文件 %1 已不在原处").arg(QDir::toNativeSeparators(old_))))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("（1 项议案结果、3 条记名表决、3 人签到）")));
    EXPECT_TRUE(text.contains(QStringLiteral("这些内容现在只在本程序的内存中，没有存入任何文件")))
        << text.toStdString();
    EXPECT_FALSE(QFileInfo::exists(copy));
    EXPECT_EQ(sPath, old_);
    EXPECT_TRUE(MeetFileMoved());
    EXPECT_EQ(MeetingHoldings(), QStringLiteral("1 项议案结果、3 条记名表决、3 人签到"));
}

// Another program holding the file to be replaced in a write transaction is
// waited for as a write waits: a short hold is outwaited and the file then
// replaced; one held past the wait is refused with the reason, and that
// program's file stays its own (its commit lands in it), the old meeting open.
TEST_F(MeetFileTest, SaveAsOntoAFileAnotherProgramWritesWaitsForItOrSaysWhy)
{
    struct Case {
        const char* name;
        int holdMs; // -1: past the wait
    };
    const Case cases[] = {{"a short hold", 300}, {"a hold past the wait", -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(OpenMeetFile(old_, false, moOpen));
        const QString other = NewMeetingFile(QStringLiteral("另一个.QMF"));
        ASSERT_FALSE(other.isEmpty());
        const QStringList otherBefore = Content(other);
        const QStringList before = Content(old_);
        dialogAnswers = {other};
        Boxes().clear();
        Boxes().answers = {vbYes};
        {
            test::LockFromAnotherThread writer(other);
            ASSERT_TRUE(writer.held());
            if (c.holdMs >= 0)
                writer.releaseAfter(c.holdMs);

            SaveMeetFileAs();

            EXPECT_EQ(writer.held(), c.holdMs < 0);
        }
        if (c.holdMs >= 0) {
            // The overwrite question only.
            ASSERT_EQ(Boxes().boxes.size(), 1u) << BoxTexts().join('\n').toStdString();
            EXPECT_EQ(sPath, other);
            EXPECT_EQ(gSysPar.meetfile, other);
            EXPECT_EQ(Content(other), before);
            continue;
        }
        ASSERT_EQ(Boxes().boxes.size(), 2u) << BoxTexts().join('\n').toStdString();
        EXPECT_EQ(Boxes().boxes[1].title, QStringLiteral("frmMian_mnuFileSaveAs_Click"));
        EXPECT_TRUE(Boxes().boxes[1].text.contains(QStringLiteral("文件 ") + other +
                                                   QStringLiteral(" 未被替换：文件正被其他程序使用")))
            << Boxes().boxes[1].text.toStdString();
        EXPECT_EQ(Content(other), otherBefore);
        ExpectOldMeetingUsable();
    }
}

// ---- Opening --------------------------------------------------------------

TEST_F(MeetFileTest, OpeningRecordsTheFileAndResetsThePositions)
{
    const QString elsewhere = app_->root() + QStringLiteral("/外部.QMF");
    ASSERT_TRUE(QFile::copy(old_, elsewhere));
    const QString inFolder = gSysPath.MeetFile + QStringLiteral("sub/内部.QMF");
    QDir().mkpath(gSysPath.MeetFile + QStringLiteral("sub"));
    ASSERT_TRUE(QFile::copy(old_, inFolder));
    struct Case {
        QString file;
        bool dialog;
        QString stored;
    };
    const Case cases[] = {
        {inFolder, false, QStringLiteral("sub/内部.QMF")},
        {elsewhere, false, elsewhere},
        {elsewhere, true, elsewhere}, // picked in the open dialog
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        gtMeetInfo = MeetInfoType{};
        calls.clear();
        MarkPositions();
        if (c.dialog)
            dialogAnswers = {c.file};

        const bool ok = c.dialog ? (LoadMeetFile(), sPath == c.file) : OpenMeetFile(c.file, false, moOpen);

        EXPECT_TRUE(ok);
        EXPECT_EQ(sPath, c.file);
        EXPECT_EQ(gSysPar.meetfile, c.file);
        EXPECT_EQ(IniMeetFile(), c.stored);
        EXPECT_EQ(gtMeetInfo.hy_name, QStringLiteral("旧会议"));
        EXPECT_EQ(giVoteManCount, 3);
        EXPECT_EQ(calls, (QStringList{QStringLiteral("title:") + GetFileName(c.file, true), "enable:1"}));
        EXPECT_TRUE(PositionsReset());
    }
    EXPECT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].title, QStringLiteral("打开会议文件"));
    EXPECT_TRUE(Boxes().boxes.empty());
}

TEST_F(MeetFileTest, OpeningAMissingFileOrCancellingKeepsTheOldConnection)
{
    const QString missing = gSysPath.MeetFile + QStringLiteral("不存在.QMF");
    // Without the dialog the commands go off; the cancelled dialog changes nothing.
    EXPECT_FALSE(OpenMeetFile(missing, false, moOpen));
    EXPECT_EQ(calls, QStringList{"enable:0"});
    ExpectOldMeetingUsable();

    calls.clear();
    EXPECT_FALSE(OpenMeetFile(missing, true, moOpen));
    EXPECT_TRUE(calls.isEmpty());
    ExpectOldMeetingUsable();
    EXPECT_EQ(IniMeetFile(), QStringLiteral("旧会议.QMF"));
    EXPECT_TRUE(PositionsKept());
}

// A file that is no meeting file of ours, by any way of opening it, is turned
// away before the open meeting is touched: it stays open, Vote.ini keeps
// naming it, and the box says why in the program's own words.
TEST_F(MeetFileTest, AForeignFileIsRefusedAndTheOpenMeetingStays)
{
    const QString folder = gSysPath.MeetFile;
    const auto write = [](const QString& path, const QByteArray& bytes) {
        QFile f(path);
        return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
    };
    ASSERT_TRUE(write(folder + QStringLiteral("记事.QMF"), "会议纪要\nnot a database\n"));
    ASSERT_TRUE(write(folder + QStringLiteral("损坏.QMF"), QByteArray(4096, 'x')));
    {
        // A database, but not one of ours.
        ASSERT_TRUE(QFile::copy(gSysPath.SysDB, folder + QStringLiteral("系统库.QMF")));
    }
    const QByteArray iniBefore = Bytes(gSysPath.VoteIni);
    for (const char* name : {"记事.QMF", "损坏.QMF", "系统库.QMF"}) {
        for (const bool viaDialog : {false, true}) {
            SCOPED_TRACE(std::string(name) + (viaDialog ? " dialog" : ""));
            const QString file = folder + QString::fromUtf8(name);
            const QByteArray fileBefore = Bytes(file);
            Boxes().clear();
            calls.clear();
            dialogAnswers = {file};

            EXPECT_FALSE(OpenMeetFile(viaDialog ? QString() : file, viaDialog, moOpen));

            ASSERT_EQ(Boxes().boxes.size(), 1u);
            EXPECT_EQ(Boxes().boxes[0].text,
                      QStringLiteral("文件") + file + QStringLiteral("不是本系统的会议文件，无法打开。"));
            EXPECT_EQ(Boxes().boxes[0].title, QStringLiteral("打开会议文件"));
            EXPECT_TRUE(calls.isEmpty()) << calls.join(' ').toStdString();
            ExpectOldMeetingUsable();
            EXPECT_EQ(gtMeetInfo.hy_name, QStringLiteral("旧会议"));
            EXPECT_TRUE(PositionsKept());
            EXPECT_EQ(Bytes(gSysPath.VoteIni), iniBefore);
            EXPECT_EQ(IniMeetFile(), QStringLiteral("旧会议.QMF"));
            EXPECT_EQ(Bytes(file), fileBefore);
        }
    }
}

// With no meeting open (a refused file named at start-up) the commands stay off.
TEST_F(MeetFileTest, AForeignFileWithNoMeetingOpenLeavesTheCommandsOff)
{
    const QString file = gSysPath.MeetFile + QStringLiteral("损坏.QMF");
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(4096, 'x'));
    }
    CloseADOConn(QStringLiteral("test"));
    EXPECT_FALSE(OpenMeetFile(file, false, moOpen));
    EXPECT_EQ(calls, QStringList{"enable:0"});
    EXPECT_EQ(IniMeetFile(), QStringLiteral("旧会议.QMF"));
}

// A meeting file damaged on disk (64 bytes of its delegates' page) read as an
// empty meeting and took writes; now it is refused like any unreadable file,
// and so is one whose seat map or delegates cannot be loaded.
TEST_F(MeetFileTest, DamagedMeetingFileIsRefusedAndNotWritten)
{
    struct Case {
        const char* name;
        const char* damage; // SQL run on the copy, or "" for the page damage
        const char* boxTitle;
    };
    const Case cases[] = {
        // Refused up front like any other file that is not a sound meeting file.
        {"damaged page", "", "打开会议文件"},
        {"delegates without their seat", "Alter Table T_RY Drop Column ry_seat", "打开会议文件"},
        {"broken seat map", "Insert Into T_ZX(zx_par) Values('2,3')", "mdlMeetMap_GetSeatMap"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = gSysPath.MeetFile + QString::fromUtf8(c.name) + QStringLiteral(".QMF");
        ASSERT_TRUE(QFile::copy(old_, file));
        if (*c.damage) {
            SqliteDb db;
            ASSERT_TRUE(db.open(file, SqliteDb::Mode::System));
            ASSERT_GE(db.execute(QString::fromUtf8(c.damage)), 0) << db.error().toStdString();
        } else {
            ASSERT_TRUE(DamageTablePage(file, QStringLiteral("T_RY")));
        }
        const QByteArray before = Bytes(file);
        Boxes().clear();

        EXPECT_FALSE(OpenMeetFile(file, false, moOpen));

        ASSERT_FALSE(Boxes().boxes.empty());
        EXPECT_EQ(Boxes().boxes[0].title, QString::fromUtf8(c.boxTitle))
            << BoxTexts().join('\n').toStdString();
        // Whatever stays open afterwards, it is not the refused file.
        EXPECT_FALSE(gAdoConn && gAdoConn->isOpen() && gAdoConn->path() == file);
        if (QString::fromUtf8(c.boxTitle) == QStringLiteral("打开会议文件")) {
            EXPECT_EQ(Bytes(file), before);
        }
        Boxes().clear();
        ASSERT_TRUE(OpenMeetFile(old_, false, moOpen));
    }
}

// Files that were meeting files once, or that carry SQL of their own, are
// called damaged in the program's own words; one that cannot be written says
// so in Chinese. The open meeting stays in every case.
TEST_F(MeetFileTest, DamagedOrUnwritableFilesAreReportedInPlainWords)
{
    const QString folder = gSysPath.MeetFile;
    const auto copyOfOld = [&](const char* name) {
        const QString f = folder + QString::fromUtf8(name);
        EXPECT_TRUE(QFile::copy(old_, f));
        QFile::setPermissions(f, QFile::permissions(f) | QFileDevice::WriteOwner);
        return f;
    };
    const auto withSql = [&](const char* name, const char* sql) {
        const QString f = copyOfOld(name);
        SqliteDb db;
        EXPECT_TRUE(db.open(f, SqliteDb::Mode::System));
        EXPECT_GE(db.execute(QString::fromUtf8(sql)), 0) << db.error().toStdString();
        return f;
    };
    const QString empty = folder + QStringLiteral("空.QMF");
    {
        QFile f(empty);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    const QString half = copyOfOld("一半.QMF");
    {
        QFile f(half);
        ASSERT_TRUE(f.resize(f.size() / 2));
    }
    const QString changed = withSql("改动.QMF", "Insert Into T_RY(ry_no, ry_name) Values('1', '代表')");
    ASSERT_TRUE(DamageTablePage(changed, QStringLiteral("T_RY"), 8));
    const QString trigger = withSql("触发器.QMF", "Create Trigger t_wipe After Update On T_YA Begin Delete From T_RY; End");
    const QString view = withSql("视图.QMF", "Create View T_SHOW As Select * From T_RY");
    for (const QString& file : {empty, half, changed, trigger, view}) {
        SCOPED_TRACE(QFileInfo(file).fileName().toStdString());
        const QByteArray before = Bytes(file);
        Boxes().clear();
        calls.clear();
        EXPECT_FALSE(OpenMeetFile(file, false, moOpen));
        ASSERT_EQ(Boxes().boxes.size(), 1u);
        EXPECT_TRUE(Boxes().boxes[0].text.startsWith(QStringLiteral("文件") + file + QStringLiteral("已损坏，无法打开。")))
            << Boxes().boxes[0].text.toStdString();
        // What SQLite says of the pages is for the log, not for the operator.
        EXPECT_FALSE(Boxes().boxes[0].text.contains(QRegularExpression(
            QStringLiteral("\\b(page|cell|rowid|tree|malformed|database|disk)\\b"), QRegularExpression::CaseInsensitiveOption)))
            << Boxes().boxes[0].text.toStdString();
        EXPECT_EQ(Boxes().boxes[0].title, QStringLiteral("打开会议文件"));
        ExpectOldMeetingUsable();
        EXPECT_EQ(IniMeetFile(), QStringLiteral("旧会议.QMF"));
        EXPECT_EQ(Bytes(file), before);
    }

    // The damaged table is named; SQLite's own lines went to the log.
    Boxes().clear();
    EXPECT_FALSE(OpenMeetFile(changed, false, moOpen));
    ASSERT_EQ(Boxes().boxes.size(), 1u);
    EXPECT_TRUE(Boxes().boxes[0].text.endsWith(QStringLiteral("\n数据库文件已损坏：数据表T_RY（代表）的数据有错误")))
        << Boxes().boxes[0].text.toStdString();
    EXPECT_TRUE(Bytes(gSysPath.ErrLog).contains((changed + QStringLiteral("：")).toUtf8()));
    EXPECT_TRUE(QString::fromUtf8(Bytes(gSysPath.ErrLog)).contains(QRegularExpression(QStringLiteral("[Pp]age \\d+"))));

    const QString locked = copyOfOld("只读.QMF");
    UnwritableFile guard(locked);
    if (!guard.ok())
        GTEST_SKIP() << "this file system lets the file be written";
    Boxes().clear();
    EXPECT_FALSE(OpenMeetFile(locked, false, moOpen));
    ASSERT_EQ(Boxes().boxes.size(), 1u);
    const QString text = Boxes().boxes[0].text;
    EXPECT_TRUE(text.startsWith(QStringLiteral("文件") + locked + QStringLiteral("是只读的，不能写入"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("readonly"))) << text.toStdString();
    ExpectOldMeetingUsable();
}

// A meeting file whose tables or indexes are defined otherwise than ours (a
// key that replaces rows, another default, a virtual table under a meeting
// table's name) is refused as damaged before anything is written to it.
TEST_F(MeetFileTest, MeetingFilesWithRedefinedTablesAreRefusedUnwritten)
{
    for (const SchemaChange& c : MeetingSchemaChanges()) {
        SCOPED_TRACE(c.name);
        const QString file = gSysPath.MeetFile + QStringLiteral("改定义.QMF");
        QFile::remove(file);
        ASSERT_TRUE(QFile::copy(old_, file));
        QString why;
        ASSERT_TRUE(ChangeSchema(file, c, &why)) << why.toStdString();
        const QByteArray before = Bytes(file);
        Boxes().clear();

        EXPECT_FALSE(OpenMeetFile(file, false, moOpen));

        ASSERT_EQ(Boxes().boxes.size(), 1u) << BoxTexts().join('\n').toStdString();
        EXPECT_TRUE(Boxes().boxes[0].text.startsWith(
            QStringLiteral("文件") + file + QStringLiteral("已损坏，无法打开。\n数据库文件已损坏：")))
            << Boxes().boxes[0].text.toStdString();
        ExpectOldMeetingUsable();
        EXPECT_EQ(IniMeetFile(), QStringLiteral("旧会议.QMF"));
        EXPECT_EQ(Bytes(file), before);
        EXPECT_FALSE(QFile::exists(file + "-wal"));
        EXPECT_FALSE(QFile::exists(file + "-shm"));
    }
}

// A file that must be refused keeps its bytes and the files beside it: a
// write-ahead log or a rollback journal beside a refused file, or bringing
// what refuses it, tables holding each other's rows, a pipe or a link to a
// device named as the file. Named or picked in the dialog, the file is named
// in the box with why it cannot be a meeting file, and the open meeting stays.
TEST_F(MeetFileTest, RefusedFilesAreNamedAndKeepTheirBytesAndTheFilesBesideThem)
{
    QDir().mkpath(gSysPath.Temp);
    const QString file = gSysPath.MeetFile + QStringLiteral("拒绝.QMF");
    const QString sound = app_->root() + QStringLiteral("/sound.QMF");
    ASSERT_TRUE(gAdoConn->backupTo(sound)) << gAdoConn->error().toStdString();
    const QByteArray iniBefore = Bytes(gSysPath.VoteIni);
    for (const RefusedFile& r : RefusedMeetingFiles()) {
        for (const bool viaDialog : {false, true}) {
            SCOPED_TRACE(std::string(r.name) + (viaDialog ? ", dialog" : ""));
            for (const char* suffix : {"", "-wal", "-journal", "-shm"})
                QFile::remove(file + QLatin1String(suffix));
            ASSERT_TRUE(QFile::copy(sound, file));
            QString why;
            ASSERT_TRUE(r.make(file, &why)) << why.toStdString();
            const QStringList before = RefusedFileState(file);
            Boxes().clear();
            calls.clear();
            dialogAnswers = {file};

            EXPECT_FALSE(OpenMeetFile(viaDialog ? QString() : file, viaDialog, moOpen));

            ASSERT_EQ(Boxes().boxes.size(), 1u) << BoxTexts().join('\n').toStdString();
            EXPECT_TRUE(Boxes().boxes[0].text.startsWith(QStringLiteral("文件") + file + QString::fromUtf8(r.why)))
                << Boxes().boxes[0].text.toStdString();
            EXPECT_EQ(Boxes().boxes[0].title, QStringLiteral("打开会议文件"));
            EXPECT_TRUE(calls.isEmpty()) << calls.join(' ').toStdString();
            ExpectOldMeetingUsable();
            EXPECT_EQ(gtMeetInfo.hy_name, QStringLiteral("旧会议"));
            EXPECT_EQ(Bytes(gSysPath.VoteIni), iniBefore);
            EXPECT_EQ(RefusedFileState(file), before);
            EXPECT_TRUE(QDir(gSysPath.Temp).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
        }
    }
}

// A meeting file of more delegates, agenda items, projection items or seats
// of its seat map than the program numbers (16 bits) is refused at 打开 before anything of it is used:
// the box tells how many it holds and how many the program takes, the file
// keeps its bytes and the open meeting stays. As many as the program takes
// open whole.
TEST_F(MeetFileTest, AMeetingOfMoreRowsThanTheProgramNumbersIsRefusedUnwritten)
{
    const QString file = gSysPath.MeetFile + QStringLiteral("大会.QMF");
    const QByteArray iniBefore = Bytes(gSysPath.VoteIni);
    struct Case {
        const char* name;
        const char* insert; // ?1 the row's number
        int rows;
        const char* why;
        bool seats = false; // rows are the seats of the seat map
    };
    const Case refused[] = {
        {"40000 delegates", nullptr, 40000, "有40000名代表，本系统最多可用32767名"},
        {"one delegate too many", nullptr, 32768, "有32768名代表，本系统最多可用32767名"},
        {"one agenda item too many", "Insert Into T_YA(ya_no, ya_name) Values(?1 % 32768, '议案')", 32768,
         "有32768项议程，本系统最多可用32767项"},
        {"one projection item too many", "Insert Into T_TY(ty_no, ty_name) Values(?1 % 32768, '图片')", 32768,
         "有32768个投影项目，本系统最多可用32767个"},
        {"a seat map of one seat too many", nullptr, 32768, "座位图有32768个座位，本系统最多可用32767个", true},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        QFile::remove(file);
        ASSERT_EQ(NewMeetingFile(QStringLiteral("大会.QMF")), file);
        QString why;
        ASSERT_TRUE(c.seats    ? FillSeatMap(file, c.rows, &why)
                    : c.insert ? AddNumberedRows(file, QString::fromUtf8(c.insert), 1, c.rows, &why)
                               : FillDelegates(file, c.rows, &why))
            << why.toStdString();
        const QByteArray before = Bytes(file);
        Boxes().clear();
        calls.clear();
        dialogAnswers = {file};

        LoadMeetFile();

        ASSERT_EQ(Boxes().boxes.size(), 1u) << BoxTexts().join('\n').toStdString();
        EXPECT_EQ(Boxes().boxes[0].text, QStringLiteral("文件") + file + QStringLiteral("无法打开：会议文件中") +
                                             QString::fromUtf8(c.why) + QStringLiteral("。"));
        EXPECT_EQ(Boxes().boxes[0].title, QStringLiteral("打开会议文件"));
        EXPECT_TRUE(calls.isEmpty()) << calls.join(' ').toStdString();
        ExpectOldMeetingUsable();
        EXPECT_EQ(Bytes(gSysPath.VoteIni), iniBefore);
        EXPECT_EQ(Bytes(file), before);
        EXPECT_FALSE(QFile::exists(file + QStringLiteral("-wal")));
    }

    QFile::remove(file);
    ASSERT_EQ(NewMeetingFile(QStringLiteral("大会.QMF")), file);
    QString why;
    ASSERT_TRUE(FillDelegates(file, 32767, &why)) << why.toStdString();
    ASSERT_TRUE(FillSeatMap(file, 32767, &why)) << why.toStdString();
    Boxes().clear();
    dialogAnswers = {file};

    LoadMeetFile();

    EXPECT_TRUE(Boxes().boxes.empty()) << BoxTexts().join('\n').toStdString();
    EXPECT_EQ(sPath, file);
    EXPECT_EQ(CountMapSeats(), 32767);
    ASSERT_EQ(giVoteManCount, 32767);
    EXPECT_EQ(gtVoteMan[32767].ry_no, QStringLiteral("32767"));
    EXPECT_EQ(FindVoteManById(-1), 0);
}

// A meeting file reached through a link is checked as SQLite works on it:
// the file the link names, with the logs beside that file. One that must be
// refused keeps its bytes and its log; a sound one opens with what its log
// holds.
TEST_F(MeetFileTest, AMeetingFileReachedThroughALinkIsCheckedWithTheLogsBesideTheFileItNames)
{
    QDir().mkpath(gSysPath.Temp);
    const QString target = app_->root() + QStringLiteral("/别处/会议.QMF");
    QDir().mkpath(QFileInfo(target).absolutePath());
    ASSERT_TRUE(gAdoConn->backupTo(target)) << gAdoConn->error().toStdString();
    const QString link = gSysPath.MeetFile + QStringLiteral("链接.QMF");
    ASSERT_TRUE(QFile::link(target, link));
    QString why;
    ASSERT_TRUE(RefusedMeetingFiles()[0].make(target, &why)) << why.toStdString(); // a trigger and a log
    const QStringList before = DatabaseFiles(target);
    ASSERT_NE(before[1], QStringLiteral("-wal=<none>"));

    EXPECT_FALSE(OpenMeetFile(link, false, moOpen));

    ASSERT_EQ(Boxes().boxes.size(), 1u) << BoxTexts().join('\n').toStdString();
    EXPECT_TRUE(Boxes().boxes[0].text.startsWith(QStringLiteral("文件") + link + QStringLiteral("已损坏，无法打开。")))
        << Boxes().boxes[0].text.toStdString();
    EXPECT_EQ(DatabaseFiles(target), before);
    ExpectOldMeetingUsable();

    for (const char* suffix : {"", "-wal", "-journal", "-shm"})
        QFile::remove(target + QLatin1String(suffix));
    ASSERT_TRUE(gAdoConn->backupTo(target));
    ASSERT_TRUE(LeaveWriteAheadLog(target, {QStringLiteral("Update T_HY Set hy_name='崩溃前的会议'")}, &why))
        << why.toStdString();
    Boxes().clear();

    ASSERT_TRUE(OpenMeetFile(link, false, moOpen));

    EXPECT_TRUE(Boxes().boxes.empty()) << BoxTexts().join('\n').toStdString();
    EXPECT_EQ(sPath, link);
    EXPECT_EQ(gtMeetInfo.hy_name, QStringLiteral("崩溃前的会议"));
}

// 打开 checks a file once: the connection that checked it serves the meeting.
// A file with a log beside it is read through for the check (on its copy,
// with the log folded in) and not read through again to be opened, beyond
// the one read of its pages for the record of what it holds.
TEST_F(MeetFileTest, OpeningAFileWithALogReadsItThroughOnce)
{
    QDir().mkpath(gSysPath.Temp);
    const QString file = gSysPath.MeetFile + QStringLiteral("大会议.QMF");
    ASSERT_TRUE(gAdoConn->backupTo(file));
    {
        SqliteDb db;
        ASSERT_TRUE(db.open(file, SqliteDb::Mode::Meeting));
        SqliteDb::Transaction tx(db);
        SqlStatement st = db.prepare(QStringLiteral("Insert Into T_AJ(ya_id, ry_id, aj_key) Values(?, ?, ?)"));
        for (int i = 0; i < 24000; ++i) {
            st.reset();
            ASSERT_TRUE(st.bindAll({i % 50, i, QString(200, QLatin1Char('a' + i % 26))}) && st.exec());
        }
        ASSERT_TRUE(tx.commit());
    }
    QString why;
    ASSERT_TRUE(LeaveWriteAheadLog(file, {QStringLiteral("Update T_HY Set hy_name='大会议'")}, &why))
        << why.toStdString();
    const qint64 size = QFileInfo(file).size();
    ASSERT_GT(size, 5 * 1000 * 1000);
    // Bytes this process has read, as the kernel counts them.
    const auto bytesRead = [] {
        QFile io(QStringLiteral("/proc/self/io"));
        if (!io.open(QIODevice::ReadOnly))
            return qint64(-1);
        for (const QByteArray& line : io.readAll().split('\n'))
            if (line.startsWith("rchar:"))
                return line.mid(6).trimmed().toLongLong();
        return qint64(-1);
    };
    const qint64 from = bytesRead();
    ASSERT_GE(from, 0);

    ASSERT_TRUE(OpenMeetFile(file, false, moOpen));

    const qint64 read = bytesRead() - from;
    EXPECT_EQ(gtMeetInfo.hy_name, QStringLiteral("大会议"));
    // The copy, SQLite's integrity check, the walk of every table's rows and
    // the read of its pages for the record of what it holds, each once: at
    // most about four times the file; twice through is more.
    EXPECT_LT(read, size * 5) << read << " bytes read for a file of " << size;
}

// A meeting the program was killed in leaves its last results in the log
// beside the file; opening it brings them back.
TEST_F(MeetFileTest, AMeetingLeftWithItsLogByACrashOpensWithWhatTheLogHolds)
{
    const QString file = gSysPath.MeetFile + QStringLiteral("崩溃.QMF");
    ASSERT_TRUE(gAdoConn->backupTo(file));
    QString why;
    ASSERT_TRUE(LeaveWriteAheadLog(file,
                                   {QStringLiteral("Update T_HY Set hy_name='崩溃前的会议'"),
                                    QStringLiteral("Insert Into T_RY(ry_name) Values('赵六')")},
                                   &why))
        << why.toStdString();

    ASSERT_TRUE(OpenMeetFile(file, false, moOpen));

    EXPECT_TRUE(Boxes().boxes.empty()) << BoxTexts().join('\n').toStdString();
    EXPECT_EQ(sPath, file);
    EXPECT_EQ(gtMeetInfo.hy_name, QStringLiteral("崩溃前的会议"));
    EXPECT_EQ(giVoteManCount, 4);
}

// A new meeting is built under a marked name of its own and touches nothing
// beside it: what saves killed midway left (under the program's mark or an
// earlier version's partial name) stays for the start to decide, each said
// then. A meeting of a name the folder takes with its log beside it is made
// as any other.
TEST_F(MeetFileTest, ANewMeetingTouchesNothingBesideItAndTakesEveryName)
{
    const QString folder = gSysPath.MeetFile;
    const QString crashedNew = SaveLeftoverName(folder + QStringLiteral("崩溃.QMF"), QStringLiteral("Qz81Kd"), 8);
    const QString earlier = folder + QStringLiteral(".副本.QMF.vtpart");
    for (const QString& f : {crashedNew, crashedNew + "-wal", crashedNew + "-shm", earlier, earlier + "-journal"})
        ASSERT_TRUE(QFile::copy(old_, f));
    QStringList before = Leftovers(folder);
    ASSERT_EQ(before.size(), 5);

    const int longest = LongestNameIn(folder);
    QString longName = QString((longest - 8) / 3, QChar(0x4F1A));
    while (QFile::encodeName(longName + QStringLiteral(".QMF")).size() < longest - 4)
        longName += QLatin1Char('x');
    longName += QStringLiteral(".QMF");
    for (const QString& name : {QStringLiteral("新会议.QMF"), longName}) {
        SCOPED_TRACE(QFile::encodeName(name).size());
        dialogAnswers = {folder + name};
        NewMeetFile();
        EXPECT_TRUE(Boxes().boxes.empty()) << BoxTexts().join('\n').toStdString();
        EXPECT_EQ(sPath, folder + name);
        EXPECT_EQ(Leftovers(folder), before);
        Boxes().clear();
    }
    EXPECT_TRUE(QFileInfo::exists(old_));
}

} // namespace
} // namespace vt::test
