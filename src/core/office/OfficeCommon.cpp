/*
 * Implements the shared office helpers: the output folder and the naming of files in it, a
 * progress driver over optional callbacks, a wait-cursor guard, the save-changes question and a
 * replaceable document opener. The chosen folder and the opener are function-local statics. They
 * start empty and hold their value for the rest of the process. An empty chosen folder falls back
 * to gSysPath.Export, then to the temp folder. The naming functions probe the file system until a
 * name is free, and each name is fitted to the folder's limit through LongestNameIn and FitName.
 */
#include "core/office/OfficeCommon.h"

#include "core/Clock.h"
#include "core/MsgBox.h"
#include "core/SysPar.h"
#include "core/mdlFile.h"

#include <QCursor>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QUrl>
#include <cmath>

namespace vt
{

namespace
{
// Each static is built on first call and lives until the process ends.
QString& outputFolderRef()
{
    static QString f;
    return f;
}
DocumentOpener& openerRef()
{
    static DocumentOpener o;
    return o;
}
} // namespace

TextTable TextTable::fromRows(const std::vector<std::vector<QString>>& rows)
{
    // The column count is that of the longest row. Rows of 2 and 3 texts give a 2×3 table whose
    // first row has "" in its third cell.
    size_t cols = 0;
    for (const auto& r : rows)
        cols = std::max(cols, r.size());
    TextTable t(int(rows.size()), int(cols));
    for (size_t r = 0; r < rows.size(); ++r)
        for (size_t c = 0; c < rows[r].size(); ++c)
            t.at(int(r), int(c)) = rows[r][c];
    return t;
}

void ProgressRun::start(int maximum)
{
    // Without a bar shown_ stays false, so set and finish call nothing.
    if (!p_)
        return;
    shown_ = true;
    value_ = 0;
    if (p_->start)
        p_->start(maximum);
}

void ProgressRun::set(int value)
{
    // value_ is kept even without a bar, so step keeps counting from the last value.
    value_ = value;
    if (p_ && shown_ && p_->value)
        p_->value(value);
}

void ProgressRun::finish()
{
    if (p_ && shown_ && p_->done)
        p_->done();
    // Clearing shown_ stops the destructor from calling done a second time after an explicit
    // finish.
    shown_ = false;
}

WaitCursor::WaitCursor()
{
    // Without a QGuiApplication no cursor is set and active_ stays false, so the destructor
    // restores nothing. Override cursors stack, so each set is paired with exactly one restore.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
        active_ = true;
    }
}

WaitCursor::~WaitCursor()
{
    if (active_)
        QGuiApplication::restoreOverrideCursor();
}

QString OfficeOutputFolder()
{
    QString f = outputFolderRef().isEmpty() ? gSysPath.Export : outputFolderRef();
    if (f.isEmpty())
        f = QDir::tempPath();
    // The trailing '/' lets callers append a file name directly.
    if (!f.endsWith(QLatin1Char('/')))
        f += QLatin1Char('/');
    return f;
}

void SetOfficeOutputFolder(const QString& folder)
{
    outputFolderRef() = folder;
}

bool OfficeOutputUsable(QString* why)
{
    const QString dir = OfficeOutputFolder();
    // mkpath also succeeds when the folder already exists, so the writable check is what fails for
    // a read-only folder.
    if (!QDir().mkpath(dir) || !QFileInfo(dir).isWritable()) {
        if (why)
            *why = QStringLiteral("无法写入文件夹：") + QDir::toNativeSeparators(dir);
        return false;
    }
    return true;
}

QString NewOfficeFileName(const QString& base, const QString& suffix)
{
    const QString folder = OfficeOutputFolder();
    const QString when = QLatin1Char(' ') + Clock::now().toString(QStringLiteral("yyyy-MM-dd HHmm"));
    // A name too long for the folder keeps what it says of when and what kind.
    const int room = LongestNameIn(folder);
    for (int n = 1;; ++n) {
        // Try 1 adds nothing and try n adds " (n)" before the suffix, as in "base 2020-01-01 0930
        // (2).docx"; the first name not on disk is returned.
        const QString p =
            folder + FitName(base, when + (n == 1 ? QString() : QStringLiteral(" (%1)").arg(n)) + suffix, room);
        if (!QFileInfo::exists(p))
            return p;
    }
}

