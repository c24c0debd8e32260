#pragma once
// One machine of a multi-machine test: this test program run again in a role
// (a test filter and its environment), each on a program folder of its own,
// read line by line.
#include "links/SdkTestSupport.h"

#include <QCoreApplication>
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <optional>
#include <string>

namespace vt::test
{

inline constexpr int kMachineWaitMs = 60000;

class Machine
{
public:
    // A wrapper (a program and its arguments) runs the test program in its stead.
    bool start(const QString& filter, const QMap<QString, QString>& env, const QStringList& wrapper = {})
    {
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        for (auto it = env.begin(); it != env.end(); ++it)
            e.insert(it.key(), it.value());
        out.clear();
        proc.setProcessEnvironment(e);
        proc.setProcessChannelMode(QProcess::MergedChannels);
        const QStringList testProgram{QCoreApplication::applicationFilePath(),
                                      QStringLiteral("--gtest_filter=") + filter};
        if (wrapper.isEmpty())
            proc.start(testProgram[0], testProgram.mid(1));
        else
            proc.start(wrapper[0], wrapper.mid(1) + testProgram);
        return proc.waitForStarted(kMachineWaitMs);
    }
    // Waits for a line that starts with the text; false when the process ended first.
    bool waitFor(const QString& start, int ms = kMachineWaitMs)
    {
        return WaitUntil(
                   [&] {
                       out += QString::fromUtf8(proc.readAll());
                       if (lineStarting(start))
                           return true;
                       return proc.state() == QProcess::NotRunning;
                   },
                   ms) &&
               lineStarting(start).has_value();
    }
    std::optional<QString> lineStarting(const QString& start) const
    {
        for (const QString& line : out.split(QLatin1Char('\n')))
            if (line.startsWith(start))
                return line.trimmed();
        return std::nullopt;
    }
    // Every line that starts with the text, in order.
    QStringList linesStarting(const QString& start)
    {
        text();
        QStringList lines;
        for (const QString& line : out.split(QLatin1Char('\n')))
            if (line.startsWith(start))
                lines << line.trimmed();
        return lines;
    }
    std::string text()
    {
        out += QString::fromUtf8(proc.readAll());
        return out.toStdString();
    }
    // Waits for it to end by itself, reading what it says meanwhile.
    bool waitEnd(int ms = kMachineWaitMs)
    {
        const bool ended = WaitUntil(
            [&] {
                out += QString::fromUtf8(proc.readAll());
                return proc.state() == QProcess::NotRunning;
            },
            ms);
        out += QString::fromUtf8(proc.readAll());
        return ended;
    }
    // Ends it at once, as a crash or a pulled plug would.
    bool kill()
    {
        proc.kill();
        return proc.waitForFinished(kMachineWaitMs);
    }
    QProcess proc;
    QString out;
};

} // namespace vt::test
