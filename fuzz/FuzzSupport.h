#pragma once
// Shared set-up of the fuzz targets: boxes answer at once, Qt's own messages
// stay quiet (a fatal one still aborts), and inputs arrive as UTF-8 text.
#include "core/MsgBox.h"

#include <QByteArray>
#include <QDir>
#include <QApplication>
#include <QGuiApplication>
#include <QString>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace vt::fuzz {

inline void QuietMessages(QtMsgType type, const QMessageLogContext&, const QString&)
{
    if (type == QtFatalMsg)
        abort();
}

enum class App { None, Gui, Widgets };

// Called from LLVMFuzzerInitialize; App::Gui makes the application object that
// text documents and fonts need, App::Widgets the one that widgets need.
inline void Init(int* argc, char*** argv, App app = App::None)
{
    qInstallMessageHandler(QuietMessages);
    SetMsgBoxHandler([](const MsgBoxRequest&) { return int(vbOK); });
    SetInputBoxHandler([](const InputBoxRequest&, bool* ok) {
        if (ok)
            *ok = false;
        return QString();
    });
    if (app != App::None) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        // Never destroyed: at exit Qt's own globals may be gone before it.
        static QGuiApplication* instance =
            app == App::Widgets ? new QApplication(*argc, *argv) : new QGuiApplication(*argc, *argv);
        (void)instance;
    }
}

// A file of that name in a scratch folder of the process, for targets that go
// through files: in memory where possible, since saves sync to disk.
inline QString ScratchFile(const QString& name)
{
    static QTemporaryDir dir(QDir(QStringLiteral("/dev/shm")).exists()
                                 ? QStringLiteral("/dev/shm/vt-fuzz-XXXXXX")
                                 : QDir::tempPath() + QStringLiteral("/vt-fuzz-XXXXXX"));
    return dir.filePath(name);
}

inline QByteArray Bytes(const uint8_t* data, size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

inline QString Text(const uint8_t* data, size_t size)
{
    return QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
}

} // namespace vt::fuzz

// The libFuzzer start-up hook of a target; gui true makes a QGuiApplication.
#define VT_FUZZ_INIT(gui)                                                                                    \
    extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)                                             \
    {                                                                                                        \
        vt::fuzz::Init(argc, argv, (gui) ? vt::fuzz::App::Gui : vt::fuzz::App::None);                        \
        return 0;                                                                                            \
    }
