#pragma once
// The command line the peer tools share: --port P --key-file F [--allow IP] MODE [N].
#include <QString>
#include <QStringList>

namespace vt::tools
{

struct PeerArgs {
    QString port;
    QString keyFile;
    QString allow = QStringLiteral("127.0.0.1");
    QString mode;
    int count = 20000;
};

inline PeerArgs ParsePeerArgs(const QStringList& args)
{
    PeerArgs p;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == QLatin1String("--port") && i + 1 < args.size())
            p.port = args[++i];
        else if (a == QLatin1String("--key-file") && i + 1 < args.size())
            p.keyFile = args[++i];
        else if (a == QLatin1String("--allow") && i + 1 < args.size())
            p.allow = args[++i];
        else if (p.mode.isEmpty())
            p.mode = a;
        else
            p.count = a.toInt();
    }
    return p;
}

} // namespace vt::tools
