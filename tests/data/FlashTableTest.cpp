#include "DataFixture.h"
#include "SettingsGuard.h"
#include "core/CodePage.h"
#include "core/IniFile.h"
#include "core/mdlIniFile.h"
#include "data/mdlDb.h"
#include "data/mdlFlashTable.h"
#include "data/mdlVote.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace vt;
using namespace vt::test;

namespace
{

QByteArray Bytes(std::initializer_list<int> values)
{
    QByteArray b;
    for (int v : values)
        b.append(static_cast<char>(v));
    return b;
}

QByteArray Blanks(int n)
{
    return QByteArray(n, ' ');
}

QByteArray Gbk(const QString& s)
{
    return CodePage::ToGbk(s);
}

QString Hex(const QByteArray& b)
{
    return QString::fromLatin1(b.toHex(' '));
}

QByteArray ReadFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// gsFlashTable in record layout holding the given records.
void SetRecords(TextArray& table, const QStringList& records)
{
    table.resize(1, kMaxFlashTables);
    table.at(1, 0) = QString::number(records.size());
    for (int i = 0; i < records.size(); ++i)
        table.at(1, i + 1) = records[i];
}

class FlashTable : public MeetingFixture
{
protected:
    void SetUp() override
    {
        MeetingFixture::SetUp();
        giKeyLineWidth = 7;
        giFlashMode = giFlashType = giFlashRule = 0;
        gsFlashTable.clear();
        gsVoidItemTable.clear();
    }
    void TearDown() override
    {
        giKeyLineWidth = 7;
        MeetingFixture::TearDown();
    }
    // Adds an agenda item and returns its ya_id.
    int addItem(int no, int style, const QString& name, const QString& flash)
    {
        EXPECT_EQ(AdoConnExecute("Insert Into T_YA(ya_no, ya_style, ya_name, ya_flash) Values(?,?,?,?)",
                                 {no, style, name, flash}),
                  1);
        return static_cast<int>(gAdoConn->lastInsertId());
    }
    QString storedFlash(int id)
    {
        EXPECT_TRUE(OpenAdoRst("Select ya_flash From T_YA Where ya_id=?", {id}));
        const QString s = gAdoRst.text(0, "ya_flash");
        CloseAdoRst();
        return s;
    }
    static QString ini(const QString& file, const QString& section, const QString& key)
    {
        return GetIniKey(section, key, file);
    }
    static QString election(const QString& section, const QString& key)
    {
        return ini(gSysPath.ElectionIni, section, key);
    }
    static QString batch(const QString& section, const QString& key)
    {
        return ini(gSysPath.BatchVoteIni, section, key);
    }
};

} // namespace

TEST(FlashCodes, KeypadNumCode)
{
    const QByteArray ff5(5, '\xFF');
    struct Case {
        const char* text;
        int n;
        QByteArray bytes;
    } cases[] = {
        {"12.5", 7, Bytes({0x12, 0xE5}) + ff5},
        {"3.5", 7, Bytes({0x3E, 0x5F}) + ff5},
        {"-3", 7, Bytes({0xC3}) + QByteArray(6, '\xFF')},
        {"*# 9", 3, Bytes({0xAB, 0xF9, 0xFF})},
        {"", 2, Bytes({0xFF, 0xFF})},
        {"123456", 2, Bytes({0x12, 0x34})}, // cut to 2n characters
        {"ab", 1, Bytes({0xAB})},
        {"1x", 3, Bytes({0x00})}, // not a digit: one byte 0
        {"1", 0, Bytes({0x00})},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Hex(GetKeypadNumCode(c.text, c.n)), Hex(c.bytes)) << c.text;
}

