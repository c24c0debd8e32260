// The backup machine: its checks on settings, data pushes, file names and
// databases, and who may connect at all.
#include "BackupFixture.h"

#include "core/OpenMeetingRecord.h"
#include "core/mdlFile.h"
#include "core/mdlString.h"
#include "data/LastMeetingCheck.h"
#include "live/ReceivedFile.h"

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>
#include <atomic>
#include <cstdio>
#include <optional>
#include <poll.h>
#include <sqlite3.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace vt::test
{
namespace
{

QStringList GoodSettings()
{
    return {"1", "3", "192.168.1.20", "4", "1", "1", "30", "1", "192.168.1.30", "2", "1", "1", "192.168.1.40"};
}

QString ArrayText(const QStringList& v)
{
    return AryJoin(TextArray(v));
}

// The answer to a file the backup took no copy of: "not stored", naming the
// offered file and why (the reason its log gives after the "：").
void ExpectNotStored(const QList<QVariant>& reply, const QString& path, const QString& logged)
{
    EXPECT_EQ(reply[0].toInt(), int(CmdModeFile));
    EXPECT_EQ(reply[2].toInt(), CmdStateNotStored);
    const auto f = ParseFileNotStored(reply[3].toString());
    ASSERT_TRUE(f) << reply[3].toString().toStdString();
    EXPECT_EQ(f->first, path);
    EXPECT_FALSE(f->second.isEmpty());
    EXPECT_TRUE(logged.endsWith(QStringLiteral("：") + f->second)) << logged.toStdString();
}

// What the backup's answers to a file said of the file it kept: its name and
// what it holds that the received one lacks.
struct KeptReply {
    QString name;
    QString holds;
};
KeptReply KeptOf(const QList<QList<QVariant>>& replies)
{
    KeptReply k;
    for (const QList<QVariant>& r : replies) {
        if (r[0].toInt() == CmdModeFile && r[2].toInt() == FileStateKept)
            k.name = r[3].toString();
        if (r[0].toInt() == CmdModeFile && r[2].toInt() == FileStateKeptHolds)
            k.holds = r[3].toString();
    }
    return k;
}

class BackupReceiveTest : public BackupFixture
{
protected:
    BackupReceiver* receiver()
    {
        PeerIsBackupMachine();
        return BackupReceiver::current();
    }
};

TEST_F(BackupReceiveTest, SettingsAreCheckedWholeBeforeAnyIsApplied)
{
    struct Case {
        const char* name;
        QStringList fields;
        bool applied;
    };
    auto with = [](int i, const QString& v) {
        QStringList f = GoodSettings();
        f[i] = v;
        return f;
    };
    QStringList twelve = GoodSettings(), fourteen = GoodSettings();
    twelve.removeLast();
    fourteen << "x";
    const Case cases[] = {
        {"twelve elements", twelve, false},
        {"fourteen elements", fourteen, false},
        {"CR/LF in an address", with(2, "192.168.1.20\r\n[Connect]\r\nBaseIP=1.1.1.1"), false},
        {"host name instead of an address", with(8, "chair.example.org"), false},
        {"number with an exponent", with(6, "1e3"), false},
        {"flag out of range", with(7, "2"), false},
        {"negative base", with(1, "-1"), false},
        {"control character in an unused field", with(12, "1.2.3.4\t"), false},
        {"good", GoodSettings(), true},
    };
    BackupReceiver* r = receiver();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray iniBefore = ReadBytes(gSysPath.VoteIni);
        const SysParType parBefore = gSysPar;
        log.clear();
        EXPECT_EQ(r->ApplyBackupSysSet(ArrayText(c.fields)), c.applied);
        if (!c.applied) {
            EXPECT_EQ(ReadBytes(gSysPath.VoteIni), iniBefore);
            EXPECT_EQ(gSysPar.BaseIP, parBefore.BaseIP);
            EXPECT_EQ(gSysPar.tiptime, parBefore.tiptime);
            ASSERT_EQ(log.size(), 1);
            EXPECT_TRUE(log[0].startsWith(QStringLiteral("拒绝系统设置")));
        } else {
            EXPECT_EQ(log, QStringList{QStringLiteral("备份系统设置成功")});
            EXPECT_EQ(gSysPar.ConnectType, 1);
            EXPECT_EQ(gSysPar.BaseIP, QStringLiteral("192.168.1.20"));
            EXPECT_EQ(gSysPar.tiptime, 30);
            EXPECT_TRUE(gSysPar.ChairmanEnabled);
            EXPECT_EQ(gSysPar.control, 2);
            const QString ini = QString::fromUtf8(ReadBytes(gSysPath.VoteIni));
            EXPECT_TRUE(ini.contains(QStringLiteral("BaseIP=192.168.1.20")));
            EXPECT_TRUE(ini.contains(QStringLiteral("tiptime=30")));
            // The backup's own role is never taken from the main machine.
            EXPECT_EQ(gSysPar.OperateMode, parBefore.OperateMode);
        }
    }
}

// A push the backup refuses, or that its files do not take, is answered as
// not stored, with why, never as stored; nothing of it is applied.
TEST_F(BackupReceiveTest, PushesThatDoNotFitOrAreNotTakenAreAnsweredAsNotStored)
{
    PeerIsBackupMachine();
    ConnectMain(false);
    Delegates({QStringLiteral("甲"), QStringLiteral("乙")});
    const int32_t ya = Item(QStringLiteral("议案"), 1);
    frmSDK* h = frmSDK::instance();
    // The main machine's meeting is the one open here.
    ASSERT_NO_FATAL_FAILURE(BackupStoresThisMeeting());
    QSignalSpy replies(h->sckBackupClient(), &SocketClient::ReceiveCmd);
    const QString goodTimes = ArrayText({"", "2026-12-12  09:00:00", ""});
    const QString goodResult = ArrayText({QString::number(ya), "2", "r", "2026-12-12  09:05:00"});
    // Another program holds the meeting file's write lock, or Vote.ini takes no writing.
    std::unique_ptr<SqliteDb> lock;
    std::unique_ptr<UnwritableFile> ini;
    const auto lockMeeting = [&] { lock = HoldWriteLock(meeting_); };
    const auto lockIni = [&] { ini = std::make_unique<UnwritableFile>(gSysPath.VoteIni); };
    struct Case {
        const char* name;
        int mode, type;
        QString content;
        const char* logged;
        std::function<void()> before;
    };
    const Case cases[] = {
        {"three sign-in times for two delegates", 4, 1, ArrayText({"", "2026-12-12  09:00:00", "", ""}), "拒绝签到数据", {}},
        {"a sign-in time in another form", 4, 1, ArrayText({"", "9:00", ""}), "拒绝签到数据", {}},
        {"an item that does not exist", 4, 2, ArrayText({"999", "2", "r", ""}), "拒绝投票数据：议程不存在", {}},
        {"a state that is no plain number", 4, 2, ArrayText({QString::number(ya), "2;drop", "r", ""}), "拒绝投票数据", {}},
        {"a date in another form", 4, 2, ArrayText({QString::number(ya), "2", "r", "tomorrow"}), "拒绝投票数据", {}},
        // Checked to the very end: a line feed after a well-formed value is no part of it.
        {"a sign-in time with a line feed after it", 4, 1, ArrayText({"", "2026-12-12  09:00:00\n", ""}),
         "拒绝签到数据", {}},
        {"a date with a line feed after it", 4, 2, ArrayText({QString::number(ya), "2", "r", "2026-12-12  09:00:00\n"}),
         "拒绝投票数据", {}},
        {"a state with a line feed after it", 4, 2, ArrayText({QString::number(ya), "2\n", "r", ""}), "拒绝投票数据", {}},
        {"settings of twelve", 0, 0, ArrayText(GoodSettings().mid(0, 12)), "拒绝系统设置", {}},
        {"sign-in times while another program holds the write lock", 4, 1, goodTimes,
         "拒绝签到数据：文件正被其他程序使用。请关闭正在使用它的程序后再试。", lockMeeting},
        {"a result while another program holds the write lock", 4, 2, goodResult,
         "拒绝投票数据：文件正被其他程序使用。请关闭正在使用它的程序后再试。", lockMeeting},
        {"settings while Vote.ini takes no writing", 0, 0, ArrayText(GoodSettings()),
         "拒绝系统设置：无法写入 Vote.ini", lockIni},
    };
    const QByteArray iniBefore = ReadBytes(gSysPath.VoteIni);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.before)
            c.before();
        if (ini && !ini->ok()) {
            ini.reset();
            continue; // this file system cannot make it unwritable
        }
        replies.clear();
        log.clear();
        Boxes().clear();
        h->sckBackupClient()->SendCmd(c.mode, c.type, c.mode == 0 ? 0 : 2, c.content);
        // The settings start a whole push: the backup first says which copy it holds.
        ASSERT_TRUE(WaitUntil([&] { return replies.size() == (c.mode == 0 ? 2 : 1); }));
        if (c.mode == 0) {
            EXPECT_EQ(replies[0][2].toInt(), FileStateHeldToken);
            replies.removeFirst();
        }
        EXPECT_EQ(replies[0][0].toInt(), c.mode);
        EXPECT_EQ(replies[0][1].toInt(), c.type);
        EXPECT_EQ(replies[0][2].toInt(), CmdStateNotStored);
        ASSERT_EQ(log.size(), 1);
        EXPECT_TRUE(log[0].startsWith(QString::fromUtf8(c.logged))) << log[0].toStdString();
        // Why, as the backup's log says it.
        EXPECT_FALSE(replies[0][3].toString().isEmpty());
        EXPECT_TRUE(log[0].endsWith(QStringLiteral("：") + replies[0][3].toString())) << log[0].toStdString();
        lock.reset();
        ini.reset();
    }
    EXPECT_EQ(signTimeOf(gtVoteMan[1].ry_id), QString());
    EXPECT_EQ(gtVoteMan[1].ry_signTime, QString());
    const auto row = LoadYaItem(ya);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->ya_state, 0);
    EXPECT_EQ(row->ya_result, QString());
    EXPECT_EQ(ReadBytes(gSysPath.VoteIni), iniBefore);

    // Once the lock is gone the same pushes are stored, and answered as stored.
    for (const auto& [type, content] : {std::pair{1, goodTimes}, std::pair{2, goodResult}}) {
        replies.clear();
        h->sckBackupClient()->SendCmd(4, type, 2, content);
        ASSERT_TRUE(WaitUntil([&] { return replies.size() == 1; }));
        EXPECT_EQ(replies[0][2].toInt(), 2);
        EXPECT_EQ(replies[0][3].toString(), QString());
    }
    EXPECT_EQ(signTimeOf(gtVoteMan[1].ry_id), QStringLiteral("2026-12-12  09:00:00"));
    EXPECT_EQ(LoadYaItem(ya)->ya_state, 2);
}

TEST_F(BackupReceiveTest, ReceivedNamesStayInTheirFolder)
{
    struct Case {
        QString offered;
        int kind;
        QString place; // empty: refused
    };
    const Case cases[] = {
        {"..\\..\\x.jpg", FileKindPhoto, gSysPath.Photo + "x.jpg"},
        {"/etc/x", FileKindPhoto, gSysPath.Photo + "x"},
        {"C:\\Vote\\SysRes\\Temp\\会议.QMF", FileKindMeetDb, gSysPath.MeetFile + "会议.QMF"},
        {"D:\\any\\name.mdb", FileKindSysDb, gSysPath.SysDB},
        {QStringLiteral("a\x01") + "b.jpg", FileKindPhoto, {}},
        {"bad\nname.jpg", FileKindShowFile, {}},
        {"CON.jpg", FileKindBackPic, {}},
        {"lpt1", FileKindTemplatePic, {}},
        {"..", FileKindPhoto, {}},
        {".hidden", FileKindPhoto, {}},
        {"x.jpg", 9, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetRecvFilePath(c.offered, c.kind), c.place) << c.offered.toStdString();

    // Over the link: a real file whose name holds backslashes lands inside the photo folder,
    // one with a control character in its name is not taken at all.
    PeerIsBackupMachine();
    ConnectMain(false);
    frmSDK* h = frmSDK::instance();
    QSignalSpy replies(h->sckBackupClient(), &SocketClient::ReceiveCmd);
    QTemporaryDir src;
    const QString sneaky = src.filePath(QStringLiteral("..\\..\\evil.jpg"));
    const QString control = src.filePath(QStringLiteral("bad\x01.jpg"));
    ASSERT_TRUE(WriteBytes(sneaky, "evil"));
    ASSERT_TRUE(WriteBytes(control, "ctl"));
    h->BackupClientSendFile(control, "4|1");
    h->BackupClientSendFile(sneaky, "4|1");
    ASSERT_TRUE(WaitUntil([&] { return replies.size() == 2; }));
    // The refused one is answered as not stored, and why.
    ExpectNotStored(replies[0], control, QStringLiteral("拒绝接收文件 bad?.jpg：文件名或类型不允许"));
    EXPECT_EQ(replies[1][2].toInt(), int(FileStateStored));
    EXPECT_EQ(replies[1][3].toString(), sneaky);
    EXPECT_EQ(ReadBytes(gSysPath.Photo + "evil.jpg"), QByteArray("evil"));
    EXPECT_EQ(QDir(gSysPath.Photo).entryList(QDir::Files), QStringList{"evil.jpg"});
    EXPECT_TRUE(log.contains(QStringLiteral("拒绝接收文件 bad?.jpg：文件名或类型不允许")));
}

// A delegate photo lands in the sub-folder of the photo folder that the
// delegate's record here names, when the offered path ends with that name;
// otherwise under its base name. Nothing lands outside the photo folder.
TEST_F(BackupReceiveTest, PhotosArriveInTheSubFolderTheirDelegateNames)
{
    const QString photo = gSysPath.Photo;
    const struct {
        QString offered, stored, place; // place empty: refused
    } cases[] = {
        {"C:\\Vote\\SysRes\\photo\\2026\\zs.jpg", "2026/zs.jpg", photo + "2026/zs.jpg"},
        {"/opt/v/SysRes/photo/2026/三月/zs.jpg", "2026\\三月\\zs.jpg", photo + "2026/三月/zs.jpg"},
        {"/opt/v/SysRes/photo/2025/zs.jpg", "2026/zs.jpg", photo + "zs.jpg"},
        {"/opt/v/SysRes/photo/zs.jpg", "2026/zs.jpg", photo + "zs.jpg"},
        {"/opt/v/SysRes/photo/2026/zs.jpg", "", photo + "zs.jpg"},
        {"/opt/v/SysRes/zs.jpg", "../zs.jpg", photo + "zs.jpg"},
        {"/opt/v/SysRes/photo/2026/../../zs.jpg", "2026/../../zs.jpg", photo + "zs.jpg"},
        {"/etc/x/zs.jpg", "/etc/x/zs.jpg", photo + "zs.jpg"},
        {"/opt/v/SysRes/photo/CON/zs.jpg", "CON/zs.jpg", photo + "zs.jpg"},
        {"/opt/v/SysRes/photo/.cache/zs.jpg", ".cache/zs.jpg", photo + "zs.jpg"},
        {"/opt/v/SysRes/photo/2026/a\x01.jpg", "2026/a\x01.jpg", {}},
        {"/opt/v/SysRes/photo/2026/", "2026/", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetRecvPhotoPath(c.offered, c.stored), c.place) << c.offered.toStdString();

    // Over the link, from the main machine's own photo folder.
    PeerIsBackupMachine();
    ConnectMain(false);
    Delegates({QStringLiteral("甲"), QStringLiteral("乙"), QStringLiteral("丙")});
    QTemporaryDir outside;
    ASSERT_TRUE(QDir().mkpath(photo));
    ASSERT_TRUE(QFile::link(outside.path(), photo + "link"));
    const QStringList stored{"2026/zs.jpg", "2026/../../ls.jpg", "link/ww.jpg"};
    for (int i = 1; i <= 3; ++i)
        ASSERT_EQ(gAdoConn->execute("Update T_RY Set ry_photo=? Where ry_id=?",
                                    {stored[i - 1], gtVoteMan[size_t(i)].ry_id}),
                  1);
    LoadVoteMan();
    QTemporaryDir src;
    const QString main = src.path() + "/SysRes/photo/";
    const QStringList sent{main + "2026/zs.jpg", main + "ls.jpg", main + "link/ww.jpg"};
    for (const QString& f : sent) {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(f).absolutePath()));
        ASSERT_TRUE(WriteBytes(f, QFileInfo(f).fileName().toUtf8()));
    }
    frmSDK* h = frmSDK::instance();
    QSignalSpy replies(h->sckBackupClient(), &SocketClient::ReceiveCmd);
    // The one through a link is refused and answered as not stored, ahead of the two that are stored.
    for (int i : {3, 1, 2})
        h->BackupClientSendFile(sent[i - 1], QStringLiteral("4|%1").arg(gtVoteMan[size_t(i)].ry_id));
    ASSERT_TRUE(WaitUntil([&] { return replies.size() == 3; }));
    ExpectNotStored(replies[0], sent[2], QStringLiteral("拒绝接收文件 ww.jpg：目标是链接"));
    for (const auto& r : replies.mid(1))
        EXPECT_EQ(r[2].toInt(), int(FileStateStored));
    EXPECT_EQ(ReadBytes(photo + "2026/zs.jpg"), QByteArray("zs.jpg"));
    EXPECT_FALSE(QFileInfo::exists(photo + "zs.jpg"));
    EXPECT_EQ(ReadBytes(photo + "ls.jpg"), QByteArray("ls.jpg"));
    EXPECT_TRUE(QDir(outside.path()).isEmpty());
    EXPECT_TRUE(log.contains(QStringLiteral("拒绝接收文件 ww.jpg：目标是链接")))
        << log.join("; ").toStdString();
    // The record keeps its sub-folder; a name that led out of the folder now names the copy inside it.
    auto photoOf = [&](int i) {
        SqlStatement st = gAdoConn->prepare("Select ry_photo From T_RY Where ry_id=?");
        st.bind(1, gtVoteMan[size_t(i)].ry_id);
        return st.next() ? st.text(0) : QStringLiteral("<none>");
    };
    EXPECT_EQ(photoOf(1), QStringLiteral("2026/zs.jpg"));
    EXPECT_EQ(gtVoteMan[1].ry_photo, QStringLiteral("2026/zs.jpg"));
    EXPECT_EQ(photoOf(2), QStringLiteral("ls.jpg"));
    EXPECT_EQ(photoOf(3), QStringLiteral("link/ww.jpg"));
    EXPECT_EQ(PhotoFilePath(gtVoteMan[1].ry_photo), photo + "2026/zs.jpg");
}

