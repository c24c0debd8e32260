#pragma once
// Settings of the TCP base-station link: Vote.ini [Connect] BasePort and
// BaseKeyFile. The shared secret lives in the key file (owner-only access),
// never in Vote.ini and never in a log.
#include <QByteArray>
#include <QString>

namespace vt
{

class BaseConnection;

struct BaseLinkSettings {
    quint16 port = 0;
    QString keyFile;
};

// The key file beside the program's settings: <program>/SysRes/SysData/BaseLink.key.
QString DefaultBaseKeyFile(const QString& appPath);
// From gSysPar's Vote.ini; a missing port gives the connection's default, a missing key file the default one.
BaseLinkSettings ReadBaseLinkSettings();
// The secret in the key file; a missing file is created with a fresh random secret.
// Empty, with error set, when the file cannot be read or made, or holds too short a secret.
QByteArray LoadOrCreateLinkSecret(const QString& path, QString* error = nullptr);
// Gives the connection its port and secret from the settings. False with error when the secret is unusable.
bool ApplyBaseLinkSettings(BaseConnection& connection, QString* error = nullptr);

} // namespace vt
