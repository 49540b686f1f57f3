// The form grid against a bare QTableView in the same run: 100,000 records loaded into the
// bound dataset (the grid's controller copies them), the first paint, going to the last
// record and the paint after it. The view's model copies the same cells into its own vector.
// Prints both times and their ratio (goal: grid <= 1.5 x the view), and a sorted paint.

#include "CellsModelBaseline.h"
#include "bench/BenchTiming.h"
#include "lib/UIclassic/utlSMSGrid.h"
#include "platform/data/DBClient.h"
#include "platform/data/DataPacket.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QKeyEvent>
#include <QTableView>

#include <algorithm>
#include <cstdio>
#include <random>
#include <vector>

using namespace Qt::StringLiterals;
using namespace yb;
using yb::bench::TCellsModel;

namespace {

constexpr int kRows = 100'000;
// Each run builds a fresh grid and a fresh view; main keeps the smallest of the three figures for
// each.
constexpr int kRuns = 3;

// Cells is flat and row-major, with six values per row in the order of Fields, so the reserve of
// kRows × 6 cells covers every insert. Id runs from 1. Mobile is "13" plus nine zero-padded
// digits, filling its size of 11. Amount runs from 0.00 to 999.99. SendTime rises by 1/1440 per
// row.
TDataPacketTable makeTable() {
    static const QString kNames = u"王李张刘陈杨黄赵吴周徐孙马朱胡郭何高林罗伟芳娜秀英敏静丽强磊"_s;
    std::mt19937 rng(20080517);
    TDataPacketTable table;
    table.Fields = {{u"Id"_s, ftInteger, 0},     {u"Name"_s, ftString, 20},
                    {u"Mobile"_s, ftString, 11}, {u"Amount"_s, ftFloat, 0},
                    {u"SendTime"_s, ftDateTime}, {u"Enabled"_s, ftBoolean}};
    table.RowCount = kRows;
    table.Cells.reserve(static_cast<std::size_t>(kRows) * table.Fields.size());
    for (int i = 0; i < kRows; ++i) {
        QString name;
        for (unsigned k = 0, n = 2 + rng() % 3; k < n; ++k)
            name += kNames[rng() % kNames.size()];
        table.Cells.insert(table.Cells.end(),
                           {i + 1, name, u"13%1"_s.arg(rng() % 1'000'000'000, 9, 10, QChar(u'0')),
                            (rng() % 100'000) / 100.0,
                            QVariant::fromValue(TDateTime(39000.0 + i / 1440.0)), rng() % 2 == 0});
    }
    return table;
}

// Every step is read from one running timer, so each printed step is the difference of two
// readings. The returned figure covers load, first paint, Ctrl+End and the second paint.
double gridRun(const TDataPacketTable& decoded, double* sortedMs) {
    TClientDataSet ds;
    TDataSource source(&ds);
    TSMSDbGrid grid;
    grid.SetDefaultRowHeight(18);
    // One grid column per field, bound by field name.
    for (const TFieldDef& def : decoded.Fields)
        grid.Columns().Add().SetFieldName(def.Name);
    grid.resize(1000, 600);
    grid.show();
    grid.SetDataSource(&source);
    // The copy is made before the timer starts because LoadTable takes the table by move; only the
    // load itself is timed.
    TDataPacketTable copy = decoded;
    QElapsedTimer timer;
    timer.start();
    ds.LoadTable(std::move(copy));
    const double loadMs = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    // grab renders the widget into a pixmap, which makes the paint happen now instead of on a
    // later event.
    grid.grab();
    const double paintMs = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    // sendEvent hands Ctrl+End straight to the grid's key handling, which moves to the last record
    // with no event loop running.
    QKeyEvent end(QEvent::KeyPress, Qt::Key_End, Qt::ControlModifier);
    QApplication::sendEvent(&grid, &end);
    const double endMs = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    grid.grab();
    std::printf("  grid steps: load %.1f, first paint %.1f, last record %.1f, paint %.1f ms\n",
                loadMs, paintMs - loadMs, endMs - paintMs,
                static_cast<double>(timer.nsecsElapsed()) / 1e6 - endMs);
    const double ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    // The sort is timed apart from the returned figure. Sorting is cleared first so every run
    // sorts from the same state; then column 1 (Name) is sorted and painted.
    timer.restart();
    grid.GetDataController().ClearSorting();
    grid.GetDataController().SortColumn(grid.Columns()[1], 2);
    grid.grab();
    *sortedMs = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    // Reads the dataset's current record after the sort; a value below 1 means there is none.
    if (ds.RecNo() < 1) std::printf("no record\n");
    return ms;
}

double viewRun(const TDataPacketTable& decoded) {
    TCellsModel model;
    QTableView view;
    view.setModel(&model);
    view.verticalHeader()->setDefaultSectionSize(18);
    view.resize(1000, 600);
    view.show();
    QElapsedTimer timer;
    timer.start();
    // The model copies the cells inside the timed span, matching the grid's load.
    model.Reset(decoded);
    view.grab();
    // Selecting the last row and scrolling to the bottom matches the grid's Ctrl+End.
    view.selectRow(kRows - 1);
    view.scrollToBottom();
    view.grab();
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
    bench::StartBenchmark(argc, argv);
    // Unless the environment already names a platform, Qt runs offscreen, so the benchmark needs
    // no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Made once; every load on either side gets its own copy.
    const TDataPacketTable decoded = makeTable();
    double grid = 1e300;
    double view = 1e300;
    double sorted = 1e300;
    // Grid and view alternate within each run, so both see the machine in the same state. Starting
    // at 1e300 lets the first run's figures become the minimum.
    for (int run = 0; run < kRuns; ++run) {
        double s = 0;
        grid = std::min(grid, gridRun(decoded, &s));
        sorted = std::min(sorted, s);
        view = std::min(view, viewRun(decoded));
    }
    {
        // A dataset with no grid, loaded once and timed, shows how much of the grid's load figure
        // is the dataset's own.
        TClientDataSet bare;
        TDataPacketTable copy = decoded;
        QElapsedTimer timer;
        timer.start();
        bare.LoadTable(std::move(copy));
        std::printf("  for information: the dataset's load without a grid %.1f ms\n",
                    static_cast<double>(timer.nsecsElapsed()) / 1e6);
    }
    std::printf("load %d records, paint, last record, paint (best of %d):\n", kRows, kRuns);
    bench::PrintGoal("form grid / QTableView", grid, view, 1.5);
    std::printf("  form grid sorted by Name descending and painted: %.1f ms\n", sorted);
    return 0;
}
