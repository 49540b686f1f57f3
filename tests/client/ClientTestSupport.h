#pragma once

// What the tests of the exports share: an isolated settings store, lock folder and library
// folder, a recording process launcher, and a host menu item that records every call.

#include "client/ybMenuIntf.h"
#include "platform/win/GbkCodec.h"
#include "platform/win/ProcessLauncher.h"
#include "platform/win/Registry.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <gtest/gtest.h>

#include <functional>

#include <memory>
#include <optional>
#include <vector>

#include <unistd.h>

namespace yb::test {

inline const QString kAppServerKey = QStringLiteral("Software\\Trelm\\Mivra\\AppServer");

struct TLaunch {
    QString Program;
    QStringList Arguments;
};

// Settings, mutexes and the library folder in fresh folders; launches are recorded, and
// `onLaunch` (when set) runs for each, e.g. to hold the server's mutex like a started server.
class TAppServerEnvironment {
public:
    TAppServerEnvironment()
        : runtimeEnv_("YB_RUNTIME_DIR", QFile::encodeName(runtime_.path())),
          launcher_([this](const QString& program, const QStringList& arguments, const QString&) {
              Launches.push_back({program, arguments});
              if (onLaunch) onLaunch();
              return true;
          }) {}

    QString LibraryFolder() const { return library_.path() + u'/'; }

    void WriteIni(const QByteArray& text) const {
        library_.write(QStringLiteral("mvServer.ini"), text);
    }
    void WriteIniPort(int port) const {
        WriteIni("[System]\r\nAppServerPort=" + QByteArray::number(port) + "\r\n");
    }

    static void WritePort(TRegistryRoot root, const QString& name, int port) {
        TRegistry registry(root);
        ASSERT_TRUE(registry.OpenKey(kAppServerKey, true));
        registry.WriteInteger(name, port);
    }
    static void WriteText(TRegistryRoot root, const QString& name, const QString& text) {
        TRegistry registry(root);
        ASSERT_TRUE(registry.OpenKey(kAppServerKey, true));
        registry.WriteString(name, text);
    }
    static std::optional<int> UserPort() {
        TRegistry registry(TRegistryRoot::CurrentUser, TRegistryAccess::Read);
        if (!registry.OpenKeyReadOnly(kAppServerKey) || !registry.ValueExists(u"AppServerPort2")) {
            return {};
        }
        return registry.ReadInteger(u"AppServerPort2");
    }
    // Both settings files as they are on disk (empty when missing).
    static QByteArray SettingsBytes() {
        const auto bytes = [](TRegistryRoot root) {
            const QString file = TRegistry::RootFile(root);
            return QFile::exists(file) ? readFile(file) : QByteArray("<none>");
        };
        return bytes(TRegistryRoot::CurrentUser) + "\n--\n" + bytes(TRegistryRoot::LocalMachine);
    }

    std::vector<TLaunch> Launches;
    std::function<void()> onLaunch;

private:
    ScopedSettingsRoot settings_;
    TempDir runtime_;
    ScopedEnv runtimeEnv_;
    TempDir library_;
    ScopedProcessLauncher launcher_;
};

// Runs as a user who may read the settings but not write them: as root (who may write
// anything), the real and effective user become "nobody" while the object lives.
class TScopedReader {
public:
    TScopedReader() {
        if (::geteuid() == 0) switched_ = ::setresuid(65534, 65534, 0) == 0;
    }
    ~TScopedReader() {
        if (switched_) (void)::setresuid(0, 0, 0);
    }
    TScopedReader(const TScopedReader&) = delete;
    TScopedReader& operator=(const TScopedReader&) = delete;
    bool Ready() const { return ::geteuid() != 0; }

private:
    bool switched_ = false;
};

// Lets every user read the file and its folder, and nobody but its owner write them.
inline void MakeReadableOnly(const QString& file) {
    const QFile::Permissions readable = QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther;
    const QFile::Permissions searchable =
        readable | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther | QFile::WriteOwner;
    ASSERT_TRUE(QFile::setPermissions(file, readable));
    ASSERT_TRUE(QFile::setPermissions(QFileInfo(file).absolutePath(), searchable));
}

// A host menu item that writes every call the library makes into a shared log, e.g.
// "AddItem(root)", "SetCaption(root/0, 发送短信)", "SetOnClick(root/0, set)", "Release(root/0)".
class TRecordingMenuItem {
public:
    explicit TRecordingMenuItem(QString name, std::shared_ptr<QStringList> log = nullptr)
        : intf_{{&vtbl()}, this},
          name_(std::move(name)),
          log_(log ? std::move(log) : std::make_shared<QStringList>()) {}

