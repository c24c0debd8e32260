#pragma once
// The display screens of the live console: frmVote, what the delegates see
// while a vote-kind item runs; frmVoteResult, its twin that composes the
// result pictures for the chairman screen and never shows itself to the
// delegates; frmSign, the sign-in display.
#include "live/DisplayScreen.h"

#include <QImage>
#include <QPointer>

namespace vt {

class SignSurface;
class VoteSurface;

class frmVote : public DisplayScreen {
    Q_OBJECT
public:
    static frmVote* instance();
    static bool exists() { return !self_.isNull(); }
    static void Unload();

    // Runs one display command; shows and raises the screen when it asks to.
    void GetRemoteCmd(const QString& sCmd, bool bShow = true);
    void ShowVoteTime(const QString& sTime);
    void ShowScanState(bool bFlash);
    void ShowTimeTip(const QString& sTip, bool bFlash);
    VoteSurface* vote() const { return vote_; }

private:
    frmVote();
    VoteSurface* vote_;
    static inline QPointer<frmVote> self_;
};

class frmVoteResult : public DisplayScreen {
    Q_OBJECT
public:
    static frmVoteResult* instance();
    static bool exists() { return !self_.isNull(); }
    static void Unload();

    void GetRemoteCmd(const QString& sCmd, bool bShow = true);
    // The screen's current face composed on a fresh copy of its background.
    QImage GetFormPic() const;
    VoteSurface* vote() const { return vote_; }

private:
    frmVoteResult();
    VoteSurface* vote_;
    static inline QPointer<frmVoteResult> self_;
};

class frmSign : public DisplayScreen {
    Q_OBJECT
public:
    static frmSign* instance();
    static bool exists() { return !self_.isNull(); }
    static void Unload();

    void GetRemoteCmd(const QString& sCmd);
    void ShowScanState(bool bFlash);
    // Frames round the info boxes while a design is edited.
    void SetEditEnabled(bool bEnabled);
    SignSurface* sign() const { return sign_; }

private:
    frmSign();
    SignSurface* sign_;
    static inline QPointer<frmSign> self_;
};

} // namespace vt
