/*
 * Reads the TCP base link's port and key-file path from Vote.ini [Connect], loads the shared
 * secret from that key file or creates one, and hands both to a BaseConnection.
 * ApplyBaseLinkSettings runs the steps in order: ReadBaseLinkSettings, then SetPort, then
 * LoadOrCreateLinkSecret. The port is set even when the secret then fails, and SetLinkSecret only
 * ever receives a non-empty secret of at least kMinSecretBytes.
 */
#include "links/net/BaseLinkSettings.h"

#include "core/SysPar.h"
#include "core/mdlFile.h"
#include "core/mdlIniFile.h"
#include "links/sdk/BaseConnection.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

namespace vt
{

namespace
{
constexpr int kMinSecretBytes = 16;
}

QString DefaultBaseKeyFile(const QString& appPath)
{
    return appPath + QStringLiteral("/SysRes/SysData/BaseLink.key");
}

BaseLinkSettings ReadBaseLinkSettings()
{
    BaseLinkSettings s;
    const QString ini = gSysPath.VoteIni;
    const std::optional<int32_t> port =
        IniInt32(GetIniKey(QStringLiteral("Connect"), QStringLiteral("BasePort"), ini));
    // A missing, unparsable or out-of-range value falls back to the connection's default port; for
    // example 0 or 70000 both give kDefaultPort, while 8000 is kept.
    s.port = (port && *port > 0 && *port < 65536) ? quint16(*port) : BaseConnection::kDefaultPort;
    s.keyFile = GetIniKey(QStringLiteral("Connect"), QStringLiteral("BaseKeyFile"), ini).trimmed();
    // Without built paths the program folder is where the executable lies, never the file system root.
    const QString app =
        gSysPath.AppPath.isEmpty() ? QCoreApplication::applicationDirPath() : gSysPath.AppPath;
    // An empty setting gives the default key file; a relative one is joined to the program folder,
    // so "keys/a.key" becomes app + "/keys/a.key".
    if (s.keyFile.isEmpty())
        s.keyFile = DefaultBaseKeyFile(app);
    else if (QFileInfo(s.keyFile).isRelative())
        s.keyFile = app + QLatin1Char('/') + s.keyFile;
    return s;
}

QByteArray LoadOrCreateLinkSecret(const QString& path, QString* error)
{
    auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return QByteArray();
    };
    QFile f(path);
    if (!f.exists()) {
        // A new secret is 32 random bytes from the system generator, filled as 8 quint32 words and
        // stored as 64 hex characters. The return value is that hex text, the same bytes a later
        // read yields after trimming the newline.
        QByteArray raw(32, Qt::Uninitialized);
        QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(raw.data()), raw.size() / 4);
        const QByteArray text = raw.toHex();
        QDir().mkpath(QFileInfo(path).absolutePath());
        QString why;
        if (!SaveFileWhole(path, text + '\n', &why, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
            return fail(QStringLiteral("无法创建基站连接密钥文件: ") + why);
        return text;
    }
    if (!f.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("无法读取基站连接密钥文件: ") + f.errorString());
    // At most 4096 bytes are read, and surrounding whitespace is trimmed before the length check.
    const QByteArray secret = f.read(4096).trimmed();
    if (secret.size() < kMinSecretBytes)
        return fail(QStringLiteral("基站连接密钥太短"));
    return secret;
}

bool ApplyBaseLinkSettings(BaseConnection& connection, QString* error)
{
    const BaseLinkSettings s = ReadBaseLinkSettings();
    connection.SetPort(s.port);
    const QByteArray secret = LoadOrCreateLinkSecret(s.keyFile, error);
    if (secret.isEmpty())
        return false;
    connection.SetLinkSecret(secret);
    return true;
}

} // namespace vt