// A received picture, photo or projection file is stored once what names it
// here names it: when the meeting file, the system database or Vote.ini does
// not take that, the file is answered as not stored, with why, and the name
// stays as it was.
TEST_F(BackupReceiveTest, AFileWhoseNameIsNotWrittenHereIsAnsweredAsNotStored)
{
    PeerIsBackupMachine();
    ConnectMain(false);
    Delegates({QStringLiteral("甲")});
    ASSERT_EQ(gAdoConn->execute("Insert Into T_TY(ty_no, ty_name, ty_Type, ty_play, ty_path) "
                                "Values(1, '图', 1, 1, 'C:\\main\\slide.png')"),
              1);
    frmSDK* h = frmSDK::instance();
    QSignalSpy replies(h->sckBackupClient(), &SocketClient::ReceiveCmd);
    QTemporaryDir src;
    std::unique_ptr<SqliteDb> lock;
    std::unique_ptr<UnwritableFile> ini;
    const QString photoBefore = gtVoteMan[1].ry_photo;
    const QString picBefore = gSysPar.screen2pic;
    struct Case {
        const char* name;
        QString file, param, logged;
        std::function<void()> before;
    };
    const Case cases[] = {
        {"a background picture while Vote.ini takes no writing", src.filePath("back.jpg"), "3|1",
         QStringLiteral("未能记下背景图片 back.jpg：无法写入 Vote.ini"),
         [&] { ini = std::make_unique<UnwritableFile>(gSysPath.VoteIni); }},
        // Why the file was not stored, as the database said it, never a bare "保存失败".
        {"a photo while another program holds the write lock", src.filePath("zs.jpg"),
         QStringLiteral("4|%1").arg(gtVoteMan[1].ry_id),
         QStringLiteral("未能记下代表照片 zs.jpg：文件正被其他程序使用。请关闭正在使用它的程序后再试。"),
         [&] { lock = HoldWriteLock(meeting_); }},
        {"a projection file while another program holds the write lock", src.filePath("slide.png"), "5|1",
         QStringLiteral("未能记下放映文件 slide.png：文件正被其他程序使用。请关闭正在使用它的程序后再试。"),
         [&] { lock = HoldWriteLock(meeting_); }},
        {"a template picture while another program holds the system database's write lock",
         src.filePath("tpl.jpg"), "2|3",
         QStringLiteral("未能记下模板背景 tpl.jpg：文件正被其他程序使用。请关闭正在使用它的程序后再试。"),
         [&] {
             lock = std::make_unique<SqliteDb>();
             ASSERT_TRUE(lock->open(gSysPath.SysDB, SqliteDb::Mode::System));
             ASSERT_TRUE(lock->begin());
             ASSERT_GE(gAdoConnSys->execute("PRAGMA busy_timeout=0"), 0);
         }},
    };
    // The template whose background the picture is.
    ASSERT_TRUE(OpenADOConnSys());
    MBType tpl;
    tpl.mb_id = 3;
    tpl.mb_showpar = JoinEsc(QStringList{"0", "1", "2", "3", "4", "5", "6", "7", "8", "old.jpg"}, QLatin1Char('|'));
    gtAllMB = {MBType{}, tpl};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(WriteBytes(c.file, "x"));
        c.before();
        if (ini && !ini->ok()) {
            ini.reset();
            continue; // this file system cannot make it unwritable
        }
        replies.clear();
        log.clear();
        h->BackupClientSendFile(c.file, c.param);
        ASSERT_TRUE(WaitUntil([&] { return !replies.isEmpty(); }));
        ASSERT_EQ(log.size(), 1) << log.join("; ").toStdString();
        EXPECT_EQ(log[0], c.logged);
        ExpectNotStored(replies[0], c.file, log[0]);
        lock.reset();
        ini.reset();
    }
    EXPECT_EQ(gSysPar.screen2pic, picBefore);
    EXPECT_EQ(gtVoteMan[1].ry_photo, photoBefore);
    EXPECT_EQ(gtAllMB[1].mb_showpar, tpl.mb_showpar);
    SqlStatement st = gAdoConn->prepare("Select ty_path From T_TY Where ty_no=1");
    ASSERT_TRUE(st.next());
    EXPECT_EQ(st.text(0), QStringLiteral("C:\\main\\slide.png"));
}

TEST_F(BackupReceiveTest, TemplatePictureWithoutItsTemplateIsOnlyStored)
{
    MBType nine;
    nine.mb_id = 3;
    nine.mb_showpar = JoinEsc(QStringList{"0", "1", "2", "3", "4", "5", "6", "7", "old.jpg"}, QLatin1Char('|'));
    gtAllMB = {MBType{}, nine};
    PeerIsBackupMachine();
    ConnectMain(false);
    frmSDK* h = frmSDK::instance();
    QSignalSpy replies(h->sckBackupClient(), &SocketClient::ReceiveCmd);
    QTemporaryDir src;
    const QString pic = src.filePath("tpl.jpg");
    ASSERT_TRUE(WriteBytes(pic, "tpl"));
    for (const char* param : {"2|99", "2|3"}) {
        SCOPED_TRACE(param);
        replies.clear();
        QFile::remove(gSysPath.VotePic + "tpl.jpg");
        h->BackupClientSendFile(pic, QString::fromLatin1(param));
        ASSERT_TRUE(WaitUntil([&] { return replies.size() == 1; }));
        EXPECT_EQ(replies[0][2].toInt(), int(FileStateStored));
        EXPECT_EQ(ReadBytes(gSysPath.VotePic + "tpl.jpg"), QByteArray("tpl"));
        ASSERT_EQ(gtAllMB.size(), 2u);
        EXPECT_EQ(gtAllMB[1].mb_showpar, nine.mb_showpar);
    }
    // The same file offered again is answered as present and not sent.
    replies.clear();
    h->BackupClientSendFile(pic, "2|99");
    ASSERT_TRUE(WaitUntil([&] { return replies.size() == 1; }));
    EXPECT_EQ(replies[0][2].toInt(), int(FileStateSame));
}

TEST_F(BackupReceiveTest, DatabasesAreCheckedBeforeTheyReplaceTheLiveOne)
{
    PeerIsBackupMachine();
    ConnectMain(false);
    ASSERT_TRUE(OpenADOConnSys());
    frmSDK* h = frmSDK::instance();
    QSignalSpy replies(h->sckBackupClient(), &SocketClient::ReceiveCmd);
    QTemporaryDir src;

    // A database changed by one statement.
    auto changed = [](const QString& f, const char* sql) {
        SqliteDb db;
        EXPECT_TRUE(db.open(f, SqliteDb::Mode::System));
        EXPECT_GE(db.execute(QString::fromUtf8(sql)), 0) << db.error().toStdString();
        return f;
    };
    // Copies of our system database, each in a folder of its own.
    auto sysCopy = [&](const char* folder) {
        const QString f = src.filePath(QString::fromUtf8(folder) + "/SysDB.mdb");
        QDir().mkpath(src.filePath(QString::fromUtf8(folder)));
        EXPECT_TRUE(QFile::copy(gSysPath.SysDB, f));
        return f;
    };
    // An operator password in clear; a trigger that empties the operators at the next template save.
    const QString clearPwd = changed(sysCopy("clear"), "Insert Into T_YF(yf_name, yf_pwd) Values('op', '123456')");
    const QString sysTrigger =
        changed(sysCopy("systrig"), "Create Trigger t_op After Insert On T_MB Begin Delete From T_YF; End");
    int day = 0;
    for (const QString& f : {gSysPath.SysDB, clearPwd, sysTrigger}) {
        // Told apart from the live file by time, not only by size.
        QFile file(f);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        file.setFileTime(QDateTime(QDate(2020, 1, ++day), QTime(8, 0)), QFileDevice::FileModificationTime);
    }
    const QString garbage = src.filePath("SysDB.mdb");
    ASSERT_TRUE(WriteBytes(garbage, QByteArray(4096, 'g')));
    // A database, but not a meeting file.
    const QString empty = src.filePath("empty.QMF");
    {
        SqliteDb db;
        WriteBytes(empty, {});
        ASSERT_TRUE(db.open(empty, SqliteDb::Mode::System));
        db.execute("Create Table T_X(a)");
    }
    // Meeting files that carry SQL of their own: a trigger that empties the
    // delegates at the next result save, a view shown as a table.
    auto meetCopy = [&](const char* name) {
        const QString f = src.filePath(QString::fromUtf8(name));
        EXPECT_TRUE(gAdoConn->backupTo(f));
        return f;
    };
    const QString trigger =
        changed(meetCopy("trigger.QMF"), "Create Trigger t_wipe After Update On T_YA Begin Delete From T_RY; End");
    const QString view = changed(meetCopy("view.QMF"), "Create View T_SHOW As Select * From T_RY");
    struct Case {
        const char* name;
        QString file;
        QString param;
        QString logged;
    };
    const Case cases[] = {
        {"not a database", garbage, "0", QStringLiteral("拒绝接收数据库 SysDB.mdb")},
        {"password in clear", clearPwd, "0", QStringLiteral("拒绝接收数据库 SysDB.mdb：T_YF.yf_pwd含有不允许的值")},
        {"no meeting tables", empty, "1", QStringLiteral("拒绝接收数据库 empty.QMF")},
        {"meeting file with a trigger", trigger, "1", QStringLiteral("拒绝接收数据库 trigger.QMF：数据库文件已损坏")},
        {"meeting file with a view", view, "1", QStringLiteral("拒绝接收数据库 view.QMF：数据库文件已损坏")},
        {"system database with a trigger", sysTrigger, "0",
         QStringLiteral("拒绝接收数据库 SysDB.mdb：数据库文件已损坏")},
    };
    const QByteArray sysBefore = ReadBytes(gSysPath.SysDB);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        replies.clear();
        log.clear();
        h->BackupClientSendFile(c.file, c.param);
        ASSERT_TRUE(WaitUntil([&] { return !log.isEmpty() && !replies.isEmpty(); }));
        EXPECT_TRUE(log[0].startsWith(c.logged)) << log[0].toStdString();
        ASSERT_EQ(replies.size(), 1);
        ExpectNotStored(replies[0], c.file, log[0]);
        EXPECT_EQ(ReadBytes(gSysPath.SysDB), sysBefore);
        EXPECT_TRUE(gAdoConnSys && gAdoConnSys->isOpen());
        EXPECT_TRUE(gAdoConn && gAdoConn->isOpen());
        EXPECT_EQ(sPath, meeting_);
        EXPECT_TRUE(QDir(gSysPath.Temp).entryList({"*.vtrecv*"}, QDir::Files | QDir::Hidden).isEmpty());
    }

    // A good meeting file replaces nothing live until checked, then opens as the meeting.
    const QString good = src.filePath("新会议.QMF");
    ASSERT_TRUE(gAdoConn->backupTo(good));
    replies.clear();
    h->BackupClientSendFile(good, "1");
    ASSERT_TRUE(WaitUntil([&] { return replies.size() == 1; }));
    EXPECT_EQ(replies[0][2].toInt(), int(FileStateStored));
    EXPECT_EQ(sPath, gSysPath.MeetFile + QStringLiteral("新会议.QMF"));
    EXPECT_TRUE(gAdoConn && gAdoConn->isOpen());
}

