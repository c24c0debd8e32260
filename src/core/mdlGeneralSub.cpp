#include "core/mdlGeneralSub.h"

#include "core/ErrLogRepeats.h"
#include "core/Clock.h"
#include "core/MsgBox.h"
#include "core/SysPar.h"
#include "core/mdlFile.h"
#include "core/mdlString.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <deque>
#include <poll.h>
#include <unistd.h>
#include <vector>

namespace vt {

namespace {
struct LastError {
    int number = 0;
    QString description;
    QString source;
    QString detail;
};
LastError& lastErr()
{
    static LastError e;
    return e;
}
} // namespace

void SetLastError(int number, const QString& description, const QString& source, const QString& detail)
{
    lastErr() = {number, description, source, detail};
}

void ClearLastError() { lastErr() = {}; }

namespace {

// Lines written within the last second, so that a burst of the same lines (a
// flood of refused connections, a failing timer) takes one line each and a
// count, not thousands.
struct HeldLine {
    QString entry;
    uint32_t since = 0; // when it was written
    int count = 0;      // held back since
};
// A text the log refused, and whether standard error took it whole.
struct RefusedText {
    QByteArray bytes;
    bool onStandardError = false;
};
struct LogRepeats {
    QString log; // a new log file starts afresh
    std::vector<HeldLine> recent;
    bool toldUnwritable = false; // the operator has heard that this log cannot be written
    // What the log refused, in its order: written before anything later, as
    // soon as the log takes it again (at the latest at the end, once the
    // databases are closed), whole or not at all.
    std::deque<RefusedText> refused;
    qsizetype refusedBytes = 0;
    // Refused texts no longer kept: those standard error took whole, and
    // those it did not (a reader gone or not reading), which are nowhere.
    int refusedDroppedSaid = 0;
    int refusedDroppedLost = 0;
};
LogRepeats& logRepeats()
{
    static LogRepeats r;
    return r;
}
constexpr uint32_t kRepeatWindowMs = 1000;
constexpr size_t kMaxHeldLines = 32;
// The refused lines kept for the log, at most: a flood of them while the log
// stays refused keeps the latest (the end's own lines among them).
constexpr qsizetype kMaxRefusedBytes = 4 * 1024 * 1024;
// How long one piece of a refused line may wait for standard error to take
// it: a reader that stopped reading never holds the program up.
constexpr int kStandardErrorWaitMs = 2000;

QString Stamped(const QString& text)
{
    const QString tick = QString::number(Clock::tickCount()).right(3);
    return Clock::now().toString(QStringLiteral("hh:mm:ss")) + QLatin1Char(':') + tick + QStringLiteral("  ") + text +
           QStringLiteral("\r\n");
}

// One entry is one line of the log, whatever it quotes: a text from a peer or
// a file could otherwise start a line that looks like the program's own, or
// hide and reorder what follows. Line breaks read as the CR LF of a message
// do; other control, format (direction) and separator characters go, as in
// the names shown in boxes.
QString OneLine(const QString& text)
{
    QString s = text;
    s.replace(QStringLiteral("\r\n"), QStringLiteral("。 "));
    QString out;
    out.reserve(s.size());
    for (const QChar c : s) {
        switch (c.unicode()) {
        case u'\n':
        case u'\r':
        case u'\v':
        case u'\f':
        case 0x85:   // next line
        case 0x2028: // line separator
        case 0x2029: // paragraph separator
            out += QStringLiteral("。 ");
            break;
        case u'\t':
            out += QLatin1Char(' ');
            break;
        default:
            out += c;
        }
    }
    return ShownText(out);
}

QString CountLine(const HeldLine& h)
{
    return h.count > 0 ? Stamped(QStringLiteral("（又重复了%1次）  ").arg(h.count) + h.entry) : QString();
}

// Why the log file could not be written, in the operator's words where the
// cause is plain.
QString WriteFailure(const QFile& f)
{
    const QFileInfo info(f.fileName());
    if (info.isDir())
        return QStringLiteral("这是一个文件夹，不是文件");
    if (info.exists() ? !info.isWritable() : !QFileInfo(info.absolutePath()).isWritable())
        return QStringLiteral("没有写入权限");
    return WriteFailureWords(f.errorString());
}

// Appends whole lines to System.elg, or nothing: what a full disk took of
// them is cut off again, so no half line stands before the next. The reason
// when it cannot.
QString AppendLog(const QByteArray& bytes)
{
    QFile f(gSysPath.ErrLog);
    // Unbuffered, so that a full disk is caught at the write, and nothing
    // held back is written later, at close.
    if (gSysPath.ErrLog.isEmpty() || !f.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
        return gSysPath.ErrLog.isEmpty() ? QStringLiteral("日志文件路径未设置") : WriteFailure(f);
    const qint64 before = f.size();
    const qint64 written = f.write(bytes);
    if (written == bytes.size())
        return QString();
    // A short write with no error is a full disk too.
    const QString why = written >= 0 && f.error() == QFileDevice::NoError ? QStringLiteral("磁盘空间不足")
                                                                           : WriteFailureWords(f.errorString());
    f.resize(before);
    return why;
}

// Standard error takes the whole of it, piece by piece, unless it stops
// taking it for a while or is gone. Whether it took the whole.
bool WriteStandardError(const QByteArray& bytes)
{
    // Once it did not take a piece in time, no later one waits for it.
    static bool stalled = false;
    const char* p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        pollfd out{STDERR_FILENO, POLLOUT, 0};
        const int ready = ::poll(&out, 1, stalled ? 0 : kStandardErrorWaitMs);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready == 0)
            stalled = true;
        if (ready <= 0 || (out.revents & (POLLERR | POLLNVAL)))
            return false;
        // A pipe takes a piece of this size whole once it says it can take any.
        const ssize_t n = ::write(STDERR_FILENO, p, size_t(std::min<qsizetype>(left, PIPE_BUF)));
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n <= 0)
            return false;
        p += n;
        left -= n;
    }
    stalled = false;
    return true;
}

