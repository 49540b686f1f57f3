#pragma once

#include <QString>

namespace yb {

// The port of the application server when nothing else is configured.
inline constexpr int DefaultAppServerPort = 81;

// The port the application server listens on: the integer `AppServerPort` of section
// "System" of mvServer.ini in `folder` (DefaultAppServerPort when the file, the key or a
// number is missing), replaced by the current user's `AppServerPort2` of the key
// "Software\Trelm\Mivra\AppServer" when that key opens (it is not created) and holds that
// value. A value that is not an integer raises ERegistryException. Every call reads the file
// and the settings store again.
int GetAppServerPort(const QString& folder);

}  // namespace yb
