// Filters and expressions at 100,000 records or evaluations:
//   - the filter criteria "QTY BETWEEN 10 AND 500, NAME LIKE '%文%', SENDDATE this month, QTY
//     NOT IN seven values" (AND) over every record, against a hand-written predicate that
//     reads the same values and calls the same CompareVariants, MatchesLike and VarEquals
//     with the date bounds worked out beforehand (all four tests on every record, as the
//     criteria do);
//   - parsing and evaluating "PRICE * QTY - ROUND(PRICE / 3) + IF(QTY > 10, 1, 0)" with a
//     resolver giving float literals (the calculator parses per record), against a bare
//     tokenizer that splits the same GBK bytes into words, numbers and operator characters.
// After the Google benchmarks the program times each pair once more in the same run and
// prints both figures, their ratio and the goal.

#include "bench/BenchTiming.h"
#include "lib/UIclassic/core/utlExpressions.h"
#include "lib/UIclassic/core/utlFilter.h"
#include "lib/UIclassic/core/utlVariant.h"
#include "platform/win/Clock.h"
#include "platform/win/GbkCodec.h"
#include "platform/win/Variants.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <random>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

using namespace yb;

// The number of records in records() and the number of formula passes; filterCriteria counts up to
// it by index, while filterByHand walks records() itself.
constexpr int kCount = 100'000;

// A fixed "now" for the clock override in criteria(). With it, foThisMonth means December 2024,
// the month filterByHand bounds by hand with [1 Dec 2024, 1 Jan 2025).
TDateTime fixedNow() {
    return EncodeDateTime(2024, 12, 15, 10, 0, 0);
}

// ---------------------------------------------------------------------------------------
// Filter

using Record = std::array<QVariant, 3>;  // QTY, NAME, SENDDATE

const std::vector<Record>& records() {
    // Built once on first use from a fixed seed, so every run and both filters see the same rows.
    // NAME takes two to four characters from kChars, which holds 文, so the LIKE test can pass.
    // SENDDATE is a day 0..119 after 1 October 2024 plus a whole hour, so it reaches into late
    // January and the month test rejects records on both sides of December.
    static const std::vector<Record> data = [] {
        std::vector<Record> rows;
        rows.reserve(kCount);
        std::mt19937 rng(20241215);
        static const QString kChars = u"中文王李张刘陈杨黄赵吴周徐孙马朱胡郭何高林罗"_s;
        for (int i = 0; i < kCount; ++i) {
            QString name;
            for (unsigned k = 0, n = 2 + rng() % 3; k < n; ++k)
                name += kChars[rng() % kChars.size()];
            const double day = EncodeDate(2024, 10, 1).Value + rng() % 120 + (rng() % 24) / 24.0;
            // QTY is 0..999, so records fall below, inside and above the 10..500 range.
            rows.push_back({QVariant(static_cast<int>(rng() % 1000)), QVariant(name),
                            QVariant::fromValue(TDateTime(day))});
        }
        return rows;
    }();
    return data;
}

// An item link is a pointer to one of these; Index is both the field's column in a Record and its
// id.
struct Field {
    const char* Name;
    int Index;
};
// The order matches Index, so GetItemLinkByID(id) returns the entry whose Index is id and the two
// conversions undo each other.
Field kFields[] = {{"QTY", 0}, {"NAME", 1}, {"SENDDATE", 2}};

class BenchCriteria : public TtlFilterCriteria {
public:
    // Items hold their links as opaque pointers; each one here points into kFields.
    int GetIDByItemLink(TtlFilterItemLink link) const override {
        return static_cast<const Field*>(link)->Index;
    }
    TtlFilterItemLink GetItemLinkByID(int id) const override { return &kFields[id]; }
    // Reads the cell straight from records(): the record index picks the row and the item's Field
    // picks the column.
    QVariant GetRecordValue(const TtlFilterCriteriaItem& item, int recordIndex) const override {
        return records()[static_cast<std::size_t>(recordIndex)][static_cast<std::size_t>(
            static_cast<const Field*>(item.ItemLink())->Index)];
    }
    QString GetFieldCaption(const TtlFilterCriteriaItem& item) const override {
        return GetFieldName(item);
    }
    QString GetFieldName(const TtlFilterCriteriaItem& item) const override {
        return QString::fromLatin1(static_cast<const Field*>(item.ItemLink())->Name);
    }
};

