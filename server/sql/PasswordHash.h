#pragma once

// Salted password hashes and their check. The server store, the query databases' users, the account
// methods (application codes, prepaid cards) and the gateway's card control use them.

#include <QByteArray>
#include <QString>

namespace yb {

// A stored password: SHA-256 over a random 16-byte salt followed by the UTF-8 password.
struct PasswordHash {
    QByteArray Salt;
    QByteArray Hash;
};

PasswordHash HashPassword(const QString& password);
// Compares in constant time.
bool VerifyPassword(const QString& password, const QByteArray& salt, const QByteArray& hash);

}  // namespace yb
