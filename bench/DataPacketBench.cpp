// Data packets of 100,000 rows and 10 columns: encoding and decoding (plain and compressed),
// loading into a client dataset, and, for scale, reading the same rows from an in-memory
// SQLite table. After the benchmarks the program times decoding, loading and reading every
// cell against stepping the SQLite rows and reading every column into the same value types,
// warm and cold, and prints both figures, their ratio and the goal.

#include "platform/data/DBClient.h"

#include "bench/BenchTiming.h"
#include "bench/CellReading.h"
#include "bench/SmsTable.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

using namespace yb;
using yb::bench::bestMilliseconds;
using yb::bench::kRows;
using yb::bench::makeTable;

// Built on first use and shared by every benchmark and by the comparison.
const TDataPacketTable& table() {
    static const TDataPacketTable t = makeTable();
    return t;
}

// Both encodings are made on the first call, so encoding cost stays out of the decode and load
// timings.
const QByteArray& packet(TPacketCompression compression) {
    static const QByteArray plain = EncodeDataPacket(table(), TPacketCompression::None);
    static const QByteArray zlib = EncodeDataPacket(table(), TPacketCompression::Zlib);
    return compression == TPacketCompression::Zlib ? zlib : plain;
}

// Argument 0 selects the plain packet and 1 the zlib one; Encode, Decode and DecodeAndLoad are
// each registered with both.
TPacketCompression compressionOf(const benchmark::State& state) {
    return state.range(0) != 0 ? TPacketCompression::Zlib : TPacketCompression::None;
}

void BM_Encode(benchmark::State& state) {
    const TDataPacketTable& t = table();
    for (auto _ : state) {
        QByteArray bytes = EncodeDataPacket(t, compressionOf(state));
        benchmark::DoNotOptimize(bytes.data());
    }
    // Reports the encoded size for this compression as the bytes counter.
    state.counters["bytes"] = static_cast<double>(packet(compressionOf(state)).size());
}
BENCHMARK(BM_Encode)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_Decode(benchmark::State& state) {
    const QByteArray& bytes = packet(compressionOf(state));
    for (auto _ : state) {
        TDataPacketTable decoded = DecodeDataPacket(bytes);
        benchmark::DoNotOptimize(decoded.Cells.data());
    }
}
BENCHMARK(BM_Decode)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_DecodeAndLoad(benchmark::State& state) {
    // The packet is wrapped in a QVariant once, outside the loop, so each iteration times only
    // SetData's decode and load.
    const QVariant data(packet(compressionOf(state)));
    for (auto _ : state) {
        TClientDataSet ds;
        ds.SetData(data);
        benchmark::DoNotOptimize(ds.RecordCount());
    }
}
BENCHMARK(BM_DecodeAndLoad)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_LoadAndWalk(benchmark::State& state) {
    // Plain packet only; each iteration loads it and then reads every cell.
    const QVariant data(packet(TPacketCompression::None));
    for (auto _ : state) {
        TClientDataSet ds;
        ds.SetData(data);
        benchmark::DoNotOptimize(bench::ReadEveryCell(ds));
    }
}
BENCHMARK(BM_LoadAndWalk)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------------------------------
// SQLite, the same rows in an in-memory table

