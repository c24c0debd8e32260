#pragma once
// The vote display on its surface: what the delegates see while a vote-kind
// item runs (titles, action state, counts, countdown and tip) and after the
// stop (result text, chart or table), all laid out by the item's display
// template and driven by display commands of kind 2. The vote screen, the
// result picture screen and the agenda editor's preview are built on it.
#include "controls/DisplayElements.h"

namespace vt {

class VoteSurface : public ElementSurface {
    Q_OBJECT
public:
    // The result picture variant never asks to be shown, does nothing for
    // unknown codes or a result style command of another field count, and
    // reads a result command's percent flag before its field count is judged.
    enum class Variant { Screen, ResultPicture };
    explicit VoteSurface(Variant variant = Variant::Screen, const QString& name = QStringLiteral("frmVote"),
                         QWidget* parent = nullptr);

    Variant variant() const { return variant_; }

    // Runs one display command. bShow: a result command ends in the result
    // view (true) or the live view. True when the screen is to be made
    // visible and brought to the front. An error ends the command with an
    // information box titled <name>_GetRemoteCmd and gives false.
    bool GetRemoteCmd(const QString& sCmd, bool bShow = true);

    // The countdown label and time into box 7 (nothing while it is off).
    void ShowVoteTime(const QString& sTime);
    // The countdown tip into box 8, centred, shadow in the box's back colour
    // when flashing; the box's shown flag is not consulted.
    void ShowTimeTip(const QString& sTip, bool bFlash);

    bool ResultView() const { return resultView_; }
    int32_t ItemType() const { return itemType_; }
    int16_t KeySet() const { return keySet_; }

    // The template steps, public for the preview and the designer.
    void IniLayoutPar();
    bool LetLayoutPar(int32_t itemType, const QString& layout);
    bool LetShowPar(int32_t itemType, int16_t keySet, const QString& showPar);
    void SetResultView(bool on);
    void ShowResultStyle(int32_t style, bool apply);

private:
    void IniPicInfo(int element, int16_t value);
    void IniVoteTime(int32_t seconds);
    void runResult(const QStringList& f, int16_t style, bool bShow);

    Variant variant_;
    bool resultView_ = false;
    int32_t itemType_ = 0;
    int16_t keySet_ = 0;
};

} // namespace vt