TEST(FlashCodes, BitMaskAndNonNegativeNumbers)
{
    struct Case {
        const char* text;
        char delim;
        int n;
        QByteArray bytes;
    } cases[] = {
        {"1,0,1,1,0,0,0,0,0,1", ',', 2, Bytes({0x0D, 0x02})},
        {"0,0,0,0,0,0,0,1", ',', 1, Bytes({0x80})},
        {"1,1,1,1,1,1,1,1,1", ',', 1, Bytes({0xFF})}, // elements past 8n are ignored
        {"1.0,2,1", ',', 2, Bytes({0x05, 0x00})},     // only the value 1 sets a bit
        {"1||0||1", '|', 1, Bytes({0x05})},
        {"", ',', 2, Bytes({0x00, 0x00})},
        {"1", ',', 0, Bytes({0x00})},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Hex(GetBitMask(c.text, QLatin1Char(c.delim), c.n)), Hex(c.bytes)) << c.text;

    EXPECT_EQ(NumToStrNonNeg(0.5), "0.5");
    EXPECT_EQ(NumToStrNonNeg(0), "0");
    EXPECT_EQ(NumToStrNonNeg(12), "12");
    EXPECT_EQ(NumToStrNonNeg(-0.5), "");
}

// The byte images of kinds 2 to 4, byte by byte.
TEST_F(FlashTable, ByteImagesFollowTheirLayout)
{
    const QByteArray header1 = Bytes({0xF5, 1, 3, 5}) + QByteArray(12, '\0');
    const QByteArray header2 = Bytes({0xF5, 2, 0, 1}) + QByteArray(12, '\0');
    const QByteArray ff5(5, '\xFF'), ff6(6, '\xFF');
    struct Case {
        int kind;
        QStringList records;
        QByteArray image;
    } cases[] = {
        // Kind 2: a header block per record, a name block per single-text entry;
        // an entry with "<" fields gets none.
        {ftEvaluatRule,
         {QStringLiteral("3||5||赞成//a<<b//x"), QStringLiteral("0||1||")},
         header1 + Bytes({0, 0}) + Blanks(5) + Gbk("赞成") + Blanks(5) + Bytes({0, 0}) + Blanks(7) + "x" +
             Blanks(6) + header2},
        // Names longer than 14 bytes are cut without splitting a character.
        {ftEvaluatRule,
         {QStringLiteral("1||1||一二三四五六七八//a一二三四五六七")},
         Bytes({0xF5, 1, 1, 1}) + QByteArray(12, '\0') + Bytes({0, 0}) + Gbk("一二三四五六七") +
             Bytes({0, 0}) + " a" + Gbk("一二三四五六")},
        // Kind 3: 32 bytes per record.
        {ftGradeRule,
         {QStringLiteral("优秀||2||1||85.5||-3||100"), QStringLiteral("a||0||-1||*||0||3.5")},
         Bytes({0xF5}) + Gbk("优秀") + Bytes({2, 1, 0}) + Bytes({1, 0x85, 0xE5}) + ff5 + Bytes({0, 0x0F}) +
             ff6 + Bytes({1, 0x10, 0x0F}) + ff5 + //
             Bytes({0xF5, 'a', 0, 0, 0, 255, 255, 0}) + Bytes({1, 0xAF}) + ff6 + Bytes({1, 0x0F}) + ff6 +
             Bytes({1, 0x3E, 0x5F}) + ff5},
        // A name over 4 bytes keeps its first whole characters.
        {ftGradeRule,
         {QStringLiteral("a良好||1||0||1||1||1")},
         Bytes({0xF5, 'a'}) + Gbk("良") + Bytes({0, 1, 0, 0}) + Bytes({1, 0x1F}) + ff6 + Bytes({1, 0x1F}) +
             ff6 + Bytes({1, 0x1F}) + ff6},
    };
    for (const Case& c : cases) {
        SetRecords(gsFlashTable, c.records);
        FlashPack pack;
        ASSERT_TRUE(IniFlashMorePack(c.kind, pack)) << c.records.join(" ").toStdString();
        EXPECT_EQ(Hex(pack.image), Hex(c.image)) << c.records.join(" ").toStdString();
    }

    // Kind 4: the bit mask of field 1 of the chosen shield record, 32 bytes.
    SetRecords(gsVoidItemTable, {QStringLiteral("1||1,1"), QStringLiteral("2||1,0,1,1,0,0,0,0,0,1")});
    FlashPack pack;
    ASSERT_TRUE(IniFlashMorePack(ftVoidItem, pack, 2));
    EXPECT_EQ(Hex(pack.image), Hex(Bytes({0x0D, 0x02}) + QByteArray(30, '\0')));
    const FlashPack before = pack;
    EXPECT_FALSE(IniFlashMorePack(ftVoidItem, pack, 3));
    EXPECT_FALSE(IniFlashMorePack(ftVoidItem, pack, 0));
    EXPECT_EQ(pack.image, before.image);
    EXPECT_TRUE(Boxes().boxes.empty());
}

