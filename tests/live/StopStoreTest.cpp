// What the stop of an item does when the meeting file refuses its result: the
// count is kept and offered again (重试) or given up (取消), the question comes
// only once the stopping handler has returned, the hall never shows the count
// as the stored result, and every stored stop ends up in the file itself.
#include "LiveFixture.h"

#include "controls/VoteSurface.h"
#include "core/mdlMain.h"
#include "core/widgets/WidgetMsgBox.h"
#include "data/mdlResultPage.h"
#include "live/DisplayInstall.h"
#include "live/frmVote.h"

#include <QApplication>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTimer>

#include <QFile>
#include <deque>

namespace vt::test {

namespace {

class StopStore : public LiveFixture {
protected:
    void SetUp() override
    {
        LiveFixture::SetUp();
        InstallDisplayScreens();
    }
    void TearDown() override
    {
        InstallBoxRecorder();
        frmVote::Unload();
        frmVoteResult::Unload();
        frmSign::Unload();
        LiveFixture::TearDown();
    }
    QString Tag(int box) const { return frmVote::instance()->vote()->BoxPic(box)->tag(); }
    // The item's stored state and result, without the date.
    QStringList Stored(int32_t id) const { return YaRow(id).mid(0, 2); }
    // The agenda of one named vote, made current; its id.
    int32_t OnlyNamedVote()
    {
        gAdoConn->execute("Delete From T_YA");
        gAdoConn->execute("Delete From T_AJ");
        items_ = 0;
        gCurFlowIdx = 1;
        return Item(QStringLiteral("记名表决"), 0, VoteParText(), 0, 0, 1);
    }
    // The 重试/取消 questions asked, each answered by `answer` (its number, from 1).
    void AnswerQuestions(const std::function<int(int n)>& answer)
    {
        questions.clear();
        SetMsgBoxHandler([this, answer](const MsgBoxRequest& r) {
            Boxes().boxes.push_back(r);
            if ((r.style & 7) != vbRetryCancel)
                return int(vbOK);
            questions << r.text;
            return answer(int(questions.size()));
        });
    }
    // Every question about the kept result and every confirmation of giving
    // it up, in order ("Q" and "C"), answered from `script`; once that has
    // run out, 重试 and 否.
    void AnswerFrom(std::deque<int> script)
    {
        questions.clear();
        asked.clear();
        stateAsked.clear();
        SetMsgBoxHandler([this, script](const MsgBoxRequest& r) mutable {
            Boxes().boxes.push_back(r);
            const int set = r.style & 7;
            if (set != vbRetryCancel && set != vbYesNo)
                return int(vbOK);
            const bool escBox = r.text.startsWith(QStringLiteral("正在按键"));
            questions << r.text;
            asked << (set == vbRetryCancel ? QStringLiteral("Q")
                      : escBox             ? QStringLiteral("E")
                                           : QStringLiteral("C"));
            stateAsked << Tag(0);
            if (set == vbRetryCancel) {
                EXPECT_TRUE(r.style & vbCloseKeeps) << "Esc and the close button must keep the result";
            } else if (!escBox) {
                EXPECT_TRUE(r.style & vbDefaultButton2) << "the default button must keep the result";
            }
            if (script.empty())
                return int(set == vbRetryCancel ? vbRetry : vbNo);
            const int a = script.front();
            script.pop_front();
            return a;
        });
    }
    // What a copy of the meeting file alone, without the log beside it, answers.
    QString InFileAlone(const QString& sql) const
    {
        const QString copy = QFileInfo(meeting_).absolutePath() + QStringLiteral("/alone.QMF");
        QFile::remove(copy);
        if (!QFile::copy(meeting_, copy))
            return QStringLiteral("<no copy>");
        SqliteDb db;
        if (!db.open(copy, SqliteDb::Mode::System))
            return db.error();
        SqlStatement st = db.prepare(sql);
        return st.next() ? st.text(0) : QString();
    }
    QStringList questions;
    QStringList asked;
    // What the hall's state line read at each of them.
    QStringList stateAsked;
};

} // namespace

// A stop whose result the file refuses keeps the count: 重试 while the file
// still refuses asks again with the reason, 重试 once it is free stores the
// same result and named answers a stored stop would have; 取消, confirmed,
// gives them up, says so, and memory and the hall hold the item as the file does.
TEST_F(StopStore, ARefusedResultIsKeptUntilStoredAgainOrGivenUp)
{
    struct Case {
        const char* name;
        int16_t style;
        QString par, flash;
        int16_t rule;
        QStringList keys;
        bool retry;
        QString action;
    };
    const Case cases[] = {
        {"named vote, tried again",
         0,
         VoteParText(),
         QString(),
         1,
         {"1,1", "1,1", "1,2"},
         true,
         QStringLiteral("表决")},
        {"named vote, given up",
         0,
         VoteParText(),
         QString(),
         1,
         {"1,1", "1,1", "1,2"},
         false,
         QStringLiteral("表决")},
        {"evaluation, tried again",
         1,
         Par({"1", "0", "0"}),
         QString(),
         0,
         {"1,1", "1,2", "1,1"},
         true,
         gShowPar.EvalKindName},
        {"named election, tried again",
         34,
         Par({"", "0", "3", "2", "1", "0", "0"}),
         Par({"2", "甲//乙//丙", "1//1//1", "1", "0"}),
         1,
         {"1,1=1,2=1", "1,1=1", "1,2=1,3=1"},
         true,
         QStringLiteral("选举")},
    };
    Hall(3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gAdoConn->execute("Delete From T_YA");
        gAdoConn->execute("Delete From T_AJ");
        items_ = 0;
        const int32_t id = Item(QString::fromUtf8(c.name), c.style, c.par, 0, 0, c.rule, 0, c.flash);
        gCurFlowIdx = 1;
        frmFlowScan* f = Console(false);
        // What a stop the file takes stores.
        Run(f, c.keys);
        f->cmdScan_Click(0);
        const QStringList stored = Stored(id);
        const QStringList answers = AjRows(id);
        ASSERT_NE(stored.value(0), QStringLiteral("0"));
        ASSERT_EQ(answers.size(), c.rule == 1 ? 3 : 0);

        Run(f, c.keys);
        std::unique_ptr<SqliteDb> lock = HoldWriteLock();
        Boxes().clear();
        const qsizetype logged = LogText().size();
        f->cmdScan_Click(0);
        // Nothing stored, nothing asked yet, the count kept.
        EXPECT_EQ(YaRow(id).value(0), QStringLiteral("0"));
        EXPECT_TRUE(AjRows(id).isEmpty());
        EXPECT_TRUE(f->resultUnstored());
        EXPECT_TRUE(Boxes().boxes.empty()) << BoxTexts().join(QLatin1Char('/')).toStdString();
        EXPECT_EQ(gVoteResult.iPressed, 3);

        AnswerQuestions([&](int n) {
            if (n == 1)
                return int(vbRetry); // still locked: refused again
            if (c.retry)
                lock.reset();
            return int(c.retry ? vbRetry : vbCancel);
        });
        // 取消 gives up only once confirmed, in a second question.
        if (!c.retry)
            AnswerFrom({vbRetry, vbCancel, vbYes});
        Deliver();
        InstallBoxRecorder();
        if (!c.retry) {
            EXPECT_EQ(asked, (QStringList{"Q", "Q", "C"}));
            ASSERT_EQ(questions.size(), 3);
            EXPECT_TRUE(questions[2].startsWith(QStringLiteral("确定放弃本次表决的结果和记名数据吗？")))
                << questions[2].toStdString();
            questions.removeLast();
        }
        ASSERT_EQ(questions.size(), 2);
        for (const QString& q : questions) {
            EXPECT_TRUE(q.startsWith(QStringLiteral("本次") + c.action +
                                     QStringLiteral("的结果未能存入会议文件。\n\n"
                                                    "文件正被其他程序使用")))
                << q.toStdString();
            EXPECT_TRUE(
                q.contains(QStringLiteral("重试：排除上面所说的原因后再存一次。\n取消：放弃本次") + c.action))
                << q.toStdString();
        }
        EXPECT_FALSE(f->resultUnstored());
        // The log tells the item kept (by its number, title and id), with its
        // result, and what became of it.
        const QString log = LogText().mid(logged);
        const QString item = QStringLiteral("议程1-%1 (ya_id %2)").arg(QString::fromUtf8(c.name)).arg(id);
        EXPECT_TRUE(log.contains(item + QStringLiteral("的") + c.action +
                                 QStringLiteral("结果未能存入会议文件，保留在本机等待重试，")))
            << log.toStdString();
        EXPECT_TRUE(log.contains(QStringLiteral("重新") + c.action +
                                 QStringLiteral("开始时清除，会议文件中此议案没有任何结果。计出的结果（状态") +
                                 stored.value(0)))
            << log.toStdString();
        EXPECT_EQ(log.contains(item + QStringLiteral("保留的") + c.action + QStringLiteral("结果已存入会议文件")),
                  c.retry)
            << log.toStdString();
        if (c.retry) {
            EXPECT_EQ(Stored(id), stored);
            EXPECT_EQ(AjRows(id), answers);
            EXPECT_EQ(gtFVYA.ya_state, stored.value(0).toShort());
            EXPECT_EQ(f->agenda()[1].ya_result, stored.value(1));
        } else {
            lock.reset();
            EXPECT_EQ(YaRow(id).value(0), QStringLiteral("0"));
            EXPECT_TRUE(AjRows(id).isEmpty());
            ASSERT_FALSE(Boxes().boxes.empty());
            // A re-vote: the start cleared the earlier result, and nothing is left of either.
            EXPECT_EQ(Boxes().boxes.back().text,
                      QStringLiteral("本次表决的结果和记名数据已放弃，没有存入会议文件。此议案原有的结果已在"
                                     "重新表决开始时清除，会议文件中此议案没有任何结果。"));
            // Memory holds the item as the file does: its stored (cleared) result, no answers.
            EXPECT_EQ(gtFVYA.ya_state, 0);
            EXPECT_EQ(f->agenda()[1].ya_result, YaRow(id).value(1));
            for (int k = 1; k <= 3; ++k)
                EXPECT_TRUE(gtKey[size_t(k)].sKeyValue.isEmpty()) << k;
            // The log keeps what was given up, so that it can be entered again.
            QStringList named = answers;
            named.replaceInStrings(QStringLiteral(":"), QStringLiteral("="));
            EXPECT_TRUE(LogText().contains(
                item + QStringLiteral("的表决结果未能存入会议文件，已按操作员的选择放弃，此议案原有的结果已在"
                                      "重新表决开始时清除，会议文件中此议案没有任何结果。计出的结果（状态") +
                stored.value(0)))
                << LogText().toStdString();
            // The result's first line (the log writes its line breaks as 。), then every named answer.
            EXPECT_TRUE(LogText().contains(
                QStringLiteral("）：") +
                stored.value(1).split(QRegularExpression(QStringLiteral("[\r\n]"))).value(0)))
                << LogText().toStdString();
            EXPECT_TRUE(LogText().contains(QStringLiteral("；记名数据3条（代表ry_id=按键）：") +
                                           named.join(QStringLiteral("；"))))
                << LogText().toStdString();
        }
        delete f;
        Deliver();
    }
}

// The question is not asked inside the tick that stops a timed item, nor
// inside a link's handler (where it could not be asked and would give the
// count up): it comes once they have returned.
TEST_F(StopStore, TheQuestionComesOnceTheStoppingHandlerHasReturned)
{
    struct Case {
        const char* name;
        int32_t time;
        std::function<void(frmFlowScan*)> stop;
    };
    const Case cases[] = {
        {"the countdown reaching zero", 1,
         [](frmFlowScan* f) {
             for (int s = 0; s < 3 && gbKeyScanning; ++s)
                 Second(f);
         }},
        {"a keypad's event", 0,
         [](frmFlowScan* f) {
             NoModalBoxes handler(NoModalBoxes::Notice);
             f->cmdScan_Click(0);
         }},
        // Asked again while the program holds a transaction open: not answered unasked, asked after it.
        {"the operator's stop, then a call inside a transaction", 0,
         [](frmFlowScan* f) {
             f->cmdScan_Click(0);
             SqliteDb::Transaction tx(*gAdoConn);
             f->ResolveUnstoredResult();
         }},
    };
    Hall(3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gAdoConn->execute("Delete From T_YA");
        items_ = 0;
        const int32_t id = Item(QStringLiteral("议案"), 0, VoteParText(), 0, c.time);
        gCurFlowIdx = 1;
        frmFlowScan* f = Console(false);
        Run(f, {"1,1", "1,1", "1,1"});
        std::unique_ptr<SqliteDb> lock = HoldWriteLock();
        bool stopping = true;
        bool askedInside = false, askedHeld = false;
        AnswerQuestions([&](int) {
            askedInside = askedInside || stopping;
            askedHeld = askedHeld || ModalBoxesHeld();
            lock.reset();
            return int(vbRetry);
        });
        c.stop(f);
        stopping = false;
        ASSERT_FALSE(gbKeyScanning);
        EXPECT_TRUE(questions.isEmpty());
        EXPECT_TRUE(f->resultUnstored());
        Deliver();
        InstallBoxRecorder();
        EXPECT_EQ(questions.size(), 1);
        EXPECT_FALSE(askedInside);
        EXPECT_FALSE(askedHeld);
        EXPECT_EQ(YaRow(id).value(0), QStringLiteral("2"));
        delete f;
        Deliver();
    }
}

// 显示结果 after a refused stop shows the count as a result that is not stored:
// in its title, and on its verdict line when it has one; a grid says it in
// its corner. Once stored again the hall shows it as the stored result.
TEST_F(StopStore, TheHallShowsARefusedResultAsNotStored)
{
    struct Case {
        const char* name;
        int showPass;
        int16_t style; // the result style, -1 the template's
    };
    const Case cases[] = {
        {"with a verdict", 1, -1},
        {"without a verdict", 0, -1},
        {"as a grid", 1, 4},
    };
    const QString mark = QStringLiteral("（未存入会议文件）");
    gtMeetInfo.hy_resultshow = 0;
    Hall(3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gAdoConn->execute("Delete From T_YA");
        items_ = 0;
        Item(QStringLiteral("议案"), 0, VoteParText(c.showPass), 0);
        gCurFlowIdx = 1;
        frmFlowScan* f = Console(false);
        Run(f, {"1,1", "1,1", "1,1"});
        std::unique_ptr<SqliteDb> lock = HoldWriteLock();
        f->cmdScan_Click(0);
        ASSERT_TRUE(f->resultUnstored());
        if (c.style >= 0)
            giResultStyle = c.style;
        f->KeyDown(Qt::Key_R, 0);
        ASSERT_TRUE(frmVote::instance()->vote()->ResultView());
        const auto shown = [&] {
            return c.style == 4 ? gsPageGrid
                                : Tag(5) + QLatin1Char('/') + (c.showPass == 1 ? Tag(10) : QString());
        };
        const QString unstored = shown();
        if (c.style == 4)
            EXPECT_TRUE(unstored.contains(mark)) << unstored.toStdString();
        else
            EXPECT_EQ(unstored, QStringLiteral("议案") + mark + QLatin1Char('/') +
                                    (c.showPass == 1 ? QStringLiteral("表决结果:通过") + mark : QString()));
        AnswerQuestions([&](int) {
            lock.reset();
            return int(vbRetry);
        });
        Deliver();
        InstallBoxRecorder();
        ASSERT_FALSE(f->resultUnstored());
        EXPECT_TRUE(frmVote::instance()->vote()->ResultView());
        const QString stored = shown();
        EXPECT_FALSE(stored.contains(mark)) << stored.toStdString();
        if (c.style != 4)
            EXPECT_EQ(stored, QStringLiteral("议案/") +
                                  (c.showPass == 1 ? QStringLiteral("表决结果:通过") : QString()));
        delete f;
        Deliver();
    }
}

// Esc or the close button on the question, or 否 when asked to confirm giving
// the result up, keep it as while the question stood: nothing stored, nothing
// given up, the hall saying it is not stored; the console's 返回 asks again
// and, the file free, 重试 stores what a stored stop would have.
TEST_F(StopStore, EscTheCloseButtonOrANoToGivingUpKeepTheResult)
{
    struct Case {
        const char* name;
        std::deque<int> answers;
        QStringList asked;
    };
    const Case cases[] = {
        {"Esc or the close button", {vbClosed}, {"Q"}},
        {"取消, then 否 to giving up, then Esc", {vbCancel, vbNo, vbClosed}, {"Q", "C", "Q"}},
    };
    Hall(3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gAdoConn->execute("Delete From T_YA");
        gAdoConn->execute("Delete From T_AJ");
        items_ = 0;
        const int32_t id = Item(QStringLiteral("记名表决"), 0, VoteParText(), 0, 0, 1);
        gCurFlowIdx = 1;
        frmFlowScan* f = Console(false);
        Run(f, {"1,1", "1,1", "1,2"});
        f->cmdScan_Click(0);
        const QStringList stored = Stored(id);
        const QStringList answers = AjRows(id);
        ASSERT_EQ(answers.size(), 3);

        Run(f, {"1,1", "1,1", "1,2"});
        std::unique_ptr<SqliteDb> lock = HoldWriteLock();
        f->cmdScan_Click(0);
        AnswerFrom(c.answers);
        Deliver();
        EXPECT_EQ(asked, c.asked);
        EXPECT_TRUE(f->resultUnstored());
        EXPECT_EQ(YaRow(id).value(0), QStringLiteral("0"));
        EXPECT_TRUE(AjRows(id).isEmpty());
        EXPECT_EQ(gVoteResult.iPressed, 3);
        EXPECT_EQ(Tag(0), QStringLiteral("表决结束（未存入会议文件）"));
        EXPECT_FALSE(LogText().contains(QStringLiteral("已按操作员的选择放弃"))) << LogText().toStdString();
        // Nothing more is asked until the operator does something that needs it.
        Deliver();
        EXPECT_EQ(asked, c.asked);

        lock.reset();
        AnswerFrom({vbRetry});
        EXPECT_TRUE(f->close());
        InstallBoxRecorder();
        EXPECT_EQ(asked, QStringList{"Q"});
        EXPECT_EQ(Stored(id), stored);
        EXPECT_EQ(AjRows(id), answers);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (frmFlowScan::exists())
            delete frmFlowScan::instance();
        Deliver();
    }
}

// The real box: Esc and its close button answer neither 重试 nor 取消, and
// the result stays kept until the next start stores it.
TEST_F(StopStore, EscAndTheCloseButtonOfTheRealQuestionKeepTheResult)
{
    Hall(3);
    const int32_t id = Item(QStringLiteral("记名表决"), 0, VoteParText(), 0, 0, 1);
    gCurFlowIdx = 1;
    frmFlowScan* f = Console(false);
    for (const bool esc : {true, false}) {
        SCOPED_TRACE(esc ? "Esc" : "the close button");
        InstallBoxRecorder();
        Boxes().answers = {vbYes};
        f->cmdScan_Click(1);
        ASSERT_TRUE(gbKeyScanning);
        for (int k = 1; k <= 3; ++k)
            f->ShowPress(QString::number(k), QStringLiteral("1,1"));
        Second(f);
        std::unique_ptr<SqliteDb> lock = HoldWriteLock();
        f->cmdScan_Click(0);
        ASSERT_TRUE(f->resultUnstored());
        // Every box the real one; the question answered by the key or the
        // close button, any other box by its first button.
        InstallWidgetMsgBox();
        QStringList seen;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible() || box->property("answered").toBool())
                return;
            box->setProperty("answered", true);
            seen << box->text().left(12);
            if (!box->button(QMessageBox::Retry))
                box->buttons().constFirst()->click();
            else if (esc)
                QTest::keyClick(box, Qt::Key_Escape);
            else
                box->close();
        });
        poll.start(20);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !seen.isEmpty() && !QApplication::activeModalWidget(); }));
        Deliver();
        InstallBoxRecorder();
        poll.stop();
        EXPECT_EQ(seen.size(), 1) << seen.join(QLatin1Char('/')).toStdString();
        EXPECT_TRUE(f->resultUnstored());
        EXPECT_EQ(YaRow(id).value(0), QStringLiteral("0"));
        EXPECT_TRUE(AjRows(id).isEmpty());
        // Stored at the next start, before it asks to run the item again.
        lock.reset();
        Boxes().answers = {vbRetry, vbNo};
        f->cmdScan_Click(1);
        EXPECT_FALSE(gbKeyScanning);
        EXPECT_FALSE(f->resultUnstored());
        EXPECT_EQ(AjRows(id), (QStringList{"1:|1", "2:|1", "3:|1"}));
    }
}

