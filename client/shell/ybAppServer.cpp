/*
 * Works out the local application server's port, keeps it off the machine-wide server's port,
 * starts the server program from the library folder and points the relay client at a host.
 * StartAppServer returns at once when this library's server mutex exists. Otherwise it runs the
 * conflict check before the detached start, so any port bump is written to the current user's
 * registry before the program launches. The forms without arguments take the folder from
 * GetLibraryFolder.
 */
#include "client/shell/ybAppServer.h"

#include "client/service/uSmsCom.h"
#include "platform/win/IniFile.h"
#include "platform/win/ModulePath.h"
#include "platform/win/NamedMutex.h"
#include "platform/win/ProcessLauncher.h"
#include "platform/win/Registry.h"

#include <QDir>

#include <optional>

namespace yb {

namespace {

const QString kAppServerKey = QStringLiteral("Software\\Trelm\\Mivra\\AppServer");

// The value of the key when it opens for reading and holds it.
std::optional<int> readPortValue(TRegistryRoot root, const QString& name) {
    TRegistry registry(root, TRegistryAccess::Read);
    // A key that does not open and a missing value both give an empty optional, and ReadInteger is
    // only reached when the value exists.
    if (!registry.OpenKeyReadOnly(kAppServerKey) || !registry.ValueExists(name)) return {};
    return registry.ReadInteger(name);
}

}  // namespace

QString GetLibraryPath() {
    return LibraryFileName();
}

QString GetLibraryFolder() {
    return LibraryFolder() + u'/';
}

int GetAppServerPort() {
    return GetAppServerPort(GetLibraryFolder());
}

bool IsMutexPresent(const QString& name) {
    return TNamedMutex::Exists(name);
}

bool IsAppServer2Running() {
    return IsMutexPresent(QStringLiteral("MivraAppServer2"));
}

bool IsAppServerRunning() {
    return IsMutexPresent(QStringLiteral("MivraAppServer"));
}

int GetMachineAppServerPort() {
    return readPortValue(TRegistryRoot::LocalMachine, QStringLiteral("AppServerPort")).value_or(0);
}

void SetUserAppServerPort(int port) {
    TRegistry registry(TRegistryRoot::CurrentUser, TRegistryAccess::All);
    if (!registry.OpenKey(kAppServerKey, true)) {
        throw ERegistryException(QStringLiteral("无法创建注册表键 %1").arg(kAppServerKey));
    }
    registry.WriteInteger(u"AppServerPort2", port);
}

void AvoidAppServerPortConflict() {
    AvoidAppServerPortConflict(GetLibraryFolder());
}

void AvoidAppServerPortConflict(const QString& libraryFolder) {
    int other = GetMachineAppServerPort();
    // Returns early only when the machine-wide server is not running and no positive port is
    // recorded. A running server, or a recorded port on its own, goes on to the comparison.
    if (!IsAppServerRunning() && other <= 0) return;
    // The machine-wide server runs on the default port when none is written down.
    if (other == 0) other = DefaultAppServerPort;
    // For example, a running machine-wide server with port 0 recorded is taken as
    // DefaultAppServerPort. If the library's port equals that, the user's AppServerPort2 becomes
    // that port plus one. Only equal ports move, and the new port is not compared again.
    if (other == GetAppServerPort(libraryFolder)) SetUserAppServerPort(other + 1);
}

void StartAppServer() {
    StartAppServer(GetLibraryFolder());
}

void StartAppServer(const QString& libraryFolder) {
    // When this server's mutex exists, neither the port check nor the start happens.
    if (IsAppServer2Running()) return;
    AvoidAppServerPortConflict(libraryFolder);
    // The exact path as one argument: no shell and no command line to split.
    StartDetached(QDir(libraryFolder).filePath(QStringLiteral("mvServer")), {});
}

void SetROClientHost(const QString& host) {
    const QString target = host.isEmpty() ? QStringLiteral("LocalHost") : host;
    const TcrROClient* client = GetROClient();
    // The client is only rebuilt when none exists yet or its host differs from the target.
    if (!client || client->Host() != target) ApplyROClientHost(target);
}

void ApplyROClientHost(const QString& host) {
    TybClientAppInfo& info = GetClientAppInfo();
    info.FServerHost = host;
    // The port is read anew on each call, not kept from an earlier one.
    info.FServerPort = GetAppServerPort();
    TcrROClient& client = CreateROClient();
    client.SetHost(info.FServerHost);
    client.SetPort(info.FServerPort);
}

}  // namespace yb
