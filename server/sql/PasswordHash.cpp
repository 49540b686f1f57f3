/*
 * Hashes a password with a fresh random 16-byte salt, and checks a password against a stored salt
 * and hash; both use one SHA-256 digest of the salt followed by the UTF-8 text.
 */
#include "server/sql/PasswordHash.h"

#include <QCryptographicHash>
#include <QRandomGenerator>

namespace yb {

namespace {

constexpr int SaltBytes = 16;

QByteArray Digest(const QString& password, const QByteArray& salt) {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(salt);
    hash.addData(password.toUtf8());
    return hash.result();
}

}  // namespace

PasswordHash HashPassword(const QString& password) {
    QByteArray salt(SaltBytes, '\0');
    for (auto& byte : salt) {
        byte = static_cast<char>(QRandomGenerator::system()->bounded(256));
    }
    return {salt, Digest(password, salt)};
}

bool VerifyPassword(const QString& password, const QByteArray& salt, const QByteArray& hash) {
    const QByteArray actual = Digest(password, salt);
    // A length mismatch answers at once; the loop below then ORs every byte's difference, so its
    // time does not depend on where the first differing byte falls.
    if (actual.size() != hash.size()) return false;
    unsigned char difference = 0;
    for (qsizetype i = 0; i < actual.size(); ++i) {
        difference |= static_cast<unsigned char>(actual[i] ^ hash[i]);
    }
    return difference == 0;
}

}  // namespace yb
