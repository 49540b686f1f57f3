// An SMS group of 10,000 members: its packet loaded twice through the members' source (the
// second load frees the first load's 10,000 member objects), then the members' grid filled
// into a shown TStringGrid (offscreen unless a platform is set). For scale, the same run
// fills a bare QTableWidget with 10,000 rows of five texts. The program prints the best of
// several rounds of each and their ratio.

#include "TableWidgetBaseline.h"
#include "bench/BenchTiming.h"
#include "client/messaging/groups/ybSMSGroupUtils.h"
#include "platform/data/DB.h"
#include "platform/ui/Grids.h"

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>

namespace {

using namespace yb;

constexpr int kMembers = 10'000;
constexpr int kRounds = 5;

QString mobile(int i) {
    return QStringLiteral("139%1").arg(i, 8, 10, QChar(u'0'));
}

QVariant membersPacket() {
    TClientDataSet rows;
    rows.FieldDefs().Add(QStringLiteral("Id"), ftInteger);
    rows.FieldDefs().Add(QStringLiteral("Name"), ftString, 50);
    rows.FieldDefs().Add(QStringLiteral("Mobile"), ftString, 20);
    rows.FieldDefs().Add(QStringLiteral("AllowSend"), ftString, 5);
    rows.FieldDefs().Add(QStringLiteral("Enabled"), ftString, 5);
    rows.CreateDataSet();
    for (int i = 0; i < kMembers; ++i) {
        rows.Append();
        rows.FieldByName(u"Id").SetAsInteger(i + 1);
        rows.FieldByName(u"Name").SetAsString(QStringLiteral("成员%1").arg(i));
        rows.FieldByName(u"Mobile").SetAsString(mobile(i));
        rows.FieldByName(u"AllowSend")
            .SetAsString(i % 3 == 0 ? QStringLiteral("False") : QStringLiteral("True"));
        rows.FieldByName(u"Enabled").SetAsString(QStringLiteral("True"));
        rows.Post();
    }
    return rows.Data();
}

double membersMs(const QVariant& packet) {
    TStringGrid grid;
    grid.Model().SetColCount(5);
    grid.resize(600, 600);
    grid.show();
    QApplication::processEvents();
    TSMSGroupMembersDataSource source;
    TSMSGroupMembers members;
    members.SetDataSource(&source);

    QElapsedTimer timer;
    timer.start();
    source.LoadData(packet);
    source.LoadData(packet);
    members.FillGrid(grid.Model());
    QApplication::processEvents();
    const double ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    if (members.Count() != kMembers || grid.Model().RowCount() != kMembers + 1)
        std::fprintf(stderr, "unexpected member or row count\n");
    return ms;
}

double tableWidgetMs() {
    return bench::FillTableWidgetMs({600, 600}, 5, kMembers, [](int row, auto&& set) {
        set(0, QString::number(row + 1));
        set(1, QStringLiteral("成员%1").arg(row));
        set(2, mobile(row));
        set(3, row % 3 == 0 ? QString() : QStringLiteral("√"));
        set(4, QStringLiteral("True"));
    });
}

}  // namespace

int main(int argc, char** argv) {
    bench::StartBenchmark(argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QVariant packet = membersPacket();
    double members = 1e300;
    double table = 1e300;
    for (int round = 0; round < kRounds; ++round) {
        members = std::min(members, membersMs(packet));
        table = std::min(table, tableWidgetMs());
    }
    std::printf("%d members loaded twice, then FillGrid into a shown TStringGrid: %.1f ms\n",
                kMembers, members);
    std::printf("bare QTableWidget filled with %d rows x 5 texts:                 %.1f ms\n",
                kMembers, table);
    bench::PrintGoal("members / QTableWidget", members, table, 2.0);
    return 0;
}