// The console closed while a vote runs (the Esc box answered 是) whose result
// the file refuses asks about the result once; 重试 that stores closes the
// console with no box left, Esc keeps the result and the console with it.
TEST_F(StopStore, AnEscBoxStopAsksOnceAndTheConsoleStaysWhileTheResultIsKept)
{
    struct Case {
        const char* name;
        std::deque<int> answers;
        bool freeFirst;
        bool closed;
    };
    const Case cases[] = {
        {"重试 once the file is free", {vbYes, vbRetry}, true, true},
        {"Esc", {vbYes, vbClosed}, false, false},
    };
    Hall(3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gAdoConn->execute("Delete From T_YA");
        gAdoConn->execute("Delete From T_AJ");
        items_ = 0;
        const int32_t id = Item(QStringLiteral("记名表决"), 0, VoteParText(), 0, 0, 1);
        gCurFlowIdx = 1;
        frmFlowScan* f = Console(false);
        Run(f, {"1,1", "1,1", "1,2"});
        std::unique_ptr<SqliteDb> lock = HoldWriteLock();
        AnswerFrom(c.answers);
        bool released = false;
        SetMsgBoxHandler([&, next = MsgBoxHandler(SetMsgBoxHandler({}))](const MsgBoxRequest& r) {
            if (c.freeFirst && (r.style & 7) == vbRetryCancel && !released) {
                released = true;
                lock.reset();
            }
            return next(r);
        });
        EXPECT_EQ(f->close(), c.closed);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Deliver();
        EXPECT_EQ(asked, (QStringList{"E", "Q"}));
        EXPECT_EQ(frmFlowScan::exists(), !c.closed);
        EXPECT_EQ(YaRow(id).value(0) != QStringLiteral("0"), c.closed);
        EXPECT_EQ(AjRows(id).size(), c.closed ? 3 : 0);
        if (!c.closed) {
            EXPECT_TRUE(f->resultUnstored());
            lock.reset();
            AnswerFrom({vbRetry});
            EXPECT_TRUE(f->close());
            EXPECT_EQ(asked, QStringList{"Q"});
            EXPECT_NE(YaRow(id).value(0), QStringLiteral("0"));
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        InstallBoxRecorder();
        if (frmFlowScan::exists())
            delete frmFlowScan::instance();
        Deliver();
    }
}

// While the question stands, the hall says what is true: the vote has ended
// and its result is not stored (on two screens also in the picture taken of
// the hall, which is taken before the question); once stored, it has ended.
TEST_F(StopStore, WhileTheQuestionStandsTheHallSaysTheVoteEndedUnstored)
{
    const QString unstored = QStringLiteral("表决结束（未存入会议文件）");
    Hall(3);
    for (const bool dual : {false, true}) {
        SCOPED_TRACE(dual ? "two screens" : "one screen");
        gSysPar.control = dual ? 1 : 0;
        gAdoConn->execute("Delete From T_YA");
        items_ = 0;
        const int32_t id = Item(QStringLiteral("议案"), 0, VoteParText(), 0);
        gCurFlowIdx = 1;
        frmFlowScan* f = Console(false);
        QStringList seen;
        gRunSendChairmanScreen = [&](int, bool) {
            // As the picture's capture does: the events waiting run first.
            QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            seen << QStringLiteral("picture ") + Tag(0);
        };
        Run(f, {"1,1", "1,1", "1,1"});
        std::unique_ptr<SqliteDb> lock = HoldWriteLock();
        seen.clear();
        AnswerFrom({});
        SetMsgBoxHandler([&, next = MsgBoxHandler(SetMsgBoxHandler({}))](const MsgBoxRequest& r) {
            if ((r.style & 7) == vbRetryCancel) {
                seen << QStringLiteral("question ") + Tag(0);
                lock.reset();
            }
            return next(r);
        });
        f->cmdScan_Click(0);
        Deliver();
        InstallBoxRecorder();
        ASSERT_FALSE(f->resultUnstored());
        ASSERT_GE(seen.size(), dual ? 2 : 1) << seen.join(QLatin1Char('/')).toStdString();
        if (dual) {
            EXPECT_EQ(seen[0], QStringLiteral("picture ") + unstored);
        }
        EXPECT_TRUE(seen.contains(QStringLiteral("question ") + unstored))
            << seen.join(QLatin1Char('/')).toStdString();
        EXPECT_EQ(Tag(0), QStringLiteral("表决结束"));
        EXPECT_EQ(YaRow(id).value(0), QStringLiteral("2"));
        gRunSendChairmanScreen = {};
        delete f;
        Deliver();
    }
    gSysPar.control = 0;
}

// What the boxes and the log say of the item a kept result was counted for:
// a first vote leaves it as before the vote; a re-vote's start cleared the
// result it had, so that it has none at all, also once the count is given up
// (取消, 是) or lost (the console closed where nobody can be asked).
TEST_F(StopStore, AKeptReVoteSaysTheEarlierResultWasClearedAndNoneIsLeft)
{
    const QString asBefore = QStringLiteral("会议文件中此议案仍是表决开始前的状态");
    const QString cleared =
        QStringLiteral("此议案原有的结果已在重新表决开始时清除，会议文件中此议案没有任何结果");
    const struct {
        const char* name;
        bool revote;
        bool givenUp;
    } cases[] = {
        {"a first vote given up", false, true},
        {"a re-vote given up", true, true},
        {"a first vote lost", false, false},
        {"a re-vote lost", true, false},
    };
    Hall(3);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int32_t id = OnlyNamedVote();
        frmFlowScan* f = Console(false);
        if (c.revote) {
            Run(f, {"1,1", "1,1", "1,2"});
            f->cmdScan_Click(0);
            ASSERT_EQ(YaRow(id).value(0), QStringLiteral("2"));
        }
        Run(f, {"1,1", "1,2", "1,2"});
        std::unique_ptr<SqliteDb> lock = HoldWriteLock();
        f->cmdScan_Click(0);
        ASSERT_TRUE(f->resultUnstored());
        const QString said = c.revote ? cleared : asBefore;
        const QString wrong = c.revote ? asBefore : cleared;
        const qsizetype logged = LogText().size();
        AnswerFrom(c.givenUp ? std::deque<int>{vbCancel, vbYes} : std::deque<int>{vbClosed});
        Deliver();
        InstallBoxRecorder();
        ASSERT_EQ(asked, c.givenUp ? (QStringList{"Q", "C"}) : QStringList{"Q"});
        for (const QString& q : questions) {
            EXPECT_TRUE(q.contains(said)) << q.toStdString();
            EXPECT_FALSE(q.contains(wrong)) << q.toStdString();
        }
        EXPECT_TRUE(questions[0].contains(said + QStringLiteral("；计出的结果和记名数据保留在本机")))
            << questions[0].toStdString();
        if (c.givenUp) {
            EXPECT_TRUE(questions[1].contains(QStringLiteral("放弃后不再存入；") + said +
                                              QStringLiteral("，计出的结果不能恢复")))
                << questions[1].toStdString();
            ASSERT_FALSE(Boxes().boxes.empty());
            EXPECT_EQ(Boxes().boxes.back().text,
                      QStringLiteral("本次表决的结果和记名数据已放弃，没有存入会议文件。") + said +
                          QStringLiteral("。"));
        } else {
            NoModalBoxes ending(NoModalBoxes::Log);
            delete f;
        }
        const QString log = LogText().mid(logged);
        const QString item = QStringLiteral("议程1-记名表决 (ya_id %1)").arg(id);
        const QString fate =
            c.givenUp ? item + QStringLiteral("的表决结果未能存入会议文件，已按操作员的选择放弃，")
                      : QStringLiteral("关闭综合控制：") + item + QStringLiteral("的表决结果未能存入会议文件，已丢失，");
        EXPECT_TRUE(log.contains(fate + said + QStringLiteral("。计出的结果（状态3，"))) << log.toStdString();
        EXPECT_TRUE(log.contains(QStringLiteral("记名数据3条（代表ry_id=按键）：1=|1；2=|2；3=|2")))
            << log.toStdString();
        EXPECT_FALSE(log.contains(wrong)) << log.toStdString();
        lock.reset();
        EXPECT_EQ(YaRow(id).value(0), QStringLiteral("0"));
        EXPECT_TRUE(AjRows(id).isEmpty());
        if (frmFlowScan::exists())
            delete frmFlowScan::instance();
        Deliver();
    }
}

