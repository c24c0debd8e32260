// Keypad downloads through the program's real TCP base link to
// vantrelle-basesim running as its own process, as an operator runs them.
#include "FlashFixture.h"

#include "core/IniFile.h"
#include "core/mdlIniFile.h"
#include "links/BaseSimProcess.h"
#include "links/net/BaseLinkSettings.h"

namespace vt::test {
namespace {

// One parameter set: name becomes the test's name, model goes to gSysPar.keyboardtype and bySn
// sets gSysPar.seatshowkeytag to 1 or 0.
struct Setup {
    const char* name;
    int model; // keypad model 1 downloads the election file itself
    bool bySn; // seats know their keypads by SN
};

class FlashOverTcp : public FlashFixture, public ::testing::WithParamInterface<Setup> {
protected:
    // The base fixture runs first; the steps after it switch to TCP (ConnectType 1, loopback, the
    // child process's port written to VoteIni) before OpenConnect. Setup waits for gBaseState 1 so
    // every test starts with the link up.
    void SetUp() override
    {
        FlashFixture::SetUp();
        const QString keyFile = DefaultBaseKeyFile(gSysPath.AppPath);
        ASSERT_TRUE(
            base.start(keyFile, "flash-over-tcp-secret-0123456789", {"--keys", "300", "--step-ms", "0"}));
        gSysPar.ConnectType = 1;
        gSysPar.BaseIP = QStringLiteral("127.0.0.1");
        ASSERT_TRUE(IniFile::write(gSysPath.VoteIni, QStringLiteral("Connect"), QStringLiteral("BasePort"),
                                   QString::number(base.port())));
        gSysPar.keyboardtype = GetParam().model;
        gSysPar.seatshowkeytag = GetParam().bySn ? 1 : 0;
        // 15 x 20 gives 300 seats with keypads 1 to 300, the same count the simulator was started
        // with by --keys 300.
        Hall(15, 20);
        Table(ftElection, {QStringLiteral("张三"), QStringLiteral("李四"), QStringLiteral("王五")});
        ASSERT_TRUE(frmSDK::instance()->OpenConnect());
        ASSERT_TRUE(WaitUntil([] { return gBaseState == 1; }, BaseSimProcess::kLongWaitMs));
    }
    // Unlike RunEnds, this uses the long wait for the separate process and assumes the download
    // screen still exists.
    static bool RunEndsSlowly()
    {
        return WaitUntil([] { return !frmFlash::instance()->flashing(); }, BaseSimProcess::kLongWaitMs);
    }

    BaseSimProcess base;
};

TEST_P(FlashOverTcp, ThreeHundredKeypadsFiveOffThenTheFiveAfterSwitchingThemOn)
{
    // Seat of keypad k is row (k-1)/20+1, col (k-1)%20+1: 7 is (1,7), 64 is (4,4), 300 is (15,20).
    const QList<int> off{7, 64, 150, 233, 300};
    auto power = [&](const QByteArray& onOff) {
        for (int k : off)
            ASSERT_EQ(base.say(onOff + ' ' + QByteArray::number(k)), QStringLiteral("ok")) << k;
    };
    power("off");
    frmFlashProcess* dlg = OpenDialog();
    ASSERT_NE(dlg, nullptr);
    // The second dialog button starts the run; the base's own log line confirms 295 delivered
    // before the screen's state is checked.
    ClickDialog(2);
    ASSERT_TRUE(base.waitLine(QStringLiteral("download done ok 295 failed 0")).hasMatch());
    ASSERT_TRUE(RunEndsSlowly());
    EXPECT_EQ(Flashed(), 295);
    EXPECT_EQ(DialogText("labCntFlash1"), QStringLiteral("295/300"));
    EXPECT_EQ(RecordKey(), QStringLiteral("295/300"));
    EXPECT_TRUE(DialogText("labRecordMsg").endsWith(QStringLiteral("  下载个数295/300")));
    EXPECT_EQ(DialogText("labFlashResult"), QStringLiteral("还有键盘未下载成功,点击详细信息可进行单独下载."));
    for (int k : off) {
        const int row = (k - 1) / 20 + 1, col = (k - 1) % 20 + 1;
        EXPECT_NE(frmFlash::instance()->flashState(row, col), fsFlashed) << k;
    }
    // Keypad 1 at (1,1) took the download and is painted green; keypad 7 at (1,7) was off and
    // shows almost none.
    EXPECT_GT(SeatShare(1, 1, 0x00FF00), 0.3);
    EXPECT_LT(SeatShare(1, 7, 0x00FF00), 0.05);
    QFile keys(gSysPath.FlashRecordKey + QStringLiteral("Election.ini"));
    ASSERT_TRUE(keys.open(QIODevice::ReadOnly));
    // The keys file holds one CRLF-ended line per flashed keypad.
    EXPECT_EQ(keys.readAll().count("\r\n"), 295);

    power("on");
    // The base then reports only 5 downloads, so the second run sends only to keypads not yet
    // flashed, and the totals grow to 300.
    In<QPushButton>(dlg, QStringLiteral("cmdMenu3"))->click();
    ClickScreen(4);
    ASSERT_TRUE(base.waitLine(QStringLiteral("download done ok 5 failed 0")).hasMatch());
    ASSERT_TRUE(RunEndsSlowly());
    EXPECT_EQ(Flashed(), 300);
    EXPECT_EQ(DialogText("labCntFlash1"), QStringLiteral("300/300"));
    EXPECT_EQ(RecordKey(), QStringLiteral("300/300"));
    EXPECT_EQ(DialogText("labFlashResult"), QStringLiteral("下载完成"));
    // Neither run may raise a message box.
    EXPECT_TRUE(Boxes().boxes.empty());
}

INSTANTIATE_TEST_SUITE_P(Models, FlashOverTcp,
                         ::testing::Values(Setup{"ListByNumber", 2, false}, Setup{"ListBySn", 0, true},
                                           Setup{"ElectionFile", 1, false}),
                         [](const ::testing::TestParamInfo<Setup>& i) { return std::string(i.param.name); });

} // namespace
} // namespace vt::test