TEST_F(FlashTable, PackingFailuresLeaveTheDataAlone)
{
    FlashPack pack;
    pack.texts = QStringList{"old"};
    struct Case {
        int kind;
        QStringList records;
        bool box;
    } cases[] = {
        {ftElection, {}, true}, // empty table
        {ftBatchVote, {}, true},
        {ftEvaluatRule, {QStringLiteral("300||1||")}, true},        // no byte value
        {ftGradeRule, {QStringLiteral("a||2||1||1x||0||0")}, true}, // no number code
        {9, {QStringLiteral("x")}, false},
    };
    for (const Case& c : cases) {
        Boxes().clear();
        SetRecords(gsFlashTable, c.records);
        EXPECT_FALSE(IniFlashMorePack(c.kind, pack)) << c.kind;
        EXPECT_EQ(pack.texts, QStringList{"old"});
        ASSERT_EQ(Boxes().boxes.size(), c.box ? 1u : 0u) << c.kind;
        if (c.box) {
            EXPECT_EQ(Boxes().boxes[0].title, "IniFlashMorePack");
            EXPECT_EQ(Boxes().boxes[0].style, vbInformation);
        }
    }
    EXPECT_FALSE(LogText().contains("IniFlashMorePack")); // nothing is logged
}

// One election of 12 numbered candidates: the file, what is read back and the download list.
TEST_F(FlashTable, NumberedElectionOfTwelveCandidates)
{
    QStringList names;
    for (int i = 1; i <= 12; ++i)
        names << QStringLiteral("候选人%1").arg(i);
    const QString flash = "2||" + JoinEsc(names, '/') + "||1//1//1//1//1//1//1//1//1//1//1//1||0||1";
    const int id = addItem(1, 34, QStringLiteral("选举理事"), flash);

    ASSERT_TRUE(UpdateFlashItem(id));
    EXPECT_EQ(giFlashType, ftElection);
    EXPECT_EQ(giFlashMode, 34);
    EXPECT_EQ(election("Info", "ElectionNum"), "1");
    EXPECT_EQ(election("Election1", "People"), "12");
    EXPECT_EQ(election("Election1", "Select"), "2");
    EXPECT_EQ(election("Election1", "Title"), QStringLiteral("选举理事"));
    for (const char* key : {"Text", "Msg", "Pic"}) {
        bool found = false;
        IniFile::read(gSysPath.ElectionIni, "Election1", key, {}, &found);
        EXPECT_TRUE(found) << key;
    }
    QStringList expected;
    for (int i = 1; i <= 12; ++i)
        expected << QStringLiteral("%1候选人%2").arg(i, 3, 10, QLatin1Char('0')).arg(i);
    for (int i = 1; i <= 12; ++i)
        EXPECT_EQ(election("Election1", QStringLiteral("Name%1").arg(i)), expected[i - 1]);
    EXPECT_EQ(storedFlash(id), flash); // a well-formed value is stored back unchanged

    LoadFlashFile(ftElection);
    ASSERT_EQ(gsFlashTable.ubound(1), 1);
    EXPECT_EQ(gsFlashTable.at(1, 0), "12");
    FlashPack pack;
    ASSERT_TRUE(IniFlashMorePack(ftElection, pack));
    EXPECT_EQ(pack.texts, expected);
    EXPECT_TRUE(Boxes().boxes.empty());
}