// A received database is checked where it lands and then takes the live
// one's place: what takes it is the file checked. A system database with an
// operator password in clear, renamed over the received one the moment its
// check opened it (as a program watching the folder can), is refused and
// the live database keeps its bytes.
TEST_F(BackupReceiveTest, ADatabaseSwappedWhileItIsCheckedIsRefused)
{
    PeerIsBackupMachine();
    ConnectMain(false);
    ASSERT_TRUE(OpenADOConnSys());
    frmSDK* h = frmSDK::instance();
    QSignalSpy replies(h->sckBackupClient(), &SocketClient::ReceiveCmd);
    QTemporaryDir src;
    QDir().mkpath(gSysPath.Temp);
    const QString landing = QFileInfo(ReceivedLandingName(gSysPath.Temp, QStringLiteral("SysDB.mdb"))).fileName();
    ASSERT_EQ(landing, QStringLiteral(".SysDB.mdb.vtrecv"));
    for (int round = 1; round <= 4; ++round) {
        SCOPED_TRACE(round);
        const QString sent = src.filePath(QStringLiteral("%1/SysDB.mdb").arg(round));
        QDir().mkpath(QFileInfo(sent).absolutePath());
        ASSERT_TRUE(QFile::copy(gSysPath.SysDB, sent));
        {
            QFile file(sent);
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            file.setFileTime(QDateTime(QDate(2021, 1, round), QTime(8, 0)), QFileDevice::FileModificationTime);
        }
        const QString impostor = gSysPath.Temp + QStringLiteral("impostor.mdb");
        QFile::remove(impostor);
        ASSERT_TRUE(QFile::copy(gSysPath.SysDB, impostor));
        {
            SqliteDb db;
            ASSERT_TRUE(db.open(impostor, SqliteDb::Mode::System));
            ASSERT_EQ(db.execute("Insert Into T_YF(yf_name, yf_pwd) Values('op', '123456')"), 1);
        }
        const QByteArray liveBefore = ReadBytes(gSysPath.SysDB);
        // Renames the impostor over the received file when it is opened
        // again after it was written: by the check.
        std::atomic<bool> swapped{false};
        bool landed = false;
        FolderWatch swapper(gSysPath.Temp, IN_OPEN | IN_CLOSE_WRITE, [&](const QString& name, uint32_t mask) {
            if (name != landing)
                return false;
            if (mask & IN_CLOSE_WRITE) {
                landed = true;
            } else if (landed && (mask & IN_OPEN)) {
                swapped = ::rename(QFile::encodeName(impostor).constData(),
                                   QFile::encodeName(gSysPath.Temp + landing).constData()) == 0;
                return true;
            }
            return false;
        });
        log.clear();
        replies.clear();
        h->BackupClientSendFile(sent, "0");
        // Answered as stored, or as not stored when refused.
        const bool answered = WaitUntil([&] {
            return std::any_of(replies.begin(), replies.end(), [&](const QList<QVariant>& r) {
                const auto notStored = ParseFileNotStored(r[3].toString());
                return r[3].toString() == sent || (notStored && notStored->first == sent);
            });
        });
        swapper.stop();
        ASSERT_TRUE(answered);
        ASSERT_TRUE(swapped);
        // Never the impostor: refused, or (swapped only after it was placed) the file sent.
        SqliteDb live;
        ASSERT_TRUE(live.open(gSysPath.SysDB, SqliteDb::Mode::System)) << live.error().toStdString();
        SqlStatement st = live.prepare("Select count(*) From T_YF Where yf_name='op'");
        ASSERT_TRUE(st.next());
        EXPECT_EQ(st.int64(0), 0);
        if (!log.isEmpty() && log[0].startsWith(QStringLiteral("拒绝接收数据库 SysDB.mdb"))) {
            EXPECT_EQ(ReadBytes(gSysPath.SysDB), liveBefore);
            EXPECT_EQ(log[0], QStringLiteral("拒绝接收数据库 SysDB.mdb：文件在检查期间被改动或替换"));
        }
        QFile::remove(gSysPath.Temp + landing);
    }
}

// The move that puts a checked database in place never costs the file it
// replaces: a file put under the received name in the instant after its
// last look is moved out again and the replaced file put back; a move that
// fails leaves it too. The replaced file's name never leaves the folder (the
// received one is renamed over it in one step), and nothing is left beside them.
TEST(PlaceCheckedFile, TheReplacedFileSurvivesAnySwapOrFailure)
{
    struct Case {
        const char* name;
        bool live;          // a file lies in place before
        const char* during; // what happens to the received name right after the first look
        Placing placed;
        // A second name left by a swap stopped midway: "twin" of the live file, or "other".
        const char* before = "";
    };
    const Case cases[] = {
        {"nothing else happens", true, "", Placing::Placed},
        {"nothing lies in place", false, "", Placing::Placed},
        {"another file takes the received name", true, "swap", Placing::Swapped},
        {"another file takes it, nothing in place", false, "swap", Placing::Swapped},
        {"the received file is gone", true, "remove", Placing::Failed},
        {"a second name of the live file left before", true, "", Placing::Placed, "twin"},
        // It may be the one sound copy of a broken live file: start-up decides.
        {"another file left under the second name", true, "", Placing::Placed, "other"},
        {"another file left, another takes the received name", true, "swap", Placing::Swapped, "other"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString received = dir.filePath("recv-SysDB.mdb"), place = dir.filePath("SysDB.mdb");
        const QString impostor = dir.filePath("impostor.mdb");
        ASSERT_TRUE(WriteBytes(received, "received") && WriteBytes(impostor, "impostor"));
        if (c.live) {
            ASSERT_TRUE(WriteBytes(place, "live"));
        }
        const QString before = place + QStringLiteral(".替换前");
        if (QLatin1String(c.before) == QLatin1String("twin")) {
            ASSERT_EQ(::link(QFile::encodeName(place).constData(), QFile::encodeName(before).constData()), 0);
        } else if (QLatin1String(c.before) == QLatin1String("other")) {
            ASSERT_TRUE(WriteBytes(before, "sound copy"));
        }
        const auto inode = [](const QString& path) {
            struct stat st {};
            return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : ino_t(0);
        };
        const ino_t checked = inode(received);
        int looks = 0;
        const auto isChecked = [&](const QString& file) {
            const bool same = inode(file) == checked;
            if (++looks == 1 && QLatin1String(c.during) == QLatin1String("swap"))
                ::rename(QFile::encodeName(impostor).constData(), QFile::encodeName(received).constData());
            else if (looks == 1 && QLatin1String(c.during) == QLatin1String("remove"))
                QFile::remove(received);
            return same;
        };
        LeftFolder watch(dir.path());
        ASSERT_TRUE(watch.ok());
        QString why;
        EXPECT_EQ(PlaceCheckedFile(received, place, isChecked, &why), c.placed);
        const QStringList left = watch.names();
        if (c.live) {
            EXPECT_FALSE(left.contains(QStringLiteral("SysDB.mdb"))) << left.join(' ').toStdString();
        }
        const QByteArray expected = c.placed == Placing::Placed ? "received" : c.live ? "live" : "";
        EXPECT_EQ(ReadBytes(place), expected);
        if (c.placed == Placing::Failed) {
            EXPECT_FALSE(why.isEmpty());
        }
        QStringList beside = QDir(dir.path()).entryList(QDir::Files);
        beside.removeAll(QStringLiteral("SysDB.mdb"));
        beside.removeAll(QStringLiteral("impostor.mdb"));
        beside.removeAll(QStringLiteral("recv-SysDB.mdb"));
        if (QLatin1String(c.before) == QLatin1String("other")) {
            EXPECT_EQ(ReadBytes(before), "sound copy");
            beside.removeAll(QStringLiteral("SysDB.mdb.替换前"));
        }
        EXPECT_TRUE(beside.isEmpty()) << beside.join(' ').toStdString();
    }
}

// A rollback journal lying where a received database lands, naming another
// meeting file as its super-journal, would have SQLite delete that file at
// the check: the received file is refused with the reason and the other file
// stays as it was.
TEST_F(BackupReceiveTest, AJournalBesideAReceivedDatabaseDeletesNothing)
{
    PeerIsBackupMachine();
    ConnectMain(false);
    ASSERT_TRUE(OpenADOConnSys());
    frmSDK* h = frmSDK::instance();
    QSignalSpy replies(h->sckBackupClient(), &SocketClient::ReceiveCmd);
    QTemporaryDir src;
    const QString sent = src.filePath("新会议.QMF");
    ASSERT_TRUE(gAdoConn->backupTo(sent));
    const QString other = gSysPath.MeetFile + QStringLiteral("另一个文件夹/重要.QMF");
    QDir().mkpath(QFileInfo(other).absolutePath());
    ASSERT_TRUE(gAdoConn->backupTo(other));
    const QByteArray otherBefore = ReadBytes(other);
    const QString shape = src.filePath("shape.QMF");
    ASSERT_TRUE(QFile::copy(sent, shape));
    QString why;
    ASSERT_TRUE(LeaveSuperJournal(shape, other, &why)) << why.toStdString();
    QDir().mkpath(gSysPath.Temp);
    ASSERT_TRUE(
        QFile::rename(shape + "-journal", ReceivedLandingName(gSysPath.Temp, QStringLiteral("新会议.QMF")) + "-journal"));

    h->BackupClientSendFile(sent, "1");
    ASSERT_TRUE(WaitUntil([&] { return !log.isEmpty() && !replies.isEmpty(); }));

    EXPECT_TRUE(log[0].startsWith(QStringLiteral("拒绝接收数据库 新会议.QMF：文件旁的日志.新会议.QMF.vtrecv-journal")))
        << log[0].toStdString();
    EXPECT_EQ(ReadBytes(other), otherBefore);
    ASSERT_EQ(replies.size(), 1);
    ExpectNotStored(replies[0], sent, log[0]);
    EXPECT_EQ(sPath, meeting_);
    EXPECT_TRUE(gAdoConn && gAdoConn->isOpen());
    EXPECT_FALSE(QFile::exists(gSysPath.MeetFile + QStringLiteral("新会议.QMF")));
}

// Databases whose tables are defined otherwise than the program's own (a key
// that replaces rows, another default, a virtual table under one of our
// names), or whose tables hold each other's rows, are refused like damaged
// ones: nothing live changes, nothing is left.
TEST_F(BackupReceiveTest, DatabasesWithRedefinedTablesAreRefused)
{
    PeerIsBackupMachine();
    ConnectMain(false);
    ASSERT_TRUE(OpenADOConnSys());
    frmSDK* h = frmSDK::instance();
    QSignalSpy replies(h->sckBackupClient(), &SocketClient::ReceiveCmd);
    QTemporaryDir src;
    struct Case {
        std::string name;
        QString file;
        const char* param;
    };
    std::vector<Case> cases;
    int n = 0;
    std::vector<SchemaChange> meetingChanges = MeetingSchemaChanges();
    meetingChanges.insert(meetingChanges.end(), MeetingStorageSwaps().begin(), MeetingStorageSwaps().end());
    std::vector<SchemaChange> systemChanges = SystemSchemaChanges();
    systemChanges.insert(systemChanges.end(), SystemStorageSwaps().begin(), SystemStorageSwaps().end());
    for (const SchemaChange& c : meetingChanges) {
        const QString f = src.filePath(QStringLiteral("m%1.QMF").arg(++n));
        ASSERT_TRUE(gAdoConn->backupTo(f));
        QString why;
        ASSERT_TRUE(ChangeSchema(f, c, &why)) << c.name << ": " << why.toStdString();
        cases.push_back({std::string("meeting file, ") + c.name, f, "1"});
    }
    for (const SchemaChange& c : systemChanges) {
        const QString folder = src.filePath(QStringLiteral("s%1").arg(++n));
        QDir().mkpath(folder);
        const QString f = folder + QStringLiteral("/SysDB.mdb");
        ASSERT_TRUE(QFile::copy(gSysPath.SysDB, f));
        QFile::setPermissions(f, QFile::permissions(f) | QFileDevice::WriteOwner);
        QString why;
        ASSERT_TRUE(ChangeSchema(f, c, &why)) << c.name << ": " << why.toStdString();
        QFile file(f);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        file.setFileTime(QDateTime(QDate(2020, 2, n), QTime(8, 0)), QFileDevice::FileModificationTime);
        cases.push_back({std::string("system database, ") + c.name, f, "0"});
    }
    const QByteArray sysBefore = ReadBytes(gSysPath.SysDB);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray sent = ReadBytes(c.file);
        replies.clear();
        log.clear();
        h->BackupClientSendFile(c.file, QString::fromLatin1(c.param));
        // A refusal is answered: no file is offered once more.
        const QString refused =
            QStringLiteral("拒绝接收数据库 ") + QFileInfo(c.file).fileName() + QStringLiteral("：数据库文件已损坏：");
        EXPECT_TRUE(WaitUntil([&] { return !log.isEmpty() && !replies.isEmpty(); })) << log.join('\n').toStdString();
        ASSERT_EQ(log.size(), 1);
        EXPECT_TRUE(log[0].startsWith(refused)) << log[0].toStdString();
        ASSERT_EQ(replies.size(), 1);
        ExpectNotStored(replies[0], c.file, log[0]);
        EXPECT_EQ(ReadBytes(gSysPath.SysDB), sysBefore);
        EXPECT_EQ(ReadBytes(c.file), sent);
        EXPECT_TRUE(gAdoConnSys && gAdoConnSys->isOpen());
        EXPECT_TRUE(gAdoConn && gAdoConn->isOpen());
        EXPECT_EQ(sPath, meeting_);
        // Nothing of the received file stays, no log of it either.
        EXPECT_TRUE(QDir(gSysPath.Temp).entryList({"*.vtrecv*"}, QDir::Files | QDir::Hidden).isEmpty())
            << QDir(gSysPath.Temp).entryList({"*.vtrecv*"}, QDir::Files | QDir::Hidden).join(' ').toStdString();
    }
}

