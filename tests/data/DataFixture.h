#pragma once
// A program folder in a temporary directory with a meeting file made from the
// shipped template and opened as the current meeting.
#include "common/TestSupport.h"
#include "core/SysPar.h"
#include "data/mdlDb.h"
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