// Texts longer than the keypad line are cut at whole characters: election
// names at twice the line width, batch texts at 14 bytes; the number comes after the cut.
TEST_F(FlashTable, KeypadTextsAreCutAtWholeCharacters)
{
    const QString ten = QStringLiteral("一二三四五六七八九十");
    struct Case {
        int lineWidth;
        int style;
        QString text;
        bool numbered;
        QString stored;
    } cases[] = {
        {7, 34, ten, false, QStringLiteral("一二三四五六七")},
        {8, 34, ten, false, QStringLiteral("一二三四五六七八")},
        {7, 34, ten, true, QStringLiteral("001一二三四五六七")},
        {7, 2, "a" + ten, false, QStringLiteral("a一二三四五六")},
        {7, 34, QStringLiteral("abc"), false, QStringLiteral("abc")},
        {8, 30, ten, false, QStringLiteral("一二三四五六七")},
        {8, 30, "ab" + ten, true, QStringLiteral("001ab一二三四五六")},
    };
    for (const Case& c : cases) {
        giKeyLineWidth = static_cast<int16_t>(c.lineWidth);
        const bool isElection = c.style != 30;
        const QString numbered = c.numbered ? "1" : "0";
        const QString flash =
            isElection ? "1||" + c.text + "||1||0||" + numbered : "0||1||" + c.text + "||1||0||" + numbered;
        const int id = addItem(1, c.style, QStringLiteral("题"), flash);
        ASSERT_TRUE(UpdateFlashItem(id));
        const QString file = isElection ? gSysPath.ElectionIni : gSysPath.BatchVoteIni;
        EXPECT_EQ(ini(file, isElection ? "Election1" : "Table1", "Name1"), c.stored) << c.text.toStdString();
        EXPECT_EQ(giFlashType, isElection ? ftElection : ftBatchVote);
    }
}

TEST_F(FlashTable, BatchVotesRoundTripWithTheirRuleCode)
{
    struct Case {
        QString modeRow;
        QString ruleCode;
    } cases[] = {{"2", "1"}, {"1", "2"}, {"3", "2"}};
    for (const Case& c : cases) {
        AdoConnExecute("Delete From T_YA");
        const int id = addItem(1, 30, QStringLiteral("批次一"),
                               "0||" + c.modeRow + QStringLiteral("||项目一// ||1//1||0||0"));
        ASSERT_TRUE(UpdateFlashItem(id));
        EXPECT_EQ(giFlashType, ftBatchVote);
        EXPECT_EQ(batch("Info", "TableNum"), "1");
        EXPECT_EQ(batch("Table1", "Items"), "2");
        EXPECT_EQ(batch("Table1", "Rule"), c.modeRow);
        EXPECT_EQ(batch("Table1", "Name1"), QStringLiteral("项目一"));

        LoadFlashFile(ftBatchVote);
        EXPECT_EQ(giFlashRule, c.modeRow.toShort());
        FlashPack pack;
        ASSERT_TRUE(IniFlashMorePack(ftBatchVote, pack));
        EXPECT_EQ(pack.texts, (QStringList{QStringLiteral("项目一"), ""}));
        EXPECT_EQ(pack.ruleCodes, (QStringList{c.ruleCode, c.ruleCode}));
    }
}

