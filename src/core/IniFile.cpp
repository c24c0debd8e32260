#include "core/IniFile.h"

#include "core/CodePage.h"
#include "core/mdlFile.h"
#include "core/mdlGeneralSub.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QStringDecoder>

#include <memory>
#include <sys/stat.h>

namespace vt {

namespace {

// A line longer than this is no setting of ours: reading skips it (and says
// so in the log), so that one huge line cannot stall every key read.
constexpr qsizetype kMaxLineBytes = 64 * 1024;

// Files written by the older program are GBK: a file that is not valid UTF-8
// is read as GBK, so a write turns it into UTF-8 without dropping its text.
// Bytes that are neither are the only loss, and a rewrite says so in the log.
QString decodeIni(const QByteArray& data, const QString& file, bool rewriting)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(data);
    if (!utf8.hasError())
        return text;
    text = CodePage::FromGbk(data);
    const qsizetype lost = text.count(QChar(0xFFFD));
    if (rewriting && lost > 0)
        ShowErr(QStringLiteral("IniFile_write"),
                QStringLiteral("%1 中有 %2 个字节既不是UTF-8也不是GBK，改写时以U+FFFD代替")
                    .arg(QDir::toNativeSeparators(file))
                    .arg(lost),
                false, true);
    return text;
}

QStringList readLines(const QString& file, bool* exists = nullptr, bool rewriting = false)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) {
        if (exists)
            *exists = false;
        return {};
    }
    if (exists)
        *exists = true;
    QByteArray data = f.readAll();
    if (data.startsWith("\xEF\xBB\xBF"))
        data.remove(0, 3);
    QString text = decodeIni(data, file, rewriting);
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    QStringList lines = text.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

bool writeLines(const QString& file, const QStringList& lines, QString* error)
{
    QByteArray out;
    for (const QString& l : lines) {
        out += l.toUtf8();
        out += "\r\n";
    }
    QString why;
    if (SaveFileWhole(file, out, &why))
        return true;
    if (error)
        *error = QStringLiteral("无法写入 %1：%2").arg(QDir::toNativeSeparators(file), why);
    return false;
}

// Section name of a "[name]" line, or a null string for any other line.
QString sectionOf(const QString& line)
{
    const QString t = line.trimmed();
    if (t.startsWith(QLatin1Char('[')) ) {
        int close = t.indexOf(QLatin1Char(']'));
        if (close > 0)
            return t.mid(1, close - 1).trimmed();
    }
    return QString();
}

bool isComment(const QString& t) { return t.startsWith(QLatin1Char(';')) || t.startsWith(QLatin1Char('#')); }

// Key name of a "key=value" line, or a null string.
QString keyOf(const QString& line, QString* value = nullptr)
{
    const QString t = line.trimmed();
    if (t.isEmpty() || isComment(t) || t.startsWith(QLatin1Char('[')))
        return QString();
    int eq = t.indexOf(QLatin1Char('='));
    if (eq <= 0)
        return QString();
    if (value)
        *value = t.mid(eq + 1).trimmed();
    return t.left(eq).trimmed();
}

