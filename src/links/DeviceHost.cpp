/*
 * Each function calls one hook of gDeviceHost. An unset hook gives the no-host result: opening
 * succeeds and the address is empty. An exception from the host counts as a failed open or is
 * dropped.
 */
#include "links/DeviceHost.h"

namespace vt
{

bool OpenBaseConnection()
{
    if (!gDeviceHost.openConnect)
        return true;
    try {
        return gDeviceHost.openConnect();
    } catch (...) {
        return false;
    }
}

void UnloadDeviceHost()
{
    if (!gDeviceHost.unload)
        return;
    try {
        gDeviceHost.unload();
    } catch (...) {
    }
}

void ShowRecvFileConnState(int32_t state, const QString& caller)
{
    if (!gDeviceHost.showRecvFile)
        return;
    try {
        gDeviceHost.showRecvFile(state, caller);
    } catch (...) {
    }
}

QString GetLocalIP()
{
    if (!gDeviceHost.localIP)
        return QString();
    try {
        return gDeviceHost.localIP();
    } catch (...) {
        return QString();
    }
}

} // namespace vt
