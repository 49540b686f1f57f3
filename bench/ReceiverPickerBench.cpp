// The receiver pickers against bare Qt views in the same run, offscreen unless a platform is
// set. Prints the best of several rounds of each side and their ratio.
//
// 1. The receiver picker: 20,000 ERP partners (every tenth mobile empty or of five digits),
//    decoded before the clock starts. Timed: the fill of the shown grid (600 x 400), "全选",
//    the result of the 18,000 kept rows, one paint. Baseline: a bare QTableWidget of that size
//    filled with the kept rows' five texts and painted (goal: <= 2 x).
// 2. The goods picker: one level of 20,000 goods (every fifth with children) loaded into the
//    shown picker's dataset, first paint. Baseline: FormGridBench's bare model in a QTableView
//    of the grid's size (goal: <= 1.5 x).

#include "CellsModelBaseline.h"
#include "TableWidgetBaseline.h"
#include "bench/BenchTiming.h"
#include "client/messaging/send/uSmsSelContactor.h"
#include "client/messaging/send/uSmsSelGoods.h"
#include "platform/data/DataPacket.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QTableView>

#include <algorithm>
#include <cstdio>

using namespace Qt::StringLiterals;
using namespace yb;

namespace {

constexpr int kPartners = 20'000;
constexpr int kGoods = 20'000;
constexpr int kRounds = 5;

double elapsedMs(const QElapsedTimer& timer) {
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

QString mobileOf(int i) {
    if (i % 10 != 0) return u"139%1"_s.arg(i, 8, 10, QChar(u'0'));
    return i % 20 == 0 ? QString() : u"13900"_s;
}

TDataPacketTable partnerTable() {
    TDataPacketTable table;
    table.Fields = {{u"FullName"_s, ftString, 50}, {u"Mobile"_s, ftString, 20}};
    table.RowCount = kPartners;
    for (int i = 0; i < kPartners; ++i)
        table.Cells.insert(table.Cells.end(), {u"往来单位%1"_s.arg(i), mobileOf(i)});
    return table;
}

TDataPacketTable goodsTable() {
    TDataPacketTable table;
    table.Fields = {{u"Id"_s, ftString, 20},
                    {u"Code"_s, ftString, 20},
                    {u"Name"_s, ftString, 50},
                    {u"HasChildren"_s, ftBoolean, 0}};
    table.RowCount = kGoods;
    for (int i = 0; i < kGoods; ++i) {
        const QString code = u"%1"_s.arg(i, 6, 10, QChar(u'0'));
        table.Cells.insert(table.Cells.end(), {code, code, u"商品%1"_s.arg(i), i % 5 == 0});
    }
    return table;
}

double contactorRun(const TDataPacketTable& decoded, int& kept) {
    TClientDataSet partners;
    TDataPacketTable copy = decoded;
    partners.LoadTable(std::move(copy));
    TfrmSelContactor form;
    form.grdContactor->setFixedSize(600, 400);
    form.show();
    QApplication::processEvents();

    QElapsedTimer timer;
    timer.start();
    FillContactorGrid(form.Grid(), partners, TContactorPage::Trelm);
    form.btnSelectAllClick();
    TSmsRec2 result;
    ContactorResult(form.Grid(), false, result);
    form.grdContactor->viewport()->repaint();
    QApplication::processEvents();
    const double ms = elapsedMs(timer);
    kept = static_cast<int>(result.Items.size());
    return ms;
}

double contactorBaseline(const TDataPacketTable& decoded) {
    std::vector<std::pair<QString, QString>> rows;
    for (qsizetype i = 0; i < decoded.RowCount; ++i) {
        const QString mobile = decoded.Cells[static_cast<std::size_t>(i * 2 + 1)].toString();
        if (!mobile.isEmpty() && mobile.size() == 11)
            rows.emplace_back(decoded.Cells[static_cast<std::size_t>(i * 2)].toString(), mobile);
    }
    return bench::FillTableWidgetMs(QSize(600, 400), 5, static_cast<int>(rows.size()),
                                    [&rows](int row, const auto& set) {
                                        set(0, QString::number(row + 1));
                                        set(1, u"√"_s);
                                        set(2, rows[static_cast<std::size_t>(row)].first);
                                        set(3, rows[static_cast<std::size_t>(row)].second);
                                        set(4, QString());
                                    });
}

double goodsRun(const TDataPacketTable& decoded, QSize& gridSize) {
    TfrmSmsSelGoods form;
    form.show();
    QApplication::processEvents();
    gridSize = form.grdGoods->size();
    TDataPacketTable copy = decoded;
    QElapsedTimer timer;
    timer.start();
    form.cdsGoods.LoadTable(std::move(copy));
    form.grdGoods->grab();
    return elapsedMs(timer);
}

double goodsBaseline(const TDataPacketTable& decoded, QSize size) {
    bench::TCellsModel model;
    QTableView view;
    view.setModel(&model);
    view.verticalHeader()->setDefaultSectionSize(21);
    view.resize(size);
    view.show();
    QApplication::processEvents();
    QElapsedTimer timer;
    timer.start();
    model.Reset(decoded);
    view.grab();
    return elapsedMs(timer);
}

}  // namespace

int main(int argc, char** argv) {
    bench::StartBenchmark(argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    const TDataPacketTable partners = partnerTable();
    double picker = 1e300;
    double widget = 1e300;
    int kept = 0;
    for (int round = 0; round < kRounds; ++round) {
        picker = std::min(picker, contactorRun(partners, kept));
        widget = std::min(widget, contactorBaseline(partners));
    }
    std::printf(
        "receiver picker: %d partners, %d kept; fill, select all, result, paint "
        "(best of %d):\n",
        kPartners, kept, kRounds);
    bench::PrintGoal("grdContactor / QTableWidget", picker, widget, 2.0);

    const TDataPacketTable goods = goodsTable();
    double grid = 1e300;
    double view = 1e300;
    QSize size;
    for (int round = 0; round < kRounds; ++round) {
        grid = std::min(grid, goodsRun(goods, size));
        view = std::min(view, goodsBaseline(goods, size));
    }
    std::printf("goods picker: one level of %d goods, load and first paint (best of %d):\n", kGoods,
                kRounds);
    bench::PrintGoal("grdGoods / QTableView", grid, view, 1.5);
    return 0;
}
