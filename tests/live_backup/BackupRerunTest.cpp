// A result the operator replaces on purpose (a vote run again, a sign-in
// started again) reaches the backup machine as a message: at once while the
// link is up, and after a cut ahead of the meeting file of the next push. So
// the backup never takes the main machine's deliberate change for a result
// only it holds: it keeps no copy of its file and the main machine's operator
// gets no box; a result only the backup holds is still kept and told.
#include "MachineRole.h"

#include "core/mdlSys.h"
#include "links/BackupMessages.h"
#include "links/net/BaseLinkSettings.h"
#include "links/net/SocketClient.h"
#include "links/net/SocketServer.h"
#include "live/BackupPush.h"
#include "live/frmRecvFile.h"
#include "shell/BackupLinks.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>

namespace vt::test
{
namespace
{

// ---- against a scripted backup machine, in this process ----

class BackupRerunTest : public LiveFixture
{
protected:
    void SetUp() override
    {
        LiveFixture::SetUp();
        InstallBoxRecorder();
        LinkOnLoopback();
        gSysPar.OperateMode = 0;
        gControlReceiver = {};
        tokens.clear();
        answerData = true;
        refuseData = false;
        heldAnswers.clear();
        // The peer answers every message and offer as stored, says the token of
        // the meeting copy it stored last, and records what came.
        ASSERT_NO_FATAL_FAILURE(StartLoopbackPeer(peer));
        QObject::connect(peer.get(), &SocketServer::ReceiveCmd, peer.get(),
                         [this](const QString& ip, int m, int t, int s, const QString& c) {
                             if (tokens.take(m, s, c))
                                 return;
                             if (m == CmdModeFile) {
                                 const auto offer = ParseFileOffer(c);
                                 ASSERT_TRUE(offer);
                                 if (offeredMeeting && offer->param == BackupFileParamText(FileKindMeetDb))
                                     offeredMeeting(offer->path);
                                 got << QStringLiteral("file ") + QFileInfo(offer->path).fileName();
                                 peer->SendCmd(ip, CmdModeFile, 1, FileStateStored, offer->path);
                                 tokens.stored(*offer);
                                 return;
                             }
                             if (m == CmdModeSysSet)
                                 tokens.settings(peer.get(), ip);
                             got << (m == CmdModeSysSet
                                         ? QStringLiteral("settings")
                                         : QStringLiteral("cmd %1 %2 %3").arg(t).arg(s).arg(c));
                             // A stalled backup takes data pushes without a word
                             // (held, for the test to answer); a refusing one does not store them.
                             if (m == CmdModeNetCmd && s == 2 && !answerData) {
                                 heldAnswers << std::make_pair(ip, t);
                                 return;
                             }
                             if (m == CmdModeNetCmd && s == 2 && refuseData) {
                                 peer->SendCmd(ip, m, t, CmdStateNotStored, QStringLiteral("保存失败"));
                                 return;
                             }
                             peer->SendCmd(ip, m, t, s, QString());
                         });
        Hall(3);
        ASSERT_EQ(gAdoConn->execute("Update T_HY Set hy_manproper=3, hy_signvote=0"), 1);
        id = Item(QStringLiteral("预算"), 0, VoteParText());
        OpenConsolePush();
        connect();
    }
    void TearDown() override
    {
        offeredMeeting = nullptr;
        BackupPush::instance()->DetachConsole();
        gBackupLinks = {};
        gControlReceiver = {};
        gSysPar.BackupEnabled = false;
        gSysPar.MainIP.clear();
        LiveFixture::TearDown();
        peer.reset();
    }

    // Connects, and waits until the push has reached its end.
    void connect()
    {
        got.clear();
        ASSERT_TRUE(Host()->RunBackupOperate());
        settled();
    }
    void cut()
    {
        frmSDK* h = Host();
        h->CloseBackupClient();
        ASSERT_TRUE(WaitUntil([&] { return !h->sckBackupClient()->Connected(); }));
    }
    // The last push has ended and nothing waits for an answer.
    void settled()
    {
        ASSERT_TRUE(WaitUntil([&] {
            return got.contains(QStringLiteral("cmd 0 0 ")) && Host()->sckBackupClient()->Connected() &&
                   Host()->backupPendingCount() == 0;
        })) << got.join("; ").toStdString();
    }
    QString meetFile() const { return QStringLiteral("file ") + QFileInfo(meeting_).fileName(); }
    // The item's state message as its stored row gives it.
    QString stateOfItem() const
    {
        const QStringList row = YaRow(id);
        return QStringLiteral("cmd 2 2 ") + BuildBackupVoteData(QString::number(id), row[0], row[1], row[2]);
    }
    QString signTimes() const
    {
        QStringList times;
        for (int i = 1; i <= giVoteManCount; ++i)
            times << gtVoteMan[size_t(i)].ry_signTime;
        return QStringLiteral("cmd 1 2 ") + BuildBackupSignData(times);
    }
    void vote(const QString& key)
    {
        for (int k = 1; k <= 3; ++k)
            ASSERT_TRUE(Press(k, key));
    }