// Every excluded value lies inside 10..500, so the NOT IN test removes records the BETWEEN test
// has let through.
const QVariantList kExcluded{13, 77, 101, 256, 333, 404, 499};

BenchCriteria& criteria() {
    // Allocated once and never freed, so the returned reference stays valid for the whole program,
    // including printComparison after the benchmark library has shut down.
    static BenchCriteria* c = [] {
        // The override holds only while the four items are added; printComparison checks that the
        // criteria still accept what filterByHand's fixed December bounds accept.
        ScopedClockOverride clock(fixedNow);
        auto* result = new BenchCriteria;  // lives for the whole program
        // BETWEEN gets its bounds both as a list and in the text form "10;500"; all four items are
        // combined with AND.
        result->AddItem(nullptr, &kFields[0], foBetween, QVariantList{10, 500}, u"10;500"_s);
        result->AddItem(nullptr, &kFields[1], foLike, u"%文%"_s, u"%文%"_s);
        result->AddItem(nullptr, &kFields[2], foThisMonth, VarNull(), {});
        result->AddItem(nullptr, &kFields[0], foNotInList, kExcluded, {});
        return result;
    }();
    return *c;
}

// The accepted count is what the benchmark keeps alive and what printComparison compares with
// filterByHand.
int filterCriteria() {
    const BenchCriteria& c = criteria();
    int accepted = 0;
    for (int i = 0; i < kCount; ++i)
        accepted += c.IsRecordMatched(i) ? 1 : 0;
    return accepted;
}

// Both QTY bounds are inclusive, so QTY 10 and 500 pass. The month test is half-open, so a record
// at 1 Jan 2025 0:00 is out.
int filterByHand() {
    const QVariant low(10);
    const QVariant high(500);
    const QString pattern = u"%文%"_s;
    const TDateTime start = EncodeDate(2024, 12, 1);
    const TDateTime end = EncodeDate(2025, 1, 1);
    int accepted = 0;
    for (const Record& r : records()) {
        const QVariant qty = r[0];
        const bool between = CompareVariants(low, qty) <= 0 && CompareVariants(qty, high) <= 0;
        const bool like = MatchesLike(VarToStr(r[1]), pattern);
        const QVariant sent = r[2];
        const TDateTime when = VarToDateTime(sent);
        // A null SENDDATE fails the month test whatever VarToDateTime makes of it.
        const bool month = !VarIsNull(sent) && start <= when && when < end;
        bool listed = false;
        // The loop has no break: after a match, || skips the remaining VarEquals calls but the
        // loop still runs over all seven values.
        for (const QVariant& v : kExcluded)
            listed = listed || VarEquals(r[0], v);
        // Every test has already run, so & joins the results. & binds tighter than ?:, so the
        // whole conjunction picks 1 or 0.
        accepted += between & like & month & !listed ? 1 : 0;
    }
    return accepted;
}

// Each iteration filters all 100,000 records; DoNotOptimize keeps the count so the work cannot be
// dropped.
void BM_FilterCriteria(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(filterCriteria());
}
BENCHMARK(BM_FilterCriteria)->Unit(benchmark::kMillisecond);

void BM_FilterByHand(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(filterByHand());
}
BENCHMARK(BM_FilterByHand)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------------------------------
// Expressions

const QByteArray& formula() {
    // Encoded to GBK once and kept, so the timed loops pay for parsing or tokenizing only, not for
    // the conversion.
    static const QByteArray text = toGbk(u"PRICE * QTY - ROUND(PRICE / 3) + IF(QTY > 10, 1, 0)");
    return text;
}

// Each lookup returns a fresh float literal: PRICE is 12.5 and QTY is 40, so PRICE * QTY is 500
// and IF(QTY > 10, 1, 0) is 1. Any other name yields nullptr. The parameter list argument is left
// untouched.
TtlExpressionPtr resolveFloat(const QString& name, std::unique_ptr<TtlParameterList>&) {
    if (name == u"PRICE") return std::make_unique<TtlFloatLiteral>(12.5);
    if (name == u"QTY") return std::make_unique<TtlFloatLiteral>(40);
    return nullptr;
}

