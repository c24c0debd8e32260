// A vote's result that the meeting file refused at the stop and the operator
// kept (Esc on 重试/取消), on the operator console: 议案编辑, which can change
// or delete the counted item, 开始签到, 全部销报 and a manual 销报 or 补签
// ask about it first, as 开始表决 and 返回 do; kept, the editor does not
// open, the sign-in does not start and no sign-in changes.
#include "ConsoleFixture.h"

#include "agenda/AgendaInstall.h"
#include "agenda/editor/frmFlowEdit.h"
#include "core/widgets/mdlCommonCtl6.h"
#include "core/widgets/utlNumText.h"

#include <QComboBox>

#include <deque>

namespace vt::test {
namespace {

class KeptResultTest : public ConsoleFixture {
protected:
    void SetUp() override
    {
        ConsoleFixture::SetUp();
        InstallAgenda();
        gOperatorLevel = 3;
    }
    void TearDown() override
    {
        InstallBoxRecorder();
        if (frmFlowEdit::exists()) {
            Boxes().answers = {vbNo, vbNo};
            delete frmFlowEdit::instance();
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        gOperatorLevel = 0;
        ConsoleFixture::TearDown();
    }
    // Every 重试/取消 question ("Q") and every yes/no question ("C") in order,
    // answered from the script (once it has run out: Esc and 否); other boxes 确定.
    void AnswerFrom(std::deque<int> script)
    {
        asked.clear();
        questions.clear();
        SetMsgBoxHandler([this, script](const MsgBoxRequest& r) mutable {
            Boxes().boxes.push_back(r);
            const int set = r.style & 7;
            if (set != vbRetryCancel && set != vbYesNo)
                return int(vbOK);
            asked << (set == vbRetryCancel ? QStringLiteral("Q") : QStringLiteral("C"));
            questions << r.text;
            if (script.empty())
                return int(set == vbRetryCancel ? vbClosed : vbNo);
            const int a = script.front();
            script.pop_front();
            return a;
        });
    }
    // The named vote of item `row` on three keypads, stopped while another
    // program holds the file: the result kept, its question still to come.
    void StopRefused(frmControl* c, int row)
    {
        c->optNetState_Click(nsVote);
        c->lvYA_Click(row);
        frmFlowScan* f = frmFlowScan::instance();
        Boxes().answers = {vbYes};
        f->cmdScan_Click(1);
        ASSERT_TRUE(gbKeyScanning);
        for (const int k : {1, 2, 3})
            f->ShowPress(QString::number(k), k == 3 ? QStringLiteral("1,2") : QStringLiteral("1,1"));
        Second(f);
        lock = HoldWriteLock();
        f->cmdScan_Click(0);
        ASSERT_TRUE(f->resultUnstored());
    }
    // Hall of three signed in, named votes of these names, the operator console on the agenda.
    // A manual 销报 of seat 1 through 手动补签, or 全部销报.
    void ChangeSignIns(frmControl* c, bool manual)
    {
        if (!manual) {
            c->menuAllSignOut_Click();
            return;
        }
        onModal = [](QWidget* d) {
            auto* dlg = static_cast<frmManualSign*>(d);
            dlg->untSeatNo()->setValue(1);
            dlg->cboItem()->setCurrentIndex(0);
            dlg->cmdOK_Click();
        };
        c->menuManualSign_Click();
        onModal = {};
    }

    frmControl* Meeting(const QStringList& names)
    {
        Hall(3);
        EXPECT_EQ(gAdoConn->execute("Update T_RY Set ry_signtime='2026-12-12  09:00:00'"), 3);
        for (const QString& n : names)
            ids << Item(n, 0, VoteParText(), 0, 0, 1);
        LoadVoteMan();
        return Open(2);
    }

    std::unique_ptr<SqliteDb> lock;
    QList<int32_t> ids;
    QStringList asked, questions;
};

} // namespace

// 议案编辑 with a result kept asks the question of the result first: Esc
// keeps it and the editor does not open (it could change or delete the
// counted item, and loads items into the current one); 重试 with the file
// free stores it and 取消, 是 gives it up, and then the editor opens. A
// click that comes while the question after the stop still waits asks once.
TEST_F(KeptResultTest, TheAgendaEditorAsksAboutAKeptResultFirst)
{
    const struct {
        const char* name;
        bool clickFirst; // 议案编辑 clicked before the question after the stop came
        bool freeFile;
        std::deque<int> answers;
        QStringList asked;
        bool opens;
        bool stored;
    } cases[] = {
        {"Esc", false, false, {vbClosed}, {"Q"}, false, false},
        {"Esc, clicked while the question waits", true, false, {vbClosed}, {"Q"}, false, false},
        {"重试 with the file free", false, true, {vbRetry}, {"Q"}, true, true},
        {"取消, 是", false, false, {vbCancel, vbYes}, {"Q", "C"}, true, false},
    };
    frmControl* c = Meeting({QStringLiteral("议案一"), QStringLiteral("议案二"), QStringLiteral("议案三"),
                             QStringLiteral("议案四")});
    ASSERT_TRUE(c);
    frmFlowScan* f = frmFlowScan::instance();
    int row = 0;
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        ++row;
        const int32_t id = ids.value(row - 1);
        StopRefused(c, row);
        if (!k.clickFirst) {
            AnswerFrom({vbClosed});
            Deliver();
            ASSERT_EQ(asked, QStringList{"Q"});
        }
        if (k.freeFile)
            lock.reset();
        AnswerFrom(k.answers);
        c->cmdVote_Click();
        Deliver();
        EXPECT_EQ(asked, k.asked);
        EXPECT_EQ(frmFlowEdit::exists(), k.opens);
        EXPECT_EQ(c->isVisible(), !k.opens);
        EXPECT_EQ(f->resultUnstored(), !k.opens);
        lock.reset();
        EXPECT_EQ(YaRow(id).value(0), k.stored ? QStringLiteral("2") : QStringLiteral("0"));
        EXPECT_EQ(AjRows(id).size(), k.stored ? 3 : 0);
        InstallBoxRecorder();
        if (k.opens) {
            // The editor shows the item as the file holds it, and gives the console back.
            EXPECT_EQ(LVRow(frmFlowEdit::instance()->list(), row)->text(2),
                      k.stored ? QStringLiteral("√") : QString());
            frmFlowEdit::instance()->cmdMenu_Click(0);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            ASSERT_FALSE(frmFlowEdit::exists());
            EXPECT_TRUE(c->isVisible());
        } else {
            // Kept, it is stored at the next question, and then the editor opens.
            AnswerFrom({vbRetry});
            c->cmdVote_Click();
            EXPECT_EQ(asked, QStringList{"Q"});
            EXPECT_EQ(YaRow(id).value(0), QStringLiteral("2"));
            ASSERT_TRUE(frmFlowEdit::exists());
            InstallBoxRecorder();
            frmFlowEdit::instance()->cmdMenu_Click(0);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        EXPECT_FALSE(f->resultUnstored());
    }
}

// 开始签到 with a vote's result kept asks its question first, as the next
// 开始表决 does: Esc keeps it and no sign-in starts; stored or given up, the
// sign-in starts as asked, the console still in sign-in mode.
TEST_F(KeptResultTest, ASignInStartAsksAboutAKeptResultFirst)
{
    const struct {
        const char* name;
        std::deque<int> answers; // to the question, and the sign-ins' clearing (是)
        QStringList asked;
        bool starts;
        bool stored;
    } cases[] = {
        {"Esc", {vbClosed}, {"Q"}, false, false},
        {"重试 with the file free", {vbRetry, vbYes}, {"Q", "C"}, true, true},
        {"取消, 是 (the file free by then)", {vbCancel, vbYes, vbYes}, {"Q", "C", "C"}, true, false},
    };
    frmControl* c = Meeting({QStringLiteral("议案一"), QStringLiteral("议案二"), QStringLiteral("议案三")});
    ASSERT_TRUE(c);
    frmFlowScan* f = frmFlowScan::instance();
    int row = 0;
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        ++row;
        const int32_t id = ids.value(row - 1);
        StopRefused(c, row);
        AnswerFrom({vbClosed});
        Deliver();
        ASSERT_TRUE(f->resultUnstored());
        c->optNetState_Click(nsSign);
        // The sign-in's start clears the file's sign-ins: it needs the file free.
        if (k.starts)
            lock.reset();
        AnswerFrom(k.answers);
        f->cmdScan_Click(1);
        Deliver();
        EXPECT_EQ(asked, k.asked);
        EXPECT_TRUE(questions.value(0).startsWith(QStringLiteral("本次表决的结果未能存入会议文件。")))
            << questions.value(0).toStdString();
        EXPECT_EQ(gbKeyScanning, k.starts);
        EXPECT_EQ(f->resultUnstored(), !k.starts);
        EXPECT_TRUE(f->IsSignInScan());
        EXPECT_EQ(gtFVYA.ya_style, 99);
        lock.reset();
        EXPECT_EQ(YaRow(id).value(0), k.stored ? QStringLiteral("2") : QStringLiteral("0"));
        EXPECT_EQ(AjRows(id).size(), k.stored ? 3 : 0);
        InstallBoxRecorder();
        if (k.starts) {
            f->cmdScan_Click(0);
            EXPECT_FALSE(gbKeyScanning);
            ASSERT_EQ(gAdoConn->execute("Update T_RY Set ry_signtime='2026-12-12  09:00:00'"), 3);
            LoadVoteMan();
        } else {
            AnswerFrom({vbRetry});
            f->ResolveUnstoredResult();
            InstallBoxRecorder();
        }
        ASSERT_FALSE(f->resultUnstored());
    }
}

// 全部销报, and a manual 销报 of one seat, while a vote's result is kept ask
// its question first, as 开始签到 does: the result was counted under the
// sign-ins the file holds, and cleared, the console would show the kept item
// counted anew under none (已按人数 0). Esc keeps the result and changes no
// sign-in; stored or given up, the sign-ins change as asked.
TEST_F(KeptResultTest, SignInChangesAskAboutAKeptResultFirst)
{
    const struct {
        const char* name;
        bool manual; // 销报 of seat 1 through 手动补签, else 全部销报
        bool freeFile;
        std::deque<int> answers; // to the question (and its giving up), then to the change's own question
        QStringList asked;
        int signedAfter;
        bool stored;
    } cases[] = {
        {"全部销报, Esc", false, false, {vbClosed}, {"Q"}, 3, false},
        {"全部销报, 重试 with the file free", false, true, {vbRetry, vbYes}, {"Q", "C"}, 0, true},
        {"全部销报, 取消, 是", false, true, {vbCancel, vbYes, vbYes}, {"Q", "C", "C"}, 0, false},
        {"销报, Esc", true, false, {vbClosed}, {"Q"}, 3, false},
        {"销报, 重试 with the file free", true, true, {vbRetry, vbYes}, {"Q", "C"}, 2, true},
    };
    frmControl* c = Meeting({QStringLiteral("议案一"), QStringLiteral("议案二"), QStringLiteral("议案三"),
                             QStringLiteral("议案四"), QStringLiteral("议案五")});
    ASSERT_TRUE(c);
    frmFlowScan* f = frmFlowScan::instance();
    int row = 0;
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        ++row;
        const int32_t id = ids.value(row - 1);
        StopRefused(c, row);
        AnswerFrom({vbClosed});
        Deliver();
        ASSERT_TRUE(f->resultUnstored());
        ASSERT_EQ(gVoteResult.iPressed, 3);
        if (k.freeFile)
            lock.reset();
        AnswerFrom(k.answers);
        ChangeSignIns(c, k.manual);
        Deliver();
        EXPECT_EQ(asked, k.asked);
        EXPECT_TRUE(questions.value(0).startsWith(QStringLiteral("本次表决的结果未能存入会议文件。")))
            << questions.value(0).toStdString();
        EXPECT_EQ(f->resultUnstored(), k.signedAfter == 3);
        lock.reset();
        EXPECT_EQ(SignedInRows(), k.signedAfter);
        EXPECT_EQ(YaRow(id).value(0), k.stored ? QStringLiteral("2") : QStringLiteral("0"));
        EXPECT_EQ(AjRows(id).size(), k.stored ? 3 : 0);
        // Kept, the console still shows the count it keeps.
        if (f->resultUnstored())
            EXPECT_EQ(gVoteResult.iPressed, 3);
        InstallBoxRecorder();
        if (f->resultUnstored()) {
            AnswerFrom({vbRetry});
            f->ResolveUnstoredResult();
            InstallBoxRecorder();
        }
        ASSERT_FALSE(f->resultUnstored());
        ASSERT_EQ(gAdoConn->execute("Update T_RY Set ry_signtime='2026-12-12 09:00:00'"), 3);
        LoadVoteMan();
        GetScanManCount(1);
    }
}