// All items at once: elections and batch votes each go into their own file,
// numbered in agenda order; an election of type 2 reads back as candidate names.
TEST_F(FlashTable, AllItemsKeepEachKindInItsOwnFile)
{
    addItem(2, 34, QStringLiteral("选举乙"), "1||丙//丁//戊||1//1//1||0||0");
    addItem(1, 2, QStringLiteral("选举甲"), "1||甲//乙||1//1||1||0");
    addItem(1, 30, QStringLiteral("批次"), "0||2||子项一//子项二||1//1||0||1");
    addItem(3, 31, QStringLiteral("批次二"), "0||1||子项三||1||0||0");
    addItem(4, 0, QStringLiteral("表决"), "0");
    addItem(5, 34, QStringLiteral("空"), "");

    ASSERT_TRUE(UpdateFlashItem(0));
    EXPECT_EQ(giFlashMode, 34);
    EXPECT_EQ(giFlashType, ftElection);
    EXPECT_EQ(election("Info", "ElectionNum"), "2");
    EXPECT_EQ(election("Election1", "Title"), QStringLiteral("选举甲"));
    EXPECT_EQ(election("Election2", "Title"), QStringLiteral("选举乙"));
    EXPECT_EQ(election("Election2", "Name3"), QStringLiteral("戊"));
    EXPECT_EQ(batch("Info", "TableNum"), "2");
    EXPECT_EQ(batch("Table1", "Name2"), QStringLiteral("002子项二"));
    EXPECT_EQ(batch("Table2", "Name1"), QStringLiteral("子项三"));
    EXPECT_EQ(batch("Table2", "Rule"), "1");
    // The table left in memory is the last kind's.
    EXPECT_EQ(gsFlashTable.at(1, 0), "2");
    EXPECT_TRUE(gsFlashTable.at(1, 1).contains(QStringLiteral("选举甲")));

    // A later download of the single type-2 election reads its names by the file's kind.
    giFlashMode = 2;
    LoadFlashFile(ftElection);
    ASSERT_EQ(gsFlashTable.ubound(1), 2);
    EXPECT_EQ(gsFlashTable.at(1, 0), "2");
    EXPECT_EQ(gsFlashTable.at(1, 1), QStringLiteral("甲"));
    EXPECT_EQ(gsFlashTable.at(2, 3), QStringLiteral("戊"));
    FlashPack pack;
    ASSERT_TRUE(IniFlashMorePack(ftElection, pack));
    EXPECT_EQ(pack.texts, (QStringList{QStringLiteral("甲"), QStringLiteral("乙")}));

    // Batch votes read back by their kind as well, whatever the last rebuild was.
    LoadFlashFile(ftBatchVote);
    ASSERT_EQ(gsFlashTable.ubound(1), 2);
    EXPECT_EQ(gsFlashTable.at(1, 1), QStringLiteral("001子项一"));
    EXPECT_EQ(giFlashRule, 1); // the last table's rule
    EXPECT_TRUE(Boxes().boxes.empty());
}

// Each item taken is stored back with its fields re-joined, so a field that
// begins with the delimiter gets its escape.
TEST_F(FlashTable, ItemsAreStoredBackInTheirEscapedForm)
{
    const int a = addItem(1, 34, "A", "1||甲||1||0|||1");
    const int b = addItem(2, 30, "B", "0||1||子项||1||0|||0");
    const int c = addItem(3, 34, "C", "1||乙||1||0||1");
    ASSERT_TRUE(UpdateFlashItem(0));
    EXPECT_EQ(storedFlash(a), "1||甲||1||0|||\\1");
    EXPECT_EQ(storedFlash(b), "0||1||子项||1||0|||\\0");
    EXPECT_EQ(storedFlash(c), "1||乙||1||0||1");
}

// A rebuild with fewer tables leaves none of the old sections behind.
TEST_F(FlashTable, FewerTablesRemoveOldSections)
{
    const int a = addItem(1, 34, "A", "1||甲||1||0||0");
    addItem(2, 34, "B", "1||乙||1||0||0");
    addItem(3, 34, "C", "1||丙||1||0||0");
    ASSERT_TRUE(UpdateFlashItem(0));
    ASSERT_EQ(election("Election3", "Name1"), QStringLiteral("丙"));
    ASSERT_TRUE(UpdateFlashItem(a));
    EXPECT_EQ(election("Info", "ElectionNum"), "1");
    EXPECT_EQ(IniFile::sections(gSysPath.ElectionIni), (QStringList{"Info", "Election1"}));
}

