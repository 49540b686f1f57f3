// The grid library's value handling at 100,000 records or values:
//   - sorting record indexes through the data storage's CompareRecords (Integer and String
//     columns), against sorting plain (int32, index) and (GBK bytes, index) pairs of the same
//     values;
//   - writing and reading mixed tagged values through a TMemoryStream, against a bare
//     writer and reader that copy the same bytes from and into plain typed arrays.
// After the Google benchmarks the program times each pair once more in the same run and
// prints both figures, their ratio and the goal.

#include "bench/BenchTiming.h"
#include "lib/UIclassic/core/utlDataManager.h"
#include "lib/UIclassic/core/utlVariant.h"
#include "platform/win/GbkCodec.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <numeric>
#include <random>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

using namespace yb;

// The number of records to sort and of values to encode.
constexpr int kCount = 100'000;

// ---------------------------------------------------------------------------------------
// Sorting

struct SortData {
    // Ints[i] and Names[i] are the values of storage record i, so the index in a pair names the
    // same record the storage sorts.
    std::vector<qint32> Ints;
    std::vector<QString> Names;
    TtlDataStorage Storage;
    // Both point into Storage's value definitions; sortData sets them once and the sorts use them
    // as the sort column.
    TtlValueDef* IntDef = nullptr;
    TtlValueDef* NameDef = nullptr;
    std::vector<int> Shuffled;  // the start order of every sort
};

// One name in ten is "userN" with N below 5000; the rest are a surname and one or two given names.
// The string sort therefore meets both ASCII and Chinese text, and repeated names are likely.
QString randomName(std::mt19937& rng) {
    static const QString kSurnames = u"王李张刘陈杨黄赵吴周徐孙马朱胡郭何高林罗"_s;
    static const QString kGiven = u"伟芳娜秀英敏静丽强磊军洋勇艳杰娟涛明超霞平刚桂"_s;
    if (rng() % 10 == 0) return u"user%1"_s.arg(rng() % 5000);
    QString name(kSurnames[rng() % kSurnames.size()]);
    for (unsigned k = 0, n = 1 + rng() % 2; k < n; ++k)
        name += kGiven[rng() % kGiven.size()];
    return name;
}

SortData& sortData() {
    // Created once and never freed, so the storage and its definitions outlive every benchmark.
    static SortData* data = [] {
        auto* d = new SortData;  // lives for the whole program
        std::mt19937 rng(20080517);
        d->IntDef = &d->Storage.ValueDefs().Add(TtlIntegerValueType::Instance());
        d->NameDef = &d->Storage.ValueDefs().Add(TtlStringValueType::Instance());
        for (int i = 0; i < kCount; ++i) {
            // The values run from -1,000,000 to 999,999.
            d->Ints.push_back(static_cast<qint32>(rng() % 2'000'000) - 1'000'000);
            d->Names.push_back(randomName(rng));
            // Each record is appended and filled at once from the values just pushed, keeping
            // record i in step with Ints[i] and Names[i].
            char* record = d->Storage.GetRecordBuffer(d->Storage.AppendRecord());
            d->IntDef->SetRecordValue(record, d->Ints.back());
            d->NameDef->SetRecordValue(record, d->Names.back());
        }
        d->Shuffled.resize(kCount);
        std::iota(d->Shuffled.begin(), d->Shuffled.end(), 0);
        // Shuffled with the same generator after the data, so the start order is fixed for the
        // program and shared by the record sorts and the pair sorts.
        std::shuffle(d->Shuffled.begin(), d->Shuffled.end(), rng);
        return d;
    }();
    return *data;
}

// Equal keys are ordered by record index. The order is then total, and ties break as they do in a
// (key, index) pair sort.
void sortRecords(std::vector<int>& indexes, TtlValueDef& def) {
    TtlDataStorage& storage = sortData().Storage;
    std::sort(indexes.begin(), indexes.end(), [&](int a, int b) {
        const int c = storage.CompareRecords(a, b, def);
        return c != 0 ? c < 0 : a < b;
    });
}

// The pairs are built in the Shuffled order, so the pair sort starts from the same order as the
// record sort.
template <class Key>
std::vector<std::pair<Key, int>> pairsOf(const std::vector<Key>& keys) {
    std::vector<std::pair<Key, int>> pairs;
    pairs.reserve(keys.size());
    for (const int i : sortData().Shuffled)
        pairs.emplace_back(keys[static_cast<std::size_t>(i)], i);
    return pairs;
}

