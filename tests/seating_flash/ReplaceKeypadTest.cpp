// Keypad replacement on a hall of ten seats: the refusals, the retagging of
// the seat map, the keypad table and the delegates, the map saved to both
// databases or to neither, the status monitor and the backup push.
#include "FlashFixture.h"

#include "core/widgets/ScreenRegistry.h"
#include "data/SqliteDb.h"
#include "data/mdlDb.h"
#include "data/mdlScanKey.h"
#include "data/mdlScanList.h"
#include "data/mdlSeatMapStore.h"
#include "data/mdlSysDB.h"
#include "seating/devices/frmReplaceKeypad.h"
#include "shell/KeypadReplaceLinks.h"

#include <QGuiApplication>
#include <QScreen>

namespace vt::test {
namespace {

class ReplaceKeypad : public FlashFixture {
protected:
    void SetUp() override
    {
        FlashFixture::SetUp();
        gsSeatMapPar.clear();
        gScanWatchForReplace.SetSeatKeyTag = [this](int16_t r, int16_t c, const QString& tag) {
            monitor.push_back(QStringLiteral("%1,%2:%3").arg(r).arg(c).arg(tag));
        };
    }
    void TearDown() override
    {
        if (frmReplaceKeypad::exists())
            frmReplaceKeypad::instance()->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        gScanWatchForReplace = {};
        gControlForReplace = {};
        gbControlOpen = false;
        UnregisterScreen(QStringLiteral("frmReplaceKeypad"));
        FlashFixture::TearDown();
    }
    // Ten seats in two rows; the keypad table of the current scan holds them all.
    void Hall10(int16_t showKeyTag)
    {
        gSysPar.seatshowkeytag = showKeyTag;
        Hall(2, 5);
        IniScanKey(0, 0);
        stored0 = LetSeatMap();
    }
    frmReplaceKeypad* Open()
    {
        EXPECT_TRUE(OpenScreen(QStringLiteral("frmReplaceKeypad"), nullptr));
        return frmReplaceKeypad::exists() ? frmReplaceKeypad::instance() : nullptr;
    }
    void Replace(const QString& oldKey, const QString& newKey)
    {
        frmReplaceKeypad* f = frmReplaceKeypad::instance();
        In<QLineEdit>(f, QStringLiteral("txtOldKey"))->setText(oldKey);
        In<QLineEdit>(f, QStringLiteral("txtNewKey"))->setText(newKey);
        In<QPushButton>(f, QStringLiteral("cmdReplaceKeypad"))->click();
    }
    static QString LastBox() { return Boxes().boxes.empty() ? QString() : Boxes().boxes.back().text; }

