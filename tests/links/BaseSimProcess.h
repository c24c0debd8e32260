#pragma once
// vantrelle-basesim run as its own process on a free loopback port, driven
// through its standard input and read line by line from its standard output.
#include "links/SdkTestSupport.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <utility>

namespace vt::test {

class BaseSimProcess {
public:
    static constexpr int kLongWaitMs = 60000;

    ~BaseSimProcess()
    {
        stop();
        if (held_ >= 0)
            ::close(held_);
    }

    // Starts the sim with the secret in keyFile (written when given) and waits for its port.
    bool start(const QString& keyFile, const QByteArray& secret, const QStringList& more = {})
    {
        if (!secret.isEmpty()) {
            QFile f(keyFile);
            if (!f.open(QIODevice::WriteOnly) || f.write(secret + '\n') < 0)
                return false;
        }
        return startOn(0, keyFile, more);
    }
    // Starts it again on the port it had, as after a crash.
    bool restart() { return startOn(port_, keyFile_, args_); }

    bool startOn(quint16 port, const QString& keyFile, const QStringList& more)
    {
        stop();
        keyFile_ = keyFile;
        args_ = more;
        out_.clear();
        proc_.setProgram(QStringLiteral(VT_BIN_DIR "/vantrelle-basesim"));
        proc_.setArguments(QStringList{"--port", QString::number(port), "--key-file", keyFile} + more);
        proc_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        proc_.start();
        if (!proc_.waitForStarted(kLongWaitMs))
            return false;
        const QRegularExpressionMatch m =
            waitLine(QStringLiteral("listening 127\\.0\\.0\\.1 (\\d+) keypads \\d+"));
        if (!m.hasMatch())
            return false;
        port_ = quint16(m.captured(1).toUInt());
        return port_ != 0;
    }
    // Kills the process at once, as a crash or a pulled cable would. Its port
    // is kept for a restart meanwhile: no other listener or outgoing
    // connection (a reconnect's own end among them) takes it.
    void kill()
    {
        if (proc_.state() != QProcess::NotRunning) {
            proc_.kill();
            proc_.waitForFinished(kLongWaitMs);
        }
        if (port_ != 0 && held_ < 0) {
            quint16 port = port_;
            held_ = HoldLoopbackPort(port);
        }
    }
    void stop() { kill(); }

    // Waits for a line matching the pattern and returns its match; lines before it are consumed.
    QRegularExpressionMatch waitLine(const QString& pattern, int timeoutMs = kLongWaitMs)
    {
        const QRegularExpression re(QLatin1Char('^') + pattern + QLatin1Char('$'));
        QRegularExpressionMatch found;
        WaitUntil(
            [&] {
                out_ += QString::fromUtf8(proc_.readAllStandardOutput());
                qsizetype nl;
                while ((nl = out_.indexOf(QLatin1Char('\n'))) >= 0) {
                    const QString line = out_.left(nl).trimmed();
                    out_.remove(0, nl + 1);
                    found = re.match(line);
                    if (found.hasMatch())
                        return true;
                }
                return false;
            },
            timeoutMs);
        return found;
    }
    // Sends a console command and waits for its answer line ("ok", "ok N" or an error).
    QString say(const QByteArray& line)
    {
        proc_.write(line + '\n');
        const QRegularExpressionMatch m = waitLine(QStringLiteral("(ok.*|error.*)"));
        return m.hasMatch() ? m.captured(1) : QStringLiteral("<no answer>");
    }
    // As say, without running this program's event loop meanwhile: what the
    // base sends reaches this machine, and waits there unread.
    QString sayHeld(const QByteArray& line)
    {
        proc_.write(line + '\n');
        proc_.waitForBytesWritten(kLongWaitMs);
        const QRegularExpression re(QStringLiteral("^(ok.*|error.*)$"));
        QElapsedTimer waited;
        waited.start();
        while (!waited.hasExpired(kLongWaitMs)) {
            out_ += QString::fromUtf8(proc_.readAllStandardOutput());
            qsizetype nl;
            while ((nl = out_.indexOf(QLatin1Char('\n'))) >= 0) {
                const QString l = out_.left(nl).trimmed();
                out_.remove(0, nl + 1);
                const QRegularExpressionMatch m = re.match(l);
                if (m.hasMatch())
                    return m.captured(1);
            }
            proc_.waitForReadyRead(100);
        }
        return QStringLiteral("<no answer>");
    }
    // Whatever the sim has said and no wait has taken yet.
    QString takeOutput()
    {
        out_ += QString::fromUtf8(proc_.readAllStandardOutput());
        return std::exchange(out_, QString());
    }
    void write(const QByteArray& line) { proc_.write(line + '\n'); }
    quint16 port() const { return port_; }
    QProcess& proc() { return proc_; }

private:
    QProcess proc_;
    QString out_;
    QString keyFile_;
    QStringList args_;
    quint16 port_ = 0;
    int held_ = -1; // the socket keeping port_ for a restart
};

} // namespace vt::test
