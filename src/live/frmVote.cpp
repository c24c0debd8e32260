/*
 * Three display windows built on DisplayScreen, each wrapping one drawing surface and passing the
 * console's calls on to it. frmVote uses the screen variant of VoteSurface, frmVoteResult the
 * result-picture variant, and frmSign uses SignSurface. Every command and picture request first
 * calls syncSurface. frmVote and frmSign come to the top with ShowTop when their surface returns
 * true for a command. frmVoteResult never raises itself and only supplies composed images.
 */
#include "live/frmVote.h"

#include "controls/SignSurface.h"
#include "controls/VoteSurface.h"
#include "core/widgets/OneWindow.h"
#include "core/widgets/mdlForm.h"

namespace vt {

frmVote* frmVote::instance()
{
    return OneWindow(self_, [] { return new frmVote(); });
}

void frmVote::Unload() { DropWindow(self_); }

frmVote::frmVote() : DisplayScreen(QStringLiteral("frmVote"), QStringLiteral("议案表决"), true)
{
    vote_ = new VoteSurface(VoteSurface::Variant::Screen, QStringLiteral("frmVote"));
    setSurface(vote_);
    ResizeFrmDefault(this);
}

void frmVote::GetRemoteCmd(const QString& sCmd, bool bShow)
{
    syncSurface();
    if (vote_->GetRemoteCmd(sCmd, bShow))
        ShowTop();
}

void frmVote::ShowVoteTime(const QString& sTime) { vote_->ShowVoteTime(sTime); }
void frmVote::ShowScanState(bool bFlash) { vote_->ShowScanState(bFlash); }
void frmVote::ShowTimeTip(const QString& sTip, bool bFlash) { vote_->ShowTimeTip(sTip, bFlash); }

frmVoteResult* frmVoteResult::instance()
{
    return OneWindow(self_, [] { return new frmVoteResult(); });
}

void frmVoteResult::Unload() { DropWindow(self_); }

frmVoteResult::frmVoteResult()
    : DisplayScreen(QStringLiteral("frmVoteResult"), QStringLiteral("Form1"), false)
{
    vote_ = new VoteSurface(VoteSurface::Variant::ResultPicture, QStringLiteral("frmVoteResult"));
    setSurface(vote_);
    // the vote screen's size, then the display monitor (or beyond the primary screen)
    resize(frmVote::instance()->size());
    ResizeFrm(this, 5);
}

void frmVoteResult::GetRemoteCmd(const QString& sCmd, bool bShow)
{
    syncSurface();
    // The surface's answer is ignored, so this window is never brought forward by a command.
    vote_->GetRemoteCmd(sCmd, bShow);
}

QImage frmVoteResult::GetFormPic() const
{
    syncSurface();
    // The picture comes from the surface's composed image, not from a grab of the window.
    return vote_->ComposedImage();
}

frmSign* frmSign::instance()
{
    return OneWindow(self_, [] { return new frmSign(); });
}

void frmSign::Unload() { DropWindow(self_); }

frmSign::frmSign() : DisplayScreen(QStringLiteral("frmSign"), QStringLiteral("签到管理"), true)
{
    sign_ = new SignSurface();
    setSurface(sign_);
    ResizeFrmDefault(this);
}

void frmSign::GetRemoteCmd(const QString& sCmd)
{
    syncSurface();
    if (sign_->GetRemoteCmd(sCmd))
        ShowTop();
}

void frmSign::ShowScanState(bool bFlash) { sign_->ShowScanState(bFlash); }

// The box borders switch on while a design is edited and off otherwise.
void frmSign::SetEditEnabled(bool bEnabled) { sign_->SetBoxBorders(bEnabled); }

} // namespace vt
