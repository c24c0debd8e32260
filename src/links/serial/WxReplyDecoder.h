#pragma once
// Turns one received frame into at most one event of the serial keypad
// driver. Fields are read from fixed positions; a position past the end of
// the frame reads as 0, never as a byte of an earlier frame.
#include <QByteArray>
#include <QList>
#include <QString>

namespace vt {

struct WxReply {
    enum Kind {
        None,           // good checksum, nothing to report
        CrcError,       // bad checksum: text is "CRC ERR:" and the dump
        KeyAnswer,      // id, text
        PackData,       // id, args {PackNoH, PackNoL}, data
        CtrlReply,      // id, text
        CtrlMsgReply,   // id, text
        PackState,      // id, args {PackNoH, PackNoL}, text
        FlashPackReply, // id, args {FlashType, PackNoH, PackNoL}, data
        KeyIniReply,    // args {ID00, ID11, ID0 .. ID5}
        SysDataReply,   // args {ID, ID0 .. ID5}
        SysNoReply,     // args {Mode, SysNo1, SysNo2}
        KeyState,       // id, args {Mode}
        BaseScanReply,  // args {Addh, Mode}
        BaseMsg,        // args {Addh, MsgNo, MsgType}, data
        BaseZoneReply,  // args {Addh, ZoneMin, ZoneMax}
    };
    Kind kind = None;
    int id = 0;
    QString text;
    QList<int> args;
    QByteArray data; // 33 bytes where the event carries a byte array
    bool answered() const { return kind != CrcError; }
};

constexpr int kWxEventBufSize = 33;

// `secondsSinceScanStart` is the time of day now minus the time of day the
// scan started; press times in replies count back from it.
WxReply DecodeWxReply(const QByteArray& frame, double secondsSinceScanStart);

// The text of a long random packet reply: n, then ",index_value" entries.
QString WxPackText(int type, int n, const QByteArray& buf);

} // namespace vt
