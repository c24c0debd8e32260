/*
 * Routes the program's file, colour and font dialogs through replaceable handlers kept in one
 * static Handlers. InstallWidgetDialogs plugs in the Qt widget versions defined here, and each
 * Set...Handler returns the handler it replaced, so a caller can install its own and put the old
 * one back. RunFileDialog also refuses files this program holds open as a database, except the
 * meeting file when the request allows it. The remaining helpers turn "description|patterns"
 * filter strings into Qt's form, add a default extension, ask before overwriting, and set up the
 * Chinese locale and Qt translations.
 */
#include "core/widgets/CommonDialog.h"

#include "core/MsgBox.h"
#include "core/VbColor.h"
#include "core/mdlFile.h"
#include "core/widgets/OpenBox.h"

#include <QApplication>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFontDialog>
#include <QHeaderView>
#include <QLibraryInfo>
#include <QLocale>
#include <QPushButton>
#include <QScreen>
#include <QTranslator>
#include <QTreeView>
#include <QVBoxLayout>

namespace vt {

namespace {

// Each handler stays empty until it is set. The Run functions then give an empty list or nullopt,
// as if the user had cancelled.
struct Handlers {
    FileDialogHandler file;
    ColorDialogHandler color;
    FontDialogHandler font;
};

Handlers& handlers()
{
    // A function-local static, built on first use, so it exists before any static initialiser
    // calls a setter.
    static Handlers h;
    return h;
}

// Icons and type names by the file's name alone. Qt's own provider reads the
// start of every listed file to learn its type; opening and closing the open
// meeting file that way would release its database locks.
class NameOnlyIconProvider : public QFileIconProvider {
public:
    // Overriding the QFileInfo overload hides this one. It is declared again so the calls below
    // still reach the base class icons.
    QIcon icon(IconType type) const override { return QFileIconProvider::icon(type); }
    QIcon icon(const QFileInfo& info) const override
    {
        if (info.isRoot())
            return icon(Drive);
        return icon(info.isDir() ? Folder : File);
    }
    // The type column is built from the directory flag and the suffix alone: a folder label, or
    // the suffix in capitals followed by a file label.
    QString type(const QFileInfo& info) const override
    {
        if (info.isDir())
            return QStringLiteral("文件夹");
        const QString suffix = info.suffix();
        return suffix.isEmpty() ? QStringLiteral("文件") : suffix.toUpper() + QStringLiteral(" 文件");
    }
};

// The list shows every column whole: size, type and date as wide as what
// they hold, the name taking the rest of a dialog wide enough for all four.
void fitFileColumns(QFileDialog& dlg)
{
    dlg.setViewMode(QFileDialog::Detail);
    // The list is found by the object name of the non-native dialog's tree view. If it is not
    // found, the columns keep Qt's sizing.
    if (auto* view = dlg.findChild<QTreeView*>(QStringLiteral("treeView"))) {
        QHeaderView* header = view->header();
        header->setStretchLastSection(false);
        header->setSectionResizeMode(QHeaderView::ResizeToContents);
        header->setSectionResizeMode(0, QHeaderView::Stretch);
    }
    // The dialog is at least 820 by 520, and never larger than the primary screen's available
    // area.
    QSize size = dlg.sizeHint().expandedTo(QSize(820, 520));
    if (const QScreen* s = QGuiApplication::primaryScreen())
        size = size.boundedTo(s->availableGeometry().size());
    dlg.resize(size);
}

QStringList qtFileDialog(const FileDialogRequest& r)
{
    // It is static because the dialog keeps only a pointer to the provider, so it must outlive
    // every dialog.
    static NameOnlyIconProvider icons;
    QWidget* over = BoxParent();
    QFileDialog dlg(over, r.title);
    // The platform's own dialog would list the files with its own readers.
    dlg.setOption(QFileDialog::DontUseNativeDialog, true);
    dlg.setOption(QFileDialog::DontUseCustomDirectoryIcons, true);
    dlg.setIconProvider(&icons);
    fitFileColumns(dlg);
    // Converts the "description|patterns" filter string into Qt's form; see QtFileFilter below.
    dlg.setNameFilter(QtFileFilter(r.filter));
    // Overwrite questions and default extensions are ours (ConfirmSaveName).
    dlg.setOption(QFileDialog::DontConfirmOverwrite, true);
    switch (r.kind) {
    case FileDialogRequest::Kind::Open:
        dlg.setFileMode(QFileDialog::ExistingFile);
        break;
    case FileDialogRequest::Kind::OpenMany:
        dlg.setFileMode(QFileDialog::ExistingFiles);
        break;
    case FileDialogRequest::Kind::Save:
        dlg.setAcceptMode(QFileDialog::AcceptSave);
        dlg.setFileMode(QFileDialog::AnyFile);
        break;
    }
    if (!r.folder.isEmpty())
        dlg.setDirectory(r.folder);
    if (!r.fileName.isEmpty())
        dlg.selectFile(r.fileName);
    // A cancelled dialog gives an empty list, which callers treat as no choice.
    if (ExecBox(&dlg, over) != QDialog::Accepted)
        return {};
    return dlg.selectedFiles();
}

std::optional<int32_t> qtColorDialog(const ColorDialogRequest& r)
{
    QWidget* over = BoxParent();
    const OpenBox open(over);
    // The colour is converted between the program's integer form and QColor in both directions. An
    // invalid result means the user cancelled.
    const QColor c = QColorDialog::getColor(FromVbColor(r.color), over);
    if (!c.isValid())
        return std::nullopt;
    return ToVbColor(c);
}

std::optional<FontDialogResult> qtFontDialog(const FontDialogRequest& r)
{
    // Qt's font dialog has no colour; with effects a colour button joins it.
    QWidget* over = BoxParent();
    // QFontDialog is embedded as a plain widget with its own buttons removed, so this dialog can
    // add the OK, Cancel and optional colour buttons.
    QDialog dlg(over);
    dlg.setWindowTitle(r.title);
    auto* layout = new QVBoxLayout(&dlg);
    auto* fonts = new QFontDialog(r.font, &dlg);
    fonts->setWindowFlags(Qt::Widget);
    fonts->setOptions(QFontDialog::NoButtons | QFontDialog::DontUseNativeDialog);
    layout->addWidget(fonts);
    int32_t color = r.color;
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dlg);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    if (r.effects) {
        QPushButton* pick = buttons->addButton(QStringLiteral("颜色..."), QDialogButtonBox::ActionRole);
        // The lambda captures color by reference. It can only run while dlg executes below, so the
        // reference stays valid. Without effects, or when no colour is picked, the result keeps
        // r.color.
        QObject::connect(pick, &QPushButton::clicked, &dlg, [&] {
            const OpenBox open(&dlg);
            const QColor c = QColorDialog::getColor(FromVbColor(color), &dlg);
            if (c.isValid())
                color = ToVbColor(c);
        });
    }
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    layout->addWidget(buttons);
    dlg.adjustSize();
    if (QScreen* s = QGuiApplication::primaryScreen())
        dlg.move(s->geometry().center() - dlg.rect().center());
    if (ExecBox(&dlg, over) != QDialog::Accepted)
        return std::nullopt;
    return FontDialogResult{fonts->currentFont(), color};
}

} // namespace