// 重试 stores a kept result only into the item it was counted for, as its
// start left it: an item deleted, or changed as a question (secret now,
// another pass rate, another title) since the count, takes nothing; nor does
// one into which another program (a second program folder on the same
// meeting file) stored its own result or named answers, nor a meeting whose
// sign-ins another program changed since the start. Whether that happens
// while the question stands (and 重试 finds it, in the transaction that would
// store) or before the question comes again, the operator is told what
// happened instead of a reason the file no longer gives or an item "as
// before the vote"; the count can then only be given up, with everything it
// held in the log, and what the other program stored stays as it stored it.
// A change of the item's display alone does not stop it.
TEST_F(StopStore, RetryStoresOnlyIntoTheItemAsItWasCounted)
{
    const QString otherDate = QStringLiteral("2026-12-12 10:00:00");
    const struct {
        const char* name;
        std::vector<const char*> sql; // by another program; every ? is the item's id
        bool stores;
        QString said;
    } cases[] = {
        {"deleted", {"Delete From T_YA Where ya_id=?"}, false,
         QStringLiteral("此议案在表决之后已从会议文件中删除")},
        {"made secret with a 30 % pass rate", {"Update T_YA Set ya_rule=0, ya_par='%1' Where ya_id=?"}, false,
         QStringLiteral("此议案在表决之后已修改（改为不记名、参数），计出的结果不能存入修改后的议案")},
        {"another title", {"Update T_YA Set ya_name='另一议案' Where ya_id=?"}, false,
         QStringLiteral("此议案在表决之后已修改（标题），计出的结果不能存入修改后的议案")},
        {"another program's result and named answers",
         {"Update T_YA Set ya_state=1, ya_result='其他程序的结果', ya_date='%2' Where ya_id=?",
          "Insert Into T_AJ(ya_id, ry_id, aj_key) Values(?,1,'|2'),(?,2,'|2'),(?,3,'|2')"},
         false,
         QStringLiteral("此议案在表决开始之后已由其他程序存入结果（状态1，%1）和记名数据3条，计出的结果不能覆盖它们")
             .arg(otherDate)},
        {"another program's named answers alone",
         {"Insert Into T_AJ(ya_id, ry_id, aj_key) Values(?,2,'|3')"}, false,
         QStringLiteral("此议案在表决开始之后已由其他程序存入记名数据1条，计出的结果不能覆盖它们")},
        {"another program's sign-in", {"Update T_RY Set ry_signtime='%2' Where ry_id In(1,2)"}, false,
         QStringLiteral("会议文件中的签到数据在表决开始之后已由其他程序改变（开始时已签到0人，现在2人），"
                        "计出的结果不能存入")},
        {"its display and time limit changed",
         {"Update T_YA Set ya_showpar='1|2', ya_layoutpar='a|b', ya_time=90 Where ya_id=?"}, true, QString()},
    };
    Hall(3);
    for (const auto& c : cases) {
        for (const bool whileAsked : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (whileAsked ? ", while the question stands" : ", before it comes again"));
            gAdoConn->execute("Update T_RY Set ry_signtime=''");
            const int32_t id = OnlyNamedVote();
            frmFlowScan* f = Console(false);
            Run(f, {"1,1", "1,1", "1,2"});
            std::unique_ptr<SqliteDb> lock = HoldWriteLock();
            f->cmdScan_Click(0);
            AnswerFrom({vbClosed});
            Deliver();
            ASSERT_TRUE(f->resultUnstored());
            // The other program, which held the file, stores its own and lets it go.
            const auto otherProgram = [&] {
                for (const char* q : c.sql) {
                    const QString sql = QString::fromUtf8(q)
                                            .replace(QStringLiteral("%1"), VoteParText(1, "30"))
                                            .replace(QStringLiteral("%2"), otherDate);
                    EXPECT_GE(lock->execute(sql, QVariantList(sql.count(QLatin1Char('?')), id)), 1) << q;
                }
                EXPECT_TRUE(lock->commit());
                lock.reset();
            };
            if (!whileAsked)
                otherProgram();
            const qsizetype logged = LogText().size();
            QStringList before;
            QStringList answersBefore;
            AnswerFrom({});
            SetMsgBoxHandler([&, n = 0](const MsgBoxRequest& r) mutable {
                Boxes().boxes.push_back(r);
                const int set = r.style & 7;
                if (set != vbRetryCancel && set != vbYesNo)
                    return int(vbOK);
                questions << r.text;
                asked << (set == vbRetryCancel ? QStringLiteral("Q") : QStringLiteral("C"));
                if (n++ == 0 && whileAsked)
                    otherProgram();
                return int(set == vbRetryCancel ? vbRetry : vbNo);
            });
            Boxes().boxes.clear();
            f->ResolveUnstoredResult();
            before = YaRow(id);
            answersBefore = AjRows(id);
            if (c.stores) {
                InstallBoxRecorder();
                EXPECT_EQ(asked, QStringList{"Q"});
                EXPECT_FALSE(f->resultUnstored());
                EXPECT_EQ(YaRow(id).value(0), QStringLiteral("2"));
                EXPECT_EQ(AjRows(id), (QStringList{"1:|1", "2:|1", "3:|2"}));
                delete f;
                Deliver();
                continue;
            }
            // Told what happened: no reason the file no longer gives, no item "as before the vote".
            ASSERT_EQ(asked, whileAsked ? QStringList({"Q", "C"}) : QStringList{"C"});
            EXPECT_TRUE(questions.last().startsWith(QStringLiteral("本次表决的结果和记名数据无法存入会议文件：") +
                                                    c.said + QStringLiteral("。")))
                << questions.last().toStdString();
            for (const MsgBoxRequest& b :
                 std::vector<MsgBoxRequest>(Boxes().boxes.end() - 1, Boxes().boxes.end()))
                for (const char* stale : {"文件正被其他程序使用", "表决开始前的状态"})
                    EXPECT_FALSE(b.text.contains(QString::fromUtf8(stale))) << b.text.toStdString();
            const QString name = QStringLiteral("议程1-记名表决 (ya_id %1)").arg(id);
            EXPECT_TRUE(LogText().mid(logged).contains(name + QStringLiteral("保留的表决结果不能存入会议文件：") +
                                                       c.said))
                << LogText().mid(logged).toStdString();
            EXPECT_FALSE(LogText().mid(logged).contains(QStringLiteral("保留的表决结果已存入会议文件")))
                << LogText().mid(logged).toStdString();
            // 否 keeps it; nothing went into the item as it now is.
            EXPECT_TRUE(f->resultUnstored());

            // Asked again, it can only be given up: that box comes at once, and the log keeps the count.
            AnswerFrom({vbYes});
            f->ResolveUnstoredResult();
            InstallBoxRecorder();
            EXPECT_EQ(asked, QStringList{"C"});
            EXPECT_FALSE(f->resultUnstored());
            EXPECT_EQ(Boxes().boxes.back().text,
                      QStringLiteral("本次表决的结果和记名数据已放弃，没有存入会议文件。") + c.said +
                          QStringLiteral("。"));
            const QString log = LogText().mid(logged);
            EXPECT_TRUE(log.contains(name + QStringLiteral("的表决结果未能存入会议文件，已按操作员的选择放弃，") +
                                     c.said + QStringLiteral("。计出的结果（状态2，")))
                << log.toStdString();
            EXPECT_TRUE(log.contains(QStringLiteral("记名数据3条（代表ry_id=按键）：1=|1；2=|1；3=|2")))
                << log.toStdString();
            // What the other program stored is as it stored it.
            EXPECT_EQ(YaRow(id), before);
            EXPECT_EQ(AjRows(id), answersBefore);
            if (QString::fromLatin1(c.name).contains(QLatin1String("result"))) {
                EXPECT_EQ(before, (QStringList{"1", "其他程序的结果", otherDate}));
                EXPECT_EQ(answersBefore, (QStringList{"1:|2", "2:|2", "3:|2"}));
            }
            delete f;
            Deliver();
        }
    }
}

