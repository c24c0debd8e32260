/*
 * Test fixture that opens the device maintenance screen, frmMapEdit, on its own meeting database,
 * with globals set to known values, the device host bound to a simulated base of 20 keypads, and
 * the document opener and file dialog replaced. SetUp stores an empty map. A test then stores its
 * grid with StoreGrid or StoreMap, brings the host online with Online when it needs the base,
 * calls Open, and drives controls by object name through Ctl and Click. Exported documents are
 * collected in opened, and files for the open dialog are queued in picks. TearDown closes the
 * screen before unloading the host, restores the two hooks and the output folder, and resets the
 * seat array and gSysPar.
 */
#pragma once
// The device maintenance screen on a meeting file of its own, with the device
// host bound to a simulated base of 20 keypads.
#include "core/OfficeTestSupport.h"
#include "data/DataFixture.h"
#include "links/SdkTestSupport.h"

#include "controls/utlSeatMap.h"
#include "controls/utlXPGroup.h"
#include "core/FormSwitch.h"
#include "core/SysPar.h"
#include "core/widgets/CommonDialog.h"
#include "core/widgets/utlNumText.h"
#include "data/mdlDbPrivate.h"
#include "data/mdlMeetMap.h"
#include "data/mdlScanKey.h"
#include "links/ScreenReceivers.h"
#include "links/frmSDK.h"
#include "seating/devices/frmMapEdit.h"
#include "shell/frmLogin.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTreeWidget>

namespace vt::test {

class MapEditFixture : public MeetingFixture {
protected:
    void SetUp() override
    {
        MeetingFixture::SetUp();
        // Operator level 2 keeps the editing panels usable; at level 1 the layout, keypad and base
        // panels and the map are disabled.
        gOperatorLevel = 2;
        gSysPar.keyboardtype = 0;
        gSysPar.seatshowkeytag = 0;
        gSysPar.seatshowtxt = 0;
        gSysPar.BaseID = 1;
        gSysPar.ConnectType = 0;
        gCurFormIdx = FormNo::Main;
        gBaseID = 0;
        gBaseState = 0;
        gScanType = 0;
        // A step time of zero makes the simulator answer without delay.
        sim.setStepMs(0);
        SetOfficeOutputFolder(app_->root() + QStringLiteral("/out/"));
        // Exports are recorded instead of opened, and each one reports success to the caller.
        previousOpener_ = SetDocumentOpener([this](const QString& p) {
            opened.push_back(p);
            return true;
        });
        // Each open dialog takes the next queued path. An empty queue answers like a cancelled
        // dialog, with no file.
        previousDialog_ = SetFileDialogHandler([this](const FileDialogRequest&) {
            return picks.isEmpty() ? QStringList{} : QStringList{picks.takeFirst()};
        });
        // Every test starts with an empty map stored in the meeting.
        StoreMap(QString());
    }
    void TearDown() override
    {
        // The screen is closed before the host is unloaded. Deferred deletes are then flushed so
        // neither object outlives the test.
        CloseScreen();
        frmSDK::Unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        gMapEditReceiver = {};
        gbMapEditOpen = false;
        gOperatorLevel = 0;
        SetDocumentOpener(previousOpener_);
        SetFileDialogHandler(previousDialog_);
        SetOfficeOutputFolder(QString());
        // Loading an empty map text resets the seat array for the next test.
        GetSeatMap(QString());
        gsSeatMapPar.clear();
        gSysPar = SysParType{};
        MeetingFixture::TearDown();
    }

    // Stores the map text in the meeting and loads it as the open meeting does.
    void StoreMap(const QString& text)
    {
        // The table holds one map row, so the old row is deleted before the insert.
        AdoConnExecute("Delete From T_ZX");
        ASSERT_EQ(AdoConnExecute("Insert Into T_ZX(zx_par) Values(?)", {text}), 1);
        LoadSeatMap();
    }
    // A stored map of rows x columns, every cell a seat numbered in map order on base 1.
    void StoreGrid(int rows, int cols)
    {
        // For a 2 x 2 grid, cells (1,1), (1,2), (2,1) and (2,2) get seat and keypad numbers 1 to
        // 4, all on base 1, each with SimBaseStation::SnFor of its number.
        IniArySeatMap(int16_t(rows), int16_t(cols));
        int n = 0;
        for (int r = 1; r <= rows; ++r)
            for (int c = 1; c <= cols; ++c) {
                ++n;
                gtSeatMap(r, c).iSeatNo = int16_t(n);
                gtSeatMap(r, c).iBaseNo = 1;
                gtSeatMap(r, c).iKeyNo = int16_t(n);
                gtSeatMap(r, c).sKeySN = SimBaseStation::SnFor(n);
            }
        StoreMap(LetSeatMap());
    }

