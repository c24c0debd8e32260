/*
 * Turns the backup link's report on a kept count into clauses for the console's questions. ReachOf
 * asks the link only on a main machine, and KeptSent and KeptOnBackup each map the same answer to
 * their own clause, so a question built from both describes one state of the backup.
 */
#include "live/KeptOnBackup.h"

#include "core/mdlSys.h"
#include "shell/BackupLinks.h"

namespace vt {

namespace {
KeptReach ReachOf(int32_t key)
{
    // Only a main machine has a backup to report on; any other machine gets NoBackup, and both
    // texts are then empty.
    if (!IsMainMachine())
        return KeptReach::NoBackup;
    // An unset link member is read as NotLinked rather than as no backup, so KeptSent still says
    // the count did not go to a backup.
    return gBackupLinks.ReachOfKept ? gBackupLinks.ReachOfKept(key) : KeptReach::NotLinked;
}
} // namespace

QString KeptSent(int32_t key, const QString& subject)
{
    switch (ReachOf(key)) {
    case KeptReach::Held:
        return subject + QStringLiteral("已同时发往备份机");
    case KeptReach::Sent:
        return subject + QStringLiteral("已发往备份机，尚未得到备份机的确认");
    case KeptReach::Refused: {
        // The backup's own reason is added in brackets only when the link supplies a non-empty
        // one.
        const QString why = gBackupLinks.WhyKeptRefused ? gBackupLinks.WhyKeptRefused(key) : QString();
        return subject + QStringLiteral("已发往备份机，但备份机未能保存") +
               (why.isEmpty() ? QString() : QStringLiteral("（备份机：") + why + QStringLiteral("）")) +
               QStringLiteral("；本机在下次向备份机发送会议文件时（如备份机重新连接后）再次发送");
    }
    case KeptReach::Unsent:
        return subject +
               QStringLiteral("尚未发往备份机：备份机尚未确认存有本会议的会议文件，确认后即发往备份机");
    case KeptReach::Later:
        return subject + QStringLiteral("尚未得到备份机的确认，将在备份机连接后发往备份机");
    case KeptReach::NotLinked:
        return QStringLiteral("本机没有连接备份机，") + subject + QStringLiteral("没有发往备份机");
    case KeptReach::NoBackup:
        break;
    }
    return QString();
}

QString KeptOnBackup(int32_t key, const QString& what)
{
    switch (ReachOf(key)) {
    case KeptReach::Held:
        return QStringLiteral("，备份机上的") + what + QStringLiteral("也随之撤销");
    case KeptReach::Sent:
        return QStringLiteral("，备份机上的") + what + QStringLiteral("如已保存也随之撤销");
    case KeptReach::Refused:
    case KeptReach::Unsent:
    case KeptReach::Later:
        return QStringLiteral("，也不再发往备份机");
    case KeptReach::NotLinked:
    case KeptReach::NoBackup:
        break;
    }
    // NotLinked and NoBackup add nothing, since the count was never on a backup to undo or stop
    // sending.
    return QString();
}

} // namespace vt
