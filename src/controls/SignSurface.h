#pragma once
// The sign-in display on its surface: meeting title, scan state, expected,
// present and absent counts, attendance rate and pass title, a present/absent
// pie and the last signer's name and photo, laid out by the sign-in template
// and driven by display commands of kind 1.
#include "controls/DisplayElements.h"

namespace vt {

class SignSurface : public ElementSurface {
    Q_OBJECT
public:
    explicit SignSurface(QWidget* parent = nullptr);

    // Runs one sign-in display command; true when the screen is to be made
    // visible and brought to the front (codes 0, 1 and 3). An error ends the
    // command with an information box titled "GetRemoteCmd" and gives false.
    bool GetRemoteCmd(const QString& sCmd);

    // Template steps, public for the designer.
    void IniLayoutPar();
    bool LetLayoutPar(const QString& layout);
    bool LetShowPar(const QString& showPar);

    // Counts, chart and signer.
    void DrawSeat(int16_t present, int16_t absent, const QString& signer, const QString& photo);

private:
    void IniPicInfo(int element, int16_t value);
    void ShowMSChart(int16_t present, int16_t absent);
    void ShowSigner(const QString& signer, const QString& photo);
    void ShowPhoto(const QString& name);
    void setStateText(const QString& text);
};

} // namespace vt
