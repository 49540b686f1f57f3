// The data controller over the shared 100,000-row, 10-column table in a client dataset, one
// controller field per column: loading, sorting and memory per record, each beside a bare
// baseline measured in the same run. Prints the figures and their ratios.

#include "lib/UIclassic/core/utlDbHelper.h"
#include "platform/data/DBClient.h"
#include "platform/win/GbkCodec.h"

#include "bench/BenchTiming.h"
#include "bench/SmsTable.h"

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using namespace yb;
using yb::bench::bestMilliseconds;
using yb::bench::kRows;

// Each timed figure is the best of kRepeats runs.
constexpr int kRepeats = 5;

// Bytes in use on the glibc heap; the difference before and after a load, divided by kRows, gives
// heap bytes per record.
std::size_t heapInUse() {
    return mallinfo2().uordblks;
}

template <typename F>
double milliseconds(F&& run) {
    const auto start = std::chrono::steady_clock::now();
    run();
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    return took.count();
}

// ds is declared before source, so it is built first and destroyed last, as the source's pointer
// to it requires.
struct Setup {
    TClientDataSet ds;
    TDataSource source{&ds};
};

// Gives the controller one field per dataset field, with the same name; no rows arrive until a
// data source is set.
std::unique_ptr<TtlCustomDbDataController> newController(const TDataSet& ds) {
    auto c = std::make_unique<TtlCustomDbDataController>();
    for (int i = 0; i < ds.FieldCount(); ++i)
        c->CreateField().SetFieldName(ds.Field(i).FieldName());
    return c;
}

// Collects the dataset record index of each controller row in display order, for comparison with
// the baseline's sorted index.
QList<int> rowsOf(TtlCustomDbDataController& c) {
    QList<int> rows;
    rows.reserve(c.RowCount());
    for (int r = 0; r < c.RowCount(); ++r)
        rows.append(c.GetRowRecordIndex(r));
    return rows;
}

// A text as the store orders it: missing first, then by GBK bytes.
struct TextKey {
    // Has false marks a missing value, which sorts before any text.
    bool Has = false;
    QByteArray Key;
};

// Missing values sort first: a missing and b present gives 0 - 1 = -1, and both missing gives 0.
// Otherwise bytes compare over the shorter length and a prefix sorts first, so "ab" comes before
// "abc".
int compareKeys(const TextKey& a, const TextKey& b) {
    if (!a.Has || !b.Has) return static_cast<int>(a.Has) - static_cast<int>(b.Has);
    const int c = std::memcmp(a.Key.constData(), b.Key.constData(),
                              static_cast<std::size_t>(std::min(a.Key.size(), b.Key.size())));
    if (c != 0) return c < 0 ? -1 : 1;
    return a.Key.size() < b.Key.size() ? -1 : (a.Key.size() > b.Key.size() ? 1 : 0);
}

