/*
 * Encrypts text with a 6-digit key and a random salt into upper-case hexadecimal, and decrypts it
 * back. Encrypt turns the text into GBK bytes and writes the salt first as two hex digits. It then
 * XORs each byte with the high byte of a 16-bit state in KeyStream, and the state advances with
 * each cipher byte. Decrypt reads the salt and feeds the same cipher bytes, so it rebuilds the
 * same masks.
 */
#include "lib/mivra/mvSimpleCipher.h"

#include "platform/win/GbkCodec.h"
#include "platform/win/Registry.h"

#include <QRandomGenerator>

#include <cstdint>
#include <optional>

namespace yb {

namespace {

const QString kSettingsKey = QStringLiteral("SOFTWARE\\Trelm\\Mivra\\System");
const QString kKeyValue = QStringLiteral("CipherKey");

// Reads two decimal characters at position; a pair that doesn't convert raises EConvertError, so
// SetKey rejects the whole key.
int keyPair(const QString& key, int position) {
    bool ok = false;
    const int value = key.mid(position, 2).toInt(&ok);
    if (!ok) {
        throw EConvertError(
            QStringLiteral("'%1' is not a valid integer value").arg(key.mid(position, 2)));
    }
    return value;
}

// Exactly two hexadecimal digits; a sign or a blank is no digit.
std::optional<int> hexDigits(QStringView pair) {
    if (pair.size() != 2) return std::nullopt;
    int value = 0;
    for (const QChar c : pair) {
        const char16_t u = c.unicode();
        int digit = -1;
        if (u >= u'0' && u <= u'9')
            digit = u - u'0';
        else if (u >= u'A' && u <= u'F')
            digit = u - u'A' + 10;
        else if (u >= u'a' && u <= u'f')
            digit = u - u'a' + 10;
        if (digit < 0) return std::nullopt;
        value = value * 16 + digit;
    }
    return value;
}

int hexPair(QStringView text, qsizetype position) {
    const std::optional<int> value = hexDigits(text.mid(position, 2));
    if (!value) {
        throw EConvertError(
            QStringLiteral("'%1' is not a valid integer value").arg(text.mid(position, 2)));
    }
    return *value;
}

// The keystream: a 16-bit state whose high byte masks each byte.
class KeyStream {
public:
    // Each part is the salt plus a key part, cut to 16 bits: key "123456" with salt 7 gives state
    // 19, factor 41 and addend 63.
    KeyStream(int salt, const TmvSimpleCipher& cipher)
        : factor_(static_cast<std::uint16_t>(salt + cipher.KeyFactor())),
          addend_(static_cast<std::uint16_t>(salt + cipher.KeyAddend())),
          state_(static_cast<std::uint16_t>(salt + cipher.KeyStart())) {}

    std::uint8_t mask() const { return static_cast<std::uint8_t>(state_ >> 8); }
    void advance(std::uint8_t cipherByte) {
        // Feeding the cipher byte, not the plain one, lets both directions advance alike: from
        // state 19 with cipher byte 0x41, (19+65)*41+63 = 3507, whose high byte 13 masks the next
        // byte.
        state_ = static_cast<std::uint16_t>((state_ + cipherByte) * factor_ + addend_);
    }

private:
    std::uint16_t factor_;
    std::uint16_t addend_;
    std::uint16_t state_;
};

QString hex2(int value) {
    return QStringLiteral("%1").arg(value, 2, 16, QLatin1Char('0')).toUpper();
}

}  // namespace

QString TmvSimpleCipher::DefaultKey() {
    // The current user is tried before the local machine; the first root whose key opens and holds
    // the value wins.
    for (const TRegistryRoot root : {TRegistryRoot::CurrentUser, TRegistryRoot::LocalMachine}) {
        TRegistry registry(root, TRegistryAccess::Read);
        if (registry.OpenKeyReadOnly(kSettingsKey) && registry.ValueExists(kKeyValue)) {
            return registry.ReadString(kKeyValue);
        }
    }
    throw Exception(QStringLiteral("没有设置加密密钥（%1\\%2）").arg(kSettingsKey, kKeyValue));
}

TmvSimpleCipher::TmvSimpleCipher() {
    SetKey(DefaultKey());
}

TmvSimpleCipher::TmvSimpleCipher(const QString& key) {
    SetKey(key);
}

void TmvSimpleCipher::SetKey(const QString& key) {
    if (key.size() != 6) throw Exception(QStringLiteral("Key 必须是6个数字"));
    const int start = keyPair(key, 0);
    const int factor = keyPair(key, 2);
    // All three pairs are parsed before any field changes, so a rejected key leaves the previous
    // key and parts in place.
    const int addend = keyPair(key, 4);
    key_ = key;
    keyStart_ = start;
    keyFactor_ = factor;
    keyAddend_ = addend;
}

QString TmvSimpleCipher::Encrypt(const QString& text) {
    if (text.isEmpty()) return {};
    // The salt is 0 to 99 and so always two hex digits ("00" to "63"), which makes the output 2 +
    // 2 × byte count characters.
    const int salt = static_cast<int>(QRandomGenerator::global()->bounded(100));
    KeyStream stream(salt, *this);
    const QByteArray bytes = toGbk(text);
    QString result = hex2(salt);
    result.reserve(2 + 2 * bytes.size());
    for (const char plain : bytes) {
        const auto cipherByte =
            static_cast<std::uint8_t>(static_cast<std::uint8_t>(plain) ^ stream.mask());
        result += hex2(cipherByte);
        stream.advance(cipherByte);
    }
    return result;
}

QString TmvSimpleCipher::Decrypt(const QString& text) {
    if (text.isEmpty()) return {};
    const std::optional<int> salt = hexDigits(QStringView(text).left(2));
    if (!salt) throw Exception(QStringLiteral("密文错误"));
    KeyStream stream(*salt, *this);
    QByteArray bytes;
    bytes.reserve(text.size() / 2);
    // Stepping by two while a full pair remains drops a trailing odd character; a text shorter
    // than two characters already failed the salt check.
    for (qsizetype i = 2; i + 1 < text.size(); i += 2) {
        const auto cipherByte = static_cast<std::uint8_t>(hexPair(text, i));
        bytes += static_cast<char>(cipherByte ^ stream.mask());
        stream.advance(cipherByte);
    }
    return fromGbk(bytes);
}

}  // namespace yb
