/*
 * Tests the system-database layer against a fresh TempApp built for each test, with the recorded
 * message boxes cleared before and after it. Each test drives the shared globals (gtFVMB, gtAllMB,
 * glCntRecordSys, gAdoRstSys) through OpenAdoRstSys/CloseAdoRstSys pairs, AdoConnExecuteSys and
 * the template helpers. It then checks both the rows in the database and the boxes left in
 * Boxes(). The cases cover reporting a missing database, the operator level and state texts,
 * stored password hashes, template lookup, fallback and saving, and the shipped templates and seat
 * map.
 */
#include "DataFixture.h"
#include "core/Password.h"
#include "core/mdlGeneralSub.h"
#include "core/mdlString.h"

#include <QDirIterator>
#include <QFile>
#include <QSet>

namespace vt::test
{
namespace
{

class SysDb : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Boxes are cleared before the app is built so that each test counts only the boxes raised
        // by its own calls.
        Boxes().clear();
        app_ = std::make_unique<TempApp>();
        // gtAllMB starts with one entry at index 0; the template tests read loaded templates from
        // index 1 upward and expect AllMBCount to leave that slot out.
        gtAllMB = {MBType{}};
        gtFVMB = MBType{};
    }
    void TearDown() override
    {
        // The system connection is closed while the TempApp still exists, ahead of its reset, so
        // no open connection outlives the app.
        CloseADOConnSys();
        app_.reset();
        Boxes().clear();
    }
    std::unique_ptr<TempApp> app_;
};

// Split returns the list that SplitEsc fills, so the shipped-template checks can split escaped
// texts inline.
QStringList Split(const QString& text, QChar delim)
{
    QStringList out;
    SplitEsc(out, text, delim);
    return out;
}

// Every query opens the system database again while it cannot be opened.
// The start-up's repeated reads say a missing file once while it stays
// missing, and again once it has been there and gone; a query of the
// operator's own action says it every time.
TEST_F(SysDb, MissingSystemDatabaseIsSaidOnceByTheStartUpAndByEveryAction)
{
    // The file is renamed aside rather than deleted so that the later part of the test can put it
    // back.
    const QString kept = gSysPath.SysDB + QStringLiteral(".kept");
    ASSERT_TRUE(QFile::rename(gSysPath.SysDB, kept));
    const QString missing = QStringLiteral("系统数据库") + gSysPath.SysDB + QStringLiteral("不存在或已被删除\n");
    {
        // Inside the start-up scope, seven failing calls (three reads, three writes returning -1,
        // and one template lookup) must raise a single box once the scope closes.
        SysDbStartUpReads startUp;
        for (int i = 0; i < 3; ++i) {
            EXPECT_FALSE(OpenAdoRstSys("Select * From T_YF"));
            EXPECT_EQ(AdoConnExecuteSys("Delete From T_YF"), -1);
        }
        EXPECT_FALSE(GetFVMB(0, 0));
    }
    ASSERT_EQ(Boxes().boxes.size(), 1u);
    EXPECT_EQ(Boxes().boxes[0].title, QStringLiteral("打开连接"));
    EXPECT_EQ(Boxes().boxes[0].text, missing);

    // Outside the start-up scope nothing is held back: each of the three failing calls raises its
    // own identical box.
    Boxes().clear();
    EXPECT_FALSE(OpenAdoRstSys("Select * From T_YF"));
    EXPECT_EQ(AdoConnExecuteSys("Delete From T_YF"), -1);
    EXPECT_FALSE(GetFVMB(0, 0));
    ASSERT_EQ(Boxes().boxes.size(), 3u);
    for (const auto& b : Boxes().boxes) {
        EXPECT_EQ(b.title, QStringLiteral("打开连接"));
        EXPECT_EQ(b.text, missing);
    }

    // Back, opened, and gone again: said again, once.
    ASSERT_TRUE(QFile::rename(kept, gSysPath.SysDB));
    // A successful open after the file is restored is what lets the next start-up report the
    // file's absence once more.
    EXPECT_TRUE(OpenAdoRstSys("Select * From T_YF"));
    CloseAdoRstSys();
    // The connection is closed so that the next query must open the file again and find it gone.
    CloseADOConnSys();
    ASSERT_TRUE(QFile::remove(gSysPath.SysDB));
    Boxes().clear();
    {
        SysDbStartUpReads startUp;
        EXPECT_FALSE(GetFVMB(0, 0));
        EXPECT_FALSE(OpenAdoRstSys("Select * From T_YF"));
    }
    // The second start-up scope again yields exactly one box, although the file was already
    // reported missing earlier in this test.
    ASSERT_EQ(Boxes().boxes.size(), 1u);
    EXPECT_EQ(Boxes().boxes[0].text, missing);
}

