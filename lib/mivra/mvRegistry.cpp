/*
 * Settings store over TRegistry. Every operation opens a new TRegistry on the stored root and
 * addresses the absolute path "\<keyPath>\<section>". Reads open it read-only and fall back to the
 * default when the key or value is missing; writes create the key and raise ERegistryException
 * when it cannot be opened. Booleans go through the integer calls, while floats, dates, times and
 * enciphered values go through the string calls. The cipher is created on first use unless one was
 * set.
 */
#include "lib/mivra/mvRegistry.h"

#include "lib/mivra/mvSimpleCipher.h"

namespace yb {

namespace {
const QString kDefaultRootPath = QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\Trelm\\Mivra");
const QString kLocalMachine = QStringLiteral("HKEY_LOCAL_MACHINE");
const QString kCurrentUser = QStringLiteral("HKEY_CURRENT_USER");
}  // namespace

TmvRegistry::TmvRegistry() {
    SetRootPath(kDefaultRootPath);
}

void TmvRegistry::SetRootPath(const QString& path) {
    const QString newPath = path.isEmpty() ? kDefaultRootPath : path;
    // A path that differs only in case is a no-op; the first call always proceeds because
    // rootPath_ starts empty.
    if (!rootPath_.isEmpty() && newPath.compare(rootPath_, Qt::CaseInsensitive) == 0) return;
    // Example: "HKEY_CURRENT_USER\Software\X" gives root CurrentUser and key path "Software\X"; a
    // bare "HKEY_CURRENT_USER" gives an empty key path.
    const qsizetype slash = newPath.indexOf(u'\\');
    const QString rootName = slash < 0 ? newPath : newPath.left(slash);
    TRegistryRoot root{};
    if (rootName.compare(kLocalMachine, Qt::CaseInsensitive) == 0) {
        root = TRegistryRoot::LocalMachine;
    } else if (rootName.compare(kCurrentUser, Qt::CaseInsensitive) == 0) {
        root = TRegistryRoot::CurrentUser;
    } else {
        throw Exception(
            QStringLiteral("“%1”的根不是 %2 或 %3").arg(newPath, kLocalMachine, kCurrentUser));
    }
    const QString keyPath = slash < 0 ? QString() : newPath.mid(slash + 1);
    TRegistry registry(root);
    // The key is created before any field changes, so an exception from opening it leaves the
    // previous root in effect.
    registry.OpenKey(QStringLiteral("\\") + keyPath, true);
    rootPath_ = newPath;
    root_ = root;
    keyPath_ = keyPath;
}

std::shared_ptr<ImvCipher> TmvRegistry::Cipher() {
    if (!cipher_) cipher_ = std::make_shared<TmvSimpleCipher>();
    return cipher_;
}

QString TmvRegistry::sectionPath(const QString& section) const {
    // Example: key path "SOFTWARE\A" and section "Net" give "\SOFTWARE\A\Net"; an empty section
    // leaves a trailing backslash.
    return QStringLiteral("\\") + keyPath_ + u'\\' + section;
}

bool TmvRegistry::openSection(TRegistry& registry, bool create) const {
    registry.SetRootKey(root_);
    return registry.OpenKey(sectionPath(section_), create);
}

QString TmvRegistry::ReadString(const QString& ident, const QString& defaultValue) {
    TRegistry registry(root_, TRegistryAccess::Read);
    if (!openSection(registry, false) || !registry.ValueExists(ident)) return defaultValue;
    try {
        return registry.ReadString(ident);
    } catch (const ERegistryException&) {
        // A value stored as an integer comes back as its decimal text, e.g. 42 gives "42".
        return QString::number(registry.ReadInteger(ident));
    }
}

void TmvRegistry::WriteString(const QString& ident, const QString& value) {
    TRegistry registry(root_);
    if (!openSection(registry, true)) {
        throw ERegistryException(QStringLiteral("Failed to set data for '%1'").arg(ident));
    }
    registry.WriteString(ident, value);
}

int TmvRegistry::ReadInteger(const QString& ident, int defaultValue) {
    TRegistry registry(root_, TRegistryAccess::Read);
    if (!openSection(registry, false) || !registry.ValueExists(ident)) return defaultValue;
    try {
        return registry.ReadInteger(ident);
    } catch (const ERegistryException&) {
        bool ok = false;
        // The reverse fallback: text "12" gives 12, while text that is not an integer gives the
        // default.
        const int value = registry.ReadString(ident).toInt(&ok);
        return ok ? value : defaultValue;
    }
}

void TmvRegistry::WriteInteger(const QString& ident, int value) {
    TRegistry registry(root_);
    if (!openSection(registry, true)) {
        throw ERegistryException(QStringLiteral("Failed to set data for '%1'").arg(ident));
    }
    registry.WriteInteger(ident, value);
}

bool TmvRegistry::ReadBool(const QString& ident, bool defaultValue) {
    // Any nonzero stored integer, or numeric text, reads as true.
    return ReadInteger(ident, defaultValue ? 1 : 0) != 0;
}

void TmvRegistry::WriteBool(const QString& ident, bool value) {
    WriteInteger(ident, value ? 1 : 0);
}

double TmvRegistry::ReadFloat(const QString& ident, double defaultValue) {
    bool ok = false;
    // An absent value reads as empty text, which fails to parse and so yields the default.
    const double value = ReadString(ident, QString()).toDouble(&ok);
    return ok ? value : defaultValue;
}

void TmvRegistry::WriteFloat(const QString& ident, double value) {
    WriteString(ident, FloatToStr(value));
}

template <typename Parse>
TDateTime TmvRegistry::readDateText(const QString& ident, TDateTime defaultValue, Parse parse) {
    TDateTime value = defaultValue;
    // value starts as the default, but the default is returned on failure anyway, whatever the
    // parser left in value.
    return parse(ReadString(ident, QString()), value) ? value : defaultValue;
}

TDateTime TmvRegistry::ReadDate(const QString& ident, TDateTime defaultValue) {
    return readDateText(ident, defaultValue, TryStrToDate);
}

void TmvRegistry::WriteDate(const QString& ident, TDateTime value) {
    WriteString(ident, DateToStr(value));
}

TDateTime TmvRegistry::ReadTime(const QString& ident, TDateTime defaultValue) {
    return readDateText(ident, defaultValue, TryStrToTime);
}

void TmvRegistry::WriteTime(const QString& ident, TDateTime value) {
    WriteString(ident, TimeToStr(value));
}

TDateTime TmvRegistry::ReadDateTime(const QString& ident, TDateTime defaultValue) {
    return readDateText(ident, defaultValue, TryStrToDateTime);
}

void TmvRegistry::WriteDateTime(const QString& ident, TDateTime value) {
    WriteString(ident, DateTimeToStr(value));
}

// A missing value gives the default as it is: it is a plain text, not a ciphertext.
QString TmvRegistry::ReadEncrypted(const QString& ident, const QString& defaultValue) {
    if (!ValueExists(ident)) return defaultValue;
    return Cipher()->Decrypt(ReadString(ident, QString()));
}

void TmvRegistry::WriteEncrypted(const QString& ident, const QString& value) {
    WriteString(ident, Cipher()->Encrypt(value));
}

int TmvRegistry::ReadEncryptedInteger(const QString& ident, int defaultValue) {
    if (!ValueExists(ident)) return defaultValue;
    bool ok = false;
    // Decrypted text that is not an integer also gives the default.
    const int value = ReadEncrypted(ident, QString::number(defaultValue)).toInt(&ok);
    return ok ? value : defaultValue;
}

void TmvRegistry::WriteEncryptedInteger(const QString& ident, int value) {
    WriteEncrypted(ident, QString::number(value));
}

QStringList TmvRegistry::ReadSection() {
    TRegistry registry(root_, TRegistryAccess::Read);
    return openSection(registry, false) ? registry.GetValueNames() : QStringList();
}

QStringList TmvRegistry::ReadSectionValues() {
    QStringList pairs;
    // Each entry is "name=value"; integer values appear as decimal text.
    for (const QString& name : ReadSection())
        pairs.append(name + u'=' + ReadString(name, QString()));
    return pairs;
}

void TmvRegistry::EraseSection() {
    // Without a section the path would be the root key itself, with every section below it.
    if (section_.isEmpty()) return;
    TRegistry registry(root_);
    // Deletes by absolute path from the root, with no need to open the section first.
    registry.DeleteKey(sectionPath(section_));
}

void TmvRegistry::DeleteKey(const QString& ident) {
    TRegistry registry(root_);
    // A missing section means there is nothing to delete, and no error is raised.
    if (openSection(registry, false)) registry.DeleteValue(ident);
}

bool TmvRegistry::ValueExists(const QString& ident) {
    TRegistry registry(root_, TRegistryAccess::Read);
    return openSection(registry, false) && registry.ValueExists(ident);
}

QStringList TmvRegistry::ReadSubSections() {
    TRegistry registry(root_, TRegistryAccess::Read);
    return openSection(registry, false) ? registry.GetKeyNames() : QStringList();
}

bool TmvRegistry::SectionExists(const QString& section) {
    TRegistry registry(root_, TRegistryAccess::Read);
    // Checks the given section rather than the current one, and leaves `Section` unchanged.
    return registry.KeyExists(sectionPath(section));
}

}  // namespace yb
