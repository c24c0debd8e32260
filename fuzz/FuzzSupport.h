#pragma once
// Shared set-up of the fuzz targets: boxes answer at once, Qt's own messages
// stay quiet (a fatal one still aborts), and inputs arrive as UTF-8 text.
#include "core/MsgBox.h"

#include <QByteArray>
#include <QDir>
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

// Called from LLVMFuzzerInitialize; `gui` makes the application object that
// text documents and fonts need.
inline void Init(int* argc, char*** argv, bool gui = false)
{
    qInstallMessageHandler(QuietMessages);
    SetMsgBoxHandler([](const MsgBoxRequest&) { return int(vbOK); });
    SetInputBoxHandler([](const InputBoxRequest&, bool* ok) {
        if (ok)
            *ok = false;
        return QString();
    });
    if (gui) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static std::unique_ptr<QGuiApplication> app(new QGuiApplication(*argc, *argv));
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

// The libFuzzer start-up hook of a target; gui as for vt::fuzz::Init.
#define VT_FUZZ_INIT(gui)                                                                                    \
    extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)                                             \
    {                                                                                                        \
        vt::fuzz::Init(argc, argv, gui);                                                                     \
        return 0;                                                                                            \
    }
