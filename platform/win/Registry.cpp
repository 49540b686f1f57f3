/*
 * Keeps registry-style settings as one JSON tree per root file, with no tree cached between calls:
 * each read loads the root file afresh through loadRoot and walks a backslash path with findNode,
 * and each change goes through modifyRoot, which takes a lock file, re-reads the tree, applies a
 * lambda and saves only when the lambda reports a change. A TRegistry holds just its root, its
 * access mode and the path of the open key, so an open key is only a path that another process may
 * have removed since. Keys and values are looked up by case-folded name and keep their own
 * spelling in name.
 */
#include "platform/win/Registry.h"

#include "platform/win/SaveFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QStandardPaths>

#include <map>
#include <memory>

namespace yb {

namespace {

// ---- The tree of one root file --------------------------------------------------------

struct RegValue {
    QString name;
    // Chooses which of text and integer holds the value; the other keeps its default.
    bool isInteger = false;
    QString text;
    qint32 integer = 0;
};

// Owns its children through unique_ptr; std::map order by folded name is the order of listings and
// of the saved file.
struct RegNode {
    QString name;
    std::map<QString, RegValue> values;                // by case-folded name
    std::map<QString, std::unique_ptr<RegNode>> keys;  // by case-folded name

    RegNode* child(const QString& keyName) const {
        const auto it = keys.find(keyName.toCaseFolded());
        return it == keys.end() ? nullptr : it->second.get();
    }
    // An existing child under the same folded name is returned with its first spelling:
    // addChild("Foo") then addChild("FOO") yields the node named "Foo".
    RegNode& addChild(const QString& keyName) {
        auto& slot = keys[keyName.toCaseFolded()];
        if (!slot) {
            slot = std::make_unique<RegNode>();
            slot->name = keyName;
        }
        return *slot;
    }
    const RegValue* value(QStringView valueName) const {
        const auto it = values.find(valueName.toString().toCaseFolded());
        return it == values.end() ? nullptr : &it->second;
    }
};

// Empty parts are dropped, so "\A\\B\" gives [A, B], and "" or "\" gives an empty list, which
// findNode takes as the root.
QStringList splitPath(const QString& path) {
    return path.split(u'\\', Qt::SkipEmptyParts);
}

// Reads the shape writeNode writes: {name, values: [{name, type, data}], keys: [...]}. Only the
// type "REG_DWORD" makes an integer; any other type reads as text, and missing fields read as
// empty or zero.
void readNode(const QJsonObject& json, RegNode& node) {
    node.name = json.value(u"name").toString();
    for (const QJsonValue& v : json.value(u"values").toArray()) {
        const QJsonObject o = v.toObject();
        RegValue value;
        value.name = o.value(u"name").toString();
        value.isInteger = o.value(u"type").toString() == u"REG_DWORD";
        if (value.isInteger) {
            // The cast keeps only 32 bits, so a stored number outside the qint32 range does not
            // come back unchanged.
            value.integer = static_cast<qint32>(o.value(u"data").toInteger());
        } else {
            value.text = o.value(u"data").toString();
        }
        // Two values whose names differ only in case leave the later one.
        node.values[value.name.toCaseFolded()] = value;
    }
    for (const QJsonValue& k : json.value(u"keys").toArray()) {
        const QJsonObject o = k.toObject();
        // Keys that differ only in case merge into one node, and the second readNode pass
        // overwrites its name with the later spelling.
        RegNode& child = node.addChild(o.value(u"name").toString());
        readNode(o, child);
    }
}

// Integers are written as JSON numbers under "REG_DWORD", text as strings under "REG_SZ", so
// readNode reads them back with the same types.
QJsonObject writeNode(const RegNode& node) {
    QJsonArray values;
    for (const auto& [folded, value] : node.values) {
        QJsonObject o{{QStringLiteral("name"), value.name},
                      {QStringLiteral("type"),
                       value.isInteger ? QStringLiteral("REG_DWORD") : QStringLiteral("REG_SZ")}};
        o.insert(u"data", value.isInteger ? QJsonValue(value.integer) : QJsonValue(value.text));
        values.append(o);
    }
    QJsonArray keys;
    for (const auto& [folded, child] : node.keys)
        keys.append(writeNode(*child));
    return {{QStringLiteral("name"), node.name},
            {QStringLiteral("values"), values},
            {QStringLiteral("keys"), keys}};
}

// A file that is not a settings tree (damaged outside the program) reads as empty; `damaged`
// tells the caller so.
std::unique_ptr<RegNode> loadRoot(const QString& file, bool* damaged = nullptr) {
    auto root = std::make_unique<RegNode>();
    QFile in(file);
    // A missing or unreadable file gives an empty root with damaged left untouched, so the first
    // write creates the file.
    if (!in.open(QIODevice::ReadOnly)) return root;
    const QByteArray bytes = in.readAll();
    const QJsonDocument doc = QJsonDocument::fromJson(bytes);
    // Invalid JSON or a top-level array reads as empty, but only counts as damaged when it holds
    // more than whitespace, so an empty file is simply overwritten.
    if (doc.isObject()) {
        readNode(doc.object(), *root);
    } else if (damaged) {
        *damaged = !bytes.trimmed().isEmpty();
    }
    return root;
}

// An empty path returns the root itself; any missing part gives nullptr.
RegNode* findNode(RegNode& root, const QString& path) {
    RegNode* node = &root;
    for (const QString& part : splitPath(path)) {
        node = node->child(part);
        if (!node) return nullptr;
    }
    return node;
}

// Runs `change` on the freshly read tree under the root's file lock and saves the tree when
// `change` reports a modification.
template <typename Change>
bool modifyRoot(const QString& file, Change change) {
    // The folder is created first so that the lock file beside the root file can be made.
    QDir().mkpath(QFileInfo(file).absolutePath());
    QLockFile lock(file + QStringLiteral(".lock"));
    // A lock file older than 30 s is taken as stale and can be taken over; waiting for a live one
    // gives up after 10 s with an exception.
    lock.setStaleLockTime(30'000);
    if (!lock.tryLock(10'000)) {
        throw ERegistryException(QStringLiteral("设置文件“%1”被占用，无法写入").arg(file));
    }
    bool damaged = false;
    // Reading only after the lock is held keeps values other processes wrote since this object
    // last read the file.
    const auto root = loadRoot(file, &damaged);
    const bool changed = change(*root);
    // An unchanged tree leaves the file untouched; DeleteValue and DeleteKey pass this false on to
    // their callers.
    if (!changed) return false;
    // The damaged file is kept beside the new one, for whatever can still be read from it.
    if (damaged) {
        const QString aside = file + QStringLiteral(".damaged");
        // QFile::rename does not replace an existing file, so an earlier .damaged copy is removed
        // first.
        QFile::remove(aside);
        QFile damagedFile(file);
        if (!damagedFile.rename(aside)) {
            throw ERegistryException(
                QStringLiteral("无法写入设置文件“%1”：%2").arg(file, damagedFile.errorString()));
        }
    }
    // QSaveFile writes beside the file and replaces it only on commit, so a failed write leaves
    // the previous file and raises with its reason.
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly) ||
        !WriteAndCommit(out, QJsonDocument(writeNode(*root)).toJson(QJsonDocument::Indented))) {
        throw ERegistryException(
            QStringLiteral("无法写入设置文件“%1”：%2").arg(file, out.errorString()));
    }
    return true;
}

// For a missing file, the path is walked up as text to the nearest existing folder: for
// /a/b/c.json with only /a present, /a/b and then /a are tried, and /a's write permission decides.
bool rootWritable(const QString& file) {
    const QFileInfo info(file);
    if (info.exists()) return info.isWritable();
    // A missing file can be created when its nearest existing folder is writable (QDir::cdUp
    // refuses to leave a folder that does not exist, so the path is walked up as text).
    QString folder = info.absolutePath();
    while (!QFileInfo::exists(folder)) {
        const QString parent = QFileInfo(folder).path();
        // At the filesystem root path() returns the same text, which ends the walk.
        if (parent == folder) break;
        folder = parent;
    }
    return QFileInfo(folder).isWritable();
}

// Normalises both parts through splitPath: joinPath("A\\B", "\\C\\") gives "A\B\C"; an empty
// result is the root.
QString joinPath(const QString& base, QStringView relative) {
    QStringList parts = splitPath(base);
    parts += splitPath(relative.toString());
    return parts.join(u'\\');
}

}  // namespace

// ---- TRegistry --------------------------------------------------------------------------

TRegistry::TRegistry(TRegistryRoot root, TRegistryAccess access) : root_(root), access_(access) {}

// YB_REGISTRY_DIR, when set, moves both roots into one folder, where the two file names keep them
// apart.
QString TRegistry::RootFile(TRegistryRoot root) {
    const QString name = root == TRegistryRoot::CurrentUser
                             ? QStringLiteral("HKEY_CURRENT_USER.json")
                             : QStringLiteral("HKEY_LOCAL_MACHINE.json");
    const QString redirected = qEnvironmentVariable("YB_REGISTRY_DIR");
    if (!redirected.isEmpty()) return QDir(redirected).filePath(name);
    if (root == TRegistryRoot::CurrentUser) {
        return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
            .filePath(QStringLiteral("trelm/") + name);
    }
    return QStringLiteral("/etc/xdg/trelm/") + name;
}

// The open key belongs to the old root's file, so it is closed.
void TRegistry::SetRootKey(TRegistryRoot root) {
    CloseKey();
    root_ = root;
}

// With "Software\X" open, "Y" resolves to "Software\X\Y" and "\Y" to "Y"; with no key open both
// give "Y".
QString TRegistry::resolve(QStringView key) const {
    if (key.startsWith(u'\\') || !open_) return joinPath(QString(), key);
    return joinPath(currentPath_, key);
}

bool TRegistry::OpenKey(QStringView key, bool canCreate) {
    const QString path = resolve(key);
    const QString file = RootFile(root_);
    // With all access, a root that can't be written fails even when the key exists.
    if (access_ == TRegistryAccess::All && !rootWritable(file)) return false;
    // This first look is made without the lock; the lambda below looks again under the lock, since
    // another process may have created the key in between.
    const auto root = loadRoot(file);
    if (!findNode(*root, path)) {
        // A failed open leaves any previously open key and its path as they were.
        if (!canCreate) return false;
        modifyRoot(file, [&](RegNode& tree) {
            // Returning false when the key is already there leaves the file unwritten.
            if (findNode(tree, path)) return false;
            RegNode* node = &tree;
            for (const QString& part : splitPath(path))
                node = &node->addChild(part);
            return true;
        });
    }
    // Only reached when the key exists or was created; a failure of modifyRoot throws before the
    // open state changes.
    open_ = true;
    currentPath_ = path;
    return true;
}

bool TRegistry::OpenKeyReadOnly(QStringView key) {
    // Read access skips the writability check in OpenKey; the caller's access mode is put back
    // afterwards.
    const TRegistryAccess saved = access_;
    access_ = TRegistryAccess::Read;
    const bool opened = OpenKey(key, false);
    access_ = saved;
    return opened;
}

void TRegistry::CloseKey() {
    open_ = false;
    currentPath_.clear();
}

void TRegistry::requireOpenKey() const {
    if (!open_) throw ERegistryException(QStringLiteral("没有打开的设置项"));
}

// Needs no open key: a relative path then resolves from the root.
bool TRegistry::KeyExists(QStringView key) const {
    const auto root = loadRoot(RootFile(root_));
    return findNode(*root, resolve(key)) != nullptr;
}

// Unlike the read methods, gives false instead of raising when no key is open.
bool TRegistry::ValueExists(QStringView name) const {
    if (!open_) return false;
    const auto root = loadRoot(RootFile(root_));
    const RegNode* node = findNode(*root, currentPath_);
    return node && node->value(name);
}

// Names come in the order of their folded spelling, each in its stored spelling.
QStringList TRegistry::GetKeyNames() const {
    QStringList names;
    if (!open_) return names;
    const auto root = loadRoot(RootFile(root_));
    if (const RegNode* node = findNode(*root, currentPath_)) {
        for (const auto& [folded, child] : node->keys)
            names.append(child->name);
    }
    return names;
}

QStringList TRegistry::GetValueNames() const {
    QStringList names;
    if (!open_) return names;
    const auto root = loadRoot(RootFile(root_));
    if (const RegNode* node = findNode(*root, currentPath_)) {
        for (const auto& [folded, value] : node->values)
            names.append(value.name);
    }
    return names;
}

// A key removed by another process since opening reads like a missing value: an empty string.
QString TRegistry::ReadString(QStringView name) const {
    requireOpenKey();
    const auto root = loadRoot(RootFile(root_));
    const RegNode* node = findNode(*root, currentPath_);
    const RegValue* value = node ? node->value(name) : nullptr;
    if (!value) return {};
    if (value->isInteger) {
        throw ERegistryException(QStringLiteral("Invalid data type for '%1'").arg(name));
    }
    return value->text;
}

int TRegistry::ReadInteger(QStringView name) const {
    requireOpenKey();
    const auto root = loadRoot(RootFile(root_));
    const RegNode* node = findNode(*root, currentPath_);
    const RegValue* value = node ? node->value(name) : nullptr;
    // Unlike ReadString, a missing integer raises instead of reading as 0.
    if (!value) throw ERegistryException(QStringLiteral("Failed to get data for '%1'").arg(name));
    if (!value->isInteger) {
        throw ERegistryException(QStringLiteral("Invalid data type for '%1'").arg(name));
    }
    return value->integer;
}

// Any nonzero integer is true; a text value raises through ReadInteger.
bool TRegistry::ReadBool(QStringView name) const {
    return ReadInteger(name) != 0;
}

namespace {
// Writing needs the open key to still exist in the freshly read tree; the exception leaves
// modifyRoot before saving, and QLockFile releases the lock as it goes out of scope.
void storeValue(TRegistryRoot root, const QString& path, QStringView name, RegValue value) {
    modifyRoot(TRegistry::RootFile(root), [&](RegNode& tree) {
        RegNode* node = findNode(tree, path);
        if (!node) {
            throw ERegistryException(QStringLiteral("Failed to set data for '%1'").arg(name));
        }
        // The latest write's spelling and type replace the stored ones: WriteInteger("foo", 1)
        // over a text value "Foo" leaves an integer named "foo".
        value.name = name.toString();
        node->values[value.name.toCaseFolded()] = value;
        return true;
    });
}
}  // namespace

void TRegistry::WriteString(QStringView name, const QString& value) {
    requireOpenKey();
    RegValue v;
    v.text = value;
    storeValue(root_, currentPath_, name, v);
}

void TRegistry::WriteInteger(QStringView name, int value) {
    requireOpenKey();
    RegValue v;
    v.isInteger = true;
    v.integer = value;
    storeValue(root_, currentPath_, name, v);
}

void TRegistry::WriteBool(QStringView name, bool value) {
    WriteInteger(name, value ? 1 : 0);
}

// False when the value or the open key is gone, and the file is then not rewritten.
bool TRegistry::DeleteValue(QStringView name) {
    requireOpenKey();
    return modifyRoot(RootFile(root_), [&](RegNode& tree) {
        RegNode* node = findNode(tree, currentPath_);
        return node && node->values.erase(name.toString().toCaseFolded()) > 0;
    });
}

// Removes the key with its whole subtree; the open key is not closed even when it lay inside it.
// With "A\B" open, DeleteKey("C") removes "A\B\C".
bool TRegistry::DeleteKey(QStringView key) {
    const QString path = resolve(key);
    const QStringList parts = splitPath(path);
    // A path that resolves to the root is refused.
    if (parts.isEmpty()) return false;
    return modifyRoot(RootFile(root_), [&](RegNode& tree) {
        // All parts but the last give the parent path; for a one-part path that is "", the root
        // itself.
        RegNode* parent = findNode(tree, QStringList(parts.mid(0, parts.size() - 1)).join(u'\\'));
        return parent && parent->keys.erase(parts.back().toCaseFolded()) > 0;
    });
}

}  // namespace yb
