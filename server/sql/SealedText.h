#pragma once

// Texts the server must read back in clear (the SMS account's password) kept sealed at rest:
// AES-256-GCM under a random key in a file of its own, readable by its owner only, so that
// a copy of the database alone does not give them away.

#include <QByteArray>
#include <QString>

#include <optional>

namespace yb {

class TSealedTextKey {
public:
    // Reads the key file, making it (mode 0600) with a new random key when it is missing.
    explicit TSealedTextKey(const QString& keyFile);

    // "sealed:v1:" and the base64 of nonce, cipher text and tag.
    QString Seal(const QString& clear) const;
    // None when the text is not sealed under this key or was altered.
    std::optional<QString> Open(const QString& sealed) const;
    static bool IsSealed(const QString& text);

private:
    QByteArray key_;
};

}  // namespace yb
