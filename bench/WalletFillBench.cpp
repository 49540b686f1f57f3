// The wallet's entry fill: 20,000 entries (five years of dates, mixed signs, comments of
// 0-20 characters) into a string grid model with the totals, against a bare loop that
// writes the same 20,000 x 6 texts into a fresh model. A second fill over the filled model
// shows that refilling does not grow.

#include "client/business/wallet/ybPersonMoneyUtils.h"
#include "platform/data/DB.h"

#include "bench/BenchTiming.h"

#include <QCoreApplication>

#include <cmath>
#include <cstdio>

namespace {

using namespace yb;
using yb::bench::bestMilliseconds;

// kRepeats is the run count handed to bestMilliseconds for each timed fill.
constexpr int kEntries = 20000;
constexpr int kRepeats = 5;

// The dataset gets four fields and kEntries rows. Dates spread evenly over 1826 days: entry 10,000
// falls 913 days after the first. Type names cycle through 17 values, and comments run 0 to 20
// characters (i % 21). Money is negative on every third entry with magnitude (i % 997) * 1.25:
// entry 999 gives -2.5, and entry 0 gives 0.
void fillEntries(TOMPDataSource& source) {
    TClientDataSet& ds = source.Dataset();
    ds.FieldDefs().Add(QStringLiteral("MoneyTime"), ftDateTime);
    ds.FieldDefs().Add(QStringLiteral("MoneyType"), ftString, 50);
    ds.FieldDefs().Add(QStringLiteral("Comment"), ftString, 80);
    ds.FieldDefs().Add(QStringLiteral("Money"), ftFloat);
    ds.CreateDataSet();
    const TDateTime first = EncodeDate(2019, 1, 1);
    for (int i = 0; i < kEntries; ++i) {
        ds.Append();
        ds.FieldByName(u"MoneyTime")
            .SetAsDateTime(TDateTime(first.Value + (i * 1826.0) / kEntries));
        ds.FieldByName(u"MoneyType").SetAsString(QStringLiteral("类型%1").arg(i % 17));
        ds.FieldByName(u"Comment").SetAsString(QString(i % 21, u'注'));
        ds.FieldByName(u"Money").SetAsFloat((i % 3 == 0 ? -1 : 1) * (i % 997) * 1.25);
        ds.Post();
    }
}

// The same texts by hand, into a fresh model.
double bareLoopMs(TOMPDataSource& source) {
    // Each repeat builds a new model, so no run reuses cells from an earlier one. Row 0 stays
    // free, which is why the row count is kEntries + 1 and numbering starts at 1.
    return bestMilliseconds(
        [&] {
            TStringGridModel grid(6, 2);
            grid.SetRowCount(kEntries + 1);
            TClientDataSet& ds = source.Dataset();
            int row = 1;
            for (ds.First(); !ds.Eof(); ds.Next(), ++row) {
                const double money = ds.FieldByName(u"Money").AsFloat();
                grid.SetCells(0, row, QString::number(row));
                grid.SetCells(1, row,
                              ToQDate(ds.FieldByName(u"MoneyTime").AsDateTime())
                                  .toString(QStringLiteral("yyyy-MM-dd")));
                grid.SetCells(2, row, ds.FieldByName(u"MoneyType").AsString());
                grid.SetCells(3, row, ds.FieldByName(u"Comment").AsString());
                // Zero counts as income. The amount column shows the absolute value with up to 15
                // significant digits.
                grid.SetCells(4, row, money >= 0 ? QStringLiteral("收入") : QStringLiteral("支出"));
                grid.SetCells(5, row, QString::number(std::fabs(money), 'g', 15));
            }
        },
        kRepeats);
}

}  // namespace

int main(int argc, char** argv) {
    bench::StartBenchmark(argc, argv);
    QCoreApplication app(argc, argv);
    TPersonMoneyIosDataSource source;
    fillEntries(source);
    TPersonMoneyIo io;
    io.SetDataSource(&source);

    // A fresh model is made inside every repeat, so this times filling empty cells.
    const double fresh = bestMilliseconds(
        [&] {
            TStringGridModel grid(6, 2);
            io.FillGrid(grid);
        },
        kRepeats);
    // This first fill happens outside any timing, so the refill below writes over a model that
    // already holds every row.
    TStringGridModel filled(6, 2);
    io.FillGrid(filled);
    const double refill = bestMilliseconds([&] { io.FillGrid(filled); }, kRepeats);
    const double bare = bareLoopMs(source);

    std::printf("wallet fill of %d entries with totals, fresh model: %.1f ms\n", kEntries, fresh);
    std::printf("wallet fill over the filled model:                 %.1f ms\n", refill);
    std::printf("bare loop of the same %d x 6 texts:             %.1f ms\n", kEntries, bare);
    bench::PrintGoal("fill / bare loop", fresh, bare, 2.0);
    std::printf("ratio refill / fill: %.2f\n", refill / fresh);
    return 0;
}
