// The serial keypad driver: its wait cycle, demo answers, scan bookkeeping,
// the receive path with its events, and a real port over a pseudo-terminal.
#include "SerialTestSupport.h"

#include "common/TestSupport.h"
#include "controls/PropertyBag.h"
#include "core/Clock.h"
#include "links/serial/WxKeyScan.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

using namespace vt;
using vt::test::Hex;
using vt::test::HexText;
using vt::test::MakeFrame;

namespace {

const QDateTime kTen(QDate(2024, 5, 6), QTime(10, 0, 0));

// Runs the clock by hand for one test.
struct FakeClock {
    FakeClock() { Clock::useFake(kTen); }
    ~FakeClock() { Clock::useReal(); }
};

QString H(const QByteArray& b) { return QString::fromLatin1(b.toHex()); }

// One event argument as text; byte arrays as hex.
template <typename T> QString Str(const T& v)
{
    if constexpr (std::is_same_v<T, QByteArray>)
        return H(v);
    else
        return QVariant::fromValue(v).toString();
}

QTimer* WaitTimer(WxKeyScan& k) { return k.findChild<QTimer*>(QStringLiteral("timerScan")); }

// A driver in demo mode, set up as after Init, with every sent frame kept.
struct DemoRig {
    WxKeyScan k;
    QList<QByteArray> sent;
    DemoRig()
    {
        k.SetDemo(1);
        k.Init(1);
        k.setDebugSend(true);
        QObject::connect(&k, &WxKeyScan::DebugSent, [this](const QByteArray& b) { sent.append(b); });
    }
};

TEST(SerialDriver, DisplayDigitTexts)
{
    const struct {
        quint8 value;
        int blank;
        const char* text;
    } cases[] = {
        {0x00, 0, "0"},  {0x07, 1, "7"},
        {0x87, 0, "7."}, {0x39, 0, "9"}, // bits 4 to 6 are not part of the digit
        {0x0A, 0, "A"},  {0x0E, 0, "E"},
        {0x0C, 1, ""},   {0x1B, 0, "R"}, // the whole byte plus 55
        {0x0F, 0, ""},   {0x8F, 0, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WxKeyScan::DigitText(c.value, c.blank), QString::fromUtf8(c.text)) << int(c.value);
}

} // namespace

TEST(SerialDriver, DemoAnswersEveryTickUntilStopped)
{
    vt::test::Boxes().clear();
    DemoRig r;
    EXPECT_TRUE(vt::test::Boxes().boxes.empty()); // no port was touched
    QSignalSpy answers(&r.k, &WxKeyScan::KeyAnswer);
    QSignalSpy done(&r.k, &WxKeyScan::CommDone);
    QSignalSpy errors(&r.k, &WxKeyScan::CommError);

    ASSERT_TRUE(r.k.KeyScanRnd(10, 0));
    EXPECT_EQ(r.k.waitInterval(), 60); // Delay1 after set-up
    EXPECT_TRUE(WaitTimer(r.k)->isActive());
    QSet<int> ids;
    for (int i = 0; i < 60; ++i)
        r.k.timerScanTick();
    ASSERT_EQ(answers.size(), 60);
    for (const QList<QVariant>& a : answers) {
        ids.insert(a[0].toInt());
        EXPECT_EQ(a[1].toString(), "1,0000");
    }
    EXPECT_TRUE(*std::min_element(ids.begin(), ids.end()) >= 1);
    EXPECT_TRUE(*std::max_element(ids.begin(), ids.end()) <= 10);
    EXPECT_GT(ids.size(), 1);
    EXPECT_EQ(done.size(), 60);
    EXPECT_TRUE(errors.isEmpty());
    // Without a port nothing ends the wait but StopScan.
    EXPECT_TRUE(WaitTimer(r.k)->isActive());
    r.k.StopScan();
    EXPECT_FALSE(WaitTimer(r.k)->isActive());
    EXPECT_FALSE(r.k.waitRunning());
    // The stop frame: keypad 0 with scan mode 0.
    EXPECT_EQ(HexText(r.sent.last()), HexText(MakeFrame(Hex("11 00 00 00 00 00 00 00"))));
}

TEST(SerialDriver, DemoAnswerFollowsTheScanMode)
{
    FakeClock clock;
    DemoRig r;
    QSignalSpy answers(&r.k, &WxKeyScan::KeyAnswer);
    r.k.KeyScanRnd(5, 0);
    r.k.StartScan();
    Clock::advance(1234);
    const auto answer = [&](int mode, int p2 = 0, int p3 = 0) {
        EXPECT_TRUE(r.k.SetScanMode(0, mode, 0, p2, p3, 0));
        r.k.timerScanTick();
        return std::make_pair(answers.last()[0].toInt(), answers.last()[1].toString());
    };
    for (int round = 0; round < 20; ++round) {
        EXPECT_EQ(answer(0).second, "暂无模拟结果");
        EXPECT_EQ(answer(7).second, "暂无模拟结果");
        auto [id, text] = answer(2);
        EXPECT_EQ(text, "0," + QString::number((id - 1) % 3 + 1));
        std::tie(id, text) = answer(4);
        EXPECT_EQ(text, WxFrame::BitText(QByteArray(1, char(id))) + QString(24, '0'));
        std::tie(id, text) = answer(5);
        EXPECT_EQ(text, WxFrame::BitText(QByteArray(1, char(id))) + QString(24, '0') + ",1.23");
        const double ranged = answer(6, 10, 20).second.toDouble();
        EXPECT_TRUE(ranged >= 10 && ranged <= 20) << ranged;
        const double open = answer(6, 30, 0).second.toDouble();
        EXPECT_TRUE(open >= 30 && open <= 130) << open;
        EXPECT_TRUE(QRegularExpression("^-?\\d+(\\.\\d{1,2})?$").match(answer(6, 30, 0).second).hasMatch());
        const int level = answer(15).second.toInt();
        EXPECT_TRUE(level >= 150 && level <= 230) << level;
    }
}

TEST(SerialDriver, WaitTimesAndOverflows)
{
    DemoRig r;
    ASSERT_TRUE(r.k.SetCommDelay(60, 100));
    const struct {
        const char* name;
        std::function<bool()> send;
        int wait;
    } rows[] = {
        {"key scan", [&] { return r.k.KeyScan(1); }, 120},
        {"random scan", [&] { return r.k.KeyScanRnd(1, 4); }, 300},
        {"packet to all", [&] { return r.k.MoreSendAll(1, 0, 0, 0, QByteArray(16, '\0')); }, 100},
        {"message", [&] { return r.k.CtrlMsg(1, 0, 0, 0, 0, "x"); }, 200},
        {"base scan read waits on the second delay", [&] { return r.k.BaseScanRd(1); }, 1000},
        {"debug frame",
         [&] {
             quint8 h, l;
             return r.k.SendDebugByte(Hex("0C 11"), h, l);
         },
         120},
    };
    for (const auto& row : rows) {
        EXPECT_TRUE(row.send()) << row.name;
        EXPECT_EQ(r.k.waitInterval(), row.wait) << row.name;
        EXPECT_EQ(WaitTimer(r.k)->interval(), row.wait) << row.name;
        EXPECT_EQ(r.k.waitState(), 1) << row.name;
    }

    // A wait of 0 never ends: the timer does not run at all.
    ASSERT_TRUE(r.k.SetCommDelay(60, 0));
    EXPECT_TRUE(r.k.MoreSendAll(1, 0, 0, 0, QByteArray(16, '\0')));
    EXPECT_TRUE(r.k.waitRunning());
    EXPECT_EQ(r.k.waitInterval(), 0);
    EXPECT_FALSE(WaitTimer(r.k)->isActive());

    // A wait too long for the timer: the frame went out, the earlier wait runs on.
    ASSERT_TRUE(r.k.SetCommDelay(128, 4000));
    ASSERT_TRUE(r.k.KeyScan(1));
    const int sentBefore = int(r.sent.size());
    EXPECT_FALSE(r.k.KeyScanRnd(3, 255));
    EXPECT_EQ(r.sent.size(), sentBefore + 1);
    EXPECT_EQ(r.k.waitInterval(), 256);
    EXPECT_EQ(r.k.waitState(), 1);
    // The base scan read starts its first wait, then cannot take the second.
    EXPECT_FALSE(r.k.BaseScanRd(1));
    EXPECT_EQ(r.k.waitInterval(), 256);

    // An argument that does not fit sends nothing.
    EXPECT_FALSE(r.k.KeyScan(40000));
    EXPECT_FALSE(r.k.SetCommDelay(-1, 0));
    EXPECT_FALSE(r.k.SetCommDelay(60, 40000));
    EXPECT_EQ(r.sent.size(), sentBefore + 2);
}

TEST(SerialDriver, ScanSettingsGoIntoFrames)
{
    DemoRig r;
    ASSERT_TRUE(r.k.SetScanMode(1, 2, 10, 20, 30, 40));
    // Out-of-range settings change nothing.
    EXPECT_FALSE(r.k.SetScanMode(8, 3, 0, 0, 0, 0));
    EXPECT_FALSE(r.k.SetScanMode(0, 3, 0, 0, 256, 0));
    ASSERT_TRUE(r.k.KeyScan(258));
    const QByteArray frame = r.sent.last();
    EXPECT_EQ(HexText(frame.left(14)), "F5 AA AA 0C 11 01 02 22 0A 14 1E 28 00 00");
    EXPECT_EQ(quint8(frame[14]) * 256 + quint8(frame[15]), vt::test::RefCrc(frame.mid(4, 10)));
    ASSERT_TRUE(r.k.BaseScanSet(3, 9));
    EXPECT_EQ(HexText(r.sent.last()), HexText(MakeFrame(Hex("15 03 00 21 09 02 0A 14 1E 28"))));

    // Before set-up the start bytes are 0.
    WxKeyScan fresh;
    fresh.setDebugSend(true);
    QSignalSpy sent(&fresh, &WxKeyScan::DebugSent);
    fresh.ShowID();
    ASSERT_EQ(sent.size(), 1);
    EXPECT_TRUE(sent[0][0].toByteArray().startsWith(Hex("F5 00 00 0C")));
}

TEST(SerialDriver, ScanCountersAndDuration)
{
    FakeClock clock;
    DemoRig r;
    double total = -1, err = -1, time = -1;
    r.k.StartScan();
    r.k.GetCommTotal(total, err, time);
    EXPECT_EQ(total, 0);
    EXPECT_EQ(err, 0);
    EXPECT_EQ(time, 36000);
    Clock::advance(2500);
    r.k.StopScan();
    r.k.GetCommTotal(total, err, time);
    EXPECT_DOUBLE_EQ(time, 2.5);
}

TEST(SerialDriver, DebugFramesAndEmptyDebugSend)
{
    DemoRig r;
    quint8 hi = 0, lo = 0;
    EXPECT_TRUE(r.k.SendDebugByte({}, hi, lo));
    EXPECT_TRUE(r.sent.isEmpty());
    EXPECT_FALSE(r.k.waitRunning());

    const QByteArray bytes = Hex("0C 91 00 05 01 03 00 00 00 00 00");
    ASSERT_TRUE(r.k.SendDebugByte(bytes, hi, lo));
    EXPECT_EQ(hi * 256 + lo, vt::test::RefCrc(bytes.mid(1)));
    EXPECT_EQ(HexText(r.sent.last()), HexText(MakeFrame(Hex("91 00 05 01 03"))));
    EXPECT_TRUE(r.k.waitRunning());

    // With the debug switch off nothing is echoed.
    r.k.setDebugSend(false);
    r.k.ShowID();
    EXPECT_EQ(r.sent.size(), 1);
}

// DebugSend persists in the host's property bag (default False) and a write
// marks it changed.
TEST(SerialDriver, DebugSendIsAPersistedProperty)
{
    WxKeyScan fresh;
    EXPECT_FALSE(fresh.DebugSend());
    PropertyBag bag;
    fresh.WriteProperties(bag);
    EXPECT_FALSE(bag.Contains(QStringLiteral("DebugSend"))) << "the default is not written";

    QSignalSpy changed(&fresh, &WxKeyScan::PropertyChanged);
    fresh.setDebugSend(true);
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed[0][0].toString(), QStringLiteral("DebugSend"));
    fresh.WriteProperties(bag);
    EXPECT_TRUE(bag.Read(QStringLiteral("debugsend"), false).toBool());

