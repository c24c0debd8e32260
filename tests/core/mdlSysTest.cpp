/*
 * Tests for loading settings from Vote.ini into the global gSysPar and gSysPath, and for the
 * helpers that read them: machine roles, screen widths in twips, picture paths, key result
 * display, resource texts and the start-up resource check. Most tests build a TempApp, sometimes
 * write Vote.ini, call LoadSysPar and then read the globals. Those globals and the function hooks
 * (gLoadPictureToCtl, gStoreKeyShowResult) are shared by every test, so tests that change them put
 * them back to empty or default at the end.
 */
#include "core/mdlSys.h"

#include "common/TestSupport.h"
#include "core/MsgBox.h"
#include "core/SysPar.h"
#include "core/mdlFile.h"
#include "core/mdlIniFile.h"
#include "core/mdlRes.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace vt;

namespace {

// Writes to gSysPath.VoteIni rather than to a path under the TempApp, so gSysPath must already
// name the app's folder when this is called; a failed ASSERT here returns only from this helper,
// not from the test.
void writeVoteIni(const QByteArray& content)
{
    QFile out(gSysPath.VoteIni);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    out.write(content);
}

} // namespace

TEST(LoadSysPar, MissingFileGivesEveryDefaultAndCreatesTemp)
{
    test::TempApp app;
    QFile::remove(app.sysRes() + "SysData/Vote.ini");
    QDir(app.sysRes() + "Temp").removeRecursively();
    test::Boxes().clear();
    // Any non-zero value works here; seven just makes it plain that the load reset the field.
    gSysPar.control = 7; // a stale value must not survive the load

    LoadSysPar(app.root());

    EXPECT_TRUE(test::Boxes().boxes.empty());
    EXPECT_TRUE(QFileInfo(app.sysRes() + "Temp").isDir());
    EXPECT_EQ(AppTitle(), QStringLiteral("Vantrelle"));
    EXPECT_EQ(gBrandMode, 1);
    const SysParType& p = gSysPar;
    EXPECT_EQ(p.ConnectType, 0);
    EXPECT_EQ(p.control, 0);
    EXPECT_EQ(p.resultpageline, 0);
    EXPECT_EQ(p.playsound, 0);
    EXPECT_FALSE(p.groupscan);
    EXPECT_FALSE(p.shownokey);
    EXPECT_TRUE(p.meetfile.isEmpty());
    // With no count key the list still has one empty entry, at index 0.
    EXPECT_EQ(p.national, QStringList{QString()});
    EXPECT_EQ(p.language, QStringList{QString()});
    EXPECT_TRUE(p.seattxtfont.Name.isEmpty());
    EXPECT_EQ(p.ChairmanPort, QStringLiteral("7016"));
    EXPECT_EQ(p.SendPicQuality, 80);
    EXPECT_EQ(p.LocalPort, QStringLiteral("7026"));
    EXPECT_FALSE(p.BackupEnabled);
    // The default width comes from the primary screen through the same conversion used for an
    // empty value.
    EXPECT_EQ(p.screen2x, Screen2xTwips(QString(), PrimaryScreenWidth()));
    EXPECT_EQ(p.screen2y, 0);
    EXPECT_EQ(gSysPath.VoteIni, app.root() + "/SysRes/SysData/Vote.ini");
}

