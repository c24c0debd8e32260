#pragma once
// The template dialogs' fixture (own program folder with the shipped system
// database and Portray.ini, dialogs without a nested event loop) with the
// stored layouts of one template kind at hand.
#include "controls/frmSetChart.h"
#include "core/FormSwitch.h"
#include "shell/AgendaLinks.h"
#include "templates/TemplatesFixture.h"

namespace vt::test {

class DesignerFixture : public TemplatesFixture {
protected:
    // What InstallTemplates and the tests fill goes away with the test.
    void TearDown() override
    {
        TemplatesFixture::TearDown();
        UnregisterForm(FormNo::VoteTemplet);
        gEditTxtForAgenda = {};
        gAgendaEditor = {};
        gSetChartHooks = {};
    }

    struct LayoutRow {
        int32_t id = 0;
        QString showpar;
        QString layout;
    };
    // The stored rows of one template kind and key set, by mb_id.
    static std::vector<LayoutRow> LayoutRows(int16_t type, int16_t type2)
    {
        std::vector<LayoutRow> out;
        if (OpenAdoRstSys(QStringLiteral("Select * From T_MB Where mb_type=? And mb_type2=? Order by mb_id"),
                          {type, type2}))
            for (int i = 0; i < gAdoRstSys.count(); ++i)
                out.push_back({int32_t(gAdoRstSys.number(i, "mb_id")), gAdoRstSys.text(i, "mb_showpar"),
                               gAdoRstSys.text(i, "mb_layoutpar")});
        CloseAdoRstSys();
        return out;
    }
};

} // namespace vt::test
