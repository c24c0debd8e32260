#pragma once
// The file, colour and font dialogs behind one replaceable function each, as
// message boxes are: the program installs the Qt dialogs at start-up, tests
// install answerers. With nothing installed every dialog is cancelled.
#include <QFont>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <optional>

namespace vt {

struct FileDialogRequest {
    enum class Kind { Open, OpenMany, Save };
    Kind kind = Kind::Open;
    QString title;
    QString filter;   // "description|patterns|..." pairs, patterns split by ";"
    QString folder;   // starting folder, may be empty
    QString fileName; // offered name or a file to preselect, may be empty
    // The meeting-file dialogs may name the open meeting file itself (to open
    // it again, or as its own copy). No dialog may name any other file of an
    // open database (see UseOfOpenDatabase).
    bool meetingFile = false;
};
// The chosen files as full paths, exactly as picked; empty when cancelled.
using FileDialogHandler = std::function<QStringList(const FileDialogRequest&)>;

struct ColorDialogRequest {
    int32_t color = 0; // red in the low byte
};
using ColorDialogHandler = std::function<std::optional<int32_t>(const ColorDialogRequest&)>;

struct FontDialogRequest {
    QString title;
    QFont font;
    bool effects = false; // strikeout, underline and colour offered
    int32_t color = 0;
};
struct FontDialogResult {
    QFont font;
    int32_t color = 0;
};
using FontDialogHandler = std::function<std::optional<FontDialogResult>(const FontDialogRequest&)>;

// Each returns the handler it replaces.
FileDialogHandler SetFileDialogHandler(FileDialogHandler handler);
ColorDialogHandler SetColorDialogHandler(ColorDialogHandler handler);
FontDialogHandler SetFontDialogHandler(FontDialogHandler handler);

// The installed dialog. A choice naming a file of an open database that the
// request may not name is refused with a message and comes back as a cancel.
QStringList RunFileDialog(const FileDialogRequest& request);
std::optional<int32_t> RunColorDialog(const ColorDialogRequest& request);
std::optional<FontDialogResult> RunFontDialog(const FontDialogRequest& request);

// Installs the Qt dialogs. Their file lists never open a listed file: they
// show icons and types by name only (see UseOfOpenDatabase for why).
void InstallWidgetDialogs();
// The program runs in the Chinese locale whatever the machine's: dates and
// numbers that Qt formats, in its file lists too, are Chinese. Called before
// the application object exists.
void UseChineseLocale();
// Loads Qt's own Chinese texts (qtbase_zh_CN: file dialogs, standard buttons)
// into the running application; false when the translation is not installed.
bool InstallQtTranslations();

// "会议文件 (*.QMF)|*.QMF" in the form Qt's file dialogs take; patterns match
// either letter case.
QString QtFileFilter(const QString& filter);

// The chosen save name with the extension added when none was typed.
QString WithDefaultExt(const QString& chosen, const QString& defaultExt);
// WithDefaultExt and, if that file exists, the question whether to replace
// it. An empty result means the operator would not replace it.
QString ConfirmSaveName(const QString& chosen, const QString& defaultExt, const QString& title);

} // namespace vt
