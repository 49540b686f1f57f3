/*
 * Reads mvServer's command line into options, then fills whatever it left open from mvServer.ini
 * and fixed defaults. Any bad argument ends the parse by throwing the usage text through Usage.
 */
#include "server/core/ServerOptions.h"

#include "platform/win/AppServerPort.h"
#include "platform/win/IniFile.h"
#include "server/core/ServerError.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace yb {

namespace {

[[noreturn]] void Usage(const QString& problem) {
    throw EServerError(problem +
                       QStringLiteral("\nusage: mvServer [--port N] [--data FOLDER] [--demo] "
                                      "[--test-controls]"));
}

}  // namespace

TServerOptions ParseServerOptions(const QStringList& arguments, const QString& programFolder) {
    TServerOptions options;
    std::optional<int> port;
    QString data;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& arg = arguments[i];
        // Takes the next argument as this option's value and moves past it; when no argument
        // follows, the option is refused.
        const auto value = [&]() -> QString {
            if (i + 1 >= arguments.size()) Usage(QStringLiteral("%1 needs a value").arg(arg));
            return arguments[++i];
        };
        if (arg == u"--port") {
            bool ok = false;
            const int n = value().toInt(&ok);
            // Port 0 passes the range check.
            if (!ok || n < 0 || n > 65535) Usage(QStringLiteral("--port needs a port number"));
            port = n;
        } else if (arg == u"--data") {
            data = value();
            if (data.isEmpty()) Usage(QStringLiteral("--data needs a folder"));
        } else if (arg == u"--demo") {
            options.Demo = true;
        } else if (arg == u"--test-controls") {
            options.TestControls = true;
        } else {
            Usage(QStringLiteral("unknown option %1").arg(arg));
        }
    }

    const TIniFile ini(QDir(programFolder).filePath(QStringLiteral("mvServer.ini")));
    options.Port = port ? *port : GetAppServerPort(programFolder);
    // A --data folder is made absolute against the current folder. A DataDir from the INI is kept
    // as written and resolved against the program folder below.
    if (!data.isEmpty()) {
        data = QDir::current().absoluteFilePath(data);
    } else {
        data = ini.ReadString(u"System", u"DataDir", QString());
    }
    if (data.isEmpty()) {
        data = QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
                   .filePath(QStringLiteral("trelm/mvServer"));
    }
    // An absolute path passes through absoluteFilePath unchanged, so only a relative DataDir lands
    // under the program folder.
    options.DataFolder = QDir(programFolder).absoluteFilePath(data);
    const QString logs = ini.ReadString(u"System", u"LogFileDir", QStringLiteral("logs"));
    options.LogFolder =
        QDir(options.DataFolder).absoluteFilePath(logs.isEmpty() ? QStringLiteral("logs") : logs);
    const int readTimeout = ini.ReadInteger(u"System", u"RelayReadTimeout", 0);
    // Only a positive INI value replaces the default; 0 or a missing key keeps it.
    if (readTimeout > 0) options.ReadTimeoutMs = readTimeout;
    const int sqlTimeLimit = ini.ReadInteger(u"System", u"SqlTimeLimit", 0);
    if (sqlTimeLimit > 0) options.SqlTimeLimitMs = sqlTimeLimit;
    return options;
}

}  // namespace yb
