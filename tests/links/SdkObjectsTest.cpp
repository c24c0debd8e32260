// The SDK objects driven through the setting sequences their callers use,
// against the simulated base, with keypads known by number and by SN.
#include "SdkTestSupport.h"

#include <QTemporaryDir>
#include <QThread>

using namespace vt;
using vt::test::SdkRig;
using vt::test::WaitUntil;

namespace
{

// Keypad tag of an event, whichever way the base knows keypads.
struct Heard {
    // The keypad as the event names it: its number as text, or its SN when the base matches
    // keypads by SN; tests compare it with tagOf for the keypad they drove.
    QString tag;
    // The event's middle number where it has one: 1 for a key and 2 for a card in sign-in, 0 for a
    // selection and 1 for a commit in elections and batch votes. It stays 0 for vote and
    // evaluation events.
    int n = 0;
    QString value;
};

// Collects KeyStatus and KeyStatusSN of one object as (tag, second number, value).
template <typename Obj> class KeyLog
{
public:
    // Both spies attach here, so a log hears only events emitted after it is made. Tests therefore
    // create it before the presses they count, or after a download whose events they want left
    // out.
    explicit KeyLog(Obj& o) : byId_(&o, &Obj::KeyStatus), bySn_(&o, &Obj::KeyStatusSN) {}
    // Sums both spies. In one match mode only one of the two signals is expected to fire, so the
    // same count works in either mode.
    int size() const { return int(byId_.size() + bySn_.size()); }
    // True once any KeyStatusSN arrived; SigninByKeyAndByCard checks that this follows the
    // simulated base's match mode.
    bool bySN() const { return !bySn_.isEmpty(); }
    // Puts all by-number events first and then all by-SN events. Order is by arrival only within
    // each kind, which suffices while a single mode produces events.
    QList<Heard> all() const
    {
        QList<Heard> out;
        // Vote events carry no second number: tag, value (and time).
        const bool plain = std::is_same_v<Obj, Vote> || std::is_same_v<Obj, Evaluation>;
        // Layout of by-number events: [1] tag, then either [2] value, or [2] middle number and [3]
        // value.
        for (const QList<QVariant>& a : byId_)
            out.append(plain ? Heard{a[1].toString(), 0, a[2].toString()}
                             : Heard{a[1].toString(), a[2].toInt(), a[3].toString()});
        // By-SN events are read with the same indexes, so their [1] is the keypad's SN.
        for (const QList<QVariant>& a : bySn_)
            out.append(plain ? Heard{a[1].toString(), 0, a[2].toString()}
                             : Heard{a[1].toString(), a[2].toInt(), a[3].toString()});
        return out;
    }
    // Rebuilds the whole list and takes its end, so it must only follow a successful waitFor; on
    // an empty log there is no last element.
    Heard last() const { return all().last(); }
    // The count is cumulative over the log's life. Callers pass a running total such as expected
    // or total, not the number of new events.
    bool waitFor(int n) const
    {
        return WaitUntil([&] { return size() >= n; });
    }

private:
    QSignalSpy byId_;
    QSignalSpy bySn_;
};

// Requires a keypad record for keyId in SN mode. Example: keypad 3 gives "3" by number, or that
// keypad's SN string by SN.
QString tagOf(SimBaseStation& sim, int keyId)
{
    return sim.bySN() ? sim.keypad(keyId)->sn : QString::number(keyId);
}

// The parameter is the match mode handed to SdkRig: 1 names keypads by number and 4 by SN, as the
// instantiation below labels them.
class ByMatchMode : public ::testing::TestWithParam<int>
{
};

} // namespace

// Each TEST_P runs twice; the generator names the runs ByNumber and BySN after the parameter.
INSTANTIATE_TEST_SUITE_P(Modes, ByMatchMode, ::testing::Values(1, 4),
                         [](const auto& info) { return info.param == 1 ? "ByNumber" : "BySN"; });

TEST(BaseConnectionTest, OpensQueriesAndCorrectsTheMatchingMode)
{
    SdkRig rig(5);
    // The spies exist before Open so the first online report cannot slip past them.
    QSignalSpy online(&rig.conn, &BaseConnection::BaseOnLine);
    QSignalSpy added(&rig.baseManage, &BaseManage::BaseAddConfig);
    QSignalSpy config(&rig.baseManage, &BaseManage::BaseConfig);

    // Errors come back as a non-empty string, here for connection type 7, which Open does not
    // accept.
    EXPECT_FALSE(rig.conn.Open(7, QStringLiteral("1")).isEmpty()) << "unknown connection type";
    ASSERT_TRUE(rig.conn.Open(BaseConnection::Usb, QStringLiteral("1")).isEmpty());
    // The online report arrives asynchronously after Open returns, so the test waits for it
    // instead of reading at once.
    ASSERT_TRUE(WaitUntil([&] { return online.size() == 1; }));
    // The second argument is 1 while the base is on line and 0 when it drops (see the later
    // reports).
    EXPECT_EQ(online[0], (QList<QVariant>{1, 1}));
    // Events come on the thread the connection lives on.
    QThread* seen = nullptr;
    // Connected after the spy. It records the thread of each BaseAddConfig delivery, which is
    // compared with the test's own thread below.
    QObject::connect(&rig.baseManage, &BaseManage::BaseAddConfig, [&] { seen = QThread::currentThread(); });

    rig.baseManage.QueryMatchMode(1);
    ASSERT_TRUE(WaitUntil([&] { return added.size() == 1; }));
    EXPECT_EQ(added[0], (QList<QVariant>{1, 1, QStringLiteral("SimBase")}));
    EXPECT_EQ(seen, QThread::currentThread());
    // Switching to mode 4 is echoed by a second BaseAddConfig carrying 4 at index 1, and the
    // simulated base then matches by SN.
    rig.baseManage.SetMatchMode(1, 4, QStringLiteral("SimBase"));
    ASSERT_TRUE(WaitUntil([&] { return added.size() == 2; }));
    EXPECT_EQ(added[1][1].toInt(), 4);
    EXPECT_TRUE(rig.sim.bySN());

    rig.baseManage.ReadConfig(0);
    ASSERT_TRUE(WaitUntil([&] { return config.size() == 1; }));
    // The configuration before any write. Read-back below shows the first four fields are address,
    // channel, minimum and maximum.
    EXPECT_EQ(config[0], (QList<QVariant>{1, 8, 1, 4096, 3}));

    // Bad writes leave the base as it was; a good one is read back.
    struct Write {
        int addr, channel, min, max;
        bool taken;
    };
    // The first four writes are refused: channel 0 and channel 33 at either side of 5, a minimum
    // of 60 above a maximum of 50, and address 0. Only the last one, 2/5/1–120, is accepted.
    const Write writes[] = {{2, 0, 1, 50, false},
                            {2, 33, 1, 50, false},
                            {2, 5, 60, 50, false},
                            {0, 5, 1, 50, false},
                            {2, 5, 1, 120, true}};
    // An empty return means the write was taken; the streamed values name the case that went
    // wrong.
    for (const Write& w : writes)
        EXPECT_EQ(rig.baseManage.WriteConfig(0, w.addr, w.channel, w.min, w.max, 0).isEmpty(), w.taken)
            << w.addr << " " << w.channel << " " << w.min << "-" << w.max;
    rig.baseManage.ReadConfig(0);
    ASSERT_TRUE(WaitUntil([&] { return config.size() == 2; }));
    // Only the accepted write shows: 2, 5, 1, 120. The fifth field keeps its 3 although the
    // write's last argument was 0.
    EXPECT_EQ(config[1], (QList<QVariant>{2, 5, 1, 120, 3}));

    // A base going off line is heard at once, and so is its return.
    rig.sim.setOnline(false);
    ASSERT_TRUE(WaitUntil([&] { return online.size() == 2; }));
    EXPECT_EQ(online[1], (QList<QVariant>{2, 0}));
    // While the base is off line, a query fails at once with an error string.
    EXPECT_FALSE(rig.baseManage.QueryMatchMode(2).isEmpty());
    rig.sim.setOnline(true);
    ASSERT_TRUE(WaitUntil([&] { return online.size() == 3; }));
    EXPECT_EQ(online[2], (QList<QVariant>{2, 1}));
}

