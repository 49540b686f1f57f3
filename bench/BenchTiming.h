#pragma once

// Timing for the comparisons a benchmark program prints after its benchmarks.
//
// Every comparison is timed twice: warm, the best of a few runs in this process, and cold,
// the first run in a fresh process, whose heap has not grown yet. For the cold figure the
// program starts itself again with "--cold=<measurement>" (see TakeColdArgument): that run
// times only the named measurement, once, prints "cold-ms <milliseconds>" and skips the
// measurements after it.
//
// Beside the wall-clock time each timing keeps the CPU time of this process (all threads):
// on a machine busy with other work the wall-clock figures also hold the time spent waiting
// for a core; the CPU ratio shows the work alone (it leaves out other processes, such as a
// server).

#include "platform/win/HeapSettings.h"

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <limits>
#include <utility>

namespace yb::bench {

// The best wall-clock time of `repeats` runs, in milliseconds.
template <typename F>
double bestMilliseconds(F&& run, int repeats) {
    double best = 1e300;
    for (int i = 0; i < repeats; ++i) {
        const auto start = std::chrono::steady_clock::now();
        run();
        const std::chrono::duration<double, std::milli> took =
            std::chrono::steady_clock::now() - start;
        best = std::min(best, took.count());
    }
    return best;
}

// The CPU time of this process so far, ms.
inline double processCpuMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// One run's wall-clock and CPU time, ms.
struct TRunTime {
    double Wall = 0;
    double Cpu = 0;
};
template <typename F>
TRunTime timeRun(F&& run) {
    const double cpuStart = processCpuMilliseconds();
    const auto start = std::chrono::steady_clock::now();
    run();
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    return {took.count(), processCpuMilliseconds() - cpuStart};
}

struct TColdState {
    QByteArray Target;  // the measurement a cold run times; empty in the normal run
    bool Done = false;  // the cold run has timed its measurement
};
inline TColdState& coldState() {
    static TColdState state;
    return state;
}

// Takes "--cold=<measurement>" out of the arguments; call first in main.
inline void TakeColdArgument(int& argc, char** argv);

// What every benchmark program does first: the heap settings of the plug-in's and the
// server's start-up, then the cold run's argument.
inline void StartBenchmark(int& argc, char** argv) {
    KeepFreedHeap();
    TakeColdArgument(argc, argv);
}

inline void TakeColdArgument(int& argc, char** argv) {
    constexpr const char* kPrefix = "--cold=";
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], kPrefix, std::strlen(kPrefix)) == 0)
            coldState().Target = QByteArray(argv[i] + std::strlen(kPrefix));
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
}

// Whether this process was started to time one measurement cold (it then skips the
// program's own benchmarks and prints nothing else of use).
inline bool IsColdRun() {
    return !coldState().Target.isEmpty();
}

// Whether the measurements after the cold one may be skipped.
inline bool ColdRunDone() {
    return coldState().Done;
}

// The first run of `name` in a fresh process of this program; NaN when it failed.
inline TRunTime coldRunOf(const char* name) {
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QStringLiteral("/proc/self/exe"),
                {QStringLiteral("--cold=%1").arg(QString::fromUtf8(name))});
    constexpr int kDeadlineMs = 15 * 60 * 1000;
    if (!child.waitForFinished(kDeadlineMs) || child.exitCode() != 0) {
        std::fprintf(stderr, "cold run of %s failed or took over 15 minutes\n", name);
        child.kill();
        child.waitForFinished(kDeadlineMs);
        return {kNaN, kNaN};
    }
    for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
        if (!line.startsWith("cold-ms ")) continue;
        const QList<QByteArray> values = line.mid(8).split(' ');
        if (values.size() == 2) return {values[0].toDouble(), values[1].toDouble()};
    }
    std::fprintf(stderr, "cold run of %s printed no time\n", name);
    return {kNaN, kNaN};
}

struct TColdWarm {
    TRunTime Cold;  // the first run in a fresh process
    TRunTime Warm;  // the best of the warm runs (wall-clock and CPU each)
};

