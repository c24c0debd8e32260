#pragma once
// A program folder with the shipped option names and display templates, a
// keypad table whose effective answers a test writes directly, and the
// current item prepared the way the live console prepares it.
#include "common/TestSupport.h"
#include "core/SysPar.h"
#include "core/mdlShowPar.h"
#include "core/mdlString.h"
#include "data/mdlDbPrivate.h"
#include "data/mdlFlowPar.h"
#include "data/mdlKeyTable.h"
#include "data/mdlResultPage.h"
#include "data/mdlScanKey.h"
#include "data/mdlSysDB.h"
#include "data/mdlVote.h"
#include "data/mdlVoteItem.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <memory>

namespace vt::test {

// An escaped "|" list, the packed form of parameters, results and download data.
inline QString Par(const QStringList& fields) { return JoinEsc(fields, QLatin1Char('|')); }

class CountingFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        app_ = std::make_unique<TempApp>();
        Boxes().clear();
        ASSERT_TRUE(LoadShowPar());
        gSysPar = SysParType();
        gSysPar.VotePercentDigits = 2;
        gtMeetInfo = MeetInfoType();
        gVoteResult = VoteResultType();
        gtFVYA = YaType();
        gtFlowPar = FlowParType();
        gbKeyScanning = false;
        gbFlowParOK = false;
        giResultStyle = 0;
        gbShowPercent = false;
        giPageItems = 0;
        giCountWidth = 0;
        ClearVoteItems();
    }
    void TearDown() override
    {
        IniKeyTable({});
        gsRecvKey = TextArray();
        gsValidKey = TextArray();
        giRecvCols = 0;
        gScanType = 0;
        gdOtherName.clear();
        ClearVoteItems();
        gbKeyScanning = false;
        CloseADOConnSys();
        app_.reset();
        Boxes().clear();
    }

    // Keypads "1".."n" with answer columns 0..k, all signed in.
    static void Keypads(int n, int k)
    {
        QStringList tags{QString()};
        for (int i = 1; i <= n; ++i)
            tags << QString::number(i);
        IniKeyTable(tags);
        ReDimRecvKey(k);
        for (int i = 1; i <= n; ++i)
            gtKey[i].bytState = ksSigned;
    }
    // One keypad per character, column 1: '0' no answer, else the option.
    static void Answers(const QString& keys)
    {
        Keypads(static_cast<int>(keys.size()), 1);
        for (int i = 0; i < keys.size(); ++i) {
            if (keys[i] != QLatin1Char('0'))
                gsValidKey.at(i + 1, 1) = QString(keys[i]);
        }
    }
    // n keypads answering "1" (yes), m "2" (no), the rest none.
    static QString Votes(int yes, int no, int none)
    {
        return QString(yes, QLatin1Char('1')) + QString(no, QLatin1Char('2')) +
               QString(none, QLatin1Char('0'));
    }
    // Prepares the current item as the live console does: parameters, then
    // the option table.
    static void Prepare(int16_t style, int16_t keySet, const QString& par, const QString& flash = QString())
    {
        gtFVYA.ya_style = style;
        gtFVYA.ya_type2 = keySet;
        gtFVYA.ya_par = par;
        gtFVYA.ya_flash = flash;
        gbFlowParOK = GetDBFlowPar(style, par);
        ASSERT_TRUE(gbFlowParOK);
        IniCurFlowItem();
    }
    static void Attendance(int16_t expected, int16_t present)
    {
        gtMeetInfo.hy_manproper = expected;
        gtMeetInfo.iPresentCount = present;
    }
    struct CountResult {
        int16_t state = 0;
        QString text;
        QString tallies;
    };
    // StatVoteResult with a state of 0 and empty texts passed in.
    static CountResult Stat(bool live)
    {
        CountResult r;
        StatVoteResult(live, r.state, r.text, r.tallies);
        return r;
    }
    static QStringList Counts()
    {
        QStringList out;
        for (int i = 0; i <= giVoteItemCount; ++i)
            out << gtVoteItem[i].sCount;
        return out;
    }

    std::unique_ptr<TempApp> app_;
};

} // namespace vt::test
