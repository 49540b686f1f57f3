#pragma once

// The local application server: which port the library reaches it on, keeping that port
// clear of the machine-wide platform server, starting the server program beside the
// library, and pointing the process's relay client at it.

#include "platform/win/AppServerPort.h"

#include <QString>

namespace yb {

// The library file and its folder (with a trailing "/").
QString GetLibraryPath();
QString GetLibraryFolder();

// The port of the server beside the library (see platform/win/AppServerPort.h, which also
// has the overload for a given folder).
int GetAppServerPort();

// Whether some process holds the named mutex (tested, never held).
bool IsMutexPresent(const QString& name);
// "MivraAppServer2": this library's server runs.
bool IsAppServer2Running();
// "MivraAppServer": the machine-wide platform server runs.
bool IsAppServerRunning();

// AppServerPort of the local machine's "Software\Trelm\Mivra\AppServer", else 0.
int GetMachineAppServerPort();
// Writes the current user's AppServerPort2 (creating the key).
void SetUserAppServerPort(int port);

// Moves the user's port one above the machine-wide server's when the two would meet.
void AvoidAppServerPortConflict();
void AvoidAppServerPortConflict(const QString& libraryFolder);

// Unless the server runs already: avoids the port conflict and starts the program mvServer
// of the folder, detached and without arguments. A failed start is silent: the first
// remote call reports the missing server.
void StartAppServer();
void StartAppServer(const QString& libraryFolder);

// Points the process's relay client at the host (an empty host is "LocalHost"), creating
// the client on the first call. An existing client is re-targeted only for another host.
void SetROClientHost(const QString& host);
// The session's server host and port become the host and the port read now; the client
// follows them.
void ApplyROClientHost(const QString& host);

}  // namespace yb
