#pragma once
// A simulated base with every SDK object bound to an open USB connection.
#include "links/frmSDK.h"
#include "links/sdk/BaseConnection.h"
#include "links/sdk/SdkObjects.h"
#include "links/sdk/SimBaseStation.h"

#include <QIODevice>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vt::test
{

// Waits for a condition with a generous bound; never relies on a fixed sleep.
template <typename Pred> bool WaitUntil(Pred pred, int timeoutMs = 20000)
{
    return QTest::qWaitFor(pred, timeoutMs);
}

// Made before bytes are sent to the socket's peer end: true once the socket
// has signalled bytes that arrived, after the handlers connected before it (a
// link's session) have taken them. A wait on it replaces a pause "for the
// bytes to arrive".
class BytesArrived : public QObject
{
public:
    explicit BytesArrived(QIODevice* at)
    {
        connect(at, &QIODevice::readyRead, this, [this] { seen_ = true; });
    }
    bool operator()() const { return seen_; }

private:
    bool seen_ = false;
};

// Keeps a loopback port for this process while the socket it returns is
// open: bound to the port (0: a free one, which `port` then names) without
// listening, so that no other choice of a free port and no outgoing
// connection takes it, while a server that reuses addresses (QTcpServer
// does), here or in a child, can listen on it, again and again. -1 when the
// port cannot be had.
inline int HoldLoopbackPort(quint16& port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int reuse = 1;
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    at.sin_port = htons(port);
    socklen_t size = sizeof at;
    if (fd < 0 || ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse) != 0 ||
        ::bind(fd, reinterpret_cast<const sockaddr*>(&at), sizeof at) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&at), &size) != 0) {
        if (fd >= 0)
            ::close(fd);
        return -1;
    }
    port = ntohs(at.sin_port);
    return fd;
}

// A loopback port nobody listens on, kept for this process until it ends
// (HoldLoopbackPort); "0" when none could be had.
inline QString FreeLoopbackPort()
{
    quint16 port = 0;
    // The socket stays open: the process's end closes it.
    return HoldLoopbackPort(port) >= 0 ? QString::number(port) : QStringLiteral("0");
}

// The device host loaded on the simulated base, its connection opened and the
// base reported online.
inline bool HostOnline(SimBaseStation& sim)
{
    const bool fresh = !frmSDK::exists();
    frmSDK* h = frmSDK::instance();
    // Giving a connection its base closes an open one.
    if (fresh)
        h->baseConnection()->SetSimulator(&sim);
    if (!h->OpenConnect() || !WaitUntil([h] { return h->delayPending(); }))
        return false;
    h->tmrDelay_Timer();
    return WaitUntil([] { return gBaseState == 1; });
}

struct SdkRig {
    SimBaseStation sim;
    BaseConnection conn;
    BaseManage baseManage;
    KeypadManage keypadManage;
    Signin signin;
    Vote vote;
    Evaluation evaluation;
    Election election;
    BatchVote batchVote;
    HardwareTest hardwareTest;
    FileDownload fileDownload;

    explicit SdkRig(int keypads = 10, int matchMode = 1) : sim(keypads)
    {
        sim.setStepMs(0);
        sim.setMatchMode(matchMode);
        conn.SetSimulator(&sim);
        for (SdkObject* o :
             std::initializer_list<SdkObject*>{&fileDownload, &signin, &vote, &election, &evaluation,
                                               &keypadManage, &baseManage, &hardwareTest, &batchVote})
            o->Bind(&conn);
    }

    // Opens the connection and waits for the base to report itself online.
    bool open()
    {
        QSignalSpy online(&conn, &BaseConnection::BaseOnLine);
        if (!conn.Open(BaseConnection::Usb, QStringLiteral("1")).isEmpty())
            return false;
        return WaitUntil([&] { return online.size() == 1; }) && online[0][1].toInt() == 1;
    }
};

} // namespace vt::test