TEST_F(SysDb, OperatorLevelAndStateTexts)
{
    // Levels 1 to 3 must round-trip between number and name; any other number gives an empty name,
    // and an unknown name gives level 0.
    const struct {
        int level;
        const char* text;
    } levels[] = {{1, "普通操作员"}, {2, "高级操作员"}, {3, "系统管理员"}};
    for (const auto& l : levels) {
        EXPECT_EQ(GetOperatorLevelName(l.level), QString::fromUtf8(l.text));
        EXPECT_EQ(GetOperatorLevel(QString::fromUtf8(l.text)), l.level);
    }
    EXPECT_EQ(GetOperatorLevelName(0), "");
    EXPECT_EQ(GetOperatorLevelName(4), "");
    EXPECT_EQ(GetOperatorLevel(QStringLiteral("管理员")), 0);
    // Only state 1 reads as stopped; 0 and 2 both map to the same enabled text, so any value other
    // than 1 counts as enabled.
    EXPECT_EQ(GetOperatorStateName(1), QStringLiteral("停用"));
    EXPECT_EQ(GetOperatorStateName(0), QStringLiteral("已启用"));
    EXPECT_EQ(GetOperatorStateName(2), QStringLiteral("已启用"));
    EXPECT_TRUE(IsOperatorStopped(QStringLiteral("停用")));
    EXPECT_FALSE(IsOperatorStopped(QStringLiteral("已启用")));

    // IniFieldSysMaxLen fills the length limits as strings, 50 for a name and 128 for a password
    // field.
    IniFieldSysMaxLen();
    EXPECT_EQ(gsYfNameMaxLen, "50");
    EXPECT_EQ(gsYfPwdMaxLen, "128");
}

// The logged-in operator is state below the screens: no screen opens the
// login screen's header to read it.
TEST_F(SysDb, LoggedInOperatorIsReadWithoutTheLoginScreen)
{
    // The globals are set and then cleared, so later tests see no logged-in operator.
    gOperatorName = QStringLiteral("张三");
    gOperatorLevel = 2;
    EXPECT_EQ(gOperatorLevel, 2);
    gOperatorName.clear();
    gOperatorLevel = 0;

    QStringList readers;
    // Walks every .cpp and .h file under the source tree named by the VT_SOURCE_DIR definition,
    // including subdirectories.
    QDirIterator it(QStringLiteral(VT_SOURCE_DIR "/src"), {"*.cpp", "*.h"}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // Only the login form itself and ShellStart.cpp may include the login header; every other
        // includer is collected as a failure.
        if (path.contains(QStringLiteral("/shell/frmLogin.")) ||
            path.endsWith(QStringLiteral("/ShellStart.cpp")))
            continue;
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
        if (f.readAll().contains("#include \"shell/frmLogin.h\""))
            readers << path;
    }
    // On failure the message lists the paths of all offending files.
    EXPECT_TRUE(readers.isEmpty()) << readers.join(' ').toStdString();
}

