#pragma once
// How the device host hands the keypad SDK's events to the screens: one
// handler per object and event, with the SDK event's own parameters, each a
// direct call into the receiving screen (ScreenReceivers.h). Answers go to
// the live console, sign-in answers by the current screen number, test and
// configuration replies to device maintenance, download progress to the
// keypad download screen. None keeps state; a receiver that is not set
// drops the call, and an error inside a receiver is logged, never passed on.
// Also here: the chairman-screen and backup-link events, which reach the
// operator console and the backup window only while those are open.
#include <QImage>
#include <QString>
#include <cstdint>

namespace vt::KeypadEventRouting
{

// The key texts handed to the live console: "1," and the key value for votes
// and evaluations; the commit flag, "," and the key value for elections and
// batch votes.
QString VoteKeyText(const QString& KeyValue);
QString ListKeyText(int CommitOK, const QString& KeyValue);

// Vote and Evaluation.
void Vote_KeyStatus(const QString& BaseTag, int KeyID, const QString& KeyValue);
void Vote_KeyStatusSN(const QString& BaseTag, const QString& KeySN, const QString& KeyValue,
                      const QString& KeyTime);
// Election and BatchVote.
void List_KeyStatus(const QString& BaseTag, int KeyID, int CommitOK, const QString& KeyValue);
void List_KeyStatusSN(const QString& BaseTag, const QString& KeySN, int CommitOK, const QString& KeyValue);
void List_DataDownload(int KeyID, int DownloadStatus, const QString& DownloadInfo);
void List_DataDownloadSN(const QString& KeySN, int DownloadStatus, const QString& DownloadInfo);
void Election_Elector(const QString& BaseTag, int KeyID, int NameID, const QString& Name);
// Signin: to device maintenance while it is the current screen (1), to the
// live console while that is (90), otherwise dropped.
void Signin_KeyStatus(const QString& BaseTag, int KeyID, int ValueType, const QString& KeyValue);
void Signin_KeyStatusSN(const QString& BaseTag, const QString& KeySN, int ValueType, const QString& KeyValue,
                        const QString& KeyTime);
// HardwareTest, KeypadManage, BaseManage: device maintenance.
void HardwareTest_KeyMonitorStatus(const QString& BaseTag, int KeyID, int InputStatus, int ChargeStatus,
                                   double BatteryVoltage, int RfIntensity);
void HardwareTest_KeyMonitorStatusSN(const QString& BaseTag, const QString& KeySN, int InputStatus,
                                     int ChargeStatus, double BatteryVoltage, int RfIntensity,
                                     const QString& KeyTime);
void KeypadManage_KeyConfig(int KeyID, int OffTime);
void BaseManage_BaseConfig(int BaseID, int BaseChannel, int KeyIDMin, int KeyIDMax, int RFPower);

// A base's online state, to device maintenance and the live console while
// each is open.
void BaseOnline(int BaseID, int BaseState);

// Socket events, for the chairman-screen and backup-link handlers.
void ChairmanConnectState(int32_t ConnState);
void ChairmanSendState(int32_t SendState);
void ChairmanPreview(const QImage& picture);
void BackupConnectState(bool bClient, int32_t ConnState);
void BackupClientReceiveCmd(int32_t CmdMode, int32_t CmdType, int32_t CmdState, const QString& CmdContent);
// The backup server's connection state: remembered for the main window, and
// shown on the backup window while it is open.
void BackupServerConnectState(int32_t ConnState);
// A line of the backup window's log while it is open.
void AddRecvLog(const QString& text);

} // namespace vt::KeypadEventRouting