    WxKeyScan loaded;
    loaded.ReadProperties(bag);
    EXPECT_TRUE(loaded.DebugSend());
    loaded.ReadProperties(PropertyBag{});
    EXPECT_FALSE(loaded.DebugSend());
}

TEST(SerialDriver, ReceivedFramesRaiseTheirEvents)
{
    DemoRig r;
    WxKeyScan& k = r.k;
    k.setDebugSend(false);
    const QByteArray seq = Hex("B0 B1 B2 B3 B4 B5 B6 B7 B8 B9 BA BB BC BD BE BF");
    QByteArray seq33 = seq;
    seq33.resize(33, '\0');
    QByteArray baseBody = Hex("95 02 00 04 07 09");
    for (int i = 0; i < 24; ++i)
        baseBody.append(char(0x40 + i));
    QByteArray base33 = baseBody.mid(6);
    base33.resize(33, '\0');

    QStringList log;
    const auto record = [&log](const char* name) {
        return [&log, name](const auto&... args) {
            QStringList parts{QString::fromLatin1(name)};
            (parts.append(Str(args)), ...);
            log.append(parts.join('|'));
        };
    };
    QObject::connect(&k, &WxKeyScan::KeyAnswer, record("KeyAnswer"));
    QObject::connect(&k, &WxKeyScan::PackData, record("PackData"));
    QObject::connect(&k, &WxKeyScan::CtrlReply, record("CtrlReply"));
    QObject::connect(&k, &WxKeyScan::CtrlMsgReply, record("CtrlMsgReply"));
    QObject::connect(&k, &WxKeyScan::CommError, record("CommError"));
    QObject::connect(&k, &WxKeyScan::PackState, record("PackState"));
    QObject::connect(&k, &WxKeyScan::FlashPackReply, record("FlashPackReply"));
    QObject::connect(&k, &WxKeyScan::KeyIniReply, record("KeyIniReply"));
    QObject::connect(&k, &WxKeyScan::SysDataReply, record("SysDataReply"));
    QObject::connect(&k, &WxKeyScan::SysNoReply, record("SysNoReply"));
    QObject::connect(&k, &WxKeyScan::KeyState, record("KeyState"));
    QObject::connect(&k, &WxKeyScan::BaseScanReply, record("BaseScanReply"));
    QObject::connect(&k, &WxKeyScan::BaseMsg, record("BaseMsg"));
    QObject::connect(&k, &WxKeyScan::BaseZoneReply, record("BaseZoneReply"));
    QObject::connect(&k, &WxKeyScan::DebugReceived, record("DebugReceived"));

    const QByteArray answer = MakeFrame(Hex("91 00 05 01 03 00 00 00 01 2C"));
    const struct {
        QByteArray bytes;
        QString event;
    } rows[] = {
        {answer, "KeyAnswer|5|3,012C"},
        {MakeFrame(Hex("A1 00 06 00 00 03 04") + seq, 25), "PackData|6|3|4|" + H(seq33)},
        // A short packet reply after a long one: nothing of the long one shows through.
        {MakeFrame(Hex("A1 00 06 00 00 03 04 01 02 03")),
         "PackData|6|3|4|" +
             H(MakeFrame(Hex("A1 00 06 00 00 03 04 01 02 03")).mid(11) + QByteArray(28, '\0'))},
        {MakeFrame(Hex("94 00 05 00 00 07")), "CtrlReply|5|7"},
        {MakeFrame(Hex("94 00 05 01 00 04 01 02")), "CtrlMsgReply|5|4,258"},
        {MakeFrame(Hex("A5 00 05 00 00 03 01 80")), "PackState|5|3|0|1000000000000001"},
        {MakeFrame(Hex("AC 00 05 00 02 03 04") + seq, 25),
         "FlashPackReply|5|2|3|4|" + H(QByteArray(33, '\0'))},
        {MakeFrame(Hex("91 01 02 0F 04 0A 0B 0C 0D 0E")), "KeyIniReply|1|2|10|11|12|13|14|0"},
        {MakeFrame(Hex("91 03 04 0F 0E 01 02 03 04 05")), "SysDataReply|3|1|2|3|4|5|0"},
        {MakeFrame(Hex("95 02 00 00 03 12 34")), "SysNoReply|2|18|52"},
        {MakeFrame(Hex("94 00 05 02 00 03")), "KeyState|5|3"},
        {MakeFrame(Hex("95 02 00 22")), "BaseScanReply|2|2"},
        {MakeFrame(baseBody, 36), "BaseMsg|2|7|9|" + H(base33)},
        {MakeFrame(Hex("95 02 00 00 05 00 0A 01 F4")), "BaseZoneReply|2|10|500"},
    };
    for (const auto& row : rows) {
        log.clear();
        k.ReceiveBytes(row.bytes);
        EXPECT_EQ(log, QStringList{row.event}) << row.event.toStdString();
    }

    // The debug echo of a batch comes before the events of the frames it completes.
    k.setDebugSend(true);
    log.clear();
    k.ReceiveBytes(answer.left(5));
    k.ReceiveBytes(answer.mid(5) + answer);
    ASSERT_EQ(log.size(), 4);
    EXPECT_TRUE(log[0].startsWith("DebugReceived|"));
    EXPECT_TRUE(log[1].startsWith("DebugReceived|"));
    EXPECT_EQ(log[2], "KeyAnswer|5|3,012C");
    EXPECT_EQ(log[3], "KeyAnswer|5|3,012C");
    k.setDebugSend(false);

    // A bad checksum names the last keypad addressed and leaves the exchange unanswered.
    k.KeyScan(258);
    ASSERT_EQ(k.waitState(), 1);
    QByteArray bad = answer;
    bad[10] = char(9);
    log.clear();
    k.ReceiveBytes(bad);
    EXPECT_EQ(log, QStringList{"CommError|258|CRC ERR:" + WxFrame::HexDump(bad)});
    EXPECT_EQ(k.waitState(), 1);
    // A frame with a code nobody decodes still answers the exchange.
    log.clear();
    k.ReceiveBytes(MakeFrame(Hex("93 00 05 01")));
    EXPECT_TRUE(log.isEmpty());
    EXPECT_EQ(k.waitState(), 2);
}