// Operators ship empty; a stored account holds the hash, never the password,
// and names compare without case as the login query expects.
TEST_F(SysDb, OperatorRowsHoldHashes)
{
    // The shipped operator table has no rows, so the insert below is the only account.
    ASSERT_TRUE(OpenAdoRstSys("Select * From T_YF"));
    EXPECT_EQ(glCntRecordSys, 0);
    CloseAdoRstSys();

    // The quote, the non-ASCII text and the backslash check that values pass through as bound
    // parameters, not as SQL text.
    const QString pwd = QStringLiteral("It's 秘密\\1");
    ASSERT_EQ(AdoConnExecuteSys("Insert Into T_YF(yf_name, yf_pwd, yf_level, yf_forbid) Values(?,?,?,?)",
                                {QStringLiteral("O'Neil 张"), HashPassword(pwd), 3, 0}),
              1);
    // The lowercase lookup finds the mixed-case name, so the name comparison ignores case.
    ASSERT_TRUE(OpenAdoRstSys("Select * From T_YF Where yf_name=?", {QStringLiteral("o'neil 张")}));
    ASSERT_EQ(glCntRecordSys, 1);
    const QString stored = gAdoRstSys.text(0, "yf_pwd");
    CloseAdoRstSys();
    EXPECT_NE(stored, pwd);
    EXPECT_FALSE(stored.contains(QStringLiteral("秘密")));
    EXPECT_TRUE(VerifyPassword(pwd, stored));
    // Changing only the first letter's case fails verification, so passwords stay case-sensitive
    // even though names do not.
    EXPECT_FALSE(VerifyPassword(QStringLiteral("it's 秘密\\1"), stored));

    // A second account of the same name in other letter case is refused, and the refusal is a failure.
    EXPECT_EQ(
        AdoConnExecuteSys("Insert Into T_YF(yf_name, yf_pwd) Values(?,?)", {QStringLiteral("O'NEIL 张"), ""}),
        -1);
    // The refused insert returns -1 and raises exactly one box, titled with the executing
    // function's name.
    ASSERT_EQ(Boxes().boxes.size(), 1u);
    EXPECT_EQ(Boxes().boxes[0].title, "mdlSysDB_AdoConnExecuteSys");
}

// A failed ASSERT inside this void helper only returns from the helper; the calling test goes on
// and records the failure.
void InsertTemplate(int id, int type, int type2, const QString& show, const QString& layout)
{
    ASSERT_EQ(AdoConnExecuteSys("Insert Into T_MB(mb_id, mb_type, mb_type2, mb_showpar, mb_layoutpar) "
                                "Values(?,?,?,?,?)",
                                {id, type, type2, show, layout}),
              1);
}

// Templates 5 and 9 share type 0 with key set 0, and template 12 is type 0 with key set 1.
TEST_F(SysDb, GetFVMBFindsLowestKeyOrFallsBackToNewestOfType)
{
    ASSERT_GE(AdoConnExecuteSys("Delete From T_MB"), 0);
    InsertTemplate(5, 0, 0, "s5", "l5");
    InsertTemplate(9, 0, 0, "s9", "l9");
    InsertTemplate(12, 0, 1, "s12", "l12");

    // Two rows match (0, 0), and the lower id, 5, wins.
    ASSERT_TRUE(GetFVMB(0, 0));
    EXPECT_EQ(gtFVMB.mb_id, 5);
    EXPECT_EQ(gtFVMB.mb_showpar, "s5");
    EXPECT_EQ(gtFVMB.mb_layoutpar, "l5");

    // No row has key set 2, so the texts come from the type's row with the highest id here, 12,
    // while mb_id becomes -1 and the type and key set become the requested ones.
    ASSERT_TRUE(GetFVMB(0, 2));
    EXPECT_EQ(gtFVMB.mb_id, -1);
    EXPECT_EQ(gtFVMB.mb_type, 0);
    EXPECT_EQ(gtFVMB.mb_type2, 2);
    EXPECT_EQ(gtFVMB.mb_showpar, "s12");
    EXPECT_EQ(gtFVMB.mb_layoutpar, "l12");

    // A type without any template keeps the texts it had.
    ASSERT_TRUE(GetFVMB(7, 0));
    // Type 7 has no rows at all: the call still succeeds, sets mb_id -1 and type 7, and leaves the
    // s12 texts from the previous lookup in place.
    EXPECT_EQ(gtFVMB.mb_id, -1);
    EXPECT_EQ(gtFVMB.mb_type, 7);
    EXPECT_EQ(gtFVMB.mb_showpar, "s12");

    // IniDefMB loads the rows in id order from index 1: 5, 9, 12. FindMB gives the index of an id
    // (9 gives 2) or 0 when the id is absent.
    IniDefMB();
    ASSERT_EQ(AllMBCount(), 3);
    EXPECT_EQ(gtAllMB[1].mb_id, 5);
    EXPECT_EQ(gtAllMB[3].mb_id, 12);
    EXPECT_EQ(gtAllMB[3].mb_type2, 1);
    EXPECT_EQ(FindMB(9), 2);
    EXPECT_EQ(FindMB(10), 0);

    // An empty table loads no templates and raises no box.
    ASSERT_GE(AdoConnExecuteSys("Delete From T_MB"), 0);
    IniDefMB();
    EXPECT_EQ(AllMBCount(), 0);
    EXPECT_TRUE(Boxes().boxes.empty());
}

