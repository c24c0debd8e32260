#pragma once
// The chairman-screen link: in dual-screen mode a picture of what the
// display monitor shows is captured, saved as a JPEG and sent to the
// chairman's screen, which acknowledges each picture. The device host
// (frmSDK) owns the socket and the re-send timer; these are the shared parts.
#include <QImage>
#include <QString>
#include <functional>

namespace vt
{

// Display screens whose picture may be sent, by their capture code.
inline constexpr int kChairmanSignScreen = 2;       // frmSign
inline constexpr int kChairmanVoteScreen = 3;       // frmVote
inline constexpr int kChairmanTvScreen = 8;         // frmTV
inline constexpr int kChairmanBackgroundScreen = 13; // frmShowScreen

// The state the console shows when the chairman screen refused this end's
// link key (besides 1 connected and 0 not connected).
inline constexpr int kChairmanKeyRefused = -2;
// Re-sends of one unacknowledged picture on one connection: enough to reach
// the lowest quality, then the picture waits for the next connection.
inline constexpr int kMaxChairmanResends = 5;

// The composed result picture of the result picture screen (frmVoteResult's
// GetFormPic); set by that screen's layer while it is loaded.
inline std::function<QImage()> gVoteResultPicture;

// The chairman screen is on, and the backup link is off or this PC is its
// main machine: a backup machine never uses it.
bool IsUseChairmanScreen();
// The folder, the time of day as "hhmmss", its milliseconds without leading
// zeros, ".jpg".
QString ChairmanPicName(const QString& tempFolder);
// The key file of the link's shared secret: <program>/SysRes/SysData/ChairmanLink.key.
QString ChairmanKeyFile();
// The JPEG quality of a send: the stored quality + 10, at most 100.
int ChairmanJpegQuality();

} // namespace vt