const std::vector<QByteArray>& gbkNames() {
    // The GBK bytes of every name, made once outside any timing; the pairs compare them as
    // QByteArray values.
    static const std::vector<QByteArray> names = [] {
        std::vector<QByteArray> result;
        for (const QString& n : sortData().Names)
            result.push_back(toGbk(n));
        return result;
    }();
    return names;
}

void BM_SortRecordsInteger(benchmark::State& state) {
    SortData& d = sortData();
    for (auto _ : state) {
        // Copying the start order is paused out, so only the sort is timed.
        state.PauseTiming();
        std::vector<int> indexes = d.Shuffled;
        state.ResumeTiming();
        sortRecords(indexes, *d.IntDef);
        benchmark::DoNotOptimize(indexes.data());
    }
}
BENCHMARK(BM_SortRecordsInteger)->Unit(benchmark::kMillisecond);

void BM_SortPairsInteger(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        // Building the pairs is left out of the timing the same way.
        auto pairs = pairsOf(sortData().Ints);
        state.ResumeTiming();
        std::sort(pairs.begin(), pairs.end());
        benchmark::DoNotOptimize(pairs.data());
    }
}
BENCHMARK(BM_SortPairsInteger)->Unit(benchmark::kMillisecond);

void BM_SortRecordsString(benchmark::State& state) {
    SortData& d = sortData();
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<int> indexes = d.Shuffled;
        state.ResumeTiming();
        sortRecords(indexes, *d.NameDef);
        benchmark::DoNotOptimize(indexes.data());
    }
}
BENCHMARK(BM_SortRecordsString)->Unit(benchmark::kMillisecond);

void BM_SortPairsGbk(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto pairs = pairsOf(gbkNames());
        state.ResumeTiming();
        std::sort(pairs.begin(), pairs.end());
        benchmark::DoNotOptimize(pairs.data());
    }
}
BENCHMARK(BM_SortPairsGbk)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------------------------------
// Tagged values

enum class Kind : std::uint8_t { SmallInt, Int, Double, Text, Bool, Date, Currency, Null };

// The same values twice: as variants, and as plain typed arrays for the bare codec.
struct Values {
    QVariantList Variants;
    std::vector<Kind> Kinds;
    std::vector<qint32> Ints;
    // Double and Date values both go here in the order they occur, and writeBare takes them back
    // in that same order.
    std::vector<double> Doubles;  // doubles and dates
    std::vector<QString> Texts;
    std::vector<qint64> Scaled;
    std::vector<bool> Bools;
};

// Kinds cycle by i % 8, so each of the eight kinds gets 12,500 values. Every kind but Null also
// fills its typed array, which the bare writer reads with one counter per array.
const Values& values() {
    static const Values v = [] {
        Values result;
        std::mt19937 rng(1899);
        for (int i = 0; i < kCount; ++i) {
            const auto kind = static_cast<Kind>(i % 8);
            result.Kinds.push_back(kind);
            switch (kind) {
                case Kind::SmallInt:
                    // SmallInt values fall in -100..99, so the bare writer always gives them the
                    // one-byte form.
                    result.Ints.push_back(static_cast<qint32>(rng() % 200) - 100);
                    result.Variants.append(result.Ints.back());
                    break;
                case Kind::Int:
                    // Int takes all 32 bits from the generator, so most values need the four-byte
                    // form; both integer kinds share Ints.
                    result.Ints.push_back(static_cast<qint32>(rng()));
                    result.Variants.append(result.Ints.back());
                    break;
                case Kind::Double:
                    result.Doubles.push_back(static_cast<double>(rng()) / 997.0);
                    result.Variants.append(result.Doubles.back());
                    break;
                case Kind::Text:
                    result.Texts.push_back(randomName(rng) + u"的留言"_s);
                    result.Variants.append(result.Texts.back());
                    break;
                case Kind::Bool:
                    result.Bools.push_back(rng() % 2 == 0);
                    // bool(...) turns the vector<bool> element into a plain bool before the
                    // variant is made.
                    result.Variants.append(bool(result.Bools.back()));
                    break;
                case Kind::Date:
                    // Dates start at 39000 and rise by 1/1440 of a day with each index.
                    result.Doubles.push_back(39000.0 + i / 1440.0);
                    result.Variants.append(QVariant::fromValue(TDateTime(result.Doubles.back())));
                    break;
                case Kind::Currency:
                    result.Scaled.push_back(static_cast<qint64>(rng() % 10'000'000));
                    result.Variants.append(QVariant::fromValue(TCurrency{result.Scaled.back()}));
                    break;
                case Kind::Null:
                    result.Variants.append(VarNull());
                    break;
            }
        }
        return result;
    }();
    return v;
}