// The lines the log refused before, each whole, in their order; the reason
// when it still refuses (what is left then waits).
QString WriteRefused()
{
    LogRepeats& r = logRepeats();
    while (!r.refused.empty()) {
        const QString why = AppendLog(r.refused.front().bytes);
        if (!why.isEmpty())
            return why;
        r.refusedBytes -= r.refused.front().bytes.size();
        r.refused.pop_front();
    }
    const int said = r.refusedDroppedSaid;
    const int lost = r.refusedDroppedLost;
    if (said + lost > 0) {
        const QString head = QStringLiteral("日志文件无法写入期间另有%1段记录没有保留下来").arg(said + lost);
        const QString text =
            lost == 0 ? head + QStringLiteral("，只写到了标准错误输出")
            : said == 0
                ? head + QStringLiteral("，也未能完整写到标准错误输出，已丢失")
                : head +
                      QStringLiteral("：其中%1段只写到了标准错误输出，%2段未能完整写到标准错误输出，已丢失")
                          .arg(said)
                          .arg(lost);
        const QString why = AppendLog(Stamped(QStringLiteral("（") + text + QStringLiteral("）")).toUtf8());
        if (!why.isEmpty())
            return why;
        r.refusedDroppedSaid = 0;
        r.refusedDroppedLost = 0;
    }
    return QString();
}

// Appends the text to System.elg after what it refused before. Refused, the
// text waits for the next write and goes to standard error now, whole, so
// that it is somewhere even when the log never takes it. The reason when
// the log refused it.
QString WriteLog(const QString& text)
{
    LogRepeats& r = logRepeats();
    const QByteArray bytes = text.toUtf8();
    QString why = WriteRefused();
    if (why.isEmpty())
        why = AppendLog(bytes);
    if (why.isEmpty())
        return why;
    const bool said =
        WriteStandardError(QStringLiteral("无法写入日志文件 %1（%2），记录先写在这里，日志能写入时再补写：\n")
                               .arg(QDir::toNativeSeparators(gSysPath.ErrLog), why)
                               .toUtf8() +
                           bytes);
    r.refused.push_back({bytes, said});
    r.refusedBytes += bytes.size();
    while (r.refusedBytes > kMaxRefusedBytes && r.refused.size() > 1) {
        r.refusedBytes -= r.refused.front().bytes.size();
        ++(r.refused.front().onStandardError ? r.refusedDroppedSaid : r.refusedDroppedLost);
        r.refused.pop_front();
    }
    return why;
}