TEST(BaseConnectionTest, ClosedOrUnboundObjectsSendNothing)
{
    SdkRig rig(3);
    // Never bound to a connection, so Start has nowhere to send and reports an error.
    Vote loose;
    EXPECT_FALSE(loose.Start().isEmpty());
    EXPECT_FALSE(rig.vote.Start().isEmpty()) << "connection not open";
    ASSERT_TRUE(rig.open());
    // Closing the connection closes the simulated base too, and a bound object's Start then fails
    // again.
    rig.conn.Close();
    EXPECT_FALSE(rig.sim.isOpened());
    EXPECT_FALSE(rig.vote.Start().isEmpty());
}

TEST_P(ByMatchMode, SigninByKeyAndByCard)
{
    SdkRig rig(6, GetParam());
    ASSERT_TRUE(rig.open());
    // Created before any press so every reported press is counted, in both match modes.
    KeyLog<Signin> log(rig.signin);
    // Kept apart from the log to reach argument 4 of SN events, the key time, which the log does
    // not collect.
    QSignalSpy snLog(&rig.signin, &Signin::KeyStatusSN);

    // The live console's sequence: a new sign-in.
    rig.signin.SetSignMode(0);
    rig.signin.SetNewSignin(1);
    rig.signin.SetReportOnce(0);
    ASSERT_TRUE(rig.signin.Start().isEmpty());

    // One input on one keypad: whether the simulated keypad takes it, and if so the middle number
    // and value its event must carry.
    struct Step {
        int keyId;
        bool card;
        QString input;
        bool taken;
        int valueType;
        QString value;
    };
    // Five steps are taken: keys "1" and "2", cards 1017 and 32767, and the repeat press on keypad
    // 3. Each refused input raises no event. A card event's value is "1," followed by the card
    // number.
    const Step steps[] = {
        {3, false, QStringLiteral("1"), true, 1, QStringLiteral("1")},
        {4, false, QStringLiteral("2"), true, 1, QStringLiteral("2")},
        {5, true, QStringLiteral("1017"), true, 2, QStringLiteral("1,1017")},
        {6, true, QStringLiteral("12,34"), false, 0, {}}, // would break the key text
        {6, true, QString(), false, 0, {}},
        // Card numbers are 1 to 32767: 0 is no card, and no delegate holds a bigger one.
        {6, true, QStringLiteral("0"), false, 0, {}},
        {6, true, QStringLiteral("00000"), false, 0, {}},
        {6, true, QStringLiteral("32768"), false, 0, {}},
        {6, true, QStringLiteral("20240017"), false, 0, {}},
        {6, true, QStringLiteral("A17"), false, 0, {}},
        {6, true, QStringLiteral("32767"), true, 2, QStringLiteral("1,32767")},
        {6, false, QStringLiteral("x"), false, 0, {}},
        {3, false, QStringLiteral("1"), true, 1, QStringLiteral("1")}, // every press is reported
    };
    // Counts only taken steps, so it reaches 5 and is always the total the log must hold so far.
    int expected = 0;
    for (const Step& s : steps) {
        // The simulated keypad says whether it accepted the input. A refusal is the expected
        // outcome for the bad cards and the key "x".
        const bool taken = s.card ? rig.sim.insertCard(s.keyId, s.input) : rig.sim.pressKey(s.keyId, s.input);
        ASSERT_EQ(taken, s.taken) << s.keyId << " " << s.input.toStdString();
        if (!taken)
            continue;
        // Pre-increment so waitFor gets the running total, and the event just raised is the log's
        // last.
        ASSERT_TRUE(log.waitFor(++expected));
        const Heard h = log.last();
        EXPECT_EQ(h.tag, tagOf(rig.sim, s.keyId));
        EXPECT_EQ(h.n, s.valueType);
        EXPECT_EQ(h.value, s.value);
    }
    EXPECT_EQ(log.bySN(), rig.sim.bySN());
    if (rig.sim.bySN()) {
        // Only SN events carry the key time at index 4. "yyyy-MM-dd hh:mm:ss" is 19 characters.
        EXPECT_EQ(snLog.last()[4].toString().size(), 19) << "key time as yyyy-MM-dd hh:mm:ss";
    }
    EXPECT_TRUE(rig.sim.keypad(3)->signedIn);
    EXPECT_TRUE(rig.sim.keypad(5)->signedIn);
    // Keypad 4 pressed "2": the press was reported but does not count as a sign-in, unlike key "1"
    // or a card.
    EXPECT_FALSE(rig.sim.keypad(4)->signedIn);

    // The maintenance sign-in test keeps earlier sign-ins; a new sign-in clears them.
    rig.signin.Stop();
    // A refused press proves Stop ended the scan on the base, not only on the object.
    EXPECT_FALSE(rig.sim.pressKey(3, QStringLiteral("1"))) << "no scan runs after the stop";
    // New-sign-in 0 restarts without clearing keypad 3's earlier sign-in; the Start with 1 that
    // follows clears it.
    rig.signin.SetNewSignin(0);
    rig.signin.Start();
    EXPECT_TRUE(rig.sim.keypad(3)->signedIn);
    rig.signin.SetNewSignin(1);
    rig.signin.Start();
    EXPECT_FALSE(rig.sim.keypad(3)->signedIn);

    rig.signin.ShowResult(0, 2, 6, 4);
    // The four ShowResult arguments reach the base in order; the first element of what was shown
    // is left out of the comparison.
    EXPECT_EQ(rig.sim.lastResultShown().mid(1), (QStringList{"0", "2", "6", "4"}));
}

