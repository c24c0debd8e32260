// The device host: loading, opening and closing the base connection, the
// keypad model applied on open, the base's online state with its matching-mode
// correction, and stopping scans.
#include "DeviceHostFixture.h"
#include "core/IniFile.h"
#include "core/mdlGeneralSub.h"
#include "data/mdlScanKey.h"
#include "data/mdlVoteItem.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace vt::test
{
namespace
{

using DeviceHost = DeviceHostFixture;

// The base is reached over TCP on this machine's loopback at port, with the
// seat map open as the host's owner.
void UseTcpBaseOnLoopback(quint16 port)
{
    IniFile::write(gSysPath.VoteIni, QStringLiteral("Connect"), QStringLiteral("BasePort"), QString::number(port));
    gSysPar.ConnectType = 1;
    gSysPar.BaseIP = QStringLiteral("127.0.0.1");
    gbMapEditOpen = true;
}

QString LogText()
{
    QFile f(gSysPath.ErrLog);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

TEST_F(DeviceHost, OpensTheInProcessBaseAndClosesItWhenUnloaded)
{
    gSysPar.ConnectType = 0;
    gSysPar.BaseIP = QStringLiteral("10.0.0.9");
    gbMapEditOpen = true;
    frmSDK* h = host();
    EXPECT_EQ(h->objectName(), QStringLiteral("frmSDK"));
    EXPECT_FALSE(h->isVisible());
    EXPECT_FALSE(sim.isOpened()) << "loading opens nothing";

    ASSERT_TRUE(h->OpenConnect());
    EXPECT_TRUE(sim.isOpened());
    // Type 0 is the in-process base (the SDK's type 1); the IP is set whatever the type.
    EXPECT_EQ(h->baseConnection()->ConnectType(), 1);
    EXPECT_EQ(h->baseConnection()->GetIP(), QStringLiteral("10.0.0.9"));

    // Online waits for the delayed matching-mode query and its answer.
    ASSERT_TRUE(WaitUntil([h] { return h->delayPending(); }));
    EXPECT_EQ(gBaseState, 0);
    EXPECT_TRUE(calls.isEmpty());
    h->tmrDelay_Timer();
    EXPECT_FALSE(h->delayPending());
    ASSERT_TRUE(WaitUntil([] { return gBaseState == 1; }));
    EXPECT_EQ(gBaseID, 1);
    EXPECT_EQ(calls, QStringList{QStringLiteral("map.BaseOnline 1|1")});

    frmSDK::Unload();
    EXPECT_FALSE(frmSDK::exists());
    EXPECT_FALSE(sim.isOpened());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // A later use loads a fresh host.
    EXPECT_NE(frmSDK::instance(), nullptr);
    EXPECT_FALSE(sim.isOpened());
}

TEST_F(DeviceHost, AppliesTheKeypadModelOnEveryOpenAlsoWhenTheOpenFails)
{
    const struct {
        int connectType;
        int32_t model;
        std::vector<int32_t> styles;
        int16_t lineWidth;
        int16_t batchLimit;
    } cases[] = {
        {0, 1, {0, 1, 2}, 8, 200},
        {0, 5, {0, 1, 2, 30}, 7, 80},
        {0, 6, {0, 1}, 7, 200},
        // TCP/IP with no address: the open fails after the model was applied.
        {1, 5, {0, 1, 2, 30}, 7, 80},
    };
    for (const auto& c : cases) {
        gAvailStyle = {99};
        giKeyLineWidth = 0;
        giMaxBatchItems = 0;
        gSysPar.ConnectType = int16_t(c.connectType);
        gSysPar.keyboardtype = c.model;
        EXPECT_EQ(host()->OpenConnect(), c.connectType == 0) << c.model;
        EXPECT_EQ(gAvailStyle, c.styles) << c.model;
        EXPECT_EQ(giKeyLineWidth, c.lineWidth) << c.model;
        EXPECT_EQ(giMaxBatchItems, c.batchLimit) << c.model;
    }
}

TEST_F(DeviceHost, AFailedOpenGivesItsReasonAndShowsTheBaseOffline)
{
    ASSERT_TRUE(openOnline());
    gbFlowScanOpen = true;
    calls.clear();
    // Reopened over TCP/IP without a valid address.
    gSysPar.ConnectType = 1;
    gSysPar.BaseIP = QStringLiteral("no.such.base");
    ClearLastError();
    EXPECT_FALSE(host()->OpenConnect());
    EXPECT_FALSE(sim.isOpened());
    EXPECT_EQ(gBaseState, 0);
    EXPECT_EQ(calls, QStringList{QStringLiteral("flow.BaseOnline 1|0")});
    // The caller reports it; the host shows no box of its own.
    EXPECT_TRUE(Boxes().boxes.empty());
    ShowErr(QStringLiteral("caller"), QString(), true, false);
    ASSERT_EQ(Boxes().boxes.size(), 1u);
    EXPECT_EQ(Boxes().boxes[0].text, QStringLiteral("错误-1，基站IP地址无效: no.such.base"));
}

TEST_F(DeviceHost, ALinkLostLaterIsReportedAndShownOffline)
{
    // A loopback port with nobody listening.
    quint16 port = 0;
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
        port = probe.serverPort();
    }
    UseTcpBaseOnLoopback(port);
    gBaseState = 1;
    EXPECT_TRUE(host()->OpenConnect()) << "the connection is made later";
    ASSERT_TRUE(WaitUntil([] { return gBaseState == 0; }));
    EXPECT_EQ(calls, QStringList{QStringLiteral("map.BaseOnline 1|0")});
    ASSERT_EQ(Boxes().boxes.size(), 1u);
    EXPECT_EQ(Boxes().boxes[0].title, QStringLiteral("基站连接"));
    EXPECT_FALSE(Boxes().boxes[0].text.isEmpty());
}

// A base answering with a frame longer than any the link takes: the box says so
// in Chinese, the screens already show the base offline, and the link is tried
// again while the operator still has the box in front of him.
TEST_F(DeviceHost, TheLinkIsTriedAgainWhileItsErrorBoxIsOpen)
{
    QTcpServer base;
    ASSERT_TRUE(base.listen(QHostAddress::LocalHost));
    int connections = 0;
    QObject::connect(&base, &QTcpServer::newConnection, [&] {
        while (QTcpSocket* s = base.nextPendingConnection()) {
            ++connections;
            s->write(QByteArray("\x7f\xff\xff\xff", 4));
        }
    });
    UseTcpBaseOnLoopback(base.serverPort());
    gBaseState = 1;

    std::vector<MsgBoxRequest> shown;
    int triedWhileOpen = 0;
    bool offlineWhileOpen = false;
    const MsgBoxHandler recorder = SetMsgBoxHandler([&](const MsgBoxRequest& r) {
        shown.push_back(r);
        offlineWhileOpen = gBaseState == 0 && calls.contains(QStringLiteral("map.BaseOnline 1|0"));
        // The operator takes his time to read it: the box runs its own event loop meanwhile.
        const int before = connections;
        QEventLoop box;
        QElapsedTimer open;
        open.start();
        QTimer look;
        QObject::connect(&look, &QTimer::timeout, &box, [&] {
            if (connections > before || open.hasExpired(30000))
                box.quit();
        });
        look.start(20);
        box.exec();
        triedWhileOpen = connections - before;
        return vbOK;
    });
    EXPECT_TRUE(host()->OpenConnect());
    const bool boxed = WaitUntil([&] { return !shown.empty(); });
    SetMsgBoxHandler(recorder);
    ASSERT_TRUE(boxed);
    ASSERT_EQ(shown.size(), 1u) << "later failures go to the log only";
    EXPECT_GE(triedWhileOpen, 1);
    EXPECT_TRUE(offlineWhileOpen);
    EXPECT_EQ(shown[0].title, QStringLiteral("基站连接"));
    EXPECT_TRUE(shown[0].text.startsWith(QStringLiteral("基站数据无效: 数据帧过长"))) << shown[0].text.toStdString();
    EXPECT_FALSE(shown[0].text.contains(QRegularExpression(QStringLiteral("[A-Za-z]{2,}"))))
        << shown[0].text.toStdString();
    EXPECT_TRUE(LogText().contains(QStringLiteral("基站数据无效: 数据帧过长")));
    EXPECT_FALSE(LogText().contains(QStringLiteral("frame"), Qt::CaseInsensitive));
}

// A base that takes every connection and drops it at once fails alike at
// every try: the log has one line for it, not one a try.
TEST_F(DeviceHost, ABaseFailingAlikeAtEveryTryIsOneLineInTheLog)
{
    QTcpServer base;
    ASSERT_TRUE(base.listen(QHostAddress::LocalHost));
    int connections = 0;
    QObject::connect(&base, &QTcpServer::newConnection, [&] {
        while (QTcpSocket* s = base.nextPendingConnection()) {
            ++connections;
            s->abort();
            s->deleteLater();
        }
    });
    UseTcpBaseOnLoopback(base.serverPort());
    EXPECT_TRUE(host()->OpenConnect());
    // Tries after 1 and 2 s.
    ASSERT_TRUE(WaitUntil([&] { return connections >= 3; }, 15000)) << connections;
    const QString log = LogText();
    EXPECT_EQ(log.count(QStringLiteral("frmSDK_BaseConnection_LinkError")), 1) << log.toStdString();
    EXPECT_LE(Boxes().boxes.size(), 1u);
}

TEST_F(DeviceHost, MatchingModeFitsTheKeyTagsBeforeTheBaseIsReportedOnline)
{
    const struct {
        int16_t snTags;
        int baseMode;
        int finalMode;
    } cases[] = {
        {1, 2, 5}, {0, 5, 2}, // corrected, then reported at the base's confirmation
        {1, 4, 4}, {0, 1, 1}, // already fitting
        {0, 0, 0}, {1, 7, 7}, // no keypad matching mode: left alone
    };
    gbFlowScanOpen = true;
    for (const auto& c : cases) {
        gSysPar.seatshowkeytag = c.snTags;
        sim.setMatchMode(c.baseMode);
        gBaseState = 0;
        calls.clear();
        ASSERT_TRUE(openOnline()) << c.baseMode;
        EXPECT_EQ(sim.matchMode(), c.finalMode) << c.baseMode;
        EXPECT_EQ(calls, QStringList{QStringLiteral("flow.BaseOnline 1|1")}) << c.baseMode;
    }
}

TEST_F(DeviceHost, OneCorrectionPerQueryAndOfflineIsHandedOnAtOnce)
{
    gSysPar.seatshowkeytag = 1;
    gbMapEditOpen = true;
    gbFlowScanOpen = true;
    ASSERT_TRUE(openOnline());
    EXPECT_EQ(sim.matchMode(), 4);
    EXPECT_EQ(calls, (QStringList{QStringLiteral("map.BaseOnline 1|1"), QStringLiteral("flow.BaseOnline 1|1")}));

    // Asked again, the base answers a wrong mode twice: it is corrected once,
    // and the second answer counts as online whatever its mode.
    frmSDK* h = host();
    calls.clear();
    gbMapEditOpen = false;
    sim.setIgnoreMatchQuery(true);
    h->SetBaseAddConfig();
    EXPECT_TRUE(h->delayPending());
    h->tmrDelay_Timer();
    SdkEvent wrong;
    wrong.kind = SdkEventKind::BaseAddConfig;
    wrong.target = SdkTarget::BaseManage;
    wrong.keyId = 1;
    wrong.n[0] = 2;
    wrong.text = QStringLiteral("SimBase");
    sim.injectEvent(wrong);
    sim.injectEvent(wrong);
    Deliver();
    EXPECT_EQ(sim.matchMode(), 5);
    EXPECT_EQ(calls, (QStringList{QStringLiteral("flow.BaseOnline 1|1"), QStringLiteral("flow.BaseOnline 1|1")}));

    // Going offline is handed on at once, only to the screens that are open.
    calls.clear();
    sim.setOnline(false);
    ASSERT_TRUE(WaitUntil([] { return gBaseState == 0; }));
    EXPECT_FALSE(h->delayPending());
    EXPECT_EQ(gBaseID, 1);
    EXPECT_EQ(calls, QStringList{QStringLiteral("flow.BaseOnline 1|0")});
}

// The base drops its scan when it goes off line. Back on line it runs the
// scan that is still running here again, keeping the answers given; one
// stopped meanwhile stays stopped. The log tells both changes.
TEST_F(DeviceHost, ABaseBackOnLineRunsTheScanStillRunningAgain)
{
    ASSERT_TRUE(openOnline());
    frmSDK* h = host();
    gbFlowScanOpen = true;
    gtFVYA.ya_style = 0;
    for (const bool stopMeanwhile : {false, true}) {
        SCOPED_TRACE(stopMeanwhile ? "stopped while off line" : "running");
        Vote* v = h->vote();
        v->SetKeyMode(0);
        v->SetNewVote(1);
        ASSERT_TRUE(v->Start().isEmpty());
        ASSERT_TRUE(sim.pressKey(1, QStringLiteral("1")));
        sim.setOnline(false);
        ASSERT_TRUE(WaitUntil([] { return gBaseState == 0; }));
        EXPECT_EQ(sim.scanOwner(), SdkTarget::Count);
        EXPECT_TRUE(h->baseConnection()->BaseOffline());
        if (stopMeanwhile)
            h->StopScan(true);
        calls.clear();
        sim.setOnline(true);
        Deliver();
        EXPECT_FALSE(h->baseConnection()->BaseOffline());
        if (stopMeanwhile) {
            EXPECT_EQ(sim.scanOwner(), SdkTarget::Count);
        } else {
            ASSERT_EQ(sim.scanOwner(), SdkTarget::Vote);
            // The new flag is 0: keypad 1's answer stays, it cannot answer anew with the first press.
            EXPECT_EQ(sim.lastStartArgs().value(5), QStringLiteral("0"));
            EXPECT_TRUE(sim.pressKey(2, QStringLiteral("2")));
            Deliver();
            EXPECT_EQ(calls.filter(QStringLiteral("flow.ShowPress")), QStringList{"flow.ShowPress 2|1,2"});
            h->StopScan(true);
        }
        ASSERT_TRUE(WaitUntil([h] { return h->delayPending(); }));
        h->tmrDelay_Timer();
        ASSERT_TRUE(WaitUntil([] { return gBaseState == 1; }));
    }
    QFile logFile(gSysPath.ErrLog);
    ASSERT_TRUE(logFile.open(QIODevice::ReadOnly));
    const QString log = QString::fromUtf8(logFile.readAll());
    // The log folds a like line soon after the first into it.
    EXPECT_TRUE(log.contains(QStringLiteral("基站 1 离线（连接正常，但基站报告不在线）：按键暂时无法送达，"
                                            "正在进行的扫描在基站恢复在线后重新开始")))
        << log.toStdString();
    EXPECT_EQ(log.count(QStringLiteral("基站 1 恢复在线，正在进行的扫描已在基站上重新开始")), 1) << log.toStdString();
    EXPECT_EQ(log.count(QStringLiteral("基站 1 恢复在线  ")), 1) << log.toStdString();
    EXPECT_TRUE(Boxes().boxes.empty());
}

// Answers the in-process base raised that were not yet handed on when the
// program ends: the end logs each with its keypad and card or key, and none
// of them reaches a screen afterwards.
TEST_F(DeviceHost, AnswersLeftUnhandledAtTheEndAreLoggedAndNeverHandedOn)
{
    ASSERT_TRUE(openOnline());
    frmSDK* h = host();
    gCurFormIdx = FormNo::FlowScan;
    Signin* s = h->signin();
    s->SetSignMode(0);
    s->SetNewSignin(1);
    s->SetReportOnce(0);
    ASSERT_TRUE(s->Start().isEmpty());
    ASSERT_TRUE(sim.insertCard(2, QStringLiteral("2")));
    Deliver();
    ASSERT_EQ(calls.filter(QStringLiteral("flow.ShowPress")), QStringList{"flow.ShowPress 2|1,2"});
    calls.clear();
    ASSERT_TRUE(sim.insertCard(3, QStringLiteral("1017")));
    ASSERT_TRUE(sim.insertCard(7, QStringLiteral("45")));

    frmSDK::LogUnhandledAnswers();
    EXPECT_TRUE(LogText().contains(QStringLiteral("程序结束时，基站已送到本机的2个按键还没有处理，没有存入也没有计入："
                                                  "键盘3 卡号1017、键盘7 卡号45")))
        << LogText().toStdString();
    Deliver();
    EXPECT_TRUE(calls.filter(QStringLiteral("flow.ShowPress")).isEmpty())
        << calls.join(QLatin1Char('/')).toStdString();
}

TEST_F(DeviceHost, StopScanStopsTheObjectOfTheItemType)
{
    ASSERT_TRUE(openOnline());
    frmSDK* h = host();
    const struct {
        int16_t style;
        std::function<QString()> start;
        bool stops;
    } cases[] = {
        {0, [h] { return h->vote()->Start(); }, true},
        // An evaluation is started on the vote object and stopped on its own.
        {1, [h] { return h->vote()->Start(); }, true},
        {2, [h] { return h->election()->Start(); }, true},
        {34, [h] { return h->election()->Start(); }, true},
        {30, [h] { return h->batchVote()->Start(); }, true},
        {99, [h] { return h->signin()->Start(); }, false},
        // The type decides, not the running scan.
        {0, [h] { return h->election()->Start(); }, false},
    };
    for (bool setState : {false, true}) {
        for (const auto& c : cases) {
            ASSERT_TRUE(c.start().isEmpty());
            ASSERT_NE(sim.scanOwner(), SdkTarget::Count);
            gtFVYA.ya_style = c.style;
            gbKeyScanning = true;
            h->StopScan(setState);
            EXPECT_EQ(sim.scanOwner() == SdkTarget::Count, c.stops) << c.style;
            EXPECT_EQ(gbKeyScanning, !setState) << c.style;
        }
    }
}

TEST_F(DeviceHost, StopFlashStopsTheDownloadOfTheTableKind)
{
    ASSERT_TRUE(openOnline());
    frmSDK* h = host();
    const struct {
        int32_t mode;
        bool election;
        bool stops;
    } cases[] = {{34, true, true}, {30, false, true}, {0, true, false}, {0, false, false}};
    for (const auto& c : cases) {
        calls.clear();
        giFlashMode = c.mode;
        ListScan* list = c.election ? static_cast<ListScan*>(h->election()) : h->batchVote();
        const QVariantList table = c.election ? QVariantList{QStringLiteral("张三")}
                                              : QVariantList{QVariant(QStringList{"1", "事项"})};
        ASSERT_TRUE(list->DownloadList(QStringLiteral("1,2,3"), table).isEmpty());
        h->StopFlash();
        // The base takes work in order: once a test report is in, the download
        // has either gone out or been dropped.
        ASSERT_TRUE(h->hardwareTest()->Start().isEmpty());
        ASSERT_TRUE(WaitUntil([this] { return !calls.filter(QStringLiteral("map.ShowPress")).isEmpty(); }));
        h->hardwareTest()->Stop();
        EXPECT_EQ(calls.filter(QStringLiteral("flash.")).isEmpty(), c.stops) << c.mode;
    }
}

TEST_F(DeviceHost, LocalAddressIsAnIPv4Text)
{
    QHostAddress a;
    EXPECT_TRUE(a.setAddress(host()->GetLocalIP()));
    EXPECT_EQ(a.protocol(), QAbstractSocket::IPv4Protocol);
}

} // namespace
} // namespace vt::test