TEST_F(SysDb, SaveMBAddsOnceThenUpdates)
{
    // Key set 5 has no template, so the lookup falls back with mb_id -1; the first save must
    // therefore insert.
    ASSERT_TRUE(GetFVMB(0, 5)); // no such key set: falls back, mb_id -1
    ASSERT_EQ(gtFVMB.mb_id, -1);
    ASSERT_TRUE(OpenAdoRstSys("Select count(*) As n From T_MB"));
    const double before = gAdoRstSys.number(0, "n");
    CloseAdoRstSys();

    // The quotes, backslash and large number must survive the save unchanged.
    gtFVMB.mb_showpar = QStringLiteral("1||0||'引号'||\\||8388608||");
    // Saving with mb_id -1 inserts a row and writes its new positive id back into gtFVMB; the
    // second save reuses that id and updates, so the count rises by exactly one.
    ASSERT_TRUE(SaveMB(gtFVMB));
    const int32_t id = gtFVMB.mb_id;
    EXPECT_GT(id, 0);
    gtFVMB.mb_showpar = QStringLiteral("第二次");
    ASSERT_TRUE(SaveMB(gtFVMB));
    EXPECT_EQ(gtFVMB.mb_id, id);

    ASSERT_TRUE(OpenAdoRstSys("Select count(*) As n From T_MB"));
    EXPECT_EQ(gAdoRstSys.number(0, "n"), before + 1);
    CloseAdoRstSys();
    // After the save, key set 5 finds its own row instead of falling back.
    ASSERT_TRUE(GetFVMB(0, 5));
    EXPECT_EQ(gtFVMB.mb_id, id);
    EXPECT_EQ(gtFVMB.mb_showpar, QStringLiteral("第二次"));
}

TEST_F(SysDb, FailedTemplateSaveIsAFailure)
{
    // The trigger aborts every update on T_MB with the message "read only"; creating it changes no
    // rows, so the call returns 0.
    ASSERT_EQ(AdoConnExecuteSys("Create Trigger no_save Before Update On T_MB "
                                "Begin Select Raise(Abort, 'read only'); End"),
              0);
    // (0, 0) finds an existing row, so SaveMB takes the update path and hits the trigger.
    ASSERT_TRUE(GetFVMB(0, 0));
    gtFVMB.mb_showpar = "x";
    // The last error is cleared first and the log removed, so the logged text can only come from
    // this failed save.
    ClearLastError();
    EXPECT_FALSE(SaveMB(gtFVMB));
    QFile::remove(gSysPath.ErrLog);
    ShowErr("frmVoteTemPar_cmdOK_Click", "", false, true);
    EXPECT_TRUE(LogText().contains("read only"));
}

// Per template kind: the show-parameter field count, the layout element count and the number of
// chart parts.
struct Shipped {
    int type, type2, showFields, elements, chartParts;
};

