// Loading the query log of one code: 20,000 records through the log's opener (here a
// prebuilt result instead of the server) into the shown log window. For scale, the same run
// fills a bare QTableWidget with the same 20,000 rows of five texts. The program prints the
// best of several rounds and the ratio.

#include "TableWidgetBaseline.h"
#include "bench/BenchTiming.h"
#include "client/business/querycodes/uSmsMobilQryLog.h"
#include "platform/data/DBClient.h"

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>

namespace {

using namespace yb;

constexpr int kRecords = 20'000;
constexpr int kRounds = 5;

// Field indexes 0 to 3 are used below and in tableWidgetMs, so the order of these definitions is
// fixed.
void fillResult(TClientDataSet& ds) {
    ds.FieldDefs().Add(QStringLiteral("RecSTime"), ftString, 19);
    ds.FieldDefs().Add(QStringLiteral("PhoneNo"), ftString, 20);
    ds.FieldDefs().Add(QStringLiteral("SmsType"), ftInteger);
    ds.FieldDefs().Add(QStringLiteral("Response"), ftString, 2000);
    ds.CreateDataSet();
    for (int i = 0; i < kRecords; ++i) {
        ds.Append();
        ds.Field(0).SetAsString(QStringLiteral("2024-05-%1 %2:%3:00")
                                    .arg(1 + i % 28, 2, 10, QChar(u'0'))
                                    .arg(i % 24, 2, 10, QChar(u'0'))
                                    .arg(i % 60, 2, 10, QChar(u'0')));
        ds.Field(1).SetAsString(QStringLiteral("139%1").arg(i, 8, 10, QChar(u'0')));
        // Every fifth record gets SmsType 3 and the rest 2, so i = 10 gives 3 and i = 11 gives 2.
        ds.Field(2).SetAsInteger(i % 5 == 0 ? 3 : 2);
        // The stock figure cycles from 0 to 96, so i = 100 gives 3.
        ds.Field(3).SetAsString(QStringLiteral("商品%1：库存 %2").arg(i).arg(i % 97));
        ds.Post();
    }
}

double logMs(const QVariant& packet) {
    // The opener ignores its text argument and loads the prebuilt packet into the rows it is
    // handed. This way LoadQueryLog receives the full result without any server.
    TfrmSmsMobilQryLog form(nullptr,
                            [&](const QString&, TClientDataSet& rows) { rows.SetData(packet); });
    // The module arguments are passed as they stand. The form is set up and shown before the timer
    // starts, so none of this is timed.
    form.SetModule(6, QStringLiteral("KCCX"), QStringLiteral("库存查询"), QString());
    form.resize(700, 500);
    form.show();
    QApplication::processEvents();

    QElapsedTimer timer;
    timer.start();
    form.LoadQueryLog();
    // Event processing is inside the timed span so that repaints triggered by the load are
    // counted.
    QApplication::processEvents();
    const double ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    // The grid must end with one row more than there are records. A mismatch is reported, but the
    // time is still returned.
    if (form.Grid().RowCount() != kRecords + 1) std::fprintf(stderr, "unexpected fill\n");
    return ms;
}

double tableWidgetMs(TClientDataSet& ds) {
    // The dataset was left at its end by the previous round's Next calls, so it is rewound. Column
    // 0 holds the row number and columns 1 to 4 the four fields.
    ds.First();
    return bench::FillTableWidgetMs({700, 500}, 5, kRecords, [&ds](int row, auto&& set) {
        set(0, QString::number(row + 1));
        for (int col = 0; col < 4; ++col)
            set(col + 1, ds.Field(col).AsString());
        ds.Next();
    });
}

}  // namespace

int main(int argc, char** argv) {
    bench::StartBenchmark(argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TClientDataSet ds;
    fillResult(ds);
    // The packet is taken once, so every round's form loads identical data through its opener.
    const QVariant packet = ds.Data();
    // Starting at 1e300 lets the first round's time always become the minimum.
    double log = 1e300;
    double table = 1e300;
    for (int round = 0; round < kRounds; ++round) {
        log = std::min(log, logMs(packet));
        table = std::min(table, tableWidgetMs(ds));
    }
    std::printf("query log loaded from %d records through its opener: %.1f ms\n", kRecords, log);
    std::printf("bare QTableWidget filled with %d rows x 5 texts:     %.1f ms\n", kRecords, table);
    // The log time is compared with the bare table time, with 1.5 as the ratio goal.
    bench::PrintGoal("query log / QTableWidget", log, table, 1.5);
    return 0;
}
