#pragma once

#include "platform/win/SysUtils.h"

#include <QString>
#include <QStringList>

namespace yb {

YB_DECLARE_EXCEPTION(ERegistryException, Exception);

// The two roots that the system uses.
enum class TRegistryRoot { CurrentUser, LocalMachine };
// All access fails to open a key of a root the process can't write, as a key that the user
// may not write counts as missing.
enum class TRegistryAccess { Read, All };

// The settings store that stands in for the registry: one file per root, keys and value
// names compared without case, values typed as text or 32-bit integer.
//
// Paths: a leading "\" starts at the root; otherwise a path is relative to the open key
// (the root when none is open). Every write re-reads the root file under a file lock and
// replaces it atomically, so that processes sharing a root keep each other's values.
//
// The root files live in the user's config folder (current user) and in /etc/xdg/trelm
// (local machine); the environment variable YB_REGISTRY_DIR points both at one folder.
class TRegistry {
public:
    explicit TRegistry(TRegistryRoot root = TRegistryRoot::CurrentUser,
                       TRegistryAccess access = TRegistryAccess::All);

    void SetRootKey(TRegistryRoot root);

    // Opens a key; with canCreate a missing key (and its parents) is created. False when the
    // key is missing (or, with all access, when the root can't be written).
    bool OpenKey(QStringView key, bool canCreate);
    bool OpenKeyReadOnly(QStringView key);
    void CloseKey();
    bool HasCurrentKey() const { return open_; }
    QString CurrentPath() const { return currentPath_; }

    bool KeyExists(QStringView key) const;
    bool ValueExists(QStringView name) const;
    QStringList GetKeyNames() const;
    QStringList GetValueNames() const;

    // A missing value reads as "" (text); integers raise ERegistryException when missing.
    // Reading a value of the other type raises ERegistryException.
    QString ReadString(QStringView name) const;
    int ReadInteger(QStringView name) const;
    bool ReadBool(QStringView name) const;

    void WriteString(QStringView name, const QString& value);
    void WriteInteger(QStringView name, int value);
    void WriteBool(QStringView name, bool value);
    bool DeleteValue(QStringView name);
    bool DeleteKey(QStringView key);

    // The file that holds a root.
    static QString RootFile(TRegistryRoot root);

private:
    QString resolve(QStringView key) const;
    void requireOpenKey() const;

    TRegistryRoot root_;
    TRegistryAccess access_;
    bool open_ = false;
    QString currentPath_;
};

}  // namespace yb
