#pragma once
// Operator passwords are never stored: only an Argon2id hash (libsodium's
// crypto_pwhash_str text, salt and parameters included) is kept, and a typed
// password is checked against it in constant time.
#include <QString>

namespace vt
{

// The hash text of a password; empty when hashing failed (out of memory).
QString HashPassword(const QString& password);
// True when the password matches the hash text; false for any text that is
// not such a hash (an empty or cleartext stored value never matches).
bool VerifyPassword(const QString& password, const QString& hash);

// The built-in master login: the fixed name and, in Vote.ini, the hash of its
// password. Without that setting the master login is switched off.
inline const QString kMasterName = QStringLiteral("qadrel");
inline const QString kMasterSection = QStringLiteral("Security");
inline const QString kMasterKey = QStringLiteral("MasterPwdHash");
// Name and password compared exactly, with letter case.
bool IsMasterLogin(const QString& name, const QString& password);

} // namespace vt
