/*
 * Resolves who a relay method works for and shapes its answers. CurrentSignIn prefers the
 * session's account and operator, and falls back to the server's own SMS account only when the
 * session has no account. The Require* helpers wrap it and fill the refusal text, each one
 * narrowing the one before. The packet helpers turn rows into a result set whose text columns are
 * sized to their data. QueryPacket converts stored day numbers and 0/1 values before handing the
 * rows to BuildPacket.
 */
#include "server/core/MethodSupport.h"

#include "platform/win/Variants.h"
#include "server/core/ResultPacket.h"
#include "server/core/ServerContext.h"
#include "server/core/ServerSettings.h"

#include <algorithm>
#include <limits>

namespace yb {

std::optional<TSignedIn> CurrentSignIn(TServerContext& context) {
    ServerStore& store = context.Store();
    const TServerSession& session = context.Session();
    // A session with an account never falls back to the server account: a missing account, a
    // missing operator, or an operator of another account all give none.
    if (session.AccountId != 0) {
        const auto account = store.AccountById(session.AccountId);
        const auto oper = store.OperatorById(session.OperatorId);
        if (account && oper && oper->AccountId == account->Id) return TSignedIn{*account, *oper};
        return std::nullopt;
    }
    return ServerAccountSignIn(context);
}

std::optional<TSignedIn> ServerAccountSignIn(TServerContext& context) {
    ServerStore& store = context.Store();
    const auto setting = LoadSmsAccountSetting(store);
    if (!setting) return std::nullopt;
    const auto account = store.FindAccount(setting->Account);
    if (!account) return std::nullopt;
    // The first administrator in the order Operators returns is the one used; an account without
    // one gives none.
    for (const ServerOperator& oper : store.Operators(account->Id)) {
        if (oper.IsAdmin) return TSignedIn{*account, oper};
    }
    return std::nullopt;
}

std::optional<TSignedIn> RequireSignIn(TServerContext& context, QString& refusal) {
    auto signedIn = CurrentSignIn(context);
    if (!signedIn) refusal = NotSignedInText();
    return signedIn;
}

std::optional<TSignedIn> RequireSessionSignIn(TServerContext& context, QString& refusal) {
    // Checked before RequireSignIn because CurrentSignIn would otherwise let the server's own
    // account stand in for a missing session.
    if (context.Session().AccountId == 0) {
        refusal = NotSignedInText();
        return std::nullopt;
    }
    return RequireSignIn(context, refusal);
}

std::optional<TSignedIn> RequireAdminSignIn(TServerContext& context, QString& refusal) {
    auto signedIn = RequireSignIn(context, refusal);
    if (signedIn && !signedIn->Operator.IsAdmin) {
        refusal = AdminOnlyText();
        return std::nullopt;
    }
    return signedIn;
}

QString AdminOnlyText() {
    return QStringLiteral("只有管理员才有操作权限！");
}

bool ThrottledCheck(TServerContext& context, const QString& key,
                    const std::function<bool()>& check) {
    TSignInThrottle& throttle = context.Engine().Throttle();
    // Admit comes before the check, so a key it refuses never has check run. The outcome of a
    // check that does run is recorded either way.
    throttle.Admit(key);
    const bool valid = check();
    if (valid) {
        throttle.Succeeded(key);
    } else {
        throttle.Failed(key);
    }
    return valid;
}

QString AccountThrottleKey(const ServerAccount& account) {
    // Lower-cased, so spellings of the account that differ only in case share one throttle count.
    return QStringLiteral("account:") + account.Account.toLower();
}

std::optional<ServerOperator> FindOperatorByName(const ServerStore& store, qint64 accountId,
                                                 const QString& name) {
    const QString wanted = name.trimmed();
    for (const ServerOperator& oper : store.Operators(accountId)) {
        if (oper.Name.trimmed().compare(wanted, Qt::CaseInsensitive) == 0) return oper;
    }
    return std::nullopt;
}

// The id is zero-padded to at least four digits and never cut: account 7 gives 1065750007, and
// account 12345 gives 10657512345.
QString AccountSpCode(qint64 accountId) {
    return QStringLiteral("106575%1").arg(accountId, 4, 10, QLatin1Char('0'));
}

QString NotSignedInText() {
    return QStringLiteral("尚未登录短信帐号，请先登录！");
}

QByteArray BuildPacket(const QList<TPacketColumn>& columns, const QList<QVariantList>& rows) {
    SqlResultSet result;
    for (const TPacketColumn& column : columns)
        result.Columns.append(
            {column.Name, column.Type, column.Type == SqlFieldType::Text ? 1 : 0});
    for (const QVariantList& row : rows) {
        // Only the positions that both the row and the columns have are measured, so a short row
        // leaves the later columns as they are. For text values "ab" and "hello" in one column, it
        // ends at size 5.
        for (qsizetype i = 0; i < result.Columns.size() && i < row.size(); ++i) {
            SqlColumn& c = result.Columns[i];
            if (c.Type == SqlFieldType::Text && !VarIsNullOrEmpty(row[i]))
                c.Size = std::max(c.Size, static_cast<int>(row[i].toString().size()));
        }
    }
    result.Rows = rows;
    return ResultSetToPacket(result);
}

QByteArray QueryPacket(sqlite3* db, const QList<TPacketColumn>& columns, const QString& sql,
                       const QVariantList& values) {
    QList<QVariantList> rows = QuerySqlite(db, sql, values).Rows;
    for (QVariantList& row : rows) {
        for (qsizetype i = 0; i < columns.size() && i < row.size(); ++i) {
            if (columns[i].Type == SqlFieldType::DateTime)
                row[i] = TimeValue(row[i]);
            else if (columns[i].Type == SqlFieldType::Boolean)
                row[i] = row[i].toLongLong() != 0;
        }
    }
    return BuildPacket(columns, rows);
}

bool RowChanged(sqlite3* db, const QString& missingText, QString& refusal) {
    if (sqlite3_changes(db) != 0) return true;
    refusal = missingText;
    return false;
}

QVariant TimeValue(const QVariant& days) {
    if (VarIsNullOrEmpty(days)) return VarNull();
    return QVariant::fromValue(TDateTime(days.toDouble()));
}

QString TimeText(TDateTime time) {
    return ToQDateTime(time).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// For example, 3000000000 becomes 2147483647, and any value below the int range becomes the int
// minimum.
int ToRelayInt(qint64 value) {
    return static_cast<int>(std::clamp<qint64>(value, std::numeric_limits<int>::min(),
                                               std::numeric_limits<int>::max()));
}

}  // namespace yb
