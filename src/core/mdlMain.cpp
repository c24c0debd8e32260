#include "core/mdlMain.h"

#include "core/ErrLogRepeats.h"
#include "core/FormIdx.h"
#include "core/FormSwitch.h"
#include "core/MsgBox.h"
#include "core/SysPar.h"
#include "core/mdlFile.h"
#include "core/mdlIniFile.h"
#include "core/mdlSys.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QStandardPaths>
#include <cstdio>
#include <cstdlib>

namespace vt {

namespace {
std::unique_ptr<SingleInstance>& theInstance()
{
    static std::unique_ptr<SingleInstance> s;
    return s;
}
} // namespace

void RecoverInterruptedWrites()
{
    // The checks of a database with a log beside it run on a copy there.
    QDir().mkpath(gSysPath.Temp);
    const auto as = [](bool meeting) -> SoundnessCheck {
        if (!gDatabaseSoundness)
            return {};
        return
            [meeting](const QString& file, QString* why) { return gDatabaseSoundness(file, meeting, why); };
    };
    RecoverReplacedFiles(gSysPath.SysData, as(false), QFileInfo(gSysPath.SysDB).fileName());
    RecoverReplacedFiles(gSysPath.MeetFile, as(true));
    QStringList saved{gSysPath.VoteIni,     gSysPath.PortrayIni, gSysPath.ElectionIni, gSysPath.BatchVoteIni,
                      gSysPath.EvaluatRule, gSysPath.GradeRule,  gSysPath.VoidItem,    gSysPath.FlashRecord};
    for (const QString& table : {gSysPath.ElectionIni, gSysPath.BatchVoteIni}) {
        const QString name = QFileInfo(table).fileName();
        saved << gSysPath.FlashRecordFile + name << gSysPath.FlashRecordKey + name;
    }
    for (const char* key : {"BaseLink.key", "BackupLink.key", "ChairmanLink.key"})
        saved << gSysPath.SysData + QLatin1String(key);
    RemoveSaveLeftovers(saved, gLeftoverSoundness);
    // Exports, photos and the pictures and files the link brings are written
    // whole as well; the program's own folders for them lose what a write
    // stopped midway left there (marked names only).
    RemoveMarkedLeftovers(gSysPath.Export, false, gLeftoverSoundness);
    RemoveMarkedLeftovers(gSysPath.Photo, true, gLeftoverSoundness);
    for (const QString& folder : {gSysPath.ShowFile, gSysPath.VotePic, gSysPath.SysPic})
        RemoveMarkedLeftovers(folder, false, gLeftoverSoundness);
}

QString InstanceLockPath(const QString& appPath)
{
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty())
        dir = QDir::tempPath();
    // One lock per program folder, so copies in other folders (and tests) run side by side.
    const QFileInfo fi(appPath);
    const QString folder = fi.exists() ? fi.canonicalFilePath() : fi.absoluteFilePath();
    const QByteArray key = folder.toUtf8();
    const QString hash =
        QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha1).toHex().left(16));
    return dir + QStringLiteral("/vantrelle-") + hash + QStringLiteral(".lock");
}

SingleInstance::SingleInstance(const QString& appPath) : path_(InstanceLockPath(appPath)) {}

SingleInstance::~SingleInstance() { release(); }

bool SingleInstance::acquire()
{
    if (lock_ && lock_->isLocked())
        return true;
    lock_ = std::make_unique<QLockFile>(path_);
    // A lock left by a crashed run is taken over; age alone never makes it stale.
    lock_->setStaleLockTime(0);
    if (lock_->tryLock(0))
        return true;
    const bool heldByOther = lock_->error() == QLockFile::LockFailedError;
    lock_.reset();
    return !heldByOther;
}

void SingleInstance::release()
{
    if (lock_)
        lock_->unlock();
    lock_.reset();
}

bool IsOfficeInstalled(int kind)
{
    // Word and Excel files are written by the program's own writers and the
    // databases are SQLite files, so every kind is present.
    return kind >= 0 && kind <= 2;
}

bool CheckOffice() { return CheckOffice(IsOfficeInstalled); }

bool CheckOffice(const std::function<bool(int)>& installed)
{
    QString missing;
    const auto add = [&](const char* name) {
        if (!missing.isEmpty())
            missing += QStringLiteral("、");
        missing += QLatin1String(name);
    };
    if (!installed(2))
        add("Access");
    if (!installed(1))
        add("Excel");
    if (!installed(0))
        add("Word");
    if (missing.isEmpty())
        return true;
    const QString text = QStringLiteral("请确认系统已安装Office的") + missing +
                         QStringLiteral("\r\n如未安装以上Office组件则系统不能正常运行!\r\n是否继续运行?");
    return MsgBox(text, vbYesNo | vbQuestion, QStringLiteral("提示")) == vbYes;
}

bool IsRunInIDE() { return false; }

bool Main(const QString& appPath)
{
    auto inst = std::make_unique<SingleInstance>(appPath);
    if (!inst->acquire())
        return false;
    theInstance() = std::move(inst);
    if (!CheckOffice())
        return false;
    BuildSysPath(appPath);
    // Before anything looks for the databases.
    RecoverInterruptedWrites();
    if (!CheckSysRes(appPath))
        return false;
    LoadSysPar(appPath);
    gbInIDE = IsRunInIDE();
    gCurFormIdx = kLoginFormIdx;
    return true;
}

void ExitSystem(bool unloadScreens)
{
    const auto run = [](const std::function<void()>& step) {
        if (!step)
            return;
        try {
            step();
        } catch (...) {
            // Ignored: the later steps still run and the process still ends.
        }
    };
    // What keeps data comes first: a step that shows something may wait for
    // a display that never answers. The screens still open (an end from
    // outside closes them only afterwards) write what their close would
    // write without asking while the databases are still open.
    run(gExitSteps.keepScreens);
    run(gExitSteps.closeMeetingDb);
    run(gExitSteps.closeSystemDb);
    // Settings the file did not take when they were set (the meeting the next
    // start opens) get their last try.
    run(WriteHeldIniKeysAtExit);
    // What the log still holds back goes to it now: the count of a burst of
    // one line, and lines it refused, for which the closed databases may have
    // made room.
    FlushLog();
    run(gExitDataKept);
    if (unloadScreens)
        run(gExitSteps.unloadAllForms);
    if (gSysPar.playsound == 1)
        run(gExitSteps.releaseAllSound);
    // Lines the screens' closing wrote.
    FlushLog();
    EndProgramNow();
}

void EndProgramNow()
{
    if (gExitSteps.endProcess) {
        try {
            gExitSteps.endProcess();
        } catch (...) {
        }
        return;
    }
    theInstance().reset();
    std::fflush(nullptr);
    // Files and databases are closed by the exit steps, or were never opened;
    // end without running the destructors of a still-running application object.
    std::_Exit(gExitStatus);
}

// The same rule as the screen switch uses to pick the dual-screen forms.
bool IsControlMode() { return IsDualScreenMode(); }

void RequestChairmanScreen(int eRunfrm, bool IsVoteResult)
{
    if (IsControlMode() && gRunSendChairmanScreen)
        gRunSendChairmanScreen(eRunfrm, IsVoteResult);
}

} // namespace vt
