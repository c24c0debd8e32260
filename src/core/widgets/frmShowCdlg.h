#pragma once
// The dialog screen of the main window and most other screens: each member
// shows one common dialog and returns what was chosen. A cancel is never
// reported.
#include <QFont>
#include <QString>
#include <cstdint>

namespace vt {

class frmShowCdlg {
public:
    enum MeetFileDialog : int32_t { mfOpen = 0, mfSaveAs = 1, mfNew = 2 };

    // The meeting-file dialog: open (0), save as (1) or new (2), starting in
    // the meeting-file folder. Save names get ".QMF" when typed without an
    // extension, and an existing file is replaced only after a Yes. Any
    // other iOpen shows nothing. Empty when cancelled.
    static QString EditMeetFile(int32_t iOpen, const QString& sFileName = QString());
    // Empty filter, folder or title leave the dialog's own.
    static QString ShowOpen(const QString& sFilter, const QString& sInitDir, const QString& sTitle);
    // Asks before replacing an existing file.
    static QString ShowSave(const QString& sFilter, const QString& sInitDir, const QString& sTitle);
    // The chosen colour (red in the low byte), or -1.
    static int32_t ShowColor(int32_t lColor);
    // Name, size (whole points, a half to the even one), bold and italic go
    // back into the font after OK; strikeout and underline stay.
    static bool ShowFont(QFont& objFont);
    static QString ShowPhotoPath();
};

} // namespace vt
