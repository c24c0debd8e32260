#pragma once
// A program folder of its own with the shipped system database (templates of
// sign-in, votes of both key sets, evaluation set 0, election and batch votes
// of both key sets), the shipped Portray.ini and the dialogs opened without a
// nested event loop.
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

namespace vt::test {

class DesignerFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        Boxes().clear();
        sysPar_ = gSysPar;
        showPar_ = gShowPar;
        app_ = std::make_unique<TempApp>();
        LoadShowPar();
        SetKeyboardType(0);
        gSysPar.keyboardtype = 0;
        gOperatorLevel = 3;
        gtAllMB = {MBType{}};
        gtFVMB = MBType{};
        SetModalRunner([](QWidget* screen, QWidget*) { screen->show(); });
    }

    void TearDown() override
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->testAttribute(Qt::WA_DeleteOnClose))
                delete w;
        Settle();
        gTempletDesigner = {};
        SetModalRunner({});
        CloseADOConnSys();
        app_.reset();
        gSysPar = sysPar_;
        gShowPar = showPar_;
        SetKeyboardType(gSysPar.keyboardtype);
        gOperatorLevel = 0;
        Boxes().clear();
    }

    static void Settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    struct Row {
        int32_t id = 0;
        QString showpar;
        QString layout;
    };
    // The stored rows of one template kind and key set, by mb_id.
    static std::vector<Row> Rows(int16_t type, int16_t type2)
    {
        std::vector<Row> out;
        if (OpenAdoRstSys(QStringLiteral("Select * From T_MB Where mb_type=? And mb_type2=? Order by mb_id"),
                          {type, type2}))
            for (int i = 0; i < gAdoRstSys.count(); ++i)
                out.push_back({int32_t(gAdoRstSys.number(i, "mb_id")), gAdoRstSys.text(i, "mb_showpar"),
                               gAdoRstSys.text(i, "mb_layoutpar")});
        CloseAdoRstSys();
        return out;
    }

private:
    std::unique_ptr<TempApp> app_;
    SysParType sysPar_;
    ShowParType showPar_;
};

} // namespace vt::test
