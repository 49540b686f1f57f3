// The messenger's contact tree filled with 20,000 contacts in 800 groups of 25 (every group
// filled with its members) and 5 SMS groups, the SQL answered from prebuilt datasets through
// the tree's data source. For scale, a bare QTreeWidget gets the same 800 + 20,000 items with
// the same texts and two icons each (updates off in both). Then "全选" against setting every
// icon of the bare tree. Offscreen, one run each; goal for the fill: at most 1.5 times.

#include "bench/BenchTiming.h"
#include "client/shell/uSmsAloneMainForm.h"
#include "platform/data/DBClient.h"

#include <QApplication>
#include <QHash>
#include <QPainter>
#include <QPixmap>
#include <QRegularExpression>
#include <QTreeWidget>

#include <cstdio>

namespace {

using namespace yb;
using yb::bench::bestMilliseconds;

// 800 groups of 25 make 20,000 contacts; counting the groups themselves, the bare tree holds
// 20,800 items.
constexpr int kGroups = 800;
constexpr int kPerGroup = 25;
constexpr int kSmsGroups = 5;

// Writes the rows into a packet and loads it into a dataset, then returns the dataset's table, so
// each prebuilt table has the form a loaded dataset holds.
TDataPacketTable tableOf(const TFieldDefList& fields, const std::vector<QVariantList>& rows) {
    TDataPacketWriter writer(fields);
    for (const QVariantList& row : rows)
        writer.AddRow(row);
    TClientDataSet data;
    data.SetData(writer.Finish());
    return data.Table();
}

// Holds every answer the tree's queries need, built before timing so the fill measures the tree
// and not the data: the group list, counts of kPerGroup and of 0, an empty member table, each
// group's members by id, and the SMS groups as a raw packet.
struct TPrebuilt {
    TDataPacketTable Groups;
    TDataPacketTable Count;
    TDataPacketTable NoCount;
    TDataPacketTable Empty;
    QHash<int, TDataPacketTable> Members;
    QVariant SmsGroups;
};

TPrebuilt prebuild() {
    TPrebuilt p;
    std::vector<QVariantList> groups;
    for (int g = 1; g <= kGroups; ++g)
        groups.push_back({g, QStringLiteral("分组%1").arg(g), QString(), 1});
    p.Groups = tableOf({{QStringLiteral("Id"), ftInteger},
                        {QStringLiteral("FullName"), ftString, 50},
                        {QStringLiteral("Comment"), ftString, 200},
                        {QStringLiteral("OperId"), ftInteger}},
                       groups);
    p.Count = tableOf({{QStringLiteral("Count"), ftInteger}}, {{kPerGroup}});
    p.NoCount = tableOf({{QStringLiteral("Count"), ftInteger}}, {{0}});
    const TFieldDefList memberFields = {{QStringLiteral("Id"), ftInteger},
                                        {QStringLiteral("FullName"), ftString, 50},
                                        {QStringLiteral("Mobile"), ftString, 20}};
    p.Empty = tableOf(memberFields, {});
    for (int g = 1; g <= kGroups; ++g) {
        std::vector<QVariantList> members;
        for (int i = 0; i < kPerGroup; ++i) {
            // Ids continue across groups: group 2, member 0 has id 26, name 联系人26 and mobile
            // 13900000026.
            const int id = (g - 1) * kPerGroup + i + 1;
            members.push_back({id, QStringLiteral("联系人%1").arg(id),
                               QStringLiteral("139%1").arg(id, 8, 10, QChar(u'0'))});
        }
        p.Members.insert(g, tableOf(memberFields, members));
    }
    TDataPacketWriter sms({{QStringLiteral("Id"), ftInteger},
                           {QStringLiteral("GroupName"), ftString, 50},
                           {QStringLiteral("SPCode"), ftString, 20},
                           {QStringLiteral("Enabled"), ftBoolean},
                           {QStringLiteral("GroupNameSend"), ftBoolean}});
    for (int s = 1; s <= kSmsGroups; ++s)
        sms.AddRow(QVariantList{s, QStringLiteral("电网%1").arg(s),
                                QStringLiteral("1065760000%1").arg(s), true, false});
    p.SmsGroups = sms.Finish();
    return p;
}

// Answers the tree's SQL from the prebuilt tables.
TContactSource sourceOf(const TPrebuilt& p) {
    // The static pattern pulls the group id out of a query's GroupId=n.
    static const QRegularExpression groupId(QStringLiteral("GroupId=(\\d+)"));
    // The checks run in order: the group list query first, then any count query (kPerGroup when it
    // names a group, 0 otherwise), then the named group's members, and the empty table for
    // anything else. An id missing from Members yields a default-constructed table. Both callbacks
    // hold p by reference, so the prebuilt data must outlive the source, as it does in main.
    return {[&p](const QString& sql, TClientDataSet& data) {
                const QRegularExpressionMatch match = groupId.match(sql);
                const bool counting = sql.contains(u"Count(");
                TDataPacketTable table;
                if (sql.contains(u"FROM sms_ContactorGroup WHERE"))
                    table = p.Groups;
                else if (counting)
                    table = match.hasMatch() ? p.Count : p.NoCount;
                else if (match.hasMatch())
                    table = p.Members.value(match.captured(1).toInt());
                else
                    table = p.Empty;
                data.LoadTable(std::move(table));
            },
            [&p](QVariant& data, QString&) {
                data = p.SmsGroups;
                return true;
            }};
}

// A solid 16 x 16 square; the colours only tell the images apart.
QIcon square(QColor color) {
    QPixmap pixmap(16, 16);
    pixmap.fill(color);
    return QIcon(pixmap);
}

}  // namespace

