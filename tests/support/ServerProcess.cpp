/*
 * Runs the server program as a child process for integration tests and talks to it over HTTP on
 * the loopback address. The constructor creates the data, runtime and registry folders (under one
 * TempDir unless given) and starts the program. It reads stdout until the listening line gives the
 * port, then reads the token file the server wrote under that port. Control, Status and
 * StreamedPostStatus all send requests to that port with the token header. Stop ends the process;
 * the destructor stops it before it restores the test's runtime variable.
 */
#include "support/ServerProcess.h"

#include <httplib.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QJsonDocument>
#include <QRegularExpression>

#include <stdexcept>

namespace yb::test {

namespace {

std::string Describe(const QString& what, const QByteArray& output, const QByteArray& errors) {
    return (what + QStringLiteral("\nstdout: ") + QString::fromUtf8(output) +
            QStringLiteral("\nstderr: ") + QString::fromUtf8(errors))
        .toStdString();
}

// A given folder is used as it stands and is not created; otherwise a folder is made under the
// root, readable, writable and enterable by the owner only.
QString MakeFolder(const TempDir& root, const QString& given, const QString& name) {
    if (!given.isEmpty()) return given;
    const QString path = root.filePath(name);
    QDir().mkpath(path);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

}  // namespace

QString ServerProcess::Program() {
    // The environment variable overrides the path fixed at build time.
    const QString fromEnv = qEnvironmentVariable("YB_MVSERVER");
    if (!fromEnv.isEmpty()) return fromEnv;
    return QStringLiteral(YB_MVSERVER_PATH);
}

QProcessEnvironment ServerProcess::Environment(const QString& runtimeFolder,
                                               const QString& registryFolder) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("YB_RUNTIME_DIR"), runtimeFolder);
    env.insert(QStringLiteral("YB_REGISTRY_DIR"), registryFolder);
    // Pins the server's locale, so its formatting does not follow the locale the tests run under.
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    return env;
}

ServerRun ServerProcess::RunToExit(const QStringList& arguments, const QProcessEnvironment& env,
                                   int timeoutMs) {
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(Program(), arguments);
    ServerRun run;
    // A program that never starts gives ExitCode -1 and empty output, not an exception.
    if (!process.waitForStarted(timeoutMs)) return run;
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        throw std::runtime_error("mvServer did not end by itself");
    }
    // A crash also reports -1, so -1 never stands for a real exit code.
    run.ExitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.Output = QString::fromUtf8(process.readAllStandardOutput());
    run.Errors = QString::fromUtf8(process.readAllStandardError());
    return run;
}

