// Pictures of the agenda editor for looking at by eye; run on purpose only:
//   xvfb-run build/bin/test_agenda --gtest_also_run_disabled_tests --gtest_filter=*Shots*
// (VT_SHOTS names the folder, /work/shots by default).
#include "agenda/AgendaFixture.h"

#include <QDir>
#include <QPixmap>
#include <QTest>
#include <gtest/gtest.h>

namespace vt::test {
namespace {

class AgendaShots : public AgendaFixture {};

TEST_F(AgendaShots, DISABLED_ElectionVoteAndResult)
{
    QString folder = qEnvironmentVariable("VT_SHOTS");
    if (folder.isEmpty())
        folder = QStringLiteral("/work/shots");
    QDir().mkpath(folder);
    add(QStringLiteral("选举常务委员会委员"), 34, QStringLiteral("||0||6||3||0||0||0"),
        QStringLiteral("3||张三//李四//王五//赵六//钱七//孙八||1//1//1//1//1//1||0||0"));
    addVote(QStringLiteral("关于2026年预算报告的决议"));
    frmFlowEdit* ed = open(1);
    ed->resize(1280, 900);
    ed->show();
    QTest::qWait(50);
    auto shot = [&](const char* name) {
        QTest::qWait(50);
        EXPECT_TRUE(ed->grab().save(folder + QLatin1Char('/') + QLatin1String(name)));
    };
    shot("agenda_election.png");
    SelectLVItem(list(), 2);
    ed->ItemClick(2);
    shot("agenda_vote.png");
    ed->tobLayout_Click(QStringLiteral("Result"));
    shot("agenda_vote_result.png");
}

// A voted item, then one whose parameters cannot be read, selected.
TEST_F(AgendaShots, DISABLED_UnreadableItem)
{
    QString folder = qEnvironmentVariable("VT_SHOTS");
    if (folder.isEmpty())
        folder = QStringLiteral("/work/shots");
    QDir().mkpath(folder);
    addVote(QStringLiteral("关于2026年预算报告的决议"));
    add(QStringLiteral("关于2025年决算报告的决议"), 0, QStringLiteral("0|1|0|0|50|0|0|0|"), "1");
    frmFlowEdit* ed = open(1);
    ed->resize(1280, 900);
    ed->show();
    SelectLVItem(list(), 2);
    ed->ItemClick(2);
    QTest::qWait(100);
    EXPECT_TRUE(ed->grab().save(folder + QStringLiteral("/agenda_unreadable.png")));
}

} // namespace
} // namespace vt::test
