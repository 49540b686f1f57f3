#pragma once

// mvServer's command line and mvServer.ini: the data folder, the port, the limits and the switches.
// Only main reads them.

#include <QString>
#include <QStringList>

#include <optional>

namespace yb {

// How mvServer runs, from its command line and the mvServer.ini beside it.
//   --port <n>         listen on 127.0.0.1:n (0 picks a free port); default: the
//                      application-server port (AppServerPort of the INI, replaced by the
//                      user's AppServerPort2)
//   --data <folder>    data folder; default: INI key DataDir of section "System", else
//                      <user data folder>/trelm/mvServer
//   --demo             seed the demo data and print the demo account
//   --test-controls    answer the test controls under /test/
// Section "System" also gives LogFileDir (default "logs"; a relative folder lies in the
// data folder), RelayReadTimeout (the default wait of the delay control) and SqlTimeLimit
// (milliseconds a relay SQL text may run).
struct TServerOptions {
    int Port = 0;
    QString DataFolder;
    QString LogFolder;
    bool Demo = false;
    bool TestControls = false;
    int ReadTimeoutMs = 60'000;
    int SqlTimeLimitMs = 10'000;
};

// Raises EServerError with a usage text for a bad command line. `arguments` excludes the
// program name; `programFolder` holds mvServer.ini.
TServerOptions ParseServerOptions(const QStringList& arguments, const QString& programFolder);

}  // namespace yb