TEST_F(BackupReceiveTest, OnlyTheConfiguredMainMachineWithTheSecretGetsIn)
{
    struct Case {
        const char* name;
        QString mainIp;
        bool rightSecret;
        bool connects;
    };
    const Case cases[] = {
        {"configured main machine", "127.0.0.1", true, true},
        {"another address configured", "10.1.2.3", true, false},
        {"no main machine configured", "", true, false},
        {"wrong secret", "127.0.0.1", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gSysPar.OperateMode = 1;
        gSysPar.MainIP = c.mainIp;
        gSysPar.LocalPort = FreeLoopbackPort();
        frmSDK* h = frmSDK::instance();
        EXPECT_TRUE(h->RunBackupOperate());
        SocketClient dialer;
        dialer.SetHost("127.0.0.1");
        dialer.SetPort(gSysPar.LocalPort);
        dialer.SetLinkSecret(c.rightSecret ? BackupKey() : QByteArray(64, 'w'));
        QSignalSpy state(&dialer, &SocketClient::ConnectState);
        dialer.Connect();
        ASSERT_TRUE(WaitUntil([&] { return !state.isEmpty(); }));
        EXPECT_EQ(state[0][0].toInt(), c.connects ? 1 : 0);
        if (c.connects) {
            ASSERT_TRUE(WaitUntil([&] { return h->backupServerClient() == "127.0.0.1"; }));
            EXPECT_EQ(giSckBackupServerConnState, 1);
            // Already serving a main machine: only the caption is refreshed.
            EXPECT_FALSE(h->RunBackupOperate());
        }
        dialer.Close();
        h->StopBackupServer();
        EXPECT_TRUE(h->backupServerClient().isEmpty());
    }
}

// A second main machine at the allowed address (another program folder on
// the same PC, with the same link key) while one is linked: the backup takes
// nothing it sends, tells it why before its connection ends, tells the one
// linked that it was tried, and says it in its window and log once however
// often it tries. Once the first is gone, the second is taken.
TEST_F(BackupReceiveTest, ASecondMainMachineIsTurnedAwayWhileOneIsLinked)
{
    PeerIsBackupMachine();
    QSignalSpy linked(peer.get(), &SocketServer::ConnectState);
    const auto dial = [&](SocketClient& c) {
        c.SetHost("127.0.0.1");
        c.SetPort(gSysPar.LocalPort);
        c.SetLinkSecret(BackupKey());
        c.Connect();
    };
    const auto said = [](const QSignalSpy& cmds, int state) {
        QStringList out;
        for (const QList<QVariant>& r : cmds)
            if (r[0].toInt() == CmdModeFile && r[2].toInt() == state)
                out << r[3].toString();
        return out;
    };
    SocketClient first;
    QSignalSpy firstState(&first, &SocketClient::ConnectState), firstCmds(&first, &SocketClient::ReceiveCmd);
    dial(first);
    ASSERT_TRUE(WaitUntil([&] { return firstState.size() == 1; }));
    ASSERT_EQ(firstState[0][0].toInt(), 1);
    ASSERT_TRUE(WaitUntil([&] { return linked.size() == 1; }));

    gSysPar.BaseIP = QStringLiteral("10.0.0.9");
    for (int attempt = 1; attempt <= 2; ++attempt) {
        SCOPED_TRACE(attempt);
        SocketClient second;
        QSignalSpy state(&second, &SocketClient::ConnectState), cmds(&second, &SocketClient::ReceiveCmd);
        dial(second);
        ASSERT_TRUE(WaitUntil([&] { return !state.isEmpty(); }));
        // Its settings, sent as soon as it is in, are taken by nobody.
        if (state[0][0].toInt() == 1)
            second.SendCmd(CmdModeSysSet, 0, 0, ArrayText(GoodSettings()));
        ASSERT_TRUE(WaitUntil([&] { return !said(cmds, FileStateTurnedAway).isEmpty(); }));
        EXPECT_EQ(said(cmds, FileStateTurnedAway), QStringList{QStringLiteral("127.0.0.1")});
        // The backup ends the connection once it has had time to read why.
        ASSERT_TRUE(WaitUntil([&] { return state.size() == 2; }));
        EXPECT_EQ(state[1][0].toInt(), 0);
        EXPECT_EQ(cmds.size(), 1);
        EXPECT_EQ(said(firstCmds, FileStateOtherTurnedAway).size(), attempt);
    }
    EXPECT_EQ(gSysPar.BaseIP, QStringLiteral("10.0.0.9"));
    // The backup saw one main machine all along; the first one's link stayed.
    EXPECT_EQ(linked.size(), 1);
    EXPECT_EQ(firstState.size(), 1);
    EXPECT_TRUE(first.Connected());
    EXPECT_EQ(log.filter(QStringLiteral("拒绝主控机 127.0.0.1 的连接：本机已与一台主控机连接")).size(), 1)
        << log.join('\n').toStdString();
    EXPECT_EQ(QString::fromUtf8(ReadBytes(gSysPath.ErrLog)).count(QStringLiteral("拒绝主控机 127.0.0.1 的连接")), 1);

    // The first one gone, the other turned away is counted, and the next is taken.
    first.Close();
    ASSERT_TRUE(WaitUntil([&] { return linked.size() == 2; }));
    EXPECT_TRUE(log.contains(QStringLiteral("另有 1 次主控机的连接因本机已与一台主控机连接而被拒绝")))
        << log.join('\n').toStdString();
    SocketClient third;
    QSignalSpy state(&third, &SocketClient::ConnectState), cmds(&third, &SocketClient::ReceiveCmd);
    dial(third);
    ASSERT_TRUE(WaitUntil([&] { return linked.size() == 3 && third.Connected(); }));
    third.SendCmd(CmdModeSysSet, 0, 0, ArrayText(GoodSettings()));
    ASSERT_TRUE(WaitUntil([&] { return gSysPar.BaseIP == QStringLiteral("192.168.1.20"); }));
    EXPECT_TRUE(said(cmds, FileStateTurnedAway).isEmpty());
    third.Close();
}

QStringList ShowPaths()
{
    QStringList out;
    SqlStatement st = gAdoConn->prepare("Select ty_path From T_TY Order By ty_no");
    while (st.next())
        out << st.text(0);
    return out;
}

// Another program holding the live meeting file or system database in a
// write transaction would write on into the file replaced: the received one
// takes its place only once that program lets go (waited for as a write
// waits), and is refused, answered as not stored with why, while it keeps
// the file past the wait; the live file then stays, with that program's commit.
TEST_F(BackupReceiveTest, ALiveDatabaseAnotherProgramWritesIsReplacedOnlyOnceItLetsGo)
{
    PeerIsBackupMachine();
    ConnectMain(false);
    ASSERT_TRUE(OpenADOConnSys());
    frmSDK* h = frmSDK::instance();
    QSignalSpy replies(h->sckBackupClient(), &SocketClient::ReceiveCmd);
    QTemporaryDir src;
    struct Case {
        const char* name;
        const char* param;
        int holdMs; // -1: past the wait
    };
    const Case cases[] = {{"meeting file held past the wait", "1", -1},
                          {"meeting file held a moment", "1", 300},
                          {"system database held past the wait", "0", -1},
                          {"system database held a moment", "0", 300}};
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool meeting = QLatin1String(c.param) == QLatin1String("1");
        const QDateTime when(QDate(2020, 1, 1), QTime(8, ++round));
        QString sent;
        if (meeting) {
            sent = MeetingCopy(
                src.filePath(QStringLiteral("%1/%2").arg(round).arg(QFileInfo(meeting_).fileName())),
                {QStringLiteral("Insert Into T_YA(ya_no, ya_name) Values(%1, '主控机议案')").arg(round)},
                when);
        } else {
            sent = src.filePath(QStringLiteral("%1/SysDB.mdb").arg(round));
            QDir().mkpath(QFileInfo(sent).path());
            ASSERT_TRUE(QFile::copy(gSysPath.SysDB, sent));
            {
                SqliteDb db;
                ASSERT_TRUE(db.open(sent, SqliteDb::Mode::System));
                ASSERT_GE(db.execute(QStringLiteral("PRAGMA user_version=%1").arg(round)), 0);
            }
            QFile f(sent);
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            ASSERT_TRUE(f.setFileTime(when, QFileDevice::FileModificationTime));
        }
        const QString place = meeting ? meeting_ : gSysPath.SysDB;
        // Read as they are: a meeting file by its rows, the system database by its bytes.
        const auto live = [&] {
            return meeting ? Rows(place, QStringLiteral("Select * From T_YA Order By rowid"))
                           : QStringList{QString::fromLatin1(ReadBytes(place).toHex())};
        };
        const QStringList liveBefore = live();
        const QByteArray sentBytes = ReadBytes(sent);
        replies.clear();
        log.clear();
        // The first answer to this file.
        const auto answer = [&]() -> std::optional<QList<QVariant>> {
            for (const QList<QVariant>& r : replies)
                if (r[0].toInt() == CmdModeFile &&
                    (r[2].toInt() == int(FileStateStored) || r[2].toInt() == CmdStateNotStored) &&
                    r[3].toString().section(QLatin1Char('*'), 0, 0) == sent)
                    return r;
            return std::nullopt;
        };
        {
            LockFromAnotherThread writer(place);
            ASSERT_TRUE(writer.held());
            if (c.holdMs >= 0)
                writer.releaseAfter(c.holdMs);
            h->BackupClientSendFile(sent, QString::fromLatin1(c.param));
            ASSERT_TRUE(WaitUntil([&] { return answer().has_value(); }, 20000));
            if (c.holdMs < 0) {
                // Told while that program still holds the file.
                const QStringList refused = log.filter(meeting ? QStringLiteral("无法替换会议文件")
                                                               : QStringLiteral("无法替换系统数据库"));
                ASSERT_EQ(refused.size(), 1) << log.join('\n').toStdString();
                EXPECT_TRUE(refused[0].endsWith(SqliteDb::describeError(SQLITE_BUSY)))
                    << refused[0].toStdString();
                ExpectNotStored(*answer(), sent, refused[0]);
                EXPECT_EQ(live(), liveBefore);
                EXPECT_NE(ReadBytes(place), sentBytes);
            }
        }
        if (c.holdMs >= 0) {
            EXPECT_EQ((*answer())[2].toInt(), int(FileStateStored)) << log.join('\n').toStdString();
            if (meeting)
                EXPECT_EQ(Rows(place, QStringLiteral("Select ya_name From T_YA Where ya_no=%1").arg(round)),
                          QStringList{QStringLiteral("主控机议案")});
            else
                EXPECT_EQ(ReadBytes(place), sentBytes);
        }
        // The main machine may offer a refused file once more; the next round starts with nothing under way.
        ASSERT_TRUE(WaitUntil([&] { return h->backupPendingCount() == 0; }, 20000));
        EXPECT_TRUE(gAdoConn && gAdoConn->isOpen());
        EXPECT_TRUE(gAdoConnSys && gAdoConnSys->isOpen());
        EXPECT_TRUE(QDir(gSysPath.MeetFile).entryList({QStringLiteral("*替换前*")}, QDir::Files).isEmpty());
    }
}

TEST_F(BackupReceiveTest, AReceivedMeetingFileKeepsTheFileItReplacesBesideIt)
{
    PeerIsBackupMachine();
    ConnectMain(false);
    frmSDK* h = frmSDK::instance();
    // The main machine's console hears what the backup machine says of the push.
    InstallBackupPush();
    gbControlOpen = true;
    QSignalSpy replies(h->sckBackupClient(), &SocketClient::ReceiveCmd);
    auto answered = [&](const QString& path) {
        return std::any_of(replies.begin(), replies.end(), [&](const QList<QVariant>& r) {
            return r[0].toInt() == CmdModeFile && r[3].toString() == path;
        });
    };
    QTemporaryDir src;
    // The main machine's meeting of the same name, without what the backup stored since.
    const QString mains =
        MeetingCopy(src.filePath(QStringLiteral("测试会议.QMF")),
                    {QStringLiteral("Insert Into T_YA(ya_no, ya_name) Values(1, '主控机议案')")},
                    QDateTime(QDate(2020, 1, 1), QTime(8, 0)));
    // The backup took over and stored a result in its own copy.
    ASSERT_EQ(
        gAdoConn->execute("Insert Into T_YA(ya_no, ya_name, ya_state, ya_result) Values(1, ?, 2, '3|0|0')",
                          {QStringLiteral("接管后表决")}),
        1);
    auto kept = [] {
        return QDir(gSysPath.MeetFile).entryList({QStringLiteral("测试会议.被替换-*.QMF")}, QDir::Files);
    };

    h->BackupClientSendFile(mains, "1");
    ASSERT_TRUE(WaitUntil([&] { return answered(mains); }));
    // The main machine is told what the kept file holds and its name first, then that its file was stored.
    ASSERT_GE(replies.size(), 3);
    ASSERT_EQ(kept().size(), 1) << kept().join(' ').toStdString();
    EXPECT_EQ(replies[0][0].toInt(), int(CmdModeFile));
    EXPECT_EQ(replies[0][2].toInt(), int(FileStateKeptHolds));
    EXPECT_EQ(replies[0][3].toString(), QStringLiteral("results=1:1;signins=0;answers=0"));
    EXPECT_EQ(replies[1][2].toInt(), int(FileStateKept));
    EXPECT_EQ(replies[1][3].toString(), kept()[0]);
    EXPECT_EQ(replies[2][2].toInt(), int(FileStateStored));
    // The received file is the meeting now.
    EXPECT_EQ(sPath, meeting_);
    ASSERT_TRUE(gAdoConn && gAdoConn->isOpen());
    EXPECT_EQ(Rows(meeting_, "Select ya_name From T_YA"), QStringList{QStringLiteral("主控机议案")});
    // The one it replaced lies beside it, with the result stored here.
    const QString aside = gSysPath.MeetFile + kept()[0];
    EXPECT_EQ(Rows(aside, "Select ya_name || ' ' || ya_result From T_YA"),
              QStringList{QStringLiteral("接管后表决 3|0|0")});
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^测试会议\\.被替换-\\d{14}\\.QMF$")).match(kept()[0]).hasMatch())
        << kept()[0].toStdString();
    // The backup window and the program's log say where it went and why.
    EXPECT_TRUE(log.contains(QStringLiteral("原会议文件已保留为 ") + kept()[0] +
                             QStringLiteral("：它有收到的文件没有的1 项结果（议程 1）")))
        << log.join('\n').toStdString();
    EXPECT_TRUE(QString::fromUtf8(ReadBytes(gSysPath.ErrLog))
                    .contains(QStringLiteral("原文件已保留为 ") + kept()[0]));
    // The main machine's operator sees it in a box and the log, naming the backup's kept file and what it
    // holds.
    const QString told = QStringLiteral("备份机上的会议文件有本机没有的结果，已保留为 ") + kept()[0] +
                         QStringLiteral("（在备份机的 SysRes/MeetFile 文件夹中）。");
    const QString holds =
        QStringLiteral("其中有本机推送的文件没有的：议程 1的结果。请在备份机上打开它查看。");
    ASSERT_TRUE(WaitUntil([&] { return !Boxes().boxes.empty(); }));
    EXPECT_EQ(Boxes().boxes[0].text, told + QLatin1Char('\n') + holds);
    EXPECT_EQ(Boxes().boxes[0].title, QStringLiteral("双机备份"));
    EXPECT_TRUE(QString::fromUtf8(ReadBytes(gSysPath.ErrLog)).contains(told + QLatin1Char(' ') + holds));
    gbControlOpen = false;
    ASSERT_TRUE(WaitUntil([&] { return h->backupPendingCount() == 0; }));

    // The same file offered again is already present: nothing is replaced or kept again.
    replies.clear();
    Boxes().clear();
    h->BackupClientSendFile(mains, "1");
    ASSERT_TRUE(WaitUntil([&] { return replies.size() == 1; }));
    EXPECT_EQ(replies[0][2].toInt(), int(FileStateSame));
    EXPECT_EQ(kept().size(), 1);

    // A newer copy of the main machine's meeting: what it replaces (the last one received,
    // with a result pushed since that the newer copy holds too) is replaced, not kept.
    ASSERT_EQ(gAdoConn->execute("Update T_YA Set ya_state=2, ya_result='4|1|0', ya_date='2026-12-12  10:00:00'"), 1);
    QDir().mkpath(src.filePath(QStringLiteral("newer")));
    const QString newer = MeetingCopy(
        src.filePath(QStringLiteral("newer/测试会议.QMF")),
        {QStringLiteral("Update T_YA Set ya_state=2, ya_result='4|1|0', ya_date='2026-12-12  10:00:00'"),
         QStringLiteral("Insert Into T_YA(ya_no, ya_name) Values(2, '新议案')")},
        QDateTime(QDate(2020, 2, 1), QTime(8, 0)));
    replies.clear();
    log.clear();
    h->BackupClientSendFile(newer, "1");
    ASSERT_TRUE(WaitUntil([&] { return replies.size() == 1; }));
    EXPECT_EQ(replies[0][2].toInt(), int(FileStateStored));
    EXPECT_EQ(kept().size(), 1) << kept().join(' ').toStdString();
    EXPECT_EQ(Rows(meeting_, "Select ya_name From T_YA Order By ya_no"),
              (QStringList{QStringLiteral("主控机议案"), QStringLiteral("新议案")}));
    EXPECT_FALSE(log.join('\n').contains(QStringLiteral("保留"))) << log.join('\n').toStdString();
    QTest::qWait(50);
    EXPECT_TRUE(Boxes().boxes.empty());

    // A meeting file that is not the open one is kept just the same, with what its log still held.
    const QString other = gSysPath.MeetFile + QStringLiteral("另一会议.QMF");
    MeetingCopy(other, {QStringLiteral("Insert Into T_YA(ya_no, ya_name) Values(7, '本机结果')")},
                QDateTime(QDate(2021, 1, 1), QTime(8, 0)));
    {
        // Written in WAL mode and left with its log, as after a crash.
        SqliteDb db;
        ASSERT_TRUE(db.open(other, SqliteDb::Mode::Meeting));
        db.execute("PRAGMA wal_autocheckpoint=0");
        ASSERT_EQ(db.execute("Update T_YA Set ya_result='5|1|0' Where ya_no=7"), 1);
        ASSERT_TRUE(QFile::copy(other + "-wal", src.filePath("held-wal")));
        ASSERT_TRUE(QFile::copy(other, src.filePath("held")));
    }
    QFile::remove(other);
    QFile::remove(other + "-wal");
    ASSERT_TRUE(QFile::copy(src.filePath("held"), other));
    ASSERT_TRUE(QFile::copy(src.filePath("held-wal"), other + "-wal"));
    const QString mainsOther = MeetingCopy(src.filePath(QStringLiteral("另一会议.QMF")), {},
                                           QDateTime(QDate(2020, 1, 1), QTime(8, 0)));
    replies.clear();
    log.clear();
    h->BackupClientSendFile(mainsOther, "1");
    ASSERT_TRUE(WaitUntil([&] { return replies.size() == 3; }));
    EXPECT_EQ(replies[0][2].toInt(), int(FileStateKeptHolds));
    EXPECT_EQ(replies[0][3].toString(), QStringLiteral("results=1:7;signins=0;answers=0"));
    EXPECT_EQ(replies[1][2].toInt(), int(FileStateKept));
    EXPECT_EQ(replies[2][2].toInt(), int(FileStateStored));
    const QStringList otherKept =
        QDir(gSysPath.MeetFile).entryList({QStringLiteral("另一会议.被替换-*.QMF")}, QDir::Files);
    ASSERT_EQ(otherKept.size(), 1);
    EXPECT_EQ(replies[1][3].toString(), otherKept[0]);
    EXPECT_EQ(Rows(gSysPath.MeetFile + otherKept[0], "Select ya_result From T_YA Where ya_no=7"),
              QStringList{QStringLiteral("5|1|0")});
    EXPECT_EQ(sPath, other);
}