// The election scan names the section of the running election in the file
// keypads of model 1 hold: the copy last downloaded when there is one.
TEST_F(FlashTable, TheRunningElectionsSectionIsFoundByTitleCountAndNames)
{
    addItem(1, 34, QStringLiteral("主任"), "1||甲//乙//丙||1//1//1||0||0");
    addItem(2, 34, QStringLiteral("副主任"), "1||丁//戊//己||1//1//1||0||0");
    addItem(3, 34, QStringLiteral("委员"), "2||庚//辛||1//1||0||1");
    ASSERT_TRUE(UpdateFlashItem(0));
    EXPECT_EQ(FindElectionTable(QStringLiteral("主任"), 1, 3), 1);
    EXPECT_EQ(FindElectionTable(QStringLiteral("副主任"), 1, 3), 2);
    EXPECT_EQ(FindElectionTable(QStringLiteral("委员"), 2, 2), 3);
    EXPECT_EQ(FindElectionTable(QStringLiteral("副主任"), 2, 3), 0);
    EXPECT_EQ(FindElectionTable(QStringLiteral("副主任"), 1, 4), 0);
    EXPECT_EQ(FindElectionTable(QStringLiteral("秘书长"), 1, 3), 0);
    // The keypads hold an earlier download where 副主任 came first.
    QDir().mkpath(gSysPath.FlashRecordFile);
    const QString copy = gSysPath.FlashRecordFile + QStringLiteral("Election.ini");
    ASSERT_TRUE(IniFile::write(copy, QStringLiteral("Info"), QStringLiteral("ElectionNum"), QStringLiteral("1")));
    for (const auto& [key, value] : {std::pair{"People", "3"}, {"Select", "1"}, {"Title", "副主任"}})
        ASSERT_TRUE(IniFile::write(copy, QStringLiteral("Election1"), QString::fromUtf8(key), QString::fromUtf8(value)));
    EXPECT_EQ(FindElectionTable(QStringLiteral("副主任"), 1, 3), 1);
    EXPECT_EQ(FindElectionTable(QStringLiteral("主任"), 1, 3), 1);
    EXPECT_EQ(FindElectionTable(QStringLiteral("委员"), 2, 2), 3);
}

// Nothing to download or a malformed item: False, and the files stay exactly as they were.
TEST_F(FlashTable, MalformedOrEmptyItemsWriteNothing)
{
    const int good = addItem(1, 34, QStringLiteral("好"), "1||甲//乙||1//1||0||0");
    ASSERT_TRUE(UpdateFlashItem(good));
    const QByteArray before = ReadFile(gSysPath.ElectionIni);
    ASSERT_FALSE(before.isEmpty());

    struct Case {
        int style;
        QString flash;
        bool malformed; // else skipped as holding no table
    } cases[] = {
        {34, "1||丙//丁||1//1||0", true}, // 4 fields
        {2, "1||丙||1||0||0||0", true},   // 6 fields
        {30, "0||1||子项||1||0", true},   // batch with 5 fields
        {34, "1", false},                 // one character
        {34, "", false},
    };
    for (const Case& c : cases) {
        const int id = addItem(2, c.style, QStringLiteral("坏"), c.flash);
        giFlashType = 7;
        EXPECT_FALSE(UpdateFlashItem(id)) << c.flash.toStdString();
        EXPECT_EQ(giFlashType, 7);
        // With every item the good one before it is not saved either.
        if (c.malformed) {
            EXPECT_FALSE(UpdateFlashItem(0)) << c.flash.toStdString();
        }
        EXPECT_EQ(ReadFile(gSysPath.ElectionIni), before);
        EXPECT_FALSE(QFile::exists(gSysPath.BatchVoteIni));
        EXPECT_EQ(storedFlash(id), c.flash);
        AdoConnExecute("Delete From T_YA Where ya_id=?", {id});
    }
    EXPECT_TRUE(Boxes().boxes.empty());
}

