// Process start to the first answered call: mvServer --demo on a fresh data folder (the first
// relay call, ybBindingMobil) against a bare cpp-httplib server started the same way (a POST
// of the same request). Prints the medians and their ratio; the goal is at most 3.
//
// YB_MVSERVER names another mvServer program to measure (e.g. an older build).

#include "bench/BenchTiming.h"
#include "client/service/uSmsCom.h"
#include "platform/remoting/HttpChannel.h"
#include "support/ServerProcess.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <stdexcept>
#include <vector>

namespace {

using namespace yb;
using Clock = std::chrono::steady_clock;

// Starts `program`, reads its port line, makes the first call; answers the milliseconds from
// the start to the answer. The program is stopped afterwards.
double StartToFirstAnswerMs(const QString& program, const QStringList& arguments,
                            const QProcessEnvironment& env, const std::function<void(int)>& call) {
    static const QRegularExpression portLine(
        QStringLiteral(R"(listening on http://127\.0\.0\.1:(\d+)/bin)"));
    QProcess process;
    process.setProcessEnvironment(env);
    const auto start = Clock::now();
    process.start(program, arguments);
    if (!process.waitForStarted(30'000)) throw std::runtime_error("cannot start the server");
    QByteArray output;
    int port = 0;
    while (port == 0) {
        if (!process.waitForReadyRead(30'000)) throw std::runtime_error("no port line");
        output += process.readAllStandardOutput();
        const QRegularExpressionMatch match = portLine.match(QString::fromUtf8(output));
        if (match.hasMatch()) port = match.captured(1).toInt();
    }
    call(port);
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    process.terminate();
    if (!process.waitForFinished(10'000)) {
        process.kill();
        process.waitForFinished();
    }
    return ms;
}

double Median(std::vector<double> times) {
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QString bare =
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("BareHttpServer"));
    // The request of the first relay call, for the bare POST.
    QByteArray request;
    {
        TBinMessage message;
        message.SetUseCompression(true);
        message.InitializeRequest(RelayLibraryName, RelayInterfaceName, "ybBindingMobil");
        request = message.Finalize();
    }
    constexpr int kRuns = 21;
    std::vector<double> server;
    std::vector<double> plain;
    for (int run = 0; run < kRuns; ++run) {
        test::TempDir folder;
        const QProcessEnvironment env =
            test::ServerProcess::Environment(folder.filePath(QStringLiteral("runtime")),
                                             folder.filePath(QStringLiteral("registry")));
        QDir().mkpath(folder.filePath(QStringLiteral("runtime")));
        // The relay channel finds the server's token in the runtime folder it shares with it.
        qputenv("YB_RUNTIME_DIR", QFile::encodeName(folder.filePath(QStringLiteral("runtime"))));
        server.push_back(StartToFirstAnswerMs(
            test::ServerProcess::Program(),
            {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--demo"),
             QStringLiteral("--data"), folder.filePath(QStringLiteral("data"))},
            env, [](int port) {
                TcrROClient client;
                client.GetService(QStringLiteral("127.0.0.1"), port);
                client.GetRelayService()->ybBindingMobil();
            }));
        plain.push_back(StartToFirstAnswerMs(bare, {}, env, [&request](int port) {
            THttpChannel channel;
            channel.SetTargetUrl(QStringLiteral("http://127.0.0.1:%1/bin").arg(port));
            channel.Dispatch(request);
        }));
    }
    const double serverMs = Median(server);
    const double bareMs = Median(plain);
    std::printf("mvServer: %s\n", qPrintable(test::ServerProcess::Program()));
    std::printf("start to first answer (median of %d runs), mvServer --demo vs bare cpp-httplib:\n",
                kRuns);
    bench::PrintGoal("mvServer / bare cpp-httplib", serverMs, bareMs, 3.0);
    return 0;
}