// The log names a kept item by its number, its title and its id, never by its
// place in the list alone: once another program has deleted an item and
// renumbered the agenda, the vote on 表决三, now second, is logged as
// 议程2-表决三 with its id, from the refused stop to the give-up.
TEST_F(StopStore, TheLogNamesAKeptItemByNumberTitleAndId)
{
    Hall(3);
    gAdoConn->execute("Delete From T_YA");
    items_ = 0;
    const int32_t first = Item(QStringLiteral("表决一"), 0, VoteParText(), 0, 0, 1);
    Item(QStringLiteral("表决二"), 0, VoteParText(), 0, 0, 1);
    const int32_t third = Item(QStringLiteral("表决三"), 0, VoteParText(), 0, 0, 1);
    // Another program deletes the first item and renumbers the rest.
    ASSERT_EQ(gAdoConn->execute("Delete From T_YA Where ya_id=?", {first}), 1);
    ASSERT_EQ(gAdoConn->execute("Update T_YA Set ya_no=ya_no-1"), 2);
    gCurFlowIdx = 2;
    frmFlowScan* f = Console(false);
    ASSERT_EQ(gtFVYA.ya_id, third);
    const qsizetype logged = LogText().size();
    Run(f, {"1,1", "1,1", "1,2"});
    std::unique_ptr<SqliteDb> lock = HoldWriteLock();
    f->cmdScan_Click(0);
    AnswerFrom({vbCancel, vbYes});
    Deliver();
    InstallBoxRecorder();
    ASSERT_FALSE(f->resultUnstored());
    const QString log = LogText().mid(logged);
    const QString name = QStringLiteral("议程2-表决三 (ya_id %1)").arg(third);
    EXPECT_TRUE(log.contains(name + QStringLiteral("的表决结果未能存入会议文件，保留在本机等待重试")))
        << log.toStdString();
    EXPECT_TRUE(log.contains(name + QStringLiteral("的表决结果未能存入会议文件，已按操作员的选择放弃")))
        << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("议程2的"))) << log.toStdString();
    lock.reset();
    delete f;
    Deliver();
}

