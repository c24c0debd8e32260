/*
 * Checks operator passwords against libsodium Argon2id hash strings. HashPassword makes such a
 * string, VerifyPassword tests a typed password against one, and IsMasterLogin applies
 * VerifyPassword to the hash read from Vote.ini. Each call first makes sure libsodium has been set
 * up.
 */
#include "core/Password.h"

#include "core/IniFile.h"
#include "core/SysPar.h"

#include <sodium.h>

namespace vt
{

namespace
{

bool SodiumReady()
{
    // sodium_init runs at most once per process because the result sits in a function-local
    // static; a failure is remembered, so every later call refuses instead of retrying.
    static const bool ok = sodium_init() >= 0;
    return ok;
}

} // namespace

QString HashPassword(const QString& password)
{
    if (!SodiumReady())
        return QString();
    QByteArray pwd = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    const int rc = crypto_pwhash_str(out, pwd.constData(), static_cast<unsigned long long>(pwd.size()),
                                     crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE);
    // The UTF-8 copy of the password is wiped as soon as hashing is done, whether it succeeded or
    // not.
    sodium_memzero(pwd.data(), static_cast<size_t>(pwd.size()));
    return rc == 0 ? QString::fromLatin1(out) : QString();
}

bool VerifyPassword(const QString& password, const QString& hash)
{
    if (!SodiumReady() || hash.isEmpty())
        return false;
    const QByteArray h = hash.toLatin1();
    // A stored text of STRBYTES or more, or one without the Argon2id prefix, is turned away before
    // libsodium ever reads it.
    if (h.size() >= crypto_pwhash_STRBYTES || !h.startsWith(crypto_pwhash_STRPREFIX))
        return false;
    QByteArray pwd = password.toUtf8();
    const bool ok = crypto_pwhash_str_verify(h.constData(), pwd.constData(),
                                             static_cast<unsigned long long>(pwd.size())) == 0;
    sodium_memzero(pwd.data(), static_cast<size_t>(pwd.size()));
    return ok;
}

bool IsMasterLogin(const QString& name, const QString& password)
{
    if (name != kMasterName)
        return false;
    // An empty value read from the setting is refused by VerifyPassword, so no password matches
    // it.
    return VerifyPassword(password, IniFile::read(gSysPath.VoteIni, kMasterSection, kMasterKey));
}

} // namespace vt
