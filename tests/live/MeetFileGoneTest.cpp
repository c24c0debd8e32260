// The open meeting's file deleted, renamed away or replaced from outside
// while the console runs: the stop of a vote or of a sign-in says so before
// it stores, with what the program still holds, and offers 另存; the copy,
// written from what the program holds, takes the meeting's place and the
// console goes on in it. Where nobody can be asked (an end signal) the log
// says it before any line calls the count stored.
#include "LiveFixture.h"

#include "core/GeneralHelpers.h"
#include "core/OpenMeetingRecord.h"
#include "core/mdlFile.h"
#include "core/mdlIniFile.h"
#include "core/widgets/CommonDialog.h"
#include "shell/mdlMeetFile.h"

#include <QScopeGuard>
#include <cstdio>
#include <deque>

namespace vt::test {
namespace {

class MeetFileGone : public LiveFixture {
protected:
    void SetUp() override
    {
        LiveFixture::SetUp();
        previous_ = SetFileDialogHandler([this](const FileDialogRequest&) {
            if (dialogAnswers.empty())
                return QStringList();
            const QString a = dialogAnswers.front();
            dialogAnswers.pop_front();
            return QStringList{a};
        });
    }
    void TearDown() override
    {
        SetFileDialogHandler(previous_);
        InstallBoxRecorder();
        LiveFixture::TearDown();
    }
    // The box saying the file is gone is answered `answer`; what the item
    // held in the open connection at that moment is noted. Other boxes: 确定, 否.
    void AnswerGone(int answer, int32_t item)
    {
        gone.clear();
        heldWhenSaid.clear();
        SetMsgBoxHandler([this, answer, item](const MsgBoxRequest& r) {
            Boxes().boxes.push_back(r);
            if (r.text.contains(QStringLiteral("已不在原处")) && (r.style & 7) == vbYesNo) {
                gone << r.text;
                heldWhenSaid << (item ? YaRow(item).value(0) : QString::number(SignedInRows()));
                return answer;
            }
            return int((r.style & 7) == vbYesNo ? vbNo : vbOK);
        });
    }

