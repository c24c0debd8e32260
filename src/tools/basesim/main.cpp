// vantrelle-basesim: a simulated base station with virtual keypads, served
// over TCP on a loopback address, so the program can be tried without
// hardware. Commands come one per line on standard input; "help" lists them.
// End of input ends the program.
#include "core/MsgBox.h"
#include "core/SysPar.h"
#include "core/mdlShowPar.h"
#include "links/net/BaseLinkSettings.h"
#include "links/net/TcpBaseServer.h"
#include "links/sdk/SimBaseStation.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTextStream>
#include <cstdio>
#include <unistd.h>

using namespace vt;

namespace
{

// The help command prints this text as is.
const char* kHelp = R"(commands (K is a keypad number, or "all" where it makes sense):
  press K KEY        keypad K presses KEY (sign-in, vote, evaluation; election: toggles candidate KEY);
                     a vote or evaluation keypad offers the keys of the item's key set (--portray)
  card K IC          keypad K reads IC card IC, 1 to 32767 (sign-in)
  select K C1,C2     election: keypad K chooses these candidates (not committed)
  answer K I=V,...   batch vote: keypad K answers item I with key V (not committed)
  commit K           election or batch vote: keypad K commits its answer
  writein K NAME     election: keypad K writes in NAME
  clearwritein K     election: keypad K drops its write-ins
  random SECS        every keypad that is on answers the running scan once within SECS seconds
  on K | off K       power keypad K on or off
  battery K VOLTS    set keypad K's battery voltage
  config K | unconfig K   hold keypad K in configuration mode or release it
  fail K | unfail K  downloads to keypad K fail or succeed
  online 0|1         take the base off line or back
  match MODE         set the base's keypad matching mode (1-3 by number, 4-6 by SN)
  event KIND TARGET K N0 TEXT   send a raw event as given, unchecked (for testing the receiver)
  status             show the base and the running scan
  quit)";

// Turns a scan target number into the word used by status and scan messages; a number outside the
// ten names, such as a negative one, prints "none".
const char* targetName(int t)
{
    static const char* names[] = {"connection", "basemanage", "keypadmanage", "signin",       "vote",
                                  "evaluation", "election",   "batchvote",    "hardwaretest", "filedownload"};
    return (t >= 0 && t < int(std::size(names))) ? names[t] : "none";
}

// Reads commands from standard input inside the Qt event loop, runs each against the simulated
// base and prints one reply line per command.
class Console : public QObject
{
public:
    Console(SimBaseStation& base, QTextStream& out) : base_(base), out_(out)
    {
        // A read notifier on descriptor 0 wakes the event loop for input instead of a blocking
        // read, so the server keeps running while no command comes.
        notifier_ = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, this);
        connect(notifier_, &QSocketNotifier::activated, this, [this] { readInput(); });
    }

    void say(const QString& line) { out_ << line << Qt::endl; }