TEST(SerialDriver, PortThatCannotOpenSaysWhy)
{
    vt::test::Boxes().clear();
    WxKeyScan k;
    EXPECT_FALSE(k.Init(0));
    EXPECT_FALSE(k.Init(QStringLiteral("/dev/vt-no-such-serial-port")));
    EXPECT_FALSE(k.portReady());
    ASSERT_EQ(vt::test::Boxes().boxes.size(), 2u);
    EXPECT_EQ(vt::test::Boxes().boxes[0].text, "无效的端口号");
    EXPECT_FALSE(vt::test::Boxes().boxes[1].text.isEmpty());
    EXPECT_EQ(vt::test::Boxes().boxes[1].style, vbOKOnly);
    EXPECT_EQ(vt::test::Boxes().boxes[1].title, AppTitle()); // the program's own title

    // Commands still start waits, but a wait without a port reports no time-out and keeps running.
    QSignalSpy errors(&k, &WxKeyScan::CommError);
    QSignalSpy done(&k, &WxKeyScan::CommDone);
    EXPECT_TRUE(k.KeyScan(3));
    k.timerScanTick();
    k.timerScanTick();
    EXPECT_TRUE(errors.isEmpty());
    EXPECT_EQ(done.size(), 2);
    EXPECT_TRUE(WaitTimer(k)->isActive());
    double total, err, time;
    k.GetCommTotal(total, err, time);
    EXPECT_EQ(total, 0);
}

