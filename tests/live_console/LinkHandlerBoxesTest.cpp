// Refusals raised while frames of the base station keep coming: no handler of
// a base event runs a loop of its own, and no handler keeps what it will put
// back across a box in which later frames are handled, so nothing that
// arrived meanwhile is undone.
#include "ConsoleFixture.h"

#include "core/NoticeBox.h"
#include "core/widgets/utlNumText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>

namespace vt::test {
namespace {

class LinkHandlerBoxes : public ConsoleFixture {
protected:
    void TearDown() override
    {
        InstallBoxRecorder();
        ConsoleFixture::TearDown();
    }
    // A box that runs a loop of its own: `inside` happens in it, once, as
    // frames handled while it stands would.
    void BoxesRunLoops(std::function<void()> inside)
    {
        SetNoticeHandler([this](const MsgBoxRequest& r, std::function<void()> closed) {
            notices << r.text;
            if (closed)
                closed();
        });
        SetMsgBoxHandler([this, inside](const MsgBoxRequest& r) {
            modalBoxes << r.text;
            if (!insideDone) {
                insideDone = true;
                inside();
            }
            return int(vbOK);
        });
    }
    static bool ReadCard(SimBaseStation& sim, int keypad, int card)
    {
        const bool ok = sim.insertCard(keypad, QString::number(card));
        Deliver();
        return ok;
    }
    QStringList notices, modalBoxes;
    bool insideDone = false;
};

} // namespace

// A card read refused while the log cannot be written raises a box inside the
// base station's event. It is a notice: the next read of that card, once the
// file is free, is handled after this one has put its keypad back, and counts.
TEST_F(LinkHandlerBoxes, ACardReadRefusedInsideItsEventUndoesNoLaterRead)
{
    frmControl* c = CardSignInRunning(4);
    ASSERT_TRUE(c);
    frmFlowScan* f = frmFlowScan::instance();
    const QString unwritable = QFileInfo(gSysPath.ErrLog).absolutePath() + QStringLiteral("/log-folder");
    ASSERT_TRUE(QDir().mkpath(unwritable));
    gSysPath.ErrLog = unwritable;
    std::unique_ptr<SqliteDb> lock = HoldWriteLock();
    const auto readAgain = [&] {
        lock.reset();
        EXPECT_TRUE(ReadCard(sim, 2, 2));
    };
    BoxesRunLoops(readAgain);
    ASSERT_TRUE(ReadCard(sim, 2, 2));
    if (!insideDone) {
        insideDone = true;
        readAgain();
    }
    InstallBoxRecorder();
    EXPECT_TRUE(modalBoxes.isEmpty()) << modalBoxes.join(QLatin1Char('/')).toStdString();
    EXPECT_TRUE(std::any_of(notices.begin(), notices.end(), [](const QString& t) {
        return t.startsWith(QStringLiteral("无法写入日志文件"));
    })) << notices.join(QLatin1Char('/')).toStdString();
    Second(f);
    EXPECT_EQ(SignedInRows(), 1);
    EXPECT_EQ(gtKey[size_t(FindKeyIndex(QStringLiteral("2")))].bytState, ksSigned);
    EXPECT_EQ(f->labRevKey()->text(), QStringLiteral("1/4"));
    EXPECT_EQ(SeatsAndTimesInMemory(), SeatsAndTimesInFile());
}

// 销报 of a seat that the file refuses puts the seat's keypad back before any
// box is shown: the delegate's card read at another seat while the box
// stands moves him there, and his old seat stays empty.
TEST_F(LinkHandlerBoxes, ARefusedCancelUndoesNoCardReadWhileItsBoxStands)
{
    frmControl* c = CardSignInRunning(3);
    ASSERT_TRUE(c);
    frmFlowScan* f = frmFlowScan::instance();
    ASSERT_TRUE(ReadCard(sim, 1, 1));
    ASSERT_TRUE(ReadCard(sim, 2, 2));
    Second(f);
    ASSERT_EQ(f->labRevKey()->text(), QStringLiteral("2/3"));
    gScanWatchForFlowScan.ShowWatchScan(1, true, QStringLiteral("签到"));
    ASSERT_TRUE(frmScanWatch::exists());
    frmScanWatch* w = frmScanWatch::instance();

    std::unique_ptr<SqliteDb> lock = HoldWriteLock();
    BoxesRunLoops([&] {
        lock.reset();
        EXPECT_TRUE(ReadCard(sim, 3, 2));
    });
    w->chkSetValue()->setChecked(true);
    w->chkSetValue_Click();
    w->untSeatNo()->setValue(2);
    w->cboItem()->setCurrentIndex(0);
    w->cmdSetValue_Click();
    InstallBoxRecorder();
    ASSERT_TRUE(insideDone);
    EXPECT_EQ(modalBoxes.value(modalBoxes.size() - 1),
              QStringLiteral("座位编号为2,销报未完成，签到数据没有改变。"));
    Second(f);
    EXPECT_EQ(gtVoteMan[2].ry_seat, 3);
    EXPECT_EQ(gtKey[size_t(FindKeyIndex(QStringLiteral("2")))].bytState, ksNone);
    EXPECT_EQ(gtKey[size_t(FindKeyIndex(QStringLiteral("3")))].bytState, ksSigned);
    EXPECT_EQ(f->labRevKey()->text(), QStringLiteral("2/3"));
    EXPECT_EQ(SeatsAndTimesInMemory(), SeatsAndTimesInFile());
}

// 补签 on 手动补签 asks first; a card read while the question stands that
// takes the seat's delegate elsewhere makes the answer stale: nothing is done
// for the seat, and the operator is told to choose again.
TEST_F(LinkHandlerBoxes, ManualSignActsOnlyForTheDelegateItAskedAbout)
{
    frmControl* c = CardSignInRunning(3);
    ASSERT_TRUE(c);
    frmFlowScan* f = frmFlowScan::instance();
    ASSERT_TRUE(ReadCard(sim, 2, 2));
    Second(f);
    // 销报 by the monitor's own rules leaves him on the seat without a sign-in.
    ASSERT_EQ(gAdoConn->execute("Update T_RY Set ry_signtime='' Where ry_ic=2"), 1);
    gtVoteMan[2].ry_signTime.clear();
    gtKey[size_t(FindKeyIndex(QStringLiteral("2")))].bytState = ksPressedUnsigned;
    ASSERT_EQ(gtVoteMan[2].ry_seat, 2);

    onModal = [](QWidget* d) {
        auto* dlg = static_cast<frmManualSign*>(d);
        dlg->untSeatNo()->setValue(2);
        dlg->cboItem()->setCurrentIndex(1);
        dlg->cmdOK_Click();
    };
    SetMsgBoxHandler([this](const MsgBoxRequest& r) {
        modalBoxes << r.text;
        if (!insideDone) {
            insideDone = true;
            EXPECT_TRUE(ReadCard(sim, 3, 2));
            return int(vbYes);
        }
        return int(vbOK);
    });
    c->menuManualSign_Click();
    onModal = {};
    InstallBoxRecorder();
    ASSERT_EQ(modalBoxes.size(), 2) << modalBoxes.join(QLatin1Char('/')).toStdString();
    EXPECT_EQ(modalBoxes[1],
              QStringLiteral("座位编号为2,键盘编号为2的代表在确认期间有变动，补签未进行，请重新选择。"));
    Second(f);
    EXPECT_EQ(gtVoteMan[2].ry_seat, 3);
    EXPECT_NE(gtKey[size_t(FindKeyIndex(QStringLiteral("2")))].bytState, ksSigned);
    EXPECT_EQ(SeatsAndTimesInMemory(), SeatsAndTimesInFile());
    EXPECT_EQ(f->labRevKey()->text(), QStringLiteral("1/3"));
}

} // namespace vt::test