TEST(SigninTest, SignModeAndReportOnceLimitWhatIsReported)
{
    SdkRig rig(4);
    ASSERT_TRUE(rig.open());
    // Report-once 1 is what makes keypad 1's second identical card a refusal once it has signed
    // in.
    rig.signin.SetSignMode(2); // cards only
    rig.signin.SetReportOnce(1);
    rig.signin.Start();
    EXPECT_FALSE(rig.sim.pressKey(1, QStringLiteral("1")));
    EXPECT_TRUE(rig.sim.insertCard(1, QStringLiteral("77")));
    EXPECT_FALSE(rig.sim.insertCard(1, QStringLiteral("77"))) << "already signed in";
    // The new mode takes effect through the fresh Start that follows. Cards are then refused and
    // key presses taken.
    rig.signin.SetSignMode(1); // keys only
    rig.signin.Start();
    EXPECT_FALSE(rig.sim.insertCard(2, QStringLiteral("78")));
    EXPECT_TRUE(rig.sim.pressKey(2, QStringLiteral("1")));
}

TEST_P(ByMatchMode, VoteKeySetsAndPressRules)
{
    SdkRig rig(8, GetParam());
    ASSERT_TRUE(rig.open());
    KeyLog<Vote> log(rig.vote);

    struct Case {
        const char* name;
        int keyMode, options, lastPress;
        // Keypad 1's inputs for the case, in order; heard lists the values that must come out of
        // them, also in order.
        QStringList keys; // pressed by keypad 1, in order
        QStringList heard;
    };
    // Refused inputs: key 3 when only two keys are offered; key 4 with three; keys 1 and 3 once a
    // first press has locked; keys 6 and A past option count 5. In "zero clears", 0 is reported
    // without locking, so 2 is taken and then locks against 1.
    const Case cases[] = {
        {"two keys", 1, 0, 1, {"1", "3", "2"}, {"1", "2"}},
        {"three keys, last press counts", 0, 0, 1, {"3", "1", "4"}, {"3", "1"}},
        {"three keys, first press counts", 0, 0, 0, {"2", "1", "3"}, {"2"}},
        {"zero clears and does not lock", 0, 0, 0, {"0", "2", "1"}, {"0", "2"}},
        {"titled option count", 2, 5, 1, {"5", "6", "A"}, {"5"}},
    };
    // Each case adds its expected events plus one for keypad 2's end marker.
    int total = 0;
    for (const Case& c : cases) {
        // A vote item: key mode, then (titled) key mode, option count and title, flags, new flag.
        rig.vote.SetKeyMode(c.keyMode);
        if (c.keyMode == 2) {
            // The repeated SetKeyMode(2) follows the titled item's sequence in the comment above.
            rig.vote.SetKeyMode(2);
            rig.vote.SetOptionCount(c.options);
            rig.vote.SetKeypadTitle(QStringLiteral("议案一"));
        }
        rig.vote.SetAnonymous(1);
        rig.vote.SetLastPress(c.lastPress);
        // New-vote 1 on every case lets keypad 1 answer again after an earlier case locked it.
        rig.vote.SetNewVote(1);
        ASSERT_TRUE(rig.vote.Start().isEmpty());
        for (const QString& k : c.keys)
            rig.sim.pressKey(1, k);
        // Its event is the last in the log, so the case's own events are the heard.size() events
        // before it.
        rig.sim.pressKey(2, QStringLiteral("1")); // marks the end of this case
        total += int(c.heard.size()) + 1;
        ASSERT_TRUE(log.waitFor(total)) << c.name;
        const QList<Heard> all = log.all();
        QStringList heard;
        // Example: after the first case the total is 3. The second case raises it to 6, so i runs
        // from 6-2-1=3 to 4, the two events of keypad 1.
        for (qsizetype i = all.size() - c.heard.size() - 1; i < all.size() - 1; ++i) {
            EXPECT_EQ(all[i].tag, tagOf(rig.sim, 1)) << c.name;
            heard << all[i].value;
        }
        EXPECT_EQ(heard, c.heard) << c.name;
        // Equality, not just "at least", proves that refused presses raised no events.
        EXPECT_EQ(log.size(), total) << c.name;
    }
    // The title from the titled case stays on keypad 1's display after the later settings.
    EXPECT_EQ(rig.sim.keypad(1)->display, QStringLiteral("议案一"));
    rig.vote.Stop();
    rig.vote.ShowResult(0, 1, -1, 20, 3, -1);
    // All six ShowResult arguments, including the -1 values, reach the base in order.
    EXPECT_EQ(rig.sim.lastResultShown().mid(1), (QStringList{"0", "1", "-1", "20", "3", "-1"}));
}