TEST(LoadSysPar, ReadsKeysWithFallbacksAndArrays)
{
    test::TempApp app;
    // Each odd value checks one parsing rule: fractions are cut ("1.4" gives 1, "12.5" gives 12),
    // booleans are true only for exactly 1 ("2", "1.5" and "1.4" give false, "1.0" gives true), a
    // non-number gives 0, and an empty Port falls back to 7016.
    writeVoteIni("[Connect]\nConnectType=1\nBaseID=3\nBaseIP=10.0.0.5\n"
                 "[SYSPAR]\ncontrol=1\nplaysound=1.4\nresultpageline=12.5\nmicdealy=0.75\nmeetfile=a.qmf\n"
                 "scanpos=4\nflashpos=x\ngroupscan=2\nkeyboardtype=99999\nscreen2x=1024\nscreen2y=768\n"
                 "[chart]\nshownokey=1.0\nscalevisible=1.5\n"
                 "[national]\ncount=2\nnat1=汉族\n"
                 "[clan]\ncount=-3\ncla1=x\n"
                 "[seattxtfont]\nname=宋体\nsize=9\nbold=1.4\nitalic=1\n"
                 "[loadpic]\npic0=bg.jpg\n"
                 "[stattable]\nsign=1,0,1\n"
                 "[vote]\npercentdigits=2\ntimetip=剩余时间\n"
                 "[sign]\npercentdigits=1\n"
                 "[ChairmanScreen]\nEnabled=1\nPort=\nSendPicQuality=30\n"
                 "[BackupOperate]\nEnabled=1\nOperateMode=1\nLocalPort=7100\n");
    LoadSysPar(app.root());
    const SysParType& p = gSysPar;
    EXPECT_EQ(p.ConnectType, 1);
    EXPECT_EQ(p.BaseID, 3);
    EXPECT_EQ(p.BaseIP, QStringLiteral("10.0.0.5"));
    EXPECT_EQ(p.control, 1);
    EXPECT_EQ(p.playsound, 1);
    EXPECT_EQ(p.resultpageline, 12);
    EXPECT_FLOAT_EQ(p.micdealy, 0.75f);
    EXPECT_EQ(p.meetfile, QStringLiteral("a.qmf"));
    EXPECT_EQ(giScanPos, 4);
    EXPECT_EQ(giFlashPos, 0);
    EXPECT_FALSE(p.groupscan);
    EXPECT_EQ(p.keyboardtype, 99999);
    // Screen widths are stored as pixels times 15: 1024 gives 15360 and 768 gives 11520.
    EXPECT_EQ(p.screen2x, 15360);
    EXPECT_EQ(p.screen2y, 11520);
    EXPECT_TRUE(p.shownokey);
    EXPECT_FALSE(p.scalevisible);
    // count=2 gives three entries, indexes 0 to 2; only nat1 is set, so the other two are empty.
    EXPECT_EQ(p.national, (QStringList{QString(), QStringLiteral("汉族"), QString()}));
    // A negative count gives the same single empty entry as a missing section.
    EXPECT_EQ(p.clan, QStringList{QString()});
    EXPECT_EQ(p.seattxtfont.Name, QStringLiteral("宋体"));
    EXPECT_FALSE(p.seattxtfont.Bold);
    EXPECT_TRUE(p.seattxtfont.Italic);
    EXPECT_EQ(p.loadpic[0], QStringLiteral("bg.jpg"));
    EXPECT_EQ(p.StatSign, QStringLiteral("1,0,1"));
    // The digit count is read separately from the vote and sign sections, so each keeps its own
    // value.
    EXPECT_EQ(p.VotePercentDigits, 2);
    EXPECT_EQ(p.SignPercentDigits, 1);
    EXPECT_EQ(p.timetip, QStringLiteral("剩余时间"));
    EXPECT_TRUE(p.ChairmanEnabled);
    EXPECT_EQ(p.ChairmanPort, QStringLiteral("7016"));
    EXPECT_EQ(p.SendPicQuality, 30);
    EXPECT_EQ(p.LocalPort, QStringLiteral("7100"));
    EXPECT_TRUE(IsBackupMachine());
    EXPECT_FALSE(IsMainMachine());
}

// The TempApp's own Vote.ini is loaded as-is, so these values come from the settings shipped with
// the program.
TEST(LoadSysPar, ShippedSettingsMakeAFirstStartWork)
{
    test::TempApp app;
    LoadSysPar(app.root());
    EXPECT_EQ(gSysPar.ConnectType, 0);
    EXPECT_GT(gSysPar.resultpageline, 0);
    EXPECT_EQ(gSysPar.control, 0);
    EXPECT_TRUE(gSysPar.meetfile.isEmpty());
    EXPECT_EQ(gSysPar.ChairmanPort, QStringLiteral("7016"));
    EXPECT_FALSE(IsMainMachine());
    EXPECT_FALSE(IsBackupMachine());
}