    std::deque<QString> dialogAnswers;
    FileDialogHandler previous_;
    QStringList gone, heldWhenSaid;
};

struct Removal {
    const char* name;
    std::function<void(const QString& file)> apply;
};

const Removal kRemovals[] = {
    {"deleted", [](const QString& f) { ASSERT_TRUE(QFile::remove(f)); }},
    {"renamed away", [](const QString& f) { ASSERT_TRUE(QFile::rename(f, f + QStringLiteral(".改名"))); }},
    {"replaced by another file",
     [](const QString& f) {
         const QString other = QFileInfo(f).absolutePath() + QStringLiteral("/另一个.QMF");
         ASSERT_TRUE(QFile::copy(QStringLiteral(VT_BUILD_SYSRES "/SysData/MeetVote.mdb"), other));
         ASSERT_EQ(::rename(QFile::encodeName(other).constData(), QFile::encodeName(f).constData()), 0);
     }},
};

// The logs set aside beside the meeting file: "<name>-wal.保留-…" and the like.
QStringList LogsSetAside(const QString& file)
{
    return QDir(QFileInfo(file).absolutePath())
        .entryList({QFileInfo(file).fileName() + QStringLiteral("-*.保留-*")}, QDir::Files);
}

} // namespace

// A named vote stopped after the file went: the box comes before the result is
// stored, names the file and what the program holds; 是 and a name save the
// copy, into which the stop then stores, the console and its item going on;
// 否 goes on in a rescue copy, into which the stop stores, the log saying it.
TEST_F(MeetFileGone, TheStopOfAVoteSaysItBeforeStoringAndOffersSaveAs)
{
    for (const Removal& r : kRemovals) {
        for (const int answer : {vbYes, vbNo}) {
            SCOPED_TRACE(std::string(r.name) + (answer == vbYes ? ", 另存" : ", 否"));
            TearDown();
            SetUp();
            Hall(3);
            ASSERT_EQ(gAdoConn->execute("Update T_RY Set ry_signtime='2026-12-12  09:00:00'"), 3);
            LoadVoteMan();
            const int32_t done = Item(QStringLiteral("已表决"), 0, VoteParText(), 0, 0, 1);
            ASSERT_EQ(
                gAdoConn->execute("Update T_YA Set ya_state=2, ya_result='3|0|0' Where ya_id=?", {done}), 1);
            const int32_t id = Item(QStringLiteral("记名表决"), 0, VoteParText(), 0, 0, 1);
            gCurFlowIdx = 2;
            frmFlowScan* f = Console(false);
            Run(f, {"1,1", "1,1", "1,2"});
            r.apply(meeting_);
            const QString copy = gSysPath.MeetFile + QStringLiteral("救回.QMF");
            dialogAnswers = {copy};
            AnswerGone(answer, id);
            const qsizetype logged = LogText().size();

            f->cmdScan_Click(0);

            ASSERT_EQ(gone.size(), 1) << BoxTexts().join('\n').toStdString();
            EXPECT_EQ(heldWhenSaid, QStringList{"0"}); // said before it was stored
            EXPECT_TRUE(gone[0].startsWith(QStringLiteral("会议文件 ") + QDir::toNativeSeparators(meeting_) +
                                           QStringLiteral(" 已不在原处")))
                << gone[0].toStdString();
            EXPECT_TRUE(gone[0].contains(QStringLiteral("（1 项议案结果、0 条记名表决、3 人签到）")))
                << gone[0].toStdString();
            EXPECT_TRUE(gone[0].contains(QStringLiteral("本次表决的结果也只能存入这些内容")));
            EXPECT_FALSE(f->resultUnstored());
            EXPECT_EQ(gCurFlowIdx, 2);
            EXPECT_EQ(gtFVYA.ya_id, id);
            EXPECT_EQ(giVoteManCount, 3);
            EXPECT_EQ(YaRow(id).value(0), QStringLiteral("2"));
            EXPECT_EQ(AjRows(id).size(), 3);
            const QString said = LogText().mid(logged);
            EXPECT_TRUE(said.contains(QStringLiteral("已不在原处"))) << said.toStdString();
            // The open connection's logs go aside once the copy (另存's, or the
            // rescue copy 否 goes on in) has taken its place.
            EXPECT_FALSE(QFileInfo::exists(meeting_ + QStringLiteral("-wal")));
            EXPECT_EQ(LogsSetAside(meeting_).size(), 2) << LogsSetAside(meeting_).join(' ').toStdString();
            if (answer == vbYes) {
                EXPECT_EQ(sPath, copy);
                EXPECT_FALSE(MeetFileMoved());
                EXPECT_EQ(Rows(copy, QStringLiteral("Select ya_state From T_YA Order By ya_id")),
                          (QStringList{"2", "2"}));
                EXPECT_EQ(Rows(copy, QStringLiteral("Select Count(*) From T_AJ Where ya_id=%1").arg(id)),
                          QStringList{"3"});
                EXPECT_EQ(Rows(copy, QStringLiteral("Select Count(*) From T_RY Where ry_signtime<>''")),
                          QStringList{"3"});
                EXPECT_TRUE(said.contains(QStringLiteral("已另存为 ") + QDir::toNativeSeparators(copy)))
                    << said.toStdString();
                // The console goes on in the copy.
                gCurFlowIdx = 1;
                f->ShowFlow(1, false);
                Run(f, {"1,2", "1,2", "1,2"});
                f->cmdScan_Click(0);
                EXPECT_EQ(Rows(copy, QStringLiteral("Select Count(*) From T_AJ Where ya_id=%1").arg(done)),
                          QStringList{"3"});
                EXPECT_EQ(gone.size(), 1);
            } else {
                // 否: the meeting went on in its rescue copy, and the result is there.
                EXPECT_NE(sPath, meeting_);
                EXPECT_FALSE(MeetFileMoved());
                EXPECT_EQ(Rows(sPath, QStringLiteral("Select Count(*) From T_AJ Where ya_id=%1").arg(id)),
                          QStringList{"3"});
                EXPECT_TRUE(said.contains(QStringLiteral("操作员选择暂不另存"))) << said.toStdString();
            }
        }
    }
}

// A sign-in stopped after the file went says it alike, and the sign-ins go
// into the copy saved from its box.
TEST_F(MeetFileGone, TheStopOfASignInSaysItBeforeStoringAndOffersSaveAs)
{
    Hall(3);
    frmFlowScan* f = Console(true);
    f->cmdScan_Click(1);
    ASSERT_TRUE(gbKeyScanning);
    for (int k = 1; k <= 2; ++k)
        Press(k, QStringLiteral("1"));
    ASSERT_TRUE(QFile::remove(meeting_));
    const QString copy = gSysPath.MeetFile + QStringLiteral("救回.QMF");
    dialogAnswers = {copy};
    AnswerGone(vbYes, 0);

    f->cmdScan_Click(0);

    ASSERT_EQ(gone.size(), 1) << BoxTexts().join('\n').toStdString();
    EXPECT_EQ(heldWhenSaid, QStringList{"0"});
    EXPECT_TRUE(gone[0].contains(QStringLiteral("本次签到的结果也只能存入这些内容")))
        << gone[0].toStdString();
    EXPECT_FALSE(f->signInsUnstored());
    EXPECT_EQ(sPath, copy);
    EXPECT_EQ(Rows(copy, QStringLiteral("Select Count(*) From T_RY Where ry_signtime<>''")),
              QStringList{"2"});
}

// The stop of a named vote or of a sign-in after the file was deleted,
// answered 否 (or asked of nobody): the meeting goes on in its rescue copy
// and the stop's result is stored there before the stop returns, before any
// event loop runs: the disk as a kill leaves it right then holds the result
// with every named answer, or every sign-in, in the copy that the record and
// Vote.ini name. The question said so.
TEST_F(MeetFileGone, AfterNoTheStopsResultIsInTheNamedCopyBeforeAnythingElseRuns)
{
    for (const bool signIn : {false, true}) {
        for (const bool asked : {true, false}) {
            SCOPED_TRACE(std::string(signIn ? "sign-in" : "vote") + (asked ? ", 否" : ", nobody to ask"));
            TearDown();
            SetUp();
            Hall(3);
            frmFlowScan* f = nullptr;
            int32_t id = 0;
            if (signIn) {
                f = Console(true);
                f->cmdScan_Click(1);
                ASSERT_TRUE(gbKeyScanning);
                for (int k = 1; k <= 3; ++k)
                    Press(k, QStringLiteral("1"));
            } else {
                ASSERT_EQ(gAdoConn->execute("Update T_RY Set ry_signtime='2026-12-12  09:00:00'"), 3);
                LoadVoteMan();
                id = Item(QStringLiteral("记名表决"), 0, VoteParText(), 0, 0, 1);
                gCurFlowIdx = 1;
                f = Console(false);
                Run(f, {"1,1", "1,1", "1,2"});
            }
            ASSERT_TRUE(QFile::remove(meeting_));
            AnswerGone(vbNo, id);

            if (asked) {
                f->cmdScan_Click(0);
            } else {
                NoModalBoxes quiet(NoModalBoxes::Log);
                f->cmdScan_Click(0);
            }

            // Nothing has run since: no event loop, no look.
            EXPECT_EQ(gone.size(), asked ? 1 : 0) << BoxTexts().join('\n').toStdString();
            const QString what = signIn ? QStringLiteral("本次签到的结果") : QStringLiteral("本次表决的结果");
            if (asked)
                EXPECT_TRUE(gone[0].contains(
                    QStringLiteral("否：暂不另存。本程序先把这些内容写入救援副本，会议转到其中继续，再把%1存入它。")
                        .arg(what)))
                    << gone[0].toStdString();
            ASSERT_FALSE(MeetFileMoved());
            const QString copy = sPath;
            EXPECT_TRUE(QFileInfo(copy).fileName().startsWith(QStringLiteral("测试会议.救援副本-")))
                << copy.toStdString();
            const QString killed = CopyAsAKillLeavesIt(copy, gSysPath.AppPath + QStringLiteral("被杀后"));
            ASSERT_FALSE(killed.isEmpty());
            if (signIn) {
                EXPECT_FALSE(f->signInsUnstored());
                EXPECT_EQ(Rows(killed, QStringLiteral("Select Count(*) From T_RY Where ry_signtime<>''")),
                          QStringList{"3"});
            } else {
                EXPECT_FALSE(f->resultUnstored());
                EXPECT_EQ(Rows(killed, QStringLiteral("Select ya_state From T_YA Where ya_id=%1").arg(id)),
                          QStringList{"2"});
                EXPECT_EQ(Rows(killed, QStringLiteral("Select ry_id || ':' || aj_key From T_AJ Where ya_id=%1 "
                                                      "Order By ry_id")
                                           .arg(id)),
                          AjRows(id));
                EXPECT_EQ(AjRows(id).size(), 3);
            }
            // The next start is led to it: by the record, and by Vote.ini.
            EXPECT_EQ(CarriedOnCopy(meeting_), copy);
            EXPECT_EQ(GetAvailAppPath(true,
                                      GetIniKey(QStringLiteral("syspar"), QStringLiteral("meetfile"),
                                                gSysPath.VoteIni),
                                      gSysPath.MeetFile),
                      copy);
            QDir(gSysPath.AppPath + QStringLiteral("被杀后")).removeRecursively();
        }
    }
}

// At an end signal nobody is asked: the log says the file is gone before the
// stop's line calls the result stored; when the program closes the meeting,
// what it holds (every result, named answer and sign-in) goes into a copy of
// its own beside where the file was, named in the log, and the logs the
// connection leaves go aside under names of their own.
TEST_F(MeetFileGone, AtAnEndSignalTheLogSaysItAndTheEndCopiesWhatTheConnectionHolds)
{
    Hall(3);
    ASSERT_EQ(gAdoConn->execute("Update T_RY Set ry_signtime='2026-12-12  09:00:00'"), 3);
    LoadVoteMan();
    const int32_t id = Item(QStringLiteral("记名表决"), 0, VoteParText(), 0, 0, 1);
    gCurFlowIdx = 1;
    frmFlowScan* f = Console(false);
    Run(f, {"1,1", "1,1", "1,2"});
    ASSERT_TRUE(QFile::remove(meeting_));
    Boxes().clear();
    const qsizetype logged = LogText().size();
    QStringList answers;
    {
        // As the end does: nothing else runs from here on.
        StopEventProcessing();
        const auto resume = qScopeGuard([] { StopEventProcessing(false); });
        NoModalBoxes quiet(NoModalBoxes::Log, QStringLiteral("收到结束信号SIGTERM"));
        f->StopForEndSignal(QStringLiteral("SIGTERM"));
        answers = AjRows(id);
        CloseMeetingAtEnd();
    }
    EXPECT_TRUE(Boxes().boxes.empty()) << BoxTexts().join('\n').toStdString();
    const QString said = LogText().mid(logged);
    const qsizetype goneAt = said.indexOf(QStringLiteral("已不在原处"));
    const qsizetype storedAt = said.indexOf(QStringLiteral("结果已存入会议文件"));
    ASSERT_GE(goneAt, 0) << said.toStdString();
    ASSERT_GE(storedAt, 0) << said.toStdString();
    EXPECT_LT(goneAt, storedAt) << said.toStdString();
    ASSERT_EQ(answers.size(), 3);
    const QFileInfo place(meeting_);
    const QStringList copies =
        QDir(place.absolutePath())
            .entryList({place.completeBaseName() + QStringLiteral(".救援副本-*.") + place.suffix()},
                       QDir::Files);
    ASSERT_EQ(copies.size(), 1);
    const QString copy = place.absolutePath() + QLatin1Char('/') + copies[0];
    EXPECT_TRUE(said.contains(QStringLiteral("程序结束：会议文件 ") + QDir::toNativeSeparators(meeting_)))
        << said.toStdString();
    EXPECT_TRUE(
        said.contains(QStringLiteral("（1 项议案结果、3 条记名表决、3 人签到）。这些内容已写入救援副本 ") +
                      QDir::toNativeSeparators(copy)))
        << said.toStdString();
    EXPECT_EQ(Rows(copy, QStringLiteral("Select ya_state From T_YA Where ya_id=%1").arg(id)),
              QStringList{"2"});
    EXPECT_EQ(
        Rows(copy,
             QStringLiteral("Select ry_id || ':' || aj_key From T_AJ Where ya_id=%1 Order By ry_id").arg(id)),
        answers);
    EXPECT_EQ(Rows(copy, QStringLiteral("Select Count(*) From T_RY Where ry_signtime<>''")),
              QStringList{"3"});
    EXPECT_TRUE(LogsBeside(meeting_).isEmpty()) << LogsBeside(meeting_).join(' ').toStdString();
    EXPECT_EQ(LogsSetAside(meeting_).size(), 2) << LogsSetAside(meeting_).join(' ').toStdString();
}

// The file gone while a named vote runs (deleted, renamed away, replaced):
// once the look has seen it, the console goes on in the rescue copy the
// meeting carries on in, with its item, its answers and its counts. The stop
// asks nothing and stores into the copy, where a kill finds the result and
// every named answer; Vote.ini names the copy.
TEST_F(MeetFileGone, AVoteRunningWhenTheLookCarriesTheMeetingOnIsStoredInTheCopy)
{
    for (const Removal& r : kRemovals) {
        SCOPED_TRACE(r.name);
        TearDown();
        SetUp();
        Hall(3);
        ASSERT_EQ(gAdoConn->execute("Update T_RY Set ry_signtime='2026-12-12  09:00:00'"), 3);
        LoadVoteMan();
        const int32_t id = Item(QStringLiteral("记名表决"), 0, VoteParText(), 0, 0, 1);
        gCurFlowIdx = 1;
        frmFlowScan* f = Console(false);
        Run(f, {"1,1", "1,1", "1,2"});
        r.apply(meeting_);
        ASSERT_TRUE(MeetFileMoved());
        AnswerGone(vbNo, id);

        KeepMovedMeetingCopied();

        ASSERT_FALSE(MeetFileMoved());
        const QString copy = sPath;
        EXPECT_TRUE(QFileInfo(copy).fileName().startsWith(QStringLiteral("测试会议.救援副本-")))
            << copy.toStdString();
        EXPECT_EQ(QFileInfo(copy).absolutePath(), QFileInfo(meeting_).absolutePath());
        EXPECT_EQ(GetAvailAppPath(
                      true, GetIniKey(QStringLiteral("syspar"), QStringLiteral("meetfile"), gSysPath.VoteIni),
                      gSysPath.MeetFile),
                  copy);
        EXPECT_TRUE(gbKeyScanning);
        EXPECT_EQ(gCurFlowIdx, 1);
        EXPECT_EQ(gtFVYA.ya_id, id);
        EXPECT_EQ(giVoteManCount, 3);

        f->cmdScan_Click(0);

        EXPECT_TRUE(gone.isEmpty()) << gone.join('\n').toStdString();
        EXPECT_FALSE(f->resultUnstored());
        ASSERT_EQ(AjRows(id).size(), 3);
        const QString killed = CopyAsAKillLeavesIt(copy, gSysPath.AppPath + QStringLiteral("被杀后"));
        ASSERT_FALSE(killed.isEmpty());
        EXPECT_EQ(Rows(killed, QStringLiteral("Select ya_state From T_YA Where ya_id=%1").arg(id)),
                  QStringList{"2"});
        EXPECT_EQ(Rows(killed,
                       QStringLiteral("Select ry_id || ':' || aj_key From T_AJ Where ya_id=%1 Order By ry_id")
                           .arg(id)),
                  AjRows(id));
    }
}

// Card sign-ins while the file is gone: once the look has carried the
// meeting on, each read is stored into the copy as it comes, where a kill
// after any of them finds it with every one before, the one read before the
// look included.
TEST_F(MeetFileGone, CardSignInsAfterTheLookAreEachInTheCopyAsTheyAreRead)
{
    Hall(4);
    ASSERT_EQ(gAdoConn->execute("Update T_RY Set ry_seat=0"), 4);
    gtMeetInfo.hy_icvote = 1;
    LoadVoteMan();
    frmFlowScan* f = Console(true);
    Boxes().answers = {vbYes};
    f->cmdScan_Click(1);
    ASSERT_TRUE(gbKeyScanning);
    ASSERT_TRUE(sim.insertCard(1, QStringLiteral("1")));
    Deliver();
    ASSERT_EQ(SignedInRows(), 1);
    ASSERT_TRUE(QFile::remove(meeting_));

    KeepMovedMeetingCopied();

    ASSERT_FALSE(MeetFileMoved());
    const QString copy = sPath;
    for (int k = 2; k <= 4; ++k) {
        SCOPED_TRACE(k);
        ASSERT_TRUE(sim.insertCard(k, QString::number(k)));
        Deliver();
        const QString killed = CopyAsAKillLeavesIt(copy, gSysPath.AppPath + QStringLiteral("被杀后"));
        ASSERT_FALSE(killed.isEmpty());
        EXPECT_EQ(Rows(killed, QStringLiteral("Select Count(*) From T_RY Where ry_signtime<>''")),
                  QStringList{QString::number(k)});
    }
    EXPECT_TRUE(gbKeyScanning);
    EXPECT_EQ(sPath, copy);
}

// 重试 of a kept result or of kept sign-ins after the file went (the stop was
// refused while another program held the file, which then let go): the box
// says the file is gone before anything is stored and offers 另存. 是 saves
// the copy, into which they are then stored; 否 stores nothing, says nothing
// is stored, and the question stands again with the reason.
TEST_F(MeetFileGone, RetryWithTheFileGoneSaysItFirstAndOffersSaveAs)
{
    for (const bool signIn : {false, true}) {
        for (const int answer : {vbYes, vbNo}) {
            SCOPED_TRACE(std::string(signIn ? "sign-in" : "vote") + (answer == vbYes ? ", 另存" : ", 否"));
            TearDown();
            SetUp();
            Hall(3);
            int32_t id = 0;
            frmFlowScan* f = nullptr;
            std::unique_ptr<SqliteDb> lock;
            if (signIn) {
                f = Console(true);
                f->cmdScan_Click(1);
                ASSERT_TRUE(gbKeyScanning);
                for (int k = 1; k <= 2; ++k)
                    Press(k, QStringLiteral("1"));
                lock = HoldWriteLock();
                NoModalBoxes notice(NoModalBoxes::Notice);
                f->cmdScan_Click(0);
                ASSERT_TRUE(f->signInsUnstored());
            } else {
                ASSERT_EQ(gAdoConn->execute("Update T_RY Set ry_signtime='2026-12-12  09:00:00'"), 3);
                LoadVoteMan();
                id = Item(QStringLiteral("记名表决"), 0, VoteParText(), 0, 0, 1);
                gCurFlowIdx = 1;
                f = Console(false);
                Run(f, {"1,1", "1,1", "1,2"});
                lock = HoldWriteLock();
                f->cmdScan_Click(0);
                ASSERT_TRUE(f->resultUnstored());
            }
            lock.reset();
            ASSERT_TRUE(QFile::remove(meeting_));
            const QString copy = gSysPath.MeetFile + QStringLiteral("救回.QMF");
            dialogAnswers = {copy};
            // 重试 first; then 否 and 取消 with its confirmation (sign-ins), or
            // Esc (a result), once the file has been said gone and not saved.
            QStringList questions;
            int goneBoxes = 0;
            SetMsgBoxHandler([&](const MsgBoxRequest& r) {
                Boxes().boxes.push_back(r);
                const int set = r.style & 7;
                if (r.text.contains(QStringLiteral("已不在原处")) && set == vbYesNo &&
                    !r.text.startsWith(QStringLiteral("确定"))) {
                    ++goneBoxes;
                    return answer;
                }
                if (set == vbRetryCancel) {
                    questions << r.text;
                    if (questions.size() == 1)
                        return int(vbRetry);
                    return signIn ? int(vbCancel) : 0;
                }
                return int(set == vbYesNo ? vbYes : vbOK);
            });
            const qsizetype logged = LogText().size();

            if (signIn)
                f->close();
            else
                Deliver();

            InstallBoxRecorder();
            EXPECT_EQ(goneBoxes, 1) << BoxTexts().join('\n').toStdString();
            const QString said = LogText().mid(logged);
            const QString storedLine = signIn ? QStringLiteral("保留的签到结果已存入会议文件")
                                              : QStringLiteral("保留的表决结果已存入会议文件");
            if (answer == vbYes) {
                EXPECT_EQ(questions.size(), 1);
                EXPECT_EQ(sPath, copy);
                EXPECT_TRUE(said.contains(storedLine)) << said.toStdString();
                if (signIn) {
                    EXPECT_EQ(Rows(copy, QStringLiteral("Select Count(*) From T_RY Where ry_signtime<>''")),
                              QStringList{"2"});
                } else {
                    EXPECT_FALSE(f->resultUnstored());
                    EXPECT_EQ(Rows(copy, QStringLiteral("Select ya_state From T_YA Where ya_id=%1").arg(id)),
                              QStringList{"2"});
                    EXPECT_EQ(Rows(copy, QStringLiteral("Select Count(*) From T_AJ Where ya_id=%1").arg(id)),
                              QStringList{"3"});
                }
                continue;
            }
            // 否: nothing went into what nobody can open, and the question says why.
            EXPECT_FALSE(said.contains(storedLine)) << said.toStdString();
            EXPECT_EQ(sPath, meeting_);
            ASSERT_EQ(questions.size(), 2) << BoxTexts().join('\n').toStdString();
            EXPECT_TRUE(questions[1].contains(
                QStringLiteral("会议文件 %1 已不在原处").arg(QDir::toNativeSeparators(meeting_))))
                << questions[1].toStdString();
            if (signIn) {
                EXPECT_EQ(SignedInRows(), 0);
            } else {
                EXPECT_TRUE(f->resultUnstored());
                EXPECT_EQ(YaRow(id).value(0), QStringLiteral("0"));
                EXPECT_TRUE(AjRows(id).isEmpty());
            }
        }
    }
}

} // namespace vt::test
