/*
 * Fills the global path record from the program folder. Every folder sits under SysRes; the ini
 * files and databases go under SysData, and the election files and record folders under FlashFile.
 */
#include "core/SysPar.h"

namespace vt {

void BuildSysPath(const QString& appPath)
{
    SysPathType& p = gSysPath;
    QString app = appPath;
    // Trailing slashes are stripped but a lone "/" is kept: "/opt/vt//" becomes "/opt/vt", while
    // "/" stays "/" and so gives "//SysRes/".
    while (app.endsWith(QLatin1Char('/')) && app.size() > 1)
        app.chop(1);
    const QString res = app + QStringLiteral("/SysRes/");
    p.AppPath = app;
    p.SysPic = res + QStringLiteral("SysPic/");
    // SysData is assigned before the entries that read p.SysData. Moving a line that reads it
    // above this one would build that path from an empty string.
    p.SysData = res + QStringLiteral("SysData/");
    p.VoteIni = p.SysData + QStringLiteral("Vote.ini");
    p.ControlSetIni = p.SysData + QStringLiteral("ControlSet.ini");
    p.PortrayIni = p.SysData + QStringLiteral("Portray.ini");
    p.SysDB = p.SysData + QStringLiteral("SysDB.mdb");
    p.MeetVoteTemplate = p.SysData + QStringLiteral("MeetVote.mdb");
    p.ErrLog = p.SysData + QStringLiteral("System.elg");
    p.ShowFile = res + QStringLiteral("ShowFile/");
    p.Photo = res + QStringLiteral("photo/");
    p.MeetFile = res + QStringLiteral("MeetFile/");
    p.Templet = res + QStringLiteral("Templet/");
    p.Roster = res + QStringLiteral("Roster/");
    p.ChartIni = p.SysData + QStringLiteral("Chart.ini");
    p.FlashFile = res + QStringLiteral("FlashFile/");
    // This and the entries below read p.FlashFile, so they must stay after its assignment.
    p.ElectionIni = p.FlashFile + QStringLiteral("Election.ini");
    p.EvaluatRule = p.FlashFile + QStringLiteral("EvaluatRule.txt");
    p.BatchVoteIni = p.FlashFile + QStringLiteral("BatchVote.ini");
    p.GradeRule = p.FlashFile + QStringLiteral("GradeRule.txt");
    p.VoidItem = p.FlashFile + QStringLiteral("VoidItem.txt");
    p.VotePic = res + QStringLiteral("VotePic/");
    p.FlashRecord = p.FlashFile + QStringLiteral("Record/Flash.ini");
    p.FlashRecordFile = p.FlashFile + QStringLiteral("Record/File/");
    p.FlashRecordKey = p.FlashFile + QStringLiteral("Record/Key/");
    p.Temp = res + QStringLiteral("Temp/");
    p.Export = res + QStringLiteral("Export/");
    p.Sound = res + QStringLiteral("Sound/");
}

} // namespace vt