namespace {

// A pseudo-terminal pair: the driver opens the slave as its serial port, the
// test plays the keypads on the master.
class Pty {
public:
    Pty()
    {
        master_ = posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ < 0)
            return;
        if (grantpt(master_) != 0 || unlockpt(master_) != 0) {
            ::close(master_);
            master_ = -1;
            return;
        }
        if (const char* name = ptsname(master_))
            slave_ = QString::fromLocal8Bit(name);
    }
    ~Pty()
    {
        if (master_ >= 0)
            ::close(master_);
    }
    bool ok() const { return master_ >= 0 && !slave_.isEmpty(); }
    QString slave() const { return slave_; }
    int fd() const { return master_; }
    bool write(const QByteArray& b) const { return ::write(master_, b.constData(), b.size()) == b.size(); }
    // Reads exactly n bytes, keeping the event loop running so the driver can write.
    QByteArray read(int n) const
    {
        QByteArray out;
        (void)QTest::qWaitFor(
            [&] {
                pollfd p{master_, POLLIN, 0};
                while (out.size() < n && ::poll(&p, 1, 0) > 0 && (p.revents & POLLIN)) {
                    char c;
                    if (::read(master_, &c, 1) != 1)
                        break;
                    out.append(c);
                }
                return out.size() >= n;
            },
            10000);
        return out;
    }

private:
    int master_ = -1;
    QString slave_;
};

} // namespace

