#pragma once
// What travels between the keypad SDK objects and a base station, whether the
// base is the in-process simulator or one reached over TCP. Commands go from
// the objects to the base; events come back and are dispatched by target.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>

namespace vt
{

// The SDK object a command comes from or an event goes to.
enum class SdkTarget : uint8_t {
    Connection,
    BaseManage,
    KeypadManage,
    Signin,
    Vote,
    Evaluation,
    Election,
    BatchVote,
    HardwareTest,
    FileDownload,
    Count
};

enum class SdkEventKind : uint8_t {
    BaseOnLine,       // keyId = BaseID, n0 = BaseState
    BaseAddConfig,    // keyId = BaseID, n0 = MatchMode, text = BaseName
    BaseConfig,       // keyId = BaseID, n0 = BaseChannel, n1 = KeyIDMin, n2 = KeyIDMax, n3 = RFPower
    KeyConfig,        // keyId = KeyID, n0 = OffTime
    KeyStatus,        // keyId, n0 = ValueType (sign-in) or CommitOK (lists), text = KeyValue
    KeyStatusSN,      // keySN, as KeyStatus, keyTime
    Elector,          // keyId, n0 = NameID, text = Name
    DataDownload,     // keyId, n0 = DownloadStatus, text = DownloadInfo
    DataDownloadSN,   // keySN, as DataDownload
    KeyMonitorStatus, // keyId, n0 = InputStatus, n1 = ChargeStatus, n2 = RfIntensity, value = BatteryVoltage
    KeyMonitorStatusSN, // keySN, as KeyMonitorStatus, keyTime
    Count
};

struct SdkEvent {
    SdkEventKind kind = SdkEventKind::BaseOnLine;
    SdkTarget target = SdkTarget::Connection;
    int32_t keyId = 0;
    int32_t n[4] = {0, 0, 0, 0};
    double value = 0;
    QString baseTag;
    QString keySN;
    QString text;
    QString keyTime;
};

enum class SdkOp : uint8_t {
    Open,            // base id
    Close,           //
    QueryMatchMode,  // base id
    SetMatchMode,    // base id, mode, base name
    ReadBaseConfig,  // flag
    WriteBaseConfig, // flag, base address, channel, lowest keypad, highest keypad, flag
    ReadKeyConfig,   //
    WriteKeyConfig,  // keypad number, power-off minutes, flag
    PowerOffAll,     // flag
    ShowKeyNumbers,  // flag, flag
    StartScan,       // the object's settings, in the order its class documents
    StopScan,        //
    ShowResult,      // the values of the object's result display
    Download,        // by SN (0/1), key tags, rows, columns, cells row by row
    StopDownload,    //
    DownloadFile,    // key tags, file name; blob = file contents
    Count
};

struct SdkCommand {
    SdkOp op = SdkOp::Open;
    SdkTarget target = SdkTarget::Connection;
    QStringList args;
    QByteArray blob;
};

// Whether stopping one object's scan ends the other's: the base runs one scan,
// and a vote and an evaluation share it.
inline bool SameScan(SdkTarget a, SdkTarget b)
{
    const auto answers = [](SdkTarget t) { return t == SdkTarget::Vote || t == SdkTarget::Evaluation; };
    return a == b || (answers(a) && answers(b));
}

// The position of the "new" flag (1 clears the keypads' earlier answers) among
// an object's StartScan settings; -1 for an object without one.
inline int NewFlagArg(SdkTarget target)
{
    switch (target) {
    case SdkTarget::Signin:
        return 1;
    case SdkTarget::Vote:
    case SdkTarget::Evaluation:
        return 5;
    case SdkTarget::BatchVote:
        return 6;
    case SdkTarget::Election:
        return 7;
    default:
        return -1;
    }
}

// Receives the events of a base station.
class BaseEventSink
{
public:
    virtual ~BaseEventSink() = default;
    virtual void deliver(const SdkEvent& ev) = 0;
};

// The largest file a keypad takes in one download, and the most rows of a downloaded list.
inline constexpr qsizetype kMaxKeypadFileBytes = 256 * 1024;
inline constexpr int kMaxDownloadRows = 1000;
inline constexpr int kMaxDownloadColumns = 8;

} // namespace vt