class SqliteTable {
public:
    SqliteTable() {
        // Opens an empty in-memory database and copies the shared table into it, binding each cell
        // by its value's type, so SQLite holds the same values the packet carries.
        if (sqlite3_open(":memory:", &db_) != SQLITE_OK) throw std::runtime_error("sqlite open");
        exec(
            "create table t (Id integer, Mobile text, Name text, Content text, SendTime real,"
            " State integer, Fee real, Sent integer, OperatorId integer, Remark text)");
        // All inserts share one transaction and one prepared statement, which is reset after each
        // step so the next row can bind all ten parameters again.
        exec("begin");
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(db_, "insert into t values (?,?,?,?,?,?,?,?,?,?)", -1, &insert, nullptr);
        const TDataPacketTable& t = table();
        for (qsizetype r = 0; r < t.RowCount; ++r) {
            for (int c = 0; c < 10; ++c) {
                const QVariant& v = t.Cell(r, c);
                // Invalid values become NULL. Strings are bound as UTF-8 with SQLITE_TRANSIENT, so
                // SQLite copies the bytes before utf8 goes out of scope. Doubles stay real.
                if (!v.isValid()) {
                    sqlite3_bind_null(insert, c + 1);
                } else if (v.typeId() == QMetaType::QString) {
                    const QByteArray utf8 = v.toString().toUtf8();
                    sqlite3_bind_text(insert, c + 1, utf8.constData(), int(utf8.size()),
                                      SQLITE_TRANSIENT);
                } else if (v.typeId() == QMetaType::Double) {
                    sqlite3_bind_double(insert, c + 1, v.toDouble());
                } else if (v.canConvert<TDateTime>() && v.typeId() >= QMetaType::User) {
                    sqlite3_bind_double(insert, c + 1, v.value<TDateTime>().Value);
                } else {
                    sqlite3_bind_int64(insert, c + 1, v.toLongLong());
                }
            }
            sqlite3_step(insert);
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        exec("commit");
    }
    ~SqliteTable() { sqlite3_close(db_); }
    // Copying is deleted because the destructor closes the database handle.
    SqliteTable(const SqliteTable&) = delete;
    SqliteTable& operator=(const SqliteTable&) = delete;

    // Steps through every row and reads every column into its value type.
    qint64 readAll() const {
        sqlite3_stmt* select = nullptr;
        sqlite3_prepare_v2(db_, "select * from t", -1, &select, nullptr);
        // Summing what ReadEveryColumn returns for each row keeps the reads observable.
        qint64 sum = 0;
        while (sqlite3_step(select) == SQLITE_ROW)
            sum += bench::ReadEveryColumn(select);
        sqlite3_finalize(select);
        return sum;
    }

private:
    void exec(const char* sql) { sqlite3_exec(db_, sql, nullptr, nullptr, nullptr); }
    sqlite3* db_ = nullptr;
};

// Built on first use, so its inserts happen outside any timed loop.
const SqliteTable& sqliteTable() {
    static const SqliteTable t;
    return t;
}

void BM_SqliteRead(benchmark::State& state) {
    const SqliteTable& t = sqliteTable();
    for (auto _ : state)
        benchmark::DoNotOptimize(t.readAll());
}
BENCHMARK(BM_SqliteRead)->Unit(benchmark::kMillisecond);

void printComparison() {
    const QVariant data(packet(TPacketCompression::None));
    const SqliteTable& t = sqliteTable();
    // Times the packet path and the SQLite path, seven runs each, cold and warm.
    const bench::TColdWarm load = bench::ColdAndWarm(
        "packet",
        [&] {
            TClientDataSet ds;
            ds.SetData(data);
            benchmark::DoNotOptimize(bench::ReadEveryCell(ds));
        },
        7);
    const bench::TColdWarm sqlite = bench::ColdAndWarm(
        "sqlite", [&] { benchmark::DoNotOptimize(t.readAll()); }, 7);
    // A cold run only measures; nothing is printed here.
    if (bench::IsColdRun()) return;
    std::printf(
        "\n%d rows x 10 columns, packet decode + dataset load + every cell read vs SQLite "
        "step + every column read:\n",
        kRows);
    bench::PrintColdWarmGoal("packet / SQLite", load, sqlite, 1.0);
}

}  // namespace

int main(int argc, char** argv) {
    bench::StartBenchmark(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    // In a cold run the registered benchmarks are skipped and only the comparison runs.
    if (!bench::IsColdRun()) benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The comparison runs after the benchmarks and reuses the static table, packets and SQLite
    // table they already built.
    printComparison();
    return 0;
}
