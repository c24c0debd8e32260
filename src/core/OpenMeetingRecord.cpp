#include "core/OpenMeetingRecord.h"

#include "core/IniFile.h"
#include "core/SysPar.h"
#include "core/WholeFile.h"
#include "core/mdlFile.h"
#include "core/mdlGeneralSub.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

namespace vt {

namespace {

const QString kSection = QStringLiteral("meeting");
const QString kWhere = QStringLiteral("mdlMeetFile_OpenMeetingRecord");

// The last record written in this run: the end adds its copy to it without
// reading the file.
struct Recorded {
    QString place;
    FileIdentity id;
};
Recorded gRecorded;

QString Encoded(const QString& text) { return QString::fromLatin1(QUrl::toPercentEncoding(text)); }
QString Decoded(const QString& text) { return QUrl::fromPercentEncoding(text.toLatin1()); }

QString Key(const QString& key, bool* found = nullptr)
{
    return IniFile::read(OpenMeetingRecordFile(), kSection, key, QString(), found);
}

void Write(const Recorded& r, const QString& copy)
{
    const QString file = OpenMeetingRecordFile();
    QString text = QStringLiteral("[meeting]\r\nplace=") + Encoded(r.place) + QStringLiteral("\r\n");
    if (r.id.present) {
        text += QStringLiteral("device=%1\r\ninode=%2\r\n").arg(r.id.device).arg(r.id.inode);
        if (r.id.hasBirth)
            text += QStringLiteral("birth=%1\r\n").arg(r.id.birth);
    }
    if (!copy.isEmpty())
        text += QStringLiteral("rescue=") + Encoded(copy) + QStringLiteral("\r\n");
    QString why;
    if (SaveFileWhole(file, text.toUtf8(), &why))
        return;
    // An older record would claim the file that lies at its place now.
    const bool removed = !QFileInfo::exists(file) || QFile::remove(file);
    ShowErr(kWhere,
            QStringLiteral("无法写入 %1（%2）").arg(QDir::toNativeSeparators(file), why) +
                (removed ? QStringLiteral(
                               "，已删除其中上次的记录：下次启动时不检查会议文件旁边的日志文件是否属于它")
                         : QStringLiteral("，也无法删除其中上次的记录")),
            false, true);
}

} // namespace

QString OpenMeetingRecordFile() { return gSysPath.SysData + QStringLiteral("OpenMeeting.ini"); }

void RecordOpenMeeting(const QString& path, const FileIdentity& id)
{
    if (gSysPath.SysData.isEmpty())
        return;
    gRecorded = {FilePlace(path), id};
    Write(gRecorded, QString());
}

void ForgetOpenMeeting(const QString& path)
{
    if (gSysPath.SysData.isEmpty() || gRecorded.place.isEmpty() || gRecorded.place != FilePlace(path))
        return;
    gRecorded = {};
    const QString file = OpenMeetingRecordFile();
    if (QFileInfo::exists(file) && !QFile::remove(file))
        Write(Recorded{}, QString());
}

void RecordRescueCopy(const QString& path, const QString& copy)
{
    if (gSysPath.SysData.isEmpty())
        return;
    // Without the file's identity from its opening, the next start can still
    // name the copy beside a missing meeting.
    const QString place = FilePlace(path);
    Write(gRecorded.place == place ? gRecorded : Recorded{place, {}}, copy);
}

QString LastMeetingCheck::said(const QString& meetfile) const
{
    QString text;
    const QString logNames = logs.from.join(QStringLiteral("、"));
    if (replaced)
        text = QStringLiteral("会议文件 %1 已不是本程序上次打开的那个文件（它已被另一个文件替换）。")
                   .arg(QDir::toNativeSeparators(meetfile));
    if (logs.any() && logs.inUse.isEmpty() && logs.failed.isEmpty())
        text += QStringLiteral("它旁边留下的日志文件 %1 是本程序上次打开的那个文件的，已改名为 %2，"
                               "不会并入这个名字下现在或以后的文件。")
                    .arg(logNames, logs.kept.join(QStringLiteral("、")));
    else if (!logs.inUse.isEmpty())
        text += QStringLiteral("它旁边的日志文件 %1 正被其他程序使用，保留在原处。").arg(logNames);
    else if (logs.any())
        text += QStringLiteral("它旁边留下的日志文件 %1 是本程序上次打开的那个文件的：%2。")
                    .arg(logNames, logs.text());
    if (replaced)
        text += QStringLiteral("现在的文件按它原样打开。");
    if (!rescue.isEmpty())
        text += QStringLiteral("本程序上次结束时会议文件已不在原处，它打开着的内容已写入 %1。")
                    .arg(QDir::toNativeSeparators(rescue));
    return text;
}

LastMeetingCheck CheckLastMeeting(const QString& meetfile)
{
    LastMeetingCheck r;
    if (meetfile.isEmpty() || gSysPath.SysData.isEmpty())
        return r;
    bool found = false;
    const QString place = Decoded(Key(QStringLiteral("place"), &found));
    if (!found || place.isEmpty() || place != FilePlace(meetfile))
        return r;
    r.recorded = true;
    FileIdentity was;
    bool ok = false;
    was.device = Key(QStringLiteral("device")).toULongLong(&ok);
    was.present = ok;
    was.inode = Key(QStringLiteral("inode")).toULongLong(&ok);
    was.present = was.present && ok;
    was.birth = Key(QStringLiteral("birth")).toLongLong(&was.hasBirth);
    const FileIdentity now = IdentityOf(place);
    // A folder or a pipe there is no file the logs could go with.
    r.missing = !now.present || !QFileInfo(place).isFile();
    // Without the identity of the file recorded only a missing one is told.
    r.replaced = !r.missing && was.present && !now.sameFile(was);
    if (r.missing)
        r.logs =
            SetLogsAside(place, {QStringLiteral("-wal"), QStringLiteral("-journal"), QStringLiteral("-shm")});
    else if (r.replaced)
        r.logs = SetLogsAside(place, {QStringLiteral("-wal"), QStringLiteral("-shm")});
    // A file that came back to its place (renamed back) makes the copy no news.
    const QString copy = Decoded(Key(QStringLiteral("rescue")));
    if (!copy.isEmpty() && ExistFile(copy) && (r.missing || r.replaced || !was.present))
        r.rescue = copy;
    return r;
}

void RecordCarriedOn(const QString& path, const QString& copy)
{
    if (gSysPath.SysData.isEmpty() || gRecorded.place.isEmpty() || gRecorded.place != FilePlace(copy))
        return;
    QString why;
    if (!IniFile::write(OpenMeetingRecordFile(), kSection, QStringLiteral("carriedfrom"),
                        Encoded(FilePlace(path)), &why))
        ShowErr(kWhere,
                QStringLiteral("无法写入 %1（%2）：下次启动时若 Vote.ini 仍记着 %3，不会提示会议已转到 %4")
                    .arg(QDir::toNativeSeparators(OpenMeetingRecordFile()), why,
                         QDir::toNativeSeparators(path), QDir::toNativeSeparators(copy)),
                false, true);
}

QString CarriedOnCopy(const QString& meetfile)
{
    if (meetfile.isEmpty() || gSysPath.SysData.isEmpty())
        return QString();
    bool found = false;
    const QString from = Decoded(Key(QStringLiteral("carriedfrom"), &found));
    if (!found || from.isEmpty() || from != FilePlace(meetfile))
        return QString();
    const QString copy = Decoded(Key(QStringLiteral("place")));
    return !copy.isEmpty() && ExistFile(copy) ? copy : QString();
}

} // namespace vt
