// The open meeting's file deleted, renamed away or replaced from outside
// while the console runs: the stop of a vote or of a sign-in says so before
// it stores, with what the program still holds, and offers 另存; the copy,
// written from what the program holds, takes the meeting's place and the
// console goes on in it. Where nobody can be asked (an end signal) the log
// says it before any line calls the count stored.
#include "LiveFixture.h"

#include "core/widgets/CommonDialog.h"
#include "shell/mdlMeetFile.h"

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
    bool walStays; // the open file's log is still under its name
};

const Removal kRemovals[] = {
    {"deleted", [](const QString& f) { ASSERT_TRUE(QFile::remove(f)); }, true},
    {"renamed away", [](const QString& f) { ASSERT_TRUE(QFile::rename(f, f + QStringLiteral(".改名"))); },
     true},
    {"replaced by another file",
     [](const QString& f) {
         const QString other = QFileInfo(f).absolutePath() + QStringLiteral("/另一个.QMF");
         ASSERT_TRUE(QFile::copy(QStringLiteral(VT_BUILD_SYSRES "/SysData/MeetVote.mdb"), other));
         ASSERT_EQ(::rename(QFile::encodeName(other).constData(), QFile::encodeName(f).constData()), 0);
     },
     true},
};

} // namespace

// A named vote stopped after the file went: the box comes before the result is
// stored, names the file and what the program holds; 是 and a name save the
// copy, into which the stop then stores, the console and its item going on;
// 否 stores into what the program holds, the log saying it.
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
            EXPECT_EQ(QFileInfo::exists(meeting_ + QStringLiteral("-wal")), r.walStays);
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
                EXPECT_EQ(sPath, meeting_);
                EXPECT_TRUE(MeetFileMoved());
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

// At an end signal nobody is asked: the log says the file is gone before the
// stop's line calls the result stored, and again, with what is lost and the
// logs it leaves, when the program closes the meeting.
TEST_F(MeetFileGone, AtAnEndSignalTheLogSaysItBeforeAnythingIsCalledStored)
{
    Hall(3);
    ASSERT_EQ(gAdoConn->execute("Update T_RY Set ry_signtime='2026-12-12  09:00:00'"), 3);
    LoadVoteMan();
    Item(QStringLiteral("记名表决"), 0, VoteParText(), 0, 0, 1);
    gCurFlowIdx = 1;
    frmFlowScan* f = Console(false);
    Run(f, {"1,1", "1,1", "1,2"});
    ASSERT_TRUE(QFile::remove(meeting_));
    Boxes().clear();
    const qsizetype logged = LogText().size();
    {
        NoModalBoxes quiet(NoModalBoxes::Log, QStringLiteral("收到结束信号SIGTERM"));
        f->StopForEndSignal(QStringLiteral("SIGTERM"));
        CloseMeetingAtEnd();
    }
    EXPECT_TRUE(Boxes().boxes.empty()) << BoxTexts().join('\n').toStdString();
    const QString said = LogText().mid(logged);
    const qsizetype goneAt = said.indexOf(QStringLiteral("已不在原处"));
    const qsizetype storedAt = said.indexOf(QStringLiteral("结果已存入会议文件"));
    ASSERT_GE(goneAt, 0) << said.toStdString();
    ASSERT_GE(storedAt, 0) << said.toStdString();
    EXPECT_LT(goneAt, storedAt) << said.toStdString();
    const QString name = QFileInfo(meeting_).fileName();
    EXPECT_TRUE(said.contains(QStringLiteral("程序结束：会议文件 ") + QDir::toNativeSeparators(meeting_)))
        << said.toStdString();
    EXPECT_TRUE(
        said.contains(QStringLiteral("（1 项议案结果、3 条记名表决、3 人签到）。这些内容随程序结束而丢失；"
                                     "它留下的日志文件 %1-wal、%1-shm 保留未动")
                          .arg(name)))
        << said.toStdString();
    EXPECT_TRUE(QFileInfo::exists(meeting_ + QStringLiteral("-wal")));
}

} // namespace vt::test