bool OfficeOutputUsableOrSay(const QString& message)
{
    QString why;
    if (OfficeOutputUsable(&why))
        return true;
    // The folder is the cause the operator can act on: it comes first.
    MsgBox(why + QStringLiteral("\r\n") + message, vbInformation, QStringLiteral("提示"));
    return false;
}

QString ShownPath(const QString& fileName)
{
    const QString target = OfficeOutputFolder() + fileName;
    if (!QFileInfo::exists(target))
        return target;
    // A name taken since the document was named gets a number of its own.
    const QFileInfo fi(target);
    const int room = LongestNameIn(fi.absolutePath());
    for (int n = 2;; ++n) {
        // completeBaseName keeps any inner dots. "a.b.docx" becomes "a.b (2).docx", then "a.b
        // (3).docx".
        const QString p = fi.path() + QLatin1Char('/') +
                          FitName(fi.completeBaseName(), QStringLiteral(" (%1).").arg(n) + fi.suffix(), room);
        if (!QFileInfo::exists(p))
            return p;
    }
}

void OpenShown(const QString& path, const QString& what)
{
    if (!OpenDocument(path))
        MsgBox(what + QStringLiteral("已保存为：\r\n") + QDir::toNativeSeparators(path) +
                   QStringLiteral("\r\n但无法用默认程序打开它。"),
               vbInformation, QStringLiteral("提示"));
}

int AskToSaveChanges(const QStringList& names, const QString& kind)
{
    // names.value(0) gives "" for an empty list instead of failing.
    const QString q = names.size() >= 2
                          ? QStringLiteral("是否保存对下列") + kind + QStringLiteral("的修改？\r\n") +
                                names.join(QStringLiteral("\r\n"))
                          : QStringLiteral("是否保存对 ") + names.value(0) + QStringLiteral(" 的修改？");
    return MsgBox(q, vbYesNoCancel | vbInformation, QStringLiteral("提示"));
}

DocumentOpener SetDocumentOpener(DocumentOpener opener)
{
    // The previous opener is returned so a test can put it back.
    auto prev = std::move(openerRef());
    openerRef() = std::move(opener);
    return prev;
}

bool OpenDocument(const QString& path)
{
    // An installed opener replaces the desktop call entirely.
    if (openerRef())
        return openerRef()(path);
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

QString ResolveTemplatePath(const QString& path)
{
    // An existing file is used as named. Only when it is missing is "x" appended, as in "a.dot" →
    // "a.dotx", and the original path is returned when that file is missing too.
    if (QFileInfo(path).isFile())
        return path;
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("dot") || suffix == QLatin1String("xls") || suffix == QLatin1String("xlt") ||
        suffix == QLatin1String("doc")) {
        const QString x = path + QLatin1Char('x');
        if (QFileInfo(x).isFile())
            return x;
    }
    return path;
}

namespace office
{

double LeadingValue(const QString& text)
{
    const QString t = text.trimmed();
    int i = 0;
    // Reads an optional sign, ASCII digits, and then optionally '.' and more digits. " -3.5kg"
    // gives -3.5, "5." gives 5, "1e3" gives 1, and "-" or "." alone gives 0.
    if (i < t.size() && (t[i] == QLatin1Char('+') || t[i] == QLatin1Char('-')))
        ++i;
    int digits = 0;
    // The unicode() < 128 test counts only ASCII digits, because isDigit also accepts digits of
    // other scripts.
    while (i < t.size() && t[i].isDigit() && t[i].unicode() < 128) {
        ++i;
        ++digits;
    }
    if (i < t.size() && t[i] == QLatin1Char('.')) {
        ++i;
        while (i < t.size() && t[i].isDigit() && t[i].unicode() < 128) {
            ++i;
            ++digits;
        }
    }
    if (digits == 0)
        return 0;
    return t.left(i).toDouble();
}

double RoundHalfEven(double v)
{
    return std::nearbyint(v); // the default rounding mode is to nearest, ties to even
}

int LineCount(const QString& text)
{
    int n = 1;
    for (int i = 0; i < text.size(); ++i) {
        // CR LF counts as one break, so "a\r\nb\rc\n" counts 4 lines; a trailing break adds an
        // empty last line.
        if (text[i] == QLatin1Char('\r')) {
            ++n;
            if (i + 1 < text.size() && text[i + 1] == QLatin1Char('\n'))
                ++i;
        } else if (text[i] == QLatin1Char('\n')) {
            ++n;
        }
    }
    return n;
}

} // namespace office

} // namespace vt
