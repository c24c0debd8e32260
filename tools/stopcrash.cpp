// Kills the live console with SIGKILL at random moments of named-vote stops
// and checks, after each kill, that the stored result (T_YA) and the named
// answers (T_AJ) of the item still agree: the whole old vote or the whole new
// one, never a mix.
//
//   vt_stopcrash [kills [keypads [seed]]]     defaults: 30 kills, 3000 keypads
//
// It makes a meeting file in a temporary folder, then for every kill starts
// itself as a child ("--child"), which opens that file and runs votes through
// the live console's real start and stop (frmFlowScan::ScanBoxKey) on an
// in-process simulated base, one after another. The child says "stop N" just
// before it stops vote N; the parent waits a random time of up to two stops,
// kills it, and reads the file. Exit code 0 when every kill left
// result and answers in agreement.
#include "core/MsgBox.h"
#include "core/SysPar.h"
#include "core/mdlShowPar.h"
#include "core/mdlString.h"
#include "core/widgets/mdlForm.h"
#include "data/SqliteDb.h"
#include "data/mdlDb.h"
#include "data/mdlDbPrivate.h"
#include "data/mdlFlowPar.h"
#include "data/mdlMeetMap.h"
#include "data/mdlSysDB.h"
#include "data/mdlVote.h"
#include "links/frmSDK.h"
#include "links/sdk/BaseConnection.h"
#include "links/sdk/SimBaseStation.h"
#include "live/frmFlowScan.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <optional>

