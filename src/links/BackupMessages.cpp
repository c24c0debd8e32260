/*
 * Builds and reads the texts carried over the backup link: system settings, sign-in and vote data,
 * file offers and parameters, what a kept meeting file holds, count states, copy tokens, and the
 * not-stored and kept-file notices. Each parser gives nullopt when any field is out of shape, so
 * one bad field rejects the whole message. Array payloads go through AryJoin and ArySplit, while
 * name-and-detail payloads are joined at a single "*". On the receiving side, offered names are
 * checked and mapped to local paths, and IsBackupAck decides which reply answers which earlier
 * send.
 */
#include "links/BackupMessages.h"

#include "core/SysPar.h"
#include "core/mdlFile.h"
#include "core/mdlGeneralSub.h"
#include "core/mdlString.h"
#include "core/mdlSys.h"
#include "links/net/SocketSession.h"

#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <algorithm>

namespace vt
{

namespace
{
// Must equal the number of fields BuildBackupSysSet writes, because ParseBackupSysSet rejects any
// other count.
constexpr int kSysSetCount = 13;

QString Flag(bool on)
{
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

// The date separator of this machine's short date: the fifth character of today's date.
QChar LocalDateSeparator()
{
    return QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")).at(4);
}
} // namespace

QString BuildBackupSysSet(const SysParType& p)
{
    // The position of each value is its meaning on the other end. Reordering, adding or removing a
    // field changes the format, and kSysSetCount must follow. Flags travel as "1" or "0".
    const QStringList v{QString::number(p.ConnectType), QString::number(p.BaseID),   p.BaseIP,
                        QString::number(p.keyboardtype), QString::number(p.keyfunction), QString::number(p.playsound),
                        QString::number(p.tiptime),      Flag(p.ChairmanEnabled),    p.ChairmanIP,
                        QString::number(p.control),      Flag(p.BackupEnabled),      QString::number(p.OperateMode),
                        p.BackupIP};
    return AryJoin(TextArray(v));
}

std::optional<QStringList> ParseBackupSysSet(const QString& text)
{
    TextArray a;
    // ArySplit gives nonzero on malformed text. A one-dimensional array with upper bound
    // kSysSetCount - 1 holds exactly kSysSetCount fields.
    if (ArySplit(text, a) != 0 || a.dims() != 1 || a.ubound(1) != kSysSetCount - 1)
        return std::nullopt;
    QStringList out;
    for (int i = 0; i < kSysSetCount; ++i)
        out << a.at(i);
    return out;
}

QString BuildBackupSignData(const QStringList& signTimes)
{
    // The first slot is left empty, so the sign times start at index 1 of the joined array.
    QStringList v{QString()};
    v += signTimes;
    return AryJoin(TextArray(v));
}

QString BuildBackupVoteData(const QString& ya_id, const QString& ya_state, const QString& ya_result,
                            const QString& ya_date)
{
    return AryJoin(TextArray(QStringList{ya_id, ya_state, ya_result, ya_date}));
}

std::optional<BackupFileOffer> ParseFileOffer(const QString& content)
{
    // An offer has exactly five "*"-separated fields, and the second is the size. The size is
    // trimmed before it is read, so " 1024" gives 1024. A size that is not a number, or is
    // negative, rejects the whole offer.
    const QStringList f = content.split(QLatin1Char('*'));
    if (f.size() != 5)
        return std::nullopt;
    bool ok = false;
    BackupFileOffer o{f[0], f[1].trimmed().toLongLong(&ok), f[2], f[3], f[4]};
    if (!ok || o.size < 0)
        return std::nullopt;
    return o;
}

QString BackupFileParamText(int32_t kind, const QString& id)
{
    // The two database kinds carry the kind alone. Every other kind appends "|" and the id, e.g.
    // FileKindPhoto with id 12 gives the kind's number, then "|12".
    if (kind == FileKindSysDb || kind == FileKindMeetDb)
        return QString::number(kind);
    return QString::number(kind) + QLatin1Char('|') + id;
}

std::optional<BackupFileParam> ParseBackupFileParam(const QString& param)
{
    // split always yields at least one element, so f[0] exists even for an empty text. Only kinds
    // from FileKindTemplatePic to FileKindShowFile must carry exactly one id. Other kinds keep an
    // empty id whatever follows a bar.
    const QStringList f = param.split(QLatin1Char('|'));
    bool ok = false;
    BackupFileParam p{f[0].trimmed().toInt(&ok), {}};
    if (!ok)
        return std::nullopt;
    if (p.kind >= FileKindTemplatePic && p.kind <= FileKindShowFile) {
        if (f.size() != 2)
            return std::nullopt;
        p.id = f[1];
    }
    return p;
}

QString GetRecvFilePath(const QString& offered, int32_t kind)
{
    // The system database always lands at its one fixed path, whatever name was offered.
    if (kind == FileKindSysDb)
        return gSysPath.SysDB;
    QString folder;
    switch (kind) {
    case FileKindMeetDb:
        folder = gSysPath.MeetFile;
        break;
    case FileKindTemplatePic:
        folder = gSysPath.VotePic;
        break;
    case FileKindBackPic:
        folder = gSysPath.SysPic;
        break;
    case FileKindPhoto:
        folder = gSysPath.Photo;
        break;
    case FileKindShowFile:
        folder = gSysPath.ShowFile;
        break;
    // An unknown kind yields an empty path, as an unsafe name does below.
    default:
        return {};
    }
    // Only the base name: an offered "..\..\x" must not leave the folder.
    const QString name = ConfinedFileName(offered);
    return IsSafeRecvName(name) ? folder + name : QString();
}

QString GetRecvPhotoPath(const QString& offered, const QString& stored)
{
    // The offer names the sender's own full path; only the delegate's record,
    // which came with the meeting file, tells where the photo folder ends in it.
    const QString name = ConfinedRelativeName(stored);
    // Backslashes become slashes so the sender's path compares with the stored relative name. For
    // example, a stored name that comes through as "a/b.jpg" matches an offered path ending in
    // "\a\b.jpg", and the photo keeps its subfolder. A stored name without a subfolder, a
    // mismatch, or any unsafe part falls back to the plain photo folder.
    QString path = offered;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (name.contains(QLatin1Char('/')) && path.endsWith(QLatin1Char('/') + name)) {
        const QStringList parts = name.split(QLatin1Char('/'));
        if (std::all_of(parts.begin(), parts.end(), IsSafeRecvName))
            return PhotoFilePath(name);
    }
    return GetRecvFilePath(offered, FileKindPhoto);
}

bool IsSafeRecvName(const QString& name)
{
    // A leading dot also rules out "." and "..". A trailing space or dot is refused as well, along
    // with anything over 200 characters.
    if (name.isEmpty() || name.size() > 200 || name.startsWith(QLatin1Char('.')) || name.endsWith(QLatin1Char(' ')) ||
        name.endsWith(QLatin1Char('.')))
        return false;
    // Control characters, DEL and the characters listed here are refused anywhere in the name.
    for (const QChar c : name)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || QStringLiteral("<>:\"|?*").contains(c))
            return false;
    // Names the other system's file system reserves for devices, with or without an extension.
    static const QRegularExpression reserved(
        QRegularExpression::anchoredPattern(QStringLiteral("(con|prn|aux|nul|com[0-9]|lpt[0-9])(\\..*)?")),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    // The pattern is anchored, so "nul", "COM1" and "aux.txt" are refused but "console" or "nullx"
    // pass.
    return !reserved.match(name).hasMatch();
}

bool IsSameRecvFile(const QDateTime& localModified, qint64 localSize, const QString& offeredTime,
                    qint64 offeredSize)
{
    // The offered time is compared in this machine's date format. When its fifth character differs
    // from the local separator, every occurrence of that character is replaced, not only the
    // first.
    QString t = offeredTime.simplified();
    const QChar local = LocalDateSeparator();
    if (t.size() > 4 && t.at(4) != local)
        t.replace(t.at(4), local);
    QDateTime offered;
    // Tries the most precise form first: seconds, then minutes, then date only. The first valid
    // parse wins.
    for (const char* f : {"yyyy-M-d H:m:s", "yyyy-M-d H:m", "yyyy-M-d"}) {
        offered = QDateTime::fromString(t, QString::fromLatin1(f).replace(QLatin1Char('-'), local));
        if (offered.isValid())
            break;
    }
    // An unreadable time or any size difference means the file is treated as different.
    if (!offered.isValid() || localSize != offeredSize)
        return false;
    // The offered text carries whole seconds; the local time may carry a fraction.
    const QDateTime localSeconds = localModified.addMSecs(-localModified.time().msec());
    // The offered time may be the same second or one second later. For example, a local
    // 10:00:10.700 becomes 10:00:10: an offered 10:00:11 gives 1 and matches, while 10:00:09 gives
    // -1 and does not.
    const qint64 diff = localSeconds.secsTo(offered);
    return diff == 0 || diff == 1;
}

namespace {

// Why a file could not be read as it travels and is shown: one line, no "*"
// (which ends a name in the notices it goes in), at most kMaxWhy characters.
QString WhyAsSaid(const QString& why)
{
    return ShownText(why).remove(QLatin1Char('*')).left(KeptHoldings::kMaxWhy);
}

} // namespace

QString BuildKeptHoldings(const KeptHoldings& h)
{
    // Gives "unreadable" when the cleaned reason is empty, otherwise "unreadable:" followed by the
    // reason.
    if (h.unreadable) {
        const QString why = WhyAsSaid(h.why);
        return QStringLiteral("unreadable") + (why.isEmpty() ? QString() : QLatin1Char(':') + why);
    }
    QStringList items;
    // At most kMaxListed item numbers are listed, while results keeps the full count. Three
    // results with items 4 and 7 listed, 10 sign-ins and 25 answers give
    // "results=3:4,7;signins=10;answers=25".
    for (int i = 0; i < h.resultItems.size() && i < KeptHoldings::kMaxListed; ++i)
        items << QString::number(h.resultItems[i]);
    return QStringLiteral("results=%1:%2;signins=%3;answers=%4")
        .arg(h.results)
        .arg(items.join(QLatin1Char(',')))
        .arg(h.signIns)
        .arg(h.answers);
}

std::optional<KeptHoldings> ParseKeptHoldings(const QString& text)
{
    KeptHoldings h;
    if (text == QLatin1String("unreadable")) {
        h.unreadable = true;
        return h;
    }
    // Why, as it is built: one line of its own, nothing left out of it.
    if (text.startsWith(QLatin1String("unreadable:"))) {
        h.unreadable = true;
        h.why = text.mid(11);
        // The reason must be non-empty and come back unchanged from WhyAsSaid. A "*", a line break
        // or too many characters therefore rejects the text instead of being trimmed.
        if (h.why.isEmpty() || h.why != WhyAsSaid(h.why))
            return std::nullopt;
        return h;
    }
    // Anchored at the very end (no line feed after it) and ASCII digits only.
    static const QRegularExpression re(QRegularExpression::anchoredPattern(
        QStringLiteral("results=([0-9]{1,6}):((?:[0-9]{1,6})(?:,[0-9]{1,6}){0,%1})?;signins=([0-9]{1,6});"
                       "answers=([0-9]{1,9})")
            .arg(KeptHoldings::kMaxListed - 1)));
    const auto m = re.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    h.results = m.captured(1).toInt();
    if (!m.captured(2).isEmpty())
        for (const QString& n : m.captured(2).split(QLatin1Char(',')))
            h.resultItems << n.toInt();
    h.signIns = m.captured(3).toInt();
    h.answers = m.captured(4).toInt();
    // More listed items than the stated result count rejects the text.
    if (h.resultItems.size() > h.results)
        return std::nullopt;
    return h;
}

KeptHoldings FitKeptHoldings(const KeptHoldings& h, const QList<int>& items, int delegates)
{
    // An unreadable summary has no counts to fit and passes through as it is.
    if (h.unreadable)
        return h;
    KeptHoldings out;
    // Only items the meeting has are kept, each once. Listed {2, 2, 9} against items {1, 2} gives
    // {2}.
    for (const int no : h.resultItems)
        if (items.contains(no) && !out.resultItems.contains(no))
            out.resultItems << no;
    // Items named that the meeting lacks are no results of it; those not named count as told.
    const qint64 unnamed = qint64(h.results) - h.resultItems.size();
    // With 5 results and 3 listed, 2 are unnamed. If only 1 listed item is kept, the results
    // become 1 + 2 = 3, unless that exceeds the meeting's item count; then only the kept listed
    // items are counted.
    const qint64 results = out.resultItems.size() + std::max<qint64>(unnamed, 0);
    out.results = results <= items.size() ? int(results) : int(out.resultItems.size());
    // A count beyond what the meeting allows is dropped to 0, not clamped. Sign-ins are bounded by
    // the delegates, answers by delegates times items.
    out.signIns = h.signIns <= delegates ? h.signIns : 0;
    out.answers = qint64(h.answers) <= qint64(delegates) * items.size() ? h.answers : 0;
    return out;
}

bool IsKeptMeetingName(const QString& name, const QString& offeredName)
{
    const QFileInfo offered(offeredName);
    const QString base = offered.completeBaseName();
    // For "m.v2.db" the base is "m.v2" and the extension ".db". A name without a suffix needs no
    // extension.
    const QString ext = offered.suffix().isEmpty() ? QString() : QLatin1Char('.') + offered.suffix();
    if (base.isEmpty() || !name.endsWith(ext))
        return false;
    // Matches the base, then ".被替换-" with fourteen digits and an optional "-n" of one to four
    // digits, then the extension.
    static const QRegularExpression middle(
        QRegularExpression::anchoredPattern(QStringLiteral("\\.被替换-[0-9]{14}(-[0-9]{1,4})?")));
    if (name.startsWith(base) &&
        middle.match(name.mid(base.size(), name.size() - base.size() - ext.size())).hasMatch())
        return true;
    // A base name too long for the backup's folder with the rest is cut
    // short there, "…" after the part kept.
    static const QRegularExpression cut(
        QRegularExpression::anchoredPattern(QStringLiteral("(.+)…\\.被替换-[0-9]{14}(-[0-9]{1,4})?")));
    // The kept part before "…" must be a proper prefix of the base, so a name cut at full length,
    // or from another base, does not match.
    const auto m = cut.match(name.left(name.size() - ext.size()));
    return m.hasMatch() && m.captured(1).size() < base.size() && base.startsWith(m.captured(1));
}

QString BuildCountStates(const CountStates& c)
{
    QStringList v;
    // Every record is five fields wide: "r", id, state, result, date for a result, and "s", id,
    // time and two empty fields for a sign-in. ParseCountStates relies on this width. Empty maps
    // give an empty string, not an empty array.
    for (const auto& [id, r] : c.results)
        v << QStringLiteral("r") << QString::number(id) << QString::number(r.state) << r.result << r.date;
    for (const auto& [id, time] : c.signIns)
        v << QStringLiteral("s") << QString::number(id) << time << QString() << QString();
    return v.isEmpty() ? QString() : AryJoin(TextArray(v));
}

std::optional<CountStates> ParseCountStates(const QString& text)
{
    CountStates out;
    // An empty text stands for no states and is accepted.
    if (text.isEmpty())
        return out;
    // Ids must be positive, have no leading zero and have up to ten digits, and are then bounded
    // by INT32_MAX. The date pattern also accepts an empty field and has two spaces between date
    // and time.
    static const QRegularExpression number(QRegularExpression::anchoredPattern(QStringLiteral("[1-9][0-9]{0,9}")));
    static const QRegularExpression date(QRegularExpression::anchoredPattern(
        QStringLiteral("([0-9]{4}-[0-9]{2}-[0-9]{2}  [0-9]{2}:[0-9]{2}:[0-9]{2})?")));
    TextArray a;
    if (ArySplit(text, a) != 0 || a.dims() != 1 || a.count() % 5 != 0)
        return std::nullopt;
    for (qsizetype i = 0; i < a.count(); i += 5) {
        const QString& kind = a.at(int(i));
        const QString& id = a.at(int(i + 1));
        if (!number.match(id).hasMatch() || id.toLongLong() > INT32_MAX)
            return std::nullopt;
        if (kind == QLatin1String("r")) {
            const QString& state = a.at(int(i + 2));
            // A result state is a single digit from 0 to 3, and the result text is at most 4000
            // characters.
            if (state.size() != 1 || state[0] < QLatin1Char('0') || state[0] > QLatin1Char('3') ||
                a.at(int(i + 3)).size() > 4000 || !date.match(a.at(int(i + 4))).hasMatch())
                return std::nullopt;
            // A repeated id does not reject the text: the later record replaces the earlier one.
            out.results[id.toLongLong()] = {state.toInt(), a.at(int(i + 3)), a.at(int(i + 4))};
        } else if (kind == QLatin1String("s")) {
            if (!date.match(a.at(int(i + 2))).hasMatch() || !a.at(int(i + 3)).isEmpty() ||
                !a.at(int(i + 4)).isEmpty())
                return std::nullopt;
            out.signIns[id.toLongLong()] = a.at(int(i + 2));
        } else {
            return std::nullopt;
        }
    }
    return out;
}

QString NewCopyToken()
{
    quint64 v[2];
    // 128 bits from the system generator, written as two zero-padded 16-digit lowercase hex
    // numbers. That gives exactly the 32 characters IsCopyToken accepts.
    QRandomGenerator::system()->fillRange(v);
    return QStringLiteral("%1%2").arg(v[0], 16, 16, QLatin1Char('0')).arg(v[1], 16, 16, QLatin1Char('0'));
}

bool IsCopyToken(const QString& text)
{
    static const QRegularExpression re(QRegularExpression::anchoredPattern(QStringLiteral("[0-9a-f]{32}")));
    return re.match(text).hasMatch();
}

QString BuildCopyToken(const QString& token, const QString& path)
{
    return token + QLatin1Char('*') + path;
}

std::optional<std::pair<QString, QString>> ParseCopyToken(const QString& content)
{
    // The token ends at the first "*". Everything after it is the path, even if it holds more "*".
    const qsizetype star = content.indexOf(QLatin1Char('*'));
    if (star < 0 || !IsCopyToken(content.left(star)))
        return std::nullopt;
    return std::make_pair(content.left(star), content.mid(star + 1));
}

bool IsKeptFileName(const QString& name)
{
    // The part before the kept marker may not hold a slash, a backslash, "*", "<" or ">". The
    // optional extension may not hold a dot either.
    static const QRegularExpression re(QRegularExpression::anchoredPattern(
        QStringLiteral("[^/\\\\*<>]+\\.被替换-[0-9]{14}(-[0-9]{1,4})?(\\.[^./\\\\*<>]+)?")));
    if (name.size() > 255 || !re.match(name).hasMatch())
        return false;
    // Nothing that would change how a box shows it: no control, format or line-separating character.
    return std::none_of(name.begin(), name.end(), [](QChar c) {
        const QChar::Category k = c.category();
        return k == QChar::Other_Control || k == QChar::Other_Format || k == QChar::Separator_Line ||
               k == QChar::Separator_Paragraph;
    });
}

QString BuildKeptEarlier(const QString& name, const KeptHoldings& holds)
{
    return name + QLatin1Char('*') + BuildKeptHoldings(holds);
}

std::optional<std::pair<QString, std::optional<KeptHoldings>>> ParseKeptEarlier(const QString& content)
{
    // What it holds never has a "*"; the name cannot have one either.
    const qsizetype star = content.lastIndexOf(QLatin1Char('*'));
    const QString name = star < 0 ? content : content.left(star);
    if (!IsKeptFileName(name))
        return std::nullopt;
    return std::make_pair(name, star < 0 ? std::nullopt : ParseKeptHoldings(content.mid(star + 1)));
}

bool IsNetMainMachine()
{
    return IsMainMachine();
}

QString BuildFileNotStored(const QString& path, const QString& why)
{
    return path + QLatin1Char('*') + why;
}

std::optional<std::pair<QString, QString>> ParseFileNotStored(const QString& content)
{
    // An offered path never holds a "*": the offer itself is split at every one.
    const qsizetype star = content.indexOf(QLatin1Char('*'));
    if (star < 0)
        return std::nullopt;
    return std::make_pair(content.left(star), content.mid(star + 1));
}

bool IsBackupAck(const BackupLastSend& last, const BackupCmd& reply)
{
    // A not-stored reply answers a settings send or a data push as well as a file. A file reply
    // answers only a send with the same path.
    const bool notStored = reply.CmdState == CmdStateNotStored;
    switch (reply.CmdMode) {
    case CmdModeSysSet:
        return last.kind == 0 && reply.CmdType == 0 && (notStored || reply.CmdState == last.cmd.CmdState);
    case CmdModeFile: {
        // Only file sends carry a path, so any other kind of send is never answered by a file
        // reply.
        if (last.filePath.isEmpty())
            return false;
        if (notStored) {
            const auto f = ParseFileNotStored(reply.CmdContent);
            return f && f->first == last.filePath;
        }
        return reply.CmdContent == last.filePath &&
               (reply.CmdState == FileStateStored || reply.CmdState == FileStateSame);
    }
    case CmdModeNetCmd:
        // Only a data push (state 2) can go unstored; the display state stores nothing.
        return last.kind == 4 && reply.CmdType == last.cmd.CmdType &&
               (reply.CmdState == last.cmd.CmdState || (notStored && last.cmd.CmdState == 2));
    default:
        // Reply modes other than these three answer nothing.
        return false;
    }
}

} // namespace vt