TEST(EvaluationTest, RunsOnTheVoteObjectAndStopsThroughEither)
{
    SdkRig rig(4);
    ASSERT_TRUE(rig.open());
    // The log listens on the Vote object: an evaluation is run through vote settings and reports
    // through Vote's signals.
    KeyLog<Vote> log(rig.vote);
    // An evaluation item: key mode 2, option count key set + 4, flags, empty title, new flag.
    rig.vote.SetKeyMode(2);
    // Option count 5 (key set 1 + 4) offers keys up to 5 on this keypad, so 6 is refused and 5 is
    // taken.
    rig.vote.SetOptionCount(1 + 4);
    rig.vote.SetAnonymous(0);
    rig.vote.SetLastPress(1);
    rig.vote.SetKeypadTitle(QString());
    rig.vote.SetNewVote(1);
    rig.vote.Start();
    EXPECT_FALSE(rig.sim.pressKey(1, QStringLiteral("6")));
    EXPECT_TRUE(rig.sim.pressKey(1, QStringLiteral("5")));
    ASSERT_TRUE(log.waitFor(1));
    EXPECT_EQ(log.last().value, QStringLiteral("5"));
    // Stopping through the Evaluation object ends the scan the Vote object started.
    // SdkTarget::Count from scanOwner means no object holds the scan.
    rig.evaluation.Stop();
    EXPECT_EQ(rig.sim.scanOwner(), SdkTarget::Count);
    EXPECT_FALSE(rig.sim.pressKey(2, QStringLiteral("1")));
}

TEST_P(ByMatchMode, ElectionWithWriteIns)
{
    SdkRig rig(4, GetParam());
    ASSERT_TRUE(rig.open());
    const bool sn = rig.sim.bySN();
    QSignalSpy done(&rig.sim, &SimBaseStation::downloadFinished);
    // The keypad list is a comma-joined string of SNs or of numbers, depending on the base's match
    // mode.
    const QString tags = sn ? rig.sim.keypad(1)->sn + "," + rig.sim.keypad(2)->sn : QStringLiteral("1,2");
    const QVariantList names{QStringLiteral("001张三"), QStringLiteral("002李四"), QStringLiteral("003王五")};
    // The SN form of the download is used only when the base matches by SN; an empty return means
    // it was accepted.
    ASSERT_TRUE(
        (sn ? rig.election.DownloadListSN(tags, names) : rig.election.DownloadList(tags, names)).isEmpty());
    ASSERT_TRUE(WaitUntil([&] { return done.size() == 1; }));
    // Keypad 2 stores the names exactly as passed, number prefix included.
    EXPECT_EQ(rig.sim.keypad(2)->electionTable, (QStringList{"001张三", "002李四", "003王五"}));

    // Made after the download so the log counts only voting events.
    KeyLog<Election> log(rig.election);
    QSignalSpy elector(&rig.election, &Election::Elector);
    // An election item: list mode 0, table 0, number to elect, write-ins, must-full, new, anonymous, last
    // press.
    rig.election.SetListMode(0);
    rig.election.SetTableIndex(0);
    // Two to elect, with must-full set: the commit checks at 330 and 337 rest on this count.
    rig.election.SetElectCount(2);
    rig.election.SetWriteIn(1);
    rig.election.SetMustFull(1);
    rig.election.SetNewVote(1);
    rig.election.SetAnonymous(1);
    rig.election.SetLastPress(1);
    ASSERT_TRUE(rig.election.Start().isEmpty());

    // Both are refused without an event: there is no candidate 4, and three choices exceed the two
    // to elect.
    EXPECT_FALSE(rig.sim.select(1, {4})) << "no fourth candidate";
    EXPECT_FALSE(rig.sim.select(1, {1, 2, 3})) << "more than the number to elect";
    ASSERT_TRUE(rig.sim.select(1, {2}));
    ASSERT_TRUE(log.waitFor(1));
    EXPECT_EQ(log.last().tag, tagOf(rig.sim, 1));
    EXPECT_EQ(log.last().n, 0);
    // A selection reports every listed candidate as code=flag, with middle number 0.
    EXPECT_EQ(log.last().value, QStringLiteral("1=0,2=1,3=0"));
    EXPECT_FALSE(rig.sim.commit(1)) << "one short of the number to elect";

    ASSERT_TRUE(rig.sim.writeIn(1, QStringLiteral("赵六")));
    // The write-in took the second place, so no room is left for another.
    EXPECT_FALSE(rig.sim.writeIn(1, QStringLiteral("孙七"))) << "no room left";
    ASSERT_TRUE(WaitUntil([&] { return elector.size() == 1; }));
    // Write-ins name the keypad by number, and the name follows a two-character number.
    EXPECT_EQ(elector[0], (QList<QVariant>{"1", 1, 1, QStringLiteral("01赵六")}));
    // One listed choice plus one write-in now fill the two places. The commit event has middle
    // number 1, and its value lists only the listed candidates.
    ASSERT_TRUE(rig.sim.commit(1));
    ASSERT_TRUE(log.waitFor(2));
    EXPECT_EQ(log.last().n, 1);
    EXPECT_EQ(log.last().value, QStringLiteral("1=0,2=1,3=0"));

    // Clearing write-ins is NameID 0.
    ASSERT_TRUE(rig.sim.clearWriteIns(1));
    ASSERT_TRUE(WaitUntil([&] { return elector.size() == 2; }));
    EXPECT_EQ(elector[1][2].toInt(), 0);

    // Keypad 2 chooses by key presses (toggles) and commits.
    rig.sim.pressKey(2, QStringLiteral("1"));
    rig.sim.pressKey(2, QStringLiteral("3"));
    ASSERT_TRUE(rig.sim.commit(2));
    ASSERT_TRUE(log.waitFor(5));
    EXPECT_EQ(log.last().tag, tagOf(rig.sim, 2));
    EXPECT_EQ(log.last().n, 1);
    EXPECT_EQ(log.last().value, QStringLiteral("1=1,2=0,3=1"));

    // Write-ins are refused when the item allows none.
    rig.election.SetWriteIn(0);
    rig.election.Start();
    EXPECT_FALSE(rig.sim.writeIn(2, QStringLiteral("赵六")));
}

