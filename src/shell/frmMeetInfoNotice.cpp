// The Word meeting notice of the meeting parameters window, kept apart from
// the window's own code since it needs the office layer.
#include "shell/frmMeetInfo.h"

#include "core/Clock.h"
#include "core/GeneralHelpers.h"
#include "core/MsgBox.h"
#include "core/SysPar.h"
#include "core/mdlFile.h"
#include "core/mdlGeneralSub.h"
#include "core/office/mdlMSExcel.h"
#include "core/office/mdlMSWord.h"

#include <QLineEdit>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>

namespace vt {

bool frmMeetInfo::WriteMeetInfo()
{
    if (!CheckOfficeApp(0))
        return false;
    std::optional<WaitCursor> wait(std::in_place);
    const QString tpl = ResolveTemplatePath(gSysPath.Templet + QStringLiteral("会议通知模板.dot"));
    if (!ExistFile(tpl)) {
        wait.reset();
        MsgBox(QStringLiteral("文件 ") + tpl + QStringLiteral(" 未找到！"), vbOKOnly, AppTitle());
        return false;
    }
    std::unique_ptr<WordApp> app;
    QString error;
    try {
        app = CreateWordApp();
        if (!app)
            return false; // it has said why
        WordDocument* doc = app->addDocument(tpl, &error);
        if (!doc)
            throw std::runtime_error(error.toStdString());
        // Each only at its first place; "@DATE" last, after the two that begin with it.
        const std::pair<const char*, QString> fields[] = {
            {"@MEETNAME", nameText()},
            {"@PELACE", txtPlace_->text()},
            {"@MEETMAN", txtManName_->text()},
            {"@DATE_F", txtDateBegin_->text()},
            {"@DATE_T", txtDateEnd_->text()},
            {"@MEMO", memoText()},
            {"@MAN", QString()},
            {"@DATE", FormatDateStyle(Clock::now(), 0)},
        };
        for (const auto& [placeholder, value] : fields)
            ReplaceWordText(*doc, QString::fromLatin1(placeholder), value, 1);
        if (!app->showDocument(*doc, &error))
            throw std::runtime_error(error.toStdString());
        // The shown document stays with the operator.
        app.reset();
        return true;
    } catch (const std::exception& e) {
        if (error.isEmpty())
            error = QString::fromLocal8Bit(e.what());
    } catch (...) {
        error = QStringLiteral("未知错误");
    }
    wait.reset();
    QuitWord(app, 0);
    ShowErr(QStringLiteral("frmMeetInfo_WriteMeetInfo"), error, true, true);
    return false;
}

} // namespace vt
