// vt_relay passes TCP connections on from one loopback address to another at
// a bounded rate, both ways, as a slow network between two machines would:
//
//   vt_relay --listen 127.0.0.2:7026 --to 127.0.0.1:7026 [--from 127.0.0.1] [--rate 10M]
//
// Every connection taken on --listen gets its own connection to --to (made
// from --from when given: the far end may accept one source address only).
// --rate is bytes a second for each direction of each connection (K and M
// suffixes are 1,024 and 1,048,576; 0 is unbounded). Only loopback addresses
// are taken. SIGUSR1 drops every connection at once (the listener stays), as
// a pulled cable would; SIGUSR2 drops them too and refuses every new one until
// the next SIGUSR2 (a link that stays down for a while: "down", then "up");
// SIGTERM and SIGINT end the relay. Each event, and
// every second in which bytes passed how many did, is printed on a line of
// its own with the time since the start.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QPointer>
#include <QSocketNotifier>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <optional>
#include <unistd.h>

namespace
{

QElapsedTimer gClock;
int gSignalPipe[2] = {-1, -1};

void Say(const QString& line)
{
    std::printf("%8.3f %s\n", gClock.elapsed() / 1000.0, line.toUtf8().constData());
    std::fflush(stdout);
}

void OnSignal(int sig)
{
    const char c = char(sig);
    [[maybe_unused]] const ssize_t n = ::write(gSignalPipe[1], &c, 1);
}

struct Endpoint {
    QHostAddress address;
    quint16 port = 0;
};

std::optional<Endpoint> ParseEndpoint(const QString& text)
{
    const qsizetype colon = text.lastIndexOf(QLatin1Char(':'));
    if (colon <= 0)
        return std::nullopt;
    Endpoint e;
    bool ok = false;
    const uint port = text.mid(colon + 1).toUInt(&ok);
    if (!ok || port > 65535 || !e.address.setAddress(text.left(colon)) || !e.address.isLoopback())
        return std::nullopt;
    e.port = quint16(port);
    return e;
}

std::optional<qint64> ParseRate(QString text)
{
    qint64 unit = 1;
    if (text.endsWith(QLatin1Char('M'), Qt::CaseInsensitive))
        unit = 1024 * 1024;
    else if (text.endsWith(QLatin1Char('K'), Qt::CaseInsensitive))
        unit = 1024;
    if (unit != 1)
        text.chop(1);
    bool ok = false;
    const double v = text.toDouble(&ok);
    if (!ok || v < 0 || v * double(unit) > 1e12)
        return std::nullopt;
    return qint64(v * double(unit));
}

// How often the budget is topped up; a burst is at most one tick's share.
constexpr int kTickMs = 10;
// Bytes waiting to leave on one side before reading the other stops.
constexpr qint64 kMaxQueued = 256 * 1024;

class Pair : public QObject
{
public:
    Pair(int id, QTcpSocket* in, const Endpoint& to, const std::optional<QHostAddress>& from, qint64 rate,
         QObject* parent)
        : QObject(parent), id_(id), rate_(rate), in_(in), out_(new QTcpSocket(this))
    {
        in_->setParent(this);
        // Bytes stay in the kernel until the budget lets them through.
        in_->setReadBufferSize(kMaxQueued);
        out_->setReadBufferSize(kMaxQueued);
        // An end that closes has its last bytes passed on first; then the other end is closed too.
        connect(in_, &QTcpSocket::disconnected, this, [this] {
            if (!outGone_ && first_.isEmpty())
                first_ = QStringLiteral("near");
            inGone_ = true;
            drain();
        });
        connect(out_, &QTcpSocket::disconnected, this, [this] {
            if (!inGone_ && first_.isEmpty())
                first_ = QStringLiteral("far");
            outGone_ = true;
            drain();
        });
        connect(out_, &QTcpSocket::errorOccurred, this, [this] {
            if (!opened_)
                finish(QStringLiteral("far end: ") + out_->errorString());
        });
        connect(out_, &QTcpSocket::connected, this, [this] {
            opened_ = true;
            Say(QStringLiteral("open %1 %2:%3 -> %4:%5")
                    .arg(id_)
                    .arg(in_->peerAddress().toString())
                    .arg(in_->peerPort())
                    .arg(out_->peerAddress().toString())
                    .arg(out_->peerPort()));
            tick_.start(kTickMs);
            if (rate_ == 0) {
                // Unbounded: bytes move as soon as they arrive or room is made.
                for (QTcpSocket* s : {in_, out_}) {
                    connect(s, &QTcpSocket::readyRead, this, [this] { pump(); });
                    connect(s, &QTcpSocket::bytesWritten, this, [this] { pump(); });
                }
            }
        });
        connect(&tick_, &QTimer::timeout, this, [this] { pump(); });
        connect(&report_, &QTimer::timeout, this, [this] { report(); });
        report_.start(1000);
        if (from && !out_->bind(*from, 0)) {
            finish(QStringLiteral("cannot bind ") + from->toString() + QStringLiteral(": ") + out_->errorString());
            return;
        }
        out_->connectToHost(to.address, to.port);
    }