TEST(ElectionTest, FirstPressLocksAfterCommit)
{
    SdkRig rig(2);
    ASSERT_TRUE(rig.open());
    // Must-full 0 and last-press 0: one commit locks a keypad, and a keypad with nothing chosen
    // may still commit.
    rig.election.SetElectCount(1);
    rig.election.SetMustFull(0);
    rig.election.SetLastPress(0);
    rig.election.Start();
    EXPECT_TRUE(rig.sim.select(1, {1}));
    EXPECT_TRUE(rig.sim.commit(1));
    EXPECT_FALSE(rig.sim.select(1, {2}));
    EXPECT_FALSE(rig.sim.commit(1));
    EXPECT_TRUE(rig.sim.commit(2)) << "allowing fewer, an empty ballot commits";
}

TEST_P(ByMatchMode, BatchVoteCommitsPairs)
{
    SdkRig rig(3, GetParam());
    ASSERT_TRUE(rig.open());
    const bool sn = rig.sim.bySN();
    QSignalSpy done(&rig.sim, &SimBaseStation::downloadFinished);
    // Each row is (item number, title); the keypad stores it as a string list.
    const QVariantList rows{QVariantList{"1", QStringLiteral("预算报告")},
                            QVariantList{"2", QStringLiteral("人事任免")}};
    const QString tags = sn ? rig.sim.keypad(1)->sn : QStringLiteral("1");
    (sn ? rig.batchVote.DownloadListSN(tags, rows) : rig.batchVote.DownloadList(tags, rows));
    ASSERT_TRUE(WaitUntil([&] { return done.size() == 1; }));
    ASSERT_EQ(rig.sim.keypad(1)->batchTable.size(), 2);
    EXPECT_EQ(rig.sim.keypad(1)->batchTable[1], (QStringList{"2", QStringLiteral("人事任免")}));

    KeyLog<BatchVote> log(rig.batchVote);
    // A batch vote: mode 1, item count, table 0, must-full, anonymous, last press, new.
    rig.batchVote.SetBatchMode(1);
    rig.batchVote.SetItemCount(2);
    rig.batchVote.SetTableIndex(0);
    rig.batchVote.SetMustFull(1);
    rig.batchVote.SetAnonymous(1);
    rig.batchVote.SetLastPress(1);
    rig.batchVote.SetNewVote(1);
    rig.batchVote.Start();

    // Both are refused without an event: there is no item 3, and key 4 is past this item's keys.
    EXPECT_FALSE(rig.sim.answerItems(1, {{3, 1}})) << "no third item";
    EXPECT_FALSE(rig.sim.answerItems(1, {{1, 4}})) << "no fourth key";
    ASSERT_TRUE(rig.sim.answerItems(1, {{2, 3}}));
    // Must-full refuses the commit while item 1 has no answer.
    EXPECT_FALSE(rig.sim.commit(1)) << "item 1 unanswered";
    ASSERT_TRUE(rig.sim.answerItems(1, {{1, 1}}));
    ASSERT_TRUE(rig.sim.commit(1));
    // Three events: the two answers (n 0) and the commit (n 1), whose value gives every item's key
    // in item order.
    ASSERT_TRUE(log.waitFor(3));
    const QList<Heard> all = log.all();
    EXPECT_EQ(all[0].n, 0);
    EXPECT_EQ(all[0].value, QStringLiteral("2=3"));
    EXPECT_EQ(all[2].tag, tagOf(rig.sim, 1));
    EXPECT_EQ(all[2].n, 1);
    EXPECT_EQ(all[2].value, QStringLiteral("1=1,2=3"));
}

TEST_P(ByMatchMode, DownloadSucceedsForSomeKeypadsAndFailsForOthers)
{
    SdkRig rig(6, GetParam());
    ASSERT_TRUE(rig.open());
    const bool sn = rig.sim.bySN();
    // Keypad 2's download will fail and keypad 4 stays silent, while 1, 3 and 5 take the list.
    rig.sim.setFailDownload(2, true);
    rig.sim.setPower(4, false);
    QSignalSpy byId(&rig.election, &Election::DataDownload);
    QSignalSpy bySn(&rig.election, &Election::DataDownloadSN);
    QSignalSpy done(&rig.sim, &SimBaseStation::downloadFinished);
    QStringList tags;
    for (int id : {1, 2, 3, 4, 5})
        tags << tagOf(rig.sim, id);
    // A tag that matches no keypad, in the form of the current mode.
    tags << (sn ? QStringLiteral("FFFFFFFF") : QStringLiteral("99")); // on no keypad
    const QVariantList names{QStringLiteral("张三"), QStringLiteral("李四")};
    (sn ? rig.election.DownloadListSN(tags.join(','), names)
        : rig.election.DownloadList(tags.join(','), names));
    ASSERT_TRUE(WaitUntil([&] { return done.size() == 1; }));
    // Three keypads took the list (1, 3, 5) and one failed (2); keypad 4 and the unknown tag are
    // not counted.
    EXPECT_EQ(done[0], (QList<QVariant>{3, 1}));
    ASSERT_TRUE(
        WaitUntil([&] { return !(sn ? bySn : byId).isEmpty() && (sn ? bySn : byId).last()[2] == "END"; }));
    // A run reports through one form of the signal only, the one for the base's match mode.
    EXPECT_TRUE((sn ? byId : bySn).isEmpty());

    // (tag, status, info) in order; silent keypads (off, unknown) send nothing.
    QStringList seen;
    for (const QList<QVariant>& a : (sn ? bySn : byId))
        seen << a[0].toString() + " " + a[1].toString() + " " + a[2].toString();
    // Each answering keypad gives BEGIN and then either STOP with status 1 or FAIL with status 0.
    // The END row names keypad "0".
    const QStringList want{tags[0] + " 0 BEGIN", tags[0] + " 1 STOP",  tags[1] + " 0 BEGIN",
                           tags[1] + " 0 FAIL",  tags[2] + " 0 BEGIN", tags[2] + " 1 STOP",
                           tags[4] + " 0 BEGIN", tags[4] + " 1 STOP",  "0 0 END"};
    EXPECT_EQ(seen, want);
    EXPECT_EQ(rig.sim.keypad(1)->electionTable.size(), 2);
    EXPECT_TRUE(rig.sim.keypad(2)->electionTable.isEmpty());
    EXPECT_TRUE(rig.sim.keypad(4)->electionTable.isEmpty());
}

