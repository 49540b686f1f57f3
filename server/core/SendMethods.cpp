/*
 * Checks receiver lists, charges sends and records them, and implements two relay send methods.
 * ParseReceivers refuses control characters, turns full-width commas into commas, splits the list,
 * checks each number with the gateway's rules and drops repeats in first-seen order. ChargeAndSend
 * works out parts and cost, then, inside a transaction on the account store, checks the account
 * balance and the operator quota, debits both and puts the message into the outbox. After that it
 * writes sms_log rows inside a transaction on the SMS database and commits the SMS database first.
 * ybSendMulti and YBSpecialSPCodeSend sign in, validate their own arguments, build a TSendOrder
 * and go through ParseReceivers and then ChargeAndSend. RegisterSendMethods binds both methods to
 * their relay handlers.
 */
#include "server/core/SendMethods.h"

#include "platform/win/CommaText.h"
#include "server/core/Gateway.h"
#include "server/core/RelayService.h"
#include "server/core/ServerContext.h"
#include "server/sql/SqliteConnection.h"

#include <QSet>

namespace yb {

QString ReceiversControlError(QStringView list) {
    for (const QChar c : list) {
        // Any character of the Unicode control category fails, except tab, CR and LF.
        if (c.category() == QChar::Other_Control && c != u'\t' && c != u'\n' && c != u'\r')
            return QStringLiteral("接收手机号码含有控制字符！");
    }
    return {};
}

QString ParseReceivers(const QString& list, QStringList& mobiles) {
    mobiles.clear();
    if (QString error = ReceiversControlError(list); !error.isEmpty()) return error;
    QString text = list;
    // The full-width comma becomes an ASCII comma before the split, so both work as separators.
    text.replace(QStringLiteral("，"), QStringLiteral(","));
    // A set finds the numbers given twice: lists of a whole address book hold 100,000 and more.
    QSet<QString> seen;
    for (const QString& entry : SetCommaText(text)) {
        const QString mobile = entry.trimmed();
        // Blank entries, e.g. from ",," or a trailing comma, are skipped rather than refused.
        if (mobile.isEmpty()) continue;
        if (QString error = GatewayMobileError(mobile); !error.isEmpty()) {
            mobiles.clear();  // never a part of the list
            return error;
        }
        // The first occurrence wins and keeps its place: "A,B,A" gives A, B.
        if (!seen.contains(mobile)) {
            seen.insert(mobile);
            mobiles.append(mobile);
        }
    }
    // Reached when every entry was blank.
    if (mobiles.isEmpty()) return QStringLiteral("接收手机号码不能为空！");
    return {};
}

QString CheckBalance(sqlite3* store, qint64 accountId, qint64 cost) {
    const SqlResultSet balance = QuerySqlite(
        store, QStringLiteral("SELECT Remain FROM AccountState WHERE AccountId = ?"), {accountId});
    // An account without an AccountState row counts as 0 left. A cost equal to the remainder
    // passes: 5 of 5 is sent, 6 of 5 is refused.
    const qint64 remain = balance.Rows.isEmpty() ? 0 : balance.Rows[0][0].toLongLong();
    if (cost <= remain) return {};
    return QStringLiteral("短信余额不足：本次发送需要%1条，帐户剩余%2条，请充值后再发送！")
        .arg(cost)
        .arg(remain);
}

// Does no check of its own; ChargeAndSend calls CheckBalance first in the same transaction.
void TakeFromBalance(sqlite3* store, qint64 accountId, qint64 cost) {
    ExecuteSqlite(store,
                  QStringLiteral("UPDATE AccountState SET Remain = Remain - ?, TotalSend = "
                                 "TotalSend + ? WHERE AccountId = ?"),
                  {cost, cost, accountId});
}

QString ChargeAndSend(TServerContext& context, const TSignedIn& signedIn, const TSendOrder& order) {
    if (order.Content.trimmed().isEmpty()) return QStringLiteral("短信内容不能为空！");
    if (order.Mobiles.isEmpty()) return QStringLiteral("接收手机号码不能为空！");
    // Parts are measured against the first mobile only, while the cost comes from ChargedParts
    // over every mobile.
    const int parts = SmsPartCount(order.Content, order.Mobiles.front());
    const qint64 cost = ChargedParts(order.Content, order.Mobiles);

    sqlite3* store = context.Store().Handle();
    // Opened before the checks, so the checks and the debits happen in one transaction; each early
    // return below leaves it uncommitted.
    SqliteTransaction storeTransaction(store);
    if (QString refusal = CheckBalance(store, signedIn.Account.Id, cost); !refusal.isEmpty())
        return refusal;
    const SqlResultSet quota = QuerySqlite(
        store, QStringLiteral("SELECT Remaining FROM OperatorState WHERE OperatorId = ?"),
        {signedIn.Operator.Id});
    // No OperatorState row gives -1, meaning no quota: no check here and no deduction below.
    // Example: 10 remaining against a cost of 12 is refused, and 0 remaining refuses any cost
    // above 0.
    const qint64 remaining = quota.Rows.isEmpty() ? -1 : quota.Rows[0][0].toLongLong();
    if (remaining >= 0 && cost > remaining) {
        return QStringLiteral("操作员可发送短信条数不足：本次发送需要%1条，剩余%2条！")
            .arg(cost)
            .arg(remaining);
    }
    TakeFromBalance(store, signedIn.Account.Id, cost);
    if (remaining >= 0) {
        ExecuteSqlite(store,
                      QStringLiteral("UPDATE OperatorState SET Remaining = Remaining - ? WHERE "
                                     "OperatorId = ?"),
                      {cost, signedIn.Operator.Id});
    }
    const QString spCode =
        order.SPCode.isEmpty() ? AccountSpCode(signedIn.Account.Id) : order.SPCode;
    PutOutbox(context, {signedIn.Account.Id, signedIn.Operator.Id, order.Kind, spCode,
                        order.Mobiles, order.Content, parts, cost, order.SendTime});

    sqlite3* sms = context.Engine().Sms().Handle();
    SqliteTransaction smsTransaction(sms);
    // A SendTime of 0 means now by the server's clock; the same value applies to every row.
    const QString sendTime = TimeText(order.SendTime.Value != 0.0 ? order.SendTime : context.Now());
    const QString operId = QString::number(signedIn.Operator.Id);
    for (const QString& mobile : order.Mobiles) {
        ExecuteSqlite(sms,
                      QStringLiteral("INSERT INTO sms_log (MOBIL, Content, SendTime, OperID) "
                                     "VALUES (?, ?, ?, ?)"),
                      {mobile, order.Content, sendTime, operId});
    }
    // The SMS log commits before the store, so the store's debits become final last.
    smsTransaction.Commit();
    storeTransaction.Commit();
    context.Log().Write(QStringLiteral("%1: %2 message(s) to %3 number(s)")
                            .arg(order.Kind)
                            .arg(cost)
                            .arg(order.Mobiles.size()));
    return {};
}

namespace {

bool ybSendMulti(TServerContext& context, const QString& ARecvNos, const QString& AContent,
                 const QString& AComment, const QString& AOperID, QString& AMsg) {
    Q_UNUSED(AComment);
    auto signedIn = RequireSignIn(context, AMsg);
    if (!signedIn) return false;
    // The client names its operator; it must be one of the account's, and only the
    // administrator sends in another operator's name (and quota).
    const QString operText = AOperID.trimmed();
    if (!operText.isEmpty() && operText != QString::number(signedIn->Operator.Id)) {
        if (!signedIn->Operator.IsAdmin) {
            AMsg = AdminOnlyText();
            return false;
        }
        bool ok = false;
        const qint64 id = operText.toLongLong(&ok);
        // Text that does not parse as a number becomes nullopt and gets the same "does not exist"
        // refusal.
        const auto oper = ok ? context.Store().OperatorById(id) : std::nullopt;
        if (!oper || oper->AccountId != signedIn->Account.Id) {
            AMsg = QStringLiteral("操作员%1不存在！").arg(operText);
            return false;
        }
        signedIn->Operator = *oper;
    }
    // Mobiles are filled next, and the empty SPCode sends from the account's own code.
    TSendOrder order{{}, AContent, QStringLiteral("send"), {}};
    AMsg = ParseReceivers(ARecvNos, order.Mobiles);
    if (AMsg.isEmpty()) AMsg = ChargeAndSend(context, *signedIn, order);
    return AMsg.isEmpty();
}

bool YBSpecialSPCodeSend(TServerContext& context, const QString& Content, const QString& SPCode,
                         const QString& Mobiles, QString& LastError) {
    const auto signedIn = RequireSignIn(context, LastError);
    if (!signedIn) return false;
    const QString spCode = SPCode.trimmed();
    if (spCode.isEmpty()) {
        LastError = QStringLiteral("SP号码不能为空！");
        return false;
    }
    // Only ASCII digits 0-9 pass, so signs, spaces inside the code and full-width digits are
    // refused.
    for (const QChar c : spCode) {
        if (c < u'0' || c > u'9') {
            LastError = QStringLiteral("SP号码%1无效！").arg(spCode);
            return false;
        }
    }
    TSendOrder order{{}, Content, QStringLiteral("spcode"), spCode};
    LastError = ParseReceivers(Mobiles, order.Mobiles);
    if (LastError.isEmpty()) LastError = ChargeAndSend(context, *signedIn, order);
    return LastError.isEmpty();
}

}  // namespace

void RegisterSendMethods(TRelayHandlers& handlers, TServerContext& context) {
    // Each method is bound to its handler field through the context's binder.
    const TRelayBinder bind(context);
    bind(handlers.ybSendMulti, ybSendMulti);
    bind(handlers.YBSpecialSPCodeSend, YBSpecialSPCodeSend);
}

}  // namespace yb
