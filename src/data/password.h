#pragma once

#include <QString>

// Operator passwords are stored as libsodium hashes ("$argon2id$...").
namespace password {

QString hash(const QString &plain);
bool isHash(const QString &stored);
// Whether typed matches stored. A stored value that is not a hash (from an older
// database) is compared exactly; *upgrade then tells the caller to store hash(typed).
bool verify(const QString &stored, const QString &typed, bool *upgrade = nullptr);

} // namespace password
