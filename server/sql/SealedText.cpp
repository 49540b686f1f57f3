/*
 * Seals short texts with AES-256-GCM under a 32-byte key that is read from, or on first use
 * written to, a key file of mode 0600. The constructor loads the key once; Seal and Open each
 * build a fresh OpenSSL cipher context and share only that key. Seal draws a new random nonce on
 * every call and emits the prefix followed by the base64 of nonce, cipher text and tag. Open takes
 * that layout apart and answers none whenever the prefix, the length or the tag check fails.
 */
#include "server/sql/SealedText.h"

#include "platform/win/SysUtils.h"

#include <QFile>

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

namespace yb {

namespace {

// AES-256 needs a 32-byte key; GCM here takes a 12-byte nonce and a 16-byte tag, and Seal and Open
// must agree on all three.
constexpr int kKeyBytes = 32;
constexpr int kNonceBytes = 12;
constexpr int kTagBytes = 16;
// Marks sealed text: IsSealed tests only for it, so a plain value starting with it is taken as
// sealed.
constexpr QStringView kPrefix = u"sealed:v1:";

using TCipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

// The unique_ptr frees the context on every way out of Seal or Open, a throw included.
TCipherContext NewContext() {
    TCipherContext context(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    if (!context) throw Exception(QStringLiteral("No cipher context"));
    return context;
}

const unsigned char* Bytes(const QByteArray& bytes) {
    return reinterpret_cast<const unsigned char*>(bytes.constData());
}

unsigned char* Bytes(QByteArray& bytes) {
    return reinterpret_cast<unsigned char*>(bytes.data());
}

// Throws rather than hand back unfilled bytes when the generator fails.
QByteArray RandomBytes(int count) {
    QByteArray bytes(count, Qt::Uninitialized);
    if (RAND_bytes(Bytes(bytes), count) != 1) throw Exception(QStringLiteral("No random bytes"));
    return bytes;
}

// The key file's bytes; a missing file is created with a new key, private from the start.
QByteArray LoadOrCreateKey(const QString& keyFile) {
    const QByteArray path = QFile::encodeName(keyFile);
    // A second pass covers a race: when another process creates the file between our open and our
    // O_EXCL create, the loop goes round and reads that file instead.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd >= 0) {
            // One byte more than a key is read, so any size but exactly 32 fails: a 33-byte file
            // reads 33 and a 31-byte file reads 31, and both are called damaged.
            QByteArray key(kKeyBytes + 1, Qt::Uninitialized);
            const ssize_t got = ::read(fd, key.data(), static_cast<size_t>(key.size()));
            ::close(fd);
            if (got != kKeyBytes)
                throw Exception(QStringLiteral("The key file %1 is damaged").arg(keyFile));
            key.truncate(kKeyBytes);
            return key;
        }
        const QByteArray key = RandomBytes(kKeyBytes);
        const int created =
            ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (created < 0) continue;  // another process made it first: read that one
        const bool written =
            ::write(created, key.constData(), kKeyBytes) == kKeyBytes && ::fsync(created) == 0;
        ::close(created);
        // The partly written file is removed, so the next start makes a new key instead of failing
        // on a damaged one.
        if (!written) {
            ::unlink(path.constData());
            throw Exception(QStringLiteral("Cannot write the key file %1").arg(keyFile));
        }
        return key;
    }
    // Reached only when both passes could neither open nor create the file, for instance when its
    // directory cannot be written.
    throw Exception(QStringLiteral("Cannot create the key file %1").arg(keyFile));
}

}  // namespace

TSealedTextKey::TSealedTextKey(const QString& keyFile) : key_(LoadOrCreateKey(keyFile)) {}

bool TSealedTextKey::IsSealed(const QString& text) {
    return text.startsWith(kPrefix);
}

QString TSealedTextKey::Seal(const QString& clear) const {
    const QByteArray plain = clear.toUtf8();
    const QByteArray nonce = RandomBytes(kNonceBytes);
    // GCM cipher text is as long as the plain text, so the buffer holds it plus the tag: "abc"
    // takes 3 + 16 bytes, and with the nonce 31 bytes, or 44 base64 characters after the
    // 10-character prefix.
    QByteArray sealed(plain.size() + kTagBytes, Qt::Uninitialized);
    const TCipherContext context = NewContext();
    int length = 0;
    int final = 0;
    if (EVP_EncryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, Bytes(key_), Bytes(nonce)) !=
            1 ||
        EVP_EncryptUpdate(context.get(), Bytes(sealed), &length, Bytes(plain),
                          static_cast<int>(plain.size())) != 1 ||
        EVP_EncryptFinal_ex(context.get(), Bytes(sealed) + length, &final) != 1 ||
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, kTagBytes,
                            Bytes(sealed) + plain.size()) != 1)
        throw Exception(QStringLiteral("Cannot seal a setting"));
    return kPrefix.toString() + QString::fromLatin1((nonce + sealed).toBase64());
}

std::optional<QString> TSealedTextKey::Open(const QString& sealed) const {
    if (!IsSealed(sealed)) return std::nullopt;
    const QByteArray bytes = QByteArray::fromBase64(sealed.mid(kPrefix.size()).toLatin1());
    // Nonce and tag alone take 28 bytes, which is what an empty clear text seals to; anything
    // shorter cannot be a sealed text.
    if (bytes.size() < kNonceBytes + kTagBytes) return std::nullopt;
    const QByteArray nonce = bytes.left(kNonceBytes);
    const QByteArray cipher = bytes.mid(kNonceBytes, bytes.size() - kNonceBytes - kTagBytes);
    // Not const: EVP_CIPHER_CTX_ctrl takes a non-const pointer, so the non-const Bytes overload is
    // needed.
    QByteArray tag = bytes.right(kTagBytes);
    QByteArray plain(cipher.size(), Qt::Uninitialized);
    const TCipherContext context = NewContext();
    int length = 0;
    int final = 0;
    // EVP_DecryptFinal_ex fails when the tag does not match, so a wrong key or an altered nonce,
    // cipher text or tag all end in none.
    if (EVP_DecryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, Bytes(key_), Bytes(nonce)) !=
            1 ||
        EVP_DecryptUpdate(context.get(), Bytes(plain), &length, Bytes(cipher),
                          static_cast<int>(cipher.size())) != 1 ||
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, kTagBytes, Bytes(tag)) != 1 ||
        EVP_DecryptFinal_ex(context.get(), Bytes(plain) + length, &final) != 1)
        return std::nullopt;
    return QString::fromUtf8(plain);
}

}  // namespace yb