TEST(SerialDriver, TalksOverARealPort)
{
    Pty pty;
    if (!pty.ok())
        GTEST_SKIP() << "this system gives no pseudo-terminal; the serial port path is not tested";
    vt::test::Boxes().clear();
    auto k = std::make_unique<WxKeyScan>();
    if (!k->Init(pty.slave()))
        GTEST_SKIP() << "the serial port layer refuses the pseudo-terminal " << pty.slave().toStdString()
                     << ": "
                     << (vt::test::Boxes().boxes.empty() ? ""
                                                         : vt::test::Boxes().boxes[0].text.toStdString());
    ASSERT_TRUE(k->portReady());

    // 19200 baud, 8 data bits, no parity, 1 stop bit, no handshaking.
    termios t{};
    ASSERT_EQ(tcgetattr(pty.fd(), &t), 0);
    EXPECT_EQ(cfgetospeed(&t), B19200);
    EXPECT_EQ(t.c_cflag & CSIZE, tcflag_t(CS8));
    EXPECT_FALSE(t.c_cflag & PARENB);
    EXPECT_FALSE(t.c_cflag & CSTOPB);
    EXPECT_FALSE(t.c_cflag & CRTSCTS);

    // Long delays keep the real timer out of the way; the test ends each wait itself.
    ASSERT_TRUE(k->SetCommDelay(16000, 16000));
    ASSERT_TRUE(k->SetScanMode(1, 2, 10, 20, 30, 40));
    QSignalSpy answers(k.get(), &WxKeyScan::KeyAnswer);
    QSignalSpy errors(k.get(), &WxKeyScan::CommError);
    QSignalSpy done(k.get(), &WxKeyScan::CommDone);

    ASSERT_TRUE(k->KeyScan(258));
    EXPECT_EQ(HexText(pty.read(16)), HexText(MakeFrame(Hex("11 01 02 22 0A 14 1E 28"))));
    // The reply comes in pieces after line noise, with null bytes in it.
    const QByteArray reply = MakeFrame(Hex("91 01 02 01 07 00 00 00 00 2C"));
    ASSERT_TRUE(pty.write(Hex("00 F5 13") + reply.left(7)));
    QTest::qWait(0);
    ASSERT_TRUE(pty.write(reply.mid(7)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return answers.size() == 1; }, 10000));
    EXPECT_EQ(answers[0][0].toInt(), 258);
    EXPECT_EQ(answers[0][1].toString(), "7,002C");

    // The end of an answered wait: no time-out, one exchange counted, the timer stops.
    k->timerScanTick();
    EXPECT_TRUE(errors.isEmpty());
    EXPECT_EQ(done.size(), 1);
    EXPECT_FALSE(WaitTimer(*k)->isActive());
    double total, err, time;
    k->GetCommTotal(total, err, time);
    EXPECT_EQ(total, 1);
    EXPECT_EQ(err, 0);

    // Unanswered, and answered only with a broken frame: both time out.
    ASSERT_TRUE(k->KeyScan(7));
    EXPECT_EQ(pty.read(16).size(), 16);
    QByteArray broken = MakeFrame(Hex("91 00 07 01 07"));
    broken[9] = char(1);
    ASSERT_TRUE(pty.write(broken));
    ASSERT_TRUE(QTest::qWaitFor([&] { return errors.size() == 1; }, 10000));
    EXPECT_TRUE(errors[0][1].toString().startsWith("CRC ERR:F5 AA AA 0C 91"));
    k->timerScanTick();
    ASSERT_EQ(errors.size(), 2);
    EXPECT_EQ(errors[1][0].toInt(), 7);
    EXPECT_EQ(errors[1][1].toString(), "超时");
    k->GetCommTotal(total, err, time);
    EXPECT_EQ(total, 2);
    EXPECT_EQ(err, 1);

    // Demo mode writes nothing; opening the port again picks up where it was.
    k->SetDemo(1);
    EXPECT_FALSE(k->portReady());
    ASSERT_TRUE(k->KeyScan(9));
    k->SetDemo(0);
    ASSERT_TRUE(k->Init(pty.slave()));
    ASSERT_TRUE(k->SetCommDelay(16000, 16000));
    ASSERT_TRUE(k->ShowID());
    EXPECT_EQ(HexText(pty.read(16)), HexText(MakeFrame(Hex("11 00 00 2F 04"))));
    EXPECT_TRUE(vt::test::Boxes().boxes.empty());
    // The driver lets go of the port before the terminal pair goes away.
    k.reset();
}

