#include "core/mdlGeneralSub.h"

#include "core/Clock.h"
#include "core/MsgBox.h"
#include "core/SysPar.h"

#include <QFile>

namespace vt {

namespace {
struct LastError {
    int number = 0;
    QString description;
    QString source;
};
LastError& lastErr()
{
    static LastError e;
    return e;
}
} // namespace

void SetLastError(int number, const QString& description, const QString& source)
{
    lastErr() = {number, description, source};
}

void ClearLastError() { lastErr() = {}; }

void ShowErr(const QString& location, const QString& message, bool showBox, bool writeLog)
{
    QString msg = message;
    QString where = location;
    if (msg.isEmpty())
        msg = QStringLiteral("错误") + QString::number(lastErr().number) + QStringLiteral("，") +
              lastErr().description;
    if (where.isEmpty())
        where = lastErr().source;

    if (writeLog) {
        msg.replace(QStringLiteral("\r\n"), QStringLiteral("。 "));
        QFile f(gSysPath.ErrLog);
        if (gSysPath.ErrLog.isEmpty() || !f.open(QIODevice::WriteOnly | QIODevice::Append)) {
            const QString why = gSysPath.ErrLog.isEmpty() ? QStringLiteral("日志文件路径未设置") : f.errorString();
            MsgBox(why, vbInformation, QStringLiteral("mdlGeneralSub_ShowErr"));
            // The caller's own message is not lost: it still reaches the operator.
            if (showBox)
                MsgBox(msg, vbInformation, where);
            return;
        }
        const QString tick = QString::number(Clock::tickCount()).right(3);
        const QString line = Clock::now().toString(QStringLiteral("hh:mm:ss")) + QLatin1Char(':') + tick +
                             QStringLiteral("  ") + msg + QStringLiteral("  ") + where + QStringLiteral("\r\n");
        const QByteArray bytes = line.toUtf8();
        // Flush here so a full disk is caught now, not silently at close.
        if (f.write(bytes) != bytes.size() || !f.flush()) {
            const QString why = f.errorString();
            f.close();
            MsgBox(why, vbInformation, QStringLiteral("mdlGeneralSub_ShowErr"));
            if (showBox)
                MsgBox(msg, vbInformation, where);
            return;
        }
        f.close();
    }
    if (showBox)
        MsgBox(msg, vbInformation, where);
}

} // namespace vt
