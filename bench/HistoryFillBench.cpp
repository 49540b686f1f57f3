// Filling the history grid from a query result: 20,000 records (sent and received, some of
// them unread) into the shown grid widget, with the visible cells, the id and kind columns
// and the ids to mark read. For scale, the same run fills a bare QTableWidget with the same
// 20,000 rows of five texts. The program prints the best of several rounds and the ratio.

#include "TableWidgetBaseline.h"
#include "bench/BenchTiming.h"
#include "client/messaging/history/uSmsRec.h"
#include "platform/data/DBClient.h"
#include "platform/ui/Grids.h"

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>

namespace {

using namespace yb;

constexpr int kRecords = 20'000;
constexpr int kRounds = 5;
const QString kOperator = QStringLiteral("7");

// Builds the send time from the index: day 1 to 28, hour 0 to 23 and minute 0 to 59, each padded
// to two digits, so i = 30 gives "2024-05-03 06:30:00".
QString timeText(int i) {
    return QStringLiteral("2024-05-%1 %2:%3:00")
        .arg(1 + i % 28, 2, 10, QChar(u'0'))
        .arg(i % 24, 2, 10, QChar(u'0'))
        .arg(i % 60, 2, 10, QChar(u'0'));
}

QString content(int i) {
    return QStringLiteral("第%1条短信：明天上午十点在三楼会议室开会，请准时参加。").arg(i);
}

// The field order matters because the loop below and tableWidgetMs address fields by index, from 0
// (LogID) to 7 (OperID).
void fillResult(TClientDataSet& ds) {
    ds.FieldDefs().Add(QStringLiteral("LogID"), ftInteger);
    for (const char16_t* name : {u"Receive", u"Sender", u"SendTime", u"Content"})
        ds.FieldDefs().Add(QString::fromUtf16(name), ftString, 2000);
    ds.FieldDefs().Add(QStringLiteral("issend"), ftInteger);
    ds.FieldDefs().Add(QStringLiteral("State"), ftInteger);
    ds.FieldDefs().Add(QStringLiteral("OperID"), ftString, 20);
    // All field definitions must be added before CreateDataSet, and the dataset must exist before
    // the first Append.
    ds.CreateDataSet();
    // Even indexes are sent records: issend 1, State 0, a generated receiver and a fixed sender.
    // Odd indexes are received records: issend 2 and a generated sender. Their State is 1 when i
    // is divisible by 3 and 100 otherwise, so i = 3 gives 1 and i = 5 gives 100.
    for (int i = 0; i < kRecords; ++i) {
        const bool sent = i % 2 == 0;
        ds.Append();
        ds.Field(0).SetAsInteger(i + 1);
        ds.Field(1).SetAsString(sent ? QStringLiteral("139%1").arg(i, 8, 10, QChar(u'0'))
                                     : QStringLiteral("13800138001"));
        ds.Field(2).SetAsString(sent ? QStringLiteral("13800138001")
                                     : QStringLiteral("158%1").arg(i, 8, 10, QChar(u'0')));
        ds.Field(3).SetAsString(timeText(i));
        ds.Field(4).SetAsString(content(i));
        ds.Field(5).SetAsInteger(sent ? 1 : 2);
        ds.Field(6).SetAsInteger(sent ? 0 : (i % 3 == 0 ? 1 : 100));
        ds.Field(7).SetAsString(kOperator);
        ds.Post();
    }
}

// Setting up, sizing and showing the grid happen before the timer starts, so only the fill and the
// events it queues are timed.
double gridMs(TClientDataSet& ds) {
    TStringGrid grid;
    SetupHistoryGrid(grid.Model());
    grid.resize(700, 500);
    grid.show();
    QApplication::processEvents();

    QElapsedTimer timer;
    timer.start();
    // The fill is given the same operator that every record carries in OperID. The string it
    // returns is only checked for being non-empty.
    const QString ids = FillHistoryGrid(grid.Model(), ds, kOperator);
    // Events are processed inside the timed span so that any repaint or layout work caused by the
    // fill counts toward the result.
    QApplication::processEvents();
    const double ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    // The grid must end with one row more than there are records. A mismatch, or no ids, is only
    // reported; the time is still returned.
    if (grid.Model().RowCount() != kRecords + 1 || ids.isEmpty())
        std::fprintf(stderr, "unexpected fill\n");
    return ms;
}

double tableWidgetMs(TClientDataSet& ds) {
    // Each round walks the dataset with Next, so it has to be rewound first. Column 0 is row + 1,
    // which equals LogID, and columns 1 to 4 are the four text fields.
    ds.First();
    return bench::FillTableWidgetMs({700, 500}, 5, kRecords, [&ds](int row, auto&& set) {
        set(0, QString::number(row + 1));
        for (int col = 1; col < 5; ++col)
            set(col, ds.Field(col).AsString());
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
    // Starting at 1e300 lets the first round's time always become the minimum.
    double fill = 1e300;
    double table = 1e300;
    for (int round = 0; round < kRounds; ++round) {
        // The two measurements alternate within each round, so both face similar conditions, and
        // only the best of each is kept.
        fill = std::min(fill, gridMs(ds));
        table = std::min(table, tableWidgetMs(ds));
    }
    std::printf("history grid filled from %d records (cells, ids, ids to mark): %.1f ms\n",
                kRecords, fill);
    std::printf("bare QTableWidget filled with %d rows x 5 texts:               %.1f ms\n",
                kRecords, table);
    bench::PrintGoal("history grid / QTableWidget", fill, table, 1.5);
    return 0;
}
