/*
 * Implements the broadcast relay methods over the Broadcast table and binds them into the relay
 * handlers. Each method first resolves the session. Listing and receiving need any signed-in
 * operator, while adding, modifying and deleting need an administrator sign-in. Writes pass
 * CheckBroadcast first, and every statement is scoped by the signed-in account's Id. A row of
 * another account therefore matches nothing and reads as missing. Results go back as packets built
 * by QueryPacket with the declared field types.
 */
#include "server/core/BroadcastMethods.h"

#include "server/core/MethodSupport.h"
#include "server/core/RelayService.h"
#include "server/core/ServerContext.h"
#include "server/sql/SqliteConnection.h"

namespace yb {

namespace {

// The checks of a broadcast's values; "" when they pass.
QString CheckBroadcast(TServerContext& context, const QString& content, int type,
                       TDateTime finishTime) {
    // Content of only blanks is refused, and both add and modify store the trimmed text, so stored
    // content never starts or ends with blanks.
    if (content.trimmed().isEmpty()) return QStringLiteral("广播内容不能为空");
    if (type != 0 && type != 1) return QStringLiteral("广播类型不正确！");
    // The finish time is checked against the server's clock, not the client's; a finish time equal
    // to now passes.
    if (finishTime < context.Now()) return QStringLiteral("截至时间不能早于当前时间！");
    return {};
}

QString MissingBroadcastText() {
    return QStringLiteral("广播不存在！");
}

// Lists every broadcast of the signed-in account, expired ones included, oldest first; Id orders
// rows with the same creation time.
bool YBGetBroadcasts(TServerContext& context, QVariant& Data, QString& LastError) {
    const auto signedIn = RequireSignIn(context, LastError);
    if (!signedIn) return false;
    Data =
        QueryPacket(context.Store().Handle(),
                    {{QStringLiteral("Id"), SqlFieldType::Integer},
                     {QStringLiteral("Content"), SqlFieldType::Text},
                     {QStringLiteral("BroadcastType"), SqlFieldType::Integer},
                     {QStringLiteral("CreateTime"), SqlFieldType::DateTime},
                     {QStringLiteral("FinishTime"), SqlFieldType::DateTime}},
                    QStringLiteral("SELECT Id, Content, BroadcastType, CreateTime, FinishTime FROM "
                                   "Broadcast WHERE AccountId = ? ORDER BY CreateTime, Id"),
                    {signedIn->Account.Id});
    return true;
}

bool YBAddBroadcast(TServerContext& context, const QString& Content, int BroadcastType,
                    TDateTime FinishTime, QString& LastError) {
    // The row records both the account and the filing operator, and CreateTime comes from the
    // server clock rather than the client.
    const auto signedIn = RequireAdminSignIn(context, LastError);
    if (!signedIn) return false;
    LastError = CheckBroadcast(context, Content, BroadcastType, FinishTime);
    if (!LastError.isEmpty()) return false;
    ExecuteSqlite(context.Store().Handle(),
                  QStringLiteral("INSERT INTO Broadcast (AccountId, OperatorId, Content, "
                                 "BroadcastType, CreateTime, FinishTime) VALUES "
                                 "(?, ?, ?, ?, ?, ?)"),
                  {signedIn->Account.Id, signedIn->Operator.Id, Content.trimmed(), BroadcastType,
                   context.Now().Value, FinishTime.Value});
    return true;
}

bool YBModifyBroadcast(TServerContext& context, int Id, const QString& Content, int BroadcastType,
                       TDateTime FinishTime, QString& LastError) {
    const auto signedIn = RequireAdminSignIn(context, LastError);
    if (!signedIn) return false;
    LastError = CheckBroadcast(context, Content, BroadcastType, FinishTime);
    if (!LastError.isEmpty()) return false;
    sqlite3* db = context.Store().Handle();
    ExecuteSqlite(db,
                  QStringLiteral("UPDATE Broadcast SET Content = ?, BroadcastType = ?, "
                                 "FinishTime = ? WHERE Id = ? AND AccountId = ?"),
                  {Content.trimmed(), BroadcastType, FinishTime.Value, Id, signedIn->Account.Id});
    // RowChanged turns zero changed rows into the missing-broadcast text. An Id that belongs to
    // another account matches nothing here and so reads as missing.
    return RowChanged(db, MissingBroadcastText(), LastError);
}

bool YBDeleteBroadcast(TServerContext& context, int Id, QString& LastError) {
    const auto signedIn = RequireAdminSignIn(context, LastError);
    if (!signedIn) return false;
    sqlite3* db = context.Store().Handle();
    ExecuteSqlite(db, QStringLiteral("DELETE FROM Broadcast WHERE Id = ? AND AccountId = ?"),
                  {Id, signedIn->Account.Id});
    return RowChanged(db, MissingBroadcastText(), LastError);
}

// A client receives unexpired rows, those with FinishTime strictly after now. These are the
// account's own rows of either type, plus the type-1 rows of the account named as AgentId in this
// account's AccountState row. With no AccountState row the subquery yields NULL, the equality is
// never true, and only the account's own rows come back.
bool YBReceiveBroadcasts(TServerContext& context, QVariant& Data, QString& LastError) {
    const auto signedIn = RequireSignIn(context, LastError);
    if (!signedIn) return false;
    Data = QueryPacket(
        context.Store().Handle(),
        {{QStringLiteral("Content"), SqlFieldType::Text},
         {QStringLiteral("CreateTime"), SqlFieldType::DateTime}},
        QStringLiteral("SELECT b.Content, b.CreateTime FROM Broadcast b WHERE b.FinishTime "
                       "> ? AND (b.AccountId = ? OR (b.BroadcastType = 1 AND b.AccountId = "
                       "(SELECT AgentId FROM AccountState WHERE AccountId = ?))) "
                       "ORDER BY b.CreateTime, b.Id"),
        {context.Now().Value, signedIn->Account.Id, signedIn->Account.Id});
    return true;
}

}  // namespace

void RegisterBroadcastMethods(TRelayHandlers& handlers, TServerContext& context) {
    const TRelayBinder bind(context);
    bind(handlers.YBGetBroadcasts, YBGetBroadcasts);
    bind(handlers.YBAddBroadcast, YBAddBroadcast);
    bind(handlers.YBModifyBroadcast, YBModifyBroadcast);
    bind(handlers.YBDeleteBroadcast, YBDeleteBroadcast);
    bind(handlers.YBReceiveBroadcasts, YBReceiveBroadcasts);
}

}  // namespace yb
