/*
 * Runs the open and font dialogs through the common-dialog layer and keeps the last folder, file
 * and font in one function-local static Memory. That memory lasts for the run unless
 * ResetDialogMemory clears it. An exception from a dialog is caught and shown as an information
 * box captioned with the procedure name, and the call then returns its empty or false result.
 */
#include "core/widgets/mdlDialog.h"

#include "core/MsgBox.h"
#include "core/SysPar.h"
#include "core/widgets/CommonDialog.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <exception>

namespace vt::mdlDialog {

namespace {

// lastFont stays empty until a font dialog is accepted.
struct Memory {
    std::optional<QFont> lastFont;
    QString lastFolder;
    QString lastFile;
};

Memory& memory()
{
    static Memory m;
    return m;
}

QString programFolder()
{
    // Uses the executable's folder when the settings give no program path.
    return gSysPath.AppPath.isEmpty() ? QCoreApplication::applicationDirPath() : gSysPath.AppPath;
}

QString errorText(const std::exception* e)
{
    // The caught exception's text, or a fixed message when the thrown value is not a
    // std::exception.
    return e ? QString::fromLocal8Bit(e->what()) : QStringLiteral("未知错误");
}

} // namespace

QString ShowOpen(const QString& filter, const QString& start, const QString& title, bool multiple, bool full)
{
    try {
        Memory& mem = memory();
        FileDialogRequest req;
        req.kind = multiple ? FileDialogRequest::Kind::OpenMany : FileDialogRequest::Kind::Open;
        req.title = title;
        req.filter = filter;
        // With no start, the dialog opens in the remembered folder (the program folder the first
        // time) with the last file preselected.
        if (start.isEmpty()) {
            if (mem.lastFolder.isEmpty())
                mem.lastFolder = programFolder();
            req.folder = mem.lastFolder;
            req.fileName = mem.lastFile;
        } else {
            QString s = start;
            s.replace(QLatin1Char('\\'), QLatin1Char('/'));
            const QFileInfo fi(s);
            // A start ending in ';' or '/', or one that is not an existing file, is used as the
            // folder as it stands.
            if (!s.endsWith(QLatin1Char(';')) && !s.endsWith(QLatin1Char('/')) && fi.isFile()) {
                req.folder = fi.absolutePath();
                req.fileName = fi.absoluteFilePath();
            } else {
                req.folder = s;
            }
        }
        const QStringList files = RunFileDialog(req);
        if (files.isEmpty())
            return QString();
        QStringList out;
        // A single file is remembered with its full path; several files remember the folder of the
        // first one and forget the file.
        if (files.size() == 1) {
            mem.lastFile = files.front();
        } else {
            mem.lastFolder = QFileInfo(files.front()).absolutePath();
            mem.lastFile.clear();
        }
        for (const QString& f : files)
            out << (full ? f : QFileInfo(f).fileName());
        // Names are joined with NUL, so a single result carries no separator.
        return out.join(QChar(0));
    } catch (const std::exception& e) {
        MsgBox(errorText(&e), vbInformation, QStringLiteral("frmCDlg_ShowOpen"));
    } catch (...) {
        MsgBox(errorText(nullptr), vbInformation, QStringLiteral("frmCDlg_ShowOpen"));
    }
    return QString();
}

bool ShowFont(std::optional<QFont>& font, int32_t& color)
{
    try {
        Memory& mem = memory();
        FontDialogRequest req;
        req.title = QStringLiteral("字体");
        req.effects = color != -1;
        // A colour of -1 means effects off, and the dialog then starts from colour 0.
        req.color = color == -1 ? 0 : color;
        req.font = font ? *font : (mem.lastFont ? *mem.lastFont : QFont());
        const auto r = RunFontDialog(req);
        if (!r)
            return false;
        mem.lastFont = r->font;
        font = r->font;
        // Without colour the dialog's default colour (black) comes back.
        color = req.effects ? r->color : 0;
        return true;
    } catch (const std::exception& e) {
        MsgBox(errorText(&e), vbInformation, QStringLiteral("frmCDlg_ShowFont"));
    } catch (...) {
        MsgBox(errorText(nullptr), vbInformation, QStringLiteral("frmCDlg_ShowFont"));
    }
    return false;
}

void ResetDialogMemory()
{
    memory() = Memory();
}

} // namespace vt::mdlDialog