FileDialogHandler SetFileDialogHandler(FileDialogHandler handler)
{
    // std::exchange hands back the previous handler, so a temporary replacement can be undone.
    return std::exchange(handlers().file, std::move(handler));
}

ColorDialogHandler SetColorDialogHandler(ColorDialogHandler handler)
{
    return std::exchange(handlers().color, std::move(handler));
}

FontDialogHandler SetFontDialogHandler(FontDialogHandler handler)
{
    return std::exchange(handlers().font, std::move(handler));
}

QStringList RunFileDialog(const FileDialogRequest& request)
{
    // Only the first file held open as a database matters: a message is shown and the whole
    // selection is dropped, even if other files were fine.
    const QStringList files = handlers().file ? handlers().file(request) : QStringList();
    for (const QString& f : files) {
        const OpenDatabaseUse use = UseOfOpenDatabase(f);
        // The meeting file may be chosen only when the request sets meetingFile; any other
        // database use is refused.
        if (use == OpenDatabaseUse::None || (use == OpenDatabaseUse::MeetingFile && request.meetingFile))
            continue;
        MsgBox(QStringLiteral("文件") + QDir::toNativeSeparators(f) +
                   QStringLiteral("正被本程序作为数据库打开，不能在这里选用。"),
               vbExclamation, request.title.isEmpty() ? QStringLiteral("提示") : request.title);
        return {};
    }
    return files;
}

