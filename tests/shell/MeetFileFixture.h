/*
 * Each test starts with the old meeting already opened through OpenMeetFile, and the recorders
 * cleared so they hold only what the test does. Window hooks and the projection reset are replaced
 * by recorders: the hooks append to calls and the reset counts projectionResets. File dialogs take
 * their answers from dialogAnswers in order and log every request in dialogs. MarkPositions plants
 * a running meeting's positions, so PositionsReset and PositionsKept tell whether an operation
 * cleared them. TearDown puts back the previous dialog handler and closes both databases before
 * the temporary folder goes.
 */
#pragma once
// A program folder of its own with an open meeting file ("旧会议.QMF", three
// delegates) in the meeting-file folder, scripted file dialogs and a recorded
// main window.
#include "common/TestSupport.h"
#include "core/SysPar.h"
#include "core/mdlFile.h"
#include "core/mdlIniFile.h"
#include "core/widgets/CommonDialog.h"
#include "data/SqliteDb.h"
#include "data/mdlDb.h"
#include "data/mdlDbPrivate.h"
#include "data/mdlFlowPar.h"
#include "data/mdlSysDB.h"
#include "data/mdlVote.h"
#include "shell/mdlMeetFile.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <deque>
#include <gtest/gtest.h>
#include <memory>

namespace vt::test {

// Every row of every meeting table, as text.
inline QStringList Content(const QString& file)
{
    // Rows are ordered by rowid, so two snapshots match only when both contents and insertion
    // order agree.
    QStringList out;
    for (const char* t : {"T_HY", "T_RY", "T_YA", "T_AJ", "T_TY", "T_ZX"})
        out << Rows(file,
                    QStringLiteral("Select * From ") + QLatin1String(t) + QStringLiteral(" Order By rowid"));
    return out;
}

inline QByteArray Bytes(const QString& file)
{
    QFile f(file);
    // A file that cannot be opened gives an empty array, the same as an empty file.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class MeetFileFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        Boxes().clear();
        app_ = std::make_unique<TempApp>();
        QDir().mkpath(gSysPath.MeetFile);
        // Parameters and meeting info are reset so nothing from an earlier test leaks in.
        gSysPar = SysParType{};
        gtMeetInfo = MeetInfoType{};
        gMeetFileWindow.flashMeetTitle = [this] {
            calls << QStringLiteral("title:") + GetFileName(sPath, true);
        };
        gMeetFileWindow.enableMeetMenu = [this](bool on) { calls << QStringLiteral("enable:%1").arg(on); };
        gMeetFileWindow.meetingClosed = [this] { calls << QStringLiteral("closed"); };
        gResetProjectionItem = [this] { ++projectionResets; };
        // A cancelled dialog is an empty list, given both for an empty answer and when the queued
        // answers have run out.
        previousDialog_ = SetFileDialogHandler([this](const FileDialogRequest& r) {
            dialogs.push_back(r);
            if (dialogAnswers.empty())
                return QStringList();
            const QString a = dialogAnswers.front();
            dialogAnswers.pop_front();
            return a.isEmpty() ? QStringList() : QStringList{a};
        });

        old_ = NewMeetingFile(QStringLiteral("旧会议.QMF"));
        ASSERT_FALSE(old_.isEmpty());
        {
            SqliteDb db;
            ASSERT_TRUE(db.open(old_, SqliteDb::Mode::Meeting));
            // Exactly one T_HY row must change, so the new file must hold a single meeting row.
            ASSERT_EQ(db.execute(QStringLiteral("Update T_HY Set hy_name='旧会议', hy_manproper=3")), 1);
            for (const char* n : {"张三", "李四", "王五"})
                ASSERT_EQ(
                    db.execute(QStringLiteral("Insert Into T_RY(ry_name) Values(?)"), {QString::fromUtf8(n)}),
                    1);
        }
        // The old meeting is opened as a real opening, then calls are cleared so tests see only
        // their own hook calls.
        ASSERT_TRUE(OpenMeetFile(old_, false, moOpen));
        calls.clear();
        MarkPositions();
        Boxes().clear();
    }

    void TearDown() override
    {
        // The dialog handler saved in SetUp is restored first, so later tests get the dialogs they
        // had before.
        SetFileDialogHandler(previousDialog_);
        CloseADOConn(QStringLiteral("test"));
        CloseADOConnSys();
        sPath.clear();
        gMeetFileWindow = {};
        gResetProjectionItem = {};
        MarkPositions();
        gCurFlowIdx = 0;
        gSysPar = SysParType{};
        gtMeetInfo = MeetInfoType{};
        // The folder is dropped only after both database connections are closed.
        app_.reset();
        Boxes().clear();
    }

    QString IniMeetFile() const
    {
        return GetIniKey(QStringLiteral("syspar"), QStringLiteral("meetfile"), gSysPath.VoteIni);
    }

    // The old meeting is still the open one, the one named as the meeting
    // file, and its database answers.
    void ExpectOldMeetingUsable()
    {
        EXPECT_EQ(sPath, old_);
        EXPECT_EQ(gSysPar.meetfile, old_);
        ASSERT_TRUE(gAdoConn && gAdoConn->isOpen());
        ASSERT_TRUE(OpenAdoRst(QStringLiteral("Select ry_name From T_RY")));
        // Three rows match the three delegates inserted in SetUp, and giVoteManCount must agree
        // with them.
        EXPECT_EQ(gAdoRst.count(), 3);
        CloseAdoRst();
        EXPECT_EQ(giVoteManCount, 3);
    }

    // A current agenda item, its action name and a projection item, as a
    // running meeting has them.
    void MarkPositions()
    {
        gCurFlowIdx = 4;
        gtFVYA.ya_id = 17;
        gsActionName = QStringLiteral("表决");
        projectionResets = 0;
    }
    bool PositionsReset() const
    {
        // Exactly one projection reset counts; none, or two, means the reset did not happen once.
        return gCurFlowIdx == 0 && gtFVYA.ya_id == 0 && gsActionName.isEmpty() && projectionResets == 1;
    }
    bool PositionsKept() const
    {
        return gCurFlowIdx == 4 && gtFVYA.ya_id == 17 && gsActionName == QStringLiteral("表决") &&
               projectionResets == 0;
    }

    QStringList BoxTexts() const
    {
        QStringList out;
        for (const auto& b : Boxes().boxes)
            out << b.title + QStringLiteral(": ") + b.text;
        return out;
    }

    // Hidden build files left in a folder.
    static QStringList Leftovers(const QString& folder)
    {
        // Only names starting with a dot are kept.
        return QDir(folder)
            .entryList(QDir::Files | QDir::Hidden)
            .filter(QRegularExpression(QStringLiteral("^\\.")));
    }

    std::unique_ptr<TempApp> app_;
    QString old_;
    QStringList calls;
    int projectionResets = 0;
    std::vector<FileDialogRequest> dialogs;
    std::deque<QString> dialogAnswers;
    FileDialogHandler previousDialog_;
};

} // namespace vt::test
