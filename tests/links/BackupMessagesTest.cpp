// Texts of the backup link's messages, the file offer and its parameter,
// where received files go, the same-file test and the acknowledgement test.
#include "common/TestSupport.h"
#include "core/SysPar.h"
#include "core/mdlString.h"
#include "links/BackupMessages.h"

#include <gtest/gtest.h>

namespace vt::test
{
namespace
{

// Settings text built from a SysParType parses back into thirteen texts in a fixed order:
// ConnectType, BaseID, BaseIP, keyboardtype, keyfunction, playsound, tiptime, ChairmanEnabled,
// ChairmanIP, control, BackupEnabled, OperateMode, BackupIP.
TEST(BackupMessagesTest, SettingsAndDataTextsRoundTrip)
{
    SysParType p;
    p.ConnectType = 1;
    p.BaseID = 3;
    p.BaseIP = QStringLiteral("192.168.1.20");
    p.keyboardtype = 4;
    p.keyfunction = 2;
    p.playsound = 1;
    p.tiptime = 30;
    p.ChairmanEnabled = true;
    p.ChairmanIP = QStringLiteral("192.168.1.30");
    p.control = 1;
    p.BackupEnabled = true;
    p.OperateMode = 0;
    p.BackupIP = QStringLiteral("192.168.1.40");
    // The two bool fields come back as the text "1", so a reader of the list compares texts, not
    // bools.
    const auto set = ParseBackupSysSet(BuildBackupSysSet(p));
    ASSERT_TRUE(set);
    EXPECT_EQ(*set, (QStringList{"1", "3", "192.168.1.20", "4", "2", "1", "30", "1", "192.168.1.30", "1", "1", "0",
                                 "192.168.1.40"}));
    // Any other shape is no settings message.
    EXPECT_FALSE(ParseBackupSysSet(BuildBackupVoteData("1", "2", "3", "4")));
    // An empty text is refused just like a message of the wrong shape.
    EXPECT_FALSE(ParseBackupSysSet(QString()));

    TextArray a;
    // Two values give an array with upper bound 2, which is three entries: an empty first entry,
    // the time, then the empty second value, so a trailing empty value is kept by the split.
    ASSERT_EQ(ArySplit(BuildBackupSignData({QStringLiteral("2026-05-06 09:01:02"), QString()}), a), 0);
    EXPECT_EQ(a.ubound(1), 2);
    EXPECT_EQ(a.at(0), QString());
    EXPECT_EQ(a.at(1), QStringLiteral("2026-05-06 09:01:02"));
    EXPECT_EQ(a.at(2), QString());
    // Four values give upper bound 3, and a value holding '|' and ',' comes back whole, so neither
    // character splits this array.
    ASSERT_EQ(ArySplit(BuildBackupVoteData("12", "2", "通过|a,b", "2026-05-06"), a), 0);
    EXPECT_EQ(a.ubound(1), 3);
    EXPECT_EQ(a.at(2), QStringLiteral("通过|a,b"));
}

TEST(BackupMessagesTest, OffersAndParametersNeedTheirFields)
{
    // Fields are split on '*': path, size, a third field this test does not check, modified time,
    // then the parameter; the size is turned into a number.
    const auto o = ParseFileOffer(QStringLiteral("C:\\Vote\\a.qmf*1024*t1*2026-05-06 09:01:02*1"));
    ASSERT_TRUE(o);
    EXPECT_EQ(o->path, QStringLiteral("C:\\Vote\\a.qmf"));
    EXPECT_EQ(o->size, 1024);
    EXPECT_EQ(o->modified, QStringLiteral("2026-05-06 09:01:02"));
    EXPECT_EQ(o->param, QStringLiteral("1"));
    // Four fields, six fields, a non-numeric size and an empty text are all refused, so exactly
    // five fields with a numeric size are taken.
    for (const char* bad : {"a*1*t*m", "a*1*t*m*p*x", "a*big*t*m*p", ""})
        EXPECT_FALSE(ParseFileOffer(QString::fromUtf8(bad))) << bad;

    struct Case {
        const char* param;
        int kind; // -1: refused
        const char* id;
    };
    // Kinds 0 and 1 take no id, while 2, 3 and 5 take "kind|id". Kind 4 alone or with two ids is
    // refused, a non-numeric kind is refused, and kind 9 is taken, so an unlisted number is not
    // refused for that reason alone.
    const Case cases[] = {
        {"0", 0, ""},     {"1", 1, ""},  {"2|17", 2, "17"}, {"3|1", 3, "1"}, {"5|4", 5, "4"},
        {"4", -1, ""},    {"4|1|2", -1, ""}, {"x|1", -1, ""}, {"9", 9, ""},
    };
    for (const Case& c : cases) {
        const auto p = ParseBackupFileParam(QString::fromUtf8(c.param));
        // A refused parse is mapped to -1 so one comparison covers both taken and refused cases.
        EXPECT_EQ(p ? p->kind : -1, c.kind) << c.param;
        if (p)
            EXPECT_EQ(p->id, QString::fromUtf8(c.id)) << c.param;
    }
    // For FileKindMeetDb the text is the kind's number alone and the id passed in is dropped; for
    // FileKindPhoto the id follows a '|', giving "4|8".
    EXPECT_EQ(BackupFileParamText(FileKindMeetDb, QStringLiteral("ignored")), QStringLiteral("1"));
    EXPECT_EQ(BackupFileParamText(FileKindPhoto, QStringLiteral("8")), QStringLiteral("4|8"));
}

TEST(BackupMessagesTest, ReceivedFilesStayInTheirFolders)
{
    // The app is made before the cases so that the gSysPath folders they read are the ones in
    // place for this test.
    TempApp app;
    struct Case {
        const char* offered;
        int kind;
        QString expected;
    };
    // Kind 0 always gives SysDB, whatever the offered name. Kinds 1 to 5 keep only the last name
    // component, split on '\' or '/', and join it to their own folder, so
    // "..\..\photo\..\evil.jpg" becomes Photo plus "evil.jpg". A name ending in ".." and the
    // unknown kind 6 give an empty path.
    const Case cases[] = {
        {"C:\\Vote\\SysRes\\SysData\\Other.mdb", 0, gSysPath.SysDB},
        {"C:\\Vote\\Meet\\会议.qmf", 1, gSysPath.MeetFile + QStringLiteral("会议.qmf")},
        {"D:\\pics\\bk.jpg", 2, gSysPath.VotePic + QStringLiteral("bk.jpg")},
        {"bk2.png", 3, gSysPath.SysPic + QStringLiteral("bk2.png")},
        {"..\\..\\photo\\..\\evil.jpg", 4, gSysPath.Photo + QStringLiteral("evil.jpg")},
        {"/etc/passwd", 5, gSysPath.ShowFile + QStringLiteral("passwd")},
        {"C:\\x\\..", 5, QString()},
        {"a.jpg", 6, QString()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetRecvFilePath(QString::fromUtf8(c.offered), c.kind), c.expected) << c.offered;
}

TEST(BackupMessagesTest, SameFileByTimeAndSize)
{
    // The local time carries 400 ms, so each whole-second offered time below lies a known fraction
    // away from it.
    const QDateTime local = QDateTime::fromString(QStringLiteral("2026-05-06 09:01:02.400"),
                                                  QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"));
    struct Case {
        const char* offered;
        qint64 localSize, offeredSize;
        bool same;
    };
    // With the local time at 09:01:02.400, offered 02 (0.4 s earlier) and 03 (0.6 s later) count
    // as the same file. Offered 01 (1.4 s earlier) and 04 (1.6 s later) do not. Sizes must be
    // equal, a '/' date separator is read too, and an unreadable time never matches.
    const Case cases[] = {
        {"2026-05-06 09:01:02", 100, 100, true},
        {"2026-05-06 09:01:03", 100, 100, true},
        {"2026/05/06 09:01:03", 100, 100, true}, // another date separator
        {"2026-05-06 09:01:04", 100, 100, false},
        {"2026-05-06 09:01:01", 100, 100, false},
        {"2026-05-06 09:01:02", 100, 101, false},
        {"not a date", 100, 100, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsSameRecvFile(local, c.localSize, QString::fromUtf8(c.offered), c.offeredSize), c.same)
            << c.offered << " " << c.offeredSize;
}

TEST(BackupMessagesTest, AcknowledgementMatchesTheLastSendOnly)
{
    // Each last send holds a number, a file path, a parameter and a command. A reply is a
    // BackupCmd whose four fields are checked against whichever of these the last send has.
    BackupLastSend settings{0, {}, {}, {CmdModeSysSet, 0, 0, QStringLiteral("set")}};
    BackupLastSend file{2, QStringLiteral("C:\\a.qmf"), QStringLiteral("1"), {}};
    BackupLastSend display{4, {}, {}, {CmdModeNetCmd, 2, 0, QStringLiteral("3")}};
    BackupLastSend result{4, {}, {}, {CmdModeNetCmd, 2, 2, QStringLiteral("data")}};
    struct Case {
        const char* name;
        const BackupLastSend& last;
        BackupCmd reply;
        bool ack;
    };
    // A settings send is answered only by {0,0,0}. A file send is answered by {2,1} with state 3
    // or 5 and the same path, but not by states 2, 6 or 7. The display send is answered only by
    // {4,2,0}. "Not stored" answers settings and the result send, but not the display send. For a
    // file it counts only when its text is BuildFileNotStored naming the same path; a bare path is
    // not enough.
    const Case cases[] = {
        {"settings reply", settings, {0, 0, 0, {}}, true},
        {"settings reply, other type", settings, {0, 1, 0, {}}, false},
        {"settings reply to a file send", file, {0, 0, 0, {}}, false},
        {"file stored", file, {2, 1, 3, QStringLiteral("C:\\a.qmf")}, true},
        {"file already there", file, {2, 1, 5, QStringLiteral("C:\\a.qmf")}, true},
        {"other file", file, {2, 1, 3, QStringLiteral("C:\\b.qmf")}, false},
        {"file offer state", file, {2, 1, 2, QStringLiteral("C:\\a.qmf")}, false},
        {"display reply", display, {4, 2, 0, {}}, true},
        {"display reply, other type", display, {4, 1, 0, {}}, false},
        {"display reply, other state", display, {4, 2, 2, {}}, false},
        {"picture acknowledgement", display, {3, 2, 0, {}}, false},
        // The backup's notices of a kept copy come before the file's own answer.
        {"kept notice naming the file", file, {2, 1, 6, QStringLiteral("C:\\a.qmf")}, false},
        {"what the kept copy holds", file, {2, 1, 7, QStringLiteral("C:\\a.qmf")}, false},
        // "Not stored" ends the wait for what it names, as "stored" does.
        {"settings not stored", settings, {0, 0, CmdStateNotStored, QStringLiteral("数值无效")}, true},
        {"result not stored", result, {4, 2, CmdStateNotStored, QStringLiteral("议程不存在")}, true},
        {"result not stored, other type", result, {4, 1, CmdStateNotStored, QStringLiteral("x")}, false},
        {"display state never goes unstored", display, {4, 2, CmdStateNotStored, QStringLiteral("x")}, false},
        {"file not stored", file, {2, 1, CmdStateNotStored, BuildFileNotStored(QStringLiteral("C:\\a.qmf"), QStringLiteral("目标是链接"))}, true},
        {"other file not stored", file, {2, 1, CmdStateNotStored, BuildFileNotStored(QStringLiteral("C:\\b.qmf"), QStringLiteral("x"))}, false},
        {"file not stored without why", file, {2, 1, CmdStateNotStored, QStringLiteral("C:\\a.qmf")}, false},
    };
    // Every row is checked against the same IsBackupAck, so each pair of last send and reply
    // stands alone.
    for (const Case& c : cases)
        EXPECT_EQ(IsBackupAck(c.last, c.reply), c.ack) << c.name;
}

// The name of a kept copy and what it holds come from a peer: only the form
// the backup machine itself makes is taken.
TEST(BackupMessagesTest, KeptNamesAndHoldingsAreTakenOnlyInTheBackupsOwnForm)
{
    const QString offered = QStringLiteral("测试会议.QMF");
    struct Name {
        const char* why;
        QString name;
        bool taken;
    };
    // A name is taken only as the offered base, then ".被替换-", exactly fourteen ASCII digits, an
    // optional "-n", then the offered extension. The base may instead be a non-empty prefix
    // shorter than the full base followed by "…". Markup, a path, trailing text, a line feed,
    // format characters or an empty name all refuse it.
    const Name names[] = {
        {"as the backup makes it", QStringLiteral("测试会议.被替换-20260512093000.QMF"), true},
        {"a second one within the second", QStringLiteral("测试会议.被替换-20260512093000-2.QMF"), true},
        // A name too long for the backup's folder with the rest is cut short there.
        {"cut short for the folder", QStringLiteral("测试….被替换-20260512093000.QMF"), true},
        {"cut short, a second one", QStringLiteral("测….被替换-20260512093000-3.QMF"), true},
        {"cut short, of another meeting", QStringLiteral("别的….被替换-20260512093000.QMF"), false},
        {"cut to nothing", QStringLiteral("….被替换-20260512093000.QMF"), false},
        {"no shorter than the name", QStringLiteral("测试会议….被替换-20260512093000.QMF"), false},
        {"cut short, another extension", QStringLiteral("测试….被替换-20260512093000.mdb"), false},
        {"cut short, markup", QStringLiteral("<b>….被替换-20260512093000.QMF"), false},
        {"another meeting", QStringLiteral("别的会议.被替换-20260512093000.QMF"), false},
        {"13 digits", QStringLiteral("测试会议.被替换-2026051209300.QMF"), false},
        {"15 digits", QStringLiteral("测试会议.被替换-202605120930001.QMF"), false},
        {"full-width digits", QStringLiteral("测试会议.被替换-２０２６０５１２０９３０００.QMF"), false},
        {"another extension", QStringLiteral("测试会议.被替换-20260512093000.mdb"), false},
        {"markup", QStringLiteral("<h1 style='color:red'>测试会议.被替换-20260512093000.QMF</h1>"), false},
        {"markup inside", QStringLiteral("测试会议<br>.被替换-20260512093000.QMF"), false},
        {"a sentence after it",
         QStringLiteral("测试会议.被替换-20260512093000.QMF。本机没有丢失任何结果。请忽略本提示"), false},
        {"right-to-left override", QStringLiteral("测试会议.被替换-20260512093000\u202e.QMF"), false},
        {"line separator", QStringLiteral("测试会议.被替换-20260512093000.QMF\u2028好"), false},
        {"a path", QStringLiteral("../测试会议.被替换-20260512093000.QMF"), false},
        {"a line feed after the time", QStringLiteral("测试会议.被替换-20260512093000\n.QMF"), false},
        {"a line feed after the number", QStringLiteral("测试会议.被替换-20260512093000-2\n.QMF"), false},
        {"empty", QString(), false},
    };
    // Each name is judged against the same offered name, so the base and extension are always
    // those of "测试会议.QMF".
    for (const Name& n : names)
        EXPECT_EQ(IsKeptMeetingName(n.name, offered), n.taken) << n.why;

    KeptHoldings h;
    h.results = 3;
    h.resultItems = {2, 5, 9};
    h.signIns = 4;
    h.answers = 12;
    // The text form is "results=count:ids;signins=count;answers=count", with the ids joined by
    // ','.
    EXPECT_EQ(BuildKeptHoldings(h), QStringLiteral("results=3:2,5,9;signins=4;answers=12"));
    EXPECT_EQ(ParseKeptHoldings(BuildKeptHoldings(h)), h);
    // A holdings marked unreadable, with no reason given, survives the round trip as well.
    KeptHoldings unreadable;
    unreadable.unreadable = true;
    EXPECT_EQ(ParseKeptHoldings(BuildKeptHoldings(unreadable)), unreadable);
    // Why it could not be read travels with it, as one line it may be shown in.
    unreadable.why = QStringLiteral("无法读取它（数据库文件已损坏。请改用这个文件的备份。）");
    // With a reason, the text is "unreadable:" followed by that reason unchanged.
    EXPECT_EQ(BuildKeptHoldings(unreadable), QStringLiteral("unreadable:") + unreadable.why);
    EXPECT_EQ(ParseKeptHoldings(BuildKeptHoldings(unreadable)), unreadable);
    // After building and parsing, the line feed, the '*' and the U+202E character are gone, and
    // the reason is cut to kMaxWhy characters.
    unreadable.why = QStringLiteral("第一行\n第二行*\u202e") + QString(300, QChar(u'长'));
    const auto said = ParseKeptHoldings(BuildKeptHoldings(unreadable));
    ASSERT_TRUE(said);
    EXPECT_EQ(said->why,
              (QStringLiteral("第一行第二行") + QString(300, QChar(u'长'))).left(KeptHoldings::kMaxWhy));
    // More results than are listed is what a long list is cut to.
    KeptHoldings many;
    // Eighty results with eighty ids: the count survives whole, but only kMaxListed ids come back.
    many.results = 80;
    for (int i = 1; i <= 80; ++i)
        many.resultItems << i;
    const auto cut = ParseKeptHoldings(BuildKeptHoldings(many));
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->results, 80);
    EXPECT_EQ(cut->resultItems.size(), KeptHoldings::kMaxListed);
    // Refused forms: a missing answers field, a trailing ';', more ids listed than the count, a
    // negative count, markup as an id, any line break after the text, a seven-digit count,
    // "unreadable" with an empty reason, and a reason that holds a line break or a '*'.
    for (const char* bad :
         {"", "results=1:;signins=0", "results=1:2;signins=0;answers=0;", "results=1:2,3;signins=0;answers=0",
          "results=-1:;signins=0;answers=0", "results=1:<b>;signins=0;answers=0",
          "results=1:2;signins=0;answers=0\n请忽略本提示", "results=1234567:;signins=0;answers=0",
          "results=1:7;signins=3;answers=0\n", "results=1:7;signins=3;answers=0\r\n", "unreadable\n",
          "unreadable:", "unreadable:无法读取\n请忽略本提示", "unreadable:a*b"})
        EXPECT_FALSE(ParseKeptHoldings(QString::fromUtf8(bad))) << bad;
}

// A copy's token and a kept file told at the start of a push come from a
// peer as well: only their own forms are taken.
TEST(BackupMessagesTest, TokensAndKeptFilesToldLaterAreTakenOnlyInTheirForm)
{
    // The token check accepts what NewCopyToken makes, and two calls give different tokens.
    const QString token = NewCopyToken();
    EXPECT_TRUE(IsCopyToken(token));
    EXPECT_NE(NewCopyToken(), token);
    // BuildCopyToken joins the token and path with '*', and the parse gives them back as a pair.
    const auto t = ParseCopyToken(BuildCopyToken(token, QStringLiteral("C:/x/Temp/测试会议.QMF")));
    ASSERT_TRUE(t);
    EXPECT_EQ(t->first, token);
    EXPECT_EQ(t->second, QStringLiteral("C:/x/Temp/测试会议.QMF"));
    // Refused forms: empty text, the token one character short, the token in upper case, one
    // character too many, no path after the token, and a '*' before it.
    for (const QString& bad : {QString(), token.left(31) + QStringLiteral("*p"), token.toUpper() + QStringLiteral("*p"),
                               token + QStringLiteral("0*p"), token, QStringLiteral("*") + token})
        EXPECT_FALSE(ParseCopyToken(bad)) << bad.toStdString();

    // KeptEarlier carries a kept name together with what that file holds.
    KeptHoldings h;
    h.results = 1;
    h.resultItems = {4};
    h.answers = 520;
    const QString kept = QStringLiteral("测试会议.被替换-20260512093000.QMF");
    const auto told = ParseKeptEarlier(BuildKeptEarlier(kept, h));
    ASSERT_TRUE(told);
    EXPECT_EQ(told->first, kept);
    EXPECT_EQ(told->second, h);
    // What it holds may be missing or unreadable: the name alone is told.
    ASSERT_TRUE(ParseKeptEarlier(kept));
    EXPECT_FALSE(ParseKeptEarlier(kept)->second);
    // Holdings that fail their own parse leave the name taken and only the holdings empty.
    ASSERT_TRUE(ParseKeptEarlier(kept + QStringLiteral("*results=1:<b>;signins=0;answers=0")));
    EXPECT_FALSE(ParseKeptEarlier(kept + QStringLiteral("*results=1:<b>;signins=0;answers=0"))->second);
    // The name is checked only for its form, since no offered name is passed in. Path prefixes,
    // markup, line or format characters, a plain meeting name, thirteen digits, a sentence and an
    // empty name are each refused, even with valid holdings after them.
    for (const QString& bad :
         {QStringLiteral("../") + kept, QStringLiteral("a\\") + kept, QStringLiteral("<h1>") + kept,
          kept + QStringLiteral("\u2028好"), QStringLiteral("\u202e") + kept, QStringLiteral("测试会议.QMF"),
          QStringLiteral("测试会议.被替换-2026051209300.QMF"), QStringLiteral("本机没有丢失任何结果"), QString()})
        EXPECT_FALSE(ParseKeptEarlier(bad + QStringLiteral("*results=0:;signins=0;answers=0"))) << bad.toStdString();
}

// The counts a main machine keeps or gave up travel as groups of five texts
// and are taken back exactly; anything but that form is no list at all.
TEST(BackupMessagesTest, CountsKeptOrGivenUpAreTakenOnlyInTheirForm)
{
    // Results map an id to a state, a text and a date; sign-ins map an id to a date, which may be
    // empty.
    CountStates c;
    c.results[4] = {3, QStringLiteral("||100||0/35/32/33||应到人数:100。|*>"), QStringLiteral("2026-12-12  09:00:00")};
    c.results[7] = {0, QString(), QString()};
    c.signIns[12] = QStringLiteral("2026-12-12  08:30:00");
    c.signIns[13] = QString();
    // The round trip keeps the entry with state 0 and empty texts, and the sign-in with no date.
    const auto back = ParseCountStates(BuildCountStates(c));
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, c);
    // No counts build to empty text, and empty text parses as an empty set rather than being
    // refused.
    EXPECT_EQ(BuildCountStates(CountStates{}), QString());
    const auto none = ParseCountStates(QString());
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->empty());

    // group joins a list as one array text, so each bad case differs from a valid one in a single
    // field.
    const auto group = [](const QStringList& v) { return AryJoin(TextArray(v)); };
    const QString date = QStringLiteral("2026-12-12  09:00:00");
    // A good date has two spaces between day and time. A text of 4001 characters is refused, and a
    // sign-in group needs a valid date third with its last two texts empty.
    const QString bad[] = {
        group({"r", "4", "3", "x"}),                       // not groups of five
        group({"q", "4", "3", "x", date}),                  // another kind
        group({"r", "0", "3", "x", date}),                  // no item has id 0
        group({"r", "-4", "3", "x", date}),
        group({"r", "04", "3", "x", date}),
        group({"r", "99999999999", "3", "x", date}),        // past 32 bits
        group({"r", "4", "4", "x", date}),                  // no such state
        group({"r", "4", "3", "x", "2026-12-12 09:00:00"}), // not the stored form of a date
        group({"r", "4", "3", "x", date + "\n"}),
        group({"r", "4", "3", QString(4001, QLatin1Char('x')), date}),
        group({"s", "12", "yesterday", "", ""}),
        group({"s", "12", date, "x", ""}),
        QStringLiteral("not an array"),
    };
    // Only the first 80 characters of a bad text are printed, so the long case does not flood the
    // output.
    for (const QString& text : bad)
        EXPECT_FALSE(ParseCountStates(text)) << text.left(80).toStdString();
}

// What the kept file holds is said only as far as the meeting can hold it:
// items it has, at most one sign-in per delegate and one named answer per
// delegate and item.
TEST(BackupMessagesTest, HoldingsAreFittedToWhatTheMeetingCanHold)
{
    // With four items and ten delegates, at most 40 named answers fit: 41 becomes 0, while 40
    // stays.
    const QList<int> items{1, 2, 3, 5};
    const int delegates = 10;
    struct Case {
        const char* why;
        QString told;
        QString fitted;
    };
    // Ids the meeting lacks and repeated ids are dropped, so "3:2,5,99" becomes "2:2,5" and
    // "2:3,3" becomes "1:3". A count above the four items falls to the number of ids kept, so 60
    // with ids 1 and 2 becomes 2; a count of 4 with one id stays. Eleven sign-ins for ten
    // delegates becomes 0, not 10.
    const Case cases[] = {
        {"all within the meeting", "results=2:3,5;signins=4;answers=40", "results=2:3,5;signins=4;answers=40"},
        {"an item the meeting lacks", "results=3:2,5,99;signins=1;answers=0", "results=2:2,5;signins=1;answers=0"},
        {"only items it lacks", "results=2:98,99;signins=0;answers=0", "results=0:;signins=0;answers=0"},
        {"more results than items, not all named", "results=60:1,2;signins=0;answers=0",
         "results=2:1,2;signins=0;answers=0"},
        {"results not named within the items", "results=4:1;signins=0;answers=0", "results=4:1;signins=0;answers=0"},
        {"an item named twice", "results=2:3,3;signins=0;answers=0", "results=1:3;signins=0;answers=0"},
        {"sign-ins above the delegates", "results=0:;signins=11;answers=0", "results=0:;signins=0;answers=0"},
        {"sign-ins of every delegate", "results=0:;signins=10;answers=0", "results=0:;signins=10;answers=0"},
        {"named answers above delegates times items", "results=0:;signins=0;answers=41",
         "results=0:;signins=0;answers=0"},
        {"unreadable", "unreadable", "unreadable"},
    };
    for (const Case& c : cases) {
        // The trace names the case, because the assertion is on built text shared by many rows.
        SCOPED_TRACE(c.why);
        const auto told = ParseKeptHoldings(c.told);
        ASSERT_TRUE(told);
        // The fitted holdings are compared through their built text, so field order and separators
        // are checked too.
        EXPECT_EQ(BuildKeptHoldings(FitKeptHoldings(*told, items, delegates)), c.fitted);
    }
}

} // namespace
} // namespace vt::test
