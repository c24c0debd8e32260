#include "core/OpenMeetingRecord.h"

#include "core/MsgBox.h"
#include "core/OpenDatabases.h"
#include "core/SysPar.h"
#include "core/WholeFile.h"
#include "core/mdlGeneralSub.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QUrl>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vt {

namespace {

const QString kWhere = QStringLiteral("mdlMeetFile_OpenMeetingRecord");
// 3: the record ends in a line with a checksum of all before it. A record
// of version 2 has none: it is read, but not taken as checked.
constexpr int kVersion = 3;
constexpr int kUncheckedVersion = 2;
const QByteArray kCheckKey = QByteArrayLiteral("check=");

// The last record written in this run: each commit rewrites it without
// reading the file.
struct Recorded {
    QString path; // as the connection names it, so that a commit needs no look-up
    QString place;
    FileIdentity id;
    MeetingRecord::Contents contents = MeetingRecord::Contents::NotRecorded;
    ContentState state;
    QString rescue;
    QString carriedFrom; // the place of the file the meeting carried on from in this one
    FileIdentity fromId; // that file, as it was opened
    ContentState fromState; // what it last held (a pageSize of 0: not known)
    QString carryTo;     // the copy the meeting is being carried on in, before it opened
    QString carryTemp;
    FileIdentity carryId;
    QString rescueTemp;
    FileIdentity rescueId;
};
Recorded gRecorded;

Recorded Fresh(const QString& path, const QString& place, const FileIdentity& id = FileIdentity())
{
    Recorded r;
    r.path = path;
    r.place = place;
    r.id = id;
    return r;
}
// Why the last write of the record failed ("" after one that did not): each
// cause is said once, not at every commit.
QString gFailure;

QString Encoded(const QString& text) { return QString::fromLatin1(QUrl::toPercentEncoding(text)); }
QString Decoded(const QString& text) { return QUrl::fromPercentEncoding(text.toLatin1()); }

QString Hex(quint64 v) { return QString::number(v, 16); }

// A file's identity in one value: "<device>,<inode>[,<birth>]".
QString IdText(const FileIdentity& id)
{
    QString text = QStringLiteral("%1,%2").arg(id.device).arg(id.inode);
    if (id.hasBirth)
        text += QStringLiteral(",%1").arg(id.birth);
    return text;
}

bool ParseId(const QString& text, FileIdentity* id)
{
    const QStringList f = text.split(QLatin1Char(','));
    if (f.size() < 2 || f.size() > 3)
        return false;
    bool device = false, inode = false, birth = true;
    id->device = f[0].toULongLong(&device);
    id->inode = f[1].toULongLong(&inode);
    if (f.size() == 3) {
        id->birth = f[2].toLongLong(&birth);
        id->hasBirth = true;
    }
    id->present = device && inode && birth;
    return id->present;
}

// What a database held, in one value: "<page size>,<pages>,<mark>".
QString StateText(const ContentState& s)
{
    return QStringLiteral("%1,%2,%3").arg(s.pageSize).arg(s.pages).arg(Hex(s.mark));
}

bool ParseState(const QString& text, ContentState* s)
{
    const QStringList f = text.split(QLatin1Char(','));
    bool size = false, pages = false, mark = false;
    if (f.size() != 3)
        return false;
    const quint64 v = f[0].toULongLong(&size);
    s->pages = f[1].toUInt(&pages);
    s->mark = f[2].toULongLong(&mark, 16);
    s->pageSize = quint32(v);
    return size && pages && mark && v >= 512 && v <= 65536 && (v & (v - 1)) == 0;
}

QString CarryingText(const Recorded& r);

QByteArray Text(const Recorded& r)
{
    QString text = QStringLiteral("[meeting]\r\nversion=%1\r\nplace=").arg(kVersion) + Encoded(r.place) +
                   QStringLiteral("\r\n");
    if (r.place.isEmpty())
        return text.toUtf8();
    if (r.id.present) {
        text += QStringLiteral("device=%1\r\ninode=%2\r\n").arg(r.id.device).arg(r.id.inode);
        if (r.id.hasBirth)
            text += QStringLiteral("birth=%1\r\n").arg(r.id.birth);
    }
    switch (r.contents) {
    case MeetingRecord::Contents::NotRecorded:
        text += QStringLiteral("contents=none\r\n");
        break;
    case MeetingRecord::Contents::Unknown:
        text += QStringLiteral("contents=unknown\r\n");
        break;
    case MeetingRecord::Contents::Known: {
        const ContentState& s = r.state;
        text += QStringLiteral("contents=known\r\npagesize=%1\r\npages=%2\r\nmark=%3\r\n")
                    .arg(s.pageSize)
                    .arg(s.pages)
                    .arg(Hex(s.mark));
        if (!s.baseKnown || s.base.size() > size_t(ContentState::kMaxBase)) {
            text += QStringLiteral("base=many\r\n");
        } else {
            QStringList pages;
            for (const auto& [pgno, h] : s.base)
                pages << QStringLiteral("%1:%2").arg(pgno).arg(Hex(h));
            text += QStringLiteral("base=") + pages.join(QLatin1Char(',')) + QStringLiteral("\r\n");
        }
        if (s.log.valid)
            text += QStringLiteral("log=%1,%2,%3,%4,%5,%6\r\n")
                        .arg(Hex(s.log.salt1), Hex(s.log.salt2), Hex(s.log.checkpoint))
                        .arg(s.log.frames)
                        .arg(Hex(s.log.sum1), Hex(s.log.sum2));
        else
            text += QStringLiteral("log=none\r\n");
        break;
    }
    }
    if (!r.rescue.isEmpty()) {
        text += QStringLiteral("rescue=") + Encoded(r.rescue) + QStringLiteral("\r\n");
        if (!r.rescueTemp.isEmpty())
            text += QStringLiteral("rescuetemp=") + Encoded(r.rescueTemp) + QStringLiteral("\r\n");
        if (r.rescueId.present)
            text += QStringLiteral("rescueid=") + IdText(r.rescueId) + QStringLiteral("\r\n");
    }
    if (!r.carriedFrom.isEmpty()) {
        text += QStringLiteral("carriedfrom=") + Encoded(r.carriedFrom) + QStringLiteral("\r\n");
        if (r.fromId.present)
            text += QStringLiteral("fromid=") + IdText(r.fromId) + QStringLiteral("\r\n");
        if (r.fromState.pageSize)
            text += QStringLiteral("fromstate=") + StateText(r.fromState) + QStringLiteral("\r\n");
    }
    text += CarryingText(r);
    return text.toUtf8();
}

// The copy the meeting is being carried on in, and its name before.
QString CarryingText(const Recorded& r)
{
    if (r.carryTo.isEmpty())
        return QString();
    return QStringLiteral("carryto=") + Encoded(r.carryTo) + QStringLiteral("\r\ncarrytemp=") +
           Encoded(r.carryTemp) + QStringLiteral("\r\n") +
           (r.carryId.present ? QStringLiteral("carryid=") + IdText(r.carryId) + QStringLiteral("\r\n")
                              : QString());
}

QByteArray CheckOf(const QByteArray& body)
{
    return QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex();
}

// The record as written: its text, then a line with the checksum of it, so
// that a record damaged anywhere (one digit of its mark) is known as such.
QByteArray Checked(const QByteArray& body) { return body + kCheckKey + CheckOf(body) + "\r\n"; }

// Empties the record where it cannot be written nor removed (a full disk
// may still take that): the next start says it cannot read it.
bool Empty(const QString& file)
{
    const int fd = ::open(QFile::encodeName(file).constData(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

bool Write(const Recorded& r)
{
    // What cannot be written is said once the record is as it stays.
    const HalfDoneStep step;
    const QString file = OpenMeetingRecordFile();
    QString why;
    if (SaveFileWhole(file, Checked(Text(r)), &why)) {
        gFailure.clear();
        return true;
    }
    // An older record would claim a state the files no longer hold.
    // A folder that is not there now (its disk pulled out) may come back with
    // the record as it was: nothing can be said removed then.
    const bool folderThere = QFileInfo(QFileInfo(file).absolutePath()).isDir();
    const bool removed = folderThere && (!QFileInfo::exists(file) || QFile::remove(file));
    const bool emptied = !removed && folderThere && Empty(file);
    if (why == gFailure)
        return false;
    gFailure = why;
    ShowErr(kWhere,
            QStringLiteral("无法写入 %1（%2）").arg(QDir::toNativeSeparators(file), why) +
                (removed ? QStringLiteral("，已删除其中上次的记录：在能写入之前，下次启动时不检查会议文件旁边"
                                          "的日志文件是否属于它")
                 : emptied
                     ? QStringLiteral("，也无法删除其中上次的记录，已将它清空：下次启动时会说明无法读取它")
                     : folderThere ? QStringLiteral("，也无法删除或清空其中上次的记录")
                                   : QStringLiteral("，它所在的文件夹现在不在（磁盘被移除？）：其中上次的记录无法删除，"
                                                    "文件夹回来时它仍是上次写入时的样子")),
            false, true);
    return false;
}

bool Record(const std::optional<ContentState>& contents)
{
    // A state of no pages' size is none the record could hold.
    gRecorded.contents =
        contents && contents->pageSize ? MeetingRecord::Contents::Known : MeetingRecord::Contents::Unknown;
    gRecorded.state = contents.value_or(ContentState());
    return Write(gRecorded);
}

bool Number(const QHash<QString, QString>& keys, const QString& key, int base, quint64* out)
{
    bool ok = false;
    *out = keys.value(key).toULongLong(&ok, base);
    return ok && keys.contains(key);
}

bool Number32(const QString& text, int base, quint32* out)
{
    bool ok = false;
    const quint64 v = text.toULongLong(&ok, base);
    *out = quint32(v);
    return ok && v <= 0xffffffffULL;
}

MeetingRecord Unreadable(const QString& why)
{
    MeetingRecord r;
    r.kind = MeetingRecord::Kind::Unreadable;
    r.why = why;
    return r;
}

} // namespace

QString OpenMeetingRecordFile() { return gSysPath.SysData + QStringLiteral("OpenMeeting.ini"); }

void RecordOpenMeeting(const QString& path, const FileIdentity& id,
                       const std::optional<ContentState>& contents)
{
    if (gSysPath.SysData.isEmpty())
        return;
    const QString place = FilePlace(path);
    // The copy the meeting was being carried on in opens: the record keeps,
    // in this same write, where the meeting came from.
    const bool carried = !gRecorded.carryTo.isEmpty() && FilePlace(gRecorded.carryTo) == place;
    const Recorded was = gRecorded;
    gRecorded = Fresh(path, place, id);
    if (carried) {
        gRecorded.carriedFrom = was.place;
        gRecorded.fromId = was.id;
        if (was.contents == MeetingRecord::Contents::Known)
            gRecorded.fromState = was.state;
    }
    Record(contents);
}

bool RecordMeetingContents(const QString& path, const std::optional<ContentState>& contents)
{
    if (gSysPath.SysData.isEmpty() || path.isEmpty())
        return true;
    if (gRecorded.path != path) {
        const QString place = FilePlace(path);
        if (gRecorded.place != place)
            gRecorded = Fresh(path, place);
        gRecorded.path = path;
    }
    return Record(contents);
}

void ForgetOpenMeeting(const QString& path)
{
    if (gSysPath.SysData.isEmpty() || path.isEmpty())
        return;
    const QString place = FilePlace(path);
    // A record this run wrote, or one an earlier run left of that place.
    if (gRecorded.place.isEmpty() ? ReadMeetingRecord().place != place : gRecorded.place != place)
        return;
    // A meeting carried on in this copy: the next start, whose Vote.ini may
    // still name the file it came from, is told of the copy by a record of
    // the place only, which judges no log.
    if (!gRecorded.carriedFrom.isEmpty()) {
        Recorded kept = Fresh(gRecorded.path, gRecorded.place, gRecorded.id);
        kept.carriedFrom = gRecorded.carriedFrom;
        kept.fromId = gRecorded.fromId;
        kept.fromState = gRecorded.fromState;
        gRecorded = {};
        Write(kept);
        return;
    }
    gRecorded = {};
    const QString file = OpenMeetingRecordFile();
    if (QFileInfo::exists(file) && !QFile::remove(file))
        Write(Recorded{});
}

void RecordRescueCopy(const QString& path, const QString& copy, const QString& temp,
                      const FileIdentity& written)
{
    if (gSysPath.SysData.isEmpty())
        return;
    // Without a record of the opening, the next start can still name the
    // copy beside a missing meeting.
    const QString place = FilePlace(path);
    if (gRecorded.place != place)
        gRecorded = Fresh(path, place);
    gRecorded.rescue = copy.isEmpty() ? QString() : QDir::cleanPath(QFileInfo(copy).absoluteFilePath());
    gRecorded.rescueTemp =
        copy.isEmpty() || temp.isEmpty() ? QString() : QDir::cleanPath(QFileInfo(temp).absoluteFilePath());
    gRecorded.rescueId = copy.isEmpty() ? FileIdentity() : written;
    Write(gRecorded);
}

MeetingRecord ReadMeetingRecord()
{
    const QString file = OpenMeetingRecordFile();
    if (gSysPath.SysData.isEmpty())
        return {};
    // Never blocking: a pipe or a device at the record's name is no record.
    const int fd = ::open(QFile::encodeName(file).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return errno == ENOENT ? MeetingRecord() : Unreadable(qt_error_string(errno));
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return Unreadable(QStringLiteral("它不是普通文件"));
    }
    QFile f;
    if (!f.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return Unreadable(f.errorString());
    }
    QByteArray bytes = f.read(1024 * 1024);
    // The checksum line, the last: a record of this version has one that
    // fits all before it; an older version's has none.
    bool checked = false;
    const qsizetype at = bytes.lastIndexOf("\n" + kCheckKey) + 1;
    if (at > 0) {
        if (bytes.mid(at + kCheckKey.size()).trimmed() != CheckOf(bytes.left(at)))
            return Unreadable(QStringLiteral("它已损坏（校验和不符）"));
        bytes.truncate(at);
        checked = true;
    }
    const QString text = QString::fromUtf8(bytes);
    if (text.toUtf8() != bytes)
        return Unreadable(QStringLiteral("它不是本程序写的记录"));
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString& line : lines)
        line = line.trimmed();
    lines.removeAll(QString());
    if (lines.isEmpty() || lines.first().compare(QStringLiteral("[meeting]"), Qt::CaseInsensitive) != 0)
        return Unreadable(QStringLiteral("它不是本程序写的记录"));
    QHash<QString, QString> keys;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype eq = lines[i].indexOf(QLatin1Char('='));
        if (eq <= 0)
            return Unreadable(QStringLiteral("其中有一行不是记录：%1").arg(lines[i].left(40)));
        keys.insert(lines[i].left(eq).trimmed().toLower(), lines[i].mid(eq + 1).trimmed());
    }
    const auto missing = [](const QString& key) {
        return Unreadable(QStringLiteral("其中缺少或写错了 %1").arg(key));
    };
    MeetingRecord r;
    r.kind = MeetingRecord::Kind::Read;
    r.checked = checked;
    if (!keys.contains(QStringLiteral("place")))
        return missing(QStringLiteral("place"));
    r.place = Decoded(keys.value(QStringLiteral("place")));
    // No meeting: the record of a close whose record could not be removed.
    if (r.place.isEmpty())
        return {};
    if (keys.contains(QStringLiteral("device")) || keys.contains(QStringLiteral("inode"))) {
        if (!Number(keys, QStringLiteral("device"), 10, &r.id.device))
            return missing(QStringLiteral("device"));
        if (!Number(keys, QStringLiteral("inode"), 10, &r.id.inode))
            return missing(QStringLiteral("inode"));
        r.id.present = true;
        if (keys.contains(QStringLiteral("birth"))) {
            bool ok = false;
            r.id.birth = keys.value(QStringLiteral("birth")).toLongLong(&ok);
            if (!ok)
                return missing(QStringLiteral("birth"));
            r.id.hasBirth = true;
        }
    }
    r.rescue = Decoded(keys.value(QStringLiteral("rescue")));
    r.carriedFrom = Decoded(keys.value(QStringLiteral("carriedfrom")));
    r.carryTo = Decoded(keys.value(QStringLiteral("carryto")));
    r.carryTemp = Decoded(keys.value(QStringLiteral("carrytemp")));
    r.rescueTemp = Decoded(keys.value(QStringLiteral("rescuetemp")));
    for (const auto& [key, id] : {std::pair{QStringLiteral("carryid"), &r.carryId},
                                  std::pair{QStringLiteral("rescueid"), &r.rescueId}})
        if (keys.contains(key) && !ParseId(keys.value(key), id))
            return missing(key);
    if (keys.contains(QStringLiteral("fromid")) && !ParseId(keys.value(QStringLiteral("fromid")), &r.fromId))
        return missing(QStringLiteral("fromid"));
    if (keys.contains(QStringLiteral("fromstate")) &&
        !ParseState(keys.value(QStringLiteral("fromstate")), &r.fromState))
        return missing(QStringLiteral("fromstate"));
    // An earlier version's record: the place only.
    if (!keys.contains(QStringLiteral("version")))
        return r;
    const QString version = keys.value(QStringLiteral("version"));
    if (version == QString::number(kVersion)) {
        if (!checked)
            return missing(kCheckKey.chopped(1));
    } else if (version != QString::number(kUncheckedVersion) || checked) {
        return missing(QStringLiteral("version"));
    }
    const QString contents = keys.value(QStringLiteral("contents"));
    if (contents == QLatin1String("none"))
        return r;
    if (contents == QLatin1String("unknown")) {
        r.contents = MeetingRecord::Contents::Unknown;
        return r;
    }
    if (contents != QLatin1String("known"))
        return missing(QStringLiteral("contents"));
    r.contents = MeetingRecord::Contents::Known;
    ContentState& s = r.state;
    quint64 v = 0;
    if (!Number(keys, QStringLiteral("pagesize"), 10, &v) || v < 512 || v > 65536 || (v & (v - 1)) != 0)
        return missing(QStringLiteral("pagesize"));
    s.pageSize = quint32(v);
    if (!Number(keys, QStringLiteral("pages"), 10, &v) || v > 0xffffffffULL)
        return missing(QStringLiteral("pages"));
    s.pages = quint32(v);
    if (!Number(keys, QStringLiteral("mark"), 16, &s.mark))
        return missing(QStringLiteral("mark"));
    const QString base = keys.value(QStringLiteral("base"));
    if (!keys.contains(QStringLiteral("base")))
        return missing(QStringLiteral("base"));
    if (base == QLatin1String("many")) {
        s.baseKnown = false;
    } else if (!base.isEmpty()) {
        const QStringList pages = base.split(QLatin1Char(','));
        if (pages.size() > ContentState::kMaxBase)
            return missing(QStringLiteral("base"));
        for (const QString& page : pages) {
            const qsizetype colon = page.indexOf(QLatin1Char(':'));
            quint32 pgno = 0;
            bool ok = false;
            const quint64 h = page.mid(colon + 1).toULongLong(&ok, 16);
            if (colon <= 0 || !ok || !Number32(page.left(colon), 10, &pgno) || pgno == 0 ||
                (!s.base.empty() && s.base.back().first >= pgno))
                return missing(QStringLiteral("base"));
            s.base.emplace_back(pgno, h);
        }
    }
    const QString log = keys.value(QStringLiteral("log"));
    if (log != QLatin1String("none")) {
        const QStringList f = log.split(QLatin1Char(','));
        LogPosition& p = s.log;
        if (f.size() != 6 || !Number32(f[0], 16, &p.salt1) || !Number32(f[1], 16, &p.salt2) ||
            !Number32(f[2], 16, &p.checkpoint) || !Number32(f[3], 10, &p.frames) ||
            !Number32(f[4], 16, &p.sum1) || !Number32(f[5], 16, &p.sum2))
            return missing(QStringLiteral("log"));
        p.valid = true;
    }
    return r;
}

bool MeetingRecordWritable(QString* why)
{
    const QString file = OpenMeetingRecordFile();
    QFile f(file);
    if (gSysPath.SysData.isEmpty() || !QFileInfo(file).isFile() || !f.open(QIODevice::ReadOnly)) {
        *why = f.errorString();
        return false;
    }
    return SaveFileWhole(file, f.readAll(), why);
}

void RecordCarriedOn(const QString& path, const QString& copy)
{
    if (gSysPath.SysData.isEmpty() || gRecorded.place.isEmpty() || gRecorded.place != FilePlace(copy))
        return;
    gRecorded.carriedFrom = FilePlace(path);
    Write(gRecorded);
}

QString CarriedOnCopy(const QString& meetfile)
{
    if (meetfile.isEmpty() || gSysPath.SysData.isEmpty())
        return QString();
    const MeetingRecord r = ReadMeetingRecord();
    if (r.kind != MeetingRecord::Kind::Read || r.carriedFrom.isEmpty() || r.carriedFrom != FilePlace(meetfile))
        return QString();
    return !r.place.isEmpty() && QFileInfo(r.place).isFile() ? r.place : QString();
}

void RecordCarryingInto(const QString& path, const QString& copy, const QString& temp,
                        const FileIdentity& written)
{
    if (gSysPath.SysData.isEmpty())
        return;
    const QString place = FilePlace(path);
    if (gRecorded.place != place) {
        if (copy.isEmpty())
            return;
        gRecorded = Fresh(path, place);
    }
    if (gRecorded.carryTo.isEmpty() && copy.isEmpty())
        return;
    gRecorded.carryTo = copy.isEmpty() ? QString() : QDir::cleanPath(QFileInfo(copy).absoluteFilePath());
    gRecorded.carryTemp = copy.isEmpty() ? QString() : QDir::cleanPath(QFileInfo(temp).absoluteFilePath());
    gRecorded.carryId = copy.isEmpty() ? FileIdentity() : written;
    Write(gRecorded);
}

CarryOnRecord CarryOnRecorded(const QString& meetfile)
{
    if (meetfile.isEmpty() || gSysPath.SysData.isEmpty())
        return {};
    const MeetingRecord r = ReadMeetingRecord();
    if (r.kind != MeetingRecord::Kind::Read)
        return {};
    const QString place = FilePlace(meetfile);
    CarryOnRecord c;
    if (!r.carryTo.isEmpty() && r.place == place) {
        c.copy = r.carryTo;
        c.temp = r.carryTemp;
        c.written = r.carryId;
        c.from = r.id;
        if (r.contents == MeetingRecord::Contents::Known)
            c.fromState = r.state;
    } else if (!r.carriedFrom.isEmpty() && r.carriedFrom == place && !r.place.isEmpty()) {
        c.copy = r.place;
        c.written = r.id;
        c.opened = true;
        if (r.contents == MeetingRecord::Contents::Known)
            c.holds = r.state;
        c.from = r.fromId;
        c.fromState = r.fromState;
    }
    return c;
}

QStringList RecordedCopyTemps()
{
    const MeetingRecord r = ReadMeetingRecord();
    QStringList temps;
    if (r.kind != MeetingRecord::Kind::Read)
        return temps;
    for (const QString& temp : {r.carryTemp, r.rescueTemp})
        if (!temp.isEmpty())
            temps << QDir::cleanPath(QFileInfo(temp).absoluteFilePath());
    return temps;
}

} // namespace vt