// A stop the meeting file refuses (another program holds it; a disk that
// gives EIO or is full refuses it alike) puts all it keeps in the log at
// once, named answers and every sign-in time included, as an end that loses
// it would: killed while it is kept, the process leaves it there. Read right
// after the refusal, before any question or end.
TEST_F(StopStore, ARefusedStopLogsAllItKeepsAtOnce)
{
    Hall(3);
    LoadVoteMan();
    for (const bool signIn : {false, true}) {
        SCOPED_TRACE(signIn ? "sign-in" : "named vote");
        const int32_t id = OnlyNamedVote();
        frmFlowScan* f = Console(signIn);
        if (signIn) {
            f->cmdScan_Click(1);
            ASSERT_TRUE(gbKeyScanning);
            for (int k = 1; k <= 3; ++k)
                Press(k, QStringLiteral("1"));
        } else {
            Run(f, {"1,1", "1,1", "1,2"});
        }
        std::unique_ptr<SqliteDb> lock = HoldWriteLock();
        Boxes().clear();
        const qsizetype logged = LogText().size();
        {
            NoModalBoxes handler(NoModalBoxes::Notice);
            f->cmdScan_Click(0);
        }
        EXPECT_TRUE(signIn ? f->signInsUnstored() : f->resultUnstored());
        const QString log = LogText().mid(logged);
        if (signIn) {
            EXPECT_EQ(SignedInRows(), 0);
            QStringList times;
            for (int m = 1; m <= 3; ++m) {
                ASSERT_FALSE(gtVoteMan[size_t(m)].ry_signTime.isEmpty());
                times << QStringLiteral("%1=").arg(gtVoteMan[size_t(m)].ry_id) + gtVoteMan[size_t(m)].ry_signTime;
            }
            EXPECT_TRUE(log.contains(QStringLiteral("本次签到的结果未能存入会议文件，保留在本机等待重试，") +
                                     QStringLiteral("会议文件中的签到数据仍是停止前已存入的（如签到时逐次存入的刷卡）"
                                                    "。已签到3人（代表ry_id=签到时间）：") +
                                     times.join(QStringLiteral("；"))))
                << log.toStdString();
        } else {
            EXPECT_TRUE(AjRows(id).isEmpty());
            QStringList named;
            for (int m = 1; m <= 3; ++m)
                named << QStringLiteral("%1=|%2").arg(gtVoteMan[size_t(m)].ry_id).arg(m == 3 ? 2 : 1);
            EXPECT_TRUE(log.contains(QStringLiteral("议程1-记名表决 (ya_id %1)的表决结果未能存入会议文件，"
                                                    "保留在本机等待重试，")
                                         .arg(id)))
                << log.toStdString();
            EXPECT_TRUE(log.contains(QStringLiteral("；记名数据3条（代表ry_id=按键）：") +
                                     named.join(QStringLiteral("；"))))
                << log.toStdString();
        }
        // Given up, as the operator may: the file stays as it was.
        lock.reset();
        AnswerFrom({vbCancel, vbYes});
        if (signIn)
            f->SettleUnstoredSignIns();
        else
            f->SettleUnstoredResult(false);
        InstallBoxRecorder();
        EXPECT_FALSE(signIn ? f->signInsUnstored() : f->resultUnstored());
        delete f;
        Deliver();
    }
}