TEST(Screen2xTwips, FallsBackToThePrimaryScreen)
{
    struct Case {
        const char* value;
        int primary;
        int16_t want;
    };
    // Worked cases: "" with a 1920 screen gives 1920 times 15 = 28800; "3000" also falls back to
    // 28800; "0" with a 2185 screen gives 0, because 2185 times 15 = 32775 is larger than int16_t
    // can hold (32767).
    const Case cases[] = {
        {"1024", 1920, 15360}, {"", 1920, 28800}, {"0", 1280, 19200},
        {"3000", 1920, 28800}, {"0", 2185, 0},    {"abc", 800, 12000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(Screen2xTwips(QString::fromLatin1(c.value), c.primary), c.want);
    }
}

TEST(SysPredicates, MachineRolesSeatTagsAndFileKinds)
{
    struct Role {
        bool enabled;
        int32_t mode;
        bool main, backup;
    };
    // Main is only enabled with mode 0, backup is only enabled with mode 1; any other mode, or a
    // disabled backup, is neither.
    for (const Role& r :
         {Role{false, 0, false, false}, Role{false, 1, false, false}, Role{true, 0, true, false},
          Role{true, 1, false, true}, Role{true, 2, false, false}}) {
        gSysPar.BackupEnabled = r.enabled;
        gSysPar.OperateMode = r.mode;
        EXPECT_EQ(IsMainMachine(), r.main) << r.enabled << r.mode;
        EXPECT_EQ(IsBackupMachine(), r.backup) << r.enabled << r.mode;
    }
    gSysPar.seatshowkeytag = 1;
    EXPECT_TRUE(IsSeatShowKeyTag());
    gSysPar.seatshowkeytag = 2;
    EXPECT_FALSE(IsSeatShowKeyTag());

    EXPECT_TRUE(IsQmfFile(QStringLiteral("/m/会议.qmf")));
    EXPECT_TRUE(IsQmfFile(QStringLiteral("a.QmF")));
    // The .qmf ending must be the last one, matched in any case, and it needs a name before it.
    EXPECT_FALSE(IsQmfFile(QStringLiteral("a.qmf.bak")));
    EXPECT_FALSE(IsQmfFile(QStringLiteral("qmf")));
    EXPECT_TRUE(IsMdbFile(QStringLiteral("SysDB.mdb")));
    EXPECT_FALSE(IsMdbFile(QStringLiteral("a.qmf")));
    gSysPar = SysParType{};
}

TEST(SysPictures, Screen2PicIsStoredRelativeAndLoadPicIsMadeAbsolute)
{
    test::TempApp app;
    LoadSysPar(app.root());
    // A picture inside SysPic is saved as its bare name; one elsewhere keeps its whole path.
    SaveScreen2Pic(gSysPath.SysPic + "back.jpg");
    EXPECT_EQ(gSysPar.screen2pic, QStringLiteral("back.jpg"));
    EXPECT_EQ(GetIniKey("syspar", "screen2pic", gSysPath.VoteIni), QStringLiteral("back.jpg"));
    SaveScreen2Pic(QStringLiteral("/elsewhere/back.jpg"));
    EXPECT_EQ(GetIniKey("syspar", "screen2pic", gSysPath.VoteIni), QStringLiteral("/elsewhere/back.jpg"));

    QString seen;
    gLoadPictureToCtl = [&](const QString& file, QObject*, bool) {
        seen = file;
        return true;
    };
    // A relative loadpic entry is joined to SysPic before it is handed to the hook; index 2 was
    // never set, so loading it fails.
    gSysPar.loadpic[1] = QStringLiteral("panel.png");
    EXPECT_TRUE(LoadSysPicture(1, nullptr, true));
    EXPECT_EQ(seen, gSysPath.SysPic + "panel.png");
    EXPECT_FALSE(LoadSysPicture(2, nullptr, true));
    gLoadPictureToCtl = nullptr;
}

TEST(SetKeyShowResult, OnlyModelFourShowsResults)
{
    int16_t stored = -1;
    gStoreKeyShowResult = [&](int16_t v) { stored = v; };
    gSysPar.keyboardtype = 4;
    // Only keyboard type 4 passes on 1; a 2 there, or any value on type 3, gives 0, and the hook
    // is given that same result.
    EXPECT_EQ(SetKeyShowResult(1), 1);
    EXPECT_EQ(stored, 1);
    EXPECT_EQ(SetKeyShowResult(2), 0);
    gSysPar.keyboardtype = 3;
    EXPECT_EQ(SetKeyShowResult(1), 0);
    EXPECT_EQ(stored, 0);
    gStoreKeyShowResult = nullptr;
    gSysPar = SysParType{};
}

TEST(ResourceTexts, EveryLocaleGetsTheChineseTexts)
{
    struct Case {
        int32_t locale;
        const char* digit;
    };
    // Locales 2052, 1033 and 1028 set digits 1, 2 and 3, and all three get the same Chinese texts.
    for (const Case& c : {Case{2052, "1"}, Case{1033, "2"}, Case{1028, "3"}}) {
        gsResLang.clear();
        SetResLang(c.locale);
        EXPECT_EQ(gsResLang, QString::fromLatin1(c.digit));
        EXPECT_EQ(GetResString("056"), QStringLiteral("议案编辑")) << c.locale;
        EXPECT_EQ(GetResString("101"), QStringLiteral("表决"));
        EXPECT_EQ(GetResString("160"), QStringLiteral("保存并应用"));
        EXPECT_EQ(GetResString("004"), QString());
        EXPECT_EQ(GetResString("x1"), QString());
    }
    // Another locale leaves the digit as it was; the texts still come.
    gsResLang.clear();
    SetResLang(1041);
    // 1041 is not one of those locales, so the digit stays as it was: empty here, and "2" after
    // 1033 below.
    EXPECT_TRUE(gsResLang.isEmpty());
    EXPECT_EQ(GetResString("019"), QStringLiteral("返回"));
    SetResLang(1033);
    SetResLang(1041);
    EXPECT_EQ(gsResLang, QStringLiteral("2"));
    // Pictures are found only for the ids listed below and only with kind 1; id 108, kind 2 or a
    // non-numeric id give a null picture.
    EXPECT_TRUE(GetResPicture("108", 1).isNull());
    for (const char* id : {"1", "101", "107", "120", "124"})
        EXPECT_FALSE(GetResPicture(id, 1).isNull()) << id;
    EXPECT_TRUE(GetResPicture("101", 2).isNull());
    EXPECT_TRUE(GetResPicture("abc", 1).isNull());
}

// A Vote.ini of binary garbage: the program says what is wrong and where,
// keeps the file under another name and starts with the defaults.
TEST(LoadSysPar, DamagedVoteIniIsSetAsideAndTheDefaultsUsed)
{
    test::TempApp app;
    QByteArray garbage(2048, '\0');
    // This fills the file with a repeating pattern of bytes that are not text, so the whole file
    // is binary data.
    for (int i = 0; i < garbage.size(); ++i)
        garbage[i] = char((i * 131 + 7) % 256);
    writeVoteIni(garbage);
    test::Boxes().clear();
    // As in the missing-file test, a leftover value shows that the defaults replace it.
    gSysPar.control = 7;

    LoadSysPar(app.root());

    ASSERT_EQ(test::Boxes().boxes.size(), 1u);
    const QString text = test::Boxes().boxes[0].text;
    EXPECT_TRUE(text.startsWith(QStringLiteral("设置文件") + gSysPath.VoteIni + QStringLiteral("已损坏（含有二进制数据")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("按默认设置启动")));
    EXPECT_EQ(gSysPar.control, 0);
    EXPECT_EQ(gSysPar.ChairmanPort, QStringLiteral("7016"));
    // The damaged file is kept as exactly one Vote.ini.* file with the same bytes, and Vote.ini
    // itself is gone.
    const QStringList aside = QDir(app.sysRes() + "SysData").entryList({"Vote.ini.*"}, QDir::Files);
    ASSERT_EQ(aside.size(), 1);
    QFile kept(app.sysRes() + "SysData/" + aside[0]);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), garbage);
    EXPECT_FALSE(QFile::exists(gSysPath.VoteIni));
}

