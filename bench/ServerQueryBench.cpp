// ybOpenSql against the real mvServer on loopback, answer loaded into a client dataset
// (SetData), against the SQLite library running the same query on the same sms.db in this
// process: 1,000 and 10,000 rows of a seeded sms_Contactor, every cell read on both sides
// into the same value types. Prints per size the best warm run and the first run in a fresh
// process (client and server, after one call that reads no table, as a sign-in would), their
// ratios (relay / SQLite) and the goals: at most 2 warm, at most 3 cold.
//
// YB_MVSERVER names another mvServer program to measure (e.g. an older build).

#include "ServerBenchSupport.h"
#include "bench/BenchTiming.h"
#include "bench/CellReading.h"
#include "client/service/uSmsCom.h"
#include "platform/data/DBClient.h"
#include "platform/remoting/BinMessage.h"
#include "server/sql/SqliteConnection.h"
#include "support/ServerProcess.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include <unistd.h>

namespace {

using namespace yb;
using Clock = std::chrono::steady_clock;

constexpr int kRows = 10'000;

template <typename Run>
double MedianMs(int runs, Run&& run) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const auto start = Clock::now();
        run();
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// The query in this process, every column of every row read into its value type.
long long ReadWithSqlite(sqlite3* db, const QString& sql) {
    const SqliteStatement statement = PrepareSqlite(db, sql);
    long long sum = 0;
    while (StepSqlite(statement.get()))
        sum += bench::ReadEveryColumn(statement.get());
    return sum;
}

}  // namespace

int main(int argc, char** argv) {
    bench::StartBenchmark(argc, argv);
    QCoreApplication app(argc, argv);
    bench::TSeededServer seeded(kRows);
    const QString& data = seeded.DataFolder();
    test::ServerProcess& server = seeded.Server();
    TcrROClient client;
    client.GetService(server.Host(), server.Port());
    const std::shared_ptr<IybRService> relay = client.GetRelayService();
    const SqliteConnection db =
        OpenSqlite(QDir(data).filePath(QStringLiteral("sms.db")), SqliteOpenMode::ReadOnly);
    // A user's first query follows the sign-in's calls: the connection to the server stands.
    // One call that reads no table stands in for them, on both sides.
    relay->ybOpenSql(QStringLiteral("SELECT 1"));
    ReadWithSqlite(db.get(), QStringLiteral("SELECT 1"));

    if (!bench::IsColdRun())
        std::printf("mvServer: %s\n", qPrintable(test::ServerProcess::Program()));
    for (const int rows : {1'000, 10'000}) {
        const QString sql = QStringLiteral("SELECT * FROM sms_Contactor WHERE Id <= %1").arg(rows);
        const int runs = rows > 1'000 ? 41 : 201;
        long long sink = 0;
        int loaded = 0;
        const QByteArray relayName = "relay-" + QByteArray::number(rows);
        const QByteArray sqliteName = "sqlite-" + QByteArray::number(rows);
        const bench::TProcessUse before = bench::ProcessUse(server.ProcessId());
        const bench::TColdWarm relayMs = bench::ColdAndWarm(
            relayName.constData(),
            [&] {
                TClientDataSet ds;
                ds.SetData(relay->ybOpenSql(sql));
                loaded = ds.RecordCount();
                sink += bench::ReadEveryCell(ds);
            },
            runs);
        const bench::TProcessUse after = bench::ProcessUse(server.ProcessId());
        const bench::TColdWarm sqliteMs = bench::ColdAndWarm(
            sqliteName.constData(), [&] { sink += ReadWithSqlite(db.get(), sql); }, runs);
        if (bench::IsColdRun()) continue;
        std::printf("%d rows, ybOpenSql + SetData + every cell read vs SQLite%s:\n", rows,
                    loaded == rows && sink != 0 ? "" : "  [wrong row count]");
        bench::PrintColdWarmGoal("  relay / SQLite", relayMs, sqliteMs, 2.0);
        // The share of the answer's compression: the same answer deflated and inflated here.
        TBinMessage answer;
        answer.SetUseCompression(true);
        answer.InitializeAnswer();
        answer.Write("Result", TROType::Variant, relay->ybOpenSql(sql));
        QByteArray compressed;
        const double deflateMs = MedianMs(runs, [&] { compressed = answer.Finalize(); });
        const double inflateMs = MedianMs(runs, [&] { answer.Load(compressed); });
        answer.SetUseCompression(false);
        std::printf(
            "%6d rows: answer %lld bytes, compressed %lld; deflate %.3f ms, inflate %.3f "
            "ms\n",
            rows, static_cast<long long>(answer.Finalize().size()),
            static_cast<long long>(compressed.size()), deflateMs, inflateMs);
        std::printf("%6d rows: mvServer per call %.2f ms CPU, %lld minor page faults\n", rows,
                    (after.CpuMs - before.CpuMs) / runs,
                    (after.MinorFaults - before.MinorFaults) / runs);
    }
    return 0;
}
