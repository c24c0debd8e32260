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
