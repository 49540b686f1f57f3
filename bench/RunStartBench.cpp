// The main job's start as a user waits for it: from starting tools/run.sh with everything
// built (the build runs first, untimed) to the messenger's sign-in window painted. Each run
// goes through the whole script (the build check, the server on its demo data, the host
// loading the plug-in) offscreen, on one demo data folder seeded by a first run that is not
// counted. Prints the median of each stage, and the goal (at most 600 ms) with MET or MISSED.
//
// The server listens on the port of build/bin/mvServer.ini (8081 by default): no other
// server may be running there.

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr double kGoalMs = 600;
constexpr int kRuns = 7;
constexpr int kDeadlineMs = 60'000;

// The lines that mark the stages, in the order they come, and the stage each ends.
struct TStage {
    const char* Marker;
    const char* Name;
};
constexpr TStage kStages[] = {
    {"mvServer demo account:", "server started (build check done, demo data open)"},
    {"mvServer listening on", "server listening"},
    {"YBInit done", "host started, plug-in loaded and initialised"},
    {"painted: TfrmSmsLogin", "sign-in window painted"},
};

// One run of tools/run.sh: the milliseconds from its start to each stage's line.
std::vector<double> RunOnce(const QString& script, const QProcessEnvironment& env) {
    QProcess run;
    run.setProcessEnvironment(env);
    run.setProcessChannelMode(QProcess::MergedChannels);
    QElapsedTimer clock;
    clock.start();
    // In a process group of its own, which is stopped as a whole once the window is painted.
    run.setChildProcessModifier([] { ::setsid(); });
    run.start(QStringLiteral("bash"), {script, QStringLiteral("--say-painted")});
    if (!run.waitForStarted(kDeadlineMs)) throw std::runtime_error("bash did not start");
    const auto group = -static_cast<pid_t>(run.processId());
    std::vector<double> stages;
    QByteArray output;
    QByteArray pending;
    while (stages.size() < std::size(kStages)) {
        if (clock.elapsed() > kDeadlineMs || run.state() == QProcess::NotRunning) {
            ::kill(group, SIGKILL);
            run.waitForFinished();
            throw std::runtime_error("run.sh did not reach \"" +
                                     std::string(kStages[stages.size()].Marker) +
                                     "\"; its output:\n" + (output + run.readAll()).toStdString());
        }
        run.waitForReadyRead(100);
        pending += run.readAll();
        qsizetype end = 0;
        while ((end = pending.indexOf('\n')) >= 0 && stages.size() < std::size(kStages)) {
            const QByteArray line = pending.left(end);
            pending.remove(0, end + 1);
            output += line + '\n';
            if (line.startsWith(kStages[stages.size()].Marker))
                stages.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
        }
    }
    ::kill(group, SIGTERM);
    if (!run.waitForFinished(kDeadlineMs)) {
        run.kill();
        run.waitForFinished();
        throw std::runtime_error("run.sh did not end when stopped");
    }
    return stages;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QString script = QStringLiteral(YB_SOURCE_DIR "/tools/run.sh");
    QTemporaryDir folder;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("YB_BUILD_DIR"), QStringLiteral(YB_BUILD_DIR));
    env.insert(QStringLiteral("YB_DEMO_DATA"), folder.filePath(QStringLiteral("data")));
    // The server and the plug-in meet through their own runtime and settings folders.
    env.insert(QStringLiteral("YB_RUNTIME_DIR"), folder.filePath(QStringLiteral("runtime")));
    env.insert(QStringLiteral("YB_REGISTRY_DIR"), folder.filePath(QStringLiteral("registry")));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QDir().mkpath(folder.filePath(QStringLiteral("runtime")));
    QDir().mkpath(folder.filePath(QStringLiteral("registry")));
    try {
        // Nothing may be left to build when the runs are timed.
        QProcess build;
        build.setProcessEnvironment(env);
        build.setProcessChannelMode(QProcess::ForwardedChannels);
        build.start(QStringLiteral("bash"), {QStringLiteral(YB_SOURCE_DIR "/tools/build.sh")});
        if (!build.waitForFinished(-1) || build.exitCode() != 0)
            throw std::runtime_error("tools/build.sh failed");
        RunOnce(script, env);  // seeds the demo data
        std::map<int, std::vector<double>> times;
        for (int run = 0; run < kRuns; ++run) {
            const std::vector<double> stages = RunOnce(script, env);
            for (std::size_t i = 0; i < stages.size(); ++i)
                times[static_cast<int>(i)].push_back(stages[i]);
        }
        std::printf("tools/run.sh to each stage (median of %d runs, ms from the start):\n", kRuns);
        for (std::size_t i = 0; i < std::size(kStages); ++i)
            std::printf("  %8.1f  %s\n", Median(times[static_cast<int>(i)]), kStages[i].Name);
        const double painted = Median(times[static_cast<int>(std::size(kStages)) - 1]);
        std::printf("run.sh start to the sign-in window painted: %.1f ms (goal <= %.0f ms) %s\n",
                    painted, kGoalMs, painted <= kGoalMs ? "MET" : "MISSED");
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
