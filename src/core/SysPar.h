#pragma once
// The settings record read from Vote.ini and every path of the program.
#include <QString>
#include <QStringList>

#include <cstdint>

namespace vt {

struct FontParType {
    QString Name;
    int16_t Size = 0;
    bool Bold = false;
    bool Italic = false;
    int32_t ForeColor = 0;
    int32_t BackColor = 0;
    int32_t OtherColor = 0;
};

// Folders end with "/". Each is the program folder followed by a fixed part under SysRes.
struct SysPathType {
    QString AppPath; // the program folder, no trailing "/"
    QString SysPic;
    QString VoteIni;
    QString ControlSetIni;
    QString PortrayIni;
    QString SysDB;
    QString ShowFile;
    QString Photo;
    QString MeetFile;
    QString Templet;
    QString Roster;
    QString ChartIni;
    QString FlashFile;
    QString ElectionIni;
    QString EvaluatRule;
    QString BatchVoteIni;
    QString GradeRule;
    QString VoidItem;
    QString VotePic;
    QString FlashRecord;
    QString FlashRecordFile;
    QString FlashRecordKey;
    QString Temp;
    // Exported reports and workbooks: kept, never emptied (unlike Temp).
    QString Export;
    // Not in the original record but used by the error log and the meeting template.
    QString SysData;
    QString ErrLog;
    QString MeetVoteTemplate;
    QString Sound;
};

struct SysParType {
    // [Connect]
    int16_t ConnectType = 0;
    int16_t BaseID = 0;
    QString BaseIP;
    // [syspar]
    int16_t commport = 0;
    int16_t scandealy1 = 0;
    int16_t scandealy2 = 0;
    float micdealy = 0;
    int16_t micresend = 0;
    int16_t pressrefer = 0;
    int16_t playsound = 0;
    int32_t control = 0;
    int16_t keyshowstate = 0;
    int32_t keyboardtype = 0;
    int16_t keyfunction = 0;
    int16_t reflashtimes = 0;
    int16_t resultpageline = 0;
    bool groupscan = false;
    float scanrate = 0;
    QString meetfile;
    int16_t seatshowtxt = 0;
    int16_t seatshowkeytag = 0;
    // [chart]
    bool shownokey = false;
    bool scalevisible = false;
    bool scalevisible2 = false;
    // [national], [clan], [language]: element 0 stays empty
    QStringList national{QString()};
    QStringList clan{QString()};
    QStringList language{QString()};
    FontParType seattxtfont;
    FontParType seatnotefont;
    QString loadpic[2];
    FontParType speaktagfont;
    QString votetable;
    // [stattable]
    QString StatSign;
    QString StatVote;
    QString StatVoteKey;
    QString StatSignW;
    QString StatVoteW;
    QString StatVoteKeyW;
    // [syspar] second screen, twips
    int16_t screen2x = 0;
    int16_t screen2y = 0;
    QString screen2pic;
    int16_t manualkey = 0;
    // [vote]
    int16_t VotePercentDigits = 0;
    int16_t percentdividend = 0;
    int32_t tiptime = 0;
    QString timetip;
    // [sign]
    QString titlepass;
    QString titlenopass;
    int16_t SignPercentDigits = 0;
    // [ChairmanScreen]
    bool ChairmanEnabled = false;
    QString ChairmanIP;
    QString ChairmanPort = QStringLiteral("7016");
    int16_t SendPicQuality = 80;
    // [BackupOperate]
    bool BackupEnabled = false;
    int32_t OperateMode = 0;
    QString BackupIP;
    QString LocalPort = QStringLiteral("7026");
    // The one main machine a backup machine accepts; empty accepts none.
    QString MainIP;
};

inline SysPathType gSysPath;
inline SysParType gSysPar;
inline int32_t gBrandMode = 1;
inline int16_t giScanPos = 0;
inline int16_t giFlashPos = 0;
// Always false: the program never runs inside a development environment.
inline bool gbInIDE = false;

// Builds every gSysPath entry under the given program folder (no trailing "/").
void BuildSysPath(const QString& appPath);

} // namespace vt