// Times `run` cold and warm. In a cold run of another measurement it doesn't run at all;
// `prepare`, run before every timed run and not timed, resets what a run changes.
template <typename Prepare, typename F>
TColdWarm ColdAndWarm(const char* name, Prepare&& prepare, F&& run, int repeats) {
    TColdState& state = coldState();
    if (!state.Target.isEmpty()) {
        if (state.Done || state.Target != name) return {};
        prepare();
        const TRunTime once = timeRun(run);
        std::printf("cold-ms %.6f %.6f\n", once.Wall, once.Cpu);
        std::fflush(stdout);
        state.Done = true;
        return {once, once};
    }
    TColdWarm times;
    times.Cold = coldRunOf(name);
    times.Warm = {1e300, 1e300};
    for (int i = 0; i < repeats; ++i) {
        prepare();
        const TRunTime once = timeRun(run);
        times.Warm.Wall = std::min(times.Warm.Wall, once.Wall);
        times.Warm.Cpu = std::min(times.Warm.Cpu, once.Cpu);
    }
    return times;
}

template <typename F>
TColdWarm ColdAndWarm(const char* name, F&& run, int repeats) {
    return ColdAndWarm(
        name, [] {}, std::forward<F>(run), repeats);
}

enum class TGoal { AtMost, AtLeast };

inline const char* Verdict(double ratio, double goal, TGoal kind = TGoal::AtMost) {
    if (std::isnan(ratio)) return "MISSED (not measured)";
    return (kind == TGoal::AtMost ? ratio <= goal : ratio >= goal) ? "MET" : "MISSED";
}

// One line of a comparison with a goal: both times, the ratio, the goal and the verdict.
inline void PrintGoal(const char* what, double ours, double baseline, double goal,
                      TGoal kind = TGoal::AtMost) {
    if (IsColdRun()) return;
    const double ratio = ours / baseline;
    std::printf("  %-44s %10.3f ms vs %10.3f ms  ratio %6.2f  goal %s %.2f  %s\n", what, ours,
                baseline, ratio, kind == TGoal::AtMost ? "<=" : ">=", goal,
                Verdict(ratio, goal, kind));
}

// A ratio with a goal whose two sides are not times (counts, rates).
inline void PrintRatioGoal(const char* what, double ratio, double goal,
                           TGoal kind = TGoal::AtMost) {
    if (IsColdRun()) return;
    std::printf("  %-44s %38s ratio %6.2f  goal %s %.2f  %s\n", what, "", ratio,
                kind == TGoal::AtMost ? "<=" : ">=", goal, Verdict(ratio, goal, kind));
}

// A measured value with a goal (milliseconds, bytes).
inline void PrintValueGoal(const char* what, double value, const char* unit, double goal,
                           TGoal kind = TGoal::AtMost) {
    if (IsColdRun()) return;
    std::printf("  %-44s %10.1f %-3s %29s goal %s %.1f %s  %s\n", what, value, unit, "",
                kind == TGoal::AtMost ? "<=" : ">=", goal, unit, Verdict(value / goal, 1.0, kind));
}

// One timed line with its CPU ratio beside the goal's verdict.
inline void printTimedGoal(const char* what, TRunTime ours, TRunTime baseline, double goal) {
    const double ratio = ours.Wall / baseline.Wall;
    std::printf(
        "  %-38s %10.3f ms vs %10.3f ms  ratio %6.2f  goal <= %.2f  %-7s (CPU ratio %.2f)\n", what,
        ours.Wall, baseline.Wall, ratio, goal, Verdict(ratio, goal), ours.Cpu / baseline.Cpu);
}

// Warm and cold lines of one comparison; the cold goal is 1.5 times the warm one.
inline void PrintColdWarmGoal(const char* what, const TColdWarm& ours, const TColdWarm& baseline,
                              double warmGoal) {
    if (IsColdRun()) return;
    std::printf("%s\n", what);
    printTimedGoal("warm (best run)", ours.Warm, baseline.Warm, warmGoal);
    printTimedGoal("cold (first run in a fresh process)", ours.Cold, baseline.Cold, warmGoal * 1.5);
}

}  // namespace yb::bench
