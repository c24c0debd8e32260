#include "core/IniFile.h"

#include "core/CodePage.h"
#include "core/mdlGeneralSub.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>

namespace vt {

namespace {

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
    QSaveFile f(file);
    if (!f.open(QIODevice::WriteOnly)) {
        if (error)
            *error = f.errorString();
        return false;
    }
    QByteArray out;
    for (const QString& l : lines) {
        out += l.toUtf8();
        out += "\r\n";
    }
    f.write(out);
    if (!f.commit()) {
        if (error)
            *error = f.errorString();
        return false;
    }
    return true;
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

} // namespace

QString IniFile::read(const QString& file, const QString& section, const QString& key, const QString& def,
                      bool* found)
{
    if (found)
        *found = false;
    const QStringList lines = readLines(file);
    bool inSection = false;
    for (const QString& line : lines) {
        QString sec = sectionOf(line);
        if (!sec.isNull()) {
            inSection = same(sec, section);
            continue;
        }
        if (!inSection)
            continue;
        QString value;
        QString k = keyOf(line, &value);
        if (!k.isNull() && same(k, key)) {
            // A value wrapped in double quotes loses them, as the profile functions do.
            if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')))
                value = value.mid(1, value.size() - 2);
            if (found)
                *found = true;
            return value;
        }
    }
    return def;
}

bool IniFile::write(const QString& file, const QString& section, const QString& key, const QString& value,
                    QString* error)
{
    bool exists = false;
    QStringList lines = readLines(file, &exists, true);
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
            return writeLines(file, lines, error);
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
    return writeLines(file, lines, error);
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
    return changed ? writeLines(file, out, error) : true;
}

QStringList IniFile::keys(const QString& file, const QString& section)
{
    QStringList out;
    bool inSection = false;
    for (const QString& line : readLines(file)) {
        QString sec = sectionOf(line);
        if (!sec.isNull()) {
            inSection = same(sec, section);
            continue;
        }
        if (inSection) {
            QString k = keyOf(line);
            if (!k.isNull())
                out.append(k);
        }
    }
    return out;
}

QStringList IniFile::sections(const QString& file)
{
    QStringList out;
    for (const QString& line : readLines(file)) {
        QString sec = sectionOf(line);
        if (!sec.isNull())
            out.append(sec);
    }
    return out;
}

} // namespace vt
