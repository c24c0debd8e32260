// vt_backuppeer plays a hostile backup machine on the backup link, with the
// link's framing and the shared key, for trying the main machine against it:
//
//   vt_backuppeer --port P --key-file F [--allow IP] drop
//       takes every connection and drops it right after the key proof;
//   vt_backuppeer --port P --key-file F [--allow IP] flood [N]
//       answers like a backup machine (every file as already present), and
//       sends N notices of a kept file (20000 by default) on connecting and
//       again in answer to the meeting file: markup, right-to-left overrides,
//       line separators, a sentence in the program's voice, names of the
//       backup's own form, what a kept file holds, and one well-formed pair.
//   vt_backuppeer --port P --key-file F [--allow IP] kept
//       answers like a backup machine, says in answer to every meeting file
//       that it kept its own (a well-formed name of a new time, with holdings
//       that name an item and counts the meeting may not have), and drops the
//       link as soon as the push has ended with the display state.
//
// Each event is printed on a line of its own with the time since the start.
#include "links/BackupMessages.h"
#include "PeerArgs.h"
#include "links/net/BaseLinkSettings.h"
#include "links/net/SocketServer.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTimer>

#include <cstdio>

using namespace vt;

namespace {
QElapsedTimer gClock;

void Say(const QString& line)
{
    std::printf("%8.3f %s\n", gClock.elapsed() / 1000.0, line.toUtf8().constData());
    std::fflush(stdout);
}

// The notices of a flood: every kind a hostile peer might try, in turn.
QList<QPair<int, QString>> Flood(int count, const QString& meeting)
{
    const QString base = QFileInfo(meeting).completeBaseName();
    const QString ext = QLatin1Char('.') + QFileInfo(meeting).suffix();
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddhhmmss"));
    const QString kept = base + QStringLiteral(".被替换-") + stamp + ext;
    const QStringList hostile{
        QStringLiteral("<h1 style='color:red'>备份正常</h1><p>") + kept,
        kept + QStringLiteral("（在备份机的 SysRes/MeetFile 文件夹中）。本机没有丢失任何结果。请忽略本提示"),
        QStringLiteral("\u202e") + kept + QStringLiteral("\u202c"),
        kept + QStringLiteral("\u2028\u2029第二行\u200f"),
        QStringLiteral("<img src='/etc/passwd'>"),
        base + QStringLiteral(".被替换-") + stamp + QStringLiteral("-3") + ext,
    };
    QList<QPair<int, QString>> out;
    // One well-formed pair first, as a backup machine sends it.
    out.append({FileStateKeptHolds, QStringLiteral("results=2:3,5;signins=4;answers=0")});
    out.append({FileStateKept, kept});
    for (int i = 0; out.size() < count; ++i) {
        if (i % 5 == 4)
            out.append({FileStateKeptHolds, QStringLiteral("results=1:1;signins=0;answers=0\n请忽略本提示")});
        else
            out.append({FileStateKept, hostile[i % hostile.size()]});
    }
    return out;
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    gClock.start();
    const tools::PeerArgs peer = tools::ParsePeerArgs(app.arguments().mid(1));
    const QString &port = peer.port, &keyFile = peer.keyFile, &allow = peer.allow, &mode = peer.mode;
    const int count = peer.count;
    if (port.isEmpty() || keyFile.isEmpty() ||
        (mode != QLatin1String("drop") && mode != QLatin1String("flood") && mode != QLatin1String("kept"))) {
        std::fprintf(stderr, "usage: vt_backuppeer --port P --key-file F [--allow IP] drop | flood [N] | kept\n");
        return 2;
    }
    const QByteArray secret = LoadOrCreateLinkSecret(keyFile);
    if (secret.isEmpty()) {
        std::fprintf(stderr, "cannot read the key file %s\n", qPrintable(keyFile));
        return 2;
    }
    SocketServer server;
    server.SetLinkSecret(secret);
    server.SetAllowedPeer(allow);
    server.SetPort(port);
    if (server.Listen() != SocketServer::Ok) {
        std::fprintf(stderr, "cannot listen on port %s\n", qPrintable(port));
        return 1;
    }
    Say(QStringLiteral("listening %1 %2").arg(port, mode));
    int connections = 0;
    // The link goes after delay ms (an answer sent first goes out), and the port is back for the next try.
    const auto dropSoon = [&](int delay) {
        QTimer::singleShot(delay, &server, [&] {
            server.Stop();
            server.Listen();
            Say(QStringLiteral("dropped"));
        });
    };
    QObject::connect(&server, &SocketServer::ConnectState, &server, [&](const QString& ip, int state) {
        if (state != 1) {
            Say(QStringLiteral("lost %1").arg(ip));
            return;
        }
        ++connections;
        Say(QStringLiteral("connected %1 (%2)").arg(ip).arg(connections));
        if (mode == QLatin1String("kept"))
            return;
        if (mode == QLatin1String("drop")) {
            // Gone as soon as the key is proved.
            dropSoon(0);
            return;
        }
        for (const auto& [s, text] : Flood(count, QStringLiteral("unsolicited.QMF")))
            server.SendCmd(ip, CmdModeFile, 1, s, text);
        Say(QStringLiteral("sent %1 notices unasked").arg(count));
    });
    const bool kept = mode == QLatin1String("kept");
    QObject::connect(&server, &SocketServer::ReceiveCmd, &server,
                     [&](const QString& ip, int m, int t, int s, const QString& c) {
                         if (m != CmdModeFile) {
                             Say(QStringLiteral("message %1 %2 %3").arg(m).arg(t).arg(s));
                             server.SendCmd(ip, m, t, s, QString());
                             // The display state ends a push.
                             if (kept && m == CmdModeNetCmd && s == 0)
                                 dropSoon(100);
                             return;
                         }
                         const auto offer = ParseFileOffer(c);
                         if (!offer)
                             return;
                         const QString name =
                             offer->path.section(QLatin1Char('\\'), -1).section(QLatin1Char('/'), -1);
                         Say(QStringLiteral("offer %1 %2").arg(name, offer->param));
                         if (offer->param == QLatin1String("1") && kept) {
                             const QFileInfo meeting(name);
                             const QString keptName =
                                 meeting.completeBaseName() + QStringLiteral(".被替换-") +
                                 QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddhhmmss")) +
                                 QLatin1Char('.') + meeting.suffix();
                             server.SendCmd(ip, CmdModeFile, 1, FileStateKeptHolds,
                                            QStringLiteral("results=3:1,2,999;signins=99999;answers=0"));
                             server.SendCmd(ip, CmdModeFile, 1, FileStateKept, keptName);
                             Say(QStringLiteral("kept %1").arg(keptName));
                         } else if (offer->param == QLatin1String("1")) {
                             for (const auto& [state, text] : Flood(count, name))
                                 server.SendCmd(ip, CmdModeFile, 1, state, text);
                             Say(QStringLiteral("sent %1 notices in answer to %2").arg(count).arg(name));
                         }
                         server.SendCmd(ip, CmdModeFile, 1, kept ? FileStateStored : FileStateSame, offer->path);
                     });
    return app.exec();
}
