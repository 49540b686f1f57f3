// Merging picked receivers into the send window's grid: a grid of 10,000 numbers takes 20,000
// picked items of which 10,000 are already present, with the progress window and event
// processing of every step, the grid widget shown (offscreen unless a platform is set).
// For scale, the same run fills a bare QTableWidget with the resulting 20,000 rows of three
// texts. The program prints the best of several rounds of each and their ratio.

#include "TableWidgetBaseline.h"
#include "bench/BenchTiming.h"
#include "client/messaging/send/uSmsSend.h"
#include "platform/ui/Grids.h"

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

using namespace yb;

constexpr int kPresent = 10'000;
constexpr int kNew = 10'000;
constexpr int kRounds = 5;

QString number(const char* prefix, int i) {
    return QString::fromLatin1(prefix) + QStringLiteral("%1").arg(i, 8, 10, QChar(u'0'));
}

// Picked order: new and present numbers alternate.
std::vector<std::pair<QString, QString>> pickedItems() {
    std::vector<std::pair<QString, QString>> items;
    items.reserve(kPresent + kNew);
    for (int i = 0; i < std::max(kPresent, kNew); ++i) {
        if (i < kNew) items.emplace_back(QStringLiteral("新%1").arg(i), number("158", i));
        if (i < kPresent) items.emplace_back(QStringLiteral("旧%1").arg(i), number("139", i));
    }
    return items;
}

double mergeMs(const std::vector<std::pair<QString, QString>>& items) {
    TStringGrid grid;
    TStringGridModel& model = grid.Model();
    model.SetRowCount(2);
    SetupReceiverGrid(model, false);
    SetGroupModeOptions(model, false);
    model.SetRowCount(kPresent + 2);
    for (int row = 1; row <= kPresent; ++row) {
        model.SetCells(0, row, QString::number(row));
        model.SetCells(2, row, number("139", row - 1));
    }
    model.SetCells(0, kPresent + 1, QString::number(kPresent + 1));
    grid.resize(400, 600);
    grid.show();
    QApplication::processEvents();

    QElapsedTimer timer;
    timer.start();
    MergeReceivers(model, items);
    QApplication::processEvents();
    const double ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    if (model.RowCount() != kPresent + kNew + 2) std::fprintf(stderr, "unexpected row count\n");
    return ms;
}

double tableWidgetMs() {
    return bench::FillTableWidgetMs({400, 600}, 3, kPresent + kNew, [](int row, auto&& set) {
        set(0, QString::number(row + 1));
        set(1, QStringLiteral("新%1").arg(row));
        set(2, number("158", row));
    });
}

}  // namespace

int main(int argc, char** argv) {
    bench::StartBenchmark(argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const auto items = pickedItems();
    double merge = 1e300;
    double table = 1e300;
    for (int round = 0; round < kRounds; ++round) {
        merge = std::min(merge, mergeMs(items));
        table = std::min(table, tableWidgetMs());
    }
    std::printf("merge of %d picked items into %d rows (progress, events): %.1f ms\n",
                kPresent + kNew, kPresent, merge);
    std::printf("bare QTableWidget filled with %d rows x 3 texts:           %.1f ms\n",
                kPresent + kNew, table);
    bench::PrintGoal("merge / QTableWidget", merge, table, 2.0);
    return 0;
}
