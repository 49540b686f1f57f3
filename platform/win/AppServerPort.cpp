#include "platform/win/AppServerPort.h"

#include "platform/win/IniFile.h"
#include "platform/win/Registry.h"

#include <QDir>

namespace yb {

int GetAppServerPort(const QString& folder) {
    const TIniFile ini(QDir(folder).filePath(QStringLiteral("mvServer.ini")));
    int port = ini.ReadInteger(u"System", u"AppServerPort", DefaultAppServerPort);
    TRegistry registry(TRegistryRoot::CurrentUser, TRegistryAccess::All);
    if (registry.OpenKey(u"Software\\Trelm\\Mivra\\AppServer", false) &&
        registry.ValueExists(u"AppServerPort2")) {
        // A text value under that name is not a port: the configured one stays.
        try {
            port = registry.ReadInteger(u"AppServerPort2");
        } catch (const ERegistryException&) {
        }
    }
    return port;
}

}  // namespace yb
