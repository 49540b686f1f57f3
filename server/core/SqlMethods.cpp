#include "server/core/SqlMethods.h"

#include "platform/data/DataPacket.h"
#include "server/core/RelayService.h"
#include "server/core/ResultPacket.h"
#include "server/core/ServerContext.h"
#include "server/core/ServerError.h"
#include "server/core/ServerSettings.h"
#include "server/core/StatementPacket.h"

namespace yb {

void RegisterSqlMethods(TRelayHandlers& handlers, TServerContext& context) {
    // Runs beside other calls: a text that only reads takes a reading connection of its own;
    // one that writes waits for the server's lock like every other call.
    context.RunBesideOtherCalls("ybOpenSql");
    handlers.ybOpenSql = [&context](const QString& szSQL) -> QVariant {
        try {
            return RelayQueryPacket([&](const SqlStatementReader& reader) {
                return context.Engine().ReadSql(szSQL, reader);
            });
        } catch (const ERelayNeedsWriter&) {
        }
        const std::lock_guard lock(context.Mutex());
        return RelayQueryPacket([&](const SqlStatementReader& reader) {
            return context.Engine().OpenSql(szSQL, reader);
        });
    };
    handlers.ybDoSql = [&context](const QString& szSQL) {
        context.Engine().DoSql(szSQL);
        return 0;
    };
    handlers.ybDatasetInsertIdentity = [&context](const QString& TableName, const QVariant& Data,
                                                  const QString& IdField) {
        // Bound straight from the decoded cells: a packet may hold tens of thousands of rows.
        const TDataPacketTable table = DecodeRequestPacket(Data);
        QStringList fields;
        for (const TFieldDef& field : table.Fields)
            fields.append(field.Name);
        return context.Engine().DatasetInsertIdentity(TableName, IdField, fields, table.RowCount,
                                                      table.Cells);
    };
    handlers.trlOpenSql = [&context](const QString& szSQL) -> QVariant {
        const QString name = CurrentQueryDbName(context.Store());
        if (name.isEmpty()) throw EServerError(QStringLiteral("未设置查询帐套"));
        return RelayQueryPacket([&](const SqlStatementReader& reader) {
            return context.Engine().TrlOpenSql(name, szSQL, reader);
        });
    };
}

}  // namespace yb