// Every variant goes through the library's tagged encoding into a fresh stream, and the stream's
// bytes are returned.
QByteArray writeTagged() {
    TMemoryStream stream;
    for (const QVariant& v : values().Variants)
        WriteTaggedValue(stream, v);
    return stream.Bytes();
}

// Both readers fill containers that keep their capacity from one run to the next, so
// that the figures compare the codecs rather than fresh pages of memory. A value read is
// swapped into its slot, and the value of the run before leaves with the temporary:
// moving a returned variant into a container stalls in QVariant's inline move constructor
// (some 5 ns a value here), and the library's own caller takes the value by reference.
std::size_t readTagged(const QByteArray& bytes, std::vector<QVariant>& out) {
    TMemoryStream stream(bytes);
    // Sized to kCount so each value read has a slot.
    out.resize(kCount);
    for (QVariant& slot : out) {
        QVariant value = ReadTaggedValue(stream);
        slot.swap(value);
    }
    return out.size();
}

// The bare codec: the same bytes, straight from and into the typed arrays.
class BareWriter {
public:
    // Grows to twice the buffer or to what the write needs, whichever is more: starting empty,
    // three one-byte writes give sizes 1, 2 and 4.
    void put(const void* p, std::size_t n) {
        if (size_ + n > buffer_.size()) buffer_.resize(std::max(buffer_.size() * 2, size_ + n));
        std::memcpy(buffer_.data() + size_, p, n);
        size_ += n;
    }
    void tag(std::uint8_t t) { put(&t, 1); }
    // Only the bytes written are copied out, not the spare room.
    QByteArray bytes() const { return QByteArray(buffer_.data(), static_cast<qsizetype>(size_)); }

private:
    std::vector<char> buffer_;
    std::size_t size_ = 0;
};

// A fresh writer on every call, so each run pays for its own buffer growth.
QByteArray writeBare() {
    const Values& v = values();
    BareWriter w;
    std::size_t ints = 0, doubles = 0, texts = 0, scaled = 0, bools = 0;
    for (const Kind kind : v.Kinds) {
        switch (kind) {
            case Kind::SmallInt:
            case Kind::Int: {
                const qint32 n = v.Ints[ints++];
                // An integer takes the smallest of three forms for its range: 100 goes out as tag
                // 2 and one byte, 1000 as tag 3 and two bytes, 100000 as tag 4 and four bytes.
                if (n >= -128 && n <= 127) {
                    const auto b = static_cast<qint8>(n);
                    w.tag(2);
                    w.put(&b, 1);
                } else if (n >= -32768 && n <= 32767) {
                    const auto s = static_cast<qint16>(n);
                    w.tag(3);
                    w.put(&s, 2);
                } else {
                    w.tag(4);
                    w.put(&n, 4);
                }
                break;
            }
            case Kind::Double: {
                // A double goes out as tag 5 followed by a ten-byte extended value.
                const TExtended80 e = DoubleToExtended(v.Doubles[doubles++]);
                w.tag(5);
                w.put(e.data(), 10);
                break;
            }
            case Kind::Text: {
                const QByteArray gbk = toGbk(v.Texts[texts++]);
                w.tag(6);
                // Tag 6 is followed by a one-byte length and then the GBK bytes.
                w.tag(static_cast<std::uint8_t>(gbk.size()));
                w.put(gbk.constData(), static_cast<std::size_t>(gbk.size()));
                break;
            }
            case Kind::Bool:
                // A bool is only a tag: 9 for true, 8 for false. Null is tag 0 alone.
                w.tag(v.Bools[bools++] ? 9 : 8);
                break;
            case Kind::Date:
                // A date writes the double's eight bytes after tag 17; a currency writes its
                // qint64 after tag 16.
                w.tag(17);
                w.put(&v.Doubles[doubles++], 8);
                break;
            case Kind::Currency:
                w.tag(16);
                w.put(&v.Scaled[scaled++], 8);
                break;
            case Kind::Null:
                w.tag(0);
                break;
        }
    }
    return w.bytes();
}

// Tags holds every tag read, including those whose values went into the other arrays.
struct BareValues {
    std::vector<std::uint8_t> Tags;
    std::vector<qint32> Ints;
    std::vector<double> Doubles;
    std::vector<QString> Texts;
    std::vector<qint64> Scaled;
};

