#include "common/TestSupport.h"
#include "core/IniFile.h"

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
