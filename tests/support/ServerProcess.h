#pragma once

// The real stand-in server (mvServer) for integration tests: started on a free loopback port
// with a fresh data folder, its own runtime folder (locks, token file) and its own settings
// root, and stopped with the object. While it lives, the test process uses the server's
// runtime folder too (YB_RUNTIME_DIR), as a client of the same user does: the relay channel
// finds the server's token there.

#include "support/TestSupport.h"

#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace yb::test {

struct ServerProcessOptions {
    int Port = 0;              // --port; -1 leaves the option out (the configured port)
    bool TestControls = true;  // --test-controls
    bool Demo = false;         // --demo
    QStringList ExtraArguments;
    QString DataFolder;      // empty: a fresh folder
    QString RuntimeFolder;   // YB_RUNTIME_DIR of the server; empty: a fresh folder
    QString RegistryFolder;  // YB_REGISTRY_DIR of the server; empty: a fresh folder
};

// What a run of mvServer that ends by itself printed.
struct ServerRun {
    int ExitCode = -1;
    QString Output;
    QString Errors;
};

class ServerProcess {
public:
    // Starts mvServer --port <Port> --data <folder> and waits (at most 30 s) for its port line;
    // throws std::runtime_error with the server's output when it doesn't come up.
    explicit ServerProcess(ServerProcessOptions options = {});
    ~ServerProcess();
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    int Port() const { return port_; }
    QString Host() const { return QStringLiteral("127.0.0.1"); }
    QString Url() const;  // http://127.0.0.1:<port>/bin
    QString DataFolder() const { return dataFolder_; }
    QString RuntimeFolder() const { return runtimeFolder_; }
    QString RegistryFolder() const { return registryFolder_; }
    QString LogFile() const;  // the server's log file (logs/mvServer.log in the data folder)
    QString Output();         // what the server printed on stdout so far
    qint64 ProcessId() const;

    // Runs a test control ("POST /test/<command>"); throws std::runtime_error with the
    // server's error text when the control is refused.
    QJsonObject Control(const QString& command, const QJsonObject& args = {});
    // Relay calls of `method` since the start (or the last "clear-calls").
    int CallCount(const QString& method);
    // A raw request to the server's listener: the HTTP status, -1 when none came. It carries
    // `token` in the token header (none when empty), by default the server's token.
    int Status(const QString& method, const QString& path, const QByteArray& body = {},
               const std::optional<QByteArray>& token = std::nullopt);
    // A POST of `size` bytes to `path` with the server's token, its body sent in pieces from
    // as soon as the connection is open: the HTTP status, -1 when none came.
    int StreamedPostStatus(const QString& path, qint64 size);
    // The token the server wrote at its start.
    QByteArray Token() const { return token_; }

    // Sends SIGTERM and waits for the exit (killing after 10 s); answers the exit code.
    int Stop();

    // The mvServer program: YB_MVSERVER when set, else the one of this build.
    static QString Program();
    // The environment a server started with these folders gets.
    static QProcessEnvironment Environment(const QString& runtimeFolder,
                                           const QString& registryFolder);
    // Runs mvServer with `arguments` until it ends by itself (at most `timeoutMs`).
    static ServerRun RunToExit(const QStringList& arguments, const QProcessEnvironment& env,
                               int timeoutMs = 30'000);

private:
    std::unique_ptr<TempDir> ownFolders_;
    QString dataFolder_;
    QString runtimeFolder_;
    QString registryFolder_;
    QProcess process_;
    QByteArray output_;
    int port_ = 0;
    QByteArray token_;
    std::unique_ptr<ScopedEnv> clientRuntime_;
};

}  // namespace yb::test