bool same(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// A file read and parsed once; every key read after that looks it up until
// the file changes (another size, time or inode) or one of our writes drops it.
struct Parsed {
    struct Section {
        QStringList keys;              // in file order, as spelt
        QHash<QString, QString> values; // by lower-case key; the first one counts
    };
    QStringList sections;              // every header, in file order
    QHash<QString, Section> bySection; // by lower-case name; same-named sections merge
};

struct Stamp {
    bool exists = false;
    qint64 size = 0, seconds = 0, nanos = 0;
    quint64 inode = 0;
    bool operator==(const Stamp&) const = default;
};

Stamp stampOf(const QString& file)
{
    struct stat st {};
    if (::stat(QFile::encodeName(file).constData(), &st) != 0)
        return {};
    return {true, qint64(st.st_size), qint64(st.st_mtim.tv_sec), qint64(st.st_mtim.tv_nsec), quint64(st.st_ino)};
}

struct CacheEntry {
    Stamp stamp;
    std::shared_ptr<const Parsed> parsed;
};

QMutex& cacheMutex()
{
    static QMutex m;
    return m;
}

QHash<QString, CacheEntry>& cache()
{
    static QHash<QString, CacheEntry> c;
    return c;
}

std::shared_ptr<const Parsed> parse(const QString& file)
{
    auto out = std::make_shared<Parsed>();
    Parsed::Section* current = nullptr;
    int lineNo = 0;
    for (const QString& line : readLines(file)) {
        ++lineNo;
        if (line.size() > kMaxLineBytes / 3 && line.toUtf8().size() > kMaxLineBytes) {
            ShowErr(QStringLiteral("IniFile_read"),
                    QStringLiteral("%1 第%2行超过64KB，已跳过").arg(QDir::toNativeSeparators(file)).arg(lineNo),
                    false, true);
            continue;
        }
        const QString sec = sectionOf(line);
        if (!sec.isNull()) {
            out->sections.append(sec);
            current = &out->bySection[sec.toLower()];
            continue;
        }
        if (!current)
            continue;
        QString value;
        const QString k = keyOf(line, &value);
        if (k.isNull())
            continue;
        current->keys.append(k);
        const QString lk = k.toLower();
        if (!current->values.contains(lk))
            current->values.insert(lk, value);
    }
    return out;
}

std::shared_ptr<const Parsed> parsed(const QString& file)
{
    const Stamp stamp = stampOf(file);
    QMutexLocker lock(&cacheMutex());
    auto it = cache().find(file);
    if (it != cache().end() && it->stamp == stamp)
        return it->parsed;
    CacheEntry e{stamp, stamp.exists ? parse(file) : std::make_shared<const Parsed>()};
    cache().insert(file, e);
    return e.parsed;
}

void forget(const QString& file)
{
    QMutexLocker lock(&cacheMutex());
    cache().remove(file);
}

} // namespace

QString IniFile::read(const QString& file, const QString& section, const QString& key, const QString& def,
                      bool* found)
{
    if (found)
        *found = false;
    const auto p = parsed(file);
    const auto sec = p->bySection.constFind(section.toLower());
    if (sec == p->bySection.constEnd())
        return def;
    const auto v = sec->values.constFind(key.toLower());
    if (v == sec->values.constEnd())
        return def;
    QString value = *v;
    // A value wrapped in double quotes loses them, as the profile functions do.
    if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')))
        value = value.mid(1, value.size() - 2);
    if (found)
        *found = true;
    return value;
}

namespace {

// Sets the key in the lines of a file, as a write of that one key does.
void setInLines(QStringList& lines, const QString& section, const QString& key, const QString& value)
{
    int secStart = -1;  // index of the section header
    int lastInSec = -1; // last non-blank line of the section
    bool inSection = false;
    for (int i = 0; i < lines.size(); ++i) {
        QString sec = sectionOf(lines[i]);
        if (!sec.isNull()) {
            if (inSection)
                break;
            inSection = same(sec, section);
            if (inSection) {
                secStart = i;
                lastInSec = i;
            }
            continue;
        }
        if (!inSection)
            continue;
        if (!lines[i].trimmed().isEmpty())
            lastInSec = i;
        QString k = keyOf(lines[i]);
        if (!k.isNull() && same(k, key)) {
            lines[i] = k + QLatin1Char('=') + value;
            return;
        }
    }
    const QString entry = key + QLatin1Char('=') + value;
    if (secStart < 0) {
        if (!lines.isEmpty() && !lines.last().trimmed().isEmpty())
            lines.append(QString());
        lines.append(QLatin1Char('[') + section + QLatin1Char(']'));
        lines.append(entry);
    } else {
        lines.insert(lastInSec + 1, entry);
    }
}

} // namespace

bool IniFile::write(const QString& file, const QString& section, const QString& key, const QString& value,
                    QString* error)
{
    return write(file, QList<Entry>{{section, key, value}}, error);
}

namespace {

QMutex& heldMutex()
{
    static QMutex m;
    return m;
}

QHash<QString, QList<IniFile::Entry>>& heldValues()
{
    static QHash<QString, QList<IniFile::Entry>> h;
    return h;
}

} // namespace

QString IniFile::entryText(const QList<Entry>& entries)
{
    QStringList out;
    for (const Entry& e : entries)
        out << QStringLiteral("[%1] %2=%3").arg(e.section, e.key, e.value);
    return out.join(QStringLiteral("，"));
}