    void cut() { finish(QStringLiteral("cut")); }

private:
    // Moves what the budget allows from one socket to the other.
    qint64 move(QTcpSocket* from, QTcpSocket* to, qint64 budget)
    {
        if (to->bytesToWrite() > kMaxQueued)
            return 0;
        const QByteArray bytes = from->read(rate_ > 0 ? budget : kMaxQueued);
        if (!bytes.isEmpty())
            to->write(bytes);
        return bytes.size();
    }

    void pump()
    {
        if (done_)
            return;
        const qint64 now = gClock.elapsed();
        const qint64 dt = last_ < 0 ? kTickMs : std::min<qint64>(now - last_, 100);
        last_ = now;
        const qint64 add = rate_ * dt / 1000;
        // Unused budget is kept for one tick only: no burst after a quiet spell.
        upBudget_ = std::min(upBudget_ + add, 2 * add);
        downBudget_ = std::min(downBudget_ + add, 2 * add);
        const qint64 up = move(in_, out_, upBudget_);
        const qint64 down = move(out_, in_, downBudget_);
        upBudget_ -= up;
        downBudget_ -= down;
        upTotal_ += up;
        downTotal_ += down;
        drain();
    }

    // Closes the other end once a closed end's bytes have all been passed on;
    // done when both ends are closed and nothing waits to be written.
    void drain()
    {
        if (done_)
            return;
        if (inGone_ && in_->bytesAvailable() == 0 && !outShut_) {
            outShut_ = true;
            out_->disconnectFromHost();
        }
        if (outGone_ && out_->bytesAvailable() == 0 && !inShut_) {
            inShut_ = true;
            in_->disconnectFromHost();
        }
        if ((inGone_ || in_->state() == QAbstractSocket::UnconnectedState) &&
            (outGone_ || out_->state() == QAbstractSocket::UnconnectedState))
            finish(QStringLiteral("closed by the %1 end").arg(first_));
    }

    void report()
    {
        if (upTotal_ == upSaid_ && downTotal_ == downSaid_)
            return;
        Say(QStringLiteral("flow %1 up %2 down %3 bytes").arg(id_).arg(upTotal_ - upSaid_).arg(downTotal_ - downSaid_));
        upSaid_ = upTotal_;
        downSaid_ = downTotal_;
    }

    void finish(const QString& why)
    {
        if (done_)
            return;
        done_ = true;
        tick_.stop();
        report_.stop();
        Say(QStringLiteral("closed %1 (%2) up %3 bytes, down %4 bytes").arg(id_).arg(why).arg(upTotal_).arg(downTotal_));
        in_->abort();
        out_->abort();
        deleteLater();
    }