// On one screen as on two: sign-ins whose stop the file refused where
// nobody could be asked keep the console (its 返回 where nobody can be asked
// either does not close it); 返回 asks their question, and stored, the
// console goes.
TEST_F(StopStore, KeptSignInsKeepTheSingleScreenConsoleUntilAsked)
{
    Hall(3);
    frmFlowScan* f = Console(true);
    f->cmdScan_Click(1);
    ASSERT_TRUE(gbKeyScanning);
    for (int k = 1; k <= 2; ++k)
        Press(k, QStringLiteral("1"));
    std::unique_ptr<SqliteDb> lock = HoldWriteLock();
    Boxes().clear();
    {
        NoModalBoxes handler(NoModalBoxes::Notice);
        f->cmdScan_Click(0);
        EXPECT_FALSE(f->close());
    }
    EXPECT_TRUE(Boxes().boxes.empty()) << BoxTexts().join(QLatin1Char('/')).toStdString();
    EXPECT_TRUE(f->signInsUnstored());
    EXPECT_EQ(SignedInRows(), 0);
    // 返回 asks; the file free, 重试 stores them and the console goes.
    lock.reset();
    AnswerFrom({vbRetry});
    EXPECT_TRUE(f->close());
    InstallBoxRecorder();
    EXPECT_EQ(asked, QStringList{"Q"});
    EXPECT_TRUE(questions.value(0).startsWith(QStringLiteral("本次签到的结果未能存入会议文件")))
        << questions.value(0).toStdString();
    EXPECT_EQ(SignedInRows(), 2);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    Deliver();
    EXPECT_FALSE(frmFlowScan::exists());
}

