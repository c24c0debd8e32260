#include "live/DisplayInstall.h"

#include "controls/VoteSurface.h"
#include "controls/frmSetChart.h"
#include "links/ChairmanScreenLink.h"
#include "live/FlowScanDisplay.h"
#include "live/frmShowScreen.h"
#include "live/frmVote.h"
#include "shell/frmMain.h"

namespace vt {

void InstallDisplayScreens()
{
    gMainHooks.showBackPic = [](const QString& picture) { frmShowScreen::instance()->ShowBackPic(picture); };
    gVoteResultPicture = []() -> QImage {
        return frmVoteResult::exists() ? frmVoteResult::instance()->GetFormPic() : QImage();
    };
    // The chart dialog of the agenda editor recolours the vote screen's chart;
    // a vote screen that is not open has nothing to recolour.
    gSetChartHooks.voteChart = []() -> utlChart* {
        return frmVote::exists() ? frmVote::instance()->vote()->Chart() : nullptr;
    };
    InstallFlowScanDisplay();
}

} // namespace vt