std::optional<int32_t> RunColorDialog(const ColorDialogRequest& request)
{
    return handlers().color ? handlers().color(request) : std::nullopt;
}

std::optional<FontDialogResult> RunFontDialog(const FontDialogRequest& request)
{
    return handlers().font ? handlers().font(request) : std::nullopt;
}

void UseChineseLocale()
{
    // Qt takes the system locale from the environment once, when it is first
    // asked; the file lists format their dates and sizes in it.
    qputenv("LC_ALL", "zh_CN.UTF-8");
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
}

bool InstallQtTranslations()
{
    // Owned by the application, so it lives exactly as long as the texts are used.
    auto* qt = new QTranslator(QCoreApplication::instance());
    // Looks for the qtbase translation for zh_CN in Qt's translations folder. If none loads, the
    // translator is deleted and false is returned, so nothing is installed.
    if (!qt->load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"), QStringLiteral("_"),
                  QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete qt;
        return false;
    }
    return QCoreApplication::installTranslator(qt);
}

void InstallWidgetDialogs()
{
    SetFileDialogHandler(qtFileDialog);
    SetColorDialogHandler(qtColorDialog);
    SetFontDialogHandler(qtFontDialog);
}

// Example: "Text (*.txt)|*.txt|All|*.*" gives "Text (*.txt *.TXT);;All (*.*)". Parts are taken in
// pairs, so a trailing description without patterns is dropped.
QString QtFileFilter(const QString& filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList out;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString desc = parts[i].trimmed();
        // A description that already shows its patterns in brackets keeps
        // them as text only; Qt reads the patterns from the last brackets.
        const qsizetype open = desc.lastIndexOf(QLatin1Char('('));
        // The bracket must not be at position 0, so a description that is only "(...)" is kept as
        // it is.
        if (open > 0 && desc.endsWith(QLatin1Char(')')))
            desc = desc.left(open).trimmed();
        QStringList pats;
        for (const QString& p : parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            const QString t = p.trimmed();
            pats << t;
            // Each pattern is added together with its other-case form, so on case-sensitive file
            // systems "*.txt" also lists files ending in .TXT.
            if (t.toLower() != t)
                pats << t.toLower();
            else if (t.toUpper() != t)
                pats << t.toUpper();
        }
        out << QStringLiteral("%1 (%2)").arg(desc, pats.join(QLatin1Char(' ')));
    }
    return out.join(QStringLiteral(";;"));
}

// Example: "report" or "report." with "rtf" gives "report.rtf". Trailing dots are chopped first so
// no double dot appears. A path that already has a suffix is returned unchanged.
QString WithDefaultExt(const QString& chosen, const QString& defaultExt)
{
    QString path = chosen;
    if (!path.isEmpty() && !defaultExt.isEmpty() && QFileInfo(path).suffix().isEmpty()) {
        while (path.endsWith(QLatin1Char('.')))
            path.chop(1);
        path += QLatin1Char('.') + defaultExt;
    }
    return path;
}

QString ConfirmSaveName(const QString& chosen, const QString& defaultExt, const QString& title)
{
    // An empty name means the save dialog was cancelled, so no question is asked.
    if (chosen.isEmpty())
        return QString();
    const QString path = WithDefaultExt(chosen, defaultExt);
    if (QFileInfo(path).exists()) {
        const QString q = QStringLiteral("%1 已存在。\n要替换它吗？").arg(QFileInfo(path).fileName());
        // vbDefaultButton2 makes "No" the default. Any answer other than Yes gives an empty name,
        // so the caller does not save.
        if (MsgBox(q, vbYesNo | vbExclamation | vbDefaultButton2, title) != vbYes)
            return QString();
    }
    return path;
}

} // namespace vt