private:
    void readInput()
    {
        char buf[4096];
        // One raw read takes whatever is available, which may be part of a line or several lines.
        const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
        // Zero is end of input and a negative value a read error; the notifier is switched off
        // before quitting so it stops reporting the descriptor as readable.
        if (n <= 0) {
            notifier_->setEnabled(false);
            QCoreApplication::quit();
            return;
        }
        pending_.append(buf, n);
        qsizetype nl;
        // Only complete lines are run; a trailing partial line waits in pending_ for the next
        // read, and trimmed() also drops a carriage return, so CRLF input works.
        while ((nl = pending_.indexOf('\n')) >= 0) {
            const QString line = QString::fromUtf8(pending_.left(nl)).trimmed();
            pending_.remove(0, nl + 1);
            if (!line.isEmpty())
                say(run(line));
        }
        // Over 64 KiB with no newline the buffer is dropped, so input without line ends cannot
        // grow it without bound.
        if (pending_.size() > 64 * 1024)
            pending_.clear();
    }

    // Runs fn for keypad K or for every keypad when K is "all".
    template <typename Fn> QString each(const QString& k, Fn fn)
    {
        // With "all" the reply counts the keypads for which fn returned true, e.g. "ok 98" when
        // two of 100 refuse.
        if (k == QLatin1String("all")) {
            int n = 0;
            for (const auto& kp : base_.keypads())
                n += fn(kp.keyId) ? 1 : 0;
            return QStringLiteral("ok %1").arg(n);
        }
        bool ok = false;
        const int id = k.toInt(&ok);
        if (!ok)
            return QStringLiteral("error: bad keypad number");
        return fn(id) ? QStringLiteral("ok") : QStringLiteral("error: not taken");
    }

    QString run(const QString& line)
    {
        // Runs of spaces collapse: "writein 5 Ann  Lee" gives cmd writein, k 5 and arg "Ann Lee";
        // only the command word is case-folded.
        const QStringList w = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        const QString cmd = w.value(0).toLower();
        const QString k = w.value(1);
        const QString arg = w.mid(2).join(QLatin1Char(' '));
        if (cmd == QLatin1String("help"))
            return QString::fromUtf8(kHelp);
        if (cmd == QLatin1String("quit")) {
            QCoreApplication::quit();
            return QStringLiteral("bye");
        }
        if (cmd == QLatin1String("status"))
            return QStringLiteral("base %1 match %2 channel %3 keypads %4 online %5 opened %6 scan %7")
                .arg(base_.baseId())
                .arg(base_.matchMode())
                .arg(base_.channel())
                .arg(base_.keypadCount())
                .arg(base_.online() ? 1 : 0)
                .arg(base_.isOpened() ? 1 : 0)
                .arg(QString::fromLatin1(targetName(int(base_.scanOwner()))));
        if (cmd == QLatin1String("random")) {
            bool ok = false;
            const int secs = k.toInt(&ok);
            // A missing or non-numeric count fails toInt and is refused like one over an hour.
            if (!ok || secs < 0 || secs > 3600)
                return QStringLiteral("error: bad seconds");
            return QStringLiteral("ok %1").arg(base_.answerAllRandom(secs));
        }
        if (cmd == QLatin1String("online")) {
            // Only the exact word 1 puts the base on line; anything else, including a missing
            // argument, takes it off.
            base_.setOnline(k == QLatin1String("1"));
            return QStringLiteral("ok");
        }
        if (cmd == QLatin1String("match")) {
            // A non-number parses as 0, which passes the 0 to 7 check.
            const int m = k.toInt();
            if (m < 0 || m > 7)
                return QStringLiteral("error: bad mode");
            base_.setMatchMode(m);
            return QStringLiteral("ok");
        }
        if (cmd == QLatin1String("event")) {
            // Numbers as typed, also ones no real base sends, such as an unknown object.
            bool okKind = false, okTarget = false;
            SdkEvent ev;
            // Both numbers are masked to a byte for the enum casts, but a value over 255 or an
            // unparsable one is then refused, so the mask never changes an accepted value.
            ev.kind = SdkEventKind(k.toUInt(&okKind) & 0xff);
            ev.target = SdkTarget(w.value(2).toUInt(&okTarget) & 0xff);
            if (!okKind || !okTarget || k.toUInt() > 255 || w.value(2).toUInt() > 255)
                return QStringLiteral("error: bad event");
            // Keypad and first number become 0 when absent or not numbers; the text is the rest of
            // the line, with its spaces collapsed.
            ev.keyId = w.value(3).toInt();
            ev.n[0] = w.value(4).toInt();
            ev.text = w.mid(5).join(QLatin1Char(' '));
            ev.baseTag = QString::number(base_.baseId());
            base_.injectEvent(ev);
            return QStringLiteral("ok");
        }
        // Every command from here on needs a keypad number or "all"; the ones above take none and
        // are handled before this check.
        if (k.isEmpty())
            return QStringLiteral("error: unknown command or missing keypad, try help");
        if (cmd == QLatin1String("press"))
            return each(k, [&](int id) { return base_.pressKey(id, arg); });
        if (cmd == QLatin1String("card"))
            return each(k, [&](int id) { return base_.insertCard(id, arg); });
        if (cmd == QLatin1String("select")) {
            QList<int> codes;
            // A code that is not a number becomes 0.
            for (const QString& c : arg.split(QLatin1Char(','), Qt::SkipEmptyParts))
                codes << c.trimmed().toInt();
            return each(k, [&](int id) { return base_.select(id, codes); });
        }
        if (cmd == QLatin1String("answer")) {
            QMap<int, int> v;
            for (const QString& p : arg.split(QLatin1Char(','), Qt::SkipEmptyParts))
                v[p.section(QLatin1Char('='), 0, 0).toInt()] = p.section(QLatin1Char('='), 1).toInt();
            return each(k, [&](int id) { return base_.answerItems(id, v); });
        }
        if (cmd == QLatin1String("commit"))
            return each(k, [&](int id) { return base_.commit(id); });
        if (cmd == QLatin1String("writein"))
            return each(k, [&](int id) { return base_.writeIn(id, arg); });
        if (cmd == QLatin1String("clearwritein"))
            return each(k, [&](int id) { return base_.clearWriteIns(id); });
        if (cmd == QLatin1String("on") || cmd == QLatin1String("off"))
            return each(k, [&](int id) { return base_.setPower(id, cmd == QLatin1String("on")); });
        // A voltage that is not a number becomes 0.
        if (cmd == QLatin1String("battery"))
            return each(k, [&](int id) { return base_.setBattery(id, arg.toDouble()); });
        if (cmd == QLatin1String("config") || cmd == QLatin1String("unconfig"))
            return each(k, [&](int id) { return base_.holdConfig(id, cmd == QLatin1String("config")); });
        if (cmd == QLatin1String("fail") || cmd == QLatin1String("unfail"))
            return each(k, [&](int id) { return base_.setFailDownload(id, cmd == QLatin1String("fail")); });
        return QStringLiteral("error: unknown command, try help");
    }

    SimBaseStation& base_;
    QTextStream& out_;
    QSocketNotifier* notifier_;
    QByteArray pending_;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("vantrelle-basesim"));
    QCommandLineParser p;
    p.setApplicationDescription(
        QStringLiteral("Simulated base station with virtual keypads, over TCP on loopback."));
    p.addHelpOption();
    QCommandLineOption keys(QStringLiteral("keys"), QStringLiteral("Number of virtual keypads."),
                            QStringLiteral("N"), QStringLiteral("100"));
    QCommandLineOption port(QStringLiteral("port"), QStringLiteral("TCP port; 0 picks a free one."),
                            QStringLiteral("PORT"), QStringLiteral("7036"));
    QCommandLineOption listen(QStringLiteral("listen"), QStringLiteral("Loopback address to serve on."),
                              QStringLiteral("ADDR"), QStringLiteral("127.0.0.1"));
    QCommandLineOption keyFile(QStringLiteral("key-file"),
                               QStringLiteral("File holding the shared link secret (made when missing)."),
                               QStringLiteral("FILE"),
                               DefaultBaseKeyFile(QCoreApplication::applicationDirPath()));
    QCommandLineOption baseId(QStringLiteral("base-id"), QStringLiteral("Base station id."),
                              QStringLiteral("ID"), QStringLiteral("1"));
    QCommandLineOption match(QStringLiteral("match"),
                             QStringLiteral("Keypad matching mode, 1-3 by number, 4-6 by SN."),
                             QStringLiteral("MODE"), QStringLiteral("1"));
    QCommandLineOption step(QStringLiteral("step-ms"), QStringLiteral("Pause between download steps."),
                            QStringLiteral("MS"), QStringLiteral("10"));
    // Has no default, so p.value(log) is empty unless given, which the message handler below
    // tests.
    QCommandLineOption log(QStringLiteral("log"),
                           QStringLiteral("Error log file; without it the sim keeps no log."),
                           QStringLiteral("FILE"));
    QCommandLineOption portray(
        QStringLiteral("portray"),
        QStringLiteral("Portray.ini whose vote and evaluation key sets the keypads offer."),
        QStringLiteral("FILE"));
    p.addOptions({keys, port, listen, keyFile, baseId, match, step, log, portray});
    p.process(app);

    // The key sets come from the program's own Portray.ini beside the sim unless one is named.
    BuildSysPath(QCoreApplication::applicationDirPath());
    if (p.isSet(portray))
        gSysPath.PortrayIni = p.value(portray);

    // Errors of the link (a client that fails its proof, a lost socket) go to the log when one is
    // given; without one the sim keeps none and does not complain of a missing log path.
    gSysPath.ErrLog = p.value(log);
    // Every message box goes to standard error and is answered OK at once, so nothing waits on a
    // dialog; messages titled mdlGeneralSub_ShowErr are dropped only while no log is set.
    SetMsgBoxHandler([](const MsgBoxRequest& req) {
        if (!(req.title == QLatin1String("mdlGeneralSub_ShowErr") && gSysPath.ErrLog.isEmpty()))
            std::fprintf(stderr, "[%s] %s\n", qPrintable(req.title), qPrintable(req.text));
        return vbOK;
    });

    QTextStream out(stdout);
    QTextStream err(stderr);
    // A non-numeric count parses as 0 and is accepted as a base with no keypads.
    const int n = p.value(keys).toInt();
    if (n < 0 || n > 4096) {
        err << "keys must be 0 to 4096" << Qt::endl;
        return 2;
    }
    QString why;
    const QByteArray secret = LoadOrCreateLinkSecret(p.value(keyFile), &why);
    // An empty secret ends the program with exit code 2 and the reason held in why.
    if (secret.isEmpty()) {
        err << why << Qt::endl;
        return 2;
    }
    SimBaseStation base(n);
    // Runs after the base is built and before useShowPar hands it the loaded key sets; with none
    // loaded only a warning is printed and the sim still starts.
    LoadShowPar();
    if (gShowPar.VoteKeySets.isEmpty() && gShowPar.EvalKeySets.isEmpty())
        err << "no key sets in " << gSysPath.PortrayIni << ": votes offer the keys of their key mode"
            << Qt::endl;
    base.useShowPar();
    // Non-numeric id, match mode or step become 0; the match mode here gets no range check like
    // the console's match command.
    base.setBaseId(p.value(baseId).toInt());
    base.setMatchMode(p.value(match).toInt());
    base.setStepMs(p.value(step).toInt());
    TcpBaseServer server(&base, secret);
    const QHostAddress addr(p.value(listen));
    if (!server.listen(addr, quint16(p.value(port).toUInt()), &why)) {
        err << "cannot listen on " << p.value(listen) << ": " << why << Qt::endl;
        return 2;
    }
    Console console(base, out);
    // Prints server.port() rather than the option value, so a --port of 0 shows the port that was
    // picked.
    console.say(QStringLiteral("listening %1 %2 keypads %3").arg(addr.toString()).arg(server.port()).arg(n));
    // The console is the context object of these connections and the lambdas capture locals by
    // reference; all of them live until app.exec returns.
    QObject::connect(&server, &TcpBaseServer::clientReady, &console,
                     [&](const QString& peer) { console.say(QStringLiteral("client %1").arg(peer)); });
    QObject::connect(&server, &TcpBaseServer::clientGone, &console,
                     [&](const QString& why) { console.say(QStringLiteral("client gone: %1").arg(why)); });
    // Names the target as status does, e.g. "scan vote started".
    QObject::connect(&base, &SimBaseStation::scanChanged, &console, [&](int target, bool running) {
        console.say(QStringLiteral("scan %1 %2")
                        .arg(QString::fromLatin1(targetName(target)),
                             running ? QStringLiteral("started") : QStringLiteral("stopped")));
    });
    QObject::connect(&base, &SimBaseStation::downloadFinished, &console, [&](int ok, int failed) {
        console.say(QStringLiteral("download done ok %1 failed %2").arg(ok).arg(failed));
    });
    QObject::connect(&base, &SimBaseStation::randomFinished, &console,
                     [&](int answered) { console.say(QStringLiteral("random done %1").arg(answered)); });
    // Returns once the console quits on "quit", end of input or a read error.
    return app.exec();
}
