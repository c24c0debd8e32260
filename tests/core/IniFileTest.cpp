#include "core/IniFile.h"
#include "common/TestSupport.h"
#include "core/CodePage.h"
#include "core/SysPar.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using vt::IniFile;

TEST(IniFile, ReadsCaseInsensitiveAndKeepsOtherLinesOnWrite)
{
    QTemporaryDir dir;
    const QString f = dir.filePath("a.ini");
    QFile out(f);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("; comment\r\n[SysPar]\r\nControl = 1\r\nname=会议\r\n\r\n[other]\r\nx=2\r\n");
    out.close();

    EXPECT_EQ(IniFile::read(f, "syspar", "control"), "1");
    EXPECT_EQ(IniFile::read(f, "SYSPAR", "NAME"), QString::fromUtf8("会议"));
    EXPECT_EQ(IniFile::read(f, "syspar", "missing", "d"), "d");
    EXPECT_EQ(IniFile::read(dir.filePath("none.ini"), "a", "b", "z"), "z");

    ASSERT_TRUE(IniFile::write(f, "syspar", "control", "0"));
    ASSERT_TRUE(IniFile::write(f, "syspar", "newkey", ""));
    ASSERT_TRUE(IniFile::write(f, "fresh", "k", "v"));
    EXPECT_EQ(IniFile::read(f, "syspar", "control"), "0");
    bool found = false;
    EXPECT_EQ(IniFile::read(f, "syspar", "newkey", "x", &found), "");
    EXPECT_TRUE(found);
    EXPECT_EQ(IniFile::read(f, "other", "x"), "2");
    EXPECT_EQ(IniFile::read(f, "fresh", "k"), "v");
    QFile in(f);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    EXPECT_TRUE(in.readAll().startsWith("; comment\r\n[SysPar]\r\nControl=0\r\nname="));

    ASSERT_TRUE(IniFile::removeSection(f, "SYSPAR"));
    EXPECT_EQ(IniFile::read(f, "syspar", "name", "gone"), "gone");
    EXPECT_EQ(IniFile::read(f, "other", "x"), "2");
}

// A Vote.ini written in GBK by the older program keeps its Chinese values
// through a write, which turns the file into UTF-8; a byte that is neither
// is replaced and the rewrite says so in the log.
TEST(IniFile, GbkFileIsReadAsGbkAndRewrittenAsUtf8)
{
    vt::test::TempApp app; // the program's error log
    vt::test::Boxes().clear();
    const QString f = app.sysRes() + "SysData/Vote.ini";
    const QString meet = QString::fromUtf8("二〇二四年会议.mdb");
    QFile out(f);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("[syspar]\r\nmeetfile=" + vt::CodePage::ToGbk(meet) + "\r\ncontrol=1\r\n[sign]\r\ntitlepass=" +
              vt::CodePage::ToGbk(QString::fromUtf8("通过")) + "\r\n");
    out.close();

    EXPECT_EQ(IniFile::read(f, "syspar", "meetfile"), meet);
    ASSERT_TRUE(IniFile::write(f, "syspar", "control", "0"));
    EXPECT_FALSE(QFile::exists(vt::gSysPath.ErrLog));

    QFile in(f);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QByteArray written = in.readAll();
    in.close();
    EXPECT_EQ(written, ("[syspar]\r\nmeetfile=" + meet +
                        "\r\ncontrol=0\r\n[sign]\r\ntitlepass=" + QString::fromUtf8("通过") + "\r\n")
                           .toUtf8());

    // 0xFF is no GBK lead byte: the one loss there is, and it is logged.
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("[a]\r\nk=" + vt::CodePage::ToGbk(QString::fromUtf8("会")) + "\xFF\r\n");
    out.close();
    ASSERT_TRUE(IniFile::write(f, "a", "j", "1"));
    QFile log(vt::gSysPath.ErrLog);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString logged = QString::fromUtf8(log.readAll());
    EXPECT_TRUE(logged.contains("Vote.ini 中有 1 个字节")) << logged.toStdString();
    EXPECT_EQ(logged.count('\n'), 1);
    EXPECT_TRUE(vt::test::Boxes().boxes.empty());
    EXPECT_EQ(IniFile::read(f, "a", "k"), QString::fromUtf8("会\uFFFD"));
}

// A line past 64 KB is no setting: it is skipped (and logged once per change
// of the file), the keys around it read as usual, and a write keeps it.
TEST(IniFile, OverlongLineIsSkippedAndLogged)
{
    vt::test::TempApp app;
    QFile::remove(vt::gSysPath.ErrLog);
    QTemporaryDir dir;
    const QString f = dir.filePath("Vote.ini");
    const QByteArray huge(70 * 1024, 'x');
    {
        QFile out(f);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("[syspar]\r\ncontrol=1\r\nbig=" + huge + "\r\n[" + huge + "]\r\nafter=2\r\n");
    }
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(IniFile::read(f, "syspar", "control"), "1");
        EXPECT_EQ(IniFile::read(f, "syspar", "big", "none"), "none");
        // The overlong header is skipped too, so its keys stay in the section before it.
        EXPECT_EQ(IniFile::read(f, "syspar", "after"), "2");
    }
    EXPECT_EQ(IniFile::keys(f, "syspar"), (QStringList{"control", "after"}));
    EXPECT_EQ(IniFile::sections(f), QStringList{"syspar"});
    auto logged = [] {
        QFile log(vt::gSysPath.ErrLog);
        return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
    };
    EXPECT_EQ(logged().count(QStringLiteral("超过64KB，已跳过")), 2) << logged().toStdString();
    EXPECT_TRUE(logged().contains(QStringLiteral("第3行")));

    // A change of the file is seen at the next read, even one of the same size.
    ASSERT_TRUE(IniFile::write(f, "syspar", "control", "0"));
    EXPECT_EQ(IniFile::read(f, "syspar", "control"), "0");
    {
        QFile out(f);
        ASSERT_TRUE(out.open(QIODevice::ReadWrite));
        ASSERT_TRUE(out.seek(QByteArray("[syspar]\r\ncontrol=").size()));
        out.write("7");
    }
    EXPECT_EQ(IniFile::read(f, "syspar", "control"), "7");
    QFile in(f);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    EXPECT_TRUE(in.readAll().contains("big=" + huge + "\r\n"));
}

// What the start-up check calls a damaged settings file, and what it does not.
TEST(IniFile, DamageIsBinaryBytesOrTextWithoutAnySection)
{
    QTemporaryDir dir;
    struct Case {
        const char* name;
        QByteArray bytes;
        bool damaged;
    };
    QByteArray garbage(4096, '\0');
    for (int i = 0; i < garbage.size(); ++i)
        garbage[i] = char((i * 7919 + 13) % 256);
    const Case cases[] = {
        {"binary", garbage, true},
        {"text without sections", "this is not\r\nan ini file\r\n", true},
        {"settings", "[syspar]\r\ncontrol=1\r\n", false},
        {"empty", "", false},
        {"comments only", "; nothing yet\r\n\r\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString f = dir.filePath(QString::fromLatin1(c.name) + ".ini");
        QFile out(f);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(c.bytes);
        out.close();
        EXPECT_EQ(!IniFile::damage(f).isEmpty(), c.damaged);
    }
    EXPECT_TRUE(IniFile::damage(dir.filePath("missing.ini")).isEmpty());
}
