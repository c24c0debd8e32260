/*
 * Builds a temporary program folder, resets the global settings and meeting state, and creates a
 * meeting file whose single meeting row gets a name with a CR LF break, 5 expected attendees and
 * one date. Tests then write delegates and agenda items straight through db_ with exec, and call
 * openMeeting to load the file through the program's own connection before any report form is
 * created. TearDown closes db_ and both program connections, clears the globals and vote items,
 * and only then releases the temporary folder.
 */
#pragma once
// A program folder with a meeting file made in it: delegates with sign-in
// times, agenda items with stored results, named answers, and the meeting
// opened as the current one.
#include "common/TestSupport.h"
#include "core/SysPar.h"
#include "core/mdlShowPar.h"
#include "core/mdlString.h"
#include "data/SqliteDb.h"
#include "data/mdlDb.h"
#include "data/mdlDbPrivate.h"
#include "data/mdlFlowPar.h"
#include "data/mdlSysDB.h"
#include "data/mdlVote.h"
#include "data/mdlVoteItem.h"

#include <QDir>
#include <QVariantList>
#include <gtest/gtest.h>
#include <memory>

namespace vt::test
{

// One row of T_RY. The strings are UTF-8 literals, and an empty signTime is stored as an empty
// string.
struct Delegate {
    const char* no;
    const char* name;
    int seat;
    int ic;
    const char* unit;
    const char* signTime;
};

class ReportFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Cleared first so that message boxes raised by earlier tests are not counted.
        Boxes().clear();
        app_ = std::make_unique<TempApp>();
        QDir().mkpath(gSysPath.MeetFile);
        gSysPar = SysParType{};
        gtMeetInfo = MeetInfoType{};
        gtFVYA = YaType{};
        gtFlowPar = FlowParType{};
        gVoteResult = VoteResultType{};
        ASSERT_TRUE(LoadShowPar());
        // Level 3 is the default; the chooser test shows that level 1 disables the column chooser
        // and level 2 enables it.
        gOperatorLevel = 3;
        meeting_ = NewMeetingFile(QStringLiteral("报表会议.QMF"));
        ASSERT_FALSE(meeting_.isEmpty());
        ASSERT_TRUE(db_.open(meeting_, SqliteDb::Mode::Meeting));
        // exec returns the number of rows changed, so the 1 checks that the new meeting file holds
        // exactly one meeting row.
        ASSERT_EQ(exec("Update T_HY Set hy_name=?, hy_manproper=5, hy_datebegin='2026-03-01', "
                       "hy_dateend='2026-03-01'",
                       {QStringLiteral("第一次\r\n全体会议")}),
                  1);
    }

    void TearDown() override
    {
        db_.close();
        CloseADOConn(QStringLiteral("test"));
        CloseADOConnSys();
        sPath.clear();
        gSysPar = SysParType{};
        gtMeetInfo = MeetInfoType{};
        gOperatorLevel = 0;
        ClearVoteItems();
        // Released after every connection and the database handle are closed.
        app_.reset();
        Boxes().clear();
    }

    int exec(const char* sql, const QVariantList& values = {})
    {
        return db_.execute(QString::fromUtf8(sql), values);
    }

    void addDelegates(const std::vector<Delegate>& people)
    {
        // An ASSERT failure here returns only from this helper, so the remaining delegates are
        // skipped while the calling test goes on.
        for (const Delegate& d : people)
            ASSERT_EQ(exec("Insert Into T_RY(ry_no, ry_name, ry_seat, ry_ic, ry_unit, ry_signTime) "
                           "Values(?,?,?,?,?,?)",
                           {QString::fromUtf8(d.no), QString::fromUtf8(d.name), d.seat, d.ic,
                            QString::fromUtf8(d.unit), QString::fromUtf8(d.signTime)}),
                      1);
    }

    // An agenda item; returns its id.
    int addItem(int no, const QString& name, int style, const QString& par, const QString& result,
                const QString& date, int rule = 0, const QString& flash = QString(), int type2 = 0, int nokey = 0)
    {
        // EXPECT rather than ASSERT, because gtest's ASSERT macros need a void function and this
        // one returns the id. Every item is stored with ya_state 1.
        EXPECT_EQ(exec("Insert Into T_YA(ya_no, ya_name, ya_style, ya_par, ya_result, ya_date, ya_rule, ya_flash, "
                       "ya_type2, ya_nokey, ya_state) Values(?,?,?,?,?,?,?,?,?,?,1)",
                       {no, name, style, par, result, date, rule, flash, type2, nokey}),
                  1);
        return int(db_.lastInsertId());
    }

    // The stored result of a counted item: the eight fields of ya_result.
    static QString Result(int present, int pressed, const QString& tallies, const QString& text)
    {
        // The fifth field is present − pressed, so Result(8, 7, …) stores 1 not pressed, which the
        // batch-vote report shows as "未按人数：1".
        return JoinEsc(QStringList{QString(), QStringLiteral("5"), QString::number(present),
                                   QString::number(pressed), QString::number(present - pressed), tallies, text,
                                   QString()},
                       QLatin1Char('|'));
    }

    // Opens the meeting file as the program does before a report opens.
    void openMeeting()
    {
        // The program connection reads the meeting path from sPath, so it must be set before
        // OpenADOConn.
        sPath = meeting_;
        ASSERT_TRUE(OpenADOConn());
        ASSERT_TRUE(LoadMeetInfo());
        LoadVoteMan();
        // Messages raised while loading are dropped, so that tests count only those raised by the
        // report itself.
        Boxes().clear();
    }

    std::unique_ptr<TempApp> app_;
    QString meeting_;
    // A connection of the test's own, separate from the program's, used to write rows before
    // openMeeting loads them.
    SqliteDb db_;
};

} // namespace vt::test
