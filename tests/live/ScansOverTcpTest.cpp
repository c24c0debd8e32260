// Items run from the live console while every answer comes from
// vantrelle-basesim running as its own process over the program's real TCP
// base link: the keypads offer what the running item has, and every press of
// them counts.
#include "LiveFixture.h"

#include "core/IniFile.h"
#include "data/mdlFlashTable.h"
#include "links/BaseSimProcess.h"
#include "links/net/BaseLinkSettings.h"
#include "links/sdk/SdkObjects.h"
#include "live/FlowScanDisplay.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <iostream>
#include <sys/ioctl.h>

namespace vt::test {
namespace {

class ScansOverTcpTest : public LiveFixture {
protected:
    void SetUp() override
    {
        LiveFixture::SetUp();
        ASSERT_TRUE(base.start(DefaultBaseKeyFile(gSysPath.AppPath), "scans-over-tcp-secret-0123456789",
                               {"--keys", "300", "--step-ms", "0", "--portray", gSysPath.PortrayIni}));
        gSysPar.ConnectType = 1;
        gSysPar.BaseIP = QStringLiteral("127.0.0.1");
        ASSERT_TRUE(IniFile::write(gSysPath.VoteIni, QStringLiteral("Connect"), QStringLiteral("BasePort"),
                                   QString::number(base.port())));
    }
    void TearDown() override
    {
        if (frmFlowScan::exists())
            delete frmFlowScan::instance();
        frmSDK::Unload();
        base.kill();
        LiveFixture::TearDown();
    }
    // The console on item n, the device host online over TCP.
    frmFlowScan* Console(int n)
    {
        gCurFlowIdx = int16_t(n);
        frmFlowScan* f = LiveFixture::Console(false);
        EXPECT_TRUE(WaitUntil([] { return gBaseState == 1; }, BaseSimProcess::kLongWaitMs));
        f->PreviewFlow(int16_t(n), false);
        EXPECT_EQ(gCurFlowIdx, n);
        return f;
    }
    // The console in sign-in mode, the device host online over TCP.
    frmFlowScan* SignConsole()
    {
        frmFlowScan* f = LiveFixture::Console(true);
        EXPECT_TRUE(WaitUntil([] { return gBaseState == 1; }, BaseSimProcess::kLongWaitMs));
        return f;
    }
    // Takes the base off line (0) or back (1) and waits until the console shows it.
    void Online(int on)
    {
        ASSERT_EQ(base.say("online " + QByteArray::number(on)), QStringLiteral("ok"));
        ASSERT_TRUE(WaitUntil([on] { return gBaseState == on; }, BaseSimProcess::kLongWaitMs));
    }
    // The scan the base runs, as its status line tells ("none" for none).
    QString BaseScan()
    {
        base.write("status");
        return base.waitLine(QStringLiteral("base .* online \\d opened \\d scan (\\w+)")).captured(1);
    }
    static QColor CountColour(frmFlowScan* f) { return f->labRevKey()->palette().color(QPalette::Window); }
    static int Pressed()
    {
        int n = 0;
        for (int i = 1; i <= giKeyCount; ++i)
            n += gtKey[size_t(i)].bPressed ? 1 : 0;
        return n;
    }
    bool PressedReach(int n)
    {
        return WaitUntil([n] { return Pressed() >= n; }, BaseSimProcess::kLongWaitMs);
    }
    // The eight fields of the stored result.
    QStringList StoredResult(int32_t id) const
    {
        QStringList fields;
        SplitEsc(fields, YaRow(id).value(1), QLatin1Char('|'));
        return fields;
    }

    // The keypads that have answered, as the stored result of the item counts them.
    int StoredPressed(int32_t id) const { return StoredResult(id).value(3).toInt(); }
    // The base link's socket, and the bytes the system holds on it unread.
    static QTcpSocket* BaseSocket() { return frmSDK::instance()->baseConnection()->findChild<QTcpSocket*>(); }
    static qint64 Unread(QTcpSocket* s)
    {
        int n = 0;
        return s && ::ioctl(int(s->socketDescriptor()), FIONREAD, &n) == 0 ? n : -1;
    }
    // Waits for a condition without running the event loop, so that nothing
    // that arrives meanwhile is taken in.
    template <typename Pred> static bool HeldUntil(Pred pred)
    {
        QElapsedTimer waited;
        waited.start();
        while (!pred()) {
            if (waited.hasExpired(BaseSimProcess::kLongWaitMs))
                return false;
            QThread::usleep(200);
        }
        return true;
    }
    // The late answers the log has told of, in its lines so far.
    static int LateLogged()
    {
        static const QRegularExpression re(QStringLiteral("按键扫描停止后又收到 (\\d+) 个按键"));
        int n = 0;
        for (auto it = re.globalMatch(LogText()); it.hasNext();)
            n += it.next().captured(1).toInt();
        return n;
    }

