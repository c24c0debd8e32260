// A running sign-in on the operator console: card reads and the stop that the
// meeting file refuses count nothing and say so, and no other agenda item can
// become current until the sign-in stops, so its counters keep being drawn.
#include "ConsoleFixture.h"

#include "controls/SignSurface.h"
#include "core/widgets/utlNumText.h"
#include "data/mdlFlowPar.h"

#include <QComboBox>
#include <QTreeWidget>

namespace vt::test {
namespace {

class SignInWritesTest : public ConsoleFixture {
protected:
    void TearDown() override
    {
        InstallBoxRecorder();
        ConsoleFixture::TearDown();
    }
    // The console's strip, the operator console's count and the hall's present count.
    QStringList Counters(frmControl* c) const
    {
        return {frmFlowScan::instance()->labRevKey()->text(), Cell(c->mshSign(), 1, 1),
                frmSign::instance()->sign()->BoxPic(2)->tag()};
    }
    static QStringList Counted(int n, int of)
    {
        return {QStringLiteral("%1/%2").arg(n).arg(of), QString::number(n),
                QStringLiteral("实到人数:%1").arg(n)};
    }
    // The refused card reads as the console's strip shows them (its first two lines).
    static QString RefusedShown()
    {
        const QString text = frmFlowScan::instance()->findChild<QLabel*>(QStringLiteral("labSignMan"))->text();
        return text.startsWith(QStringLiteral("未存入")) ? text.section(QLatin1Char('\n'), 0, 1) : QString();
    }
    static QString RefusedTip()
    {
        return frmFlowScan::instance()->findChild<QLabel*>(QStringLiteral("labSignMan"))->toolTip();
    }
    // The operator console's sign-in started and these keypads pressed; null when it does not run.
    frmFlowScan* SignInPressed(frmControl* c, std::initializer_list<int> keys)
    {
        frmFlowScan* f = frmFlowScan::instance();
        c->optNetState_Click(nsSign);
        Boxes().answers = {vbYes};
        f->cmdScan_Click(1);
        if (!gbKeyScanning)
            return nullptr;
        for (const int k : keys)
            Press(k, QStringLiteral("1"));
        Second(f);
        return f;
    }
    static int HalfFormedRows()
    {
        SqlStatement st = gAdoConn->prepare("Select Count(*) From T_RY Where ry_signtime<>'' And ry_seat=0");
        return st.next() ? st.text(0).toInt() : -1;
    }
};

// Cards read while another program holds the file's write lock are not
// counted anywhere; the operator is told once in a notice, every refused read
// shows beside the counters, and a card read again once the file is free counts.
TEST_F(SignInWritesTest, CardReadsTheFileRefusesAreNotCountedAndToldOnce)
{
    gSysPar.BackupEnabled = true;
    frmControl* c = CardSignInRunning(4);
    ASSERT_TRUE(c);
    frmFlowScan* f = frmFlowScan::instance();
    f->ShowPress(QStringLiteral("1"), QStringLiteral("1,1"));
    Second(f);
    ASSERT_EQ(Counters(c), Counted(1, 4));

    std::unique_ptr<SqliteDb> lock = HoldWriteLock();
    Boxes().clear();
    QFile::remove(gSysPath.ErrLog);
    f->ShowPress(QStringLiteral("2"), QStringLiteral("1,2"));
    f->ShowPress(QStringLiteral("3"), QStringLiteral("1,3"));
    Second(f);
    EXPECT_EQ(Counters(c), Counted(1, 4));
    for (int k = 2; k <= 3; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(gtKey[size_t(FindKeyIndex(QString::number(k)))].bytState, ksNone);
        EXPECT_EQ(gtVoteMan[size_t(k)].ry_seat, 0);
        EXPECT_TRUE(gtVoteMan[size_t(k)].ry_signTime.isEmpty());
    }
    // One box for the sign-in, with the file's reason.
    const QStringList texts = BoxTexts();
    ASSERT_EQ(texts.size(), 1) << texts.join(QLatin1Char('/')).toStdString();
    EXPECT_TRUE(texts[0].startsWith(QStringLiteral("文件正被其他程序使用"))) << texts[0].toStdString();
    EXPECT_TRUE(texts[0].endsWith(
        QStringLiteral("\n\n座位2的IC卡（卡号2）签到未能存入会议文件，这次刷卡没有计入，签到数据没有改变。\n\n"
                       "排除上面所说的原因后，请该代表重新刷卡。本次签到中再有未能存入的刷卡，不再逐一提示："
                       "它们的次数和座位显示在签到计数左边，并记入日志。")))
        << texts[0].toStdString();
    EXPECT_TRUE(LogText().contains(QStringLiteral("座位3的IC卡3签到未能存入会议文件，没有计入")))
        << LogText().toStdString();
    EXPECT_EQ(RefusedShown(), QStringLiteral("未存入的刷卡2次\n座位2、3"));

    lock.reset();
    f->ShowPress(QStringLiteral("2"), QStringLiteral("1,2"));
    Second(f);
    EXPECT_EQ(Counters(c), Counted(2, 4));
    // Seat 2 is signed in now: only seat 3 must read its card again, also after the stop.
    EXPECT_EQ(RefusedShown(), QStringLiteral("未存入的刷卡2次\n座位3"));
    backup.clear();
    f->cmdScan_Click(0);
    EXPECT_EQ(StoredSignTimes().count(QString()), 2);
    EXPECT_EQ(HalfFormedRows(), 0);
    EXPECT_EQ(backup, QStringList{QStringLiteral("data 0")});
    EXPECT_EQ(RefusedShown(), QStringLiteral("未存入的刷卡2次\n座位3"));
    EXPECT_TRUE(RefusedTip().endsWith(QStringLiteral("需要重新刷卡：座位3"))) << RefusedTip().toStdString();
}

// The seats beside the count of refused card reads are those still not
// signed in: a seat leaves them once its card is read and stored, or once it
// is signed in by hand or by the status monitor, during the sign-in or after
// its stop; the count stays the number of reads the file refused.
TEST_F(SignInWritesTest, TheRefusedSeatsShownAreThoseStillNotSignedIn)
{
    frmControl* c = CardSignInRunning(6);
    ASSERT_TRUE(c);
    frmFlowScan* f = frmFlowScan::instance();
    // Seat 6 signed in and signed out again by hand: its delegate keeps the seat.
    f->ShowPress(QStringLiteral("6"), QStringLiteral("1,6"));
    Second(f);
    const auto byHand = [this](int seat, int action) {
        onModal = [seat, action](QWidget* d) {
            auto* dlg = static_cast<frmManualSign*>(d);
            dlg->untSeatNo()->setValue(seat);
            dlg->cboItem()->setCurrentIndex(action);
            dlg->cmdOK_Click();
        };
        Boxes().answers = {vbYes, vbOK};
        frmControl::instance()->menuManualSign_Click();
        onModal = {};
    };
    byHand(6, 0);
    Second(f);
    ASSERT_EQ(Counters(c), Counted(0, 6));

    {
        std::unique_ptr<SqliteDb> lock = HoldWriteLock();
        for (int k : {1, 2, 3, 4, 6, 1})
            f->ShowPress(QString::number(k), QStringLiteral("1,%1").arg(k));
    }
    Second(f);
    ASSERT_EQ(RefusedShown(), QStringLiteral("未存入的刷卡6次\n座位1、2、3、4等5个"));

    // Read again and stored; signed in by hand.
    f->ShowPress(QStringLiteral("1"), QStringLiteral("1,1"));
    byHand(6, 1);
    Second(f);
    EXPECT_EQ(Counters(c), Counted(2, 6));
    EXPECT_EQ(RefusedShown(), QStringLiteral("未存入的刷卡6次\n座位2、3、4"));
    EXPECT_TRUE(RefusedTip().endsWith(QStringLiteral("座位2、3、4"))) << RefusedTip().toStdString();

    // Corrected in the status monitor, with the delegate's card.
    gScanWatchForFlowScan.ShowWatchScan(1, true, QStringLiteral("签到"));
    ASSERT_TRUE(frmScanWatch::exists());
    frmScanWatch* w = frmScanWatch::instance();
    w->chkSetValue()->setChecked(true);
    w->chkSetValue_Click();
    w->untSeatNo()->setValue(2);
    w->cboItem()->setCurrentIndex(1);
    w->untValue()->setValue(2);
    Boxes().answers = {vbYes, vbOK};
    w->cmdSetValue_Click();
    Second(f);
    EXPECT_EQ(Counters(c), Counted(3, 6));
    EXPECT_EQ(RefusedShown(), QStringLiteral("未存入的刷卡6次\n座位3、4"));

    f->cmdScan_Click(0);
    EXPECT_EQ(SignedInRows(), 3);
    EXPECT_EQ(RefusedShown(), QStringLiteral("未存入的刷卡6次\n座位3、4"));
    // After the stop: seats 3 and 4 signed in by the status monitor.
    for (int seat : {3, 4}) {
        w->untSeatNo()->setValue(seat);
        w->untValue()->setValue(seat);
        Boxes().answers = {vbYes, vbOK};
        w->cmdSetValue_Click();
    }
    EXPECT_EQ(SignedInRows(), 5);
    const QString shown = f->findChild<QLabel*>(QStringLiteral("labSignMan"))->text();
    EXPECT_EQ(shown.section(QLatin1Char('\n'), 0, 0), QStringLiteral("未存入的刷卡6次"));
    EXPECT_FALSE(shown.contains(QStringLiteral("座位"))) << shown.toStdString();
    EXPECT_EQ(RefusedTip(), QStringLiteral("本次签到中未能存入会议文件的刷卡没有计入签到；这些座位现在都已签到。"));
}

// Cards read one after another while another program holds the file's write
// lock: every refused read is counted beside the counters with its seat (a
// seat read twice named once), the operator gets one notice, and no card read
// changes the wait the other writes take; once the lock has gone the next
// card is stored, and a new sign-in starts with nothing refused.
TEST_F(SignInWritesTest, ARunOfRefusedCardsIsCountedWithItsSeats)
{
    frmControl* c = CardSignInRunning(12);
    ASSERT_TRUE(c);
    frmFlowScan* f = frmFlowScan::instance();
    std::unique_ptr<SqliteDb> lock = HoldWriteLock();
    constexpr int kWaitMs = 100;
    ASSERT_GE(gAdoConn->execute(QStringLiteral("PRAGMA busy_timeout=%1").arg(kWaitMs)), 0);
    Boxes().clear();
    const auto waitInForce = [] {
        SqlStatement st = gAdoConn->prepare("PRAGMA busy_timeout");
        return st.next() ? st.text(0).toInt() : -1;
    };
    for (int k : {1, 2, 3, 4, 5, 6, 7, 8, 9, 3}) {
        f->ShowPress(QString::number(k), QStringLiteral("1,%1").arg(k));
        EXPECT_EQ(waitInForce(), kWaitMs) << "card " << k;
    }
    EXPECT_EQ(BoxTexts().size(), 1);
    EXPECT_EQ(f->refusedCardReads(), 10);
    EXPECT_EQ(RefusedShown(), QStringLiteral("未存入的刷卡10次\n座位1、2、3、4等9个"));
    EXPECT_TRUE(frmFlowScan::instance()->findChild<QLabel*>(QStringLiteral("labSignMan"))->toolTip().endsWith(
        QStringLiteral("座位1、2、3、4、5、6、7、8、9")));
    Second(f);
    EXPECT_EQ(Counters(c), Counted(0, 12));

    lock.reset();
    f->ShowPress(QStringLiteral("11"), QStringLiteral("1,11"));
    Second(f);
    EXPECT_EQ(Counters(c), Counted(1, 12));
    EXPECT_EQ(SignedInRows(), 1);
    EXPECT_EQ(waitInForce(), kWaitMs);
    // Still shown after the stop; a new sign-in starts without them.
    f->cmdScan_Click(0);
    EXPECT_EQ(f->refusedCardReads(), 10);
    Boxes().answers = {vbYes};
    f->cmdScan_Click(1);
    ASSERT_TRUE(gbKeyScanning);
    EXPECT_EQ(f->refusedCardReads(), 0);
    EXPECT_TRUE(RefusedShown().isEmpty()) << RefusedShown().toStdString();
}

// Card reads that keep coming while another program holds the file: a read
// waits for the lock (the full wait for the first of the run, briefly later
// on) only once the console has been back in its event loop and free for the
// brief wait since the last read that waited, so that it answers the
// operator in between however many reads come; the others are tried at once.
// Every read is still refused, counted and logged, and the first one after
// the lock stored.
TEST_F(SignInWritesTest, ARunOfRefusedCardReadsLeavesTheConsoleFreeBetweenWaits)
{
    frmControl* c = CardSignInRunning(30);
    ASSERT_TRUE(c);
    frmFlowScan* f = frmFlowScan::instance();
    std::unique_ptr<SqliteDb> lock = HoldWriteLock();
    constexpr int kFirstWaitMs = 800;
    constexpr int kBriefWaitMs = 500;
    ASSERT_GE(gAdoConn->execute(QStringLiteral("PRAGMA busy_timeout=%1").arg(kFirstWaitMs)), 0);
    QFile::remove(gSysPath.ErrLog);
    LockWaitMeter waited;
    ASSERT_TRUE(waited.ok());
    // Five reads at a time: whether the console was back in its event loop
    // first, and the time since the reads before.
    const struct {
        const char* name;
        bool eventLoop;
        int freeMs;
        int mostMs;
        bool waits;
    } turns[] = {
        {"the first reads of the run", false, 0, kFirstWaitMs, true},
        {"a turn sooner after the wait than it took", true, kBriefWaitMs / 2, 0, false},
        {"a turn once the console was free as long", true, kBriefWaitMs / 2, kBriefWaitMs, true},
        {"reads handed on later, with no turn of the event loop since", false, kBriefWaitMs, 0, false},
        {"the next turn", true, 0, kBriefWaitMs, true},
    };
    int card = 0;
    for (const auto& t : turns) {
        SCOPED_TRACE(t.name);
        if (t.eventLoop)
            QCoreApplication::processEvents();
        Clock::advance(t.freeMs);
        for (int k = 0; k < 5; ++k) {
            ++card;
            f->ShowPress(QString::number(card), QStringLiteral("1,%1").arg(card));
        }
        const int ms = waited.takeMs();
        EXPECT_LE(ms, t.mostMs);
        EXPECT_EQ(ms > 0, t.waits) << ms;
        EXPECT_EQ(f->refusedCardReads(), card);
    }
    for (int k = 1; k <= card; ++k)
        EXPECT_TRUE(LogText().contains(QStringLiteral("座位%1的IC卡%1签到未能存入会议文件，没有计入").arg(k))) << k;
    Second(f);
    EXPECT_EQ(RefusedShown(), QStringLiteral("未存入的刷卡25次\n座位1、2、3、4等25个"));
    EXPECT_EQ(Counters(c), Counted(0, 30));

    lock.reset();
    f->ShowPress(QStringLiteral("26"), QStringLiteral("1,26"));
    f->ShowPress(QStringLiteral("27"), QStringLiteral("1,27"));
    Second(f);
    EXPECT_EQ(Counters(c), Counted(2, 30));
    EXPECT_EQ(SignedInRows(), 2);
    EXPECT_EQ(f->refusedCardReads(), 25);
}

// A key-press sign-in whose stop the file refuses: the operator is asked,
// with the file's reason in the question itself (no box before it), and may
// try again; once the file is free it is stored and pushed. Esc, the close
// button or 否 to giving up ask again; given up (取消, then 是), memory, the
// keypads, the counts and the hall keep what the file holds. The backup has
// the kept sign-ins at once, before the question, and the file's once they
// are stored or given up. While asked, the hall says the sign-in ended, not stored.
TEST_F(SignInWritesTest, StopTheFileRefusesIsTriedAgainOrLeftAsTheFileHasIt)
{
    gSysPar.BackupEnabled = true;
    Hall(3);
    LoadVoteMan();
    frmControl* c = Open(1);
    ASSERT_TRUE(c);
    frmFlowScan* f = frmFlowScan::instance();
    const struct {
        const char* name;
        QList<int> answers; // to each question in turn; the file is freed before the last when stored
        bool stored;
        QStringList asked; // Q the 重试/取消 question, C the confirmation of giving up
    } cases[] = {
        {"given up", {vbRetry, vbCancel, vbYes}, false, {"Q", "Q", "C"}},
        {"tried again once the file is free", {vbRetry}, true, {"Q"}},
        {"Esc, 否 to giving up, then tried again",
         {vbClosed, vbCancel, vbNo, vbRetry},
         true,
         {"Q", "Q", "C", "Q"}},
    };
    const QString question =
        QStringLiteral("本次签到的结果未能存入会议文件，会议文件中的签到数据没有改变。\n\n"
                       "文件正被其他程序使用。请关闭正在使用它的程序后再试。\n\n"
                       "本次签到的结果已同时发往备份机。\n\n"
                       "重试：排除上面所说的原因后再存一次。\n"
                       "取消：不再存入，备份机上的这些签到也随之撤销；本机的签到数据恢复为会议文件中已存的签到数据"
                       "（放弃前再确认一次）。\n"
                       "按Esc或关闭此框不会放弃本次签到的结果，此框会再次出现。");
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        Boxes().clear();
        f->cmdScan_Click(1);
        ASSERT_TRUE(gbKeyScanning);
        Press(1, QStringLiteral("1"));
        Press(2, QStringLiteral("1"));
        Second(f);
        ASSERT_EQ(Counters(c), Counted(2, 3));

        std::unique_ptr<SqliteDb> lock = HoldWriteLock();
        QList<MsgBoxRequest> boxes;
        QStringList asked, hall;
        SetMsgBoxHandler([&](const MsgBoxRequest& r) {
            boxes << r;
            const int set = r.style & 7;
            if (set != vbRetryCancel && set != vbYesNo)
                return int(vbOK);
            asked << (set == vbRetryCancel ? QStringLiteral("Q") : QStringLiteral("C"));
            hall << frmSign::instance()->sign()->BoxPic(0)->tag();
            // The backup has them while they are asked about.
            EXPECT_EQ(backup, QStringList{QStringLiteral("kept 0")});
            if (set == vbRetryCancel) {
                EXPECT_TRUE(r.style & vbCloseKeeps);
            } else {
                EXPECT_TRUE(r.style & vbDefaultButton2);
            }
            const int n = int(asked.size()) - 1;
            if (k.stored && n == int(k.answers.size()) - 1)
                lock.reset();
            return k.answers.value(n, int(vbCancel));
        });
        backup.clear();
        f->cmdScan_Click(0);
        InstallBoxRecorder();
        EXPECT_FALSE(gbKeyScanning);
        EXPECT_EQ(asked, k.asked);
        for (const MsgBoxRequest& b : boxes) {
            EXPECT_EQ(b.title, QStringLiteral("提示")) << b.text.toStdString();
            if ((b.style & 7) == vbRetryCancel) {
                EXPECT_EQ(b.text, question);
            }
        }
        for (const QString& h : hall)
            EXPECT_EQ(h, QStringLiteral("签到结束（未存入会议文件）"));
        if (k.stored) {
            EXPECT_EQ(SignedInRows(), 2);
            EXPECT_EQ(Counters(c), Counted(2, 3));
            EXPECT_EQ(backup, (QStringList{QStringLiteral("kept 0"), QStringLiteral("forget 0"),
                                           QStringLiteral("data 0")}));
            EXPECT_EQ(frmSign::instance()->sign()->BoxPic(0)->tag(), QStringLiteral("签到结束"));
        } else {
            ASSERT_EQ(boxes.size(), 3);
            EXPECT_TRUE(boxes[2].text.startsWith(QStringLiteral("确定放弃本次签到的结果吗？")))
                << boxes[2].text.toStdString();
            EXPECT_EQ(SignedInRows(), 0);
            for (int m = 1; m <= 3; ++m)
                EXPECT_TRUE(gtVoteMan[size_t(m)].ry_signTime.isEmpty()) << m;
            // The keypads pressed, without a sign-in the file holds.
            EXPECT_EQ(gtKey[size_t(FindKeyIndex(QStringLiteral("1")))].bytState, ksPressedUnsigned);
            EXPECT_EQ(gtKey[size_t(FindKeyIndex(QStringLiteral("3")))].bytState, ksNone);
            EXPECT_EQ(Counters(c), Counted(0, 3));
            // The backup, which had them, takes what the file holds.
            EXPECT_EQ(backup, (QStringList{QStringLiteral("kept 0"), QStringLiteral("forget 0"),
                                           QStringLiteral("data 0")}));
            // The log keeps every sign-in time given up, so that a mistaken give-up can be entered again.
            const QString log = LogText();
            EXPECT_TRUE(log.contains(QStringLiteral(
                "本次签到的结果未能存入会议文件，已按操作员的选择放弃，会议文件中的签到数据仍是"
                "停止前已存入的（如签到时逐次存入的刷卡）。已签到2人（代表ry_id=签到时间）："
                "1=2026-12-12  09:")))
                << log.toStdString();
            EXPECT_TRUE(log.contains(QStringLiteral("；2=2026-12-12  09:"))) << log.toStdString();
        }
    }
}

// A sign-in's stop that the file refuses where nobody can be asked (a link's
// handler): its sign-ins are kept and the question waits, as a vote's does.
// It comes once the event loop is back, at the next start, at 返回 or when
// the operator console closes, and before 全部销报; while they are kept, no
// way out of the console where nobody can be asked closes it, and a console
// that goes all the same logs every sign-in time it held.
TEST_F(SignInWritesTest, ASignInStopNobodyCouldBeAskedAtIsAskedLater)
{
    gSysPar.BackupEnabled = true;
    Hall(3);
    LoadVoteMan();
    const struct {
        const char* name;
        std::function<void(frmControl*)> then;
        QStringList asked; // Q the 重试/取消 question, C a yes/no question
    } cases[] = {
        {"the event loop back", [](frmControl*) { Deliver(); }, {"Q"}},
        {"the next start", [](frmControl*) { frmFlowScan::instance()->cmdScan_Click(1); }, {"Q", "C"}},
        {"全部销报", [](frmControl* c) { c->menuAllSignOut_Click(); }, {"Q", "C"}},
        {"a second stop",
         [](frmControl*) {
             frmFlowScan::instance()->cmdScan_Click(0);
             Deliver();
         },
         {"Q"}},
        {"返回", [](frmControl*) { frmFlowScan::instance()->KeyDown(Qt::Key_Escape, 0); }, {"Q"}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        frmControl* c = frmControl::exists() ? frmControl::instance() : Open(1);
        ASSERT_TRUE(c);
        frmFlowScan* f = SignInPressed(c, {1, 2});
        ASSERT_TRUE(f);
        std::unique_ptr<SqliteDb> lock = HoldWriteLock();
        Boxes().clear();
        backup.clear();
        {
            NoModalBoxes handler(NoModalBoxes::Notice);
            f->cmdScan_Click(0);
            // Nor does any way out close the console meanwhile.
            c->close();
            f->KeyDown(Qt::Key_Escape, 0);
        }
        EXPECT_TRUE(BoxTexts().isEmpty()) << BoxTexts().join(QLatin1Char('/')).toStdString();
        EXPECT_TRUE(f->signInsUnstored());
        EXPECT_TRUE(frmControl::exists());
        EXPECT_TRUE(frmFlowScan::exists());
        EXPECT_EQ(frmSign::instance()->sign()->BoxPic(0)->tag(),
                  QStringLiteral("签到结束（未存入会议文件）"));
        // The backup has them at once; the file's go only once they are stored.
        EXPECT_EQ(backup, QStringList{QStringLiteral("kept 0")});

        QStringList asked;
        SetMsgBoxHandler([&](const MsgBoxRequest& r) {
            Boxes().boxes.push_back(r);
            const int set = r.style & 7;
            if (set != vbRetryCancel && set != vbYesNo)
                return int(vbOK);
            asked << (set == vbRetryCancel ? QStringLiteral("Q") : QStringLiteral("C"));
            lock.reset();
            return int(set == vbRetryCancel ? vbRetry : vbYes);
        });
        k.then(c);
        Deliver();
        InstallBoxRecorder();
        EXPECT_EQ(asked, k.asked);
        EXPECT_FALSE(frmFlowScan::exists() && frmFlowScan::instance()->signInsUnstored());
        // Stored, and then sent to the backup as a stop's sign-ins are.
        EXPECT_TRUE(backup.contains(QStringLiteral("data 0"))) << backup.join(QLatin1Char(' ')).toStdString();
        if (std::string(k.name) == "the next start") {
            EXPECT_TRUE(gbKeyScanning);
            frmFlowScan::instance()->cmdScan_Click(0);
        } else if (std::string(k.name) == "全部销报") {
            EXPECT_EQ(SignedInRows(), 0);
        } else if (std::string(k.name) == "返回") {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            EXPECT_FALSE(frmControl::exists());
            EXPECT_EQ(SignedInRows(), 2);
        } else {
            EXPECT_EQ(SignedInRows(), 2);
            EXPECT_EQ(frmSign::instance()->sign()->BoxPic(0)->tag(), QStringLiteral("签到结束"));
        }
    }

    // A console that goes all the same, where nobody can be asked, logs every sign-in time it held.
    frmControl* c = Open(1);
    ASSERT_TRUE(c);
    frmFlowScan* f = SignInPressed(c, {3});
    ASSERT_TRUE(f);
    std::unique_ptr<SqliteDb> lock = HoldWriteLock();
    {
        NoModalBoxes handler(NoModalBoxes::Log);
        f->cmdScan_Click(0);
        delete c;
    }
    EXPECT_FALSE(frmFlowScan::exists());
    const QString log = LogText();
    EXPECT_TRUE(
        log.contains(QStringLiteral("关闭综合控制：本次签到的结果未能存入会议文件，已丢失，会议文件中的签到"
                                    "数据仍是停止前已存入的（如签到时逐次存入的刷卡）。已签到1人（代表"
                                    "ry_id=签到时间）：3=")))
        << log.toStdString();
    lock.reset();
    EXPECT_EQ(SignedInRows(), 0);
}

// While a sign-in runs, no path makes another agenda item current: the
// operator console's list, the agenda editor closing, the agenda list left
// open from before, the live console's next item and its own entries, and
// the vote display. Each is tried in a sign-in of its own: the press after it
// is drawn within a second, and the stop stores the sign-in, not a vote.
TEST_F(SignInWritesTest, NoOtherItemBecomesCurrentWhileASignInRuns)
{
    Hall(3);
    const int32_t first = Item(QStringLiteral("议案一"), 0, VoteParText());
    const int32_t second = Item(QStringLiteral("议案二"), 0, VoteParText());
    LoadVoteMan();
    frmControl* c = Open(2);
    ASSERT_TRUE(c);
    frmFlowScan* f = frmFlowScan::instance();
    ASSERT_EQ(gCurFlowIdx, 1);
    auto chooseInList = [] {
        if (!frmFlowItem::exists())
            return;
        frmFlowItem* list = frmFlowItem::instance();
        list->lvRecord()->topLevelItem(1)->setSelected(true);
        list->ChooseFlowItem();
    };
    const struct {
        const char* name;
        std::function<void()> tryIt;
    } paths[] = {
        {"clicked in the operator console's list", [c] { c->lvYA_Click(2); }},
        {"the agenda editor closing", [] { gControlForAgenda.LoadYA(2, true); }},
        {"chosen in the agenda list", chooseInList},
        {"the live console's next item",
         [f] {
             f->KeyDown(Qt::Key_F12, 0);
             if (gFlowScanDisplay.cmdMenu_Click)
                 gFlowScanDisplay.cmdMenu_Click(1);
         }},
        {"made current on the live console", [f] { f->PreviewFlow(2, false); }},
        {"the live console's agenda entry", [f] { f->ShowFlow(2, true); }},
        {"the vote display chosen",
         [c] {
             c->optNetState_Click(nsVote);
             c->optNetState_Click(nsSign);
         }},
        {"shown by the operator console",
         [c] {
             c->ShowFlow(2, true);
             c->ShowFlow(2, false);
         }},
    };
    for (const auto& p : paths) {
        SCOPED_TRACE(p.name);
        // The agenda list opened while the agenda was idle stays open into the sign-in.
        c->optNetState_Click(nsVote);
        c->lvYA_Click(1);
        frmFlowItem::ShowForm();
        c->optNetState_Click(nsSign);
        Boxes().clear();
        Boxes().answers = {vbYes};
        f->cmdScan_Click(1);
        ASSERT_TRUE(gbKeyScanning);
        ASSERT_TRUE(Press(1, QStringLiteral("1")));
        p.tryIt();
        EXPECT_EQ(gCurFlowIdx, 1);
        EXPECT_EQ(gtFVYA.ya_style, 99);
        EXPECT_EQ(gScanType, skSignIn);
        EXPECT_TRUE(f->IsSignInScan());
        ASSERT_TRUE(Press(2, QStringLiteral("1")));
        Second(f);
        EXPECT_EQ(Counters(c), Counted(2, 3));
        f->cmdScan_Click(0);
        EXPECT_FALSE(gbKeyScanning);
        EXPECT_EQ(SignedInRows(), 2);
        for (int32_t id : {first, second})
            EXPECT_EQ(YaRow(id), (QStringList{QStringLiteral("0"), QString(), QString()})) << id;
    }
    // The agenda list says why it made nothing current.
    c->optNetState_Click(nsSign);
    Boxes().answers = {vbYes};
    f->cmdScan_Click(1);
    ASSERT_TRUE(gbKeyScanning);
    ASSERT_TRUE(frmFlowItem::exists());
    Boxes().clear();
    chooseInList();
    EXPECT_EQ(BoxTexts(), QStringList{QStringLiteral("正在签到，停止后才能选择其他议案。")});
    EXPECT_TRUE(frmFlowItem::exists());
    f->cmdScan_Click(0);
}

// Whatever makes another item current while a sign-in runs (here the item
// read straight into the current item), the tick keeps drawing the sign-in's
// counters and the stop ends the sign-in, storing no vote.
TEST_F(SignInWritesTest, TheTickFollowsTheRunningSignInWhateverItemIsCurrent)
{
    Hall(3);
    const int32_t id = Item(QStringLiteral("议案一"), 0, VoteParText());
    LoadVoteMan();
    frmControl* c = Open(1);
    ASSERT_TRUE(c);
    frmFlowScan* f = frmFlowScan::instance();
    f->cmdScan_Click(1);
    ASSERT_TRUE(gbKeyScanning);
    ASSERT_TRUE(GetgtFVYA(id));
    ASSERT_EQ(gtFVYA.ya_style, 0);
    Press(1, QStringLiteral("1"));
    Press(2, QStringLiteral("1"));
    Second(f);
    EXPECT_EQ(Counters(c), Counted(2, 3));
    f->cmdScan_Click(0);
    EXPECT_FALSE(gbKeyScanning);
    EXPECT_FALSE(f->running());
    EXPECT_EQ(SignedInRows(), 2);
    EXPECT_EQ(YaRow(id), (QStringList{QStringLiteral("0"), QString(), QString()}));
}

} // namespace
} // namespace vt::test