// Every shipped template fits its kind's shape, keeps its boxes on the design
// canvas and is found under its own type and key set.
TEST_F(SysDb, ShippedTemplatesAreCompleteAndOnCanvas)
{
    const Shipped kinds[] = {
        {99, 0, 9, 9, 3},  {0, 0, 10, 13, 5},  {0, 1, 10, 13, 5},  {1, 0, 10, 13, 5},
        {2, 0, 11, 13, 5}, {30, 0, 11, 13, 5}, {30, 1, 11, 13, 5},
    };
    for (const Shipped& k : kinds) {
        SCOPED_TRACE(std::to_string(k.type) + "/" + std::to_string(k.type2));
        ASSERT_TRUE(GetFVMB(k.type, k.type2));
        EXPECT_GT(gtFVMB.mb_id, 0);
        EXPECT_EQ(Split(gtFVMB.mb_showpar, u'|').size(), k.showFields);
        const QStringList entries = Split(gtFVMB.mb_layoutpar, u'|');
        // The layout holds one entry per element plus a final chart entry.
        ASSERT_EQ(entries.size(), k.elements + 1);
        for (int i = 0; i < k.elements; ++i) {
            const QStringList f = entries[i].split(',');
            // Each element has 11 comma fields: left, top, width and height must fit the 15360 by
            // 11520 canvas, and field 5 must be positive.
            ASSERT_EQ(f.size(), 11) << i;
            const int l = f[0].toInt(), t = f[1].toInt(), w = f[2].toInt(), h = f[3].toInt();
            EXPECT_TRUE(l >= 0 && t >= 0 && w > 0 && h > 0 && l + w <= 15360 && t + h <= 11520) << i;
            EXPECT_GT(f[5].toInt(), 0);
        }
        // The chart entry splits on '/': part 0 has 4 fields, part 1 is not checked, and each
        // later part has 6 fields.
        const QStringList chart = Split(entries.last(), u'/');
        ASSERT_EQ(chart.size(), k.chartParts);
        EXPECT_EQ(chart[0].split(',').size(), 4);
        for (int p = 2; p < k.chartParts; ++p)
            EXPECT_EQ(chart[p].split(',').size(), 6) << p;
    }
    // Key sets without a template of their own fall back to the newest of the type.
    ASSERT_TRUE(GetFVMB(1, 3));
    EXPECT_EQ(gtFVMB.mb_id, -1);
    EXPECT_EQ(Split(gtFVMB.mb_showpar, u'|').size(), 10);
}

TEST_F(SysDb, ShippedSeatMapIsEightRowsOfTenWithAnAisle)
{
    ASSERT_TRUE(OpenAdoRstSys("Select * From T_ZX"));
    // One seat-map row is shipped; zx_par is a header followed by one '/'-separated entry per
    // cell.
    ASSERT_EQ(glCntRecordSys, 1);
    const QStringList parts = gAdoRstSys.text(0, "zx_par").split('/');
    CloseAdoRstSys();
    ASSERT_EQ(parts[0], "8,11,80");
    // The header "8,11,80" matches 8 rows of 11 cells, giving 89 parts in all with the header.
    ASSERT_EQ(parts.size(), 1 + 8 * 11);
    QSet<int> seats, keys;
    for (int i = 1; i < parts.size(); ++i) {
        const QStringList f = parts[i].split(',');
        ASSERT_EQ(f.size(), 9);
        // Maps the part index to a column from 1 to 11: part 1 gives column 1, part 6 gives column
        // 6, and part 12 gives column 1 of row two.
        const int col = (i - 1) % 11 + 1;
        // Column 6 is the aisle, flagged 1 in field 3; every other cell is a seat with field 5 set
        // to "1".
        EXPECT_EQ(f[3].toInt(), col == 6 ? 1 : 0) << i;
        if (col != 6) {
            seats << f[4].toInt();
            keys << f[6].toInt();
            EXPECT_EQ(f[5], "1");
        }
    }
    // The 80 seats need distinct seat numbers and distinct keys, and no seat may be numbered 0.
    EXPECT_EQ(seats.size(), 80);
    EXPECT_EQ(keys.size(), 80);
    EXPECT_FALSE(seats.contains(0));
}

} // namespace
} // namespace vt::test
