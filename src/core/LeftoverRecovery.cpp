#include "core/LeftoverRecovery.h"

#include "core/FileNameParts.h"
#include "core/MsgBox.h"
#include "core/mdlFile.h"
#include "core/mdlGeneralSub.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>
#include <vector>

namespace vt {

using fileparts::CutMark;
using fileparts::kLogRoom;
using fileparts::kLogSuffixes;

namespace {

const QString kRecoverWhere = QStringLiteral("mdlFile_RecoverReplacedFiles");

// Why the last file operation failed, in the program's words.
QString SystemWords() { return SystemFailureWords(errno); }

bool RenameOver(const QString& from, const QString& to)
{
    return ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

} // namespace

QString KeptAsideName(const QString& file, const QString& word)
{
    const QFileInfo fi(file);
    const QString head = fi.suffix().isEmpty() ? fi.fileName() : fi.completeBaseName();
    const QString middle = QLatin1Char('.') + word + QLatin1Char('-') +
                           QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddhhmmss"));
    const QString ext = fi.suffix().isEmpty() ? QString() : QLatin1Char('.') + fi.suffix();
    // Its logs go with it under its name: the longest of them fits too.
    const int room = LongestNameIn(fi.absolutePath()) - kLogRoom;
    const auto named = [&](int n) {
        return fi.path() + QLatin1Char('/') +
               FitName(head, middle + (n > 1 ? QLatin1Char('-') + QString::number(n) : QString()) + ext, room);
    };
    QString name = named(1);
    for (int n = 2; !NameFreeWithLogs(name); ++n)
        name = named(n);
    return name;
}

namespace {

// The file starts as an SQLite database does (a regular file only: a pipe is never opened).
bool HasDatabaseHeader(const QString& path)
{
    const QFileInfo fi(path);
    if (fi.isSymLink() || !fi.isFile())
        return false;
    QFile f(path);
    return f.open(QIODevice::ReadOnly) && f.read(16) == QByteArray("SQLite format 3", 16);
}

// Moves the logs beside `from` to stand beside `to`; on a failure those moved go back.
bool MoveLogs(const QString& from, const QString& to, QString* why)
{
    std::vector<const char*> moved;
    for (const char* suffix : kLogSuffixes) {
        const QString log = from + QLatin1String(suffix);
        if (!QFileInfo::exists(log))
            continue;
        if (!RenameOver(log, to + QLatin1String(suffix))) {
            const QString words = SystemWords();
            *why = QFileInfo(log).fileName() + QStringLiteral("：") + words;
            for (const char* back : moved)
                RenameOver(to + QLatin1String(back), from + QLatin1String(back));
            return false;
        }
        moved.push_back(suffix);
    }
    return true;
}

// Keeps a file aside under a name of its own (KeptAsideName), with its logs;
// the name goes to *kept. Where the file system has second names, the logs
// get theirs beside the new name first and lose the old ones last, so that a
// stop at any step leaves each log beside its file (and maybe a second name
// beside none); elsewhere they follow the file.
bool KeepAside(const QString& file, const QString& like, const QString& word, QString* kept, QString* why)
{
    const QString aside = KeptAsideName(like, word);
    std::vector<const char*> linked;
    bool links = true;
    for (const char* suffix : kLogSuffixes) {
        const QString log = file + QLatin1String(suffix);
        if (!QFileInfo::exists(log))
            continue;
        if (::link(QFile::encodeName(log).constData(),
                   QFile::encodeName(aside + QLatin1String(suffix)).constData()) != 0) {
            links = false;
            break;
        }
        linked.push_back(suffix);
    }
    const auto dropLinks = [&](const QString& beside) {
        for (const char* suffix : linked)
            QFile::remove(beside + QLatin1String(suffix));
    };
    if (!links)
        dropLinks(aside);
    if (!RenameOver(file, aside)) {
        *why = SystemWords();
        if (links)
            dropLinks(aside);
        return false;
    }
    if (links) {
        dropLinks(file);
    } else if (!MoveLogs(file, aside, why)) {
        RenameOver(aside, file);
        return false;
    }
    *kept = QFileInfo(aside).fileName();
    return true;
}

// Puts the sound copy `aside` in the place of `live`, which is missing, empty
// or broken; a broken one is kept beside under a name of its own, with its
// logs, so that nothing of it is replayed into the copy put back. The name it
// was kept under goes to *kept.
bool PutBack(const QString& aside, const QString& live, QString* kept, QString* why)
{
    const QFileInfo li(live);
    if (!li.exists() || li.size() == 0) {
        // Nothing to keep. A log under the file's name is the copy's own when
        // the file itself was moved aside, and the opening checks it with it.
        if (!RenameOver(aside, live)) {
            *why = SystemWords();
            return false;
        }
        return true;
    }
    const QString broken = KeptAsideName(live, QStringLiteral("损坏"));
    // A second name keeps the broken file in its place until the copy
    // replaces it in one step; its logs go with it first, so that none of
    // them is replayed into the copy.
    const bool linked =
        ::link(QFile::encodeName(live).constData(), QFile::encodeName(broken).constData()) == 0;
    if (!linked && !RenameOver(live, broken)) {
        *why = SystemWords();
        return false;
    }
    const auto undo = [&] {
        QString ignored;
        MoveLogs(broken, live, &ignored);
        if (linked)
            QFile::remove(broken);
        else
            RenameOver(broken, live);
    };
    if (!MoveLogs(live, broken, why)) {
        undo();
        return false;
    }
    if (!RenameOver(aside, live)) {
        *why = SystemWords();
        undo();
        return false;
    }
    *kept = QFileInfo(broken).fileName();
    return true;
}

QString InBrackets(const QString& why)
{
    return why.isEmpty() ? QString() : QStringLiteral("（") + why + QStringLiteral("）");
}

// Removes a file the log names first (`removing`), so that a stop between
// the two leaves no removal unsaid; a removal that then fails is said too
// (`failed`, with why). Whether the file went.
bool RemoveSaid(const QString& path, const QString& where, const QString& removing, const QString& failed)
{
    ShowErr(where, removing, false, true);
    if (::unlink(QFile::encodeName(path).constData()) == 0)
        return true;
    ShowErr(where, failed + InBrackets(SystemWords()), false, true);
    return false;
}

// The marked name (SaveLeftoverOf, ReceivedLandingOf) that a file's name is,
// or is a database log of; "" for any other name.
QString MarkedBase(const QString& name)
{
    const auto marked = [](const QString& n) {
        return !SaveLeftoverOf(n).isEmpty() || !ReceivedLandingOf(n).isEmpty();
    };
    if (marked(name))
        return name;
    for (const char* suffix : kLogSuffixes)
        if (name.endsWith(QLatin1String(suffix)) && marked(name.chopped(int(std::strlen(suffix)))))
            return name.chopped(int(std::strlen(suffix)));
    return QString();
}


// A marked file and its logs that an open database of the program, or a lock
// of another program, holds: a write of that program is not over.
bool MarkedInUse(const QString& base)
{
    if (UseOfOpenDatabase(base) != OpenDatabaseUse::None)
        return true;
    if (LockedByAnother(base))
        return true;
    for (const char* suffix : kLogSuffixes)
        if (UseOfOpenDatabase(base + QLatin1String(suffix)) != OpenDatabaseUse::None ||
            LockedByAnother(base + QLatin1String(suffix)))
            return true;
    return false;
}

// The file a marked leftover (SaveLeftoverName) belongs to, in its folder.
// Of a name cut short, the one file there whose leftover has that name, when
// exactly one has; else the name as the leftover tells it.
QString OwnerOf(const QDir& dir, const QString& leftover)
{
    const QString of = SaveLeftoverOf(leftover);
    if (!of.endsWith(CutMark()))
        return dir.filePath(of);
    QStringList found;
    for (const QFileInfo& e : dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks))
        if (e.fileName() != leftover && IsSaveLeftoverOf(leftover, e.filePath()))
            found << e.filePath();
    return found.size() == 1 ? found.front() : dir.filePath(of);
}

// What a sweep does with a leftover a save left under its marked name.
enum class LeftoverFate { Goes, KeptAside, Stays };

// A marked leftover that opens as a sound database of the program is a whole
// copy that a save stopped before putting it in place; after a rescue of a
// meeting whose file was gone it may hold that meeting alone. It is never
// removed: it is kept beside the file it belongs to as
// "<stem>.保留-<time>.<ext>", with its logs, and said. One that cannot be
// checked now stays as it is, for the next start to look at again. Asked
// only of a leftover that no connection of the program has open (the check
// opens it). `said` names it for the log.
LeftoverFate SettleLeftover(const QString& path, const QString& owner, const SoundnessCheck& soundness,
                            const QString& where, const QString& said)
{
    if (!HasDatabaseHeader(path))
        return LeftoverFate::Goes;
    QString why;
    const DbSoundness state = soundness ? soundness(path, &why) : DbSoundness::Unknown;
    if (state == DbSoundness::Broken)
        return LeftoverFate::Goes;
    if (state == DbSoundness::Unknown) {
        ShowErr(where,
                said + QStringLiteral(" 是数据库文件，无法检查它是否完好%1，予以保留").arg(InBrackets(why)),
                false, true);
        return LeftoverFate::Stays;
    }
    QString kept, failed;
    if (KeepAside(path, owner, QStringLiteral("保留"), &kept, &failed)) {
        ShowErr(where,
                said +
                    QStringLiteral(" 是完好的数据库，可能存有别处没有的内容，未删除，已另存为 %1").arg(kept),
                false, true);
        return LeftoverFate::KeptAside;
    }
    ShowErr(where,
            said +
                QStringLiteral(" 是完好的数据库，可能存有别处没有的内容，未删除；也无法另存（%1），予以保留")
                    .arg(failed),
            false, true);
    return LeftoverFate::Stays;
}

} // namespace

bool IsChairmanPicture(const QString& path)
{
    const QFileInfo fi(path);
    if (fi.isSymLink() || !fi.isFile())
        return false;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    // The comment stands among the segments before the picture's data.
    const QByteArray head = f.read(64 * 1024);
    const QByteArray mark(kChairmanPictureMark);
    if (!head.startsWith("\xff\xd8"))
        return false;
    qsizetype at = 2;
    while (at + 4 <= head.size() && uchar(head[at]) == 0xff) {
        const uchar marker = uchar(head[at + 1]);
        if (marker == 0xda || marker == 0xd9) // the data starts, or the picture ends
            return false;
        const int length = (uchar(head[at + 2]) << 8) | uchar(head[at + 3]);
        if (length < 2 || at + 2 + length > head.size())
            return false;
        if (marker == 0xfe && head.mid(at + 4, length - 2).contains(mark))
            return true;
        at += 2 + length;
    }
    return false;
}

void KillFolderFiles(const QString& folder, const SoundnessCheck& soundness)
{
    // The pictures sent to the chairman screen are named by the time of day
    // ("hhmmss" and the milliseconds), as any picture may be: only the mark
    // inside makes one the program's.
    static const QRegularExpression kPicture(QRegularExpression::anchoredPattern(QStringLiteral("[0-9]{7,9}\\.jpg")));
    // Earlier versions let received files land as "recv-<name>": such a name
    // proves nothing now.
    static const QRegularExpression kEarlierLanding(QRegularExpression::anchoredPattern(QStringLiteral("recv-.+")));
    const QString where = QStringLiteral("mdlFile_KillFolderFiles");
    const QDir d(folder);
    const QString shown = QDir::toNativeSeparators(d.absolutePath());
    const QString all = QStringLiteral("、");
    const QFileInfoList entries = d.entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    // An open database and the meeting the settings name stay, with their
    // logs. Decided before any file here is read: closing a file this
    // program has open as a database, even one opened only to read its
    // header, would drop the database's locks.
    QSet<QString> kept;
    for (const QFileInfo& fi : entries)
        if (!WhyKeptFromRemoval(fi.filePath()).isEmpty())
            kept.insert(fi.fileName());
    // A database found here is someone's: it stays, with its logs.
    QSet<QString> databases;
    for (const QFileInfo& fi : entries) {
        const QString name = fi.fileName();
        const bool open = kept.contains(name) && UseOfOpenDatabase(fi.filePath()) != OpenDatabaseUse::None;
        const bool log = std::any_of(std::begin(kLogSuffixes), std::end(kLogSuffixes),
                                     [&name](const char* suffix) { return name.endsWith(QLatin1String(suffix)); });
        if (open ? !log : HasDatabaseHeader(fi.filePath()))
            databases.insert(name);
    }
    const auto logOfDatabase = [&databases](const QString& name) {
        for (const char* suffix : kLogSuffixes)
            if (name.endsWith(QLatin1String(suffix)) && databases.contains(name.chopped(int(strlen(suffix)))))
                return true;
        return false;
    };
    QStringList keptDatabases, keptEarlier, keptOthers, inUse;
    // What becomes of each leftover of a save, decided once for it and its logs.
    std::map<QString, LeftoverFate> fates;
    // Each removal is said as it is made: a stop midway leaves no file
    // removed that the log does not name.
    for (const QFileInfo& fi : entries) {
        const QString name = fi.fileName();
        const QString path = fi.filePath();
        const bool database = databases.contains(name);
        if (kept.contains(name)) {
            if (database)
                keptDatabases << name;
            continue;
        }
        // Only a plain file is one the program made: not a link, a pipe or a device of that name.
        const bool plain = !fi.isSymLink() && fi.isFile();
        const QString base = plain ? MarkedBase(name) : QString();
        const bool ours =
            !base.isEmpty() || (plain && !database && kPicture.match(name).hasMatch() && IsChairmanPicture(path));
        if (!ours) {
            if (database)
                (kEarlierLanding.match(name).hasMatch() ? keptEarlier : keptDatabases) << name;
            else if (!logOfDatabase(name))
                keptOthers << name;
            continue;
        }
        if (!base.isEmpty() && MarkedInUse(d.filePath(base))) {
            inUse << name;
            continue;
        }
        if (const QString of = SaveLeftoverOf(base); !of.isEmpty()) {
            auto fate = fates.find(base);
            if (fate == fates.end()) {
                const QFileInfo bi(d.filePath(base));
                const bool there = !bi.isSymLink() && bi.isFile() && !kept.contains(base);
                fate = fates
                           .emplace(base, there ? SettleLeftover(
                                                      bi.filePath(), OwnerOf(d, base), soundness, where,
                                                      QStringLiteral(
                                                          "临时文件夹 %1 中本程序上次保存 %2 时中断留下的 %3")
                                                          .arg(shown, of, base))
                                                : LeftoverFate::Goes)
                           .first;
            }
            if (fate->second != LeftoverFate::Goes)
                continue;
        }
        const QString of = ReceivedLandingOf(name);
        RemoveSaid(path, where,
                   of.isEmpty()
                       ? QStringLiteral("正在删除临时文件夹 %1 中本程序留下的 %2").arg(shown, name)
                       : QStringLiteral("临时文件夹 %1 中的 %2 是本程序上次接收 %3 时中断留下的，正在删除；"
                                        "主控机下次连接时会重新发送")
                             .arg(shown, name, of),
                   QStringLiteral("临时文件夹 %1 中本程序留下的 %2 无法删除").arg(shown, name));
    }
    if (!inUse.isEmpty())
        ShowErr(where,
                QStringLiteral("临时文件夹 %1 中本程序留下的 %2 正被使用，予以保留").arg(shown, inUse.join(all)),
                false, true);
    if (!keptEarlier.isEmpty())
        ShowErr(where,
                QStringLiteral("临时文件夹 %1 中的 %2 是数据库文件，名字像本程序的旧版本接收文件时所用的，"
                               "但没有本程序的标记，无法确认，予以保留；确认不再需要后可删除")
                    .arg(shown, keptEarlier.join(all)),
                false, true);
    if (!keptDatabases.isEmpty())
        ShowErr(where,
                QStringLiteral("临时文件夹 %1 中的 %2 是数据库文件（如会议文件），予以保留；"
                               "这个文件夹每次启动时都会清理，会议文件请另存到其他文件夹")
                    .arg(shown, keptDatabases.join(all)),
                false, true);
    if (!keptOthers.isEmpty())
        ShowErr(where,
                QStringLiteral("临时文件夹 %1 中的 %2 没有本程序临时文件的标记，予以保留")
                    .arg(shown, keptOthers.join(all)),
                false, true);
    // The sub-folders stay whole; what they hold is named, each file by its
    // path in the sub-folder. A link is named, not followed.
    for (const QFileInfo& sub :
         d.entryInfoList(QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name)) {
        if (sub.isSymLink()) {
            ShowErr(where,
                    QStringLiteral("临时文件夹 %1 中的 %2 是指向文件夹的链接，予以保留")
                        .arg(shown, sub.fileName()),
                    false, true);
            continue;
        }
        const QDir inside(sub.filePath());
        QStringList files;
        QDirIterator it(sub.filePath(), QDir::Files | QDir::Hidden | QDir::System,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            files << inside.relativeFilePath(it.next());
        if (files.isEmpty())
            continue;
        files.sort();
        ShowErr(where,
                QStringLiteral("临时文件夹 %1 的子文件夹 %2 中的 %3 予以保留（子文件夹不在清理之列）")
                    .arg(shown, sub.fileName(), files.join(all)),
                false, true);
    }
}

int RemoveMarkedLeftovers(const QString& folder, bool subFolders, const SoundnessCheck& soundness)
{
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return 0;
    QStringList folders{QDir(folder).absolutePath()};
    if (subFolders) {
        // Links are not followed: what they lead to is no folder of the program's.
        QDirIterator it(folder, QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString sub = it.next();
            if (!QFileInfo(sub).isSymLink())
                folders << sub;
        }
    }
    const QString where = QStringLiteral("mdlFile_RemoveMarkedLeftovers");
    int removed = 0;
    for (const QString& path : folders) {
        const QDir dir(path);
        // Each marked file with its logs, decided together.
        std::map<QString, QStringList> groups;
        for (const QFileInfo& fi :
             dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks, QDir::Name)) {
            const QString base = fi.isFile() ? MarkedBase(fi.fileName()) : QString();
            if (!base.isEmpty() && !SaveLeftoverOf(base).isEmpty())
                groups[base] << fi.fileName();
        }
        const QString shown = QDir::toNativeSeparators(dir.absolutePath());
        for (const auto& [base, names] : groups) {
            if (MarkedInUse(dir.filePath(base))) {
                ShowErr(where,
                        QStringLiteral("%1 中的 %2 是本程序保存 %3 时所用的临时文件，正被使用，予以保留")
                            .arg(shown, names.join(QStringLiteral("、")), SaveLeftoverOf(base)),
                        false, true);
                continue;
            }
            const QString path = dir.filePath(base);
            if (names.contains(base) && WhyKeptFromRemoval(path).isEmpty() &&
                SettleLeftover(path, OwnerOf(dir, base), soundness, where,
                               QStringLiteral("%1 中上次保存 %2 时中断留下的 %3")
                                   .arg(shown, SaveLeftoverOf(base), base)) != LeftoverFate::Goes)
                continue;
            for (const QString& name : names) {
                if (KeptFromRemoval(dir.filePath(name), where))
                    continue;
                if (RemoveSaid(dir.filePath(name), where,
                               QStringLiteral("正在删除 %1 中上次保存 %2 时中断留下的 %3")
                                   .arg(shown, SaveLeftoverOf(base), name),
                               QStringLiteral("%1 中上次保存 %2 时中断留下的 %3 无法删除")
                                   .arg(shown, SaveLeftoverOf(base), name)))
                    ++removed;
            }
        }
    }
    return removed;
}

int RecoverReplacedFiles(const QString& folder, const SoundnessCheck& soundness, const QString& onlyLive)
{
    static const QRegularExpression kAside(
        QRegularExpression::anchoredPattern(QStringLiteral("(.+)\\.替换前(?:-([0-9]{1,9}))?")));
    // A kept copy of a replaced meeting file (and of its log) on its way: the
    // meeting file it is a copy of is "<stem><ext>".
    static const QRegularExpression kKeptCopy(QRegularExpression::anchoredPattern(
        QStringLiteral("(.+)\\.被替换-[0-9]{14}(?:-[0-9]{1,9})?(\\.[^./]+?)?(?:-wal)?\\.vtcopy")));
    struct Aside {
        QString path;
        QDateTime modified;
        int n = 1;
        bool copying = false; // a copy of the live file on its way to its second name (".vtcopy")
    };
    const QDir dir(folder);
    const auto ours = [&onlyLive](const QString& live) { return onlyLive.isEmpty() || live == onlyLive; };
    const auto shown = [](const QString& path) { return QFileInfo(path).fileName(); };
    std::map<QString, std::vector<Aside>> byLive;
    const QFileInfoList entries = dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
    // The live file a second name belongs to. A name too long for the folder
    // was cut short (ReplacedAsideName): the one file whose second name it is;
    // "" when no file, or more than one, has it.
    const auto liveOf = [&](const QString& aside, const QString& head, int n) {
        const QString plain = dir.filePath(head);
        if (!head.endsWith(CutMark()))
            return plain;
        QStringList found;
        for (const QFileInfo& e : entries)
            if (e.fileName() != aside && QFileInfo(ReplacedAsideName(e.filePath(), n)).fileName() == aside)
                found << e.filePath();
        if (found.size() == 1)
            return found.front();
        return found.isEmpty() && QFileInfo::exists(plain) ? plain : QString();
    };
    const auto unowned = [&](const QString& path) {
        ShowErr(kRecoverWhere,
                QStringLiteral("上次替换时留下的 %1 予以保留：它的名字因过长而被截短，"
                               "旁边没有唯一与之对应的文件，无法确定它是哪个文件的副本")
                    .arg(QDir::toNativeSeparators(path)),
                false, true);
    };
    for (const QFileInfo& fi : entries) {
        const QString name = fi.fileName();
        // A copy made where the file system has no second names; it is complete
        // (written whole), and goes as the second name it was to become goes.
        if (name.endsWith(QLatin1String(".vtcopy"))) {
            const auto m = kAside.match(name.chopped(7));
            if (m.hasMatch()) {
                const int n = m.captured(2).isEmpty() ? 1 : m.captured(2).toInt();
                const QString live = liveOf(name.chopped(7), m.captured(1), n);
                if (live.isEmpty() && onlyLive.isEmpty())
                    unowned(fi.filePath());
                else if (!live.isEmpty() && ours(QFileInfo(live).fileName()))
                    byLive[live].push_back({fi.filePath(), fi.lastModified(), n, true});
                continue;
            }
            const auto k = kKeptCopy.match(name);
            if (!k.hasMatch() || !onlyLive.isEmpty())
                continue;
            // The copy was cut short before the meeting file it copies was
            // replaced: while that file is there, nothing is lost with it.
            const QString meeting = dir.filePath(k.captured(1) + k.captured(2));
            if (KeptFromRemoval(fi.filePath(), kRecoverWhere))
                continue;
            if (k.captured(1).endsWith(CutMark()) && !QFileInfo(meeting).isFile()) {
                unowned(fi.filePath());
            } else if (QFileInfo(meeting).isFile()) {
                RemoveSaid(fi.filePath(), kRecoverWhere,
                           QStringLiteral("正在删除上次替换时中断留下的 %1")
                               .arg(QDir::toNativeSeparators(fi.filePath())),
                           QStringLiteral("上次替换时中断留下的 %1 无法删除")
                               .arg(QDir::toNativeSeparators(fi.filePath())));
            } else {
                ShowErr(kRecoverWhere,
                        QStringLiteral(
                            "上次替换时中断留下的 %1 予以保留：它旁边没有 %2，它可能是这个会议唯一的副本")
                            .arg(QDir::toNativeSeparators(fi.filePath()), shown(meeting)),
                        false, true);
            }
            continue;
        }
        const auto m = kAside.match(name);
        if (!m.hasMatch())
            continue;
        const int n = m.captured(2).isEmpty() ? 1 : m.captured(2).toInt();
        const QString live = liveOf(name, m.captured(1), n);
        if (live.isEmpty() && onlyLive.isEmpty())
            unowned(fi.filePath());
        else if (!live.isEmpty() && ours(QFileInfo(live).fileName()))
            byLive[live].push_back({fi.filePath(), fi.lastModified(), n});
    }
    // Each file is checked once.
    std::map<QString, std::pair<DbSoundness, QString>> checked;
    const auto check = [&](const QString& file, QString* why) {
        auto it = checked.find(file);
        if (it == checked.end()) {
            QString said;
            const DbSoundness state = soundness ? soundness(file, &said) : DbSoundness::Unknown;
            it = checked.emplace(file, std::make_pair(state, said)).first;
        }
        if (why)
            *why = it->second.second;
        return it->second.first;
    };
    // In a folder the program may not write nothing can be put back, kept
    // aside or removed, and no check there tells a sound copy from a broken one.
    QString readOnly;
    if (!byLive.empty() &&
        ::faccessat(AT_FDCWD, QFile::encodeName(dir.absolutePath()).constData(), W_OK, AT_EACCESS) != 0)
        readOnly = SystemWords();
    int putBack = 0;
    for (auto& [live, asides] : byLive) {
        const QFileInfo li(live);
        // Something else than a file stands in its place: nothing here is ours to decide.
        if (li.isSymLink() || (li.exists() && !li.isFile()))
            continue;
        const QString liveName = QDir::toNativeSeparators(live);
        if (!readOnly.isEmpty()) {
            QStringList names;
            for (const Aside& a : asides)
                names << shown(a.path);
            ShowErr(kRecoverWhere,
                    QStringLiteral("%1 所在的文件夹是只读的（%2），上次替换它时留下的 %3 无法检查，"
                                   "也无法放回或删除，均保留未动")
                        .arg(liveName, readOnly, names.join(QStringLiteral("、"))),
                    false, true);
            continue;
        }
        QString why;
        const DbSoundness state = !li.exists()     ? DbSoundness::Broken
                                  : li.size() == 0 ? DbSoundness::Broken
                                                   : check(live, &why);
        if (state == DbSoundness::Unknown) {
            // A copy is never given up for a file that may be broken.
            QStringList names;
            for (const Aside& a : asides)
                names << shown(a.path);
            ShowErr(kRecoverWhere,
                    QStringLiteral("无法确认 %1 是否完好（%2），上次替换它时留下的 %3 予以保留")
                        .arg(liveName, why.isEmpty() ? QStringLiteral("无法检查") : why,
                             names.join(QStringLiteral("、"))),
                    false, true);
            continue;
        }
        // What the other copies are measured against: the file in place, or the copy put back.
        QDateTime inPlace = li.lastModified();
        QString inPlaceName = shown(live);
        if (state == DbSoundness::Broken) {
            // The newest copy that opens as a sound database goes back.
            std::sort(asides.begin(), asides.end(), [](const Aside& a, const Aside& b) {
                return std::tie(a.modified, a.n, a.copying) > std::tie(b.modified, b.n, b.copying);
            });
            auto chosen = asides.end();
            QStringList broken, unchecked;
            for (auto it = asides.begin(); it != asides.end(); ++it) {
                QString asideWhy;
                const DbSoundness asideState = check(it->path, &asideWhy);
                if (asideState == DbSoundness::Sound) {
                    chosen = it;
                    break;
                }
                (asideState == DbSoundness::Broken ? broken : unchecked)
                    << shown(it->path) + InBrackets(asideWhy);
            }
            const QString what = !li.exists()     ? QStringLiteral("不在了")
                                 : li.size() == 0 ? QStringLiteral("是空文件")
                                                  : QStringLiteral("不是完好的数据库") + InBrackets(why);
            if (chosen == asides.end()) {
                // Files that are no database at all (a user's of these names)
                // are not worth a line; a copy that could not be checked always is.
                const bool database = !unchecked.isEmpty() || HasDatabaseHeader(live) ||
                                      std::any_of(asides.begin(), asides.end(),
                                                  [](const Aside& a) { return HasDatabaseHeader(a.path); });
                QStringList parts;
                if (!broken.isEmpty())
                    parts << QStringLiteral("它旁边的 %1 不是完好的数据库")
                                 .arg(broken.join(QStringLiteral("、")));
                if (!unchecked.isEmpty())
                    parts << QStringLiteral("%1 无法检查是否完好").arg(unchecked.join(QStringLiteral("、")));
                if (database)
                    ShowErr(kRecoverWhere,
                            QStringLiteral("%1 %2，%3，均保留未动")
                                .arg(liveName, what, parts.join(QStringLiteral("，"))),
                            false, true);
                continue;
            }
            QString kept, failed;
            if (!PutBack(chosen->path, live, &kept, &failed)) {
                ShowErr(kRecoverWhere,
                        QStringLiteral("上次替换 %1 时程序中断，它%2，无法从 %3 放回：%4")
                            .arg(liveName, what, shown(chosen->path), failed),
                        false, true);
                continue;
            }
            ShowErr(
                kRecoverWhere,
                QStringLiteral("上次替换 %1 时程序中断，已从 %2 放回").arg(liveName, shown(chosen->path)) +
                    (kept.isEmpty() ? QString()
                                    : QStringLiteral("；原来的文件%1，已另存为 %2").arg(what, kept)),
                false, true);
            ++putBack;
            inPlace = chosen->modified;
            inPlaceName = shown(chosen->path);
            asides.erase(chosen);
        }
        // A copy goes only when it opens as a sound database and holds nothing
        // newer than the file in place; any other is kept aside, as a broken
        // file in place is. A copy on its way to a second name was made of the
        // file in place, which opens as a sound one.
        for (const Aside& a : asides) {
            QString asideWhy;
            const bool copyOfSound = state == DbSoundness::Sound && a.copying;
            const DbSoundness asideState = copyOfSound ? DbSoundness::Sound : check(a.path, &asideWhy);
            if (copyOfSound || (asideState == DbSoundness::Sound && a.modified <= inPlace)) {
                if (KeptFromRemoval(a.path, kRecoverWhere))
                    continue;
                RemoveSaid(a.path, kRecoverWhere,
                           QStringLiteral("正在删除上次替换 %1 时留下的 %2").arg(liveName, shown(a.path)),
                           QStringLiteral("上次替换 %1 时留下的 %2 无法删除").arg(liveName, shown(a.path)));
                continue;
            }
            const QString reason = asideState == DbSoundness::Broken
                                       ? QStringLiteral("它不是完好的数据库") + InBrackets(asideWhy)
                                   : asideState == DbSoundness::Unknown
                                       ? QStringLiteral("无法检查它是否完好") + InBrackets(asideWhy)
                                       : QStringLiteral("它比 %1 新").arg(inPlaceName);
            QString kept, failed;
            if (KeepAside(a.path, live,
                          asideState == DbSoundness::Broken ? QStringLiteral("损坏") : QStringLiteral("保留"),
                          &kept, &failed))
                ShowErr(kRecoverWhere,
                        QStringLiteral("上次替换 %1 时留下的 %2 未删除（%3），已另存为 %4")
                            .arg(liveName, shown(a.path), reason, kept),
                        false, true);
            else
                ShowErr(kRecoverWhere,
                        QStringLiteral("上次替换 %1 时留下的 %2 未删除（%3），也无法另存：%4")
                            .arg(liveName, shown(a.path), reason, failed),
                        false, true);
        }
    }
    return putBack;
}

int RemoveSaveLeftovers(const QStringList& files, const SoundnessCheck& soundness)
{
    const QString where = QStringLiteral("mdlFile_RemoveSaveLeftovers");
    // Each folder is listed once, for all of its files.
    std::map<QString, QStringList> byFolder; // folder -> the files as given
    for (const QString& file : files)
        byFolder[QFileInfo(file).absolutePath()] << file;
    int removed = 0;
    for (const auto& [folder, inFolder] : byFolder) {
        for (const QFileInfo& e :
             QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks)) {
            const QString name = e.fileName();
            const auto file = std::find_if(inFolder.begin(), inFolder.end(),
                                           [&name](const QString& f) { return IsSaveLeftoverOf(name, f); });
            if (file == inFolder.end() || KeptFromRemoval(e.filePath(), where))
                continue;
            if (SettleLeftover(e.filePath(), *file, soundness, where,
                               QStringLiteral("上次保存 %1 时中断留下的 %2")
                                   .arg(QDir::toNativeSeparators(*file), name)) != LeftoverFate::Goes)
                continue;
            if (RemoveSaid(e.filePath(), where,
                           QStringLiteral("正在删除上次保存 %1 时中断留下的 %2")
                               .arg(QDir::toNativeSeparators(*file), name),
                           QStringLiteral("上次保存 %1 时中断留下的 %2 无法删除")
                               .arg(QDir::toNativeSeparators(*file), name)))
                ++removed;
        }
    }
    return removed;
}

} // namespace vt