TEST(DownloadTest, StopDownloadEndsTheRunSilently)
{
    SdkRig rig(3);
    ASSERT_TRUE(rig.open());
    // Slow steps leave time to stop the run after its first event.
    rig.sim.setStepMs(200);
    QSignalSpy events(&rig.batchVote, &BatchVote::DataDownload);
    rig.batchVote.DownloadList(QStringLiteral("1,2,3"), QVariantList{QVariant(QVariantList{"1", "a"})});
    ASSERT_TRUE(WaitUntil([&] { return !events.isEmpty(); }));
    rig.batchVote.StopDownload();
    // How many events the stopped run produced; nothing may be added to it later.
    const qsizetype heard = events.size();
    // A second run afterwards is heard through to its end; nothing of the first one follows.
    rig.sim.setStepMs(0);
    QSignalSpy done(&rig.sim, &SimBaseStation::downloadFinished);
    // A single keypad gives exactly three events (BEGIN, STOP, END), which is where heard + 3
    // comes from.
    rig.batchVote.DownloadList(QStringLiteral("3"), QVariantList{QVariant(QVariantList{"1", "b"})});
    ASSERT_TRUE(WaitUntil([&] { return done.size() == 1; }));
    QTest::qWait(700); // past when the stopped run would have gone on
    EXPECT_EQ(done.size(), 1);
    // Exactly three more proves the stopped run's remaining keypads never reported.
    EXPECT_EQ(events.size(), heard + 3);
    EXPECT_EQ(events.last()[2].toString(), QStringLiteral("END"));
}

TEST(DownloadTest, FileDownloadSendsTheFileAndRefusesBadOnes)
{
    SdkRig rig(3);
    ASSERT_TRUE(rig.open());
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Election.ini"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[Election1]\nName1=A\nName2=B\n");
    f.close();
    QSignalSpy events(&rig.fileDownload, &FileDownload::DataDownload);
    // The wait stops at the END row, recognised by its tag 0.
    ASSERT_TRUE(rig.fileDownload.DownloadFile(QStringLiteral("1,3"), path).isEmpty());
    ASSERT_TRUE(WaitUntil([&] { return !events.isEmpty() && events.last()[0].toInt() == 0; }));
    // The keypad keeps the bare file name and the exact bytes.
    EXPECT_EQ(rig.sim.keypad(3)->fileName, QStringLiteral("Election.ini"));
    EXPECT_EQ(rig.sim.keypad(3)->file, QByteArray("[Election1]\nName1=A\nName2=B\n"));

    // A missing file is refused at once with an error.
    EXPECT_FALSE(rig.fileDownload.DownloadFile(QStringLiteral("1"), dir.filePath(QStringLiteral("none.ini")))
                     .isEmpty());
    QFile big(dir.filePath(QStringLiteral("big.ini")));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    // One byte past kMaxKeypadFileBytes is enough for a refusal.
    big.write(QByteArray(kMaxKeypadFileBytes + 1, 'x'));
    big.close();
    EXPECT_FALSE(rig.fileDownload.DownloadFile(QStringLiteral("1"), big.fileName()).isEmpty());

    // The election then counts the file's candidates.
    rig.election.SetListMode(1);
    rig.election.SetElectCount(1);
    rig.election.Start();
    KeyLog<Election> log(rig.election);
    EXPECT_FALSE(rig.sim.select(3, {3}));
    EXPECT_TRUE(rig.sim.select(3, {2}));
    ASSERT_TRUE(log.waitFor(1));
    EXPECT_EQ(log.last().value, QStringLiteral("1=0,2=1"));
}

