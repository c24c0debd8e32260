/*
 * Loads the program's settings at start-up and answers small questions about them. LoadSysPar
 * builds the paths, moves a damaged main INI aside, and reads every key into a fresh SysParType.
 * It then publishes that to gSysPar in one assignment, loads the display settings and picks the
 * text language. CheckSysRes confirms that the system database exists and, when it does not, tells
 * the user what is missing. The remaining functions read or write single settings, some through
 * the hooks gLoadPictureToCtl and gStoreKeyShowResult, which are skipped while unset.
 */
#include "core/mdlSys.h"

#include "core/IniFile.h"
#include "core/MsgBox.h"
#include "core/SysPar.h"
#include "core/Twips.h"
#include "core/mdlFile.h"
#include "core/mdlIniFile.h"
#include "core/mdlRes.h"
#include "core/mdlShowPar.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>

namespace vt {

namespace {

// [national], [clan], [language]: element 0 is empty, elements 1..count follow.
QStringList readTextArray(const QString& section, const QString& prefix, const QString& file)
{
    int16_t count = 0;
    // count starts at 0 and the loop runs from 1, so a zero or negative count gives only the empty
    // element 0. Example: count 2 reads nat1 and nat2 into elements 1 and 2.
    ReadIniKey(section, QStringLiteral("count"), file, count);
    QStringList out{QString()};
    for (int i = 1; i <= count; ++i)
        out.append(GetIniKey(section, prefix + QString::number(i), file));
    return out;
}

// A value in pixels kept in twips; std::nullopt when the twips overflow.
std::optional<int16_t> pixelsToTwips(const QString& value)
{
    const auto v = ValNumber(value);
    // A value that is not a number also gives std::nullopt, just as an overflow does.
    return v ? RoundInt16(PxToTwips(*v)) : std::nullopt;
}

} // namespace

int PrimaryScreenWidth()
{
    // Without a GUI application there is no screen to ask, so the result is 0.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return 0;
    const QScreen* s = QGuiApplication::primaryScreen();
    return s ? s->geometry().width() : 0;
}

int16_t Screen2xTwips(const QString& value, int primaryWidthPixels)
{
    const auto t = pixelsToTwips(value);
    // A stored value of 0 is treated like a missing one, and the primary screen's width is used
    // instead. If that also overflows the int16 range, the result is 0.
    if (t && *t != 0)
        return *t;
    const auto p = RoundInt16(PxToTwips(double(primaryWidthPixels)));
    return p ? *p : 0;
}

bool CheckSysRes(const QString& appPath)
{
    // Fills gSysPath from appPath first; every path below comes from it.
    BuildSysPath(appPath);
    if (QFileInfo(gSysPath.SysDB).isFile())
        return true;
    const QString res = QDir::toNativeSeparators(QDir::cleanPath(gSysPath.AppPath + QStringLiteral("/SysRes")));
    // If the SysData folder exists, only the database is missing. Otherwise the whole resource
    // folder is missing, and the message names that instead.
    const QString what = ExistDir(gSysPath.SysData)
                             ? QStringLiteral("找不到系统数据库") + QDir::toNativeSeparators(gSysPath.SysDB)
                             : QStringLiteral("找不到程序的资源文件夹") + res;
    // Copies a replacement left that start-up could not put back (it has said why in the log).
    const QStringList copies =
        QDir(gSysPath.SysData)
            .entryList({QFileInfo(ReplacedAsideName(gSysPath.SysDB)).fileName() + QLatin1Char('*')},
                       QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    // Empty when no such copy exists, so the message then names only what is missing.
    const QString beside =
        copies.isEmpty()
            ? QString()
            : QStringLiteral("。\n它旁边有上次替换它时留下的 %1，启动时未能放回，已保留未动（原因见 %2）")
                  .arg(copies.join(QStringLiteral("、")), QDir::toNativeSeparators(gSysPath.ErrLog));
    // One critical box is shown, then false is returned.
    MsgBox(what + beside +
               QStringLiteral("。\n操作员、显示模板和会议模板都在其中，没有它无法登录，程序将退出。\n"
                              "请重新安装程序，或把SysRes文件夹放回") +
               QDir::toNativeSeparators(appPath) + QStringLiteral("。"),
           vbCritical, QStringLiteral("启动"));
    return false;
}

bool SetAsideDamagedIni(const QString& file)
{
    // An empty reason means the file is left alone and false is returned.
    const QString why = IniFile::damage(file);
    if (why.isEmpty())
        return false;
    // The timestamp has one-second resolution, so two set-aside copies made within the same second
    // would get the same name.
    const QString aside =
        file + QStringLiteral(".损坏-") + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddhhmmss"));
    // Returns whether the rename succeeded; the box is shown in either case, with wording that
    // matches the outcome.
    const bool moved = QFile::rename(file, aside);
    QString text = QStringLiteral("设置文件") + QDir::toNativeSeparators(file) + QStringLiteral("已损坏（") + why +
                   QStringLiteral("），本次按默认设置启动。");
    text += moved ? QStringLiteral("\n原文件已改名为") + QDir::toNativeSeparators(aside) + QStringLiteral("。")
                  : QStringLiteral("\n原文件无法改名，设置可能无法保存。");
    MsgBox(text, vbExclamation, QStringLiteral("启动"));
    return moved;
}

void LoadSysPar(const QString& appPath)
{
    // Branding and title are set before anything else is read.
    gBrandMode = 1;
    SetAppTitle(QStringLiteral("Vantrelle"));
    BuildSysPath(appPath);
    // Runs before any read of VoteIni, so no value below is read from a file judged damaged.
    SetAsideDamagedIni(gSysPath.VoteIni);
    if (!ExistDir(gSysPath.Temp))
        SetupDir(gSysPath.Temp);

    // Values are collected in a local SysParType and copied to gSysPar only at the end. Until
    // every key has been read, gSysPar holds the previous settings.
    SysParType p;
    const QString f = gSysPath.VoteIni;
    const QString con = QStringLiteral("Connect");
    const QString sys = QStringLiteral("syspar");
    ReadIniKey(con, QStringLiteral("ConnectType"), f, p.ConnectType);
    ReadIniKey(con, QStringLiteral("BaseID"), f, p.BaseID);
    ReadIniKey(con, QStringLiteral("BaseIP"), f, p.BaseIP);
    ReadIniKey(sys, QStringLiteral("commport"), f, p.commport);
    ReadIniKey(sys, QStringLiteral("scandealy1"), f, p.scandealy1);
    ReadIniKey(sys, QStringLiteral("scandealy2"), f, p.scandealy2);
    ReadIniKey(sys, QStringLiteral("micdealy"), f, p.micdealy);
    ReadIniKey(sys, QStringLiteral("micresend"), f, p.micresend);
    ReadIniKey(sys, QStringLiteral("pressrefer"), f, p.pressrefer);
    ReadIniKey(sys, QStringLiteral("playsound"), f, p.playsound);
    ReadIniKey(sys, QStringLiteral("control"), f, p.control);
    ReadIniKey(sys, QStringLiteral("keyshowstate"), f, p.keyshowstate);
    ReadIniKey(sys, QStringLiteral("keyboardtype"), f, p.keyboardtype);
    ReadIniKey(sys, QStringLiteral("keyfunction"), f, p.keyfunction);
    ReadIniKey(sys, QStringLiteral("reflashtimes"), f, p.reflashtimes);
    ReadIniKey(sys, QStringLiteral("resultpageline"), f, p.resultpageline);
    ReadIniKey(sys, QStringLiteral("groupscan"), f, p.groupscan);
    ReadIniKey(sys, QStringLiteral("scanrate"), f, p.scanrate);
    ReadIniKey(sys, QStringLiteral("meetfile"), f, p.meetfile);
    ReadIniKey(sys, QStringLiteral("seatshowtxt"), f, p.seatshowtxt);
    ReadIniKey(sys, QStringLiteral("seatshowkeytag"), f, p.seatshowkeytag);
    // These two are globals, not fields of the fresh p, so they are reset here before their keys
    // are read.
    giScanPos = 0;
    giFlashPos = 0;
    ReadIniKey(sys, QStringLiteral("scanpos"), f, giScanPos);
    ReadIniKey(sys, QStringLiteral("flashpos"), f, giFlashPos);

    const QString chart = QStringLiteral("chart");
    ReadIniKey(chart, QStringLiteral("shownokey"), f, p.shownokey);
    ReadIniKey(chart, QStringLiteral("scalevisible"), f, p.scalevisible);
    ReadIniKey(chart, QStringLiteral("scalevisible2"), f, p.scalevisible2);

    p.national = readTextArray(QStringLiteral("national"), QStringLiteral("nat"), f);
    p.clan = readTextArray(QStringLiteral("clan"), QStringLiteral("cla"), f);
    p.language = readTextArray(QStringLiteral("language"), QStringLiteral("lan"), f);

    p.seattxtfont = ReadFontPar(QStringLiteral("seattxtfont"), f);
    p.seatnotefont = ReadFontPar(QStringLiteral("seatnotefont"), f);
    // Only the two picture names pic0 and pic1 are read, into the two slots LoadSysPicture
    // accepts.
    ReadIniKey(QStringLiteral("loadpic"), QStringLiteral("pic0"), f, p.loadpic[0]);
    ReadIniKey(QStringLiteral("loadpic"), QStringLiteral("pic1"), f, p.loadpic[1]);
    p.speaktagfont = ReadFontPar(QStringLiteral("speaktagfont"), f);
    ReadIniKey(QStringLiteral("layoutlstfont"), QStringLiteral("votetable"), f, p.votetable);

    const QString stat = QStringLiteral("stattable");
    ReadIniKey(stat, QStringLiteral("sign"), f, p.StatSign);
    ReadIniKey(stat, QStringLiteral("vote"), f, p.StatVote);
    ReadIniKey(stat, QStringLiteral("votekey"), f, p.StatVoteKey);
    ReadIniKey(stat, QStringLiteral("signw"), f, p.StatSignW);
    ReadIniKey(stat, QStringLiteral("votew"), f, p.StatVoteW);
    ReadIniKey(stat, QStringLiteral("votekeyw"), f, p.StatVoteKeyW);

    // screen2x falls back to the primary screen's width. screen2y keeps p's default when its value
    // is missing or overflows.
    p.screen2x = Screen2xTwips(GetIniKey(sys, QStringLiteral("screen2x"), f), PrimaryScreenWidth());
    if (const auto y = pixelsToTwips(GetIniKey(sys, QStringLiteral("screen2y"), f)))
        p.screen2y = *y;
    ReadIniKey(sys, QStringLiteral("screen2pic"), f, p.screen2pic);
    ReadIniKey(sys, QStringLiteral("manualkey"), f, p.manualkey);

    const QString vote = QStringLiteral("vote");
    ReadIniKey(vote, QStringLiteral("percentdigits"), f, p.VotePercentDigits);
    ReadIniKey(vote, QStringLiteral("percentdividend"), f, p.percentdividend);
    ReadIniKey(vote, QStringLiteral("tiptime"), f, p.tiptime);
    ReadIniKey(vote, QStringLiteral("timetip"), f, p.timetip);

    const QString sign = QStringLiteral("sign");
    ReadIniKey(sign, QStringLiteral("titlepass"), f, p.titlepass);
    ReadIniKey(sign, QStringLiteral("titlenopass"), f, p.titlenopass);
    ReadIniKey(sign, QStringLiteral("percentdigits"), f, p.SignPercentDigits);

    const QString chair = QStringLiteral("ChairmanScreen");
    ReadIniKey(chair, QStringLiteral("Enabled"), f, p.ChairmanEnabled);
    ReadIniKey(chair, QStringLiteral("IP"), f, p.ChairmanIP);
    ReadIniKey(chair, QStringLiteral("Port"), f, p.ChairmanPort);
    // Zeroed before the read, so a quality that is still 0 afterwards, whether unset or stored as
    // 0, becomes 80 below.
    p.SendPicQuality = 0;
    ReadIniKey(chair, QStringLiteral("SendPicQuality"), f, p.SendPicQuality);

    const QString backup = QStringLiteral("BackupOperate");
    ReadIniKey(backup, QStringLiteral("Enabled"), f, p.BackupEnabled);
    ReadIniKey(backup, QStringLiteral("OperateMode"), f, p.OperateMode);
    ReadIniKey(backup, QStringLiteral("BackupIP"), f, p.BackupIP);
    ReadIniKey(backup, QStringLiteral("LocalPort"), f, p.LocalPort);
    ReadIniKey(backup, QStringLiteral("MainIP"), f, p.MainIP);

    // ChairmanPort and LocalPort default to 7016 and 7026 when left empty.
    if (p.ChairmanPort.isEmpty())
        p.ChairmanPort = QStringLiteral("7016");
    if (p.SendPicQuality == 0)
        p.SendPicQuality = 80;
    if (p.LocalPort.isEmpty())
        p.LocalPort = QStringLiteral("7026");
    gSysPar = p;

    LoadShowPar();
    // With 0 the language follows the system locale. A locale outside the three known ones keeps
    // the current language digit.
    SetResLang(0);
}

// Uses the directory that holds the executable as the program path.
void LoadSysPar() { LoadSysPar(QCoreApplication::applicationDirPath()); }

bool LoadSysPicture(int16_t index, QObject* target, bool blank)
{
    // Only loadpic[0] and loadpic[1] exist; any other index fails before the array is touched.
    if (index != 0 && index != 1)
        return false;
    const QString file = GetShowFilePath(gSysPath.SysPic, gSysPar.loadpic[index], true);
    // False when no loader hook is installed; otherwise the hook's result.
    return gLoadPictureToCtl ? gLoadPictureToCtl(file, target, blank) : false;
}

bool SaveScreen2Pic(const QString& file)
{
    // gSysPar is updated before the write, so it holds the new path even if saving to VoteIni
    // fails.
    gSysPar.screen2pic = GetShowFilePath(gSysPath.SysPic, file, false);
    return SetIniKey(QStringLiteral("syspar"), QStringLiteral("screen2pic"), gSysPar.screen2pic, gSysPath.VoteIni);
}

int16_t SetKeyShowResult(int16_t value)
{
    // Only keyboard type 4 can show key results; any other type, or any value other than 1, gives
    // 0. Example: value 1 with keyboardtype 3 stores and returns 0.
    const int16_t v = (value == 1 && gSysPar.keyboardtype == 4) ? 1 : 0;
    if (gStoreKeyShowResult)
        gStoreKeyShowResult(v);
    return v;
}

bool IsSeatShowKeyTag() { return gSysPar.seatshowkeytag == 1; }
// An OperateMode other than 0 or 1 makes the machine neither main nor backup, even with backup
// enabled.
bool IsMainMachine() { return gSysPar.BackupEnabled && gSysPar.OperateMode == 0; }
bool IsBackupMachine() { return gSysPar.BackupEnabled && gSysPar.OperateMode == 1; }
namespace {
// A name without any "." has no extension, even when the name itself reads "qmf".
bool hasExt(const QString& file, const QString& ext)
{
    // Example: "a.QmF" matches "QMF", while "qmf" alone does not, since it has no dot.
    return file.contains(QLatin1Char('.')) && GetFileExt(file).compare(ext, Qt::CaseInsensitive) == 0;
}
} // namespace

bool IsQmfFile(const QString& file) { return hasExt(file, QStringLiteral("QMF")); }
bool IsMdbFile(const QString& file) { return hasExt(file, QStringLiteral("MDB")); }

} // namespace vt