// A meeting file the backup could not read, received in place of: it is
// kept, and both machines say that it could not be read and why, that
// nothing can be said of what it holds, and where it lies; never that it
// holds results the received one lacks, nor that it holds none.
TEST_F(BackupReceiveTest, AKeptFileThatCouldNotBeReadIsSaidSoOnBothMachines)
{
    PeerIsBackupMachine();
    ConnectMain(false);
    frmSDK* h = frmSDK::instance();
    InstallBackupPush();
    gbControlOpen = true;
    QSignalSpy replies(h->sckBackupClient(), &SocketClient::ReceiveCmd);
    const QString folder = QDir::toNativeSeparators(QDir(gSysPath.MeetFile).absolutePath());

    // One kept at an earlier push, not yet told: the next start says it in the same words.
    const QString untold = gSysPath.MeetFile + QStringLiteral("测试会议.被替换-20260101080000.QMF");
    ASSERT_TRUE(WriteBytes(untold, "not a database"));
    ASSERT_TRUE(
        WriteBytes(UntoldMarkOf(untold), "测试会议.QMF\nunreadable:无法读取它（数据库文件已损坏。）\n"));
    log.clear();
    BackupReceiver::current()->TellUntoldKept();
    EXPECT_EQ(
        log, QStringList{QStringLiteral("上次收到主控机的会议文件时保留的 测试会议.被替换-20260101080000.QMF "
                                        "尚未告知主控机，无法读取它（数据库文件已损坏。），无从得知其中有没有"
                                        "当时收到的文件没有的结果、签到或记名表决；它在 ") +
                         folder + QStringLiteral(" 文件夹中；主控机连接时告知")});
    QFile::remove(UntoldMarkOf(untold));
    QFile::remove(untold);

    QTemporaryDir src;
    const struct {
        const char* name;
        std::function<void(const QString& file)> spoil;
    } cases[] = {
        {"no database at all", [](const QString& file) { ASSERT_TRUE(WriteBytes(file, "not a database")); }},
        {"a database with a page written over",
         [](const QString& file) {
             MeetingCopy(file, {}, QDateTime(QDate(2021, 1, 1), QTime(8, 0)));
             QFile f(file);
             ASSERT_TRUE(f.open(QIODevice::ReadWrite));
             ASSERT_GT(f.size(), 8192);
             f.seek(f.size() / 2);
             f.write(QByteArray(4096, '\x5a'));
         }},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QStringLiteral("损坏会议%1.QMF").arg(++n);
        c.spoil(gSysPath.MeetFile + name);
        const QString mains = MeetingCopy(src.filePath(name), {}, QDateTime(QDate(2020, 1, 1), QTime(8, 0)));
        replies.clear();
        log.clear();
        Boxes().clear();
        h->BackupClientSendFile(mains, "1");
        ASSERT_TRUE(WaitUntil([&] {
            return std::any_of(replies.begin(), replies.end(), [&](const QList<QVariant>& r) {
                return r[0].toInt() == CmdModeFile && r[3].toString() == mains;
            });
        }));
        const auto [keptName, holds] = KeptOf(replies);
        ASSERT_FALSE(keptName.isEmpty()) << log.join('\n').toStdString();
        const auto told = ParseKeptHoldings(holds);
        ASSERT_TRUE(told) << holds.toStdString();
        EXPECT_TRUE(told->unreadable);
        EXPECT_TRUE(told->why.startsWith(QStringLiteral("无法读取它（"))) << told->why.toStdString();
        // The backup's window and log: could not be read, why, nothing known of it, and where it is.
        const QString backupSaid =
            QStringLiteral("原会议文件已保留为 ") + keptName + QStringLiteral("：") + told->why +
            QStringLiteral("，无从得知其中有没有收到的文件没有的结果、签到或记名表决；它在 ") + folder +
            QStringLiteral(" 文件夹中");
        EXPECT_TRUE(log.join('\n').contains(backupSaid)) << log.join('\n').toStdString();
        // The main machine's log, and its box (one in a while from one backup: the first).
        const QString mainSaid = QStringLiteral("备份机上的原会议文件已保留为 ") + keptName +
                                 QStringLiteral("（在备份机的 SysRes/MeetFile 文件夹中）。\n备份机") + told->why +
                                 QStringLiteral("，无从得知其中有没有本机推送的文件没有的结果、签到或记名表决。"
                                                "请在备份机上打开它查看。");
        EXPECT_TRUE(WaitUntil([&] { return LogText().contains(QString(mainSaid).replace('\n', ' ')); }))
            << LogText().toStdString();
        if (n == 1) {
            ASSERT_TRUE(WaitUntil([&] { return !Boxes().boxes.empty(); }));
            EXPECT_EQ(Boxes().boxes[0].text, mainSaid);
        }
        ASSERT_TRUE(WaitUntil([&] { return h->backupPendingCount() == 0; }));
    }
    gbControlOpen = false;
}

// A meeting file of any name the folder takes, received in place of one
// that holds a result the received one lacks: the one replaced is kept under
// a name that leaves room for its mark, its log and their copies (its
// meeting's name cut short, "…" after the part kept, where they would not
// fit), marked as not yet told before the kept name is made, and known to the
// main machine as a kept copy of its meeting; once told, the mark goes.
TEST_F(BackupReceiveTest, MeetingFilesOfEveryNameTheFolderTakesAreKeptMarkedAndTold)
{
    PeerIsBackupMachine();
    ConnectMain(false);
    frmSDK* h = frmSDK::instance();
    QSignalSpy replies(h->sckBackupClient(), &SocketClient::ReceiveCmd);
    QTemporaryDir src;
    const int longest = LongestNameIn(gSysPath.MeetFile);
    for (const int chars : {60, 68, 72, 74, 76, 80}) {
        SCOPED_TRACE(chars);
        const QString name = QString(chars, QChar(0x4F1A)) + QStringLiteral(".QMF");
        const QString here = gSysPath.MeetFile + name;
        // The backup's own file of that name holds a result; the main machine's does not.
        MeetingCopy(here, {QStringLiteral("Insert Into T_YA(ya_no, ya_name, ya_state, ya_result) Values(3, '本机', 2, '1|0|0')")},
                    QDateTime(QDate(2021, 1, 1), QTime(8, 0)));
        QDir().mkpath(src.filePath(QString::number(chars)));
        const QString mains = MeetingCopy(src.filePath(QString::number(chars) + QLatin1Char('/') + name), {},
                                          QDateTime(QDate(2020, 1, 1), QTime(8, 0)));
        replies.clear();
        h->BackupClientSendFile(mains, "1");
        ASSERT_TRUE(WaitUntil([&] { return replies.size() == 3; })) << log.join('\n').toStdString();
        ASSERT_EQ(replies[1][2].toInt(), int(FileStateKept)) << log.join('\n').toStdString();
        EXPECT_EQ(replies[2][2].toInt(), int(FileStateStored));
        const QString kept = replies[1][3].toString();
        EXPECT_TRUE(IsKeptFileName(kept)) << kept.toStdString();
        EXPECT_TRUE(IsKeptMeetingName(kept, name)) << kept.toStdString();
        EXPECT_EQ(kept.contains(QStringLiteral("….被替换-")),
                  QFile::encodeName(name).size() + 25 + 11 > longest)
            << kept.toStdString();
        EXPECT_LE(QFile::encodeName(kept + QStringLiteral("-wal.vtcopy")).size(), longest);
        EXPECT_EQ(Rows(gSysPath.MeetFile + kept, "Select ya_result From T_YA Where ya_no=3"),
                  QStringList{QStringLiteral("1|0|0")});
        EXPECT_TRUE(QFile::exists(UntoldMarkOf(gSysPath.MeetFile + kept)));
        EXPECT_EQ(sPath, here);
        EXPECT_FALSE(LogText().contains(QStringLiteral("无法记下"))) << LogText().toStdString();
        const QStringList beside = QDir(gSysPath.MeetFile).entryList({QStringLiteral("*替换前*")}, QDir::Files | QDir::Hidden) +
                                   QDir(gSysPath.Temp).entryList({QStringLiteral("*.vtrecv*")}, QDir::Files | QDir::Hidden);
        EXPECT_TRUE(beside.isEmpty()) << beside.join(' ').toStdString();
        // The main machine says its operator was told.
        h->BackupClientSendNotice(FileStateKeptTold, kept);
        EXPECT_TRUE(WaitUntil([&] { return !QFile::exists(UntoldMarkOf(gSysPath.MeetFile + kept)); }));
    }
}

// A received database lands in the temporary folder under a name marked as
// the receiver's. One that a stop left there (here: a second name of it,
// taken while the swap waited for another program's lock, put back after)
// goes at the next start, said in the log as the receiver's leftover: it is
// not kept as someone's meeting file.
TEST_F(BackupReceiveTest, AReceivedFileAStopLeftLandingGoesAtTheNextStartAsTheReceivers)
{
    PeerIsBackupMachine();
    ConnectMain(false);
    frmSDK* h = frmSDK::instance();
    QSignalSpy replies(h->sckBackupClient(), &SocketClient::ReceiveCmd);
    QTemporaryDir src;
    const QString sent = MeetingCopy(src.filePath(QFileInfo(meeting_).fileName()), {},
                                     QDateTime(QDate(2020, 1, 1), QTime(8, 0)));
    QDir().mkpath(gSysPath.Temp);
    const QString held = gSysPath.Temp + QStringLiteral("held");
    QString landed;
    FolderWatch keeper(gSysPath.Temp, IN_MOVED_TO, [&](const QString& name, uint32_t) {
        if (name.endsWith(QLatin1String(".vtsave")))
            return false;
        // The file as it landed, complete.
        if (::link(QFile::encodeName(gSysPath.Temp + name).constData(), QFile::encodeName(held).constData()) == 0)
            landed = name;
        return true;
    });
    {
        // Another program holds the live file: the swap waits for it, and gives up.
        const auto lock = HoldWriteLock(meeting_);
        h->BackupClientSendFile(sent, "1");
        const bool answered = WaitUntil([&] { return !replies.isEmpty(); });
        keeper.stop();
        ASSERT_TRUE(answered);
    }
    ASSERT_FALSE(landed.isEmpty());
    ASSERT_FALSE(QFile::exists(gSysPath.Temp + landed));
    ASSERT_TRUE(QFile::rename(held, gSysPath.Temp + landed));

    KillFolderFiles(gSysPath.Temp); // what the next start does

    EXPECT_FALSE(QFile::exists(gSysPath.Temp + landed));
    const QString logged = LogText();
    EXPECT_TRUE(logged.contains(
        QStringLiteral("中的 %1 是本程序上次接收 %2 时中断留下的，正在删除；主控机下次连接时会重新发送")
            .arg(landed, QFileInfo(meeting_).fileName())))
        << logged.toStdString();
    EXPECT_FALSE(logged.contains(QStringLiteral("会议文件请另存到其他文件夹"))) << logged.toStdString();
}

