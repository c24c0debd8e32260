#pragma once
// A relay on loopback between a main machine and its backup machine, at a
// bounded rate: what the main machine sends waits in its own system as on a
// slow link.
#include <QElapsedTimer>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <algorithm>
#include <vector>

namespace vt::test
{

// A relay on loopback between the main machine and its backup: what the main
// machine sends goes on at about bytesPerSecond and is read no faster, so
// that it waits in the main machine's system as on a slow link; the answers
// go back at once. A connection whose main end is gone goes on until all it
// had read has gone on.
class Relay : public QObject {
public:
    Relay(quint16 to, qint64 bytesPerSecond) : to_(to), rate_(bytesPerSecond)
    {
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* in = server_.nextPendingConnection())
                take(in);
        });
        connect(&tick_, &QTimer::timeout, this, [this] { move(); });
        tick_.start(10);
        clock_.start();
    }
    ~Relay() override { cut(); }
    bool listen() { return server_.listen(QHostAddress::LocalHost, 0); }
    quint16 port() const { return server_.serverPort(); }
    int connections() const { return connections_; }
    // From now on, about that many bytes a second.
    void setRate(qint64 bytesPerSecond) { rate_ = bytesPerSecond; }
    // Drops every connection at once, both ends.
    void cut()
    {
        for (Pair& p : pairs_) {
            if (p.in)
                p.in->abort();
            if (p.out)
                p.out->abort();
        }
        pairs_.clear();
    }

private:
    struct Pair {
        QPointer<QTcpSocket> in, out;
    };
    void take(QTcpSocket* in)
    {
        ++connections_;
        in->setParent(this);
        in->setReadBufferSize(32 * 1024);
        auto* out = new QTcpSocket(this);
        connect(out, &QTcpSocket::readyRead, in, [in, out] { in->write(out->readAll()); });
        connect(out, &QTcpSocket::disconnected, in, [in] { in->disconnectFromHost(); });
        out->connectToHost(QHostAddress::LocalHost, to_);
        pairs_.push_back({in, out});
    }
    void move()
    {
        const qint64 elapsed = clock_.restart();
        const qint64 budget = std::max<qint64>(1, rate_ * elapsed / 1000);
        for (Pair& p : pairs_) {
            if (!p.in || !p.out || p.out->state() != QAbstractSocket::ConnectedState)
                continue;
            if (p.in->bytesAvailable() > 0)
                p.out->write(p.in->read(std::min(budget, p.in->bytesAvailable())));
            // The main end gone and everything it sent passed on: the backup end goes too.
            if (p.in->state() == QAbstractSocket::UnconnectedState && p.in->bytesAvailable() == 0)
                p.out->disconnectFromHost();
        }
    }

    QTcpServer server_;
    QTimer tick_;
    QElapsedTimer clock_;
    quint16 to_;
    qint64 rate_;
    std::vector<Pair> pairs_;
    int connections_ = 0;
};

} // namespace vt::test