namespace {

QString Par(const QStringList& f) { return vt::JoinEsc(f, QLatin1Char('|')); }

// Keypad k's answer in vote n (empty: no press), spread so that each vote's
// count differs from the one before it.
QString AnswerOf(int k, int n)
{
    if ((k + n) % (n % 5 + 4) == 0)
        return QString();
    return QString::number((k / (n % 4 + 1) + n) % 3 + 1);
}

// The tallies "nothing/1/2/3" of vote n.
QString TalliesOf(int n, int keypads)
{
    int c[4] = {};
    for (int k = 1; k <= keypads; ++k) {
        const QString a = AnswerOf(k, n);
        ++c[a.isEmpty() ? 0 : a.toInt()];
    }
    return QStringLiteral("%1/%2/%3/%4").arg(c[0]).arg(c[1]).arg(c[2]).arg(c[3]);
}

void SetUpPaths(const QString& dir)
{
    vt::BuildSysPath(QStringLiteral(VT_BUILD_SYSRES) + QStringLiteral("/.."));
    // What is written of the open meeting goes to this run's folder, not to
    // the build's system folder the tests copy.
    vt::gSysPath.SysData = dir + QLatin1Char('/');
    vt::gSysPath.ErrLog = dir + QStringLiteral("/System.elg");
    vt::SetMsgBoxHandler([](const vt::MsgBoxRequest& r) {
        std::fprintf(stderr, "box: %s\n", qPrintable(r.text));
        return int(vt::vbYes);
    });
    vt::SetMonitorsProbe([] { return vt::MonitorSet{QRect(0, 0, 1024, 768), std::nullopt}; });
}

bool MakeMeeting(const QString& file, int keypads)
{
    vt::sPath = file;
    if (!QFile::copy(vt::gSysPath.MeetVoteTemplate, file))
        return false;
    QFile::setPermissions(file, QFile::permissions(file) | QFileDevice::WriteOwner);
    if (!vt::OpenADOConn())
        return false;
    vt::gAdoConn->begin();
    for (int s = 1; s <= keypads; ++s)
        vt::gAdoConn->execute("Insert Into T_RY(ry_no, ry_name, ry_seat, ry_ic) Values(?,?,?,?)",
                              {QString::number(s), QStringLiteral("代表%1").arg(s), s, s});
    vt::gAdoConn->execute(
        "Insert Into T_YA(ya_no, ya_name, ya_style, ya_type2, ya_rule, ya_availkey, ya_nokey, "
        "ya_time, ya_par, ya_flash) Values(?,?,?,?,?,?,?,?,?,?)",
        {1, QStringLiteral("记名表决"), 0, 1, 1, 0, 0, 0, Par({"0", "1", "0", "0", "50", "0", "0", "0", ""}),
         QString()});
    const bool ok = vt::gAdoConn->commit();
    vt::CloseADOConn(QStringLiteral("stopcrash"));
    return ok;
}

// The child: votes 1, 2, 3 ... until it is killed.
int Child(const QString& dir, int keypads, int firstVote)
{
    SetUpPaths(dir);
    vt::LoadShowPar();
    vt::sPath = dir + QStringLiteral("/crash.QMF");
    if (!vt::OpenADOConn())
        return 2;
    vt::gSysPar.control = 0;
    vt::gSysPar.seatshowkeytag = 0;
    QStringList parts{QStringLiteral("1,%1,%1").arg(keypads)};
    for (int s = 1; s <= keypads; ++s)
        parts << QStringLiteral("1,%1,1,0,%1,1,%1,0,%2").arg(s).arg(vt::SimBaseStation::SnFor(s));
    vt::GetSeatMap(parts.join(QLatin1Char('/')));
    vt::LoadMeetInfo();
    vt::gtMeetInfo.hy_manproper = int16_t(keypads);
    vt::gtMeetInfo.hy_signvote = 0;
    vt::gtMeetInfo.hy_resultshow = 0;
    vt::SimBaseStation sim(keypads);
    sim.setStepMs(0);
    vt::frmSDK* host = vt::frmSDK::instance();
    host->baseConnection()->SetSimulator(&sim);
    if (!host->OpenConnect())
        return 3;
    vt::frmFlowScan* f = vt::frmFlowScan::instance();
    f->ShowFlow(1, false);
    for (int n = firstVote;; ++n) {
        f->ScanBoxKey(1);
        if (!vt::gbKeyScanning)
            return 4;
        for (int k = 1; k <= keypads; ++k) {
            const QString a = AnswerOf(k, n);
            if (!a.isEmpty())
                f->ShowPress(QString::number(k), QStringLiteral("1,") + a);
        }
        std::printf("stop %d\n", n);
        std::fflush(stdout);
        f->ScanBoxKey(0);
        std::printf("stored %d\n", n);
        std::fflush(stdout);
    }
}

struct Stored {
    QString tallies;   // of T_YA; "" when the item holds no result
    QString ajTallies; // the same counted from T_AJ
    int ajRows = 0;
    int state = -1;
};

bool ReadStored(const QString& file, Stored& out, QString& why)
{
    vt::SqliteDb db;
    if (!db.open(file, vt::SqliteDb::Mode::Meeting)) {
        why = db.error();
        return false;
    }
    vt::SqlStatement st = db.prepare(QStringLiteral("Select ya_state, ya_result From T_YA Where ya_no=1"));
    if (!st.next()) {
        why = QStringLiteral("no item");
        return false;
    }
    out.state = st.text(0).toInt();
    QStringList fields;
    vt::SplitEsc(fields, st.text(1), QLatin1Char('|'));
    out.tallies = fields.size() == 8 ? fields[5] : QString();
    int c[4] = {};
    int other = 0;
    vt::SqlStatement aj = db.prepare(QStringLiteral("Select aj_key From T_AJ"));
    while (aj.next()) {
        ++out.ajRows;
        const QString key = aj.text(0);
        if (key == QLatin1String("|"))
            ++c[0];
        else if (key.size() == 2 && key[1] >= QLatin1Char('1') && key[1] <= QLatin1Char('3'))
            ++c[key[1].unicode() - '0'];
        else
            ++other;
    }
    out.ajTallies =
        other ? QStringLiteral("?") : QStringLiteral("%1/%2/%3/%4").arg(c[0]).arg(c[1]).arg(c[2]).arg(c[3]);
    return true;
}

int Parent(int kills, int keypads, quint32 seed)
{
    QTemporaryDir dir;
    SetUpPaths(dir.path());
    const QString file = dir.path() + QStringLiteral("/crash.QMF");
    if (!MakeMeeting(file, keypads)) {
        std::fprintf(stderr, "cannot make the meeting file\n");
        return 2;
    }
    QRandomGenerator rng(seed);
    const QString self = QCoreApplication::applicationFilePath();
    int nextVote = 1;
    qint64 stopMs = 0; // one stop's duration, measured on the first run
    QMap<QString, int> outcomes;
    int failures = 0;
    // What a killed child leaves in its temporary folder (SQLite's temporary
    // files among it) goes with the run's folder.
    const QString childTemp = dir.path() + QStringLiteral("/tmp");
    QDir().mkpath(childTemp);
    QProcessEnvironment childEnv = QProcessEnvironment::systemEnvironment();
    childEnv.insert(QStringLiteral("TMPDIR"), childTemp);
    for (int i = 1; i <= kills; ++i) {
        QProcess child;
        child.setProcessEnvironment(childEnv);
        child.setProcessChannelMode(QProcess::SeparateChannels);
        child.setProgram(self);
        child.setArguments(
            {QStringLiteral("--child"), dir.path(), QString::number(keypads), QString::number(nextVote)});
        child.start();
        if (!child.waitForStarted(10000)) {
            std::fprintf(stderr, "child did not start\n");
            return 2;
        }
        // Kill during the first stop, or the second so that a re-vote's
        // clearing has happened before.
        const int target = nextVote + int(rng.bounded(2));
        QElapsedTimer stopTimer;
        int stopping = 0;
        QByteArray out;
        while (stopping != target) {
            if (!child.waitForReadyRead(60000)) {
                std::fprintf(stderr, "child ended early: %s\n", child.readAllStandardError().constData());
                return 2;
            }
            out += child.readAllStandardOutput();
            qsizetype nl;
            while ((nl = out.indexOf('\n')) >= 0) {
                const QByteArray line = out.left(nl);
                out.remove(0, nl + 1);
                if (line.startsWith("stop ")) {
                    stopping = line.mid(5).toInt();
                    stopTimer.start();
                } else if (line.startsWith("stored ") && stopMs == 0) {
                    stopMs = std::max<qint64>(stopTimer.elapsed(), 1);
                    std::printf("one stop of %d keypads takes about %lld ms\n", keypads,
                                static_cast<long long>(stopMs));
                }
                if (stopping == target)
                    break;
            }
        }
        if (stopMs == 0) {
            // Measure a whole stop once before killing at random.
            while (stopMs == 0 && child.waitForReadyRead(60000)) {
                if (child.readAllStandardOutput().contains("stored "))
                    stopMs = std::max<qint64>(stopTimer.elapsed(), 1);
            }
            child.kill();
            child.waitForFinished();
            nextVote = target + 1;
            --i;
            std::printf("one stop of %d keypads takes about %lld ms\n", keypads,
                        static_cast<long long>(stopMs));
            continue;
        }
        const qint64 delayUs = qint64(rng.bounded(quint32(stopMs * 2000 + 1)));
        QThread::usleep(
            static_cast<unsigned long>(std::max<qint64>(delayUs - stopTimer.nsecsElapsed() / 1000, 0)));
        child.kill();
        child.waitForFinished();

        Stored s;
        QString why;
        if (!ReadStored(file, s, why)) {
            std::printf("kill %2d: the file cannot be read: %s\n", i, qPrintable(why));
            ++failures;
            continue;
        }
        QString outcome;
        bool agree;
        if (s.tallies.isEmpty()) {
            agree = s.ajRows == 0 && s.state == 0;
            outcome = QStringLiteral("old (cleared by the re-vote's start)");
        } else {
            agree = s.tallies == s.ajTallies;
            outcome = s.tallies == TalliesOf(target, keypads)       ? QStringLiteral("new")
                      : s.tallies == TalliesOf(target - 1, keypads) ? QStringLiteral("old")
                      // The kill came late enough for the next vote to end.
                      : s.tallies == TalliesOf(target + 1, keypads) ? QStringLiteral("new (the next vote)")
                                                                    : QStringLiteral("other");
        }
        outcomes[outcome + (agree ? QString() : QStringLiteral(" MIXED"))]++;
        std::printf("kill %2d after %5.1f ms of stop %d: T_YA %s, T_AJ %s (%d rows): %s%s\n", i,
                    delayUs / 1000.0, target,
                    qPrintable(s.tallies.isEmpty() ? QStringLiteral("(cleared)") : s.tallies),
                    qPrintable(s.ajTallies), s.ajRows, qPrintable(outcome), agree ? "" : "  <-- MIXED");
        std::fflush(stdout);
        if (!agree)
            ++failures;
        nextVote = target + 1;
    }
    std::printf("%d kills:", kills);
    for (auto it = outcomes.cbegin(); it != outcomes.cend(); ++it)
        std::printf(" %s %d;", qPrintable(it.key()), it.value());
    std::printf(" %d mixed or unreadable\n", failures);
    return failures == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Without a session's runtime folder Qt makes one in the temporary folder
    // and leaves it: one of this run's instead, that goes with it (the
    // children use the parent's).
    std::optional<QTemporaryDir> runtime;
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        runtime.emplace();
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime->path()));
    }
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.value(1) == QLatin1String("--child"))
        return Child(args.value(2), args.value(3).toInt(), args.value(4).toInt());
    const int kills = args.size() > 1 ? args[1].toInt() : 30;
    const int keypads = args.size() > 2 ? args[2].toInt() : 3000;
    // Keypads, seats and delegates are numbered 1 to 32767.
    if (keypads < 1 || keypads > 32767) {
        std::fprintf(stderr, "keypads must be 1 to 32767\n");
        return 2;
    }
    const quint32 seed = args.size() > 3 ? args[3].toUInt() : QRandomGenerator::system()->generate();
    std::printf("seed %u\n", seed);
    return Parent(kills, keypads, seed);
}
