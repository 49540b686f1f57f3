/*
 * Implements the relay methods that list, add, change and delete a signed-in account's operators,
 * and that read or set each operator's remaining count and send id. Each method first settles who
 * is calling. RequireSignIn lets the server's own account stand in, while RequireSessionSignIn,
 * RequireAdmin and FindTarget demand a session. FindTarget then looks up the named operator within
 * the session's account. Names and mobiles live in the store's Operator rows, while the remaining
 * count and send id live in the OperatorState table that LoadOperatorState reads.
 * RegisterOperatorMethods binds each method to its relay handler.
 */
#include "server/core/OperatorMethods.h"

#include "server/core/Gateway.h"
#include "server/core/MethodSupport.h"
#include "server/core/RelayService.h"
#include "server/core/ServerContext.h"
#include "server/sql/SqliteConnection.h"

namespace yb {

namespace {

struct TOperatorState {
    // -1 is what a missing OperatorState row yields; ybSetOperatorRemaining accepts -1 and refuses
    // anything lower.
    qint64 Remaining = -1;
    QString SendId;
};

TOperatorState LoadOperatorState(TServerContext& context, qint64 operatorId) {
    const SqlResultSet rows = QuerySqlite(
        context.Store().Handle(),
        QStringLiteral("SELECT Remaining, SendId FROM OperatorState WHERE OperatorId = ?"),
        {operatorId});
    // A missing state row gives these defaults rather than an error.
    if (rows.Rows.isEmpty()) return {};
    return {rows.Rows[0][0].toLongLong(), rows.Rows[0][1].toString()};
}

// This local text, not the one MethodSupport declares, is what RequireAdmin and ybModifyOperator
// give, since unqualified lookup inside this namespace finds it first.
QString AdminOnlyText() {
    return QStringLiteral("只有管理员才能管理操作员！");
}

QString UnknownOperatorText(const QString& name) {
    return QStringLiteral("操作员%1不存在！").arg(name.trimmed());
}

// The checks of a new or changed operator's name and mobile; "" when they pass.
QString CheckOperatorData(TServerContext& context, qint64 accountId, qint64 selfId,
                          const QString& name, const QString& mobile) {
    // Checked in this order, so only the first failure is reported. Any result of
    // CheckGatewayMobile other than 0 is treated as an invalid mobile.
    if (name.isEmpty()) return QStringLiteral("操作员名称必须录入！");
    if (mobile.isEmpty()) return QStringLiteral("手机号码必须录入！");
    if (CheckGatewayMobile(mobile) != 0) return QStringLiteral("手机号码无效！");
    const auto sameName = FindOperatorByName(context.Store(), accountId, name);
    // An operator whose Id is selfId is skipped, so a changed operator keeping its own name or
    // mobile passes. The name match ignores case and outer blanks.
    if (sameName && sameName->Id != selfId) return QStringLiteral("操作员%1已经存在！").arg(name);
    const auto sameMobile = context.Store().FindOperatorByMobile(accountId, mobile);
    if (sameMobile && sameMobile->Id != selfId)
        return QStringLiteral("手机号码%1已被其他操作员使用！").arg(mobile);
    return {};
}

// The session of an administrator who signed in, or none with LastError set.
std::optional<TSignedIn> RequireAdmin(TServerContext& context, QString& LastError) {
    // Unlike RequireAdminSignIn, the server's own account cannot stand in here: a session is
    // required.
    auto signedIn = RequireSessionSignIn(context, LastError);
    if (signedIn && !signedIn->Operator.IsAdmin) {
        LastError = AdminOnlyText();
        return std::nullopt;
    }
    return signedIn;
}

// The session and an operator of its account named by the client.
struct TOperatorTarget {
    TSignedIn Session;
    ServerOperator Operator;
};

enum class TCaller { AnyOperator, Administrator };

// The named operator of the session's account, or none with LastError set; a caller that
// must be the administrator is checked before the name.
std::optional<TOperatorTarget> FindTarget(TServerContext& context, TCaller caller,
                                          const QString& name, QString& LastError) {
    // For the administrator-only methods, the caller check runs before the name lookup, so a
    // non-administrator never learns whether a name exists.
    const auto signedIn = caller == TCaller::Administrator
                              ? RequireAdmin(context, LastError)
                              : RequireSessionSignIn(context, LastError);
    if (!signedIn) return std::nullopt;
    const auto oper = FindOperatorByName(context.Store(), signedIn->Account.Id, name);
    // The refusal quotes the trimmed name the client gave.
    if (!oper) {
        LastError = UnknownOperatorText(name);
        return std::nullopt;
    }
    return TOperatorTarget{*signedIn, *oper};
}

bool ybGetOperatorList(TServerContext& context, QVariant& OperatorList, QString& LastError) {
    const auto signedIn = RequireSignIn(context, LastError);
    if (!signedIn) return false;
    const bool admin = signedIn->Operator.IsAdmin;
    QList<QVariantList> rows;
    for (const ServerOperator& oper : context.Store().Operators(signedIn->Account.Id)) {
        // This runs one OperatorState query per operator.
        const TOperatorState state = LoadOperatorState(context, oper.Id);
        // Only an administrator sees the placeholder in the password column. ybModifyOperator
        // treats that placeholder as keeping the password, so an edited list sent back leaves
        // passwords unchanged.
        rows.append({oper.Name, admin ? QString::fromUtf16(OperatorPasswordPlaceholder) : QString(),
                     oper.Mobile, oper.IsAdmin, state.Remaining, state.SendId});
    }
    OperatorList = BuildPacket({{QStringLiteral("OperAccount"), SqlFieldType::Text},
                                {QStringLiteral("OperPassword"), SqlFieldType::Text},
                                {QStringLiteral("Mobile"), SqlFieldType::Text},
                                {QStringLiteral("IsAdmin"), SqlFieldType::Boolean},
                                {QStringLiteral("Remaining"), SqlFieldType::Integer},
                                {QStringLiteral("SendId"), SqlFieldType::Text}},
                               rows);
    return true;
}

bool ybAddOperator(TServerContext& context, const QString& OperatorAccount,
                   const QString& OperatorPassword, const QString& Mobile, QString& LastError) {
    const auto signedIn = RequireAdmin(context, LastError);
    if (!signedIn) return false;
    const QString name = OperatorAccount.trimmed();
    const QString mobile = Mobile.trimmed();
    LastError = CheckOperatorData(context, signedIn->Account.Id, 0, name, mobile);
    if (!LastError.isEmpty()) return false;
    // The new operator is added as a non-administrator with Id 0.
    context.Store().AddOperator({0, signedIn->Account.Id, name, mobile, false}, OperatorPassword);
    context.Log().Write(QStringLiteral("operator added"));
    return true;
}

bool ybModifyOperator(TServerContext& context, const QString& OldOperatorAccount,
                      const QString& NewOperatorAccount, const QString& NewOperatorPassword,
                      const QString& Mobile, QString& LastError) {
    const auto target = FindTarget(context, TCaller::AnyOperator, OldOperatorAccount, LastError);
    if (!target) return false;
    const auto& [signedIn, oper] = *target;
    // A non-administrator may change only itself. An administrator may change any operator except
    // an administrator, which the next check refuses.
    if (!signedIn.Operator.IsAdmin && oper.Id != signedIn.Operator.Id) {
        LastError = AdminOnlyText();
        return false;
    }
    // The administrator's password is the account's; it changes with ybChangePassword.
    if (oper.IsAdmin) {
        LastError = QStringLiteral("不能修改管理员！");
        return false;
    }
    const QString name = NewOperatorAccount.trimmed();
    const QString mobile = Mobile.trimmed();
    LastError = CheckOperatorData(context, signedIn.Account.Id, oper.Id, name, mobile);
    if (!LastError.isEmpty()) return false;
    // The name and mobile update and the password change run inside one transaction, which commits
    // only after both.
    sqlite3* db = context.Store().Handle();
    SqliteTransaction transaction(db);
    ExecuteSqlite(db, QStringLiteral("UPDATE Operator SET Name = ?, Mobile = ? WHERE Id = ?"),
                  {name, mobile, oper.Id});
    // Receiving the placeholder from ybGetOperatorList means the password stays as it is.
    if (NewOperatorPassword != QString::fromUtf16(OperatorPasswordPlaceholder))
        context.Store().SetOperatorPassword(oper.Id, NewOperatorPassword);
    transaction.Commit();
    context.Log().Write(QStringLiteral("operator %1 modified").arg(oper.Id));
    return true;
}

bool ybDeleteOperator(TServerContext& context, const QString& OperatorAccount, QString& LastError) {
    const auto target = FindTarget(context, TCaller::Administrator, OperatorAccount, LastError);
    if (!target) return false;
    const ServerOperator& oper = target->Operator;
    if (oper.IsAdmin) {
        LastError = QStringLiteral("不能删除管理员！");
        return false;
    }
    SqliteTransaction transaction(context.Store().Handle());
    // Cleared inside the same transaction as the delete, before the operator row goes.
    context.Store().ClearPendingPassword(oper.Id);  // a password sent and never used
    ExecuteSqlite(context.Store().Handle(), QStringLiteral("DELETE FROM Operator WHERE Id = ?"),
                  {oper.Id});
    transaction.Commit();
    context.Log().Write(QStringLiteral("operator %1 deleted").arg(oper.Id));
    return true;
}

bool ybOperatorIsAdmin(TServerContext& context, const QString& OperatorAccount, bool& IsAdmin,
                       QString& LastError) {
    const auto target = FindTarget(context, TCaller::AnyOperator, OperatorAccount, LastError);
    if (!target) return false;
    IsAdmin = target->Operator.IsAdmin;
    return true;
}

bool ybGetOperatorId(TServerContext& context, int& OperatorId, QString& LastError) {
    const auto signedIn = RequireSignIn(context, LastError);
    if (!signedIn) return false;
    // Ids beyond the 32-bit range are clamped rather than wrapped.
    OperatorId = ToRelayInt(signedIn->Operator.Id);
    return true;
}

bool ybOperatorRemaining(TServerContext& context, int& OperatorRemaining, QString& LastError) {
    const auto signedIn = RequireSignIn(context, LastError);
    if (!signedIn) return false;
    // A missing state row reports -1.
    OperatorRemaining = ToRelayInt(LoadOperatorState(context, signedIn->Operator.Id).Remaining);
    return true;
}

bool ybSetOperatorRemaining(TServerContext& context, const QString& OperatorAccount,
                            int OperatorRemaining, QString& LastError) {
    const auto target = FindTarget(context, TCaller::Administrator, OperatorAccount, LastError);
    if (!target) return false;
    const ServerOperator& oper = target->Operator;
    // The operator lookup runs first, so an unknown name is reported before an invalid count.
    if (OperatorRemaining < -1) {
        LastError = QStringLiteral("可使用条数无效！");
        return false;
    }
    ExecuteSqlite(context.Store().Handle(),
                  QStringLiteral("UPDATE OperatorState SET Remaining = ? WHERE OperatorId = ?"),
                  {OperatorRemaining, oper.Id});
    return true;
}

bool ybOperatorSendIdApply(TServerContext& context, const QString& OperatorAccount, QString& SendId,
                           QString& LastError) {
    const auto target = FindTarget(context, TCaller::Administrator, OperatorAccount, LastError);
    if (!target) return false;
    const ServerOperator& oper = target->Operator;
    TOperatorState state = LoadOperatorState(context, oper.Id);
    // A send id is given only once. An empty one becomes the operator's Id in decimal (operator 12
    // gets "12"), and a later call returns the stored one unchanged.
    if (state.SendId.isEmpty()) {
        state.SendId = QString::number(oper.Id);
        ExecuteSqlite(context.Store().Handle(),
                      QStringLiteral("UPDATE OperatorState SET SendId = ? WHERE OperatorId = ?"),
                      {state.SendId, oper.Id});
    }
    SendId = state.SendId;
    return true;
}

bool ybOperatorSendIdCancel(TServerContext& context, const QString& OperatorAccount,
                            QString& LastError) {
    const auto target = FindTarget(context, TCaller::Administrator, OperatorAccount, LastError);
    if (!target) return false;
    const ServerOperator& oper = target->Operator;
    // Cancelling stores an empty send id, which a later ybOperatorSendIdApply replaces with the Id
    // again.
    ExecuteSqlite(context.Store().Handle(),
                  QStringLiteral("UPDATE OperatorState SET SendId = '' WHERE OperatorId = ?"),
                  {oper.Id});
    return true;
}

QString ybOperatorInfo(TServerContext& context) {
    const auto signedIn = CurrentSignIn(context);
    // When nobody is signed in, the result is an empty text, not a failure.
    if (!signedIn) return {};
    return QStringLiteral(
               "您的短信服务号码：移动、联通、电信手机用户发送短信到%1即可使用短信服务。")
        .arg(AccountSpCode(signedIn->Account.Id));
}

bool ybGetOperatorSPCodeInfo(TServerContext& context, QString& Info, QString& LastError) {
    const auto signedIn = RequireSignIn(context, LastError);
    if (!signedIn) return false;
    const TOperatorState state = LoadOperatorState(context, signedIn->Operator.Id);
    // The full number is the account's service number followed by the send id: account 7 with send
    // id 12 gives 106575000712. An operator with no send id gets an empty text.
    Info = state.SendId.isEmpty() ? QString() : AccountSpCode(signedIn->Account.Id) + state.SendId;
    return true;
}

}  // namespace

void RegisterOperatorMethods(TRelayHandlers& handlers, TServerContext& context) {
    const TRelayBinder bind(context);
    bind(handlers.ybGetOperatorList, ybGetOperatorList);
    bind(handlers.ybAddOperator, ybAddOperator);
    bind(handlers.ybModifyOperator, ybModifyOperator);
    bind(handlers.ybDeleteOperator, ybDeleteOperator);
    bind(handlers.ybOperatorIsAdmin, ybOperatorIsAdmin);
    bind(handlers.ybGetOperatorId, ybGetOperatorId);
    bind(handlers.ybOperatorRemaining, ybOperatorRemaining);
    bind(handlers.ybSetOperatorRemaining, ybSetOperatorRemaining);
    bind(handlers.ybOperatorSendIdApply, ybOperatorSendIdApply);
    bind(handlers.ybOperatorSendIdCancel, ybOperatorSendIdCancel);
    bind(handlers.ybOperatorInfo, ybOperatorInfo);
    bind(handlers.ybGetOperatorSPCodeInfo, ybGetOperatorSPCodeInfo);
}

}  // namespace yb
