// vantrelle-basesim run as its own process on loopback, reached through the
// SDK objects over TCP exactly as the program reaches a base station.
#include "BaseSimProcess.h"

#include <QSet>
#include <QTemporaryDir>

using namespace vt;
using vt::test::BaseSimProcess;
using vt::test::WaitUntil;

namespace
{
constexpr int kLongWaitMs = BaseSimProcess::kLongWaitMs;
} // namespace

TEST(BaseSimProcessTest, ThreeHundredKeypadsAnswerAndNoneIsLost)
{
    QTemporaryDir dir;
    const QString keyFile = dir.filePath(QStringLiteral("BaseLink.key"));
    const QByteArray secret = "process-test-secret-0123456789";
    BaseSimProcess sim;
    ASSERT_TRUE(sim.start(keyFile, secret, {"--keys", "300", "--step-ms", "0"}));
    const quint16 port = sim.port();
    ASSERT_GT(port, 0);

    BaseConnection conn;
    Vote vote;
    Signin signin;
    vote.Bind(&conn);
    signin.Bind(&conn);
    QSignalSpy online(&conn, &BaseConnection::BaseOnLine);
    conn.SetIP(QStringLiteral("127.0.0.1"));
    conn.SetPort(port);
    conn.SetLinkSecret(secret);
    ASSERT_TRUE(conn.Open(BaseConnection::Tcp, QStringLiteral("1")).isEmpty());
    ASSERT_TRUE(WaitUntil([&] { return online.size() == 1; }, kLongWaitMs));
    ASSERT_EQ(online[0], (QList<QVariant>{1, 1}));

    // A three-key vote, last press counts, new vote.
    QSignalSpy keys(&vote, &Vote::KeyStatus);
    vote.SetKeyMode(0);
    vote.SetAnonymous(1);
    vote.SetLastPress(1);
    vote.SetNewVote(1);
    ASSERT_TRUE(vote.Start().isEmpty());
    ASSERT_TRUE(sim.waitLine(QStringLiteral("scan vote started")).hasMatch());
    sim.write("random 2");
    ASSERT_TRUE(sim.waitLine(QStringLiteral("ok 300")).hasMatch());
    ASSERT_TRUE(sim.waitLine(QStringLiteral("random done 300")).hasMatch());
    ASSERT_TRUE(WaitUntil([&] { return keys.size() >= 300; }, kLongWaitMs)) << keys.size();

    QSet<int> ids;
    for (const QList<QVariant>& a : keys) {
        ids.insert(a[1].toInt());
        const int key = a[2].toInt();
        EXPECT_TRUE(key >= 1 && key <= 3) << key;
    }
    EXPECT_EQ(keys.size(), 300) << "each keypad answers once";
    EXPECT_EQ(ids.size(), 300);
    EXPECT_EQ(*std::min_element(ids.begin(), ids.end()), 1);
    EXPECT_EQ(*std::max_element(ids.begin(), ids.end()), 300);
    vote.Stop();
    ASSERT_TRUE(sim.waitLine(QStringLiteral("scan vote stopped")).hasMatch());

    // Sign-in from the sim's console: a key press and an IC card.
    QSignalSpy signs(&signin, &Signin::KeyStatus);
    signin.SetSignMode(0);
    signin.SetNewSignin(1);
    signin.SetReportOnce(0);
    signin.Start();
    ASSERT_TRUE(sim.waitLine(QStringLiteral("scan signin started")).hasMatch());
    sim.write("press 12 1");
    // Card 0 is no card: not read, nothing reported.
    sim.write("card 13 0");
    ASSERT_TRUE(sim.waitLine(QStringLiteral("error: not taken")).hasMatch());
    sim.write("card 13 1017");
    sim.write("off 14");
    sim.write("press 14 1");
    ASSERT_TRUE(sim.waitLine(QStringLiteral("error: not taken")).hasMatch());
    ASSERT_TRUE(WaitUntil([&] { return signs.size() >= 2; }, kLongWaitMs));
    EXPECT_EQ(signs[0], (QList<QVariant>{"1", 12, 1, "1"}));
    EXPECT_EQ(signs[1], (QList<QVariant>{"1", 13, 2, "1,1017"}));

    // Closing standard input ends the sim; the link is heard going off line.
    sim.proc().closeWriteChannel();
    ASSERT_TRUE(sim.proc().waitForFinished(kLongWaitMs));
    EXPECT_EQ(sim.proc().exitCode(), 0);
    ASSERT_TRUE(WaitUntil([&] { return online.size() == 2; }, kLongWaitMs));
    EXPECT_EQ(online[1][1].toInt(), 0);
    EXPECT_EQ(signs.size(), 2);
}
