#include "live/DisplayInstall.h"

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
    InstallFlowScanDisplay();
}

} // namespace vt
