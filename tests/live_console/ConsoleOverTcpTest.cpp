// The operator console with its base reached over TCP: vantrelle-basesim runs
// as its own process, and a base that is connected but off line takes no
// start from the console's strip.
#include "ConsoleFixture.h"

#include "core/IniFile.h"
#include "links/BaseSimProcess.h"
#include "links/net/BaseLinkSettings.h"

namespace vt::test
{
namespace
{

class ConsoleOverTcpTest : public ConsoleFixture
{
protected:
    void SetUp() override
    {
        ConsoleFixture::SetUp();
        ASSERT_TRUE(base.start(DefaultBaseKeyFile(gSysPath.AppPath), "console-over-tcp-secret-0123456789",
                               {"--keys", "20", "--step-ms", "0", "--portray", gSysPath.PortrayIni}));
        gSysPar.ConnectType = 1;
        gSysPar.BaseIP = QStringLiteral("127.0.0.1");
        ASSERT_TRUE(IniFile::write(gSysPath.VoteIni, QStringLiteral("Connect"), QStringLiteral("BasePort"),
                                   QString::number(base.port())));
    }
    void TearDown() override
    {
        if (frmControl::exists())
            delete frmControl::instance();
        frmSDK::Unload();
        base.kill();
        ConsoleFixture::TearDown();
    }
    void Online(int on)
    {
        ASSERT_EQ(base.say("online " + QByteArray::number(on)), QStringLiteral("ok"));
        ASSERT_TRUE(WaitUntil([on] { return gBaseState == on; }, BaseSimProcess::kLongWaitMs));
    }
    // The sign-in time column of the console's delegate list, row by row.
    static QStringList ListedTimes(frmControl* c)
    {
        QStringList times;
        QTreeWidget* lv = c->lvSign();
        for (int r = 0; r < lv->topLevelItemCount(); ++r)
            for (int col = 0; col < lv->columnCount(); ++col)
                if (lv->topLevelItem(r)->text(col).startsWith(QStringLiteral("2026-")))
                    times << QStringLiteral("%1:%2").arg(r + 1).arg(lv->topLevelItem(r)->text(col));
        return times;
    }