// A photo of any name the folder takes is received whole and recorded.
TEST_F(BackupReceiveTest, PhotosOfEveryNameTheFolderTakesAreReceived)
{
    PeerIsBackupMachine();
    ConnectMain(false);
    Delegates({QStringLiteral("甲"), QStringLiteral("乙")});
    LoadVoteMan();
    const int longest = LongestNameIn(gSysPath.MeetFile);
    QTemporaryDir src;
    QStringList sent;
    // 250 bytes, and the longest the folder takes.
    for (const int bytes : {250, longest}) {
        QString name = QString((bytes - 4) / 3, QChar(0x7167));
        while (QFile::encodeName(name).size() + 4 < bytes)
            name += QLatin1Char('p');
        sent << src.filePath(name + QStringLiteral(".jpg"));
        ASSERT_EQ(QFile::encodeName(QFileInfo(sent.back()).fileName()).size(), bytes);
        ASSERT_TRUE(WriteBytes(sent.back(), QByteArray::number(bytes)));
    }
    frmSDK* h = frmSDK::instance();
    QSignalSpy replies(h->sckBackupClient(), &SocketClient::ReceiveCmd);
    for (int i = 1; i <= 2; ++i)
        h->BackupClientSendFile(sent[i - 1], QStringLiteral("4|%1").arg(gtVoteMan[size_t(i)].ry_id));
    ASSERT_TRUE(WaitUntil([&] { return replies.size() == 2; }));
    for (int i = 1; i <= 2; ++i) {
        const QString name = QFileInfo(sent[i - 1]).fileName();
        EXPECT_EQ(replies[i - 1][2].toInt(), int(FileStateStored)) << log.join('\n').toStdString();
        EXPECT_EQ(ReadBytes(gSysPath.Photo + name), ReadBytes(sent[i - 1]));
        EXPECT_EQ(gtVoteMan[size_t(i)].ry_photo, name);
    }
    EXPECT_EQ(QDir(gSysPath.Photo).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

// A count the main machine kept and its operator gave up while the backup
// was away: the backup holds it (from a message, or a copy that carried it),
// the next copy lacks it. Told ahead of that copy as given up, it is no
// result the backup holds alone: nothing is kept aside and the main machine
// hears nothing of it. Only the count as it went is left out.
TEST_F(BackupReceiveTest, ACountGivenUpOnTheMainMachineIsNoResultTheBackupHoldsAlone)
{
    PeerIsBackupMachine();
    ConnectMain(false);
    frmSDK* h = frmSDK::instance();
    Delegates({QStringLiteral("甲"), QStringLiteral("乙")});
    const int32_t id = Item(QStringLiteral("预算"), 4);
    const QString date = QStringLiteral("2026-12-12  09:00:00");
    const QString signedAt = QStringLiteral("2026-12-12  08:30:00");
    CountStates vote, signIns, anotherDate;
    vote.results[id] = {2, QStringLiteral("2|0|0"), date};
    anotherDate.results[id] = {2, QStringLiteral("2|0|0"), QStringLiteral("2026-12-12  09:00:01")};
    for (const VoteManType& m : std::vector<VoteManType>(gtVoteMan.begin() + 1, gtVoteMan.end()))
        signIns.signIns[m.ry_id] = signedAt;
    struct Case {
        const char* name;
        bool signIn;
        std::optional<CountStates> told;
        bool kept;
        QString holds;
    };
    const Case cases[] = {
        {"a vote, told as given up", false, vote, false, QString()},
        {"a vote, not told", false, std::nullopt, true, QStringLiteral("results=1:4;signins=0;answers=0")},
        {"another count given up", false, anotherDate, true, QStringLiteral("results=1:4;signins=0;answers=0")},
        {"sign-ins, told as given up", true, signIns, false, QString()},
        {"sign-ins, not told", true, std::nullopt, true, QStringLiteral("results=0:;signins=2;answers=0")},
    };
    QTemporaryDir src;
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The backup's file holds the count as the main machine said it.
        ASSERT_GE(gAdoConn->execute(c.signIn ? QStringLiteral("Update T_RY Set ry_signtime=?")
                                             : QStringLiteral("Update T_YA Set ya_state=2, ya_result='2|0|0', "
                                                              "ya_date=? Where ya_id=?"),
                                    c.signIn ? QVariantList{signedAt} : QVariantList{date, id}),
                  1);
        QDir().mkpath(src.filePath(QString::number(++round)));
        const QString mains = MeetingCopy(
            src.filePath(QString::number(round) + QStringLiteral("/测试会议.QMF")),
            {QStringLiteral("Update T_YA Set ya_state=0, ya_result='', ya_date=''"),
             QStringLiteral("Update T_RY Set ry_signtime=''")},
            QDateTime(QDate(2020, 1, 1), QTime(8, round)));
        QSignalSpy replies(h->sckBackupClient(), &SocketClient::ReceiveCmd);
        log.clear();
        if (c.told)
            h->BackupClientSendNotice(FileStateGivenUp, BuildCountStates(*c.told));
        h->BackupClientSendFile(mains, "1");
        ASSERT_TRUE(WaitUntil([&] {
            return std::any_of(replies.begin(), replies.end(), [&](const QList<QVariant>& r) {
                return r[2].toInt() == FileStateStored && r[3].toString() == mains;
            });
        }));
        QStringList said;
        for (const QList<QVariant>& r : replies)
            if (r[2].toInt() == FileStateKeptHolds)
                said << r[3].toString();
        const QStringList kept = QDir(gSysPath.MeetFile).entryList({QStringLiteral("*.被替换-*.QMF")}, QDir::Files);
        EXPECT_EQ(kept.size(), c.kept ? 1 : 0) << kept.join(' ').toStdString();
        EXPECT_EQ(said, c.kept ? QStringList{c.holds} : QStringList{});
        EXPECT_EQ(log.filter(QStringLiteral("保留")).isEmpty(), !c.kept) << log.join('\n').toStdString();
        // The received file is the meeting, without the count.
        EXPECT_EQ(Rows(meeting_, "Select Count(*) From T_RY Where ry_signtime<>''"), QStringList{"0"});
        EXPECT_EQ(Rows(meeting_, "Select ya_state From T_YA"), QStringList{"0"});
        for (const QString& k : QDir(gSysPath.MeetFile).entryList({QStringLiteral("*.被替换-*")}, QDir::Files))
            QFile::remove(gSysPath.MeetFile + k);
        // What was said belongs to its connection: the next one starts afresh.
        h->CloseBackupClient();
        ASSERT_TRUE(WaitUntil([&] { return !h->sckBackupClient()->Connected(); }));
        ASSERT_NO_FATAL_FAILURE(ConnectMain(false));
        LoadVoteMan();
    }
}

// Another file put at the place of the meeting file open here (written
// elsewhere and renamed over it, as a copy tool does) while the link runs:
// the logs beside the place are the open file's. At the next copy the file
// at the place is judged and kept as it lies, sound, without them; what the
// open file held is kept under a name of its own; neither has the other's log.
TEST_F(BackupReceiveTest, AMeetingFileReplacedOnDiskIsKeptWithoutTheLogsOfTheOneOpen)
{
    PeerIsBackupMachine();
    ConnectMain(false);
    frmSDK* h = frmSDK::instance();
    QSignalSpy replies(h->sckBackupClient(), &SocketClient::ReceiveCmd);
    QTemporaryDir src;
    const QDateTime when(QDate(2020, 1, 1), QTime(8, 0));
    // Stored here (after a takeover), in the log of the open file.
    ASSERT_EQ(gAdoConn->execute("Insert Into T_YA(ya_no, ya_name, ya_state, ya_result) Values(1, ?, 2, '3|0|0')",
                                {QStringLiteral("接管后表决")}),
              1);
    ASSERT_GT(QFileInfo(meeting_ + "-wal").size(), 0);
    // Another meeting file written beside it and renamed over it.
    const QString tool = MeetingCopy(src.filePath(QStringLiteral("tool.QMF")),
                                     {QStringLiteral("Delete From T_YA"),
                                      QStringLiteral("Insert Into T_YA(ya_no, ya_name, ya_state, ya_result) "
                                                     "Values(7, '拷来的', 2, '7|0|0')")},
                                     when);
    ASSERT_EQ(::rename(QFile::encodeName(tool).constData(), QFile::encodeName(meeting_).constData()), 0);
    ASSERT_TRUE(gAdoConn->hasMoved());
    // The main machine's meeting holds neither result.
    const QString mains = MeetingCopy(src.filePath(QStringLiteral("测试会议.QMF")), {QStringLiteral("Delete From T_YA")},
                                      when.addSecs(60));

    h->BackupClientSendFile(mains, "1");
    ASSERT_TRUE(WaitUntil([&] {
        return std::any_of(replies.begin(), replies.end(),
                           [&](const QList<QVariant>& r) { return r[3].toString() == mains; });
    }));
    const QStringList kept = QDir(gSysPath.MeetFile).entryList({QStringLiteral("测试会议.被替换-*")}, QDir::Files);
    ASSERT_EQ(kept.filter(QRegularExpression(QStringLiteral("\\.QMF$"))).size(), 2) << kept.join(' ').toStdString();
    ASSERT_GE(replies.size(), 3);
    // The file found at the place, told now: readable, what it holds said.
    EXPECT_EQ(replies[0][2].toInt(), int(FileStateKeptHolds));
    EXPECT_EQ(replies[0][3].toString(), QStringLiteral("results=1:7;signins=0;answers=0"));
    EXPECT_EQ(replies[1][2].toInt(), int(FileStateKept));
    const QString atPlace = gSysPath.MeetFile + replies[1][3].toString();
    EXPECT_FALSE(QFile::exists(atPlace + "-wal"));
    EXPECT_EQ(Rows(atPlace, "Select ya_no || ' ' || ya_result From T_YA"), QStringList{QStringLiteral("7 7|0|0")});
    EXPECT_EQ(Rows(atPlace, "PRAGMA integrity_check"), QStringList{QStringLiteral("ok")});
    // The open file's own, with its log's result, told at the next connection.
    QStringList others = kept.filter(QRegularExpression(QStringLiteral("\\.QMF$")));
    others.removeAll(replies[1][3].toString());
    ASSERT_EQ(others.size(), 1) << kept.join(' ').toStdString();
    const QString opened = gSysPath.MeetFile + others[0];
    EXPECT_TRUE(QFile::exists(UntoldMarkOf(opened)));
    EXPECT_EQ(Rows(opened, "Select ya_no || ' ' || ya_result From T_YA"), QStringList{QStringLiteral("1 3|0|0")});
    EXPECT_TRUE(log.contains(QStringLiteral("本机打开的会议文件 测试会议.QMF 已被其他文件替换或删除，它的内容保留为 ") +
                             others[0] + QStringLiteral("：它有收到的文件没有的1 项结果（议程 1）；主控机下次连接时告知")))
        << log.join('\n').toStdString();
    EXPECT_FALSE(log.join('\n').contains(QStringLiteral("无法读取"))) << log.join('\n').toStdString();
    // The received file is the meeting now.
    EXPECT_EQ(Rows(meeting_, "Select Count(*) From T_YA"), QStringList{QStringLiteral("0")});
    EXPECT_FALSE(gAdoConn->hasMoved());
}

// Another meeting file renamed over the one open here together with its own
// log, which holds a result not yet in the file: that log is the file's, not
// the open one's. It stays with it, and the file is kept with what it holds.
TEST_F(BackupReceiveTest, AFileRenamedOverTheOpenMeetingWithItsOwnLogKeepsThatLog)
{
    PeerIsBackupMachine();
    ConnectMain(false);
    frmSDK* h = frmSDK::instance();
    QSignalSpy replies(h->sckBackupClient(), &SocketClient::ReceiveCmd);
    QTemporaryDir src;
    const QDateTime when(QDate(2020, 1, 1), QTime(8, 0));
    const QString put = MeetingCopy(src.filePath(QStringLiteral("put.QMF")),
                                    {QStringLiteral("Insert Into T_YA(ya_no, ya_name) Values(7, '拷来的')")}, when);
    {
        // Its result only in its log, as a program that stopped left it.
        SqliteDb db;
        ASSERT_TRUE(db.open(put, SqliteDb::Mode::Meeting));
        db.execute("PRAGMA wal_autocheckpoint=0");
        ASSERT_EQ(db.execute("Update T_YA Set ya_state=2, ya_result='7|0|0' Where ya_no=7"), 1);
        ASSERT_TRUE(QFile::copy(put + "-wal", src.filePath("moved-wal")));
        ASSERT_TRUE(QFile::copy(put, src.filePath("moved")));
    }
    // The open meeting's own log holds something too.
    ASSERT_EQ(gAdoConn->execute("Insert Into T_YA(ya_no, ya_name) Values(1, '本机议案')"), 1);
    ASSERT_GT(QFileInfo(meeting_ + "-wal").size(), 0);
    // The file and its log renamed over the open meeting's.
    for (const char* end : {"", "-wal"})
        ASSERT_EQ(::rename(QFile::encodeName(src.filePath("moved") + QLatin1String(end)).constData(),
                           QFile::encodeName(meeting_ + QLatin1String(end)).constData()),
                  0);
    ASSERT_TRUE(gAdoConn->hasMoved());
    const QString mains = MeetingCopy(src.filePath(QStringLiteral("测试会议.QMF")), {}, when.addSecs(60));

    h->BackupClientSendFile(mains, BackupFileParamText(FileKindMeetDb));
    ASSERT_TRUE(WaitUntil([&] {
        return std::any_of(replies.begin(), replies.end(),
                           [&](const QList<QVariant>& r) { return r[3].toString() == mains; });
    }));
    const auto [keptName, holds] = KeptOf(replies);
    EXPECT_EQ(holds, QStringLiteral("results=1:7;signins=0;answers=0"));
    ASSERT_FALSE(keptName.isEmpty()) << log.join('\n').toStdString();
    EXPECT_EQ(Rows(gSysPath.MeetFile + keptName, "Select ya_no || ' ' || ya_result From T_YA"),
              QStringList{QStringLiteral("7 7|0|0")});
    EXPECT_EQ(Rows(meeting_, "Select Count(*) From T_YA Where ya_no=7"), QStringList{QStringLiteral("0")});
}

// The token of the copy open here names that very file, told by its device,
// inode and birth time: another file renamed over its place, or made there
// under the inode number the received one freed, is no copy the main machine
// gave it for, however its place is opened again, and what it says of its
// meeting waits for its file. The received file opened again is still it.
TEST_F(BackupReceiveTest, AHeldTokenBelongsToTheFileItWasGivenFor)
{
    PeerIsBackupMachine();
    ConnectMain(false);
    frmSDK* h = frmSDK::instance();
    QString token = NewCopyToken();
    ASSERT_NO_FATAL_FAILURE(BackupStoresThisMeeting(token));
    const int32_t id = Item(QStringLiteral("议案"), 1);
    QSignalSpy replies(h->sckBackupClient(), &SocketClient::ReceiveCmd);
    const auto heldToken = [&] {
        replies.clear();
        h->BackupClientSendSysSet();
        EXPECT_TRUE(WaitUntil([&] {
            return std::any_of(replies.begin(), replies.end(),
                               [](const QList<QVariant>& r) { return r[0].toInt() == CmdModeSysSet; });
        }));
        for (const QList<QVariant>& r : replies)
            if (r[0].toInt() == CmdModeFile && r[2].toInt() == FileStateHeldToken)
                return r[3].toString();
        return QStringLiteral("<none>");
    };
    // What the main machine says with its word that the meeting open there is its own.
    const auto resultStored = [&](const QString& known) {
        h->BackupClientSendNotice(FileStateTokenKnown, known);
        replies.clear();
        h->BackupClientSendNetCmd(2, 2,
                                  BuildBackupVoteData(QString::number(id), "2", "1|0|0", "2026-12-12  09:00:00"));
        EXPECT_TRUE(WaitUntil([&] { return !replies.isEmpty(); }));
        return !replies.isEmpty() && replies[0][2].toInt() != CmdStateNotStored;
    };
    EXPECT_EQ(heldToken(), token);
    // The received file closed and opened again is the same file.
    CloseADOConn(QStringLiteral("test"));
    ASSERT_TRUE(OpenADOConn());
    EXPECT_EQ(heldToken(), token);

    QTemporaryDir src;
    const QString other = MeetingCopy(src.filePath(QStringLiteral("other.QMF")), {},
                                      QDateTime(QDate(2020, 1, 1), QTime(8, 0)));
    const QString spare = src.filePath(QStringLiteral("spare.QMF"));
    ASSERT_TRUE(QFile::copy(other, spare));
    ASSERT_EQ(::rename(QFile::encodeName(other).constData(), QFile::encodeName(meeting_).constData()), 0);
    EXPECT_EQ(heldToken(), QString());
    // Nor once its place is opened again, as any part of the program may.
    CloseADOConn(QStringLiteral("test"));
    ASSERT_TRUE(OpenADOConn());
    EXPECT_EQ(heldToken(), QString());
    // A result said for the meeting is not written into the file open, which is not the one received.
    EXPECT_FALSE(resultStored(token));
    EXPECT_EQ(Rows(meeting_, "Select ya_state From T_YA"), QStringList{"0"});
    EXPECT_TRUE(log.join('\n').contains(QStringLiteral("本机打开的会议 测试会议.QMF 已不是本机收到的主控机会议文件")))
        << log.join('\n').toStdString();

    // Received again, then deleted and another file made at its place, which may get
    // the very inode number it freed: only its birth time tells it from the received one.
    token = NewCopyToken();
    ASSERT_NO_FATAL_FAILURE(BackupStoresThisMeeting(token));
    EXPECT_EQ(heldToken(), token);
    const FileIdentity received = IdentityOf(meeting_);
    CloseADOConn(QStringLiteral("test"));
    bool sameInode = false;
    for (int i = 0; i < 50 && !sameInode; ++i) {
        ASSERT_TRUE(QFile::remove(meeting_));
        ASSERT_TRUE(QFile::copy(spare, meeting_));
        sameInode = IdentityOf(meeting_).inode == received.inode;
    }
    ASSERT_TRUE(OpenADOConn());
    if (sameInode && !received.hasBirth)
        GTEST_SKIP() << "the file system keeps no birth time and gave the freed inode number again";
    EXPECT_EQ(heldToken(), QString()) << (sameInode ? "same inode number" : "another inode number");
    EXPECT_FALSE(resultStored(token));
    EXPECT_EQ(Rows(meeting_, "Select ya_state From T_YA"), QStringList{"0"});
}

// Another program with a database file open in a read transaction (SQLite's
// locks on the file and on its logs), until it is told to end or is killed.
class ReaderElsewhere
{
public:
    explicit ReaderElsewhere(const QString& file)
    {
        proc_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        proc_.start(QStringLiteral("python3"),
                    {QStringLiteral("-c"), QStringLiteral("import sqlite3, sys\n"
                                                          "c = sqlite3.connect(sys.argv[1], isolation_level=None)\n"
                                                          "c.execute('BEGIN')\n"
                                                          "c.execute('SELECT count(*) FROM T_YA').fetchall()\n"
                                                          "print('held', flush=True)\n"
                                                          "sys.stdin.read()\n"
                                                          "c.execute('COMMIT')\n"
                                                          "c.close()\n"),
                     file});
        said("held");
    }
    ~ReaderElsewhere()
    {
        if (proc_.state() != QProcess::NotRunning) {
            proc_.kill();
            proc_.waitForFinished(20000);
        }
    }
    bool held() { return said_.contains("held") && proc_.state() == QProcess::Running; }
    // Ends its transaction and closes the file, as a program does.
    bool end()
    {
        proc_.closeWriteChannel();
        return proc_.waitForFinished(20000) && proc_.exitCode() == 0;
    }
    bool kill()
    {
        proc_.kill();
        return proc_.waitForFinished(20000);
    }

private:
    void said(const char* word)
    {
        QTest::qWaitFor(
            [&] {
                said_ += proc_.readAllStandardOutput();
                return said_.contains(word) || proc_.state() == QProcess::NotRunning;
            },
            20000);
    }
    QProcess proc_;
    QByteArray said_;
};

// A user's meeting file renamed over the meeting open here while another
// program has that one open (it reads it, or it holds the file put there):
// the receiver refuses the main machine's file and keeps what it had open,
// and then never opens the file put there: the logs beside its place are the
// other one's, and its token is not that file's. Nothing the main machine says
// goes into it, the next meeting file keeps it aside as it was put there, said
// and told, and what the main machine's operator reads of each kept file is so.
TEST_F(BackupReceiveTest, AFileRenamedOverTheOpenMeetingGetsNothingOfTheMainsAndIsKeptAsItWasPutThere)
{
    enum class Other { ReaderEnds, ReaderKilled, HoldsThePutFile };
    const struct {
        const char* name;
        Other other;
    } cases[] = {
        {"another program reads the open file, then ends", Other::ReaderEnds},
        {"another program reads the open file and is killed", Other::ReaderKilled},
        {"another program holds the file put there", Other::HoldsThePutFile},
    };
    const QString t0 = QStringLiteral("2026-12-12  09:00:00");
    const QStringList user = {
        QStringLiteral("Select ya_id || '|' || ya_state || '|' || ya_result || '|' || ya_date From T_YA Order By ya_id"),
        QStringLiteral("Select ya_id || '|' || ry_id || '|' || aj_key || '|' || aj_time From T_AJ Order By rowid"),
        QStringLiteral("Select ry_id || '|' || ry_signtime From T_RY Order By ry_id"),
        QStringLiteral("PRAGMA integrity_check"),
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh meeting each time, nothing kept beside it.
        CloseADOConn(QStringLiteral("test"));
        for (const QString& k : QDir(gSysPath.MeetFile).entryList(QDir::Files | QDir::Hidden))
            QFile::remove(gSysPath.MeetFile + k);
        ASSERT_EQ(NewMeetingFile(QFileInfo(meeting_).fileName()), meeting_);
        sPath = meeting_;
        ASSERT_TRUE(OpenADOConn());
        PeerIsBackupMachine();
        BackupReceiver::current()->ForgetHeldCopy();
        ConnectMain(false);
        frmSDK* h = frmSDK::instance();
        ASSERT_NO_FATAL_FAILURE(Delegates({QStringLiteral("甲"), QStringLiteral("乙"), QStringLiteral("丙")}));
        const int32_t id = Item(QStringLiteral("预算"), 5);
        const QString token = NewCopyToken();
        ASSERT_NO_FATAL_FAILURE(BackupStoresThisMeeting(token));
        QSignalSpy replies(h->sckBackupClient(), &SocketClient::ReceiveCmd);
        const auto answer = [&](const std::function<bool(const QList<QVariant>&)>& is) {
            EXPECT_TRUE(WaitUntil([&] { return std::any_of(replies.begin(), replies.end(), is); }, 30000));
            const auto it = std::find_if(replies.begin(), replies.end(), is);
            return it == replies.end() ? QList<QVariant>{} : *it;
        };
        const auto voteState = [&](const char* result, const QString& date) {
            replies.clear();
            h->BackupClientSendNetCmd(2, 2, BuildBackupVoteData(QString::number(id), "2", result, date));
            return answer([](const QList<QVariant>& r) { return r[0].toInt() == CmdModeNetCmd; }).value(2).toInt();
        };
        // The main machine's result, stored into the copy open here (its log holds it).
        ASSERT_EQ(voteState("0|0|3", t0), 2);
        ASSERT_GT(QFileInfo(meeting_ + "-wal").size(), 0);

        QTemporaryDir src;
        QDir().mkpath(src.filePath(QStringLiteral("main")));
        // The main machine's meeting; the user's copy of it, voted otherwise, with named answers.
        const QString mains = MeetingCopy(src.filePath(QStringLiteral("main/测试会议.QMF")), {},
                                          QDateTime(QDate(2020, 1, 1), QTime(8, 0)));
        const QString put = MeetingCopy(src.filePath(QStringLiteral("user.QMF")),
                                        {QStringLiteral("Update T_YA Set ya_state=2, ya_result='3|0|0', "
                                                        "ya_date='2026-12-11  15:00:00' Where ya_id=%1")
                                             .arg(id),
                                         QStringLiteral("Insert Into T_AJ(ya_id, ry_id, aj_key, aj_time) "
                                                        "Select %1, ry_id, '1', '2026-12-11  15:00:0' || ry_id From T_RY")
                                             .arg(id)},
                                        QDateTime(QDate(2020, 2, 1), QTime(8, 0)));
        const QString pristine = src.filePath(QStringLiteral("pristine.QMF"));
        ASSERT_TRUE(QFile::copy(put, pristine));
        QStringList expected;
        for (const QString& sql : user)
            expected << Rows(pristine, sql);
        ASSERT_EQ(expected.filter(QStringLiteral("|1|2026-12-11  15:00:0")).size(), 3);

        std::optional<ReaderElsewhere> reader;
        std::unique_ptr<SqliteDb> holder;
        if (c.other == Other::HoldsThePutFile) {
            holder = HoldWriteLock(put);
        } else {
            reader.emplace(meeting_);
            ASSERT_TRUE(reader->held());
        }
        ASSERT_EQ(::rename(QFile::encodeName(put).constData(), QFile::encodeName(meeting_).constData()), 0);

        // The main machine's file is refused; what was open here is kept under a name of its own.
        replies.clear();
        h->BackupClientSendFile(mains, BackupFileParamText(FileKindMeetDb));
        const QList<QVariant> refused =
            answer([&](const QList<QVariant>& r) { return r[3].toString().contains(mains); });
        EXPECT_EQ(refused.value(2).toInt(), CmdStateNotStored);
        holder.reset();
        if (c.other == Other::ReaderEnds)
            ASSERT_TRUE(reader->end());
        else if (c.other == Other::ReaderKilled)
            ASSERT_TRUE(reader->kill());

        // The main machine's next connection: no token is held for the file there, its word
        // is taken for nothing and its result is not written into that file.
        h->CloseBackupClient();
        ASSERT_TRUE(WaitUntil([&] { return !h->sckBackupClient()->Connected(); }));
        ASSERT_NO_FATAL_FAILURE(ConnectMain(false));
        QSignalSpy again(h->sckBackupClient(), &SocketClient::ReceiveCmd);
        h->BackupClientSendSysSet();
        ASSERT_TRUE(WaitUntil([&] {
            return std::any_of(again.begin(), again.end(),
                               [](const QList<QVariant>& r) { return r[0].toInt() == CmdModeSysSet; });
        }));
        QString held = QStringLiteral("<none>");
        std::optional<std::pair<QString, std::optional<KeptHoldings>>> earlier;
        for (const QList<QVariant>& r : again) {
            if (r[0].toInt() == CmdModeFile && r[2].toInt() == FileStateHeldToken)
                held = r[3].toString();
            if (r[0].toInt() == CmdModeFile && r[2].toInt() == FileStateKeptEarlier) {
                EXPECT_FALSE(earlier) << "kept earlier: " << r[3].toString().toStdString();
                earlier = ParseKeptEarlier(r[3].toString());
            }
        }
        EXPECT_EQ(held, QString());
        h->BackupClientSendNotice(FileStateTokenKnown, token);
        EXPECT_EQ(voteState("1|1|1", QStringLiteral("2026-12-12  10:00:00")), CmdStateNotStored);
        // The copy of what was open holds nothing the main machine's file lacked: its box says so, and no more.
        ASSERT_TRUE(earlier && earlier->second) << again.size();
        EXPECT_EQ(BackupPush::KeptNotice(earlier->first, earlier->second, true),
                  QStringLiteral("备份机早先收到会议文件时，原会议文件已保留为 ") + earlier->first +
                      QStringLiteral("（在备份机的 SysRes/MeetFile 文件夹中），当时未能告知本机。\n"
                                     "其中没有当时收到的文件没有的结果、签到或记名表决。"));
        EXPECT_EQ(Rows(gSysPath.MeetFile + earlier->first, "Select ya_result From T_YA"),
                  QStringList{QStringLiteral("0|0|3")});

        // The next meeting file: the user's is kept aside as it was put there, and told.
        replies.clear();
        log.clear();
        QFile(mains).setFileTime(QDateTime(QDate(2020, 3, 1), QTime(8, 0)), QFileDevice::FileModificationTime);
        h->BackupClientSendFile(mains, BackupFileParamText(FileKindMeetDb));
        const QList<QVariant> stored =
            answer([&](const QList<QVariant>& r) { return r[3].toString() == mains; });
        EXPECT_EQ(stored.value(2).toInt(), int(FileStateStored)) << log.join('\n').toStdString();
        const auto [keptName, holds] = KeptOf(replies);
        EXPECT_EQ(holds, QStringLiteral("results=1:5;signins=0;answers=3"));
        ASSERT_FALSE(keptName.isEmpty()) << log.join('\n').toStdString();
        const QString kept = gSysPath.MeetFile + keptName;
        EXPECT_FALSE(QFile::exists(kept + "-wal"));
        QStringList now;
        for (const QString& sql : user)
            now << Rows(kept, sql);
        EXPECT_EQ(now, expected);
        EXPECT_TRUE(log.join('\n').contains(QStringLiteral("原会议文件已保留为 ") + keptName +
                                            QStringLiteral("：它有收到的文件没有的1 项结果（议程 5）、3 条记名表决")))
            << log.join('\n').toStdString();
        EXPECT_TRUE(log.join('\n').contains(QStringLiteral("测试会议.QMF 已不是本机收到的会议文件")))
            << log.join('\n').toStdString();
        // The reader's end folds nothing of a file no longer at its place: the logs it left went first.
        EXPECT_EQ(log.join('\n').contains(QStringLiteral("本机先前打开的会议文件留在 测试会议.QMF 旁的日志文件已删除")),
                  c.other != Other::HoldsThePutFile)
            << log.join('\n').toStdString();
        // The main machine's file is the meeting now, and holds its token again.
        EXPECT_EQ(Rows(meeting_, "Select ya_result From T_YA"), QStringList{QStringLiteral("0|0|3")});
        EXPECT_EQ(Rows(meeting_, "Select Count(*) From T_AJ"), QStringList{QStringLiteral("0")});
        ASSERT_TRUE(gAdoConn && gAdoConn->isOpen());
        EXPECT_FALSE(gAdoConn->hasMoved());
        h->CloseBackupClient();
        ASSERT_TRUE(WaitUntil([&] { return !h->sckBackupClient()->Connected(); }));
    }
}

// The backup takes the main machine's meeting file in place of its own and
// writes the main machine's result into it; killed then, its next start finds
// that file's log written on top of it: nothing is set aside or said, and
// the result is there.
TEST_F(BackupReceiveTest, AReceivedFileTakenAndWrittenKeepsItsLogAfterAKill)
{
    PeerIsBackupMachine();
    BackupReceiver::current()->ForgetHeldCopy();
    ConnectMain(false);
    frmSDK* h = frmSDK::instance();
    ASSERT_NO_FATAL_FAILURE(Delegates({QStringLiteral("甲"), QStringLiteral("乙")}));
    const int32_t id = Item(QStringLiteral("预算"), 5);
    // What the backup had open holds a result of its own: it is kept aside as the received file takes its
    // place.
    ASSERT_EQ(gAdoConn->execute(QStringLiteral("Update T_YA Set ya_state=2, ya_result='2|0|0' Where ya_id=?"),
                                {id}),
              1);
    QTemporaryDir src;
    const QString mains = MeetingCopy(src.filePath(QStringLiteral("测试会议.QMF")),
                                      {QStringLiteral("Update T_YA Set ya_state=0, ya_result=''")},
                                      QDateTime(QDate(2020, 1, 1), QTime(8, 0)));
    const QString token = NewCopyToken();
    QSignalSpy replies(h->sckBackupClient(), &SocketClient::ReceiveCmd);
    h->BackupClientSendNotice(FileStateCopyToken, BuildCopyToken(token, mains));
    h->BackupClientSendFile(mains, BackupFileParamText(FileKindMeetDb));
    ASSERT_TRUE(WaitUntil([&] {
        return std::any_of(replies.begin(), replies.end(), [&](const QList<QVariant>& r) {
            return r[0].toInt() == CmdModeFile && r[2].toInt() == FileStateStored && r[3].toString() == mains;
        });
    })) << log.join('\n').toStdString();
    ASSERT_EQ(
        QDir(gSysPath.MeetFile).entryList({QStringLiteral("测试会议.被替换-*.QMF")}, QDir::Files).size(), 1);
    ASSERT_TRUE(gAdoConn && gAdoConn->isOpen());
    replies.clear();
    h->BackupClientSendNetCmd(2, 2,
                              BuildBackupVoteData(QString::number(id), "2", "0|0|3", "2026-12-12  09:00:00"));
    ASSERT_TRUE(WaitUntil([&] {
        return std::any_of(replies.begin(), replies.end(),
                           [](const QList<QVariant>& r) { return r[0].toInt() == CmdModeNetCmd; });
    }));
    SqlStatement st = gAdoConn->prepare(QStringLiteral("Select ya_result From T_YA Where ya_id=?"));
    st.bind(1, id);
    ASSERT_TRUE(st.next());
    ASSERT_EQ(st.text(0), QStringLiteral("0|0|3"));
    st = SqlStatement();

    // Killed: its files and record as they were.
    QTemporaryDir left;
    const QString file = left.filePath(QStringLiteral("m.QMF"));
    ASSERT_TRUE(CopyAsAKillLeaves(meeting_, file));
    const QByteArray record = ReadBytes(OpenMeetingRecordFile());
    h->CloseBackupClient();
    CloseADOConn(QStringLiteral("test"));
    QFile::remove(meeting_ + QStringLiteral("-shm"));
    ASSERT_TRUE(WriteBytes(meeting_, ReadBytes(file)));
    ASSERT_TRUE(WriteBytes(meeting_ + QStringLiteral("-wal"), ReadBytes(file + QStringLiteral("-wal"))));
    ASSERT_TRUE(WriteBytes(OpenMeetingRecordFile(), record));

    const LastMeetingCheck last = CheckLastMeeting(meeting_);

    EXPECT_EQ(last.said(meeting_), QString());
    EXPECT_FALSE(last.logs.any());
    EXPECT_TRUE(QFileInfo::exists(meeting_ + QStringLiteral("-wal")));
    EXPECT_EQ(Rows(meeting_, QStringLiteral("Select ya_result From T_YA")),
              QStringList{QStringLiteral("0|0|3")});
}

// The backup, killed while it had no meeting open because another program
// still held the logs its closed file left beside the place of a user's file
// put there: its next start opens nothing, as the running backup does not,
// and says why; once that program lets go the logs go aside and the user's
// file opens as it was put there.
TEST_F(BackupReceiveTest, ABackupKilledWithNoMeetingOpenOpensNothingBesideLogsAnotherProgramHolds)
{
    PeerIsBackupMachine();
    BackupReceiver::current()->ForgetHeldCopy();
    ConnectMain(false);
    frmSDK* h = frmSDK::instance();
    ASSERT_NO_FATAL_FAILURE(Delegates({QStringLiteral("甲"), QStringLiteral("乙")}));
    const int32_t id = Item(QStringLiteral("预算"), 5);
    const QString token = NewCopyToken();
    ASSERT_NO_FATAL_FAILURE(BackupStoresThisMeeting(token));
    QSignalSpy replies(h->sckBackupClient(), &SocketClient::ReceiveCmd);
    h->BackupClientSendNetCmd(2, 2,
                              BuildBackupVoteData(QString::number(id), "2", "0|0|3", "2026-12-12  09:00:00"));
    ASSERT_TRUE(WaitUntil([&] {
        return std::any_of(replies.begin(), replies.end(),
                           [](const QList<QVariant>& r) { return r[0].toInt() == CmdModeNetCmd; });
    }));
    QTemporaryDir src;
    QDir().mkpath(src.filePath(QStringLiteral("main")));
    const QString mains = MeetingCopy(src.filePath(QStringLiteral("main/测试会议.QMF")), {},
                                      QDateTime(QDate(2020, 1, 1), QTime(8, 0)));
    const QString put =
        MeetingCopy(src.filePath(QStringLiteral("user.QMF")),
                    {QStringLiteral("Update T_YA Set ya_state=2, ya_result='3|0|0' Where ya_id=%1").arg(id)},
                    QDateTime(QDate(2020, 2, 1), QTime(8, 0)));
    const QStringList users = Rows(put, QStringLiteral("Select ya_result From T_YA"));
    ReaderElsewhere reader(meeting_);
    ASSERT_TRUE(reader.held());
    ASSERT_EQ(::rename(QFile::encodeName(put).constData(), QFile::encodeName(meeting_).constData()), 0);
    replies.clear();
    h->BackupClientSendFile(mains, BackupFileParamText(FileKindMeetDb));
    ASSERT_TRUE(WaitUntil([&] {
        return std::any_of(replies.begin(), replies.end(),
                           [&](const QList<QVariant>& r) { return r[3].toString().contains(mains); });
    }));
    // No meeting open here: the running backup opens nothing beside those logs.
    ASSERT_FALSE(gAdoConn && gAdoConn->isOpen());
    const QByteArray wal = ReadBytes(meeting_ + QStringLiteral("-wal"));
    ASSERT_FALSE(wal.isEmpty());
    h->CloseBackupClient();

    // Killed now, started again while that program still holds them.
    const LastMeetingCheck held = CheckLastMeeting(meeting_);

    EXPECT_FALSE(held.opens());
    EXPECT_FALSE(held.logs.any());
    EXPECT_EQ(ReadBytes(meeting_ + QStringLiteral("-wal")), wal);
    EXPECT_EQ(held.said(meeting_),
              QStringLiteral("无法确定会议文件 %1 旁边的日志文件是否是它的（它是本程序上次打开的会议的日志，"
                             "但这个文件已不是写入日志时的原样）。这些日志文件正被其他程序使用，无法移开；"
                             "为不把它们并入这个文件，本程序没有打开它。请关闭使用它们的程序后再打开。")
                  .arg(QDir::toNativeSeparators(meeting_)));

    // That program killed in turn, its logs left: the user's file is a copy
    // of what the backup last held, changed only on a page its log writes,
    // which the log would cover. Not sure: the file opens as put, and a copy
    // with the log applied lies beside it.
    ASSERT_TRUE(reader.kill());
    const LastMeetingCheck later = CheckLastMeeting(meeting_);
    EXPECT_TRUE(later.opens());
    EXPECT_FALSE(later.unsure.isEmpty()) << later.said(meeting_).toStdString();
    ASSERT_EQ(later.logs.kept.size(), later.logs.from.size());
    ASSERT_FALSE(later.copy.isEmpty()) << later.copyFailed.toStdString();
    EXPECT_EQ(Rows(later.copy, QStringLiteral("Select ya_result From T_YA")),
              QStringList{QStringLiteral("0|0|3")});
    EXPECT_EQ(Rows(meeting_, QStringLiteral("Select ya_result From T_YA")), users);
}

// The main machine copies its meeting afresh for every push; a copy made
// within a second of the last, of the same size, holds what was voted in that
// second and must not pass for the copy already here.
TEST_F(BackupReceiveTest, AMeetingCopyMadeWithinASecondOfTheLastIsStillTaken)
{
    PeerIsBackupMachine();
    ConnectMain(false);
    frmSDK* h = frmSDK::instance();
    QSignalSpy replies(h->sckBackupClient(), &SocketClient::ReceiveCmd);
    auto send = [&](const QString& file, int state) {
        replies.clear();
        h->BackupClientSendFile(file, "1");
        ASSERT_TRUE(WaitUntil([&] { return replies.size() == 1; }));
        EXPECT_EQ(replies[0][2].toInt(), state) << file.toStdString();
    };
    QTemporaryDir src;
    QDir().mkpath(src.filePath("a"));
    QDir().mkpath(src.filePath("b"));
    const QDateTime when(QDate(2026, 12, 12), QTime(9, 0, 0, 100));
    const QString item = QStringLiteral("Insert Into T_YA(ya_id, ya_no, ya_name) Values(1, 1, '议案')");
    const QString before = MeetingCopy(src.filePath(QStringLiteral("a/测试会议.QMF")), {item}, when);
    const QString after = MeetingCopy(
        src.filePath(QStringLiteral("b/测试会议.QMF")),
        {item, QStringLiteral("Update T_YA Set ya_state=2, ya_result='3|0|0', ya_date='2026-12-12  09:00:00'")},
        when.addMSecs(600));
    ASSERT_EQ(QFileInfo(before).size(), QFileInfo(after).size());

    send(before, FileStateStored);
    send(after, FileStateStored);
    EXPECT_EQ(Rows(meeting_, "Select ya_result From T_YA"), QStringList{QStringLiteral("3|0|0")});
    // The very same copy again is present.
    send(after, FileStateSame);

    // Once the backup wrote into its file (a result the main machine said),
    // a copy made in the clock tick of that write, of the same size, is no
    // copy already here, though the times and sizes agree.
    const QString result =
        QStringLiteral("Update T_YA Set ya_state=2, ya_result='1|2|0', ya_date='2026-12-12  09:00:01'");
    ASSERT_EQ(gAdoConn->execute(result), 1);
    const QDateTime tick = when.addMSecs(1300);
    // The main machine's copy holds more than that result: the item renamed.
    const QString next = MeetingCopy(src.filePath(QStringLiteral("c/测试会议.QMF")),
                                     {QStringLiteral("Update T_YA Set ya_name='议案二' Where ya_id=1")}, tick);
    {
        QFile f(meeting_);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(tick, QFileDevice::FileModificationTime));
    }
    ASSERT_EQ(QFileInfo(meeting_).size(), QFileInfo(next).size());
    send(next, FileStateStored);
    EXPECT_EQ(Rows(meeting_, "Select ya_name || ' ' || ya_result From T_YA"),
              QStringList{QStringLiteral("议案二 1|2|0")});
}

