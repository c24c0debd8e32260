#pragma once
// For the targets that run the program's screens on a meeting: a program
// folder made from this build's SysRes tree, and an empty meeting open in it.
#include "FuzzSupport.h"
#include "core/SysPar.h"
#include "data/mdlDb.h"

#include <QDirIterator>
#include <QFile>

namespace vt::fuzz
{

// gSysPath points into a scratch copy of the program folder; then the
// shipped empty meeting is copied there as `name` and opened.
inline void OpenMeeting(const QString& name)
{
    const QString from = QStringLiteral(VT_FUZZ_SYSRES);
    const QString root = ScratchFile(QStringLiteral("app"));
    QDirIterator it(from, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString src = it.next();
        const QString dst = root + QStringLiteral("/SysRes") + src.mid(from.size());
        QDir().mkpath(QFileInfo(dst).absolutePath());
        QFile::copy(src, dst);
        QFile::setPermissions(dst, QFile::permissions(dst) | QFileDevice::WriteOwner);
    }
    BuildSysPath(root);
    QDir().mkpath(gSysPath.MeetFile);
    sPath = gSysPath.MeetFile + name;
    QFile::copy(gSysPath.MeetVoteTemplate, sPath);
    QFile::setPermissions(sPath, QFile::permissions(sPath) | QFileDevice::WriteOwner);
    if (!OpenADOConn())
        abort();
}

} // namespace vt::fuzz