    BaseSimProcess base;
};

// Answers whose events have reached this machine, but that no notifier has
// handed on yet, when the vote is stopped: the stop takes them and counts them.
TEST_F(ScansOverTcpTest, AnswersThatReachedThisMachineBeforeTheStopCount)
{
    Hall(9);
    const int32_t id = Item(QStringLiteral("记名表决"), 0, VoteParText(), 1, 0, 1);
    frmFlowScan* f = Console(1);
    ASSERT_TRUE(WaitUntil([] { return frmSDK::instance()->baseConnection()->LinkUp(); },
                          BaseSimProcess::kLongWaitMs));
    f->cmdScan_Click(1);
    ASSERT_TRUE(base.waitLine(QStringLiteral("scan vote started")).hasMatch());
    ASSERT_EQ(base.say("press 1 1"), QStringLiteral("ok"));
    ASSERT_TRUE(PressedReach(1));
    QTcpSocket* sock = BaseSocket();
    ASSERT_TRUE(sock);
    // One answer's event as it waits unread, then four more of the same size.
    ASSERT_EQ(base.sayHeld("press 2 1"), QStringLiteral("ok"));
    ASSERT_TRUE(HeldUntil([&] { return Unread(sock) > 0; }));
    const qint64 one = Unread(sock);
    for (int k = 3; k <= 6; ++k)
        ASSERT_EQ(base.sayHeld("press " + QByteArray::number(k) + " 1"), QStringLiteral("ok")) << k;
    ASSERT_TRUE(HeldUntil([&] { return Unread(sock) == 5 * one; })) << Unread(sock) << " bytes, " << one << " each";
    ASSERT_EQ(Pressed(), 1);

    f->cmdScan_Click(0);
    EXPECT_EQ(gVoteResult.iPressed, 6);
    EXPECT_EQ(StoredPressed(id), 6);
    EXPECT_EQ(AjRows(id), (QStringList{"1:|1", "2:|1", "3:|1", "4:|1", "5:|1", "6:|1", "7:|", "8:|", "9:|"}));
    EXPECT_EQ(frmSDK::instance()->latePressesPending(), 0);
    EXPECT_EQ(LateLogged(), 0);
}

// Sign-in presses that reach this machine while the stop is under way, after
// its first step has taken all it may (a stream that does not pause: each
// press handed on lets the next one come), are handed on by the base's stop
// itself: the sign-in still counts them, as the vote stop counts its answers.
TEST_F(ScansOverTcpTest, SignInPressesHandedOnByTheStopItselfCount)
{
    constexpr int kKeypads = 80;
    Hall(kKeypads);
    LoadVoteMan();
    frmFlowScan* f = SignConsole();
    ASSERT_TRUE(WaitUntil([] { return frmSDK::instance()->baseConnection()->LinkUp(); },
                          BaseSimProcess::kLongWaitMs));
    f->cmdScan_Click(1);
    ASSERT_TRUE(gbKeyScanning);
    ASSERT_TRUE(base.waitLine(QStringLiteral("scan signin started")).hasMatch());
    ASSERT_EQ(base.say("press 1 1"), QStringLiteral("ok"));
    ASSERT_TRUE(WaitUntil([] { return GetReadyKeyCount() == 1; }, BaseSimProcess::kLongWaitMs));
    QTcpSocket* sock = BaseSocket();
    ASSERT_TRUE(sock);
    // The stream: one press waits unread when the stop begins, and each press
    // handed on brings the next, unread until it is taken, up to the last keypad.
    ASSERT_EQ(base.sayHeld("press 2 1"), QStringLiteral("ok"));
    ASSERT_TRUE(HeldUntil([&] { return Unread(sock) > 0; }));
    int last = 2;
    QObject::connect(frmSDK::instance()->signin(), &Signin::KeyStatus, f,
                     [&](const QString&, int keyId, int, const QString&) {
                         if (keyId != last || last >= kKeypads)
                             return;
                         ++last;
                         EXPECT_EQ(base.sayHeld("press " + QByteArray::number(last) + " 1"),
                                   QStringLiteral("ok"));
                         EXPECT_TRUE(HeldUntil([&] { return Unread(sock) > 0; }));
                     });
    f->cmdScan_Click(0);
    EXPECT_EQ(last, kKeypads);
    EXPECT_FALSE(gbKeyScanning);
    EXPECT_EQ(SignedInRows(), kKeypads);
    EXPECT_EQ(frmSDK::instance()->latePressesPending(), 0);
    EXPECT_EQ(LateLogged(), 0);
}

// A burst of 200 presses a second, stopped midway by the button and through
// the Esc box, which stands while the presses go on: every press the
// simulator confirmed before it heard the stop is stored or logged as late.
TEST_F(ScansOverTcpTest, AStopDuringABurstStoresOrLogsEveryPressTheBaseTook)
{
    constexpr int kKeypads = 300;
    Hall(kKeypads);
    const int32_t items[] = {Item(QStringLiteral("表决一"), 0, VoteParText(), 1, 0, 1),
                             Item(QStringLiteral("表决二"), 0, VoteParText(), 1, 0, 1)};
    for (const bool esc : {false, true}) {
        SCOPED_TRACE(esc ? "Esc box" : "button");
        const int32_t id = items[esc ? 1 : 0];
        frmFlowScan* f = Console(esc ? 2 : 1);
        ASSERT_TRUE(WaitUntil([] { return frmSDK::instance()->baseConnection()->LinkUp(); },
                              BaseSimProcess::kLongWaitMs));
        f->cmdScan_Click(1);
        ASSERT_TRUE(base.waitLine(QStringLiteral("scan vote started")).hasMatch());
        const int lateBefore = LateLogged();

        // The simulator's answers, in the order it gave them.
        QString pending = base.takeOutput();
        int confirmed = 0;
        bool stopped = false;
        const auto read = [&] {
            pending += base.takeOutput();
            qsizetype nl;
            while ((nl = pending.indexOf(QLatin1Char('\n'))) >= 0) {
                const QString line = pending.left(nl).trimmed();
                pending.remove(0, nl + 1);
                if (line == QLatin1String("scan vote stopped"))
                    stopped = true;
                else if (line == QLatin1String("ok") && !stopped)
                    ++confirmed;
            }
        };
        // One press every 5 ms of the run's time, however late a tick comes.
        int next = 1;
        QElapsedTimer began;
        QTimer burst;
        burst.setTimerType(Qt::PreciseTimer);
        burst.setInterval(5);
        QObject::connect(&burst, &QTimer::timeout, [&] {
            while (next <= kKeypads && next <= began.elapsed() / 5 + 1)
                base.write("press " + QByteArray::number(next++) + " 1");
        });
        began.start();
        burst.start();
        ASSERT_TRUE(WaitUntil(
            [&] {
                read();
                return confirmed >= 100;
            },
            BaseSimProcess::kLongWaitMs));
        int askedAt = 0;
        if (esc) {
            gFlowScanDisplay.KeyDown = [](int key, int shift) {
                return frmFlowScan::exists() && FlowScanDisplay::KeyDown(*frmFlowScan::instance(), key, shift);
            };
            // The box stands while twenty more presses are taken.
            const MsgBoxHandler recorder = SetMsgBoxHandler([&](const MsgBoxRequest& r) {
                Boxes().boxes.push_back(r);
                askedAt = confirmed;
                WaitUntil(
                    [&] {
                        read();
                        return confirmed >= askedAt + 20;
                    },
                    BaseSimProcess::kLongWaitMs);
                return int(vbYes);
            });
            Boxes().clear();
            f->KeyDown(Qt::Key_Escape, 0);
            SetMsgBoxHandler(recorder);
            EXPECT_EQ(BoxTexts(), QStringList{QStringLiteral("正在按键，是否停止退出")});
        } else {
            f->cmdScan_Click(0);
        }
        EXPECT_FALSE(gbKeyScanning);
        ASSERT_TRUE(WaitUntil(
            [&] {
                read();
                return stopped;
            },
            BaseSimProcess::kLongWaitMs));
        const double seconds = began.elapsed() / 1000.0;
        burst.stop();
        const int stored = StoredPressed(id);
        const auto late = [&] { return frmSDK::instance()->latePressesPending() + LateLogged() - lateBefore; };
        EXPECT_TRUE(WaitUntil([&] { return stored + late() == confirmed; }, BaseSimProcess::kLongWaitMs))
            << "confirmed " << confirmed << ", stored " << stored << ", late " << late();
        frmSDK::instance()->tmrLatePress_Timer();
        EXPECT_EQ(LateLogged() - lateBefore, confirmed - stored);
        EXPECT_EQ(int(AjRows(id).filter(QRegularExpression(QStringLiteral("\\|1$"))).size()), stored);
        std::cout << "[ burst ] stop by " << (esc ? "the Esc box's 是" : "the button") << ": "
                  << next - 1 << " presses sent in " << seconds << " s, " << confirmed
                  << " confirmed before the stop"
                  << (esc ? QStringLiteral(" (%1 while the box stood)").arg(confirmed - askedAt).toStdString()
                          : std::string())
                  << ", " << stored << " stored, " << confirmed - stored << " logged as late" << std::endl;
        if (frmFlowScan::exists() && !esc)
            delete f;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Keypad model 1 holds the whole election file: both elections elect one, so
// only the section the scan names tells the keypads which list runs.
TEST_F(ScansOverTcpTest, TheSecondOfTwoElectionsInTheFileCountsEveryPress)
{
    gSysPar.keyboardtype = 1;
    SetKeyboardType(1);
    Hall(7);
    Item(QStringLiteral("选举主任"), 34, Par({"", "0", "4", "1", "1", "0", "0"}), 0, 0, 1, 0,
         Par({"1", "甲//乙//丙//丁", "1//1//1//1", "1", "0"}));
    const int32_t second = Item(QStringLiteral("选举副主任"), 34, Par({"", "0", "3", "1", "1", "0", "0"}), 0,
                                0, 1, 0, Par({"1", "赵//钱//孙", "1//1//1", "1", "0"}));
    ASSERT_TRUE(UpdateFlashItem(0));
    ASSERT_EQ(IniFile::read(gSysPath.ElectionIni, QStringLiteral("Info"), QStringLiteral("ElectionNum")),
              QStringLiteral("2"));

    frmFlowScan* f = Console(2);
    ASSERT_TRUE(frmSDK::instance()
                    ->fileDownload()
                    ->DownloadFile(QStringLiteral("1,2,3,4,5,6,7"), gSysPath.ElectionIni)
                    .isEmpty());
    ASSERT_TRUE(base.waitLine(QStringLiteral("download done ok 7 failed 0")).hasMatch());

    f->cmdScan_Click(1);
    ASSERT_TRUE(base.waitLine(QStringLiteral("scan election started")).hasMatch());
    // The keypads present 赵, 钱 and 孙 only, not the four names of the first election.
    EXPECT_EQ(base.say("select 1 4"), QStringLiteral("error: not taken"));
    // Sixteen presses: everybody chooses and commits, three change their mind.
    const int choice[] = {1, 2, 3, 1, 2, 3, 1};
    int presses = 0;
    for (int k = 1; k <= 7; ++k) {
        const QByteArray key = QByteArray::number(k);
        ASSERT_EQ(base.say("select " + key + ' ' + QByteArray::number(choice[k - 1])), QStringLiteral("ok"));
        ASSERT_EQ(base.say("commit " + key), QStringLiteral("ok"));
        presses += 2;
    }
    for (int k : {1, 2})
        ASSERT_EQ(base.say("select " + QByteArray::number(k) + " 3"), QStringLiteral("ok"));
    ASSERT_EQ(base.say("commit 1"), QStringLiteral("ok"));
    presses += 3;
    ASSERT_EQ(presses, 17);
    ASSERT_TRUE(PressedReach(7));
    // Keypad 2's last choice was never committed: its committed 钱 counts.
    ASSERT_TRUE(
        WaitUntil([] { return gsRecvKey.at(2, 3) == QLatin1String("1"); }, BaseSimProcess::kLongWaitMs));
    f->cmdScan_Click(0);

    EXPECT_EQ(gVoteResult.iPressed, 7);
    const QStringList stored = StoredResult(second);
    ASSERT_EQ(stored.size(), 8);
    EXPECT_EQ(stored.mid(3, 2), (QStringList{"7", "0"}));
    // 赵 from keypads 4 and 7, 钱 from 2 and 5, 孙 from 1 (changed), 3 and 6.
    EXPECT_EQ(stored[5], QStringLiteral("2/2/3"));
    EXPECT_EQ(AjRows(second), (QStringList{"1:|0|0|1", "2:|0|1|0", "3:|0|0|1", "4:|1|0|0", "5:|0|1|0",
                                           "6:|0|0|1", "7:|1|0|0"}));
    EXPECT_FALSE(LogText().contains(QStringLiteral("已丢弃"))) << LogText().toStdString();
    EXPECT_FALSE(LogText().contains(QStringLiteral("已跳过"))) << LogText().toStdString();
    EXPECT_TRUE(Boxes().boxes.empty()) << BoxTexts().join(' ').toStdString();
}

// Keypads without their election table name only the candidates they choose:
// an answer that would pile up past the two to elect is not taken, and the
// keypad counts for the choice it had.
TEST_F(ScansOverTcpTest, AKeypadNamingOnlyItsChoicesCountsForAtMostTheNumberToElect)
{
    Hall(3);
    const int32_t id = Item(QStringLiteral("选举委员"), 34, Par({"", "0", "3", "2", "1", "0", "0"}), 0, 0, 1, 0,
                            Par({"2", "甲//乙//丙", "1//1//1", "1", "0"}));
    frmFlowScan* f = Console(1);
    // Started once the link has proved itself, so the start warns of nothing.
    ASSERT_TRUE(WaitUntil([] { return frmSDK::instance()->baseConnection()->LinkUp(); },
                          BaseSimProcess::kLongWaitMs));
    f->cmdScan_Click(1);
    ASSERT_TRUE(base.waitLine(QStringLiteral("scan election started")).hasMatch());
    const char* said[] = {// 甲 and 乙, then 丙, then the commit: three where two may be elected
                          "select 1 1,2", "select 1 3", "commit 1",
                          // the same after a commit of 甲 and 乙
                          "select 2 1,2", "commit 2", "select 2 3", "commit 2",
                          // 丙 alone
                          "select 3 3", "commit 3"};
    for (const char* line : said)
        ASSERT_EQ(base.say(line), QStringLiteral("ok")) << line;
    // The events arrive in order: once keypad 3 has committed, all have been taken in.
    ASSERT_TRUE(WaitUntil([] { return gtKey[3].bPressed; }, BaseSimProcess::kLongWaitMs));
    f->cmdScan_Click(0);

    EXPECT_EQ(gVoteResult.iPressed, 2);
    const QStringList stored = StoredResult(id);
    ASSERT_EQ(stored.size(), 8);
    EXPECT_EQ(stored[5], QStringLiteral("1/1/1"));
    EXPECT_EQ(AjRows(id), (QStringList{"1:|||", "2:|1|1|", "3:|||1"}));
    const QStringList lines = LogText().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    for (int k : {1, 2})
        EXPECT_EQ(lines.filter(QStringLiteral("键盘%1的答案选中的人数多于本项应选的2人").arg(k)).size(), 1)
            << lines.join('\n').toStdString();
    EXPECT_TRUE(lines.filter(QStringLiteral("键盘3的")).isEmpty());
    EXPECT_TRUE(Boxes().boxes.empty()) << BoxTexts().join(' ').toStdString();
}

// The evaluation's option count is a code (its key set + 4), not a number of
// keys: keypads answering at random press only the set's own options.
TEST_F(ScansOverTcpTest, AnEvaluationAnsweredAtRandomCountsEveryKeypad)
{
    struct Case {
        const char* name;
        int16_t keySet;
        int options;
    };
    const Case cases[] = {{"满意 / 基本满意 / 不满意", 0, 3}, {"优秀 / 良好 / 一般 / 较差", 1, 4}};
    Hall(300);
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int32_t id = Item(QStringLiteral("测评"), 1, Par({"1", "0", "0"}), c.keySet);
        frmFlowScan* f = Console(++n);
        ASSERT_EQ(giVoteItemCount, c.options);
        f->cmdScan_Click(1);
        ASSERT_TRUE(base.waitLine(QStringLiteral("scan vote started")).hasMatch());
        ASSERT_EQ(base.say("random 0"), QStringLiteral("ok 300"));
        ASSERT_TRUE(base.waitLine(QStringLiteral("random done 300")).hasMatch());
        ASSERT_TRUE(PressedReach(300)) << Pressed();
        f->cmdScan_Click(0);
        EXPECT_EQ(gVoteResult.iPressed, 300);
        EXPECT_EQ(gVoteResult.iNoPress, 0);
        const QStringList stored = StoredResult(id);
        ASSERT_EQ(stored.size(), 8);
        QStringList tallies = stored[5].split(QLatin1Char('/'));
        ASSERT_EQ(tallies.size(), c.options + 1) << stored[5].toStdString();
        EXPECT_EQ(tallies.takeFirst(), QStringLiteral("0"));
        int sum = 0;
        for (const QString& t : tallies)
            sum += t.toInt();
        EXPECT_EQ(sum, 300);
        EXPECT_FALSE(LogText().contains(QStringLiteral("已丢弃"))) << LogText().toStdString();
        delete f;
    }
}

// A base that is connected but off line takes no start, and over TCP its
// refusal never comes back: the sign-in is refused before anything is
// cleared, so the meeting file and the screen keep every sign-in.
TEST_F(ScansOverTcpTest, ASignInStartWhileTheBaseIsOfflineClearsNothing)
{
    Hall(4);
    gAdoConn->execute("Update T_RY Set ry_signtime='2026-12-12  08:30:00' Where ry_seat<=2");
    LoadVoteMan();
    frmFlowScan* f = SignConsole();
    const QStringList times = StoredSignTimes();
    ASSERT_EQ(SignedInRows(), 2);
    ASSERT_EQ(gtMeetInfo.iPresentCount, 2);
    const QString counted = f->labRevKey()->text();
    ASSERT_EQ(counted, QStringLiteral("2/4"));

    Online(0);
    EXPECT_EQ(CountColour(f), QColor(255, 0, 0));
    Boxes().clear();
    Boxes().answers = {vbYes};
    f->cmdScan_Click(1);
    ASSERT_FALSE(Boxes().boxes.empty());
    const QString text = Boxes().boxes.back().text;
    EXPECT_TRUE(text.startsWith(QStringLiteral("基站离线（已连接，但基站报告不在线），未开始签到。")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("基站编号"))) << text.toStdString();
    EXPECT_EQ(StoredSignTimes(), times);
    EXPECT_EQ(gtMeetInfo.iPresentCount, 2);
    EXPECT_EQ(gtVoteMan[1].ry_signTime, QStringLiteral("2026-12-12  08:30:00"));
    EXPECT_EQ(gtVoteMan[2].ry_signTime, QStringLiteral("2026-12-12  08:30:00"));
    EXPECT_EQ(f->labRevKey()->text(), counted);
    EXPECT_FALSE(gbKeyScanning);
    EXPECT_FALSE(f->running());
    EXPECT_TRUE(f->cmdScan(1)->isEnabled());
    EXPECT_EQ(BaseScan(), QStringLiteral("none"));
    EXPECT_TRUE(LogText().contains(QStringLiteral("基站离线，签到未开始"))) << LogText().toStdString();

    // Back on line the same start asks, and clears once the base has taken it.
    Online(1);
    EXPECT_EQ(CountColour(f), QColor(0, 255, 0));
    Boxes().clear();
    Boxes().answers = {vbYes};
    f->cmdScan_Click(1);
    EXPECT_EQ(BoxTexts(), QStringList{QStringLiteral("此操作会清空已签到数据，是否继续")});
    ASSERT_TRUE(base.waitLine(QStringLiteral("scan signin started")).hasMatch());
    EXPECT_TRUE(gbKeyScanning);
    EXPECT_EQ(SignedInRows(), 0);
    EXPECT_EQ(gtMeetInfo.iPresentCount, 0);
    ASSERT_EQ(base.say("press 3 1"), QStringLiteral("ok"));
    ASSERT_TRUE(WaitUntil([] { return !gtVoteMan[3].ry_signTime.isEmpty(); }, BaseSimProcess::kLongWaitMs));
    f->cmdScan_Click(0);
    EXPECT_EQ(SignedInRows(), 1);
}

// A vote start while the base is off line says so and what to check; the
// stored result and the named answers of the earlier vote stay.
TEST_F(ScansOverTcpTest, AVoteStartWhileTheBaseIsOfflineSaysSoAndChangesNothing)
{
    Hall(3);
    const int32_t id = Item(QStringLiteral("记名表决"), 0, VoteParText(), 0, 0, 1);
    frmFlowScan* f = Console(1);
    f->cmdScan_Click(1);
    ASSERT_TRUE(base.waitLine(QStringLiteral("scan vote started")).hasMatch());
    for (const char* press : {"press 1 1", "press 2 1", "press 3 2"})
        ASSERT_EQ(base.say(press), QStringLiteral("ok")) << press;
    ASSERT_TRUE(PressedReach(3));
    f->cmdScan_Click(0);
    const QStringList voted = YaRow(id);
    ASSERT_EQ(voted.value(0), QStringLiteral("2"));
    const QStringList named = AjRows(id);
    ASSERT_EQ(named.size(), 3);

    Online(0);
    Boxes().clear();
    Boxes().answers = {vbYes};
    f->cmdScan_Click(1);
    ASSERT_EQ(Boxes().boxes.size(), 1u) << BoxTexts().join(' ').toStdString();
    const QString text = Boxes().boxes[0].text;
    EXPECT_TRUE(text.startsWith(QStringLiteral("基站离线（已连接，但基站报告不在线），未开始表决。")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("基站编号"))) << text.toStdString();
    EXPECT_EQ(YaRow(id), voted);
    EXPECT_EQ(AjRows(id), named);
    EXPECT_EQ(gtFVYA.ya_state, 2);
    EXPECT_EQ(gVoteResult.iPressed, 3);
    EXPECT_FALSE(gbKeyScanning);
    EXPECT_FALSE(f->running());
    EXPECT_FALSE(f->flashTimerOn());
    EXPECT_TRUE(f->cmdScan(1)->isEnabled());
    EXPECT_EQ(CountColour(f), QColor(255, 0, 0));
    EXPECT_EQ(BaseScan(), QStringLiteral("none"));
    EXPECT_TRUE(LogText().contains(QStringLiteral("基站离线，表决未开始"))) << LogText().toStdString();
}

// The base drops its scan when it goes off line; back on line it runs the
// vote again without clearing the answers given, and the presses made after
// its return count. Meanwhile the count label is red and the log says why.
TEST_F(ScansOverTcpTest, AVoteRunningThroughTheBaseGoingOfflineCountsThePressesAfterItsReturn)
{
    Hall(5);
    // Key set 1: 赞成, 反对 and 弃权.
    const int32_t id = Item(QStringLiteral("表决"), 0, VoteParText(), 1);
    frmFlowScan* f = Console(1);
    f->cmdScan_Click(1);
    ASSERT_TRUE(base.waitLine(QStringLiteral("scan vote started")).hasMatch());
    ASSERT_EQ(base.say("press 1 1"), QStringLiteral("ok"));
    ASSERT_TRUE(PressedReach(1));

    Online(0);
    EXPECT_EQ(CountColour(f), QColor(255, 0, 0));
    EXPECT_TRUE(LogText().contains(QStringLiteral("基站 1 离线"))) << LogText().toStdString();
    EXPECT_EQ(base.say("press 2 1"), QStringLiteral("error: not taken"));
    EXPECT_TRUE(gbKeyScanning);
    EXPECT_TRUE(f->running());

    Online(1);
    EXPECT_EQ(CountColour(f), QColor(0, 255, 0));
    EXPECT_EQ(BaseScan(), QStringLiteral("vote"));
    EXPECT_TRUE(LogText().contains(QStringLiteral("基站 1 恢复在线，正在进行的扫描已在基站上重新开始")))
        << LogText().toStdString();
    for (const char* press : {"press 2 1", "press 3 2", "press 4 3"})
        ASSERT_EQ(base.say(press), QStringLiteral("ok")) << press;
    ASSERT_TRUE(PressedReach(4)) << Pressed();
    f->cmdScan_Click(0);

    EXPECT_EQ(gVoteResult.iPressed, 4);
    const QStringList stored = StoredResult(id);
    ASSERT_EQ(stored.size(), 8);
    // No press for keypad 5; keypads 1 and 2 pressed 1, 3 pressed 2, 4 pressed 3.
    EXPECT_EQ(stored[5], QStringLiteral("1/2/1/1"));
}

// In card mode a base may report a card no delegate can hold: 0, the number of a
// delegate given no card, or one past 32767. Neither signs its keypad in, seats
// a delegate or counts; a real card read after them still does.
TEST_F(ScansOverTcpTest, ACardNumberedZeroOrPastTheCardNumbersSignsNobodyIn)
{
    Hall(4);
    // Nobody seated yet; the delegate of row 2 was never given a card.
    gAdoConn->execute("Update T_RY Set ry_seat=0");
    gAdoConn->execute("Update T_RY Set ry_ic=0 Where ry_no='2'");
    gtMeetInfo.hy_icvote = 1;
    LoadVoteMan();
    const auto man = [](const char* no) -> const VoteManType& {
        for (int16_t i = 1; i <= giVoteManCount; ++i)
            if (gtVoteMan[size_t(i)].ry_no == QLatin1String(no))
                return gtVoteMan[size_t(i)];
        return gtVoteMan[0];
    };
    frmFlowScan* f = SignConsole();
    Boxes().answers = {vbYes};
    f->cmdScan_Click(1);
    ASSERT_TRUE(base.waitLine(QStringLiteral("scan signin started")).hasMatch());

    // Sign-in key events (kind 4, object 3) of value type 2, a card, as a base sends them.
    for (const char* ev : {"event 4 3 1 2 1,0", "event 4 3 2 2 1,00000", "event 4 3 3 2 1,32768"})
        ASSERT_EQ(base.say(ev), QStringLiteral("ok")) << ev;
    ASSERT_EQ(base.say("card 4 4"), QStringLiteral("ok"));
    ASSERT_TRUE(WaitUntil([&] { return !man("4").ry_signTime.isEmpty(); }, BaseSimProcess::kLongWaitMs));
    Second(f);

    for (const char* tag : {"1", "2", "3"}) {
        const int k = FindKeyIndex(QString::fromLatin1(tag));
        ASSERT_GT(k, 0) << tag;
        EXPECT_NE(gtKey[size_t(k)].bytState, ksSigned) << "keypad " << tag;
        EXPECT_TRUE(LogText().contains(QStringLiteral("键盘%1的按键值超出范围").arg(QString::fromLatin1(tag))))
            << tag;
    }
    EXPECT_EQ(man("2").ry_seat, 0);
    EXPECT_TRUE(man("2").ry_signTime.isEmpty());
    EXPECT_EQ(man("4").ry_seat, 4);
    EXPECT_EQ(f->labRevKey()->text(), QStringLiteral("1/4"));
    f->cmdScan_Click(0);
    EXPECT_EQ(SignedInRows(), 1);
    EXPECT_EQ(gtMeetInfo.iPresentCount, 1);
}

// The program ends while card reads the base sent wait on this machine,
// unhandled: the end names each in the log (its keypad and card) and none
// of them is handled afterwards.
TEST_F(ScansOverTcpTest, CardReadsLeftUnhandledAtTheEndAreLogged)
{
    Hall(6);
    gAdoConn->execute("Update T_RY Set ry_seat=0");
    gtMeetInfo.hy_icvote = 1;
    LoadVoteMan();
    frmFlowScan* f = SignConsole();
    Boxes().answers = {vbYes};
    f->cmdScan_Click(1);
    ASSERT_TRUE(base.waitLine(QStringLiteral("scan signin started")).hasMatch());
    ASSERT_EQ(base.say("card 1 1"), QStringLiteral("ok"));
    const auto signedIn = [](const char* tag) {
        return gtKey[size_t(FindKeyIndex(QString::fromLatin1(tag)))].bytState == ksSigned;
    };
    ASSERT_TRUE(WaitUntil([&] { return signedIn("1"); }, BaseSimProcess::kLongWaitMs));
    QTcpSocket* sock = BaseSocket();
    ASSERT_TRUE(sock);
    ASSERT_EQ(base.sayHeld("card 2 2"), QStringLiteral("ok"));
    ASSERT_TRUE(HeldUntil([&] { return Unread(sock) > 0; }));
    const qint64 one = Unread(sock);
    for (int k = 3; k <= 5; ++k)
        ASSERT_EQ(base.sayHeld("card " + QByteArray::number(k) + ' ' + QByteArray::number(k + 100)),
                  QStringLiteral("ok"))
            << k;
    ASSERT_TRUE(HeldUntil([&] { return Unread(sock) >= 4 * one; }))
        << Unread(sock) << " bytes, " << one << " each";

    frmSDK::LogUnhandledAnswers();
    const QStringList lines =
        LogText().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts).filter(QStringLiteral("程序结束时"));
    ASSERT_EQ(lines.size(), 1) << LogText().toStdString();
    EXPECT_TRUE(lines[0].contains(QStringLiteral("基站已送到本机的4个按键还没有处理，没有存入也没有计入："
                                                 "键盘2 卡号2、键盘3 卡号103、键盘4 卡号104、键盘5 卡号105")))
        << lines[0].toStdString();
    Deliver();
    EXPECT_EQ(SignedInRows(), 1);
    for (const char* tag : {"2", "3", "4", "5"})
        EXPECT_FALSE(signedIn(tag)) << tag;
    // Nothing is named twice.
    frmSDK::LogUnhandledAnswers();
    EXPECT_EQ(LogText().count(QStringLiteral("程序结束时")), 1);
}

} // namespace
} // namespace vt::test