double parseAndEvaluate() {
    // Built once from the function rather than on every call.
    static const TtlIdentifierResolver resolver = resolveFloat;
    double sum = 0;
    // The formula is parsed anew on every pass and then evaluated with AsFloat; summing keeps each
    // result live.
    for (int i = 0; i < kCount; ++i)
        sum += ParseExpression(QByteArrayView(formula()), resolver)->AsFloat();
    return sum;
}

struct Token {
    char Kind;  // 'w' word, 'n' number, 'o' operator character
    QByteArray Text;
};

// Words (upper-cased), numbers and single operator characters; blanks skipped.
std::vector<Token> tokenize(QByteArrayView text) {
    std::vector<Token> tokens;
    qsizetype i = 0;
    while (i < text.size()) {
        const char c = text[i];
        // Blanks only advance the position; they produce no token.
        if (IsExprBlank(c)) {
            ++i;
        } else if (IsExprDigit(c)) {
            qsizetype end = i;
            while (end < text.size() && (IsExprDigit(text[end]) || text[end] == '.'))
                ++end;
            tokens.push_back({'n', text.sliced(i, end - i).toByteArray()});
            i = end;
        } else if (IsExprWordStart(c)) {
            // ScanExprWord returns the index just past the word, which becomes the next start.
            const qsizetype end = ScanExprWord(text, i);
            tokens.push_back({'w', ExprUpperCase(text.sliced(i, end - i))});
            i = end;
        } else {
            // Any other byte, such as a parenthesis or a comma, becomes a token of its own.
            tokens.push_back({'o', QByteArray(1, c)});
            ++i;
        }
    }
    return tokens;
}

// Summing the token counts makes the work show in the result. If spaces count as blanks and
// letters start words, the formula splits into 21 tokens, so this returns 2,100,000.
std::size_t tokenizeAll() {
    std::size_t count = 0;
    for (int i = 0; i < kCount; ++i)
        count += tokenize(formula()).size();
    return count;
}

void BM_ParseAndEvaluate(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(parseAndEvaluate());
}
BENCHMARK(BM_ParseAndEvaluate)->Unit(benchmark::kMillisecond);

void BM_Tokenize(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(tokenizeAll());
}
BENCHMARK(BM_Tokenize)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------------------------------

void printLine(const char* what, double ours, double bare, double goal) {
    bench::PrintGoal(what, ours, bare, goal);
}

void printComparison() {
    const int repeats = 10;
    // The check runs first and ends the comparison on a mismatch, so timings are printed only for
    // two filters that accept the same records.
    if (filterCriteria() != filterByHand()) {
        std::printf("the criteria and the predicate disagree\n");
        return;
    }
    // Each figure is the best of ten calls, taken in the same process after the Google benchmarks.
    const double ours =
        bench::bestMilliseconds([] { benchmark::DoNotOptimize(filterCriteria()); }, repeats);
    const double bare =
        bench::bestMilliseconds([] { benchmark::DoNotOptimize(filterByHand()); }, repeats);
    const double parsing =
        bench::bestMilliseconds([] { benchmark::DoNotOptimize(parseAndEvaluate()); }, repeats);
    const double tokens =
        bench::bestMilliseconds([] { benchmark::DoNotOptimize(tokenizeAll()); }, repeats);
    // The last argument runs filterCriteria once more, untimed, to print the accepted count.
    std::printf("\n%d records / formulas, best of %d (ours vs baseline), %d records accepted:\n",
                kCount, repeats, filterCriteria());
    // The last argument is the goal ratio given to PrintGoal: criteria at most 2.0 times the
    // predicate, parsing at most 8.0 times the tokenizer.
    printLine("filter criteria vs predicate", ours, bare, 2.0);
    printLine("parse and evaluate vs tokenizer", parsing, tokens, 8.0);
}

}  // namespace

int main(int argc, char** argv) {
    // Runs before benchmark::Initialize takes its own arguments from argc and argv.
    bench::StartBenchmark(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Arguments that Google Benchmark does not recognise end the program with status 1 before
    // anything is timed.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The paired timing runs after the library has shut down; it uses only this file's functions
    // and the bench helpers.
    printComparison();
    return 0;
}