// Kept sign-ins go in only over the sign-ins the refused stop found: when
// another program stored its own meanwhile (while the question stood), 重试
// stores nothing, and the operator is told so (at once after Esc, too); they
// can then only be given up, with every sign-in time in the log, and memory
// takes the other program's sign-ins from the file.
TEST_F(StopStore, KeptSignInsGoOnlyOverTheSignInsTheStopFound)
{
    const QString otherTime = QStringLiteral("2026-12-12 10:00:00");
    const struct {
        const char* name;
        int first;          // the answer to the first question, while the other program stores
        int pressed;        // keypads 1.. signed in here
        QList<int> other;   // the delegates (ry_id) the other program signs in
    } cases[] = {
        {"重试", vbRetry, 2, {3}},
        {"Esc", vbClosed, 1, {2, 3}},
    };
    Hall(3);
    LoadVoteMan();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString said =
            QStringLiteral("会议文件中的签到数据在本次签到停止之后已由其他程序改变（停止时已签到0人，现在%1人），"
                           "保留的签到结果不能覆盖它们")
                .arg(c.other.size());
        gAdoConn->execute("Update T_RY Set ry_signtime=''");
        LoadVoteMan();
        frmFlowScan* f = Console(true);
        f->cmdScan_Click(1);
        ASSERT_TRUE(gbKeyScanning);
        for (int k = 1; k <= c.pressed; ++k)
            Press(k, QStringLiteral("1"));
        std::unique_ptr<SqliteDb> lock = HoldWriteLock();
        const qsizetype logged = LogText().size();
        AnswerFrom({});
        SetMsgBoxHandler([&](const MsgBoxRequest& r) {
            Boxes().boxes.push_back(r);
            const int set = r.style & 7;
            if (set != vbRetryCancel && set != vbYesNo)
                return int(vbOK);
            questions << r.text;
            asked << (set == vbRetryCancel ? QStringLiteral("Q") : QStringLiteral("C"));
            if (asked.size() == 1) {
                // While it stands, the other program stores its own sign-ins and lets the file go.
                for (const int id : c.other)
                    EXPECT_EQ(lock->execute("Update T_RY Set ry_signtime=? Where ry_id=?", {otherTime, id}), 1);
                EXPECT_TRUE(lock->commit());
                lock.reset();
                return c.first;
            }
            // Asked to try again all the same: 取消. Asked to give them up: 否 first, then 是.
            if (set == vbRetryCancel)
                return int(vbCancel);
            return asked.count(QStringLiteral("C")) == 1 ? int(vbNo) : int(vbYes);
        });
        f->cmdScan_Click(0);
        Deliver();
        InstallBoxRecorder();
        EXPECT_EQ(asked, (QStringList{"Q", "C", "C"}));
        EXPECT_FALSE(f->signInsUnstored());
        EXPECT_TRUE(questions.value(1).startsWith(QStringLiteral("本次签到的结果无法存入会议文件：") + said +
                                                  QStringLiteral("。")))
            << questions.value(1).toStdString();
        // The other program's sign-ins, alone; memory takes them.
        QStringList others;
        for (const int id : c.other)
            others << QStringLiteral("%1|").arg(id) + otherTime;
        EXPECT_EQ(InFile("Select ry_id, ry_signtime From T_RY Where ry_signtime<>'' Order By ry_id"),
                  others.join(QLatin1Char('/')));
        EXPECT_EQ(gtVoteMan[3].ry_signTime, otherTime);
        EXPECT_TRUE(gtVoteMan[1].ry_signTime.isEmpty());
        const QString log = LogText().mid(logged);
        EXPECT_TRUE(log.contains(QStringLiteral("保留的签到结果不能存入会议文件：") + said)) << log.toStdString();
        EXPECT_TRUE(log.contains(QStringLiteral("本次签到的结果未能存入会议文件，已按操作员的选择放弃，") + said +
                                 QStringLiteral("。已签到%1人（代表ry_id=签到时间）：1=").arg(c.pressed)))
            << log.toStdString();
        EXPECT_FALSE(log.contains(QStringLiteral("保留的签到结果已存入会议文件"))) << log.toStdString();
        delete f;
        Deliver();
    }
}

