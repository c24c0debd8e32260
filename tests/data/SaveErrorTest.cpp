// A save that fails tells the operator the cause and what to do in plain
// words; the error number and SQLite's own text go to the log only.
#include "DataFixture.h"
#include "data/mdlDbPrivate.h"

#include <cstring>
#include <functional>
#include <memory>
#include <sqlite3.h>

namespace vt::test {
namespace {

class SaveErrors : public MeetingFixture {
protected:
    void SetUp() override
    {
        MeetingFixture::SetUp();
        SqliteDb::Transaction tx(*gAdoConn);
        for (int i = 1; i <= 300; ++i)
            ASSERT_EQ(
                gAdoConn->execute("Insert Into T_RY(ry_no, ry_seat) Values(?, ?)", {QString::number(i), i}),
                1);
        ASSERT_TRUE(tx.commit());
        ASSERT_TRUE(LoadVoteMan());
        ASSERT_EQ(giVoteManCount, 300);
        for (int16_t i = 1; i <= giVoteManCount; ++i)
            gtVoteMan[i].ry_signTime =
                QStringLiteral("2026-12-13  09:00:%1 签到于主会场东侧入口").arg(i % 60);
    }

    static int SignedInFile()
    {
        SqlStatement st = gAdoConn->prepare("Select count(*) From T_RY Where ry_signTime<>''");
        return st.next() ? int(st.int64(0)) : -1;
    }
};

// Each cause the operator can act on, made to happen on the open meeting file.
TEST_F(SaveErrors, AFailedSaveNamesTheCauseAndWhatToDo)
{
    struct Case {
        const char* name;
        std::function<void(std::unique_ptr<SqliteDb>&)> cause;
        const char* words;   // the cause, as the operator reads it
        const char* advice;  // what to do
        const char* logged;  // the number and the cause, in the log only
        const char* english; // SQLite's own text
        const char* inLog;   // SQLite's own text as the log keeps it: a full disk in the program's word
    };
    const Case cases[] = {
        {"the disk is full",
         [](std::unique_ptr<SqliteDb>&) {
             // The file may not grow by a page.
             ASSERT_GE(gAdoConn->execute("PRAGMA max_page_count=1"), 0) << gAdoConn->error().toStdString();
         },
         "磁盘已满", "腾出磁盘空间", "错误13，", "database or disk is full", "磁盘空间不足"},
        {"the file is in use",
         [this](std::unique_ptr<SqliteDb>& other) {
             // Another program holds the file's write lock, and keeps it.
             other = HoldWriteLock(meeting_);
         },
         "文件正被其他程序使用", "关闭正在使用它的程序", "错误5，", "database is locked",
         "database is locked"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<SqliteDb> other;
        c.cause(other);
        Boxes().clear();
        QFile::remove(gSysPath.ErrLog);

        EXPECT_FALSE(SaveSignResult());

        ASSERT_EQ(Boxes().boxes.size(), 1u);
        // Titled as the vote stop's refusal is; the place it failed goes to the log.
        EXPECT_EQ(Boxes().boxes[0].title, QStringLiteral("提示"));
        const QString box = Boxes().boxes[0].text;
        EXPECT_TRUE(box.startsWith(QString::fromUtf8(c.words))) << box.toStdString();
        EXPECT_TRUE(box.contains(QString::fromUtf8(c.advice))) << box.toStdString();
        EXPECT_FALSE(box.contains(QStringLiteral("错误"))) << box.toStdString();
        EXPECT_FALSE(box.contains(QLatin1String(c.english))) << box.toStdString();
        const QString log = LogText();
        EXPECT_TRUE(log.contains(QString::fromUtf8(c.logged) + QString::fromUtf8(c.words)))
            << log.toStdString();
        EXPECT_TRUE(log.contains(QStringLiteral("mdlDbPrivate_SaveSignResult"))) << log.toStdString();
        EXPECT_TRUE(log.contains(QStringLiteral("（") + QString::fromUtf8(c.inLog) + QStringLiteral("）")))
            << log.toStdString();
        if (std::strcmp(c.inLog, c.english) != 0) {
            EXPECT_FALSE(log.contains(QLatin1String(c.english))) << log.toStdString();
        }
        other.reset();
        EXPECT_EQ(SignedInFile(), 0) << "nothing of the failed save is kept";
        // A single write reports the same way, without the SQL text.
        Boxes().clear();
        c.cause(other);
        EXPECT_EQ(AdoConnExecute("Update T_RY Set ry_resume=?", {QString(4000, QLatin1Char('x'))}), -1);
        ASSERT_EQ(Boxes().boxes.size(), 1u);
        EXPECT_TRUE(Boxes().boxes[0].text.startsWith(QString::fromUtf8(c.words)))
            << Boxes().boxes[0].text.toStdString();
        EXPECT_FALSE(Boxes().boxes[0].text.contains(QStringLiteral("Update")))
            << Boxes().boxes[0].text.toStdString();
        other.reset();
        ASSERT_GE(gAdoConn->execute("PRAGMA max_page_count=4294967294"), 0);
    }
    EXPECT_TRUE(SaveSignResult());
    EXPECT_EQ(SignedInFile(), 300);
}

// The causes no save can be made to meet here (a disk that fails, a file made
// read-only or damaged under the program) get their own plain words as well;
// a value the file refuses keeps the words it was refused with.
TEST(SaveErrorWords, EveryCauseTheOperatorCanActOnHasPlainWords)
{
    struct Case {
        int code;
        const char* english;
        const char* words;
    };
    const Case cases[] = {
        {SQLITE_FULL, "database or disk is full", "磁盘已满"},
        {SQLITE_IOERR_WRITE, "disk I/O error", "磁盘无法写入"},
        {SQLITE_IOERR_FSYNC, "disk I/O error", "磁盘无法写入"},
        {SQLITE_READONLY, "attempt to write a readonly database", "文件是只读的"},
        {SQLITE_READONLY_DBMOVED, "attempt to write a readonly database", "文件已不在原处"},
        {SQLITE_BUSY, "database is locked", "文件正被其他程序使用"},
        {SQLITE_LOCKED, "database table is locked", "文件正被其他程序使用"},
        {SQLITE_CORRUPT, "database disk image is malformed", "数据库文件已损坏"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        const QString text = SqliteDb::operatorText(c.code, QString::fromLatin1(c.english));
        EXPECT_TRUE(text.startsWith(QString::fromUtf8(c.words))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("。请"))) << text.toStdString();
        EXPECT_FALSE(text.contains(QLatin1String(c.english))) << text.toStdString();
    }
    EXPECT_EQ(SqliteDb::operatorText(SQLITE_CONSTRAINT_UNIQUE,
                                     QStringLiteral("UNIQUE constraint failed: T_YF.yf_name")),
              QStringLiteral("UNIQUE constraint failed: T_YF.yf_name"));
}

} // namespace
} // namespace vt::test
