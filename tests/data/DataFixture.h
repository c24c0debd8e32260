#pragma once
// A program folder in a temporary directory with a meeting file made from the
// shipped template and opened as the current meeting.
#include "common/TestSupport.h"
#include "core/SysPar.h"
#include "data/mdlDb.h"
#include "data/SqliteDb.h"
#include "data/mdlSysDB.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <memory>

namespace vt::test
{

// The whole error log of the temporary program folder.
inline QString LogText()
{
    QFile f(gSysPath.ErrLog);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// zx_par of the first T_ZX row of the meeting database and of SysDB.mdb.
inline QStringList StoredSeatMaps()
{
    QStringList out;
    SqlStatement a = gAdoConn->prepare("Select zx_par From T_ZX Order By rowid");
    out << (a.next() ? a.text(0) : QString());
    if (!gAdoConnSys)
        OpenADOConnSys();
    SqlStatement b = gAdoConnSys->prepare("Select zx_par From T_ZX Order By rowid");
    out << (b.next() ? b.text(0) : QString());
    return out;
}

class MeetingFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Boxes().clear();
        app_ = std::make_unique<TempApp>();
        QDir().mkpath(gSysPath.MeetFile);
        meeting_ = newMeetingFile(QStringLiteral("测试会议.QMF"));
        sPath = meeting_;
        ASSERT_TRUE(OpenADOConn());
        Boxes().clear();
    }
    void TearDown() override
    {
        CloseADOConn(QStringLiteral("test"));
        CloseADOConnSys();
        sPath.clear();
        glCntRecord = 0;
        glCntRecordSys = 0;
        app_.reset();
        Boxes().clear();
    }
    // A copy of the shipped empty meeting database.
    static QString newMeetingFile(const QString& name)
    {
        const QString path = NewMeetingFile(name);
        EXPECT_FALSE(path.isEmpty());
        return path;
    }

    std::unique_ptr<TempApp> app_;
    QString meeting_;
};

} // namespace vt::test
