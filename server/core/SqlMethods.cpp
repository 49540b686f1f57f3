#include "server/core/SqlMethods.h"

#include "platform/data/DataPacket.h"
#include "server/core/RelayService.h"
#include "server/core/ResultPacket.h"
#include "server/core/ServerContext.h"
#include "server/core/ServerError.h"
#include "server/core/ServerSettings.h"
#include "server/core/StatementPacket.h"

namespace yb {

namespace {

QVariant ybOpenSql(TServerContext& context, const QString& szSQL) {
    try {
        return RelayQueryPacket([&](const SqlStatementReader& reader) {
            return context.Engine().ReadSql(szSQL, reader);
        });
    } catch (const ERelayNeedsWriter&) {
    }
    const std::lock_guard lock(context.Mutex());
    return RelayQueryPacket(
        [&](const SqlStatementReader& reader) { return context.Engine().OpenSql(szSQL, reader); });
}

int ybDoSql(TServerContext& context, const QString& szSQL) {
    context.Engine().DoSql(szSQL);
    return 0;
}

QString ybDatasetInsertIdentity(TServerContext& context, const QString& TableName,
                                const QVariant& Data, const QString& IdField) {
    // Bound straight from the packet's bytes, a row at a time: a packet may hold tens of
    // thousands of rows, and a QString per text cell costs more than its insert.
    const TDataPacketRows rows = ScanRequestPacket(Data);
    QStringList fields;
    for (const TFieldDef& field : rows.Fields())
        fields.append(field.Name);
    SqliteRowBinder binder;
    std::vector<TDataPacketRows::TRawCell> cells;
    return context.Engine().DatasetInsertIdentity(
        TableName, IdField, fields, rows.RowCount(), [&](sqlite3_stmt* insert, qsizetype row) {
            cells.clear();
            rows.ReadRow(row, cells);
            for (std::size_t i = 0; i < cells.size(); ++i)
                BindRequestCell(binder, insert, int(i) + 1, cells[i]);
        });
}

QVariant trlOpenSql(TServerContext& context, const QString& szSQL) {
    const QString name = CurrentQueryDbName(context.Store());
    if (name.isEmpty()) throw EServerError(QStringLiteral("未设置查询帐套"));
    return RelayQueryPacket([&](const SqlStatementReader& reader) {
        return context.Engine().TrlOpenSql(name, szSQL, reader);
    });
}

}  // namespace

void RegisterSqlMethods(TRelayHandlers& handlers, TServerContext& context) {
    // Runs beside other calls: a text that only reads takes a reading connection of its own;
    // one that writes waits for the server's lock like every other call.
    context.RunBesideOtherCalls("ybOpenSql");

    const TRelayBinder bind(context);
    bind(handlers.ybOpenSql, ybOpenSql);
    bind(handlers.ybDoSql, ybDoSql);
    bind(handlers.ybDatasetInsertIdentity, ybDatasetInsertIdentity);
    bind(handlers.trlOpenSql, trlOpenSql);
}

}  // namespace yb
