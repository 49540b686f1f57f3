// Several callers at once against the real mvServer on loopback: 1, 8 and 32 threads, each
// with its own relay client, each making the same number of ybOpenSql calls of 100 rows.
// Prints calls per second, the median and 99th percentile of the call time and the errors
// per caller count, and the ratio of 8 callers' calls per second to one caller's (goal: at
// least 3).
//
// YB_MVSERVER names another mvServer program to measure (e.g. an older build).

#include "ServerBenchSupport.h"
#include "bench/BenchTiming.h"
#include "client/service/uSmsCom.h"
#include "support/ServerProcess.h"

#include <QCoreApplication>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <thread>
#include <vector>

namespace {

using namespace yb;
using Clock = std::chrono::steady_clock;

constexpr int kCallsPerCaller = 200;

struct TLoad {
    double CallsPerSecond = 0;
    double MedianMs = 0;
    double P99Ms = 0;
    int Errors = 0;
    double ServerCpuMs = 0;  // per call
    double ClientCpuMs = 0;  // per call, the callers' threads
    double Cores = 0;        // CPU time of both over the run's time
};

TLoad Run(const test::ServerProcess& server, int callers) {
    const QString sql = QStringLiteral("SELECT * FROM sms_Contactor WHERE Id <= 100");
    std::vector<std::vector<double>> times(static_cast<std::size_t>(callers));
    std::atomic<int> errors{0};
    std::atomic<int> ready{0};
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int c = 0; c < callers; ++c) {
        threads.emplace_back([&, c] {
            TcrROClient client;
            client.GetService(server.Host(), server.Port());
            const std::shared_ptr<IybRService> relay = client.GetRelayService();
            relay->ybOpenSql(sql);  // connected and warm before the clock starts
            ++ready;
            while (!go)
                std::this_thread::yield();
            for (int i = 0; i < kCallsPerCaller; ++i) {
                const auto start = Clock::now();
                try {
                    if (relay->ybOpenSql(sql).toByteArray().isEmpty()) ++errors;
                } catch (const Exception&) {
                    ++errors;
                }
                times[static_cast<std::size_t>(c)].push_back(
                    std::chrono::duration<double, std::milli>(Clock::now() - start).count());
            }
        });
    }
    while (ready < callers)
        std::this_thread::yield();
    const bench::TProcessUse serverBefore = bench::ProcessUse(server.ProcessId());
    const bench::TProcessUse clientBefore = bench::ProcessUse(getpid());
    const auto start = Clock::now();
    go = true;
    for (std::thread& thread : threads)
        thread.join();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const double serverMs = bench::ProcessUse(server.ProcessId()).CpuMs - serverBefore.CpuMs;
    const double clientMs = bench::ProcessUse(getpid()).CpuMs - clientBefore.CpuMs;
    std::vector<double> all;
    for (const auto& caller : times)
        all.insert(all.end(), caller.begin(), caller.end());
    std::sort(all.begin(), all.end());
    TLoad load;
    load.CallsPerSecond = static_cast<double>(all.size()) / seconds;
    load.MedianMs = all[all.size() / 2];
    load.P99Ms = all[std::min(all.size() - 1, all.size() * 99 / 100)];
    load.Errors = errors;
    load.ServerCpuMs = serverMs / static_cast<double>(all.size());
    load.ClientCpuMs = clientMs / static_cast<double>(all.size());
    load.Cores = (serverMs + clientMs) / 1000.0 / seconds;
    return load;
}

// The time of one call after the connection sat idle for `gap`, median of a few: within
// the listener's keep-alive time the call reuses the connection, past it a new one is made.
double CallAfterIdle(const test::ServerProcess& server, std::chrono::milliseconds gap) {
    const QString sql = QStringLiteral("SELECT * FROM sms_Contactor WHERE Id <= 100");
    TcrROClient client;
    client.GetService(server.Host(), server.Port());
    const std::shared_ptr<IybRService> relay = client.GetRelayService();
    relay->ybOpenSql(sql);
    std::vector<double> times;
    for (int i = 0; i < 3; ++i) {
        std::this_thread::sleep_for(gap);
        const auto start = Clock::now();
        relay->ybOpenSql(sql);
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    bench::StartBenchmark(argc, argv);
    QCoreApplication app(argc, argv);
    bench::TSeededServer seeded(100);
    test::ServerProcess& server = seeded.Server();

    std::printf("mvServer: %s\n", qPrintable(test::ServerProcess::Program()));
    std::map<int, TLoad> loads;
    for (const int callers : {1, 8, 32}) {
        const TLoad load = Run(server, callers);
        loads[callers] = load;
        std::printf(
            "%2d callers x %d calls: %.0f calls/s, median %.2f ms, p99 %.2f ms, %d errors; "
            "CPU per call: mvServer %.3f ms, callers %.3f ms; %.1f cores busy\n",
            callers, kCallsPerCaller, load.CallsPerSecond, load.MedianMs, load.P99Ms, load.Errors,
            load.ServerCpuMs, load.ClientCpuMs, load.Cores);
    }
    bench::PrintRatioGoal("calls per second, 8 callers / 1 caller",
                          loads[8].CallsPerSecond / loads[1].CallsPerSecond, 3.0,
                          bench::TGoal::AtLeast);
    std::printf(
        "one call after an idle gap: 0.3 s %.2f ms, 2.5 s (past the keep-alive) %.2f ms; "
        "warm median %.2f ms\n",
        CallAfterIdle(server, std::chrono::milliseconds(300)),
        CallAfterIdle(server, std::chrono::milliseconds(2500)), loads[1].MedianMs);
    return 0;
}