    BaseSimProcess base;
};

// Sign-in and a re-vote started from the console's strip while the base is
// off line: nothing is cleared in the meeting file or on the console.
TEST_F(ConsoleOverTcpTest, StartsWhileTheBaseIsOfflineClearNothing)
{
    Hall(4);
    gAdoConn->execute("Update T_RY Set ry_signtime='2026-12-12  08:30:00' Where ry_seat<=3");
    const int32_t id = Item(QStringLiteral("表决一"), 0, VoteParText());
    gAdoConn->execute("Update T_YA Set ya_state=2, ya_result=?, ya_date=? Where ya_id=?",
                      {Par({"", "4", "3", "3", "1", "1/3/0/0", "", ""}), "2026-12-12  08:40:00", id});
    LoadVoteMan();
    frmControl* c = Open(1);
    ASSERT_TRUE(c);
    ASSERT_TRUE(WaitUntil([] { return gBaseState == 1; }, BaseSimProcess::kLongWaitMs));
    frmFlowScan* f = frmFlowScan::instance();
    const QStringList listed = ListedTimes(c);
    ASSERT_EQ(listed.size(), 3);
    ASSERT_EQ(Cell(c->mshSign(), 1, 1), QStringLiteral("3"));

    Online(0);
    Boxes().clear();
    Boxes().answers = {vbYes};
    f->cmdScan(1)->click();
    ASSERT_FALSE(Boxes().boxes.empty());
    EXPECT_TRUE(Boxes().boxes.back().text.startsWith(QStringLiteral("基站离线（已连接，但基站报告不在线），未开始签到")))
        << Boxes().boxes.back().text.toStdString();
    EXPECT_EQ(SignedInRows(), 3);
    EXPECT_EQ(ListedTimes(c), listed);
    EXPECT_EQ(Cell(c->mshSign(), 1, 1), QStringLiteral("3"));
    EXPECT_EQ(gtMeetInfo.iPresentCount, 3);
    EXPECT_FALSE(gbKeyScanning);

    c->optNetState_Click(nsVote);
    ASSERT_EQ(c->CurrentShow(), nsVote);
    c->lvYA_Click(1);
    ASSERT_EQ(gCurFlowIdx, 1);
    const QStringList voted = YaRow(id);
    ASSERT_EQ(Row(c->lvYA(), 1, 2), QStringLiteral("√"));
    Boxes().clear();
    Boxes().answers = {vbYes};
    f->cmdScan(1)->click();
    ASSERT_FALSE(Boxes().boxes.empty());
    EXPECT_TRUE(Boxes().boxes.back().text.startsWith(QStringLiteral("基站离线（已连接，但基站报告不在线），未开始表决")))
        << Boxes().boxes.back().text.toStdString();
    EXPECT_EQ(YaRow(id), voted);
    EXPECT_EQ(Row(c->lvYA(), 1, 2), QStringLiteral("√"));
    EXPECT_FALSE(gbKeyScanning);
    EXPECT_TRUE(c->optNetState(nsSign)->isEnabled());
}

// A vote on the operator console as after a program start (nobody signed in
// this session, the sign-ins stored before): the presses count by those
// sign-ins and the item's rules, the console shows the running count, and the
// stored result holds them.
TEST_F(ConsoleOverTcpTest, AVoteAfterOpeningCountsByTheStoredSignIns)
{
    struct Case {
        int16_t signVote;
        const char* present;
        const char* pressed;
        const char* tallies;
    };
    // Keypads 1 to 4 are signed in; 5 is not, and counts only when anybody may vote.
    for (const Case& k : {Case{1, "4", "3", "1/2/1"}, Case{0, "6", "4", "2/3/1"}}) {
        SCOPED_TRACE(k.signVote);
        Hall(6);
        gAdoConn->execute("Update T_RY Set ry_signtime='2026-12-12  08:30:00' Where ry_seat<=4");
        const int32_t id = Item(QStringLiteral("表决一"), 0, VoteParText());
        LoadVoteMan();
        gtMeetInfo.hy_signvote = k.signVote;
        frmControl* c = Open(2);
        ASSERT_TRUE(c);
        ASSERT_TRUE(WaitUntil([] { return gBaseState == 1; }, BaseSimProcess::kLongWaitMs));
        frmFlowScan* f = frmFlowScan::instance();
        f->cmdScan(1)->click();
        ASSERT_TRUE(gbKeyScanning);
        ASSERT_TRUE(base.waitLine(QStringLiteral("scan vote started")).hasMatch());
        // In this order, so that keypad 5 has been heard when the last one counts.
        for (const char* press : {"press 5 1", "press 1 1", "press 2 1", "press 3 2"})
            ASSERT_EQ(base.say(press), QStringLiteral("ok")) << press;
        const int want = QByteArray(k.pressed).toInt();
        ASSERT_TRUE(WaitUntil([want] { return GetShowVotes(0, false) >= want; }, BaseSimProcess::kLongWaitMs));
        Second(f);
        EXPECT_EQ(Cell(c->mshVote(), 1, 1), QString::fromLatin1(k.present));
        EXPECT_EQ(Cell(c->mshVote(), 2, 1), QString::fromLatin1(k.pressed));
        EXPECT_EQ(f->labRevKey()->text(), QString::fromLatin1(k.pressed) + QLatin1Char('/') + QString::fromLatin1(k.present));
        f->cmdScan(0)->click();
        ASSERT_FALSE(gbKeyScanning);
        QStringList stored;
        SplitEsc(stored, YaRow(id).value(1), QLatin1Char('|'));
        EXPECT_EQ((QStringList{stored.value(2), stored.value(3), stored.value(5)}),
                  (QStringList{QString::fromLatin1(k.present), QString::fromLatin1(k.pressed),
                               QString::fromLatin1(k.tallies)}));
        delete c;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        gAdoConn->execute("Delete From T_RY");
        gAdoConn->execute("Delete From T_YA");
        items_ = 0;
    }
}

// Card sign-in over TCP: card 11 is refused under another program's write
// lock, and while its box stands the lock goes and cards 12 to 20 are read.
// They are taken while the box stands, in their order, counted, stored and
// shown in this sign-in; after the stop, the next sign-in counts only its own
// card.
TEST_F(ConsoleOverTcpTest, CardsReadWhileABoxStandsCountInTheirOwnSignIn)
{
    Hall(20);
    gtMeetInfo.hy_icvote = 1;
    LoadVoteMan();
    frmControl* c = Open(1);
    ASSERT_TRUE(c);
    ASSERT_TRUE(WaitUntil([] { return gBaseState == 1; }, BaseSimProcess::kLongWaitMs));
    frmFlowScan* f = frmFlowScan::instance();
    Boxes().answers = {vbYes};
    f->cmdScan(1)->click();
    ASSERT_TRUE(gbKeyScanning);
    ASSERT_TRUE(base.waitLine(QStringLiteral("scan signin started")).hasMatch());
    auto read = [&](int k) { return base.say("card " + QByteArray::number(k) + ' ' + QByteArray::number(k)); };
    for (int k = 1; k <= 10; ++k)
        ASSERT_EQ(read(k), QStringLiteral("ok")) << k;
    ASSERT_TRUE(WaitUntil([] { return GetSignedCount() == 10; }, BaseSimProcess::kLongWaitMs));

    std::unique_ptr<SqliteDb> lock = HoldWriteLock();
    Boxes().clear();
    int signedInBox = -1;
    SetMsgBoxHandler([&](const MsgBoxRequest& r) {
        Boxes().boxes.push_back(r);
        if (signedInBox < 0) {
            // The box stands while the lock goes and the next cards are read.
            lock.reset();
            for (int k = 12; k <= 20; ++k)
                EXPECT_EQ(read(k), QStringLiteral("ok")) << k;
            (void)WaitUntil([] { return GetSignedCount() == 19; }, 20000);
            signedInBox = GetSignedCount();
        }
        return int(vbOK);
    });
    ASSERT_EQ(read(11), QStringLiteral("ok"));
    ASSERT_TRUE(WaitUntil([&] { return signedInBox >= 0; }, BaseSimProcess::kLongWaitMs));
    InstallBoxRecorder();
    EXPECT_EQ(signedInBox, 19);
    EXPECT_EQ(Boxes().boxes.size(), 1u);
    Second(f);
    EXPECT_EQ(f->labRevKey()->text(), QStringLiteral("19/20"));
    EXPECT_EQ(Cell(c->mshSign(), 1, 1), QStringLiteral("19"));
    f->cmdScan(0)->click();
    ASSERT_FALSE(gbKeyScanning);
    QStringList times = StoredSignTimes();
    EXPECT_EQ(times.count(QString()), 1);
    EXPECT_TRUE(times.value(10).isEmpty());
    EXPECT_EQ(SignedInRows(), 19);

    // The next sign-in: one card, one delegate.
    Boxes().answers = {vbYes};
    f->cmdScan(1)->click();
    ASSERT_TRUE(gbKeyScanning);
    ASSERT_TRUE(base.waitLine(QStringLiteral("scan signin started")).hasMatch());
    ASSERT_EQ(read(1), QStringLiteral("ok"));
    ASSERT_TRUE(WaitUntil([] { return GetSignedCount() >= 1; }, BaseSimProcess::kLongWaitMs));
    Second(f);
    EXPECT_EQ(f->labRevKey()->text(), QStringLiteral("1/20"));
    f->cmdScan(0)->click();
    EXPECT_EQ(SignedInRows(), 1);
    times = StoredSignTimes();
    EXPECT_FALSE(times.value(0).isEmpty());
}

} // namespace
} // namespace vt::test