TEST_F(FlashTable, LoadingMissingOrBrokenFiles)
{
    SetRecords(gsFlashTable, {"keep"});
    const TextArray kept = gsFlashTable;
    QFile::remove(gSysPath.ElectionIni);
    LoadFlashFile(ftElection);
    ASSERT_EQ(Boxes().boxes.size(), 1u);
    EXPECT_EQ(Boxes().boxes[0].text, gSysPath.ElectionIni + QStringLiteral("\r文件不存在，或已被删除"));
    EXPECT_EQ(Boxes().boxes[0].title, QStringLiteral("提示"));
    EXPECT_EQ(Boxes().boxes[0].style, vbInformation);
    EXPECT_EQ(gsFlashTable, kept);

    // A table count out of range is refused; an oversized name list stops the reading there.
    Boxes().clear();
    SetIniKey("Info", "TableNum", "100000", gSysPath.BatchVoteIni);
    LoadFlashFile(ftBatchVote);
    ASSERT_EQ(Boxes().boxes.size(), 1u);
    EXPECT_EQ(Boxes().boxes[0].title, "mdlFlashTable_LoadFlashFile");
    EXPECT_EQ(gsFlashTable, kept);

    Boxes().clear();
    SetIniKey("Info", "TableNum", "2", gSysPath.BatchVoteIni);
    SetIniKey("Table1", "Items", "1", gSysPath.BatchVoteIni);
    SetIniKey("Table1", "Name1", "x", gSysPath.BatchVoteIni);
    SetIniKey("Table2", "Items", "201", gSysPath.BatchVoteIni);
    LoadFlashFile(ftBatchVote);
    ASSERT_EQ(Boxes().boxes.size(), 1u);
    EXPECT_EQ(Boxes().boxes[0].title, "mdlFlashTable_LoadFlashFile");
    EXPECT_TRUE(LogText().contains("mdlFlashTable_LoadFlashFile"));
    EXPECT_EQ(gsFlashTable.at(1, 1), "x");
    EXPECT_EQ(gsFlashTable.at(2, 0), "");

    // Kinds 2 to 4 leave the tables; other kinds empty both to one empty cell.
    LoadFlashFile(ftGradeRule);
    EXPECT_EQ(gsFlashTable.at(1, 1), "x");
    SetRecords(gsVoidItemTable, {"1||1"});
    LoadFlashFile(0);
    EXPECT_EQ(gsFlashTable.dims(), 2);
    EXPECT_EQ(gsFlashTable.count(), 1);
    EXPECT_EQ(gsVoidItemTable.count(), 1);
    EXPECT_EQ(gsVoidItemTable.at(0, 0), "");
}

TEST_F(FlashTable, SaveAndFileInfoByKind)
{
    SetRecords(gsFlashTable, {"1||1||1||T||0||0||0||0||0<<0<<名"});
    EXPECT_TRUE(SaveFlashFile(ftElection));
    EXPECT_EQ(election("Election1", "Name1"), QStringLiteral("名"));
    for (int kind : {0, 3, 4, 6})
        EXPECT_FALSE(SaveFlashFile(kind)) << kind;

    struct Case {
        int kind;
        QString path;
        const char* name;
    } cases[] = {
        {1, gSysPath.ElectionIni, "VoteItem"},   {2, gSysPath.EvaluatRule, "EvaluatRule"},
        {3, gSysPath.GradeRule, "GradeRule"},    {4, gSysPath.VoidItem, "VoidItem"},
        {5, gSysPath.BatchVoteIni, "BatchVote"},
    };
    QFile::remove(gSysPath.BatchVoteIni);
    for (const Case& c : cases) {
        QString path, record, name;
        GetFlashFileInfo(c.kind, path, record, name);
        EXPECT_EQ(path, c.path);
        EXPECT_EQ(name, c.name);
        // Only Election.ini exists here.
        EXPECT_EQ(record,
                  gSysPath.FlashRecordFile + (c.kind == 1 ? QStringLiteral("Election.ini") : QString()));
    }
    QString path = "p", record = "r", name = "n";
    GetFlashFileInfo(6, path, record, name);
    EXPECT_EQ(path + record + name, "prn");
}