    std::unique_ptr<SocketServer> peer;
    // Shown each meeting copy offered, by its path, before it is answered.
    std::function<void(const QString&)> offeredMeeting;
    QStringList got;
    PeerTokens tokens;
    // The peer answers the data pushes (sign-in times, results), and stores them.
    bool answerData = true;
    bool refuseData = false;
    // The data pushes a stalled peer has not answered: the link and the message type.
    QList<std::pair<QString, int>> heldAnswers;
    int32_t id = 0;
};

TEST_F(BackupRerunTest, AResultReplacedOnPurposeGoesAtOnceOrAheadOfTheNextMeetingFile)
{
    struct Case {
        const char* name;
        bool signIn;      // a sign-in started again, else the vote
        bool cutAtStart;  // the link is down when it starts again
        bool stopInCut;   // the link goes after the start; the stop comes before it is back
    };
    const Case cases[] = {
        {"vote, link up", false, false, false},
        {"vote started again during a cut", false, true, false},
        {"vote stopped during a cut", false, false, true},
        {"sign-in, link up", true, false, false},
        {"sign-in started again during a cut", true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        frmFlowScan* f = Console(c.signIn);
        // Done once and pushed: the backup holds it.
        f->cmdScan_Click(1);
        vote(QStringLiteral("1"));
        got.clear();
        f->cmdScan_Click(0);
        ASSERT_TRUE(c.signIn ? SignedInRows() == 3 : YaRow(id)[0] != QLatin1String("0"));
        settled();

        got.clear();
        if (c.cutAtStart)
            cut();
        Boxes().answers = {vbYes};
        f->cmdScan_Click(1);
        ASSERT_TRUE(gbKeyScanning);
        const QString cleared = c.signIn ? signTimes() : stateOfItem();
        if (!c.cutAtStart && !c.stopInCut) {
            // At once, before anything else; a meeting file pushed meanwhile carries nothing twice.
            ASSERT_TRUE(WaitUntil([&] { return !got.isEmpty(); }));
            EXPECT_EQ(got.first(), cleared);
            gBackupLinks.UpdateBackupMeetDB();
            ASSERT_TRUE(WaitUntil([&] { return got.contains(meetFile()); })) << got.join("; ").toStdString();
            if (!c.signIn) {
                EXPECT_EQ(got.count(cleared), 1) << got.join("; ").toStdString();
            }
            continue;
        }
        if (c.stopInCut) {
            cut();
            vote(QStringLiteral("2"));
            f->cmdScan_Click(0);
            ASSERT_FALSE(gbKeyScanning);
        }
        // Back on the link: what changed goes ahead of the meeting file, once.
        const QString now = c.signIn ? signTimes() : stateOfItem();
        connect();
        const qsizetype file = got.indexOf(meetFile());
        ASSERT_GE(file, 0) << got.join("; ").toStdString();
        const qsizetype at = got.indexOf(now);
        EXPECT_GE(at, 0) << got.join("; ").toStdString();
        EXPECT_LT(at, file) << got.join("; ").toStdString();
        EXPECT_EQ(got.count(now), 1) << got.join("; ").toStdString();
        // Once a meeting file holding it is stored, the next connection carries it no more.
        cut();
        connect();
        EXPECT_EQ(got.count(now), 0) << got.join("; ").toStdString();
    }
}

// A stop the meeting file refused keeps its result; stored by 重试 once another
// item has become current, it reaches the backup all the same, as the file
// holds it, with the meeting file after it (its named answers).
TEST_F(BackupRerunTest, AKeptResultStoredOnceAnotherItemIsCurrentGoesWithItsFile)
{
    ASSERT_EQ(gAdoConn->execute("Update T_YA Set ya_rule=1 Where ya_id=?", {id}), 1);
    Item(QStringLiteral("第二项"), 0, VoteParText());
    gCurFlowIdx = 1;
    frmFlowScan* f = Console(false);
    f->cmdScan_Click(1);
    ASSERT_TRUE(gbKeyScanning);
    vote(QStringLiteral("1"));
    std::unique_ptr<SqliteDb> lock = HoldWriteLock();
    // Kept (Esc) when its question comes.
    Boxes().answers = {vbClosed};
    f->cmdScan_Click(0);
    ASSERT_TRUE(f->resultUnstored());
    // Another item is made current before the kept result is stored.
    lock.reset();
    f->PreviewFlow(2, false);
    ASSERT_NE(gtFVYA.ya_id, id);
    settled();
    got.clear();
    SetMsgBoxHandler([](const MsgBoxRequest& r) {
        Boxes().boxes.push_back(r);
        return (r.style & 7) == vbRetryCancel ? int(vbRetry) : int(vbOK);
    });
    f->ResolveUnstoredResult(false);
    InstallBoxRecorder();
    ASSERT_FALSE(f->resultUnstored());
    ASSERT_EQ(AjRows(id).size(), 3);
    settled();
    ASSERT_FALSE(got.isEmpty());
    EXPECT_EQ(got.first(), stateOfItem()) << got.join("; ").toStdString();
    EXPECT_NE(YaRow(id).value(0), QStringLiteral("0"));
    EXPECT_GT(got.indexOf(meetFile()), 0) << got.join("; ").toStdString();
}

// A count the meeting file refused at its stop (the operator keeps it) goes to
// the backup at once, as a stop's result would, so that it outlives this
// machine; while it is kept it is what the backup is told of the item, never
// the state the file still holds. Stored by 重试, the stored result goes with
// the meeting file; given up, the backup takes the state the file holds.
TEST_F(BackupRerunTest, AKeptCountGoesToTheBackupAtOnceUntilStoredOrGivenUp)
{
    struct Case {
        const char* name;
        bool signIn;
        bool store; // 重试 once the file is free, else 取消 and 是
    };
    const Case cases[] = {
        {"vote, stored", false, true},
        {"vote, given up", false, false},
        {"sign-in, stored", true, true},
        {"sign-in, given up", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        ASSERT_EQ(gAdoConn->execute("Update T_YA Set ya_rule=1 Where ya_id=?", {id}), 1);
        frmFlowScan* f = Console(c.signIn);
        // What the file holds once the scan has started, and still at its refused stop.
        const QString noneSigned = signTimes();
        f->cmdScan_Click(1);
        ASSERT_TRUE(gbKeyScanning);
        const QString fileHolds = c.signIn ? noneSigned : stateOfItem();
        vote(QStringLiteral("1"));
        std::unique_ptr<SqliteDb> lock = HoldWriteLock();
        got.clear();
        // While the question stands, the backup has what was counted.
        QString kept;
        bool seen = false;
        SetMsgBoxHandler([&](const MsgBoxRequest& r) {
            Boxes().boxes.push_back(r);
            if ((r.style & 7) == vbRetryCancel) {
                const QString prefix = c.signIn ? QStringLiteral("cmd 1 2 ") : QStringLiteral("cmd 2 2 ");
                seen = WaitUntil([&] {
                    for (const QString& g : got)
                        if (g.startsWith(prefix) && g != fileHolds) {
                            kept = g;
                            return true;
                        }
                    return false;
                });
                if (c.store) {
                    lock.reset();
                    return int(vbRetry);
                }
                return int(vbCancel);
            }
            return (r.style & 7) == vbYesNo ? int(vbYes) : int(vbOK);
        });
        f->cmdScan_Click(0);
        ASSERT_TRUE(WaitUntil([&] { return !f->resultUnstored() && !Boxes().boxes.empty(); }));
        InstallBoxRecorder();
        EXPECT_TRUE(seen) << got.join("; ").toStdString();
        // Only the count went ahead: no meeting file lacking it.
        EXPECT_FALSE(got.mid(0, got.indexOf(kept)).contains(meetFile())) << got.join("; ").toStdString();
        lock.reset();
        if (c.store) {
            ASSERT_TRUE(c.signIn ? SignedInRows() == 3 : AjRows(id).size() == 3);
            // What the backup held is what the file holds now; the file follows it.
            EXPECT_EQ(kept, c.signIn ? signTimes() : stateOfItem());
            EXPECT_TRUE(WaitUntil([&] { return got.contains(meetFile()); })) << got.join("; ").toStdString();
        } else {
            ASSERT_TRUE(c.signIn ? SignedInRows() == 0 : YaRow(id).value(0) == QLatin1String("0"));
            // The backup takes the file's state back, after the count.
            EXPECT_TRUE(WaitUntil([&] { return got.lastIndexOf(fileHolds) > got.indexOf(kept); }))
                << got.join("; ").toStdString();
        }
    }
}

// A count given up (取消, 是) while the backup is away: the backup may hold
// it, from the stop's message, and the copy of the next connection lacks
// it. It is said, as given up, ahead of that copy, which the backup then
// takes without keeping its own file for it; once a copy made since is
// stored there, it is said no more.
TEST_F(BackupRerunTest, ACountGivenUpWhileTheBackupIsAwayIsSaidAheadOfTheNextCopy)
{
    for (const bool signIn : {false, true}) {
        SCOPED_TRACE(signIn ? "sign-in" : "vote");
        TearDown();
        SetUp();
        frmFlowScan* f = Console(signIn);
        f->cmdScan_Click(1);
        ASSERT_TRUE(gbKeyScanning);
        vote(QStringLiteral("1"));
        // What reaches the backup, in order: the notices of counts and the meeting files.
        QStringList seq;
        QObject::connect(peer.get(), &SocketServer::ReceiveCmd, peer.get(),
                         [&](const QString&, int m, int, int st, const QString& c) {
                             if (m == CmdModeFile && (st == FileStateGivenUp || st == FileStateKeptCounts))
                                 seq << QStringLiteral("notice %1 %2").arg(st).arg(c);
                             else if (m == CmdModeFile && st == FileStateOffer)
                                 seq << QStringLiteral("file ") + QFileInfo(ParseFileOffer(c)->path).fileName();
                         });
        std::unique_ptr<SqliteDb> lock = HoldWriteLock();
        CountStates gaveUp;
        SetMsgBoxHandler([&](const MsgBoxRequest& r) {
            Boxes().boxes.push_back(r);
            if ((r.style & 7) == vbRetryCancel) {
                // Kept, and said to the backup as kept; then the backup goes.
                const QString keptNotice = QStringLiteral("notice %1 ").arg(int(FileStateKeptCounts));
                EXPECT_TRUE(WaitUntil([&] { return !seq.filter(keptNotice).isEmpty(); }));
                const QStringList said = seq.filter(keptNotice);
                const auto kept = said.isEmpty() ? std::nullopt : ParseCountStates(said.last().section(' ', 2));
                EXPECT_TRUE(kept && !kept->empty());
                if (kept)
                    gaveUp = *kept;
                cut();
                return int(vbCancel);
            }
            return (r.style & 7) == vbYesNo ? int(vbYes) : int(vbOK);
        });
        f->cmdScan_Click(0);
        ASSERT_TRUE(WaitUntil([&] { return !f->resultUnstored() && !f->signInsUnstored(); }));
        InstallBoxRecorder();
        lock.reset();
        ASSERT_FALSE(gaveUp.empty());
        EXPECT_EQ(signIn ? int(gaveUp.signIns.size()) : int(gaveUp.results.size()), signIn ? 3 : 1);

        // The backup back: the given-up count goes ahead of the meeting file, as it went.
        seq.clear();
        connect();
        const QString given = QStringLiteral("notice %1 ").arg(int(FileStateGivenUp)) + BuildCountStates(gaveUp);
        ASSERT_GE(seq.indexOf(given), 0) << seq.join("; ").toStdString();
        EXPECT_LT(seq.indexOf(given), seq.indexOf(meetFile())) << seq.join("; ").toStdString();
        // Nothing is kept any more.
        EXPECT_TRUE(seq.contains(QStringLiteral("notice %1 ").arg(int(FileStateKeptCounts))))
            << seq.join("; ").toStdString();

        // That copy stored there, the next connection says it no more.
        seq.clear();
        cut();
        connect();
        EXPECT_TRUE(seq.contains(meetFile())) << seq.join("; ").toStdString();
        EXPECT_TRUE(seq.filter(QStringLiteral("notice %1 ").arg(int(FileStateGivenUp))).isEmpty())
            << seq.join("; ").toStdString();
    }
}

// A kept count is what a new connection carries of the item ahead of the
// meeting file, which lacks it, however often the file goes meanwhile.
TEST_F(BackupRerunTest, AKeptCountGoesAheadOfEveryMeetingFileOfANewConnection)
{
    frmFlowScan* f = Console(false);
    f->cmdScan_Click(1);
    vote(QStringLiteral("1"));
    const QString cleared = stateOfItem();
    std::unique_ptr<SqliteDb> lock = HoldWriteLock();
    Boxes().answers = {vbClosed};
    f->cmdScan_Click(0);
    ASSERT_TRUE(WaitUntil([&] { return !Boxes().boxes.empty(); }));
    ASSERT_TRUE(f->resultUnstored());
    lock.reset();
    const auto keptOne = [&] {
        for (const QString& g : got)
            if (g.startsWith(QStringLiteral("cmd 2 2 ")) && g != cleared)
                return g;
        return QString();
    };
    ASSERT_TRUE(WaitUntil([&] { return !keptOne().isEmpty(); })) << got.join("; ").toStdString();
    const QString kept = keptOne();
    // A meeting file pushed on the same link lacks it; the backup was told it already.
    got.clear();
    gBackupLinks.UpdateBackupMeetDB();
    settled();
    EXPECT_FALSE(got.contains(cleared)) << got.join("; ").toStdString();
    // A new connection carries it ahead of the file, twice over.
    for (int round = 0; round < 2; ++round) {
        cut();
        connect();
        const qsizetype file = got.indexOf(meetFile());
        ASSERT_GE(file, 0) << got.join("; ").toStdString();
        EXPECT_GE(got.indexOf(kept), 0) << got.join("; ").toStdString();
        EXPECT_LT(got.indexOf(kept), file) << got.join("; ").toStdString();
        EXPECT_FALSE(got.contains(cleared)) << got.join("; ").toStdString();
    }
    EXPECT_TRUE(f->resultUnstored());
}

// A backup started again, or whose file was replaced meanwhile, cannot say at
// the next connection that it holds this meeting: a kept count waits for its
// word, which the meeting file brings. So that file carries the kept count
// (the named answers aside, which only this machine's file will hold): the
// backup takes it with the file, and finds nothing in its own file, which
// holds the count as it went at the stop, that the received file lacks; it
// keeps no file aside and tells the main machine nothing it does not have.
TEST_F(BackupRerunTest, AKeptCountIsInTheMeetingFileOfAConnectionWithoutTheBackupsWord)
{
    for (const bool signIn : {false, true}) {
        SCOPED_TRACE(signIn ? "sign-in" : "vote");
        TearDown();
        SetUp();
        ASSERT_EQ(gAdoConn->execute("Update T_YA Set ya_rule=1 Where ya_id=?", {id}), 1);
        frmFlowScan* f = Console(signIn);
        // What the file holds once the scan has started, and still at its refused stop.
        const QString noneSigned = signTimes();
        f->cmdScan_Click(1);
        ASSERT_TRUE(gbKeyScanning);
        const QString fileHolds = signIn ? noneSigned : stateOfItem();
        vote(QStringLiteral("1"));
        const QString prefix = signIn ? QStringLiteral("cmd 1 2 ") : QStringLiteral("cmd 2 2 ");
        // What each meeting copy offered holds of the item or the sign-ins, as a message would say it.
        QStringList offered;
        offeredMeeting = [&](const QString& path) {
            SqliteDb db;
            ASSERT_TRUE(db.open(path, SqliteDb::Mode::System));
            if (!signIn) {
                SqlStatement ya = db.prepare("Select ya_state, ya_result, ya_date From T_YA Where ya_id=?");
                ya.bindAll({id});
                ASSERT_TRUE(ya.next());
                offered << prefix + BuildBackupVoteData(QString::number(id), ya.text(0), ya.text(1), ya.text(2));
                return;
            }
            QStringList times;
            SqlStatement ry = db.prepare("Select ry_signtime From T_RY Where ry_id=?");
            for (int i = 1; i <= giVoteManCount; ++i) {
                ry.reset();
                ry.bindAll({gtVoteMan[size_t(i)].ry_id});
                times << (ry.next() ? ry.text(0) : QString());
            }
            offered << prefix + BuildBackupSignData(times);
        };
        std::unique_ptr<SqliteDb> lock = HoldWriteLock();
        QString kept;
        QStringList onNewConnection;
        SetMsgBoxHandler([&](const MsgBoxRequest& r) {
            Boxes().boxes.push_back(r);
            if ((r.style & 7) != vbRetryCancel)
                return int(vbOK);
            if (kept.isEmpty()) {
                // Goes at the stop, the link up and the backup's word given.
                WaitUntil([&] {
                    for (const QString& g : got)
                        if (g.startsWith(prefix) && g != fileHolds)
                            kept = g;
                    return !kept.isEmpty();
                });
                // With the question standing, the backup is started again: it
                // holds no copy it can name at the next connection.
                tokens.clear();
                offered.clear();
                cut();
                connect();
                onNewConnection = got;
            }
            lock.reset();
            return int(vbRetry);
        });
        f->cmdScan_Click(0);
        ASSERT_TRUE(WaitUntil([&] { return !f->resultUnstored() && !f->signInsUnstored(); }));
        InstallBoxRecorder();
        ASSERT_FALSE(kept.isEmpty()) << got.join("; ").toStdString();
        // The meeting file of the new connection holds the kept count; it goes
        // as a message only after the backup has stored that file.
        ASSERT_FALSE(offered.isEmpty()) << onNewConnection.join("; ").toStdString();
        EXPECT_EQ(offered.first().toStdString(), kept.toStdString());
        const qsizetype file = onNewConnection.indexOf(meetFile());
        ASSERT_GE(file, 0) << onNewConnection.join("; ").toStdString();
        EXPECT_GT(onNewConnection.indexOf(kept), file) << onNewConnection.join("; ").toStdString();
        // Stored by 重试: the file holds it, named answers and all, and so does the next copy.
        ASSERT_TRUE(WaitUntil([&] { return got.count(meetFile()) > onNewConnection.count(meetFile()); }))
            << got.join("; ").toStdString();
        EXPECT_EQ(offered.last().toStdString(), (signIn ? signTimes() : stateOfItem()).toStdString());
        EXPECT_EQ(signIn ? SignedInRows() : int(AjRows(id).size()), 3);
    }
}

// The question about a kept count says that it went to the backup only once
// the backup answered that it stored it (and then that a give-up undoes it
// there too); a backup that has not answered it yet holds it only maybe; a
// backup that refused it is said so, with its words, and gets it again with
// the next meeting file; one not reachable with the operator console open
// gets it at the next connection, and without a link (one screen, 双机备份
// on) it went nowhere: nothing is undone there.
TEST_F(BackupRerunTest, AKeptCountIsSaidToBeOnTheBackupOnlyOnceItAnswered)
{
    enum class Backup { Answered, Stalled, Refusing, Unreachable, NoLink };
    const struct {
        const char* name;
        bool signIn;
        Backup backup;
        QString sent;   // what the question says of the backup
        QString undone; // what 取消 and its confirmation say of it
    } cases[] = {
        {"vote, the backup answered", false, Backup::Answered, QStringLiteral("；结果已同时发往备份机。"),
         QStringLiteral("，备份机上的这一结果也随之撤销")},
        {"vote, a stalled backup", false, Backup::Stalled,
         QStringLiteral("；结果已发往备份机，尚未得到备份机的确认。"),
         QStringLiteral("，备份机上的这一结果如已保存也随之撤销")},
        {"vote, a refusing backup", false, Backup::Refusing,
         QStringLiteral("；结果已发往备份机，但备份机未能保存（备份机：保存失败）；"
                        "本机在下次向备份机发送会议文件时（如备份机重新连接后）再次发送。"),
         QStringLiteral("，也不再发往备份机")},
        {"vote, the backup unreachable", false, Backup::Unreachable,
         QStringLiteral("；结果尚未得到备份机的确认，将在备份机连接后发往备份机。"),
         QStringLiteral("，也不再发往备份机")},
        {"vote, one screen without a link", false, Backup::NoLink,
         QStringLiteral("；本机没有连接备份机，结果没有发往备份机。"), QString()},
        {"sign-in, the backup answered", true, Backup::Answered,
         QStringLiteral("本次签到的结果已同时发往备份机。"), QStringLiteral("，备份机上的这些签到也随之撤销")},
        {"sign-in, a stalled backup", true, Backup::Stalled,
         QStringLiteral("本次签到的结果已发往备份机，尚未得到备份机的确认。"),
         QStringLiteral("，备份机上的这些签到如已保存也随之撤销")},
        {"sign-in, a refusing backup", true, Backup::Refusing,
         QStringLiteral("本次签到的结果已发往备份机，但备份机未能保存（备份机：保存失败）；"
                        "本机在下次向备份机发送会议文件时（如备份机重新连接后）再次发送。"),
         QStringLiteral("，也不再发往备份机")},
        {"sign-in, the backup unreachable", true, Backup::Unreachable,
         QStringLiteral("本次签到的结果尚未得到备份机的确认，将在备份机连接后发往备份机。"),
         QStringLiteral("，也不再发往备份机")},
        {"sign-in, one screen without a link", true, Backup::NoLink,
         QStringLiteral("本机没有连接备份机，本次签到的结果没有发往备份机。"), QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        ASSERT_EQ(gAdoConn->execute("Update T_YA Set ya_rule=1 Where ya_id=?", {id}), 1);
        frmFlowScan* f = Console(c.signIn);
        f->cmdScan_Click(1);
        ASSERT_TRUE(gbKeyScanning);
        vote(QStringLiteral("1"));
        switch (c.backup) {
        case Backup::Answered:
            break;
        case Backup::Stalled:
            answerData = false;
            break;
        case Backup::Refusing:
            refuseData = true;
            break;
        case Backup::Unreachable:
            // The backup machine goes; the console keeps trying to reach it.
            cut();
            peer.reset();
            Host()->RunBackupOperate();
            ASSERT_TRUE(WaitUntil([this] { return Host()->backupReconnectPending(); }));
            break;
        case Backup::NoLink:
            cut();
            gbControlOpen = false;
            break;
        }
        std::unique_ptr<SqliteDb> lock = HoldWriteLock();
        got.clear();
        const int32_t key = c.signIn ? 0 : id;
        const QString prefix = c.signIn ? QStringLiteral("cmd 1 2 ") : QStringLiteral("cmd 2 2 ");
        // The first question is kept (Esc) once the count went out (or could
        // not) and the backup answered it, or not; asked again: 取消, then 否
        // to giving up, keeps it; then 重试 with the file free stores it.
        int questionsAsked = 0;
        bool reached = false;
        QStringList texts;
        SetMsgBoxHandler([&](const MsgBoxRequest& r) {
            Boxes().boxes.push_back(r);
            const int set = r.style & 7;
            if (set != vbRetryCancel && set != vbYesNo)
                return int(vbOK);
            if (set == vbYesNo) {
                texts << r.text;
                return int(vbNo);
            }
            if (++questionsAsked == 1) {
                if (c.backup == Backup::Answered || c.backup == Backup::Stalled || c.backup == Backup::Refusing)
                    reached = WaitUntil([&] {
                        return std::any_of(got.begin(), got.end(),
                                           [&](const QString& g) { return g.startsWith(prefix); });
                    });
                if (c.backup == Backup::Answered)
                    reached = reached && WaitUntil([&] { return gBackupLinks.ReachOfKept(key) == KeptReach::Held; });
                if (c.backup == Backup::Refusing)
                    reached =
                        reached && WaitUntil([&] { return gBackupLinks.ReachOfKept(key) == KeptReach::Refused; });
                // The stalled backup's link is asked once more: still no answer.
                Deliver();
                return int(vbClosed);
            }
            texts << r.text;
            if (questionsAsked == 2)
                return int(vbCancel);
            lock.reset();
            return int(vbRetry);
        });
        f->cmdScan_Click(0);
        ASSERT_TRUE(WaitUntil([&] { return questionsAsked > 0; }));
        if (!c.signIn) {
            ASSERT_TRUE(f->resultUnstored());
            f->ResolveUnstoredResult(false);
        }
        InstallBoxRecorder();
        EXPECT_FALSE(f->resultUnstored() || f->signInsUnstored());
        if (c.backup == Backup::Answered || c.backup == Backup::Stalled || c.backup == Backup::Refusing) {
            EXPECT_TRUE(reached) << got.join("; ").toStdString();
        }
        ASSERT_EQ(texts.size(), 3);
        EXPECT_TRUE(texts[0].contains(c.sent)) << texts[0].toStdString();
        const QString cancel = c.signIn ? QStringLiteral("取消：不再存入") : QStringLiteral("的结果和记名数据");
        EXPECT_TRUE(texts[0].contains(cancel + c.undone + QStringLiteral("（放弃前再确认一次）")) ||
                    texts[0].contains(cancel + c.undone + QStringLiteral("；")))
            << texts[0].toStdString();
        EXPECT_TRUE(texts[1].contains(QStringLiteral("放弃后不再存入") + c.undone + QStringLiteral("；")))
            << texts[1].toStdString();
        if (c.backup != Backup::Answered) {
            for (const QString& t : texts) {
                EXPECT_FALSE(t.contains(QStringLiteral("已同时发往备份机"))) << t.toStdString();
                // Undone there only maybe, where it may have been stored.
                EXPECT_EQ(t.count(QStringLiteral("随之撤销")), t.count(QStringLiteral("如已保存也随之撤销")))
                    << t.toStdString();
                if (c.backup != Backup::Stalled) {
                    EXPECT_FALSE(t.contains(QStringLiteral("随之撤销"))) << t.toStdString();
                }
            }
        }
        gbControlOpen = true;
        answerData = true;
        refuseData = false;
    }
}

// The question about a kept count stands while the backup answers the count:
// its text says anew where the count is, as the backup's answer says it - on
// the backup once it stored it, its refusal once it refused it - and so does
// the confirmation of giving it up.
TEST_F(BackupRerunTest, AStandingQuestionAboutAKeptCountSaysTheBackupsAnswer)
{
    const struct {
        const char* name;
        bool signIn;
        bool stored; // the backup's answer
        QString said;
    } cases[] = {
        {"vote, stored", false, true, QStringLiteral("；结果已同时发往备份机。")},
        {"vote, refused", false, false, QStringLiteral("；结果已发往备份机，但备份机未能保存（备份机：保存失败）")},
        {"sign-in, stored", true, true, QStringLiteral("本次签到的结果已同时发往备份机。")},
        {"sign-in, refused", true, false, QStringLiteral("本次签到的结果已发往备份机，但备份机未能保存（备份机：保存失败）")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        frmFlowScan* f = Console(c.signIn);
        f->cmdScan_Click(1);
        ASSERT_TRUE(gbKeyScanning);
        vote(QStringLiteral("1"));
        answerData = false;
        std::unique_ptr<SqliteDb> lock = HoldWriteLock();
        const QString sent = c.signIn ? QStringLiteral("本次签到的结果已发往备份机，尚未得到备份机的确认。")
                                      : QStringLiteral("；结果已发往备份机，尚未得到备份机的确认。");
        const QString undone = c.signIn ? QStringLiteral("，备份机上的这些签到也随之撤销")
                                        : QStringLiteral("，备份机上的这一结果也随之撤销");
        // Each question and confirmation as it opened and as it stood once
        // the backup answered; the first question is answered by the test.
        QStringList opened, renewed;
        bool answered = false;
        SetMsgBoxHandler([&](const MsgBoxRequest& r) {
            Boxes().boxes.push_back(r);
            const int set = r.style & 7;
            if (set != vbRetryCancel && set != vbYesNo)
                return int(vbOK);
            opened << r.text;
            if (answered) {
                lock.reset();
                return int(set == vbYesNo ? vbNo : vbRetry);
            }
            QString now;
            const StandingText standing([&] { now = r.textNow ? r.textNow() : QString(); });
            // The count went out before the question: it waits for its answer.
            EXPECT_TRUE(WaitUntil([&] { return !heldAnswers.isEmpty(); })) << got.join("; ").toStdString();
            answered = true;
            for (const auto& [ip, type] : std::exchange(heldAnswers, {})) {
                if (c.stored)
                    peer->SendCmd(ip, CmdModeNetCmd, type, 2, QString());
                else
                    peer->SendCmd(ip, CmdModeNetCmd, type, CmdStateNotStored, QStringLiteral("保存失败"));
            }
            EXPECT_TRUE(WaitUntil([&] { return now.contains(c.said); })) << now.toStdString();
            renewed << now;
            // Given up on, the count is undone on the backup only where it stored it.
            return int(vbCancel);
        });
        f->cmdScan_Click(0);
        ASSERT_TRUE(WaitUntil([&] { return answered; }));
        if (!c.signIn && f->resultUnstored())
            f->ResolveUnstoredResult(false);
        InstallBoxRecorder();
        EXPECT_FALSE(f->resultUnstored() || f->signInsUnstored());
        ASSERT_GE(opened.size(), 2);
        EXPECT_TRUE(opened[0].contains(sent)) << opened[0].toStdString();
        ASSERT_EQ(renewed.size(), 1);
        EXPECT_FALSE(renewed[0].contains(sent)) << renewed[0].toStdString();
        EXPECT_EQ(opened[1].contains(undone), c.stored) << opened[1].toStdString();
        EXPECT_EQ(opened[1].contains(QStringLiteral("，也不再发往备份机")), !c.stored) << opened[1].toStdString();
    }
}

// ---- with a real backup machine, two processes ----

const char* const kRoleEnv = "VT_RERUN_ROLE";
const char* const kDirEnv = "VT_RERUN_DIR";
const char* const kLinkPortEnv = "VT_RERUN_LINK_PORT";
constexpr int kDelegates = 20;

const RoleNames kRoles{QStringLiteral("BackupRerunRole"), kRoleEnv, kDirEnv, kLinkPortEnv};

// The stored result of the item numbered no and its named answers, as lines, from a meeting file.
QStringList ItemLines(SqliteDb& db, int no)
{
    QStringList out;
    SqlStatement ya = db.prepare("Select ya_id, ya_state, ya_result, ya_date From T_YA Where ya_no=?");
    ya.bindAll({no});
    if (!ya.next())
        return out;
    out << QStringLiteral("YA %1 %2 %3").arg(ya.text(1), ya.text(2), ya.text(3));
    SqlStatement aj = db.prepare("Select ry_id, aj_key From T_AJ Where ya_id=? Order By ry_id, rowid");
    aj.bindAll({qlonglong(ya.int64(0))});
    while (aj.next())
        out << QStringLiteral("AJ %1 %2").arg(aj.text(0), aj.text(1));
    return out;
}

TEST(BackupRerunProcess, AVoteRunAgainSetsNothingAsideAndAResultOnlyTheBackupHoldsIsKeptAndTold)
{
    TwoMachines run(kRoles);
    ASSERT_TRUE(run.prepare());
    ASSERT_NO_FATAL_FAILURE(run.startBoth());
    RoleMachine &backup = run.backup, &main = run.main;
    const QString meetFolder = run.dir.filePath(QStringLiteral("backup-app/SysRes/MeetFile"));
    // Kept copies of the meeting file, and whatever lies beside them.
    const auto keptFiles = [&](const QString& pattern = QStringLiteral("*.被替换-*")) {
        return QDir(meetFolder).entryList({pattern}, QDir::Files);
    };

    // Run again with the link up (a keypad replaced meanwhile), then with the
    // link cut at the stop and at the start: the backup sets nothing aside.
    ASSERT_TRUE(main.waitFor(QStringLiteral("DELIBERATE"), 4 * kMachineWaitMs)) << main.text();
    EXPECT_EQ(main.lineStarting(QStringLiteral("SETTLED")).value_or(QString()).toStdString(), "SETTLED 1")
        << main.text();
    EXPECT_EQ(main.lineStarting(QStringLiteral("KEPT NOTICES")).value_or(QString()).toStdString(),
              "KEPT NOTICES 0")
        << main.text();
    EXPECT_TRUE(keptFiles().isEmpty()) << keptFiles().join(", ").toStdString() << "\n" << backup.text();
    // Its meeting file holds the last run as the main machine stored it, row by row.
    const QStringList mainItem = main.linesStarting(QStringLiteral("ITEM "));
    ASSERT_EQ(mainItem.size(), kDelegates + 1) << main.text();
    const QStringList meetFiles = QDir(meetFolder).entryList({QStringLiteral("*.QMF")}, QDir::Files);
    ASSERT_EQ(meetFiles.size(), 1) << meetFiles.join(", ").toStdString();
    {
        SqliteDb db;
        ASSERT_TRUE(db.open(meetFolder + QLatin1Char('/') + meetFiles[0], SqliteDb::Mode::Meeting));
        QStringList backupItem;
        for (const QString& line : ItemLines(db, 1))
            backupItem << QStringLiteral("ITEM ") + line;
        EXPECT_EQ(backupItem.join('\n').toStdString(), mainItem.join('\n').toStdString());
    }

    // A result only the backup holds (as after it took over and voted item 2):
    // the next push finds it, keeps the backup's file and tells the main machine.
    ASSERT_TRUE(run.tell(QStringLiteral("backup-votes")));
    ASSERT_TRUE(backup.waitFor(QStringLiteral("BACKUP VOTED"))) << backup.text();
    ASSERT_TRUE(run.tell(QStringLiteral("push-again")));
    ASSERT_TRUE(main.waitFor(QStringLiteral("REAL"), 2 * kMachineWaitMs)) << main.text();
    EXPECT_EQ(main.lineStarting(QStringLiteral("KEPT NOTICES")).value_or(QString()),
              QStringLiteral("KEPT NOTICES 0"))
        << main.text();
    EXPECT_EQ(main.linesStarting(QStringLiteral("KEPT NOTICES")).value(1), QStringLiteral("KEPT NOTICES 1"))
        << main.text();
    const QString told = main.lineStarting(QStringLiteral("TOLD ")).value_or(QString());
    EXPECT_TRUE(told.contains(QStringLiteral("议程 2的结果"))) << main.text();
    EXPECT_FALSE(told.contains(QStringLiteral("议程 1"))) << main.text();
    EXPECT_EQ(keptFiles(QStringLiteral("*.被替换-*.QMF")).size(), 1) << keptFiles().join(", ").toStdString();
    ASSERT_TRUE(main.kill());
    ASSERT_TRUE(backup.kill());
}

// ---- the two machines, run in the children ----

class BackupRerunRole : public MachineRoleFixture
{
protected:
    void SetUp() override { SetUpRole(kRoleEnv, kDirEnv, kLinkPortEnv); }
};

TEST_F(BackupRerunRole, Main)
{
    if (role_ != QLatin1String("main"))
        GTEST_SKIP();
    TakeLinkKey();
    Hall(kDelegates);
    ASSERT_EQ(gAdoConn->execute("Update T_HY Set hy_manproper=?, hy_signvote=0", {kDelegates}), 1);
    // A named vote, and a second item that stays unvoted here.
    const int32_t id = Item(QStringLiteral("记名表决"), 0, VoteParText(), 0, 0, 1);
    Item(QStringLiteral("第二项"), 0, VoteParText());
    gSysPar.OperateMode = 0;

    OpenConsolePush();
    WatchAnswers();
    frmSDK* h = Host();
    ASSERT_TRUE(h->RunBackupOperate());
    ASSERT_TRUE(WaitUntil([&] { return PushesEnded() == 1; }, kMachineWaitMs));
    Say(QStringLiteral("PUSHED"));

    // The push that follows has reached its end and nothing waits for an answer.
    qsizetype pushes = 1;
    bool allSettled = true;
    auto settle = [&] { allSettled = SettledWithCopy(++pushes, 2 * kMachineWaitMs) && allSettled; };
    auto cut = [&] {
        h->CloseBackupClient();
        allSettled = WaitUntil([&] { return !h->sckBackupClient()->Connected(); }) && allSettled;
    };
    auto votes = [&](int run) {
        for (int k = 1; k <= kDelegates; ++k)
            ASSERT_TRUE(Press(k, (k + run) % 3 == 0 ? QStringLiteral("2") : QStringLiteral("1")));
    };
    frmFlowScan* f = Console(false);
    auto again = [&] {
        Boxes().answers = {vbYes};
        f->cmdScan_Click(1);
    };
    f->cmdScan_Click(1);
    votes(0);
    f->cmdScan_Click(0);
    settle();

    // Run again; a keypad replaced while it runs pushes the meeting; stopped.
    again();
    votes(1);
    gBackupLinks.UpdateBackupMeetDB();
    settle();
    f->cmdScan_Click(0);
    settle();

    // Run again, the link cut, stopped during the cut, the link back.
    again();
    cut();
    votes(2);
    f->cmdScan_Click(0);
    ASSERT_TRUE(h->RunBackupOperate());
    settle();

    // Cut, run again during the cut, the link back while it runs, stopped.
    cut();
    again();
    votes(3);
    ASSERT_TRUE(h->RunBackupOperate());
    settle();
    f->cmdScan_Click(0);
    settle();

    Say(QStringLiteral("SETTLED %1").arg(allSettled ? 1 : 0));
    Say(QStringLiteral("KEPT NOTICES %1").arg(LogText().count(QStringLiteral("已保留为"))));
    for (const QString& line : ItemLines(*gAdoConn, 1))
        Say(QStringLiteral("ITEM ") + line);
    EXPECT_NE(YaRow(id).value(0), QStringLiteral("0"));
    Say(QStringLiteral("DELIBERATE"));

    // The backup now holds a result of its own; the next connection's push finds it.
    ASSERT_TRUE(WaitTold(QStringLiteral("push-again"), 2 * kMachineWaitMs));
    cut();
    ASSERT_TRUE(h->RunBackupOperate());
    settle();
    ASSERT_TRUE(WaitUntil([&] { return LogText().contains(QStringLiteral("已保留为")); }, kMachineWaitMs));
    Say(QStringLiteral("KEPT NOTICES %1").arg(LogText().count(QStringLiteral("已保留为"))));
    for (const QString& line : LogText().split(QStringLiteral("\r\n")))
        if (line.contains(QStringLiteral("已保留为")))
            Say(QStringLiteral("TOLD ") + line);
    Say(QStringLiteral("REAL"));
    // Runs the meeting until it is killed.
    WaitUntil([] { return false; }, 4 * kMachineWaitMs);
}

TEST_F(BackupRerunRole, Backup)
{
    if (role_ != QLatin1String("backup"))
        GTEST_SKIP();
    // A program folder the parent can look into.
    const QString app = dir_ + QStringLiteral("/backup-app");
    ASSERT_TRUE(CopyTree(app_->sysRes(), app + QStringLiteral("/SysRes")));
    const QString name = QFileInfo(meeting_).fileName();
    // Our own meeting of the same name is an older one, not the main machine's.
    ASSERT_TRUE(DateBack(app + QStringLiteral("/SysRes/MeetFile/") + name));
    CloseADOConn(QStringLiteral("test"));
    CloseADOConnSys();
    BuildSysPath(app);
    sPath = gSysPath.MeetFile + name;
    ASSERT_TRUE(OpenADOConn());
    TakeLinkKey();
    gSysPar.OperateMode = 1;
    ASSERT_TRUE(ServeAsBackupUntilTheMeetingArrives(kMachineWaitMs));
    Say(QStringLiteral("RECEIVED"));

    // Told to: a vote of item 2 stored here, as after a takeover.
    ASSERT_TRUE(WaitTold(QStringLiteral("backup-votes"), 6 * kMachineWaitMs));
    {
        // Ended here: a statement left running reads an older state of the
        // file, which keeps its log from the file and the next push from replacing it.
        SqlStatement second = gAdoConn->prepare("Select ya_id From T_YA Where ya_no=2");
        ASSERT_TRUE(second.next());
        ASSERT_TRUE(SaveVoteState(int32_t(second.int64(0)), 2, QStringLiteral("20|0|0"),
                                  QStringLiteral("2026-12-12  11:00:00")));
    }
    Say(QStringLiteral("BACKUP VOTED"));
    // Serves as the backup until it is killed.
    WaitUntil([] { return false; }, 4 * kMachineWaitMs);
}

} // namespace
} // namespace vt::test