void run() {
    Setup setup;
    setup.ds.LoadTable(yb::bench::makeTable());
    TClientDataSet& ds = setup.ds;
    const int columns = ds.FieldCount();

    // -- load
    double load = 1e300;
    for (int i = 0; i < kRepeats; ++i) {
        // A new controller each round, so every load starts empty; it is detached before the next
        // round.
        auto c = newController(ds);
        load = std::min(load, milliseconds([&] { c->SetDataSource(&setup.source); }));
        if (c->RowCount() != kRows) std::printf("load lost rows: %d\n", c->RowCount());
        c->SetDataSource(nullptr);
    }
    const double bare = bestMilliseconds(
        [&] {
            // The baseline reads every field Value of every record into per-column vectors
            // reserved up front; DoNotOptimize keeps the copies from being optimized away.
            std::vector<std::vector<QVariant>> values(static_cast<std::size_t>(columns));
            for (auto& column : values)
                column.reserve(kRows);
            ds.First();
            while (!ds.Eof()) {
                for (int f = 0; f < columns; ++f)
                    values[static_cast<std::size_t>(f)].push_back(ds.Field(f).Value());
                ds.Next();
            }
            benchmark::DoNotOptimize(values.data());
        },
        kRepeats);

    // -- memory per record
    const std::size_t beforeDataset = heapInUse();
    auto copy = std::make_unique<TClientDataSet>();
    copy->LoadTable(yb::bench::makeTable());
    const double datasetBytes =
        static_cast<double>(heapInUse() - beforeDataset) / static_cast<double>(kRows);
    copy.reset();

    // This controller's store and rows are measured, and it stays loaded for the sorting.
    auto c = newController(ds);
    const std::size_t beforeStore = heapInUse();
    c->SetDataSource(&setup.source);
    const double storeBytes =
        static_cast<double>(heapInUse() - beforeStore) / static_cast<double>(kRows);

    // -- sorting
    TtlDbField& name = c->Fields().Items(2);
    TtlDbField& state = c->Fields().Items(5);
    // Keys are read from the controller once, before any timing, so the baselines time only
    // std::stable_sort. A missing name gets Has false and a missing state gets hasState 0; both
    // sort first.
    std::vector<TextKey> names(kRows);
    std::vector<qint16> states(kRows);
    std::vector<char> hasState(kRows);
    for (int r = 0; r < kRows; ++r) {
        const QVariant n = c->GetValue(r, name);
        names[static_cast<std::size_t>(r)] = {!VarIsNull(n), GbkSortKey(VarToStr(n))};
        const QVariant s = c->GetValue(r, state);
        hasState[static_cast<std::size_t>(r)] = VarIsNull(s) ? 0 : 1;
        states[static_cast<std::size_t>(r)] = static_cast<qint16>(VarToInt(s));
    }
    // Swapping the arguments makes the order descending; stable_sort keeps equal names in record
    // order.
    const auto byNameDesc = [&](int a, int b) {
        return compareKeys(names[static_cast<std::size_t>(b)], names[static_cast<std::size_t>(a)]) <
               0;
    };
    // Missing states first, then states ascending, then names descending.
    const auto byStateThenNameDesc = [&](int a, int b) {
        const auto ia = static_cast<std::size_t>(a);
        const auto ib = static_cast<std::size_t>(b);
        if (hasState[ia] != hasState[ib]) return hasState[ia] < hasState[ib];
        if (states[ia] != states[ib]) return states[ia] < states[ib];
        return compareKeys(names[ib], names[ia]) < 0;
    };
    std::vector<int> index(kRows);
    // Resets index to record order before every round, so each sort starts from the same order,
    // and leaves the last result in index for the comparison.
    const auto baseline = [&](const auto& less) {
        double best = 1e300;
        for (int i = 0; i < kRepeats; ++i) {
            for (int r = 0; r < kRows; ++r)
                index[static_cast<std::size_t>(r)] = r;
            best = std::min(
                best, milliseconds([&] { std::stable_sort(index.begin(), index.end(), less); }));
        }
        return best;
    };
    // Clears the sorting before each round, so every timed sort starts unsorted; BeginUpdate and
    // EndUpdate are inside the timing.
    const auto controllerSort = [&](const auto& apply) {
        double best = 1e300;
        for (int i = 0; i < kRepeats; ++i) {
            c->ClearSorting();
            best = std::min(best, milliseconds([&] {
                                c->BeginUpdate();
                                apply();
                                c->EndUpdate();
                            }));
        }
        return best;
    };

    // The 2 here and the 1 on the State sort are the values the report reads as descending and
    // ascending.
    const double sortName = controllerSort([&] { c->ChangeSorting(&name, 2); });
    const QList<int> nameRows = rowsOf(*c);
    const double stableName = baseline(byNameDesc);
    // The orders match only when the controller puts every row, ties included, where the stable
    // sort does.
    const bool nameSame = nameRows == QList<int>(index.begin(), index.end());

    const double sortTwo = controllerSort([&] {
        c->ChangeSorting(&state, 1);
        c->ChangeSorting(&name, 2);
    });
    const QList<int> twoRows = rowsOf(*c);
    const double stableTwo = baseline(byStateThenNameDesc);
    const bool twoSame = twoRows == QList<int>(index.begin(), index.end());

    std::printf(
        "\n%d rows x %d columns, best of %d:\n"
        "  load (source assigned to rows built):    %8.2f ms\n"
        "  bare loop copying every Value():         %8.2f ms\n"
        "  sort Name descending:                    %8.2f ms\n"
        "  std::stable_sort, same keys:             %8.2f ms  (orders %s)\n"
        "  sort State ascending, Name descending:   %8.2f ms\n"
        "  std::stable_sort, same keys:             %8.2f ms  (orders %s)\n"
        "  store and rows, heap bytes per record:   %8.1f\n"
        "  dataset, heap bytes per record:          %8.1f\n",
        kRows, columns, kRepeats, load, bare, sortName, stableName, nameSame ? "equal" : "DIFFER",
        sortTwo, stableTwo, twoSame ? "equal" : "DIFFER", storeBytes, datasetBytes);
    // The goals are 3.0 for load against the bare copy, 2.0 for each sort against stable_sort, and
    // 1.0 for store bytes against dataset bytes.
    bench::PrintGoal("load / bare", load, bare, 3.0);
    bench::PrintGoal("sort Name descending / stable_sort", sortName, stableName, 2.0);
    bench::PrintGoal("sort State, Name descending / stable_sort", sortTwo, stableTwo, 2.0);
    bench::PrintRatioGoal("heap bytes per record, store / dataset", storeBytes / datasetBytes, 1.0);
    // Detaches the controller from the source before either is destroyed.
    c->SetDataSource(nullptr);
}

}  // namespace

int main(int argc, char** argv) {
    bench::StartBenchmark(argc, argv);
    run();
    return 0;
}