// A keypad holding a table file of several elections presents the candidates
// of the election that runs: the section the scan names, else the one whose
// number to elect the scan passed, else the first.
TEST(DownloadTest, AnElectionFileOfSeveralTablesPresentsTheRunningOne)
{
    SdkRig rig(2);
    ASSERT_TRUE(rig.open());
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Election.ini"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // A BOM and CRLF line ends; the three sections list 4, 3 and 2 names, with Select 1, 2 and 1.
    f.write("\xEF\xBB\xBF[Info]\r\nElectionNum=3\r\n"
            "[Election1]\r\nPeople=4\r\nSelect=1\r\nTitle=A\r\nName1=a\r\nName2=b\r\nName3=c\r\nName4=d\r\n"
            "[Election2]\r\nPeople=3\r\nSelect=2\r\nTitle=B\r\nName1=e\r\nName2=f\r\nName3=g\r\n"
            "[Election3]\r\nPeople=2\r\nSelect=1\r\nTitle=C\r\nName1=h\r\nName2=i\r\n");
    f.close();
    QSignalSpy done(&rig.sim, &SimBaseStation::downloadFinished);
    ASSERT_TRUE(rig.fileDownload.DownloadFile(QStringLiteral("1,2"), path).isEmpty());
    ASSERT_TRUE(WaitUntil([&] { return done.size() == 1; }));
    struct Case {
        const char* name;
        int table;
        int toElect;
        int shown;
    };
    // Example: table 0 with 2 to elect picks Election2, the section with Select=2, so 3 are shown.
    // With 5 to elect no section matches, and Election1's 4 are shown.
    const Case cases[] = {
        {"the section named", 3, 1, 2},
        {"the second section named", 2, 2, 3},
        {"no section named: the one electing as many", 0, 2, 3},
        {"no section named, none electing as many: the first", 0, 5, 4},
        {"a section the file lacks", 7, 1, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rig.election.SetListMode(1);
        // The file's count to elect and its select maximum are both set to the case's value.
        rig.election.SetFileElectCount(c.toElect);
        rig.election.SetFileSelectMax(c.toElect);
        rig.election.SetTableIndex(c.table);
        rig.election.SetElectCount(1);
        rig.election.SetNewVote(1);
        ASSERT_TRUE(rig.election.Start().isEmpty());
        EXPECT_EQ(rig.sim.candidatesShown(1), c.shown);
        // A fresh log per case, so waitFor(1) counts only this case's selection.
        KeyLog<Election> log(rig.election);
        EXPECT_FALSE(rig.sim.select(1, {c.shown + 1}));
        EXPECT_TRUE(rig.sim.select(1, {c.shown}));
        ASSERT_TRUE(log.waitFor(1));
        QStringList pairs;
        // Example: with 3 shown the value is "1=0,2=0,3=1", since only the last candidate was
        // selected.
        for (int code = 1; code <= c.shown; ++code)
            pairs << QStringLiteral("%1=%2").arg(code).arg(code == c.shown ? 1 : 0);
        EXPECT_EQ(log.last().value, pairs.join(QLatin1Char(',')));
    }
}

// A vote or evaluation keypad offers the options of the item's key set: the
// key mode and option count are codes the sim reads with the key sets.
TEST(KeySetTest, KeypadsOfferTheKeySetsOptions)
{
    struct Case {
        const char* name;
        QStringList args; // key mode, option count, title, anonymous, last press, new
        int keys;
    };
    // Option counts under key mode 2 read as codes. Example: 5 selects evaluation set 1, which has
    // 4 keys; 2 selects vote set 1, which has 3.
    const Case cases[] = {
        {"vote, key set 0", {"1", "1", ""}, 2},
        {"vote, key set 1", {"0", "2", ""}, 3},
        {"vote, key set 2", {"-1", "3", ""}, 5},
        {"vote with its title, key set 1", {"2", "2", "请表决"}, 3},
        {"evaluation, key set 0", {"2", "4", ""}, 3},
        {"evaluation, key set 1", {"2", "5", ""}, 4},
        {"evaluation, custom set", {"2", "6", ""}, 6},
    };
    SdkRig rig(2);
    // The first list gives the vote key sets and the second the evaluation sets, matching the case
    // names.
    rig.sim.setKeySets({2, 3, 5}, {3, 4, 6});
    ASSERT_TRUE(rig.open());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The StartScan op goes straight to the simulated base without a Vote object. Anonymous,
        // last press and new are all "1".
        ASSERT_TRUE(
            rig.sim.apply({SdkOp::StartScan, SdkTarget::Vote, c.args + QStringList{"1", "1", "1"}, {}})
                .isEmpty());
        EXPECT_EQ(rig.sim.voteMaxKey(), c.keys);
        EXPECT_TRUE(rig.sim.pressKey(1, QString::number(c.keys)));
        // The highest offered key is taken and the next one refused, so voteMaxKey matches what
        // keypads accept.
        EXPECT_FALSE(rig.sim.pressKey(1, QString::number(c.keys + 1)));
    }
    // Without key sets a vote offers the keys of its key mode, or the option count it passed.
    SdkRig bare(1);
    ASSERT_TRUE(bare.open());
    ASSERT_TRUE(
        bare.sim.apply({SdkOp::StartScan, SdkTarget::Vote, {"0", "2", "", "1", "1", "1"}, {}}).isEmpty());
    EXPECT_EQ(bare.sim.voteMaxKey(), 3);
    ASSERT_TRUE(
        bare.sim.apply({SdkOp::StartScan, SdkTarget::Vote, {"2", "4", "", "1", "1", "1"}, {}}).isEmpty());
    EXPECT_EQ(bare.sim.voteMaxKey(), 4);
}

TEST_P(ByMatchMode, HardwareTestReportsEveryKeypadThatIsOn)
{
    SdkRig rig(4, GetParam());
    ASSERT_TRUE(rig.open());
    rig.sim.setPower(3, false);
    rig.sim.setBattery(2, 3.55);
    QSignalSpy byId(&rig.hardwareTest, &HardwareTest::KeyMonitorStatus);
    QSignalSpy bySn(&rig.hardwareTest, &HardwareTest::KeyMonitorStatusSN);
    // Follows the spy whose signal form matches the base's match mode.
    QSignalSpy& spy = rig.sim.bySN() ? bySn : byId;
    // The online test: first setting 0 twice, second 0, third 1.
    rig.hardwareTest.SetTestMode(0);
    rig.hardwareTest.SetTestMode(0);
    rig.hardwareTest.SetRounds(0);
    rig.hardwareTest.SetReportBattery(1);
    ASSERT_TRUE(rig.hardwareTest.Start().isEmpty());
    // Three reports, for keypads 1, 2 and 4; keypad 3 is off.
    ASSERT_TRUE(WaitUntil([&] { return spy.size() == 3; }));
    EXPECT_EQ(spy[1][1].toString(), tagOf(rig.sim, 2));
    EXPECT_DOUBLE_EQ(spy[1][4].toDouble(), 3.55);
    // The battery voltage arrives as a double, not as text.
    EXPECT_EQ(spy[1][4].metaType().id(), QMetaType::Double);
    // A keypad switched on during the test reports itself.
    rig.sim.setPower(3, true);
    // The fourth report comes from keypad 3 once it is switched on during the test.
    ASSERT_TRUE(WaitUntil([&] { return spy.size() == 4; }));
    EXPECT_EQ(spy[3][1].toString(), tagOf(rig.sim, 3));
    rig.hardwareTest.Stop();
    // Stop frees the scan, and no object owns it afterwards.
    EXPECT_EQ(rig.sim.scanOwner(), SdkTarget::Count);
}