    // The host on the simulated base, online.
    bool Online()
    {
        // The simulator is attached only to a host created here; a host that already exists keeps
        // its connection.
        const bool fresh = !frmSDK::exists();
        frmSDK* h = frmSDK::instance();
        if (fresh)
            h->baseConnection()->SetSimulator(&sim);
        // This fails if the connection does not open or no delayed step gets scheduled. The delay
        // timer is then run by hand instead of waited for, and the base counts as online once
        // gBaseState reaches 1.
        if (!h->OpenConnect() || !WaitUntil([h] { return h->delayPending(); }))
            return false;
        h->tmrDelay_Timer();
        return WaitUntil([] { return gBaseState == 1; });
    }
    static void Deliver()
    {
        // Three rounds let events posted by the handlers of earlier events run as well.
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }

    frmMapEdit* Open()
    {
        SwitchFormTo();
        // The result is null when ShowScreen did not create the screen.
        return frmMapEdit::exists() ? frmMapEdit::instance() : nullptr;
    }
    static void SwitchFormTo() { frmMapEdit::ShowScreen(); }
    void CloseScreen()
    {
        if (!frmMapEdit::exists())
            return;
        // Up to three questions are answered No, so unsaved changes are dropped when the screen
        // closes.
        Boxes().answers = {vbNo, vbNo, vbNo};
        frmMapEdit::instance()->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    template <class T> static T* Ctl(const char* name)
    {
        // This check is non-fatal: the failure names the control, and a null pointer is returned.
        T* c = frmMapEdit::instance()->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
    static void Click(const char* name) { Ctl<QPushButton>(name)->click(); }
    static QString LastBox() { return Boxes().boxes.empty() ? QString() : Boxes().boxes.back().text; }
    static QStringList StoredMaps()
    {
        QStringList out;
        SqlStatement a = gAdoConn->prepare("Select zx_par From T_ZX");
        // Entry 0 is the meeting database and entry 1 the system database; an empty text stands
        // where a table has no row.
        out << (a.next() ? a.text(0) : QString());
        if (!gAdoConnSys)
            OpenADOConnSys();
        SqlStatement b = gAdoConnSys->prepare("Select zx_par From T_ZX Order By rowid");
        out << (b.next() ? b.text(0) : QString());
        return out;
    }
    // The table cell of data row r (from 1) and column c.
    static QString Cell(int r, int c)
    {
        // Row r maps to table row r - 1, but c is used as given, because table column 0 holds the
        // position text. A missing item reads as empty.
        QTableWidgetItem* it = Ctl<QTableWidget>("mshSeatTable")->item(r - 1, c);
        return it ? it->text() : QString();
    }
    static void SetCell(int r, int c, const QString& text)
    {
        Ctl<QTableWidget>("mshSeatTable")->item(r - 1, c)->setText(text);
    }
    // Applies entry 0 of the layout panel: a new grid.
    static void NewGrid(int rows, int cols)
    {
        frmMapEdit* f = frmMapEdit::instance();
        Ctl<utlNumText>("untRows")->setValue(rows);
        Ctl<utlNumText>("untCols")->setValue(cols);
        // Layout entry 0 must be selected before cmdSeatSet applies the new rows and columns.
        f->SeatSetClick(0);
        Click("cmdSeatSet");
    }

    // The simulated base holds 20 keypads.
    SimBaseStation sim{20};
    std::vector<QString> opened;
    QStringList picks;
    DocumentOpener previousOpener_;
    FileDialogHandler previousDialog_;
};

} // namespace vt::test
