/*
 * Implements the relay-backed contact store. Read and Insert pass straight to OpenSql and
 * DatasetInsertIdentity. Remove runs the DELETE that RemoveRowsSql builds through DoSql;
 * RemoveRowsSql limits the DELETE to one operator and folds the sorted ids into ranges.
 */
#include "client/messaging/contacts/uContactorStore.h"

#include "client/service/uSmsCom.h"

#include <QStringList>

#include <algorithm>
#include <vector>

namespace yb {

QString RemoveRowsSql(const QString& table, qint64 operId, std::span<const qint64> ids) {
    std::vector<qint64> sorted(ids.begin(), ids.end());
    // Sorting first lets each run of neighbouring ids be found in one pass.
    std::sort(sorted.begin(), sorted.end());
    // Runs of consecutive ids, as an insert hands them out, are one range each.
    QStringList ranges;
    for (std::size_t i = 0; i < sorted.size();) {
        std::size_t end = i + 1;
        // Duplicates also extend a run: 9,3,4,5,9 sorts to 3,4,5,9,9 and gives "Id BETWEEN 3 AND 5
        // OR Id=9".
        while (end < sorted.size() && sorted[end] <= sorted[end - 1] + 1)
            ++end;
        ranges << (sorted[i] == sorted[end - 1]
                       ? QStringLiteral("Id=%1").arg(SqlInt(sorted[i]))
                       : QStringLiteral("Id BETWEEN %1 AND %2")
                             .arg(SqlInt(sorted[i]), SqlInt(sorted[end - 1])));
        i = end;
    }
    // With no ids there are no ranges, so the answer is an empty text and not a DELETE with an
    // empty condition.
    if (ranges.isEmpty()) return {};
    return QStringLiteral(" DELETE FROM %1 WHERE OperId=%2 AND (%3) ")
        .arg(table, SqlInt(operId), ranges.join(QStringLiteral(" OR ")));
}

void TRelayContactorStore::Read(const QString& sql, TClientDataSet& rows) {
    OpenSql(sql, rows);
}

QString TRelayContactorStore::Insert(const QString& table, const QVariant& rows,
                                     const QString& idField) {
    return DatasetInsertIdentity(table, rows, idField);
}

void TRelayContactorStore::Remove(const QString& table, qint64 operId,
                                  std::span<const qint64> ids) noexcept {
    DoSql(RemoveRowsSql(table, operId, ids));  // a failure is logged
}

}  // namespace yb