TEST(KeypadManageTest, ConfigurationPowerAndNumbers)
{
    SdkRig rig(3);
    ASSERT_TRUE(rig.open());
    QSignalSpy config(&rig.keypadManage, &KeypadManage::KeyConfig);
    rig.keypadManage.WriteConfig(7, 10, 1); // no keypad offered itself: nothing happens
    // Keypads 2 and 3 offer themselves for configuration; ReadConfig then reports each of them.
    rig.sim.holdConfig(2, true);
    rig.sim.holdConfig(3, true);
    rig.keypadManage.ReadConfig();
    ASSERT_TRUE(WaitUntil([&] { return config.size() == 2; }));
    EXPECT_EQ(config[0], (QList<QVariant>{2, 10}));

    // Automatic writing: each held keypad takes the next number in turn.
    EXPECT_FALSE(rig.keypadManage.WriteConfig(0, 10, 1).isEmpty());
    EXPECT_FALSE(rig.keypadManage.WriteConfig(7, 256, 1).isEmpty());
    // Three writes for two held keypads: 7 and 8 are taken, and 9 finds none left, so only two
    // more reports come.
    rig.keypadManage.WriteConfig(7, 15, 1);
    rig.keypadManage.WriteConfig(8, 15, 1);
    rig.keypadManage.WriteConfig(9, 15, 1);
    ASSERT_TRUE(WaitUntil([&] { return config.size() == 4; }));
    EXPECT_EQ(config[2], (QList<QVariant>{7, 15}));
    EXPECT_EQ(config[3], (QList<QVariant>{8, 15}));
    // Renumbering keeps the keypad's SN; keypad 2 no longer exists under its old number.
    EXPECT_EQ(rig.sim.keypad(7)->sn, SimBaseStation::SnFor(2));
    EXPECT_EQ(rig.sim.keypad(2), nullptr);

    rig.keypadManage.ShowKeyID(0, 1);
    // Keypad 8 shows its own number after ShowKeyID with address 0.
    EXPECT_EQ(rig.sim.keypad(8)->display, QStringLiteral("8"));
    rig.keypadManage.PowerOff(0);
    for (const auto& k : rig.sim.keypads())
        EXPECT_FALSE(k.powered);
}

TEST(SimBaseStationTest, RandomAnswersReachEveryKeypadOnce)
{
    SdkRig rig(50);
    ASSERT_TRUE(rig.open());
    // Two of 50 are off, so 48 keypads are expected to answer.
    rig.sim.setPower(10, false);
    rig.sim.setPower(20, false);
    KeyLog<Vote> log(rig.vote);
    rig.vote.SetKeyMode(0);
    rig.vote.SetLastPress(1);
    rig.vote.Start();
    QSignalSpy finished(&rig.sim, &SimBaseStation::randomFinished);
    // The return value is the number of keypads given an answer.
    EXPECT_EQ(rig.sim.answerAllRandom(1, 42), 48);
    ASSERT_TRUE(WaitUntil([&] { return finished.size() == 1; }));
    ASSERT_TRUE(log.waitFor(48));
    QSet<QString> tags;
    for (const Heard& h : log.all()) {
        tags.insert(h.tag);
        EXPECT_TRUE(h.value == "1" || h.value == "2" || h.value == "3") << h.value.toStdString();
    }
    // 48 distinct tags mean each powered keypad answered exactly once.
    EXPECT_EQ(tags.size(), 48);
    EXPECT_FALSE(tags.contains(QStringLiteral("10")));
}

TEST(SimBaseStationTest, KeypadsOutsideTheServedRangeAreNotHeard)
{
    SdkRig rig(5);
    ASSERT_TRUE(rig.open());
    // Following the layout read back earlier, the served range is keypads 1 to 3, so keypad 4's
    // press is refused.
    rig.baseManage.WriteConfig(0, 1, 8, 1, 3, 0);
    rig.vote.Start();
    EXPECT_TRUE(rig.sim.pressKey(3, QStringLiteral("1")));
    EXPECT_FALSE(rig.sim.pressKey(4, QStringLiteral("1")));
}

// A stop hands on first every answer the base raised before it: the object's
// answers come before its end of scan, with no turn of the event loop between.
TEST(ScanStopTest, AnswersTheBaseRaisedBeforeTheStopComeBeforeItsEnd)
{
    struct Case {
        const char* name;
        // Captureless lambdas convert to these function pointers, so each case chooses its object
        // and its start and stop sequences.
        SdkObject* (*object)(SdkRig&);
        QString (*start)(SdkRig&);
        QString (*stop)(SdkRig&);
    };
    const Case cases[] = {
        {"signin", [](SdkRig& r) -> SdkObject* { return &r.signin; },
         [](SdkRig& r) { return r.signin.Start(); }, [](SdkRig& r) { return r.signin.Stop(); }},
        {"vote", [](SdkRig& r) -> SdkObject* { return &r.vote; },
         [](SdkRig& r) {
             r.vote.SetKeyMode(0);
             return r.vote.Start();
         },
         [](SdkRig& r) { return r.vote.Stop(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SdkRig rig(5);
        ASSERT_TRUE(rig.open());
        SdkObject* o = c.object(rig);
        ASSERT_TRUE(c.start(rig).isEmpty());
        QStringList heard;
        // Different connects are needed because Signin's KeyStatus has four arguments and Vote's
        // has three.
        if (o == &rig.signin)
            QObject::connect(&rig.signin, &Signin::KeyStatus,
                             [&](const QString&, int id, int, const QString&) { heard << QString::number(id); });
        else
            QObject::connect(&rig.vote, &Vote::KeyStatus,
                             [&](const QString&, int id, const QString&) { heard << QString::number(id); });
        // Only a false ScanCommand marks the end of scan in the transcript.
        QObject::connect(o, &SdkObject::ScanCommand, [&](bool started) {
            if (!started)
                heard << QStringLiteral("stop");
        });
        for (int k : {2, 4})
            ASSERT_TRUE(rig.sim.pressKey(k, QStringLiteral("1")));
        // All answers before the stop, and the stop itself, must be delivered within this call.
        c.stop(rig);
        EXPECT_EQ(heard, (QStringList{"2", "4", "stop"}));
        // Running the event loop afterwards must add nothing: no answer was left queued behind the
        // stop.
        QCoreApplication::processEvents();
        EXPECT_EQ(heard, (QStringList{"2", "4", "stop"}));
    }
}