    IybMenuItem* Intf() { return &intf_.base; }
    const QStringList& Log() const { return *log_; }
    QString Caption() const { return caption_; }
    TybMenuClickProc OnClick() const { return onClick_; }
    const std::vector<std::unique_ptr<TRecordingMenuItem>>& Items() const { return items_; }
    // Outstanding references that the library took through AddItem.
    int References() const { return references_; }
    bool FailAddItem = false;

private:
    struct TIntf {
        IybMenuItem base;
        TRecordingMenuItem* owner;
    };
    static TRecordingMenuItem* self(IybMenuItem* item) {
        return reinterpret_cast<TIntf*>(item)->owner;
    }
    static const IybMenuItemVtbl& vtbl();

    TIntf intf_;
    QString name_;
    std::shared_ptr<QStringList> log_;
    QString caption_;
    QByteArray captionBytes_;
    TybMenuClickProc onClick_ = nullptr;
    int references_ = 0;
    std::vector<std::unique_ptr<TRecordingMenuItem>> items_;
};

inline const IybMenuItemVtbl& TRecordingMenuItem::vtbl() {
    static const IybMenuItemVtbl table = {
        [](IybMenuItem*, const TybGuid*, void** object) -> int32_t {
            *object = nullptr;
            return 1;
        },
        [](IybMenuItem* item) -> uint32_t {
            return static_cast<uint32_t>(++self(item)->references_);
        },
        [](IybMenuItem* item) -> uint32_t {
            TRecordingMenuItem* me = self(item);
            me->log_->append(QStringLiteral("Release(%1)").arg(me->name_));
            return static_cast<uint32_t>(--me->references_);
        },
        [](IybMenuItem* item) -> IybMenuItem* {
            TRecordingMenuItem* me = self(item);
            me->log_->append(QStringLiteral("AddItem(%1)").arg(me->name_));
            if (me->FailAddItem) return nullptr;
            const QString childName = me->name_ + u'/' + QString::number(me->items_.size());
            me->items_.push_back(std::make_unique<TRecordingMenuItem>(childName, me->log_));
            TRecordingMenuItem* child = me->items_.back().get();
            child->references_ = 1;
            return child->Intf();
        },
        [](IybMenuItem* item) -> int32_t {
            return static_cast<int32_t>(self(item)->items_.size());
        },
        [](IybMenuItem*, int32_t) -> IybMenuItem* { return nullptr; },
        [](IybMenuItem* item, const char* caption) {
            TRecordingMenuItem* me = self(item);
            me->captionBytes_ = caption ? QByteArray(caption) : QByteArray();
            me->caption_ = fromGbk(me->captionBytes_);
            me->log_->append(QStringLiteral("SetCaption(%1, %2)").arg(me->name_, me->caption_));
        },
        [](IybMenuItem* item, TybMenuClickProc onClick) {
            TRecordingMenuItem* me = self(item);
            me->onClick_ = onClick;
            me->log_->append(
                QStringLiteral("SetOnClick(%1, %2)")
                    .arg(me->name_, onClick ? QStringLiteral("set") : QStringLiteral("null")));
        },
        [](IybMenuItem* item) -> const char* { return self(item)->captionBytes_.constData(); },
        [](IybMenuItem*, int32_t) {},
        [](IybMenuItem*, int32_t) {},
        [](IybMenuItem*, int32_t) {},
        [](IybMenuItem* item) { self(item)->items_.clear(); },
    };
    return table;
}

}  // namespace yb::test