// Where the bare parser puts what it reads: plain typed arrays (the baseline) or variants
// (what any reader that gives variants must build at the least; printed for context).
struct TypedSink {
    // A reference, so the sink, though passed by value, fills the caller's arrays.
    BareValues& R;
    // clear keeps each vector's capacity.
    void begin() {
        R.Tags.clear();
        R.Ints.clear();
        R.Doubles.clear();
        R.Texts.clear();
        R.Scaled.clear();
    }
    // Every tag is recorded, so count() is the number of values read.
    void tag(std::uint8_t t) { R.Tags.push_back(t); }
    void int8(qint8 v) { R.Ints.push_back(v); }
    void int16(qint16 v) { R.Ints.push_back(v); }
    void int32(qint32 v) { R.Ints.push_back(v); }
    void real(double v) { R.Doubles.push_back(v); }
    void text(QString v) { R.Texts.push_back(std::move(v)); }
    void currency(qint64 v) { R.Scaled.push_back(v); }
    void date(double v) { R.Doubles.push_back(v); }
    std::size_t count() const { return R.Tags.size(); }
};

struct VariantSink {
    std::vector<QVariant>& Out;
    void begin() { Out.clear(); }
    // Called after the payload branch. Only tag 0 and the bool tags 8 and 9 add a variant here;
    // the others have already added theirs, so each value the writers produce yields one variant.
    void tag(std::uint8_t t) {
        if (t == 0) Out.push_back(VarNull());
        if (t == 8 || t == 9) Out.emplace_back(t == 9);
    }
    void int8(qint8 v) { Out.push_back(QVariant::fromValue(v)); }
    void int16(qint16 v) { Out.push_back(QVariant::fromValue(v)); }
    void int32(qint32 v) { Out.emplace_back(v); }
    void real(double v) { Out.emplace_back(v); }
    void text(QString v) { Out.emplace_back(std::move(v)); }
    void currency(qint64 v) { Out.push_back(QVariant::fromValue(TCurrency{v})); }
    void date(double v) { Out.push_back(QVariant::fromValue(TDateTime(v))); }
    std::size_t count() const { return Out.size(); }
};

// Reads a tag, then the payload that tag calls for, hands the value to the sink, and last hands
// over the tag itself.
template <class Sink>
std::size_t readBare(const QByteArray& bytes, Sink sink) {
    sink.begin();
    const char* p = bytes.constData();
    const char* end = p + bytes.size();
    auto take = [&](void* out, std::size_t n) {
        // A read past the end throws "short" instead of reading beyond the buffer.
        if (static_cast<std::size_t>(end - p) < n) throw std::runtime_error("short");
        std::memcpy(out, p, n);
        p += n;
    };
    while (p < end) {
        std::uint8_t tag = 0;
        take(&tag, 1);
        switch (tag) {
            case 2: {
                qint8 b = 0;
                take(&b, 1);
                sink.int8(b);
                break;
            }
            case 3: {
                qint16 v = 0;
                take(&v, 2);
                sink.int16(v);
                break;
            }
            case 4: {
                qint32 n = 0;
                take(&n, 4);
                sink.int32(n);
                break;
            }
            case 5: {
                TExtended80 e{};
                take(e.data(), 10);
                sink.real(ExtendedToDouble(e));
                break;
            }
            case 6: {
                std::uint8_t n = 0;
                take(&n, 1);
                // The length byte allows up to 255 bytes; if fewer remain, this throws as take
                // does.
                if (end - p < n) throw std::runtime_error("short");
                sink.text(fromGbk(QByteArrayView(p, n)));
                p += n;
                break;
            }
            case 16: {
                qint64 c = 0;
                take(&c, 8);
                sink.currency(c);
                break;
            }
            case 17: {
                double d = 0;
                take(&d, 8);
                sink.date(d);
                break;
            }
            // Tags with no payload, namely 0, 8, 9 and any unknown tag, use up only the tag byte.
            default:
                break;
        }
        sink.tag(tag);
    }
    return sink.count();
}

// The overload the benchmarks call: reads into typed arrays through a TypedSink.
std::size_t readBare(const QByteArray& bytes, BareValues& r) {
    return readBare(bytes, TypedSink{r});
}

const QByteArray& encoded() {
    // Encoded once. The library's bytes must equal the bare writer's or this throws, so both
    // readers decode the same input.
    static const QByteArray bytes = [] {
        QByteArray tagged = writeTagged();
        if (tagged != writeBare()) throw std::logic_error("the bare writer differs");
        return tagged;
    }();
    return bytes;
}

void BM_WriteTagged(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(writeTagged().size());
}
BENCHMARK(BM_WriteTagged)->Unit(benchmark::kMillisecond);