// Writes one log entry unless it was written less than a second ago; the
// reason when the log cannot be written.
QString LogEntry(const QString& entry)
{
    LogRepeats& r = logRepeats();
    if (r.log != gSysPath.ErrLog) {
        r = LogRepeats{};
        r.log = gSysPath.ErrLog;
    }
    const uint32_t now = Clock::tickCount();
    QString text;
    // Lines whose second has passed give up their counts.
    std::erase_if(r.recent, [&](const HeldLine& h) {
        if (uint32_t(now - h.since) < kRepeatWindowMs)
            return false;
        text += CountLine(h);
        return true;
    });
    auto held = std::find_if(r.recent.begin(), r.recent.end(), [&](const HeldLine& h) { return h.entry == entry; });
    if (held != r.recent.end()) {
        ++held->count;
    } else {
        if (r.recent.size() >= kMaxHeldLines) {
            text += CountLine(r.recent.front());
            r.recent.erase(r.recent.begin());
        }
        text += Stamped(entry);
        r.recent.push_back({entry, now, 0});
    }
    const QString why = text.isEmpty() ? QString() : WriteLog(text);
    // A log that cannot be written holds nothing back: each line is kept for it.
    if (!why.isEmpty())
        r.recent.clear();
    else if (!text.isEmpty())
        r.toldUnwritable = false;
    return why;
}

// Tells the operator once, naming the file, that the log cannot be written;
// the program goes on, and every later entry tries the file again quietly.
void TellUnwritable(const QString& why)
{
    LogRepeats& r = logRepeats();
    if (r.toldUnwritable)
        return;
    r.toldUnwritable = true;
    const QString text =
        gSysPath.ErrLog.isEmpty()
            ? QStringLiteral("没有设置日志文件，错误记录无法保存。程序照常运行。")
            : QStringLiteral("无法写入日志文件 %1（%2）。程序照常运行；写不进的错误记录先写到标准错误输出，"
                             "日志文件能写入时再补写进去。请检查该文件及其文件夹的权限和磁盘空间。")
                  .arg(QDir::toNativeSeparators(gSysPath.ErrLog), why);
    MsgBox(text, vbInformation, QStringLiteral("mdlGeneralSub_ShowErr"));
}

} // namespace

QString FlushLog()
{
    LogRepeats& r = logRepeats();
    if (r.log != gSysPath.ErrLog)
        return QString();
    QString text;
    for (HeldLine& h : r.recent) {
        text += CountLine(h);
        h.count = 0;
    }
    return text.isEmpty() ? WriteRefused() : WriteLog(text);
}

void ShowErr(const QString& location, const QString& message, bool showBox, bool writeLog)
{
    QString msg = message;
    QString logged;
    QString where = location;
    if (msg.isEmpty()) {
        const LastError& e = lastErr();
        const QString numbered =
            QStringLiteral("错误") + QString::number(e.number) + QStringLiteral("，") + e.description;
        msg = e.detail.isEmpty() ? numbered : e.description;
        logged =
            e.detail.isEmpty() ? numbered : numbered + QStringLiteral("（") + e.detail + QStringLiteral("）");
    }
    if (where.isEmpty())
        where = lastErr().source;

    if (writeLog) {
        msg.replace(QStringLiteral("\r\n"), QStringLiteral("。 "));
        if (logged.isEmpty())
            logged = msg;
        const QString why = LogEntry(OneLine(logged + QStringLiteral("  ") + where));
        if (!why.isEmpty())
            TellUnwritable(why);
    }
    // A handler of a link's events that logs instead of showing has the line already.
    if (showBox && !(writeLog && BoxesToLogOnly()))
        MsgBox(msg, vbInformation, where);
}

} // namespace vt
