/*
 * Hashes operator passwords with libsodium's crypto_pwhash_str at interactive cost and checks
 * typed passwords against stored values. verify accepts either a hash or an older plain value, and
 * a plain match sets *upgrade so the caller can store hash(typed) instead. libsodium is
 * initialised on first use.
 */
#include "password.h"

#include <sodium.h>

#include <stdexcept>

namespace password {

namespace {
void ensureSodium()
{
    // The static runs sodium_init on the first call only; if it fails, that call and every later
    // one throw.
    static const bool ready = sodium_init() >= 0;
    if (!ready)
        throw std::runtime_error("libsodium could not be initialised");
}
} // namespace

QString hash(const QString &plain)
{
    ensureSodium();
    const QByteArray bytes = plain.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, bytes.constData(), quint64(bytes.size()), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE)
        != 0)
        throw std::runtime_error("out of memory while hashing a password");
    // The hash string is ASCII, so Latin-1 holds it exactly, and verify reads it back with
    // toLatin1.
    return QString::fromLatin1(out);
}

bool isHash(const QString &stored)
{
    return stored.startsWith(QLatin1String("$argon2"));
}

bool verify(const QString &stored, const QString &typed, bool *upgrade)
{
    if (upgrade)
        *upgrade = false;
    if (!isHash(stored)) {
        const bool match = stored == typed;
        if (upgrade)
            *upgrade = match;
        return match;
    }
    ensureSodium();
    const QByteArray s = stored.toLatin1();
    const QByteArray t = typed.toUtf8();
    return crypto_pwhash_str_verify(s.constData(), t.constData(), quint64(t.size())) == 0;
}

} // namespace password