int main(int argc, char** argv) {
    bench::StartBenchmark(argc, argv);
    // Defaults to the offscreen platform unless the caller chose one; it must be set before
    // QApplication is constructed.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const TPrebuilt prebuilt = prebuild();
    const TContactSource source = sourceOf(prebuilt);

    TybTreeView tree;
    tree.SetImages({square(Qt::white), square(Qt::green), square(Qt::gray), square(Qt::blue)});
    tree.SetStateImages({QIcon(), square(Qt::cyan), square(Qt::yellow), square(Qt::magenta)});
    tree.resize(280, 600);
    tree.show();
    // Each is timed as a single run: one fill, then one select all on the filled tree, with the
    // node count taken between them for the report.
    const double fill = bestMilliseconds([&] { FillContactTree(tree, source, 1); }, 1);
    const int nodes = static_cast<int>(TreeNodes(tree).size());
    const double selectAll = bestMilliseconds([&] { CheckAllGroups(tree, true); }, 1);

    // The bare tree: the same items, texts and two icons each.
    QTreeWidget bare;
    bare.setHeaderHidden(true);
    bare.resize(280, 600);
    bare.show();
    const QIcon checkIcon = square(Qt::white);
    const QIcon kindIcon = square(Qt::cyan);
    const QIcon checkedIcon = square(Qt::green);
    const double bareFill = bestMilliseconds(
        [&] {
            // Updates are off during the fill to match the contact tree, and clear() drops the
            // items of any earlier fill.
            bare.setUpdatesEnabled(false);
            bare.clear();
            for (int g = 1; g <= kGroups; ++g) {
                auto* group = new QTreeWidgetItem(&bare);
                // Group 3 gives 分组3 (0/25).
                group->setText(0, QStringLiteral("分组%1 (0/%2)").arg(g).arg(kPerGroup));
                group->setIcon(0, checkIcon);
                group->setIcon(1, kindIcon);
                // Member names come from column 1 of each group's table, the same names the
                // contact tree is filled from.
                const TDataPacketTable& members = prebuilt.Members[g];
                for (qsizetype r = 0; r < members.RowCount; ++r) {
                    auto* item = new QTreeWidgetItem(group);
                    item->setText(0, members.Cell(r, 1).toString());
                    item->setIcon(0, checkIcon);
                    item->setIcon(1, kindIcon);
                }
            }
            // Only the first group is expanded.
            bare.topLevelItem(0)->setExpanded(true);
            bare.setUpdatesEnabled(true);
        },
        1);
    const double bareSelectAll = bestMilliseconds(
        [&] {
            // Visits every item, groups and contacts alike, 20,800 in all, and gives each the
            // checked icon.
            for (QTreeWidgetItemIterator it(&bare); *it; ++it)
                (*it)->setIcon(0, checkedIcon);
        },
        1);

    // Select all is reported with its ratio only; the goal line below applies to the fill alone.
    std::printf(
        "\nContact tree, %d groups of %d contacts and %d SMS groups (%d nodes), offscreen, one "
        "run:\n"
        "  bare QTreeWidget, same items (baseline): %8.2f ms\n"
        "  bare tree, every icon set (baseline):    %8.2f ms\n"
        "  select all (全选):                        %8.2f ms   ratio %5.2f\n",
        kGroups, kPerGroup, kSmsGroups, nodes, bareFill, bareSelectAll, selectAll,
        selectAll / bareSelectAll);
    bench::PrintGoal("FillContactTree / bare QTreeWidget", fill, bareFill, 1.5);
    return 0;
}