// The evaluation-rule table (kind 2): built from the key sets when there is
// no file, saved and read back whole, and the custom sets named from it.
TEST_F(FlashTable, EvaluationRulesAreStoredAndNameTheCustomSets)
{
    SettingsGuard settings;
    const int16_t votes = giVoteKeySets, evals = giDiscussKeySets, all = giAllKeySets;
    SetIniKey("customdiscuss", "count", "1", gSysPath.PortrayIni);
    SetIniKey("customdiscuss", "color1", "1,2,3,4", gSysPath.PortrayIni);
    gShowPar = ShowParType{};
    ASSERT_TRUE(LoadShowPar());
    const int v = giAllKeySets;
    ASSERT_EQ(v, 4); // two vote sets, two built-in evaluation sets

    QFile::remove(gSysPath.EvaluatRule);
    LoadFlashFile(ftEvaluatRule);
    ASSERT_EQ(gsFlashTable.ubound(2), v + 1);
    EXPECT_EQ(gsFlashTable.at(1, 0), "5");
    EXPECT_EQ(gsFlashTable.at(1, 1), QStringLiteral("2||0||赞成//反对"));
    EXPECT_EQ(gsFlashTable.at(1, 3), QStringLiteral("3||0||满意//基本满意//不满意"));
    EXPECT_EQ(gsFlashTable.at(1, v + 1), QStringLiteral("3||0||选项1//选项2//选项3"));

    const QString names = JoinEsc(QStringList{"好/坏", JoinEsc(QStringList{"a<b|c"}, '<')}, '/');
    const QString custom = JoinEsc(QStringList{"2", "0", names}, '|');
    gsFlashTable.at(1, v + 1) = custom;
    EXPECT_TRUE(SaveFlashFile(ftEvaluatRule));
    gsFlashTable.clear();
    LoadFlashFile(ftEvaluatRule);
    EXPECT_EQ(gsFlashTable.at(1, v + 1), custom);
    EXPECT_EQ(gsFlashTable.at(1, 2), QStringLiteral("3||0||赞成//反对//弃权"));

    ASSERT_TRUE(LoadFlashEvaluatRule());
    EXPECT_EQ(gShowPar.EvalKeySets.at(giDiscussKeySets).Name,
              JoinEsc(QStringList{"未按", "好/坏", "a<b|c"}, '|'));
    // The table packs for the keypads as before.
    FlashPack pack;
    EXPECT_TRUE(IniFlashMorePack(ftEvaluatRule, pack));
    EXPECT_EQ(pack.image.size(), (v + 1) * 16 + (2 + 3 + 3 + 4 + 2) * 16);

    // A broken file is reported and leaves the table as it was.
    const TextArray kept = gsFlashTable;
    QFile f(gSysPath.EvaluatRule);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("1,2,3,4>>x");
    f.close();
    Boxes().clear();
    LoadFlashFile(ftEvaluatRule);
    EXPECT_EQ(gsFlashTable, kept);
    EXPECT_FALSE(Boxes().boxes.empty());
    EXPECT_FALSE(LoadFlashEvaluatRule());
    giVoteKeySets = votes;
    giDiscussKeySets = evals;
    giAllKeySets = all;
}