// The countdown of a vote ends while the question of 全部销报 or a manual
// 销报 stands, the file refuses the stop (another program holds it) and Esc
// keeps the result. The holder lets go and the change is confirmed: the kept
// result is asked about again first, and the sign-ins change only once it is
// stored. Kept, they stay as the count found them, and the kept result's own
// question comes at 返回, never one that says another program changed them.
TEST_F(KeptResultTest, ASignInChangeAsksAgainAboutAResultKeptWhileItsQuestionStood)
{
    const struct {
        const char* name;
        bool manual;   // 销报 of seat 1 through 手动补签, else 全部销报
        int afterward; // the answer to the kept result's question once the change is confirmed
        int signedAfter;
    } cases[] = {
        {"全部销报, Esc", false, vbClosed, 3},
        {"全部销报, 重试", false, vbRetry, 0},
        {"销报, Esc", true, vbClosed, 3},
        {"销报, 重试", true, vbRetry, 2},
    };
    Hall(3);
    ASSERT_EQ(gAdoConn->execute("Update T_RY Set ry_signtime='2026-12-12  09:00:00'"), 3);
    for (int i = 1; i <= 4; ++i)
        ids << Item(QStringLiteral("议案%1").arg(i), 0, VoteParText(), 0, 5, 1);
    LoadVoteMan();
    frmControl* c = Open(2);
    ASSERT_TRUE(c);
    frmFlowScan* f = frmFlowScan::instance();
    int row = 0;
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        ++row;
        const int32_t id = ids.value(row - 1);
        c->optNetState_Click(nsVote);
        c->lvYA_Click(row);
        Boxes().answers = {vbYes};
        f->cmdScan_Click(1);
        ASSERT_TRUE(gbKeyScanning);
        for (const int key : {1, 2, 3})
            f->ShowPress(QString::number(key), QStringLiteral("1,1"));
        Second(f);
        asked.clear();
        questions.clear();
        int kept = 0;
        SetMsgBoxHandler([&](const MsgBoxRequest& r) {
            Boxes().boxes.push_back(r);
            const int set = r.style & 7;
            if (set != vbRetryCancel && set != vbYesNo)
                return int(vbOK);
            questions << r.text;
            if (set == vbYesNo) {
                asked << QStringLiteral("C");
                // The change's own question: the countdown ends under it, the file held.
                lock = HoldWriteLock();
                for (int s = 0; s < 20 && gbKeyScanning; ++s)
                    Second(f);
                EXPECT_FALSE(gbKeyScanning);
                Deliver();
                lock.reset();
                return int(vbYes);
            }
            asked << QStringLiteral("Q");
            return int(++kept == 1 ? vbClosed : k.afterward);
        });
        ChangeSignIns(c, k.manual);
        Deliver();
        InstallBoxRecorder();
        EXPECT_EQ(asked, (QStringList{"C", "Q", "Q"}));
        EXPECT_EQ(SignedInRows(), k.signedAfter);
        EXPECT_EQ(f->resultUnstored(), k.afterward != vbRetry);
        if (f->resultUnstored()) {
            EXPECT_EQ(gVoteResult.iPressed, 3);
            // 返回 asks the kept result's own question, and 重试 stores it.
            AnswerFrom({vbRetry});
            EXPECT_TRUE(f->SettleUnstoredResult());
            EXPECT_EQ(asked, QStringList{"Q"});
            for (const QString& q : questions)
                EXPECT_FALSE(q.contains(QStringLiteral("已由其他程序改变"))) << q.toStdString();
            InstallBoxRecorder();
        }
        ASSERT_FALSE(f->resultUnstored());
        EXPECT_NE(YaRow(id).value(0), QStringLiteral("0"));
        EXPECT_EQ(AjRows(id).size(), 3);
        ASSERT_EQ(gAdoConn->execute("Update T_RY Set ry_signtime='2026-12-12 09:00:00'"), 3);
        LoadVoteMan();
        GetScanManCount(1);
    }
}

} // namespace vt::test