// Every stored stop is in the meeting file itself soon after it, not only in
// the log beside it: a copy of the file alone holds the sign-in and the vote.
TEST_F(StopStore, AStoredStopIsInTheMeetingFileAlone)
{
    Hall(3);
    const int32_t id = Item(QStringLiteral("记名表决"), 0, VoteParText(), 0, 0, 1);
    frmFlowScan* f = Console(true);
    f->cmdScan_Click(1);
    ASSERT_TRUE(gbKeyScanning);
    for (int k = 1; k <= 3; ++k)
        Press(k, QStringLiteral("1"));
    f->cmdScan_Click(0);
    ASSERT_EQ(SignedInRows(), 3);
    const auto signIns = [this] { return InFileAlone("Select Count(*) From T_RY Where ry_signtime<>''"); };
    EXPECT_TRUE(QTest::qWaitFor([&] { return signIns() == QStringLiteral("3"); })) << signIns().toStdString();

    gCurFlowIdx = 1;
    f->ShowFlow(1, false);
    Run(f, {"1,1", "1,1", "1,2"});
    f->cmdScan_Click(0);
    ASSERT_EQ(YaRow(id).value(0), QStringLiteral("2"));
    const auto result = [&] {
        return InFileAlone(QStringLiteral("Select ya_state || '/' || (Select Count(*) From T_AJ Where "
                                          "ya_id=%1) From T_YA Where ya_id=%1")
                               .arg(id));
    };
    EXPECT_TRUE(QTest::qWaitFor([&] { return result() == QStringLiteral("2/3"); })) << result().toStdString();
}

// The question about a kept count says what each button it draws does (重试,
// 取消) and what Esc and the close button do, which keep the count: it names
// no button the box does not draw. For a vote's result as for a sign-in's.
TEST_F(StopStore, TheKeptCountsQuestionNamesOnlyItsButtonsAndEsc)
{
    Hall(3);
    Item(QStringLiteral("记名表决"), 0, VoteParText(), 0, 0, 1);
    const struct {
        const char* name;
        bool signIn;
    } cases[] = {{"a vote's result", false}, {"a sign-in's", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        frmFlowScan* f = Console(c.signIn);
        if (c.signIn) {
            f->cmdScan_Click(1);
            ASSERT_TRUE(gbKeyScanning);
            Press(1, QStringLiteral("1"));
        } else {
            gCurFlowIdx = 1;
            f->ShowFlow(1, false);
            Run(f, {"1,1", "1,2"});
        }
        std::unique_ptr<SqliteDb> lock = HoldWriteLock();
        QList<MsgBoxRequest> asked;
        // Esc first: kept, and asked again once the file is free; stored then.
        SetMsgBoxHandler([&](const MsgBoxRequest& r) {
            Boxes().boxes.push_back(r);
            if ((r.style & 7) != vbRetryCancel)
                return int(vbOK);
            asked << r;
            if (asked.size() > 1)
                return int(vbRetry);
            lock.reset();
            return int(vbClosed);
        });
        f->cmdScan_Click(0);
        Deliver();
        // Kept sign-ins are asked again at once; a kept result when asked for.
        if (f->resultUnstored())
            f->ResolveUnstoredResult(false);
        InstallBoxRecorder();
        EXPECT_FALSE(c.signIn ? f->signInsUnstored() : f->resultUnstored());
        ASSERT_EQ(asked.size(), 2);
        const MsgBoxRequest& q = asked[0];
        EXPECT_TRUE(q.style & vbCloseKeeps);
        // What each answer does, one line each, after the reason.
        const QStringList answers = q.text.split(QStringLiteral("\n\n")).last().split(QLatin1Char('\n'));
        ASSERT_EQ(answers.size(), 3) << q.text.toStdString();
        EXPECT_TRUE(answers[0].startsWith(QStringLiteral("重试："))) << answers[0].toStdString();
        EXPECT_TRUE(answers[1].startsWith(QStringLiteral("取消："))) << answers[1].toStdString();
        EXPECT_TRUE(answers[2].startsWith(QStringLiteral("按Esc或关闭此框"))) << answers[2].toStdString();
        delete f;
        Deliver();
    }
}

} // namespace vt::test