    std::vector<QString> monitor;
    QString stored0;
};

// The dialog opens over the screen that called it, as the other dialogs do, not at the
// corner of the monitor; a caller near the monitor's edge keeps it whole on the monitor.
TEST_F(ReplaceKeypad, OpensCentredOnItsCaller)
{
    Hall10(0);
    RegisterScreen(QStringLiteral("frmReplaceKeypad"),
                   [](QWidget* caller) { frmReplaceKeypad::ShowDialog(caller); });
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget caller;
    caller.setObjectName(QStringLiteral("caller"));
    for (const QRect& place : {QRect(area.left() + 200, area.top() + 150, 600, 400),
                               QRect(area.right() - 300, area.bottom() - 200, 600, 400)}) {
        caller.setGeometry(place);
        caller.show();
        ASSERT_TRUE(OpenScreen(QStringLiteral("frmReplaceKeypad"), &caller));
        frmReplaceKeypad* f = frmReplaceKeypad::instance();
        const QRect r = f->frameGeometry();
        QRect centred = r;
        centred.moveCenter(caller.frameGeometry().center());
        if (area.contains(centred)) {
            EXPECT_LE((r.center() - caller.frameGeometry().center()).manhattanLength(), 4);
        }
        // (a window frame the platform adds after placing may stick out by its width)
        EXPECT_TRUE(area.adjusted(-8, -8, 8, 8).contains(r))
            << r.x() << "," << r.y() << " " << r.width() << "x" << r.height() << " in " << area.width() << "x"
            << area.height();
        f->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Each refusal is a plain box titled "提示" with the focus on the box to
// correct. An empty box is refused before any lookup: by number it would
// otherwise name the keypad of a seat that has no SN.
TEST_F(ReplaceKeypad, RefusalsChangeNothing)
{
    const QStringList storedBefore = StoredSeatMaps();
    const struct {
        int16_t bySN;
        const char* oldKey;
        const char* newKey;
        const char* box;
        const char* focus;
    } cases[] = {
        {1, "3", "SN-X", "需要替换的键盘 3 没有被使用，不需替换！", "txtOldKey"},
        {0, "44", "12", "需要替换的键盘 44 没有被使用，不需替换！", "txtOldKey"},
        {0, "3", "003", "替换键盘不能相同！", "txtNewKey"},
        {0, "3", " 4", "键盘 4 已被占用,请重置！", "txtNewKey"},
        {1, "@SN3", "A,B", "新键盘的键盘SN“A,B”含有“,”或“/”，不能保存！", "txtNewKey"},
        {0, "", "", "请输入需要替换的键盘！", "txtOldKey"},
        {1, "", "", "请输入需要替换的键盘！", "txtOldKey"},
        {0, "  ", "12", "请输入需要替换的键盘！", "txtOldKey"},
        {0, "3", "", "请输入替换为的键盘ID！", "txtNewKey"},
        {0, "44", " ", "请输入替换为的键盘ID！", "txtNewKey"},
        {1, "@SN3", "", "请输入替换为的键盘SN！", "txtNewKey"},
    };
    for (const auto& c : cases) {
        Hall10(c.bySN);
        if (!c.bySN) {
            // Seat 1 has a keypad number but no SN.
            gtSeatMap(1, 1).sKeySN.clear();
            stored0 = LetSeatMap();
        }
        // The SN of seat 3 in the case texts.
        const QString oldKey =
            QString::fromUtf8(c.oldKey).replace(QStringLiteral("@SN3"), SimBaseStation::SnFor(3));
        Open();
        Boxes().clear();
        Replace(oldKey, QString::fromUtf8(c.newKey));
        ASSERT_EQ(Boxes().boxes.size(), 1u) << c.oldKey << " -> " << c.newKey;
        EXPECT_EQ(LastBox(), QString::fromUtf8(c.box)) << c.oldKey << " -> " << c.newKey;
        EXPECT_EQ(Boxes().boxes.back().title, QStringLiteral("提示")) << c.oldKey << " -> " << c.newKey;
        QWidget* focus = frmReplaceKeypad::instance()->focusWidget();
        EXPECT_EQ(focus ? focus->objectName() : QString(), QString::fromUtf8(c.focus)) << c.oldKey;
        EXPECT_EQ(LetSeatMap(), stored0) << c.oldKey;
        EXPECT_EQ(FindKeyIndex(GetSeatKeyTag(1, 3)), 3) << c.oldKey;
        EXPECT_EQ(FindKeyIndex(GetSeatKeyTag(1, 1)), 1) << c.oldKey;
        EXPECT_FALSE(frmReplaceKeypad::instance()->replaced());
        frmReplaceKeypad::instance()->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_TRUE(monitor.empty());
    EXPECT_EQ(StoredSeatMaps(), storedBefore);
}

TEST_F(ReplaceKeypad, SnTypedInNumberModeRetagsSeatKeypadTableDelegateAndBothDatabases)
{
    Hall10(0);
    Open();
    Replace(SimBaseStation::SnFor(3), QStringLiteral("12"));
    EXPECT_EQ(LastBox(), QStringLiteral("键盘 3 已被 键盘 12 替换成功!"));
    EXPECT_EQ(gtSeatMap(1, 3).iKeyNo, 12);
    EXPECT_EQ(gtKey[3].sKeyTag, QStringLiteral("12"));
    EXPECT_EQ(gtVoteMan[3].KeyTag, QStringLiteral("12"));
    EXPECT_EQ(StoredSeatMaps(), (QStringList{LetSeatMap(), LetSeatMap()}));
    EXPECT_EQ(gsSeatMapPar, LetSeatMap());
    // device maintenance sees the saved map as unchanged
    EXPECT_EQ(gsStoredSeatMap, LetSeatMap());
    EXPECT_EQ(&gsStoredSeatMap, &gsSeatMapPar);
    EXPECT_EQ(monitor, std::vector<QString>{QStringLiteral("1,3:12")});
    EXPECT_TRUE(frmReplaceKeypad::instance()->replaced());
}

TEST_F(ReplaceKeypad, PaddedNumberBecomesTheKeypadThatAnswers)
{
    Hall10(0);
    // Keypad 7 is on no seat and not in the table yet.
    gtSeatMap(2, 2).iKeyNo = 17;
    IniScanKey(0, 0);
    Open();
    Replace(QStringLiteral(" 2 "), QStringLiteral("007"));
    EXPECT_EQ(LastBox(), QStringLiteral("键盘 2 已被 键盘 7 替换成功!"));
    EXPECT_EQ(gtKey[2].sKeyTag, QStringLiteral("7"));
    gScanType = skVote;
    ReDimRecvKey(1);
    EXPECT_EQ(ApplyKeyPress(QStringLiteral("7"), QStringLiteral("1,1")), KeyPress::Applied);
    EXPECT_EQ(GetKeyState(2), 2);
    gScanType = 0;
}

TEST_F(ReplaceKeypad, BadNewNumberOrFailingDatabaseSavesNothingAnywhere)
{
    Hall10(0);
    ASSERT_TRUE(SaveSeatMapToBothDbs(stored0, QStringLiteral("test")));
    Open();
    Boxes().clear();
    Replace(QStringLiteral("3"), QStringLiteral("1x"));
    ASSERT_FALSE(Boxes().boxes.empty());
    EXPECT_EQ(Boxes().boxes.back().title, QStringLiteral("frmReplaceKeypad_SaveSeatMap"));
    EXPECT_EQ(LetSeatMap(), stored0);
    EXPECT_EQ(StoredSeatMaps(), (QStringList{stored0, stored0}));

    // The system database refuses the write: the meeting's is rolled back too.
    ASSERT_GE(gAdoConnSys->execute(QStringLiteral(
                  "Create Trigger refuse Before Update On T_ZX Begin Select Raise(Abort, 'refused'); End")),
              0);
    Boxes().clear();
    Replace(QStringLiteral("3"), QStringLiteral("15"));
    ASSERT_FALSE(Boxes().boxes.empty());
    EXPECT_EQ(Boxes().boxes.back().title, QStringLiteral("frmReplaceKeypad_SaveSeatMap"));
    EXPECT_EQ(gtSeatMap(1, 3).iKeyNo, 3);
    EXPECT_EQ(gtKey[3].sKeyTag, QStringLiteral("3"));
    EXPECT_EQ(gtVoteMan[3].KeyTag, QStringLiteral("3"));
    EXPECT_EQ(gsSeatMapPar, stored0);
    EXPECT_EQ(StoredSeatMaps(), (QStringList{stored0, stored0}));
    EXPECT_FALSE(frmReplaceKeypad::instance()->replaced());
    EXPECT_TRUE(monitor.empty());
}

TEST_F(ReplaceKeypad, ReplacementsOfOneOpeningGiveOneBackupPush)
{
    int pushes = 0;
    gControlForReplace.UpdateBackupMeetDB = [&] { ++pushes; };
    const struct {
        bool consoleOpen;
        int replacements;
        int pushes;
    } cases[] = {{true, 2, 1}, {true, 0, 0}, {false, 1, 0}};
    for (const auto& c : cases) {
        Hall10(1);
        gbControlOpen = c.consoleOpen;
        pushes = 0;
        Open();
        for (int i = 0; i < c.replacements; ++i)
            Replace(SimBaseStation::SnFor(i + 1), QStringLiteral("NEW-%1").arg(i));
        In<QPushButton>(frmReplaceKeypad::instance(), QStringLiteral("cmdCancel"))->click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(frmReplaceKeypad::exists());
        EXPECT_EQ(pushes, c.pushes) << c.consoleOpen << " " << c.replacements;
    }
    EXPECT_EQ(gtSeatMap(1, 1).sKeySN, QStringLiteral("NEW-0"));
}

// The dialog closed while its success box is still open (the box's own event
// loop delivers the close): the replacement is stored, so the close pushes it.
TEST_F(ReplaceKeypad, TheDialogClosedWhileItsSuccessBoxIsOpenStillPushes)
{
    int pushes = 0;
    gControlForReplace.UpdateBackupMeetDB = [&] { ++pushes; };
    gbControlOpen = true;
    Hall10(0);
    Open();
    bool closedUnderBox = false;
    const MsgBoxHandler recorder = SetMsgBoxHandler([&](const MsgBoxRequest& box) {
        if (box.text.endsWith(QStringLiteral("替换成功!")) && frmReplaceKeypad::exists()) {
            closedUnderBox = frmReplaceKeypad::instance()->close();
            // Pushed at the close, while the box is still open.
            EXPECT_EQ(pushes, 1);
        }
        return int(vbOK);
    });
    Replace(QStringLiteral("3"), QStringLiteral("12"));
    SetMsgBoxHandler(recorder);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(closedUnderBox);
    EXPECT_EQ(pushes, 1);
    EXPECT_EQ(gtSeatMap(1, 3).iKeyNo, 12);
    EXPECT_EQ(monitor, std::vector<QString>{QStringLiteral("1,3:12")});
}

} // namespace
} // namespace vt::test
