#pragma once
// What the operator console (frmControl) asks of the main machine's backup
// push, which lives in a module of its own in this folder and fills these
// when it is installed. A call that is not set is dropped; the console makes
// them on a main machine only.
#include <QString>
#include <cstdint>
#include <functional>

namespace vt
{

struct ControlBackupPush {
    // The display state (and, with bInit, the settings) to the backup machine.
    std::function<void(bool bInit)> BkClientSendNowState;
    // 0: every delegate's sign-in time; else that agenda item's data.
    std::function<void(int16_t item)> SendBKVoteData;
    // A fresh copy of the meeting database.
    std::function<void()> UpdateBackupMeetDB;
    // Builds the file push list of a kind (1 the background picture); its length.
    std::function<int(int16_t listMode)> InitSendFile;
    // Sends one entry of the push list.
    std::function<void(int16_t entry)> SendNextFile;
    // Opens (or, with the link off, closes) both ends of the backup link.
    std::function<void()> RunBackupOperate;
    // The device host's backup-link events while the console is open.
    std::function<void(bool bClient, int32_t ConnState)> BackupConnectState;
    std::function<void(int32_t CmdMode, int32_t CmdType, int32_t CmdState, const QString& CmdContent)>
        SckBackupClient_ReceiveCmd;
};
inline ControlBackupPush gControlBackupPush;

} // namespace vt