// Without its SysRes folder (or its system database) nobody could log in: the
// start says so, naming the place, instead of a login that fails in silence.
TEST(CheckSysRes, MissingResourcesAreNamedAndStopTheStart)
{
    test::TempApp app;
    // The TempApp as built has both SysRes and its system database, so the check passes before
    // anything is removed.
    EXPECT_TRUE(CheckSysRes(app.root()));
    QFile::remove(app.sysRes() + "SysData/SysDB.mdb");
    QDir(app.root() + "/bare").mkpath(".");
    struct Case {
        QString root;
        QString named;
    };
    const Case cases[] = {
        {app.root(), QStringLiteral("找不到系统数据库") + app.sysRes() + "SysData/SysDB.mdb"},
        {app.root() + "/bare", QStringLiteral("找不到程序的资源文件夹") + app.root() + "/bare/SysRes"},
    };
    for (const Case& c : cases) {
        test::Boxes().clear();
        EXPECT_FALSE(CheckSysRes(c.root));
        ASSERT_EQ(test::Boxes().boxes.size(), 1u);
        EXPECT_TRUE(test::Boxes().boxes[0].text.startsWith(c.named)) << test::Boxes().boxes[0].text.toStdString();
        EXPECT_TRUE(test::Boxes().boxes[0].text.contains(QStringLiteral("无法登录")));
    }
    // Nothing was created where the folder is missing.
    EXPECT_FALSE(QFileInfo::exists(app.root() + "/bare/SysRes"));
    // The checks above were run on other roots, so gSysPath is rebuilt for the app's own root.
    BuildSysPath(app.root());
}