// A handler that holds a box open over an answer (a nested event loop, as a
// modal box runs) goes on receiving from the port: the answers that come
// while it stands are decoded then, in the order they came.
TEST(SerialDriver, AnswersThatComeWhileAHandlerHoldsABoxAreDecodedInOrder)
{
    Pty pty;
    if (!pty.ok())
        GTEST_SKIP() << "this system gives no pseudo-terminal; the serial port path is not tested";
    vt::test::Boxes().clear();
    auto k = std::make_unique<WxKeyScan>();
    if (!k->Init(pty.slave()))
        GTEST_SKIP() << "the serial port layer refuses the pseudo-terminal " << pty.slave().toStdString();
    ASSERT_TRUE(k->SetCommDelay(16000, 16000));
    const auto answer = [](int key) { return MakeFrame(Hex("91 01 02 01") + QByteArray(1, char(key)) + Hex("00 00 00 00 2C")); };
    QStringList answered;
    QStringList inBox;
    QObject::connect(k.get(), &WxKeyScan::KeyAnswer, k.get(), [&](int, const QString& key) {
        answered << key;
        if (answered.size() == 1) {
            for (int n = 2; n <= 4; ++n)
                (void)pty.write(answer(n));
            (void)QTest::qWaitFor([&] { return answered.size() >= 4; }, 10000);
            inBox = answered;
        }
    });
    ASSERT_TRUE(pty.write(answer(1)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !inBox.isEmpty(); }, 20000));
    EXPECT_EQ(inBox, (QStringList{"1,002C", "2,002C", "3,002C", "4,002C"}));
    k.reset();
}
