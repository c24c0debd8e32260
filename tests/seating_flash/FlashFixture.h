#pragma once
// A meeting with a hall of seats, each with its own simulated keypad, the
// device host bound to the simulated base and an election and a batch-vote
// download table; the download screens are opened as the agenda editor does.
#include "data/DataFixture.h"
#include "links/SdkTestSupport.h"

#include "controls/utlSeatMap.h"
#include "core/FormSwitch.h"
#include "core/SysPar.h"
#include "core/mdlIniFile.h"
#include "core/mdlString.h"
#include "core/widgets/ModalScreen.h"
#include "data/mdlDbPrivate.h"
#include "data/mdlFlashTable.h"
#include "data/mdlKeyTable.h"
#include "data/mdlMeetMap.h"
#include "links/ScreenReceivers.h"
#include "links/frmSDK.h"
#include "seating/SeatingStart.h"
#include "seating/devices/frmFlash.h"
#include "seating/devices/frmFlashProcess.h"
#include "shell/AgendaLinks.h"

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

namespace vt::test {

class FlashFixture : public MeetingFixture {
protected:
    void SetUp() override
    {
        MeetingFixture::SetUp();
        gSysPar.keyboardtype = 2;
        gSysPar.seatshowkeytag = 0;
        gSysPar.seatshowtxt = 0;
        gSysPar.BaseID = 1;
        gSysPar.ConnectType = 0;
        gCurFormIdx = FormNo::Main;
        sim.setStepMs(0);
        SetModalRunner([](QWidget* w, QWidget*) { w->show(); });
        gAgendaEditor.EnabledForm = [this](bool on) { editorEnabled.push_back(on); };
        InstallSeating();
    }
    void TearDown() override
    {
        Boxes().answers = {vbYes, vbYes, vbYes};
        if (frmFlashProcess::exists())
            frmFlashProcess::instance()->close();
        frmFlash::Unload();
        frmSDK::Unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        gFlashReceiver = {};
        gAgendaEditor = {};
        gFlashForAgenda = {};
        SetModalRunner({});
        GetSeatMap(QString());
        gtVoteMan = {VoteManType{}};
        giVoteManCount = 0;
        IniKeyTable({QString()});
        gsFlashTable.clear();
        giFlashMode = 0;
        gSysPar = SysParType{};
        MeetingFixture::TearDown();
    }

    // A hall of rows x cols seats numbered in map order, seat n with keypad n
    // (and its simulated SN) and a delegate, except the seats listed.
    void Hall(int rows, int cols, const QList<int>& noDelegate = {})
    {
        IniArySeatMap(int16_t(rows), int16_t(cols));
        gtVoteMan = {VoteManType{}};
        int n = 0;
        for (int r = 1; r <= rows; ++r)
            for (int c = 1; c <= cols; ++c) {
                SeatType& s = gtSeatMap(r, c);
                s.iSeatNo = int16_t(++n);
                s.iBaseNo = 1;
                s.iKeyNo = int16_t(n);
                s.sKeySN = SimBaseStation::SnFor(n);
                if (noDelegate.contains(n))
                    continue;
                VoteManType m;
                m.ry_id = n;
                m.ry_name = QStringLiteral("代表%1").arg(n);
                m.ry_seat = int16_t(n);
                m.KeyTag = GetSeatKeyTag(int16_t(r), int16_t(c));
                gtVoteMan.push_back(m);
            }
        giVoteManCount = int16_t(gtVoteMan.size() - 1);
        gsSeatMapPar = LetSeatMap();
    }