// What a replaced meeting file holds that the received one lacks decides
// whether it is kept, and is what its description says: a result not there
// as it is here (whichever of the two is the later), a delegate's sign-in not
// there as it is here (not signed in there, or at another time), named
// answers not there.
TEST_F(BackupReceiveTest, OnlyResultsSignInsAndAnswersTheIncomingFileLacksCount)
{
    const QString item = QStringLiteral("Insert Into T_YA(ya_id, ya_no, ya_name) Values(1, 1, '议案')");
    const QString man = QStringLiteral("Insert Into T_RY(ry_id, ry_no, ry_name) Values(1, '1', '甲')");
    auto voted = [](const char* result, const char* date) {
        return QStringLiteral("Update T_YA Set ya_state=2, ya_result='%1', ya_date='%2' Where ya_id=1")
            .arg(QLatin1String(result), QLatin1String(date));
    };
    auto signedIn = [](const char* time) {
        return QStringLiteral("Update T_RY Set ry_signtime='%1' Where ry_id=1").arg(QLatin1String(time));
    };
    auto answer = [](const char* key, const char* time) {
        return QStringLiteral("Insert Into T_AJ(ya_id, ry_id, aj_key, aj_time) Values(1, 1, '%1', '%2')")
            .arg(QLatin1String(key), QLatin1String(time));
    };
    const QString man2 = QStringLiteral("Insert Into T_RY(ry_id, ry_no, ry_name) Values(2, '2', '乙')");
    auto answer2 = [](const char* key, const char* time) {
        return QStringLiteral("Insert Into T_AJ(ya_id, ry_id, aj_key, aj_time) Values(1, 2, '%1', '%2')")
            .arg(QLatin1String(key), QLatin1String(time));
    };
    const char* const t1 = "2026-12-12  09:00:00";
    const char* const t2 = "2026-12-12  10:00:00";
    struct Case {
        const char* name;
        QStringList held, incoming;
        int results, signIns, answers;
    };
    const Case cases[] = {
        {"nothing voted anywhere", {item, man}, {item, man}, 0, 0, 0},
        {"the same result", {item, voted("3|0|0", t1)}, {item, voted("3|0|0", t1)}, 0, 0, 0},
        {"a result the incoming file lacks", {item, voted("3|0|0", t1)}, {item}, 1, 0, 0},
        {"the item is gone from the incoming file", {item, voted("3|0|0", t1)}, {}, 1, 0, 0},
        // A vote run again there, or this one run here after a takeover: the files cannot tell.
        {"another result, later there", {item, voted("3|0|0", t1)}, {item, voted("1|2|0", t2)}, 1, 0, 0},
        {"another result, earlier there", {item, voted("1|2|0", t2)}, {item, voted("3|0|0", t1)}, 1, 0, 0},
        {"a sign-in the incoming file lacks", {man, signedIn(t1)}, {man}, 0, 1, 0},
        {"signed in there too, at the same time", {man, signedIn(t1)}, {man, signedIn(t1)}, 0, 0, 0},
        // A sign-in run again there, or this one run here after a takeover.
        {"signed in there too, later", {man, signedIn(t1)}, {man, signedIn(t2)}, 0, 1, 0},
        {"signed in there too, earlier", {man, signedIn(t2)}, {man, signedIn(t1)}, 0, 1, 0},
        {"named answers the incoming file lacks",
         {item, man, voted("1|0|0", t1), answer("1", t1)},
         {item, man, voted("1|0|0", t1)},
         0, 0, 1},
        {"named answers of another vote of the item",
         {item, man, voted("1|0|0", t1), answer("1", t1)},
         {item, man, voted("0|1|0", t2), answer("2", t2)},
         1, 0, 1},
        // Each answer belongs to its vote: one that looks like a row of another vote is no row of this one.
        {"named answers of another vote, some alike row by row",
         {item, man, man2, voted("2|0|0", t1), answer("1", t1), answer2("1", t1)},
         {item, man, man2, voted("1|1|0", t2), answer("1", t1), answer2("2", t2)},
         1, 0, 2},
        {"named answers of the same vote, some missing",
         {item, man, man2, voted("2|0|0", t1), answer("1", t1), answer2("1", t1)},
         {item, man, man2, voted("2|0|0", t1), answer("1", t1)},
         0, 0, 1},
        {"everything held is there too",
         {item, man, voted("1|0|0", t1), answer("1", t1), signedIn(t1)},
         {item, man, voted("1|0|0", t1), answer("1", t1), signedIn(t1),
          QStringLiteral("Insert Into T_YA(ya_id, ya_no, ya_name) Values(2, 2, '新议案')")},
         0, 0, 0},
    };
    QTemporaryDir dir;
    const QDateTime when(QDate(2020, 1, 1), QTime(8, 0));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString held = MeetingCopy(dir.filePath(QStringLiteral("held.QMF")), c.held, when);
        const QString incoming = MeetingCopy(dir.filePath(QStringLiteral("incoming.QMF")), c.incoming, when);
        const HeldOnlyHere h = MeetFileHeldOnlyHere(held, incoming);
        EXPECT_FALSE(h.unreadable);
        EXPECT_EQ(h.results, c.results);
        // Which item it is, by its number in the held file.
        EXPECT_EQ(h.resultItems, c.results ? QList<int>{1} : QList<int>{});
        EXPECT_EQ(h.signIns, c.signIns);
        EXPECT_EQ(h.answers, c.answers);
        EXPECT_EQ(h.any(), c.results + c.signIns + c.answers > 0);
        // Reading the incoming file leaves it as it came: the same-file test depends on its time.
        EXPECT_EQ(QFileInfo(incoming).lastModified(), when);
    }
    // A file that cannot be read may hold anything: it counts as holding more.
    ASSERT_TRUE(WriteBytes(dir.filePath(QStringLiteral("broken.QMF")), "not a database"));
    const HeldOnlyHere broken =
        MeetFileHeldOnlyHere(dir.filePath(QStringLiteral("broken.QMF")), dir.filePath(QStringLiteral("incoming.QMF")));
    EXPECT_TRUE(broken.unreadable);
    EXPECT_TRUE(broken.any());
}