void IniFile::hold(const QString& file, const QList<Entry>& entries)
{
    QMutexLocker lock(&heldMutex());
    QList<Entry>& held = heldValues()[file];
    for (const Entry& e : entries) {
        held.removeIf([&e](const Entry& h) { return same(h.section, e.section) && same(h.key, e.key); });
        held.append(e);
    }
}

void IniFile::dropHeld(const QString& file, const QString& section, const QString& key)
{
    QMutexLocker lock(&heldMutex());
    auto it = heldValues().find(file);
    if (it == heldValues().end())
        return;
    it->removeIf([&](const Entry& h) { return same(h.section, section) && same(h.key, key); });
    if (it->isEmpty())
        heldValues().erase(it);
}

QList<IniFile::Entry> IniFile::held(const QString& file)
{
    QMutexLocker lock(&heldMutex());
    return heldValues().value(file);
}

QStringList IniFile::filesWithHeld()
{
    QMutexLocker lock(&heldMutex());
    return heldValues().keys();
}

bool IniFile::writeHeld(const QString& file, QString* error)
{
    const QList<Entry> waiting = held(file);
    if (waiting.isEmpty())
        return true;
    if (!QFileInfo(QFileInfo(file).absolutePath()).isDir()) {
        {
            QMutexLocker lock(&heldMutex());
            heldValues().remove(file);
        }
        ShowErr(QStringLiteral("IniFile_write"),
                QStringLiteral("%1 所在的文件夹已不在，未能写入的 %2 不再写入")
                    .arg(QDir::toNativeSeparators(file), entryText(waiting)),
                false, true);
        return true;
    }
    return write(file, QList<Entry>{}, error);
}

bool IniFile::write(const QString& file, const QList<Entry>& entries, QString* error)
{
    bool exists = false;
    QStringList lines = readLines(file, &exists, true);
    // What an earlier write could not put in goes first: a value of this write wins.
    const QList<Entry> waiting = held(file);
    for (const Entry& e : waiting + entries)
        setInLines(lines, e.section, e.key, e.value);
    forget(file);
    if (!writeLines(file, lines, error))
        return false;
    if (!waiting.isEmpty()) {
        {
            QMutexLocker lock(&heldMutex());
            auto it = heldValues().find(file);
            // Only what was written: a value held meanwhile for the same key stays held.
            if (it != heldValues().end()) {
                for (const Entry& w : waiting)
                    it->removeIf([&w](const Entry& h) {
                        return same(h.section, w.section) && same(h.key, w.key) && h.value == w.value;
                    });
                if (it->isEmpty())
                    heldValues().erase(it);
            }
        }
        ShowErr(QStringLiteral("IniFile_write"),
                QStringLiteral("先前未能写入 %1 的 %2 现已写入")
                    .arg(QDir::toNativeSeparators(file), entryText(waiting)),
                false, true);
    }
    return true;
}

bool IniFile::removeSection(const QString& file, const QString& section, QString* error)
{
    bool exists = false;
    QStringList lines = readLines(file, &exists, true);
    if (!exists)
        return true;
    QStringList out;
    bool skipping = false;
    bool changed = false;
    for (const QString& line : lines) {
        QString sec = sectionOf(line);
        if (!sec.isNull())
            skipping = same(sec, section);
        if (skipping) {
            changed = true;
            continue;
        }
        out.append(line);
    }
    forget(file);
    return changed ? writeLines(file, out, error) : true;
}

QStringList IniFile::keys(const QString& file, const QString& section)
{
    const auto p = parsed(file);
    return p->bySection.value(section.toLower()).keys;
}

QStringList IniFile::sections(const QString& file) { return parsed(file)->sections; }

QString IniFile::damage(const QString& file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    const QByteArray head = f.read(1024 * 1024);
    if (head.contains('\0'))
        return QStringLiteral("含有二进制数据，不是文本");
    const auto p = parsed(file);
    if (!p->sections.isEmpty())
        return QString();
    // Blank lines and comments alone are an empty file, not a damaged one.
    for (const QString& line : readLines(file)) {
        const QString t = line.trimmed();
        if (!t.isEmpty() && !isComment(t))
            return QStringLiteral("没有任何设置节");
    }
    return QString();
}

} // namespace vt
