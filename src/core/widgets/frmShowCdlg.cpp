/*
 * Each frmShowCdlg member builds a request, runs the file, colour or font dialog inside guarded,
 * and turns the answer into a path, a colour or a flag. guarded turns any thrown exception into
 * SetLastError and ShowErr under the member's name, then returns that member's cancel value, so a
 * caller sees a failure just as it sees a cancel. ShowSave goes through saveWithConfirm, which
 * shows the dialog again until a name is confirmed or the operator cancels.
 */
#include "core/widgets/frmShowCdlg.h"

#include "core/SysPar.h"
#include "core/mdlGeneralSub.h"
#include "core/widgets/CommonDialog.h"

#include <QCoreApplication>
#include <cmath>
#include <exception>

namespace vt {

namespace {

const QString kMeetFilter = QStringLiteral("会议文件 (*.QMF)|*.QMF");

// Runs one member; a failure is reported under its location and the member
// returns as for a cancel.
template <class T, class F> T guarded(const char* member, T cancelled, F body)
{
    try {
        return body();
    } catch (const std::exception& e) {
        // The exception text is decoded as local 8-bit.
        SetLastError(-1, QString::fromLocal8Bit(e.what()));
    } catch (...) {
        SetLastError(-1, QStringLiteral("未知错误"));
    }
    // Reached only after a catch: the error is shown, then the cancel value comes back.
    ShowErr(QStringLiteral("frmShowCdlg_") + QLatin1String(member), QString(), true, true);
    return cancelled;
}

QString firstOf(const QStringList& files)
{
    // Only the first chosen file counts; an empty list, as from a cancel, gives an empty string.
    return files.isEmpty() ? QString() : files.front();
}

// A save dialog that comes back while the operator declines to replace an
// existing file, with the declined name offered again.
QString saveWithConfirm(FileDialogRequest req, const QString& defaultExt)
{
    for (;;) {
        const QString chosen = firstOf(RunFileDialog(req));
        // An empty choice is a cancel and ends the loop.
        if (chosen.isEmpty())
            return QString();
        // An empty result from ConfirmSaveName means the operator declined; the loop then reopens
        // the dialog with the chosen name preset.
        const QString path = ConfirmSaveName(chosen, defaultExt, req.title);
        if (!path.isEmpty())
            return path;
        req.fileName = chosen;
    }
}

} // namespace

QString frmShowCdlg::EditMeetFile(int32_t iOpen, const QString& sFileName)
{
    return guarded("EditMeetFile", QString(), [&] {
        FileDialogRequest req;
        req.folder = gSysPath.MeetFile;
        req.filter = kMeetFilter;
        req.meetingFile = true;
        switch (iOpen) {
        case mfOpen:
            req.kind = FileDialogRequest::Kind::Open;
            req.title = QStringLiteral("打开会议文件");
            return firstOf(RunFileDialog(req));
        case mfSaveAs:
        case mfNew:
            req.kind = FileDialogRequest::Kind::Save;
            req.title = iOpen == mfSaveAs ? QStringLiteral("会议文件另存为") : QStringLiteral("新建会议文件");
            // In both save modes sFileName only presets the name shown in the dialog.
            req.fileName = sFileName;
            // 新建 and 另存 settle an existing name themselves.
            return WithDefaultExt(firstOf(RunFileDialog(req)), QStringLiteral("QMF"));
        default:
            return QString();
        }
    });
}

QString frmShowCdlg::ShowOpen(const QString& sFilter, const QString& sInitDir, const QString& sTitle)
{
    return guarded("ShowOpen", QString(), [&] {
        return firstOf(RunFileDialog({FileDialogRequest::Kind::Open, sTitle, sFilter, sInitDir, QString()}));
    });
}

QString frmShowCdlg::ShowSave(const QString& sFilter, const QString& sInitDir, const QString& sTitle)
{
    return guarded("ShowSave", QString(), [&] {
        return saveWithConfirm({FileDialogRequest::Kind::Save, sTitle, sFilter, sInitDir, QString()},
                               QString());
    });
}

int32_t frmShowCdlg::ShowColor(int32_t lColor)
{
    return guarded("ShowColor", int32_t(-1), [&] {
        const auto c = RunColorDialog({lColor});
        // A cancelled colour dialog also gives -1, the same value a failure returns.
        return c ? *c : int32_t(-1);
    });
}

bool frmShowCdlg::ShowFont(QFont& objFont)
{
    return guarded("ShowFont", false, [&] {
        FontDialogRequest req;
        req.title = QStringLiteral("字体");
        req.font = objFont;
        const auto r = RunFontDialog(req);
        if (!r)
            return false;
        objFont.setFamily(r->font.family());
        // nearbyint under the default rounding mode sends halves to the even value: 10.5 gives 10,
        // and 11.5 gives 12.
        objFont.setPointSize(int(std::nearbyint(r->font.pointSizeF())));
        objFont.setBold(r->font.bold());
        objFont.setItalic(r->font.italic());
        return true;
    });
}

QString frmShowCdlg::ShowPhotoPath()
{
    return guarded("ShowPhotoPath", QString(), [&] {
        FileDialogRequest req;
        req.kind = FileDialogRequest::Kind::Open;
        // When AppPath is empty the executable's folder is used instead, with SysRes beneath it.
        req.folder =
            (gSysPath.AppPath.isEmpty() ? QCoreApplication::applicationDirPath() : gSysPath.AppPath) +
            QStringLiteral("/SysRes");
        req.title = QStringLiteral("选择照片");
        req.filter = QStringLiteral("照片 (*.bmp;*.jpg)|*.bmp;*.jpg");
        return firstOf(RunFileDialog(req));
    });
}

} // namespace vt