    // The download table of the kind as the agenda editor leaves it: saved
    // to its file and held in the record layout.
    static void Table(int32_t kind, const QStringList& entries)
    {
        QStringList coded;
        for (int i = 0; i < entries.size(); ++i)
            coded << JoinEsc(QStringList{QString::number(i + 1), QStringLiteral("0"), entries[i]},
                             QLatin1Char('<'));
        QStringList record{QStringLiteral("1"),
                           QString::number(entries.size()),
                           QStringLiteral("1"),
                           kind == ftElection ? QStringLiteral("选举") : QStringLiteral("0"),
                           QStringLiteral("0"),
                           QStringLiteral("0"),
                           QStringLiteral("0"),
                           QStringLiteral("0"),
                           JoinEsc(coded, QLatin1Char('/'))};
        gsFlashTable.clear();
        gsFlashTable.resize(1, 1);
        gsFlashTable.at(1, 0) = QStringLiteral("1");
        gsFlashTable.at(1, 1) = JoinEsc(record, QLatin1Char('|'));
        ASSERT_TRUE(SaveFlashFile(kind));
        giFlashMode = kind == ftElection ? 34 : 30;
        giFlashType = kind;
    }

    // The host on the simulated base, online.
    bool Online() { return HostOnline(sim); }

    // Opens the progress dialog as the agenda editor does.
    static frmFlashProcess* OpenDialog(int16_t eType = 0)
    {
        gFlashForAgenda.ShowFlash(eType, QStringLiteral("单个选举名单 选举主任"));
        return frmFlashProcess::exists() ? frmFlashProcess::instance() : nullptr;
    }
    static frmFlash* Screen() { return frmFlash::exists() ? frmFlash::instance() : nullptr; }

    template <class T> static T* In(QWidget* w, const QString& name)
    {
        T* c = w ? w->findChild<T*>(name) : nullptr;
        EXPECT_NE(c, nullptr) << name.toStdString();
        return c;
    }
    static QString DialogText(const char* name)
    {
        return In<QLabel>(frmFlashProcess::instance(), QString::fromLatin1(name))->text();
    }
    static void ClickDialog(int i)
    {
        In<QPushButton>(frmFlashProcess::instance(), QStringLiteral("cmdMenu%1").arg(i))->click();
    }
    static void ClickScreen(int i)
    {
        In<QPushButton>(frmFlash::instance(), QStringLiteral("cmdMenu%1").arg(i))->click();
    }
    // Seats whose keypad took the download.
    static int Flashed()
    {
        int n = 0;
        for (int r = 1; r <= gtSeatMap.rows(); ++r)
            for (int c = 1; c <= gtSeatMap.cols(); ++c)
                n += frmFlash::instance()->flashState(r, c) == fsFlashed;
        return n;
    }
    // The "succeeded/seats" text of the kind's stored record.
    static QString RecordKey(const QString& section = QStringLiteral("VoteItem"))
    {
        return GetIniKey(section, QStringLiteral("flashkey"), gSysPath.FlashRecord);
    }
    // Runs the events until the run has ended.
    static bool RunEnds()
    {
        return WaitUntil([] { return !frmFlash::exists() || !frmFlash::instance()->flashing(); });
    }

    // Keypads that began a download, in order, heard on the host's list objects.
    struct Heard {
        QStringList began;
        QList<QMetaObject::Connection> links;
        explicit Heard(frmSDK* h)
        {
            auto take = [this](int key, int, const QString& info) {
                if (info == QLatin1String("BEGIN"))
                    began << QString::number(key);
            };
            links << QObject::connect(h->election(), &Election::DataDownload, take);
            links << QObject::connect(h->batchVote(), &BatchVote::DataDownload, take);
        }
        ~Heard()
        {
            for (auto& l : links)
                QObject::disconnect(l);
        }
    };

    // The share of a seat's cell painted in a colour (red in the low byte).
    static double SeatShare(int row, int col, uint32_t vbColour)
    {
        utlSeatMap* map = In<utlSeatMap>(frmFlash::instance(), QStringLiteral("utlSeatMap"));
        const QRect box = map->CellRect(row, col).intersected(map->Surface().rect());
        const QColor want(int(vbColour & 0xFF), int((vbColour >> 8) & 0xFF), int((vbColour >> 16) & 0xFF));
        int hit = 0, all = 0;
        for (int y = box.top(); y <= box.bottom(); ++y)
            for (int x = box.left(); x <= box.right(); ++x, ++all)
                hit += QColor(map->Surface().pixel(x, y)) == want;
        return all ? double(hit) / all : 0;
    }

    SimBaseStation sim{30};
    std::vector<bool> editorEnabled;
};

} // namespace vt::test
