// The one write of the seat map into T_ZX of the meeting database and of
// SysDB.mdb, and the SN rule that keeps the stored text parseable.
#include "DataFixture.h"
#include "data/mdlDbPrivate.h"
#include "data/mdlSeatMapStore.h"

namespace vt::test {
namespace {

// Fixture on top of an open meeting that also opens the system database and puts the marker
// "before" in gsSeatMapPar, so each test can tell whether a save replaced the in-memory map text;
// TearDown clears the marker so it does not reach later tests.
class SeatMapStore : public MeetingFixture {
protected:
    void SetUp() override
    {
        MeetingFixture::SetUp();
        // The checks read T_ZX of gAdoConnSys as well as of the meeting, so the system connection
        // must be open before any case runs.
        ASSERT_TRUE(OpenADOConnSys());
        gsSeatMapPar = QStringLiteral("before");
    }
    void TearDown() override
    {
        gsSeatMapPar.clear();
        MeetingFixture::TearDown();
    }
    // zx_par of every T_ZX row of a database, rowid order.
    static QStringList Rows(SqliteDb& db)
    {
        QStringList out;
        SqlStatement st = db.prepare("Select zx_par From T_ZX Order By rowid");
        while (st.next())
            out << st.text(0);
        return out;
    }
    // Makes every write of T_ZX in the database fail.
    static void Refuse(SqliteDb& db)
    {
        // Triggers on both Update and Insert make the write fail whether the save replaces an
        // existing row or adds one, as it must in the case of an empty meeting table.
        for (const char* when : {"Update", "Insert"})
            ASSERT_GE(db.execute(QStringLiteral("Create Trigger no_%1 Before %1 On T_ZX Begin "
                                                "Select Raise(Abort, 'refused'); End")
                                     .arg(QLatin1String(when))),
                      0);
    }
};

TEST_F(SeatMapStore, BothDatabasesTakeTheTextOrNeitherDoes)
{
    // Header "1,2,2" then two cells of eight comma fields, each ending in a comma; the same text
    // must come back from both databases on success.
    const QString map = QStringLiteral("1,2,2/0,0,0,0,1,1,1,0,/0,0,0,0,2,1,2,0,");
    struct Case {
        const char* name;
        bool meetingRefuses, systemRefuses, meetingEmpty;
    } cases[] = {
        {"both take it", false, false, false},
        {"a meeting without a row gets one", false, false, true},
        {"meeting write fails", true, false, false},
        {"system write fails", false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // TearDown then SetUp gives each case a fresh meeting and system connection, so one case's
        // rows and refusing triggers never carry into the next.
        TearDown();
        SetUp();
        // The shipped meeting template has no row.
        if (!c.meetingEmpty) {
            ASSERT_EQ(AdoConnExecute("Insert Into T_ZX(zx_par) Values('1,1,1/0,0,0,0,9,1,9,0,')"), 1);
        }
        // Snapshots are taken before the triggers go in, so a failed save can be checked against
        // the exact rows it started from.
        const QStringList meetBefore = Rows(*gAdoConn), sysBefore = Rows(*gAdoConnSys);
        if (c.meetingRefuses)
            Refuse(*gAdoConn);
        if (c.systemRefuses)
            Refuse(*gAdoConnSys);
        Boxes().clear();
        // The second argument is the title of the box shown on failure.
        const bool ok = SaveSeatMapToBothDbs(map, "frmMapEdit_SaveSeatMap");
        const bool fails = c.meetingRefuses || c.systemRefuses;
        EXPECT_EQ(ok, !fails);
        if (fails) {
            // All or nothing: when only the system write fails the meeting row is still the old
            // one, and the reverse, and the in-memory text keeps its marker.
            EXPECT_EQ(Rows(*gAdoConn), meetBefore);
            EXPECT_EQ(Rows(*gAdoConnSys), sysBefore);
            EXPECT_EQ(gsSeatMapPar, "before");
            ASSERT_EQ(Boxes().boxes.size(), 1u);
            EXPECT_EQ(Boxes().boxes[0].title, "frmMapEdit_SaveSeatMap");
        } else {
            // Exactly one meeting row holding the map, whether the old row was replaced or a new
            // one was inserted into an empty table.
            EXPECT_EQ(Rows(*gAdoConn), QStringList{map});
            EXPECT_EQ(Rows(*gAdoConnSys).value(0), map);
            EXPECT_EQ(gsSeatMapPar, map);
            EXPECT_TRUE(Boxes().boxes.empty());
        }
    }
}

TEST_F(SeatMapStore, WithoutAMeetingNothingIsWritten)
{
    const QStringList sysBefore = Rows(*gAdoConnSys);
    // With the meeting closed the save must fail before touching the system database and report
    // once.
    CloseADOConn(QStringLiteral("test"));
    EXPECT_FALSE(SaveSeatMapToBothDbs(QStringLiteral("1,1,1/0,0,0,0,1,1,1,0,"), "here"));
    EXPECT_EQ(Rows(*gAdoConnSys), sysBefore);
    EXPECT_EQ(gsSeatMapPar, "before");
    EXPECT_EQ(Boxes().boxes.size(), 1u);
}

// A system database that cannot be opened is said, with why, at every save
// of the map, however often it was said before; the meeting's map stays.
TEST_F(SeatMapStore, ASystemDatabaseThatCannotBeOpenedIsSaidAtEverySave)
{
    ASSERT_EQ(AdoConnExecute("Insert Into T_ZX(zx_par) Values('1,1,1/0,0,0,0,9,1,9,0,')"), 1);
    const QStringList meetBefore = Rows(*gAdoConn);
    // The system connection is closed and its file path replaced by a pipe, so reopening it fails
    // on every save.
    CloseADOConnSys();
    ASSERT_TRUE(MakePipe(gSysPath.SysDB));
    // Three attempts in a row each give a box, so the message is not held back once it has been
    // shown.
    for (int attempt = 1; attempt <= 3; ++attempt) {
        SCOPED_TRACE(attempt);
        Boxes().clear();

        EXPECT_FALSE(SaveSeatMapToBothDbs(QStringLiteral("1,1,1/0,0,0,0,1,1,1,0,"), "frmMapEdit_SaveSeatMap"));

        ASSERT_EQ(Boxes().boxes.size(), 1u);
        EXPECT_TRUE(Boxes().boxes[0].text.contains(gSysPath.SysDB + QStringLiteral("是一个管道（FIFO），不是普通文件")))
            << Boxes().boxes[0].text.toStdString();
        EXPECT_EQ(Rows(*gAdoConn), meetBefore);
        EXPECT_EQ(gsSeatMapPar, "before");
    }
}

// A key SN may not hold ',' or '/', the separators of the stored text; an empty SN and one with a
// space pass, and CheckKeySNStorable puts the given place first in its box, followed by the
// refused SN.
TEST(KeySNRule, SeparatorsOfTheStoredTextAreRefused)
{
    const struct {
        const char* sn;
        bool ok;
    } cases[] = {{"", true},       {"A1B2C3D4E5F6", true}, {"键盘 12", true},
                 {"AB,CD", false}, {"AB/CD", false},       {",", false}};
    for (const auto& c : cases)
        EXPECT_EQ(IsKeySNStorable(QString::fromUtf8(c.sn)), c.ok) << c.sn;
    Boxes().clear();
    EXPECT_FALSE(CheckKeySNStorable("1/2", "第3行"));
    ASSERT_EQ(Boxes().boxes.size(), 1u);
    EXPECT_TRUE(Boxes().boxes[0].text.startsWith("第3行"));
    EXPECT_TRUE(Boxes().boxes[0].text.contains("1/2"));
}

} // namespace
} // namespace vt::test
