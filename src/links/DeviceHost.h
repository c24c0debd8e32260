#pragma once
// What the login, the main window and the shutdown ask of the device host
// (the hidden screen that owns the keypad SDK objects) and of the backup
// window. The host fills gDeviceHost when it loads; until then opening the
// base connection does nothing and succeeds, and the other calls do nothing.
#include <QString>
#include <cstdint>
#include <functional>

namespace vt
{

struct DeviceHostHooks {
    // Loads the host when needed and opens the base connection with the
    // [Connect] settings; false after the host reported why it failed.
    std::function<bool()> openConnect;
    // Unloads the host: closes the base connection and the chairman-screen link.
    std::function<void()> unload;
    // The backup window: sets its connection state and shows it modally when
    // it is not open. caller tags the log line.
    std::function<void(int32_t state, const QString& caller)> showRecvFile;
    // This machine's address as the backup link's server socket reports it.
    std::function<QString()> localIP;
};
inline DeviceHostHooks gDeviceHost;

// The backup window is open.
inline bool gbRecvFileOpen = false;
// Connection state of the backup machine's server socket (1 = a main machine is connected).
inline int32_t giSckBackupServerConnState = 0;

// Each traps the host's failures: an exception from it counts as a failed
// open, or is dropped.
bool OpenBaseConnection();
void UnloadDeviceHost();
void ShowRecvFileConnState(int32_t state, const QString& caller);
// The empty text without a host.
QString GetLocalIP();

} // namespace vt
