#pragma once

#include "lib/mivra/mvRuntimeIntf.h"

namespace yb {

// Turns a text into upper-case hexadecimal and back with a 6-digit key and a random salt,
// so that a stored setting is not readable at a glance. It is no protection against anyone
// who has the key.
//
// The default key is a setting, not part of the program: the value `CipherKey` of
// "SOFTWARE\Trelm\Mivra\System" (current user first, then local machine).
class TmvSimpleCipher final : public TmvInjectableObject, public ImvCipher, public ImvTextCipher {
public:
    // Takes the key from the settings; a missing or malformed key setting raises.
    TmvSimpleCipher();
    explicit TmvSimpleCipher(const QString& key);

    QString GetKey() const override { return key_; }
    void SetKey(const QString& key) override;
    QString Encrypt(const QString& text) override;
    QString Decrypt(const QString& text) override;

    int KeyStart() const { return keyStart_; }
    int KeyFactor() const { return keyFactor_; }
    int KeyAddend() const { return keyAddend_; }

    static QString DefaultKey();

private:
    QString key_;
    int keyStart_ = 0;
    int keyFactor_ = 0;
    int keyAddend_ = 0;
};

}  // namespace yb
