// The agenda editor: opening it on an agenda of 200 items (list, first item
// loaded and previewed), and its preview surface at 1920 x 1080 loading an
// item's display template and showing a result page of 50 candidates.
#include "agenda/editor/frmFlowEdit.h"
#include "agenda/editor/frmVoteEditShow.h"
#include "core/SysPar.h"
#include "core/mdlShowPar.h"
#include "core/mdlString.h"
#include "core/mdlSys.h"
#include "core/widgets/ModalScreen.h"
#include "data/mdlDb.h"
#include "data/mdlDbPrivate.h"
#include "data/mdlFlowPar.h"
#include "data/mdlRemoteCmd.h"
#include "data/mdlVote.h"
#include "data/mdlVoteItem.h"

#include "BenchSupport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <benchmark/benchmark.h>

using namespace vt;

namespace {

// A meeting whose agenda holds 200 votes.
void MakeMeeting(const QTemporaryDir& dir)
{
    // The parent of the built SysRes folder is passed to BuildSysPath as the program root, and
    // this is done before LoadShowPar runs.
    QDir sysRes(QStringLiteral(VT_BUILD_SYSRES));
    sysRes.cdUp();
    BuildSysPath(sysRes.absolutePath());
    // The error log goes into the temporary folder, so each run writes its own.
    gSysPath.ErrLog = dir.path() + QStringLiteral("/System.elg");
    LoadShowPar();
    const QString path = dir.path() + QStringLiteral("/bench.QMF");
    // The copy of the template database is given owner write permission so that the inserts can
    // succeed; OpenADOConn takes no path, so sPath names the file first.
    QFile::copy(QStringLiteral(VT_BUILD_SYSRES) + QStringLiteral("/SysData/MeetVote.mdb"), path);
    QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::WriteOwner);
    sPath = path;
    OpenADOConn();
    // The 200 inserts share one transaction and commit once, at its end; each row gets ya_no 1 to
    // 200, a numbered name and the same ya_par string.
    SqliteDb::Transaction tx(*gAdoConn);
    for (int i = 1; i <= 200; ++i)
        gAdoConn->execute(QStringLiteral("Insert Into T_YA(ya_no, ya_name, ya_style, ya_type2, ya_par) "
                                         "Values(?,?,0,1,?)"),
                          {i, QStringLiteral("第%1项议案").arg(i), QStringLiteral("0||1||0||0||50||0||0")});
    tx.commit();
}

void BM_OpenAgenda200(benchmark::State& state)
{
    bench::EnsureApp();
    QTemporaryDir dir;
    MakeMeeting(dir);
    // Holds the row count of the last iteration; it is checked after the loop, so a short list
    // marks the run as failed without stopping the timing.
    int rows = 0;
    for (auto _ : state) {
        // Reset on every round, so each ShowForm call starts from flow index 1.
        gCurFlowIdx = 1;
        frmFlowEdit::ShowForm(0, 1);
        rows = frmFlowEdit::instance()->list()->topLevelItemCount();
        // The form is deleted each round, so no instance carries over into the next ShowForm call.
        delete frmFlowEdit::instance();
    }
    // The connection opened by MakeMeeting stays open through every iteration and is closed only
    // here.
    CloseADOConn(QStringLiteral("bench"));
    if (rows != 200)
        state.SkipWithError("agenda not listed");
}
BENCHMARK(BM_OpenAgenda200)->Unit(benchmark::kMillisecond);

// The display command 10 of an election, as the editor builds it.
QString ElectionTemplateCmd()
{
    // The item is described only through globals, so they are set before the calls below that take
    // no item argument; GetDBFlowPar's result is kept in gbFlowParOK.
    gtFVYA = YaType{};
    gtFVYA.ya_style = 34;
    gtFVYA.ya_par = QStringLiteral("||0||50||2||0||0||0");
    gbFlowParOK = GetDBFlowPar(34, gtFVYA.ya_par);
    IniCurFlowItem();
    QStringList extra;
    GetCurFlowPar(extra);
    return JoinRemoteCmd(rkVote, rcLoadTemplet, extra);
}

void BM_PreviewTemplateLoad1080(benchmark::State& state)
{
    bench::EnsureApp();
    QTemporaryDir dir;
    MakeMeeting(dir);
    // The command is built once, untimed; each iteration replays the same load on the same
    // preview.
    const QString load = ElectionTemplateCmd();
    QWidget host;
    // The host's 1920 x 1080 size is the surface that the preview is laid out on.
    host.resize(1920, 1080);
    frmVoteEditShow preview(&host);
    preview.EditShow(&host);
    for (auto _ : state)
        preview.GetRemoteCmd(load, true);
    CloseADOConn(QStringLiteral("bench"));
    if (load.isEmpty())
        state.SkipWithError("no template");
}
BENCHMARK(BM_PreviewTemplateLoad1080)->Unit(benchmark::kMillisecond);

// One result page holding 50 candidates as labelled bars.
void BM_PreviewResultPage50(benchmark::State& state)
{
    bench::EnsureApp();
    QTemporaryDir dir;
    MakeMeeting(dir);
    QWidget host;
    host.resize(1920, 1080);
    frmVoteEditShow preview(&host);
    preview.EditShow(&host);
    // The template is loaded once, untimed, so the loop times only the result page.
    preview.GetRemoteCmd(ElectionTemplateCmd(), true);
    QStringList names, values, labels;
    for (int i = 1; i <= 50; ++i) {
        names << QStringLiteral("候选人%1").arg(i);
        // Votes are i*3 mod 97 and labels i mod 100 percent; for example i = 40 gives 120 mod 97 =
        // 23 votes and the label "40%".
        values << QString::number(i * 3 % 97);
        labels << QStringLiteral("%1%").arg(i % 100);
    }
    // Twelve fields are joined with '<'; the names form a single field, joined with '|' inside it,
    // while values and labels are comma lists.
    const QString page = JoinEsc({QStringLiteral("3"), QStringLiteral("3"), QStringLiteral("1"),
                                  JoinEsc(names, QLatin1Char('|')), QString(), values.join(QLatin1Char(',')),
                                  labels.join(QLatin1Char(',')), QStringLiteral("结果"), QString(),
                                  QStringLiteral("第1页"), QStringLiteral("120"), QStringLiteral("118")},
                                 QLatin1Char('<'));
    // Set to 118, the same figure as the page's last field.
    gtMeetInfo.iPresentCount = 118;
    for (auto _ : state)
        preview.GetRemoteCmd(page, true);
    CloseADOConn(QStringLiteral("bench"));
}
BENCHMARK(BM_PreviewResultPage50)->Unit(benchmark::kMillisecond);

} // namespace