ServerProcess::ServerProcess(ServerProcessOptions options)
    : ownFolders_(std::make_unique<TempDir>()) {
    dataFolder_ = MakeFolder(*ownFolders_, options.DataFolder, QStringLiteral("data"));
    runtimeFolder_ = MakeFolder(*ownFolders_, options.RuntimeFolder, QStringLiteral("runtime"));
    registryFolder_ = MakeFolder(*ownFolders_, options.RegistryFolder, QStringLiteral("registry"));

    QStringList arguments{QStringLiteral("--data"), dataFolder_};
    // A Port of 0 is still passed as --port 0; only a negative port leaves the option out.
    if (options.Port >= 0) arguments << QStringLiteral("--port") << QString::number(options.Port);
    if (options.TestControls) arguments << QStringLiteral("--test-controls");
    if (options.Demo) arguments << QStringLiteral("--demo");
    arguments << options.ExtraArguments;

    process_.setProcessEnvironment(Environment(runtimeFolder_, registryFolder_));
    process_.setProcessChannelMode(QProcess::SeparateChannels);
    process_.start(Program(), arguments);
    if (!process_.waitForStarted(30'000))
        throw std::runtime_error("cannot start " + Program().toStdString());

    static const QRegularExpression portLine(
        QStringLiteral(R"(listening on http://127\.0\.0\.1:(\d+)/bin)"));
    const QDeadlineTimer deadline(30'000);
    while (port_ == 0) {
        // Matches against everything read so far, so a port line split across two reads is still
        // found.
        const QRegularExpressionMatch match = portLine.match(QString::fromUtf8(output_));
        if (match.hasMatch()) {
            port_ = match.captured(1).toInt();
            break;
        }
        // Reads stderr before the kill, and adds any stdout left unread, so the exception shows
        // everything the server printed.
        if (process_.state() == QProcess::NotRunning || deadline.hasExpired()) {
            const QByteArray errors = process_.readAllStandardError();
            process_.kill();
            process_.waitForFinished();
            throw std::runtime_error(Describe(QStringLiteral("mvServer did not come up"),
                                              output_ + process_.readAllStandardOutput(), errors));
        }
        // Waits at most 100 ms for output, so a dead process or the 30 s deadline is noticed soon
        // after.
        process_.waitForReadyRead(100);
        output_ += process_.readAllStandardOutput();
    }
    // The token file name carries the port; for example, port 41234 gives the file ending in
    // -41234.token.
    token_ =
        readFile(QDir(runtimeFolder_).filePath(QStringLiteral("mvServer-%1.token").arg(port_)));
    // Set only after the server is up, so a constructor that throws leaves the test's environment
    // unchanged.
    clientRuntime_ =
        std::make_unique<ScopedEnv>("YB_RUNTIME_DIR", QFile::encodeName(runtimeFolder_));
}

ServerProcess::~ServerProcess() {
    // Stops the server before the runtime variable is restored, while the server may still use
    // that folder.
    Stop();
    clientRuntime_.reset();
}

QString ServerProcess::Url() const {
    return QStringLiteral("http://127.0.0.1:%1/bin").arg(port_);
}

QString ServerProcess::LogFile() const {
    return QDir(dataFolder_).filePath(QStringLiteral("logs/mvServer.log"));
}

QString ServerProcess::Output() {
    // Appends to output_ instead of replacing it, so the lines the constructor read stay in the
    // result.
    output_ += process_.readAllStandardOutput();
    return QString::fromUtf8(output_);
}

qint64 ServerProcess::ProcessId() const {
    return process_.processId();
}

int ServerProcess::Stop() {
    // An ended process answers its recorded exit status, so calling Stop again (as the destructor
    // does) is harmless.
    if (process_.state() == QProcess::NotRunning) {
        return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
    }
    process_.terminate();
    // After SIGTERM the server gets 10 s to exit before it is killed.
    if (!process_.waitForFinished(10'000)) {
        process_.kill();
        process_.waitForFinished();
    }
    output_ += process_.readAllStandardOutput();
    return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
}

QJsonObject ServerProcess::Control(const QString& command, const QJsonObject& args) {
    httplib::Client client("127.0.0.1", port_);
    client.set_read_timeout(30, 0);
    client.set_default_headers({{"X-Yb-Token", token_.toStdString()}});
    const QByteArray body = QJsonDocument(args).toJson(QJsonDocument::Compact);
    const auto result = client.Post(("/test/" + command).toStdString(), body.constData(),
                                    static_cast<size_t>(body.size()), "application/json");
    // No answer at all (refused connection or 30 s timeout) throws; a body that is not JSON gives
    // an empty object.
    if (!result) throw std::runtime_error("test control " + command.toStdString() + ": no answer");
    const QJsonObject answer =
        QJsonDocument::fromJson(QByteArray::fromStdString(result->body)).object();
    if (result->status != 200) {
        throw std::runtime_error("test control " + command.toStdString() + " refused: " +
                                 answer.value(QStringLiteral("error")).toString().toStdString());
    }
    return answer;
}

int ServerProcess::CallCount(const QString& method) {
    // A method with no recorded calls is missing from "counts", and toInt() turns that into 0.
    return Control(QStringLiteral("calls"))
        .value(QStringLiteral("counts"))
        .toObject()
        .value(method)
        .toInt();
}

int ServerProcess::Status(const QString& method, const QString& path, const QByteArray& body,
                          const std::optional<QByteArray>& token) {
    httplib::Client client("127.0.0.1", port_);
    client.set_read_timeout(30, 0);
    // An explicit empty token sends no header at all, unlike the default, which sends the server's
    // token.
    const QByteArray given = token.value_or(token_);
    if (!given.isEmpty()) client.set_default_headers({{"X-Yb-Token", given.toStdString()}});
    // Only "GET" selects a GET; any other method is sent as a POST with the body.
    httplib::Result result = method == u"GET" ? client.Get(path.toStdString())
                                              : client.Post(path.toStdString(), body.constData(),
                                                            static_cast<size_t>(body.size()),
                                                            "application/octet-stream");
    return result ? result->status : -1;
}

int ServerProcess::StreamedPostStatus(const QString& path, qint64 size) {
    httplib::Client client("127.0.0.1", port_);
    client.set_read_timeout(30, 0);
    client.set_write_timeout(30, 0);
    client.set_default_headers({{"X-Yb-Token", token_.toStdString()}});
    const std::string piece(64 * 1024, 'x');
    httplib::Result result = client.Post(
        path.toStdString(), static_cast<size_t>(size),
        [&piece](size_t, size_t length, httplib::DataSink& sink) {
            // httplib calls the provider for the bytes still to send, and each call writes at most
            // one 64 KiB piece; for example, a size of 100000 goes out as 65536 and then 34464
            // bytes.
            return sink.write(piece.data(), std::min(length, piece.size()));
        },
        "application/octet-stream");
    return result ? result->status : -1;
}

}  // namespace yb::test
