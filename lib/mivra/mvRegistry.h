#pragma once

#include "lib/mivra/mvRuntimeIntf.h"
#include "platform/win/Registry.h"

#include <memory>

namespace yb {

// Settings below `RootPath` ("HKEY_LOCAL_MACHINE\..." or "HKEY_CURRENT_USER\...", default
// "HKEY_LOCAL_MACHINE\SOFTWARE\Trelm\Mivra"); every value operation addresses the sub-key
// `Section`. The settings store keeps texts and integers, so floats, dates and times are
// stored as their texts. Enciphered values go through `Cipher`.
class TmvRegistry final : public TmvInjectableObject, public ImvRegistry {
public:
    TmvRegistry();

    QString RootPath() const { return rootPath_; }
    // Raises when the path starts with another root than the two above.
    void SetRootPath(const QString& path);
    std::shared_ptr<ImvCipher> Cipher();
    void SetCipher(std::shared_ptr<ImvCipher> cipher) { cipher_ = std::move(cipher); }

    QString GetSection() const override { return section_; }
    void SetSection(const QString& section) override { section_ = section; }
    QString ReadString(const QString& ident, const QString& defaultValue) override;
    void WriteString(const QString& ident, const QString& value) override;
    int ReadInteger(const QString& ident, int defaultValue) override;
    void WriteInteger(const QString& ident, int value) override;
    bool ReadBool(const QString& ident, bool defaultValue) override;
    void WriteBool(const QString& ident, bool value) override;
    double ReadFloat(const QString& ident, double defaultValue) override;
    void WriteFloat(const QString& ident, double value) override;
    TDateTime ReadDate(const QString& ident, TDateTime defaultValue) override;
    void WriteDate(const QString& ident, TDateTime value) override;
    TDateTime ReadTime(const QString& ident, TDateTime defaultValue) override;
    void WriteTime(const QString& ident, TDateTime value) override;
    TDateTime ReadDateTime(const QString& ident, TDateTime defaultValue) override;
    void WriteDateTime(const QString& ident, TDateTime value) override;
    QString ReadEncrypted(const QString& ident, const QString& defaultValue) override;
    void WriteEncrypted(const QString& ident, const QString& value) override;
    int ReadEncryptedInteger(const QString& ident, int defaultValue) override;
    void WriteEncryptedInteger(const QString& ident, int value) override;
    QStringList ReadSection() override;
    QStringList ReadSectionValues() override;
    void EraseSection() override;
    void DeleteKey(const QString& ident) override;
    bool ValueExists(const QString& ident) override;
    QStringList ReadSubSections() override;
    bool SectionExists(const QString& section) override;

private:
    QString sectionPath(const QString& section) const;
    // Opens the key of `Section`; returns false when it is missing and `create` is false.
    bool openSection(TRegistry& registry, bool create) const;
    template <typename Parse>
    TDateTime readDateText(const QString& ident, TDateTime defaultValue, Parse parse);

    QString rootPath_;
    TRegistryRoot root_ = TRegistryRoot::LocalMachine;
    QString keyPath_;
    QString section_;
    std::shared_ptr<ImvCipher> cipher_;
};

}  // namespace yb
