#include "platform/win/AppServerPort.h"

#include "platform/win/IniFile.h"
#include "platform/win/Registry.h"

#include <QDir>

namespace yb {

int GetAppServerPort(const QString& folder) {
    const TIniFile ini(QDir(folder).filePath(QStringLiteral("mvServer.ini")));
    const int port = ini.ReadInteger(u"System", u"AppServerPort", DefaultAppServerPort);
    // Opened for reading only: a key the user may read but not write still counts.
    TRegistry registry(TRegistryRoot::CurrentUser, TRegistryAccess::Read);
    if (!registry.OpenKeyReadOnly(u"Software\\Trelm\\Mivra\\AppServer") ||
        !registry.ValueExists(u"AppServerPort2")) {
        return port;
    }
    return registry.ReadInteger(u"AppServerPort2");
}

}  // namespace yb
