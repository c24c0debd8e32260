// A store of sign-ins whose change memory takes together with its commit (a
// card read, 销报 of a seat, 全部签到, 全部销报), refused by the
// meeting file at that very commit, or cut into there by an end that stores
// it again: memory holds what the file holds, field by field, and no box
// says so while memory is ahead of the file.
#include "ExitAtCommit.h"
#include "LiveFixture.h"

#include "live/frmControl.h"
#include "live/frmScanWatch.h"

#include <QComboBox>

namespace vt::test
{
namespace
{

class SignInCommitTest : public LiveFixture
{
protected:
    void TearDown() override
    {
        NoExitAtCommit();
        if (gAdoConn && gAdoConn->isOpen()) {
            gAdoConn->execute("Drop Trigger If Exists temp.vt_refuse");
            gAdoConn->execute("Pragma foreign_keys=OFF");
        }
        frmScanWatch::Unload();
        frmControl::runModal = {};
        InstallBoxRecorder();
        LiveFixture::TearDown();
    }
    // Every commit that writes a delegate's row fails from now on, at the
    // COMMIT itself (a deferred key it leaves without its row), until
    // Accept(); a statement that is its own commit fails at its end.
    void RefuseAtCommit()
    {
        for (const char* sql :
             {"Pragma foreign_keys=ON", "Create Temp Table If Not Exists vt_row(id Integer Primary Key)",
              "Create Temp Table If Not Exists vt_ref(r Integer References vt_row(id) Deferrable Initially "
              "Deferred)",
              "Create Temp Trigger vt_refuse After Update On main.T_RY Begin Insert Into vt_ref Values(1); "
              "End"})
            ASSERT_GE(gAdoConn->execute(QString::fromLatin1(sql)), 0)
                << sql << gAdoConn->error().toStdString();
    }
    static void Accept() { gAdoConn->execute("Drop Trigger If Exists temp.vt_refuse"); }
    // Every field a sign-in changes in memory: each delegate's seat, key tag
    // and sign-in time, each keypad's state.
    static std::string Memory()
    {
        QStringList out;
        for (int i = 1; i <= giVoteManCount; ++i)
            out << QStringLiteral("%1:%2:%3:%4")
                       .arg(gtVoteMan[size_t(i)].ry_id)
                       .arg(gtVoteMan[size_t(i)].ry_seat)
                       .arg(gtVoteMan[size_t(i)].KeyTag, gtVoteMan[size_t(i)].ry_signTime);
        for (size_t k = 1; k < gtKey.size(); ++k)
            out << QStringLiteral("key%1:%2").arg(k).arg(gtKey[k].bytState);
        return out.join(QLatin1Char('/')).toStdString();
    }
    // Each delegate's seat and sign-in time, in memory and in the file.
    static std::string SeatsAndTimes(bool inFile)
    {
        QStringList out;
        if (inFile) {
            SqlStatement st =
                gAdoConn->prepare("Select ry_id, ry_seat, ry_signtime From T_RY Order By ry_id");
            while (st.next())
                out << QStringLiteral("%1:%2:%3").arg(st.text(0), st.text(1), st.text(2));
        } else {
            for (int i = 1; i <= giVoteManCount; ++i)
                out << QStringLiteral("%1:%2:%3")
                           .arg(gtVoteMan[size_t(i)].ry_id)
                           .arg(gtVoteMan[size_t(i)].ry_seat)
                           .arg(gtVoteMan[size_t(i)].ry_signTime);
        }
        return out.join(QLatin1Char('/')).toStdString();
    }
};

// A card sign-in of four delegates running, cards 1 and 2 read on seats 1
// and 2; then a card moving delegate 1 to seat 3 (its keypad leaves the
// sign-in), 销报 of seat 2, 全部签到 in the keypad monitor or 全部销报.
// The file refuses the store at its COMMIT; or an end cuts in before the
// COMMIT and stores it again, the file refusing that too, or taking it.
TEST_F(SignInCommitTest, MemoryHoldsWhatTheFileHoldsWhenACommitIsRefusedOrStoredAgain)
{
    enum class Moment { Refused, EndStoresAgainRefused, EndStoresAgain };
    struct Case {
        const char* name;
        std::function<bool()> act; // true when it says stored
        Moment moment;
    };
    const auto card = [] { return SetManSeatByIC(1, 3) != CardSeat::Refused; };
    const auto signOut = [] { return SaveSingInTime(2, false, 0); };
    const auto signAll = [] {
        frmControl::runModal = [](QWidget* d) { d->show(); };
        frmScanWatch* w = frmScanWatch::instance();
        w->ShowWatchScan(1, true, QStringLiteral("签到"));
        w->cboItem()->setCurrentIndex(1);
        w->cmdAutoSign_Click();
        return GetSignedCount() == 4;
    };
    const auto clearAll = [] { return CleanDBSign(); };
    const Case cases[] = {
        {"card, COMMIT refused", card, Moment::Refused},
        {"card, the end's store again refused", card, Moment::EndStoresAgainRefused},
        {"card, stored again by the end", card, Moment::EndStoresAgain},
        {"销报 of a seat, refused", signOut, Moment::Refused},
        {"全部签到, COMMIT refused", signAll, Moment::Refused},
        {"全部签到, the end's store again refused", signAll, Moment::EndStoresAgainRefused},
        {"全部签到, stored again by the end", signAll, Moment::EndStoresAgain},
        {"全部销报, refused", clearAll, Moment::Refused},
    };
    Hall(4);
    ASSERT_EQ(gAdoConn->execute("Update T_RY Set ry_seat=0"), 4);
    gtMeetInfo.hy_icvote = 1;
    LoadVoteMan();
    frmFlowScan* f = Console(true);
    f->cmdScan_Click(1);
    ASSERT_TRUE(gbKeyScanning);
    for (int k = 1; k <= 2; ++k)
        ASSERT_TRUE(sim.insertCard(k, QString::number(k)));
    Deliver();
    ASSERT_EQ(SignedInRows(), 2);
    const std::string memory = Memory(), file = SeatsAndTimes(true);
    ASSERT_EQ(SeatsAndTimes(false), file);
    const std::vector<VoteManType> men = gtVoteMan;
    const std::vector<KeyType> keys = gtKey;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(Memory(), memory);
        ASSERT_EQ(SeatsAndTimes(true), file);
        ASSERT_NO_FATAL_FAILURE(RefuseAtCommit());
        if (c.moment != Moment::Refused) {
            // The end's first steps, as an exit() made there runs them.
            ExitAtCommit(1, [accept = c.moment == Moment::EndStoresAgain] {
                ASSERT_TRUE(MeetDb().endOpenTransaction());
                if (accept)
                    Accept();
                const SqliteDb::CutStore cut = MeetDb().storeCutAgain();
                EXPECT_TRUE(cut.cut);
                EXPECT_EQ(cut.storedAgain, accept);
            });
        }
        // Memory as each box found it.
        std::vector<std::string> atBoxes;
        SetMsgBoxHandler([&](const MsgBoxRequest& r) {
            atBoxes.push_back(Memory());
            return r.style & vbYesNo ? vbYes : vbOK;
        });
        const bool stored = c.act();
        InstallBoxRecorder();
        NoExitAtCommit();
        Accept();
        Second(f);
        if (c.moment == Moment::EndStoresAgain) {
            EXPECT_TRUE(stored);
            EXPECT_NE(SeatsAndTimes(true), file);
            EXPECT_EQ(SeatsAndTimes(false), SeatsAndTimes(true));
        } else {
            EXPECT_FALSE(stored);
            EXPECT_EQ(Memory(), memory);
            EXPECT_EQ(SeatsAndTimes(true), file);
            if (c.moment == Moment::Refused)
                EXPECT_FALSE(atBoxes.empty()) << "the refusal is told";
            for (const std::string& m : atBoxes)
                EXPECT_EQ(m, memory) << "a box while memory was ahead of the file";
        }
        // Back as before for the next case: the file and memory as they were.
        if (c.moment == Moment::EndStoresAgain) {
            for (const QString& row : QString::fromStdString(file).split(QLatin1Char('/'))) {
                const QStringList f3 = row.split(QLatin1Char(':'));
                ASSERT_EQ(gAdoConn->execute("Update T_RY Set ry_seat=?, ry_signtime=? Where ry_id=?",
                                            {f3.value(1), row.section(QLatin1Char(':'), 2), f3.value(0)}),
                          1);
            }
            gtVoteMan = men;
            gtKey = keys;
        }
        frmScanWatch::Unload();
    }
}

} // namespace
} // namespace vt::test