    int id_;
    qint64 rate_;
    QTcpSocket* in_;
    QTcpSocket* out_;
    QTimer tick_;
    QTimer report_;
    qint64 upSaid_ = 0, downSaid_ = 0;
    qint64 last_ = -1;
    qint64 upBudget_ = 0, downBudget_ = 0;
    qint64 upTotal_ = 0, downTotal_ = 0;
    bool done_ = false;
    bool opened_ = false;
    bool inGone_ = false, outGone_ = false;
    bool inShut_ = false, outShut_ = false;
    QString first_;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    gClock.start();
    const QStringList args = app.arguments();
    std::optional<Endpoint> listen, to;
    std::optional<QHostAddress> from;
    std::optional<qint64> rate = 10 * 1024 * 1024;
    bool bad = false;
    for (int i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        const bool hasValue = i + 1 < args.size();
        if (a == QLatin1String("--listen") && hasValue) {
            listen = ParseEndpoint(args[++i]);
            bad = bad || !listen;
        } else if (a == QLatin1String("--to") && hasValue) {
            to = ParseEndpoint(args[++i]);
            bad = bad || !to;
        } else if (a == QLatin1String("--from") && hasValue) {
            QHostAddress f;
            bad = bad || !f.setAddress(args[++i]) || !f.isLoopback();
            from = f;
        } else if (a == QLatin1String("--rate") && hasValue) {
            rate = ParseRate(args[++i]);
            bad = bad || !rate;
        } else {
            bad = true;
        }
    }
    if (bad || !listen || !to) {
        std::fprintf(stderr, "usage: vt_relay --listen ADDR:PORT --to ADDR:PORT [--from ADDR] [--rate BYTES[K|M]]\n"
                             "(loopback addresses only)\n");
        return 2;
    }
    if (::pipe(gSignalPipe) != 0)
        return 2;
    std::signal(SIGUSR1, OnSignal);
    std::signal(SIGUSR2, OnSignal);
    std::signal(SIGTERM, OnSignal);
    std::signal(SIGINT, OnSignal);

    QTcpServer server;
    if (!server.listen(listen->address, listen->port)) {
        std::fprintf(stderr, "cannot listen on %s:%u: %s\n", qPrintable(listen->address.toString()), listen->port,
                     qPrintable(server.errorString()));
        return 2;
    }
    int next = 0;
    QList<QPointer<Pair>> pairs;
    QObject::connect(&server, &QTcpServer::newConnection, [&] {
        while (QTcpSocket* s = server.nextPendingConnection()) {
            pairs.removeAll(nullptr);
            pairs << new Pair(++next, s, *to, from, *rate, &app);
        }
    });
    QSocketNotifier stops(gSignalPipe[0], QSocketNotifier::Read);
    QObject::connect(&stops, &QSocketNotifier::activated, [&] {
        char c = 0;
        if (::read(gSignalPipe[0], &c, 1) != 1)
            return;
        const auto cutAll = [&] {
            for (const QPointer<Pair>& p : pairs)
                if (p)
                    p->cut();
            pairs.clear();
        };
        if (c == SIGUSR1) {
            Say(QStringLiteral("cutting every connection"));
            cutAll();
            return;
        }
        if (c == SIGUSR2) {
            if (server.isListening()) {
                // Not listening refuses a connection at once: the far end sees the link down, not a stall.
                server.close();
                cutAll();
                Say(QStringLiteral("down: every connection cut, new ones refused"));
            } else if (server.listen(listen->address, listen->port)) {
                Say(QStringLiteral("up: taking connections again"));
            } else {
                Say(QStringLiteral("up failed: cannot listen: ") + server.errorString());
            }
            return;
        }
        Say(QStringLiteral("ending"));
        app.quit();
    });
    Say(QStringLiteral("listening %1:%2 -> %3:%4 at %5 bytes/s")
            .arg(listen->address.toString())
            .arg(listen->port)
            .arg(to->address.toString())
            .arg(to->port)
            .arg(*rate));
    return app.exec();
}