TEST_F(BackupReceiveTest, ProjectionItemsNameTheBackupsOwnCopyWhateverTheOrder)
{
    PeerIsBackupMachine();
    ConnectMain(false);
    frmSDK* h = frmSDK::instance();
    QSignalSpy replies(h->sckBackupClient(), &SocketClient::ReceiveCmd);
    QTemporaryDir src;
    // The main machine's pictures lie outside its projection folder, so it stores them by their full path.
    QDir().mkpath(src.filePath("pics"));
    const QString slide = src.filePath("pics/slide.png");
    const QString back = src.filePath("pics/back.png");
    QImage(8, 8, QImage::Format_RGB32).save(slide);
    QImage(8, 8, QImage::Format_RGB32).save(back);
    const QStringList rows{
        QStringLiteral(
            "Insert Into T_TY(ty_no, ty_name, ty_Type, ty_play, ty_path) Values(1, '图', 1, 1, '%1')")
            .arg(slide),
        QStringLiteral("Insert Into T_TY(ty_no, ty_name, ty_Type, ty_play, ty_path) Values(2, '文', 0, 1, "
                       "'15360,11520,%1')")
            .arg(back),
    };
    const QString mains = MeetingCopy(src.filePath(QStringLiteral("投影会议.QMF")), rows,
                                      QDateTime(QDate(2020, 1, 1), QTime(8, 0)));
    auto send = [&](const QString& file, const QString& param, int state) {
        replies.clear();
        h->BackupClientSendFile(file, param);
        EXPECT_TRUE(WaitUntil([&] { return replies.size() == 1; }));
        EXPECT_EQ(replies.value(0).value(2).toInt(), state) << file.toStdString();
    };
    const QStringList own{QStringLiteral("slide.png"), QStringLiteral("15360,11520,back.png")};

    // The meeting first, then its pictures: each names the copy here, relative to the projection folder.
    send(mains, "1", FileStateStored);
    ASSERT_EQ(sPath, gSysPath.MeetFile + QStringLiteral("投影会议.QMF"));
    EXPECT_EQ(ShowPaths(), (QStringList{slide, QStringLiteral("15360,11520,") + back}));
    send(slide, "5|1", FileStateStored);
    send(back, "5|2", FileStateStored);
    EXPECT_TRUE(QFileInfo(gSysPath.ShowFile + "slide.png").isFile());
    EXPECT_EQ(ShowPaths(), own);

    // The meeting pushed again after its pictures: it comes with the main machine's paths,
    // and the copies already here take their place at once.
    {
        QFile f(mains);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.setFileTime(QDateTime(QDate(2020, 2, 1), QTime(8, 0)), QFileDevice::FileModificationTime);
    }
    send(mains, "1", FileStateStored);
    EXPECT_EQ(ShowPaths(), own);
    // The pictures are already present: the answer leaves the paths on the copies.
    send(slide, "5|1", FileStateSame);
    EXPECT_EQ(ShowPaths(), own);

    // A path that points elsewhere (an older copy of the meeting) is mended by the "already present" answer.
    ASSERT_EQ(gAdoConn->execute("Update T_TY Set ty_path=? Where ty_no=1", {slide}), 1);
    ASSERT_EQ(gAdoConn->execute("Update T_TY Set ty_path=? Where ty_no=2", {QStringLiteral("1,2,") + back}),
              1);
    send(slide, "5|1", FileStateSame);
    send(back, "5|2", FileStateSame);
    EXPECT_EQ(ShowPaths(), (QStringList{QStringLiteral("slide.png"), QStringLiteral("1,2,back.png")}));
}

} // namespace
} // namespace vt::test