void BM_WriteBare(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(writeBare().size());
}
BENCHMARK(BM_WriteBare)->Unit(benchmark::kMillisecond);

void BM_ReadTagged(benchmark::State& state) {
    // Encoded before the loop; out keeps its slots from one iteration to the next.
    const QByteArray& bytes = encoded();
    std::vector<QVariant> out;
    for (auto _ : state)
        benchmark::DoNotOptimize(readTagged(bytes, out));
}
BENCHMARK(BM_ReadTagged)->Unit(benchmark::kMillisecond);

void BM_ReadBare(benchmark::State& state) {
    const QByteArray& bytes = encoded();
    BareValues out;
    for (auto _ : state)
        benchmark::DoNotOptimize(readBare(bytes, out));
}
BENCHMARK(BM_ReadBare)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------------------------------
// The comparison, measured once more in this run

template <typename Setup, typename Run>
double bestMilliseconds(Setup&& setup, Run&& run, int repeats) {
    // Each repeat calls setup outside the timed span and passes its result by reference to run.
    double best = 1e300;
    for (int i = 0; i < repeats; ++i) {
        auto input = setup();
        const auto start = std::chrono::steady_clock::now();
        run(input);
        const std::chrono::duration<double, std::milli> took =
            std::chrono::steady_clock::now() - start;
        best = std::min(best, took.count());
    }
    return best;
}

void printLine(const char* what, double ours, double bare, double goal) {
    bench::PrintGoal(what, ours, bare, goal);
}

void printComparison() {
    SortData& d = sortData();
    // Returns a fresh copy of the start order every time, so no sort sees indexes that are already
    // sorted.
    const auto indexes = [&] { return d.Shuffled; };
    const int repeats = 15;
    const double intRecords = bestMilliseconds(
        indexes, [&](std::vector<int>& v) { sortRecords(v, *d.IntDef); }, repeats);
    const double intPairs =
        bestMilliseconds([] { return pairsOf(sortData().Ints); },
                         [](auto& v) { std::sort(v.begin(), v.end()); }, repeats);
    const double nameRecords = bestMilliseconds(
        indexes, [&](std::vector<int>& v) { sortRecords(v, *d.NameDef); }, repeats);
    const double namePairs =
        bestMilliseconds([] { return pairsOf(gbkNames()); },
                         [](auto& v) { std::sort(v.begin(), v.end()); }, repeats);
    const QByteArray& bytes = encoded();
    // The codec timings need no input; the 0 returned here is passed to run and ignored.
    const auto none = [] { return 0; };
    const double writeOurs = bestMilliseconds(
        none, [](int) { benchmark::DoNotOptimize(writeTagged().size()); }, repeats);
    const double writeBareMs = bestMilliseconds(
        none, [](int) { benchmark::DoNotOptimize(writeBare().size()); }, repeats);
    std::vector<QVariant> tagged;
    BareValues bare;
    const double readOurs = bestMilliseconds(
        none, [&](int) { benchmark::DoNotOptimize(readTagged(bytes, tagged)); }, repeats);
    const double readBareMs = bestMilliseconds(
        none, [&](int) { benchmark::DoNotOptimize(readBare(bytes, bare)); }, repeats);

    // The VariantSink fills floor through its reference, so this vector also keeps its capacity
    // across repeats.
    std::vector<QVariant> floor;
    const double readFloor = bestMilliseconds(
        none, [&](int) { benchmark::DoNotOptimize(readBare(bytes, VariantSink{floor})); }, repeats);

    std::printf("\n%d records / values, best of %d (ours vs baseline):\n", kCount, repeats);
    // Each goal is the allowed ratio of our figure to the baseline: 4.0 for integers, 2.5 for
    // strings, 3.0 for writing and for reading.
    printLine("sort by Integer column", intRecords, intPairs, 4.0);
    printLine("sort by String column", nameRecords, namePairs, 2.5);
    printLine("write tagged values", writeOurs, writeBareMs, 3.0);
    printLine("read tagged values", readOurs, readBareMs, 3.0);
    // The variant-building reader is printed for context only and has no goal.
    std::printf(
        "  context: the bare reader building variants instead of typed arrays: %.2f ms,"
        " ratio %.2f to the bare reader\n",
        readFloor, readFloor / readBareMs);
}

}  // namespace

int main(int argc, char** argv) {
    bench::StartBenchmark(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Arguments that Google Benchmark does not recognise end the program with status 1 before
    // anything is timed.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The paired timing runs after the library has shut down, in the same process.
    printComparison();
    return 0;
}
