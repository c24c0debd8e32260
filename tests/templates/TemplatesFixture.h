/*
 * Gives each template test freshly set globals and records what the code under test asks of the
 * template designer. SetUp saves gSysPar and gShowPar, creates the TempApp, loads the show
 * parameters, sets operator level 3 and clears the template list and the current template. It also
 * replaces the modal runner so a dialog is only shown and returns at once, and points both
 * gTempletDesigner callbacks at the shown and showPars vectors. TearDown undoes this in order:
 * leftover windows are deleted and their deferred deletes flushed before the hooks are cleared,
 * the system connection closed and the app released, then the saved globals come back.
 */
#pragma once
// A program folder of its own with the shipped system database, the option key
// sets of the shipped Portray.ini, the dialogs opened without a nested event
// loop and the designer's calls recorded.
#include "common/TestSupport.h"
#include "core/SysPar.h"
#include "core/mdlShowPar.h"
#include "core/widgets/ModalScreen.h"
#include "data/mdlSysDB.h"
#include "data/mdlVoteItem.h"
#include "templates/TempletDesignerLink.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace vt::test {

// One recorded designer call; SetShowPar has no sub-kind, so its records keep subKind 0.
struct DesignerCall {
    int16_t kind = 0;
    int16_t subKind = 0;
    QString text; // sType of ShowTemplet, sPar of SetShowPar
};

class TemplatesFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        Boxes().clear();
        // Copies restored in TearDown, since tests change the configured names and keyboard type.
        sysPar_ = gSysPar;
        showPar_ = gShowPar;
        app_ = std::make_unique<TempApp>();
        LoadShowPar();
        SetKeyboardType(0);
        gSysPar.keyboardtype = 0;
        // Level 3 leaves the dialogs editable; tests of the read-only view set level 1 themselves.
        gOperatorLevel = 3;
        // A single empty record, so a test can tell a full reload of the templates by a size above
        // 1.
        gtAllMB = {MBType{}};
        gtFVMB = MBType{};
        // Showing the screen and returning at once lets a test reach into the dialog while it is
        // open.
        SetModalRunner([](QWidget* screen, QWidget*) { screen->show(); });
        gTempletDesigner.ShowTemplet = [this](int16_t k, int16_t s, const QString& t) {
            shown.push_back({k, s, t});
        };
        gTempletDesigner.SetShowPar = [this](int16_t k, const QString& p) { showPars.push_back({k, 0, p}); };
    }

    void TearDown() override
    {
        // Windows closed with WA_DeleteOnClose may still exist; deleting them here keeps them from
        // touching the database after it is closed.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->testAttribute(Qt::WA_DeleteOnClose))
                delete w;
        Settle();
        gTempletDesigner = {};
        SetModalRunner({});
        // The connection is closed before app_ is released.
        CloseADOConnSys();
        app_.reset();
        gSysPar = sysPar_;
        gShowPar = showPar_;
        SetKeyboardType(gSysPar.keyboardtype);
        gOperatorLevel = 0;
        Boxes().clear();
    }

    // Delivers only the pending DeferredDelete events, so widgets closed by a test are really gone
    // without running an event loop.
    static void Settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    template <typename T> static T* Ctl(QWidget* screen, const QString& name)
    {
        // A missing child adds a non-fatal failure and yields nullptr, so the test goes on and a
        // later use fails there.
        T* c = screen->findChild<T*>(name);
        EXPECT_NE(c, nullptr) << name.toStdString();
        return c;
    }

    // The stored rows of T_MB as (mb_id, mb_type, mb_type2, mb_showpar).
    struct Row {
        int32_t id;
        int16_t type;
        int16_t type2;
        QString showpar;
    };
    // Rows come in mb_id order, so back() is the newest row; a failed query gives an empty list.
    static std::vector<Row> Rows()
    {
        std::vector<Row> out;
        if (OpenAdoRstSys(QStringLiteral("Select * From T_MB Order by mb_id"))) {
            for (int i = 0; i < gAdoRstSys.count(); ++i)
                out.push_back({int32_t(gAdoRstSys.number(i, "mb_id")),
                               int16_t(gAdoRstSys.number(i, "mb_type")),
                               int16_t(gAdoRstSys.number(i, "mb_type2")), gAdoRstSys.text(i, "mb_showpar")});
        }
        CloseAdoRstSys();
        return out;
    }
    static QString StoredShowPar(int32_t id)
    {
        for (const Row& r : Rows())
            if (r.id == id)
                return r.showpar;
        // A text no stored parameters could equal, so a missing row fails the comparison visibly.
        return QStringLiteral("<no row>");
    }

    // ShowTemplet calls land in shown and SetShowPar calls in showPars, in call order.
    std::vector<DesignerCall> shown;
    std::vector<DesignerCall> showPars;

private:
    std::unique_ptr<TempApp> app_;
    SysParType sysPar_;
    ShowParType showPar_;
};

} // namespace vt::test
