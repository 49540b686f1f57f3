#pragma once

#include <QString>

namespace yb {

// The folder of the binary that holds this code: the plug-in library when linked into it,
// else the executable.
QString LibraryFolder();
// The file of that binary.
QString LibraryFileName();
// The folder of the running executable (the host program).
QString HostExecutableFolder();
// The user's runtime folder for locks and sockets (YB_RUNTIME_DIR when set), mode 0700.
QString RuntimeFolder();

}  // namespace yb
