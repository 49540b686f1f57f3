/*
 * Implements the simulated SMS gateway and its test controls. The number and part rules decide how
 * many messages a text costs. PutOutbox records every send in the Outbox table of the server
 * store. Received texts and phone queries go to Sms_ReceiveLog in the SMS database.
 * AnswerPhoneCommand ties these together: it looks up a query code, checks that the mobile was
 * bound by BindQueryCodeMobiles, runs the code's procedure in the query database, charges the
 * owning account, and logs the exchange. The test controls, registered by name, change store
 * tables directly so that tests can set up balances, groups, cards and the clock.
 */
#include "server/core/Gateway.h"

#include "platform/win/CommaText.h"
#include "platform/win/Variants.h"
#include "server/core/AccountMethods.h"
#include "server/core/MethodSupport.h"
#include "server/core/SendMethods.h"
#include "server/core/ServerContext.h"
#include "server/core/ServerError.h"
#include "server/core/ServerSettings.h"
#include "server/core/TestControls.h"
#include "server/sql/ErpDatabase.h"
#include "server/sql/PasswordHash.h"
#include "server/sql/ProcedureRegistry.h"
#include "server/sql/SqliteConnection.h"

#include <QJsonArray>
#include <QJsonValue>
#include <QRegularExpression>

namespace yb {

// Checks run in a fixed order, so the first failure decides the code. "1a" gives -2, not -1.
// "13812345678" gives 0. "1381234567" (10 digits) gives -1. "12812345678" gives -3.
int CheckGatewayMobile(const QString& mobile) {
    if (mobile.isEmpty()) return -1;
    for (const QChar c : mobile) {
        if (c < u'0' || c > u'9') return -2;
    }
    if (mobile[0] != u'0' && mobile[0] != u'1') return -3;
    // The length test comes before mobile[1] is read, so a lone "1" returns -1 and never indexes
    // past the end.
    if (mobile[0] == u'1') {
        if (mobile.size() != 11) return -1;
        if (mobile[1] != u'3' && mobile[1] != u'5' && mobile[1] != u'8') return -3;
        return 0;
    }
    // Any number beginning with 0 passes with up to 12 digits. "0" alone is valid here.
    return mobile.size() > 12 ? -1 : 0;
}

QString GatewayMobileError(const QString& mobile) {
    switch (CheckGatewayMobile(mobile)) {
        case 0:
            return {};
        case -2:
            return QStringLiteral("手机号码 %1 含有非数字字符。").arg(mobile);
        case -3:
            return QStringLiteral("手机号码 %1 不是13,15,18或0开头。").arg(mobile);
        default:
            return QStringLiteral("手机号码 %1 位数不正确。").arg(mobile);
    }
}

int SmsPartCount(const QString& content, const QString& mobile) {
    // Only the first character picks the limits, so any number beginning with "1" counts as a
    // mobile, including ones CheckGatewayMobile would refuse.
    const bool isMobile = mobile.startsWith(u'1');
    const qsizetype single = isMobile ? 69 : 58;
    const qsizetype split = isMobile ? 64 : 53;
    const qsizetype n = content.size();
    if (n == 0) return 0;
    if (n <= single) return 1;
    // This is a ceiling division over the split size. For example, 70 characters to a mobile gives
    // (70+63)/64 = 2 parts, and 59 characters to a PHS number gives (59+52)/53 = 2.
    return static_cast<int>((n + split - 1) / split);
}

// Sums the parts per number, so mixed mobile and PHS receivers can cost different amounts for the
// same text. An empty list charges 0.
qint64 ChargedParts(const QString& content, const QStringList& mobiles) {
    qint64 charged = 0;
    for (const QString& mobile : mobiles)
        charged += SmsPartCount(content, mobile);
    return charged;
}

// Mobiles are stored as one comma text. A zero SendTime is replaced by context.Now(), so a set
// test clock also sets outbox times.
qint64 PutOutbox(TServerContext& context, const TOutboxMessage& message) {
    sqlite3* db = context.Store().Handle();
    ExecuteSqlite(
        db,
        QStringLiteral("INSERT INTO Outbox (AccountId, OperatorId, Kind, SPCode, Mobiles, "
                       "Content, Parts, Charged, SendTime) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        {message.AccountId, message.OperatorId, message.Kind, message.SPCode,
         GetCommaText(message.Mobiles), message.Content, message.Parts, message.Charged,
         message.SendTime.Value != 0.0 ? message.SendTime.Value : context.Now().Value});
    // The id is the last rowid on the store handle, so no other insert may run on that connection
    // between the INSERT and this read.
    return sqlite3_last_insert_rowid(db);
}

namespace {

// Rejects both a missing or non-string value and an empty string, all with the same "missing"
// message.
QString RequiredText(const QJsonObject& args, const char* key) {
    const QJsonValue value = args.value(QLatin1String(key));
    if (!value.isString() || value.toString().isEmpty())
        throw EServerError(QStringLiteral("Argument %1 is missing").arg(QLatin1String(key)));
    return value.toString();
}

// Accepts only a JSON number; a numeric string such as "5" is refused.
qint64 RequiredId(const QJsonObject& args, const char* key) {
    const QJsonValue value = args.value(QLatin1String(key));
    if (!value.isDouble())
        throw EServerError(QStringLiteral("Argument %1 is missing").arg(QLatin1String(key)));
    return value.toInteger();
}

// Only the exact "yyyy-MM-dd HH:mm:ss" form parses; anything else throws instead of falling back
// to the clock.
TDateTime ParseTime(const QString& text) {
    const QDateTime time = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!time.isValid()) throw EServerError(QStringLiteral("Argument time is no time"));
    return FromQDateTime(time);
}

// A missing or empty "time" means the server's current clock, which may be fixed by the clock
// control.
TDateTime TimeArgument(const QJsonObject& args, TServerContext& context) {
    const QString text = args.value(QLatin1String("time")).toString();
    return text.isEmpty() ? context.Now() : ParseTime(text);
}

// Writes to the SMS database, not the server store, so it sits outside any store transaction the
// caller holds.
qint64 InsertReceived(TServerContext& context, const QJsonObject& args, int smsType, int state,
                      const QString& qryCode, const QString& response) {
    sqlite3* db = context.Engine().Sms().Handle();
    const QString mobile = RequiredText(args, "mobile");
    // Without "operatorId" the OperID column gets an empty string, not NULL.
    const QString operId =
        args.contains(QLatin1String("operatorId"))
            ? QString::number(args.value(QLatin1String("operatorId")).toInteger())
            : QString();
    // A null QString (such as the {} passed by ReceiveControl) becomes SQL NULL. An empty but
    // non-null string, such as PhoneQueryControl's default "", is stored as ''.
    ExecuteSqlite(
        db,
        QStringLiteral("INSERT INTO Sms_ReceiveLog (PhoneNo, RecSTime, Content, State, "
                       "OperID, SmsType, QryCode, Response) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
        {mobile, TimeText(TimeArgument(args, context)),
         args.value(QLatin1String("content")).toString(), state, operId, smsType,
         qryCode.isNull() ? VarNull() : QVariant(qryCode),
         response.isNull() ? VarNull() : QVariant(response)});
    return sqlite3_last_insert_rowid(db);
}

void RequireAccount(TServerContext& context, qint64 accountId) {
    if (!context.Store().AccountById(accountId))
        throw EServerError(QStringLiteral("Unknown account id"));
}

// A query code sent from a phone, answered as the service would.
QJsonObject AnswerPhoneCommand(TServerContext& context, const QJsonObject& args) {
    const auto notAnswered = [] { return QJsonObject{{QStringLiteral("answered"), false}}; };
    const QString mobile = RequiredText(args, "mobile").trimmed();
    const QString text = RequiredText(args, "text");
    const QString trimmed = text.trimmed();
    // Splits at the first whitespace of the trimmed text. For example, "bal 123 " gives code "BAL"
    // and parameter "123", while "bal" alone gives an empty parameter.
    const qsizetype blank = trimmed.indexOf(QRegularExpression(QStringLiteral("\\s")));
    const QString code = (blank < 0 ? trimmed : trimmed.left(blank)).toUpper();
    const QString parameter = blank < 0 ? QString() : trimmed.mid(blank).trimmed();
    if (code.isEmpty()) return notAnswered();
    const SqlResultSet found = QuerySqlite(
        context.Engine().Sms().Handle(),
        QStringLiteral("SELECT QryCode, State, ProcName, Params FROM SMS_QUERYCODE_SET"), {});
    int row = -1;
    // The loop has no break, so if several rows normalize to the same code, the last one wins.
    for (int i = 0; i < found.Rows.size(); ++i)
        if (found.Rows[i][0].toString().trimmed().toUpper() == code) row = i;
    // A code is answered only while its State is 1.
    if (row < 0 || found.Rows[row][1].toInt() != 1) return notAnswered();
    // Both sides are normalized the same way (code trimmed and upper-cased, mobile trimmed) as
    // BindQueryCodeMobiles stores them, so the lookup matches regardless of case or padding.
    if (!context.QueryCodeMobiles().value(code).contains(mobile)) return notAnswered();
    const QString queryDb = CurrentQueryDbName(context.Store());
    if (queryDb.isEmpty()) return notAnswered();
    // The procedure gets the parameter as its one argument, and the answer is read back from that
    // same argument after the call.
    ProcedureCall call({parameter});
    // The procedure runs before the balance check, so it runs even when the answer is later
    // refused for lack of balance.
    context.Engine().Erp(queryDb).Procedures().Call(found.Rows[row][2].toString(), call);
    QString response = call.TextArgument(0);
    if (response.isEmpty())
        response = QStringLiteral("查询参数不正确：") + found.Rows[row][3].toString();
    // The answer is charged to the account that owns the codes: the server's own SMS
    // account, else (a server without one) the signed-in account.
    std::optional<TSignedIn> owner = ServerAccountSignIn(context);
    if (!owner) owner = CurrentSignIn(context);
    // Parts are counted for this one mobile, and each part takes one message from the owner's
    // balance.
    const int parts = SmsPartCount(response, mobile);
    sqlite3* store = context.Store().Handle();
    // The balance check, the deduction and the outbox row share one store transaction. A refusal
    // returns before Commit.
    SqliteTransaction storeTransaction(store);
    const QString refusal =
        owner ? CheckBalance(store, owner->Account.Id, parts) : NotSignedInText();
    if (!refusal.isEmpty()) {
        context.Log().Write(QStringLiteral("query %1 not answered: %2").arg(code, refusal));
        return notAnswered();
    }
    TakeFromBalance(store, owner->Account.Id, parts);
    PutOutbox(
        context,
        {owner->Account.Id, 0, QStringLiteral("query"), {}, {mobile}, response, parts, parts});
    storeTransaction.Commit();
    // The log row keeps the full untrimmed text as content. operatorId is dropped so OperID is
    // empty, and the row is written only after the charge has been committed.
    QJsonObject received = args;
    received.insert(QStringLiteral("content"), text);
    received.remove(QStringLiteral("operatorId"));
    const qint64 id =
        InsertReceived(context, received, 2, 10, found.Rows[row][0].toString(), response);
    return QJsonObject{{QStringLiteral("answered"), true},
                       {QStringLiteral("response"), response},
                       {QStringLiteral("id"), id}};
}

}  // namespace

// Combines direct code bindings with the mobiles of every group holding the code; the UNION
// removes exact duplicates.
void BindQueryCodeMobiles(TServerContext& context) {
    const SqlResultSet rows =
        QuerySqlite(context.Engine().Sms().Handle(),
                    QStringLiteral("SELECT QryCode, Mobil FROM SMS_CODEMOBIL_SET UNION "
                                   "SELECT GC.QryCode, GM.Mobil FROM SMS_GROUPCODE_SET GC, "
                                   "SMS_GROUPMOBIL_SET GM WHERE GC.GID = GM.GID"));
    QHash<QString, QSet<QString>> bound;
    for (const QVariantList& row : rows.Rows)
        bound[row[0].toString().trimmed().toUpper()].insert(row[1].toString().trimmed());
    // Replaces the whole map, so codes or mobiles removed from the tables stop being answered
    // after the next bind.
    context.QueryCodeMobiles() = std::move(bound);
}

namespace {

// A test control of this file: the server's context, then the command's arguments.
using TContextControl = QJsonObject (*)(TServerContext& context, const QJsonObject& args);

// Returns every outbox row in insertion order, with times formatted by TimeText.
QJsonObject OutboxControl(TServerContext& context, const QJsonObject&) {
    const SqlResultSet rows =
        QuerySqlite(context.Store().Handle(),
                    QStringLiteral("SELECT Id, Kind, SPCode, Mobiles, Content, Parts, AccountId, "
                                   "OperatorId, SendTime, Charged FROM Outbox ORDER BY Id"));
    QJsonArray messages;
    for (const QVariantList& row : rows.Rows) {
        messages.append(QJsonObject{
            {QStringLiteral("id"), row[0].toLongLong()},
            {QStringLiteral("kind"), row[1].toString()},
            {QStringLiteral("spCode"), row[2].toString()},
            {QStringLiteral("mobiles"), row[3].toString()},
            {QStringLiteral("content"), row[4].toString()},
            {QStringLiteral("parts"), row[5].toLongLong()},
            {QStringLiteral("accountId"), row[6].toLongLong()},
            {QStringLiteral("operatorId"), row[7].toLongLong()},
            {QStringLiteral("sendTime"), TimeText(TDateTime(row[8].toDouble()))},
            {QStringLiteral("charged"), row[9].toLongLong()},
        });
    }
    return QJsonObject{{QStringLiteral("messages"), messages}};
}

QJsonObject ClearOutboxControl(TServerContext& context, const QJsonObject&) {
    ExecSqlite(context.Store().Handle(), "DELETE FROM Outbox");
    return QJsonObject();
}

// The state defaults to 1 when absent. Only 1 and 100 are accepted; both store SmsType 1 and no
// query code or response.
QJsonObject ReceiveControl(TServerContext& context, const QJsonObject& args) {
    // A message arrives new; the history lists it once it is read.
    const int state = args.value(QLatin1String("state")).toInt(1);
    if (state != 1 && state != 100)
        throw EServerError(QStringLiteral("Argument state must be 1 or 100"));
    return QJsonObject{{QStringLiteral("id"), InsertReceived(context, args, 1, state, {}, {})}};
}

QJsonObject PhoneQueryControl(TServerContext& context, const QJsonObject& args) {
    // smsType defaults to 2. A missing response is stored as an empty string rather than NULL.
    const int smsType = args.value(QLatin1String("smsType")).toInt(2);
    if (smsType != 2 && smsType != 3)
        throw EServerError(QStringLiteral("Argument smsType must be 2 or 3"));
    const QString code = RequiredText(args, "qryCode");
    const QString response = args.value(QLatin1String("response")).toString(QStringLiteral(""));
    return QJsonObject{
        {QStringLiteral("id"), InsertReceived(context, args, smsType, 10, code, response)}};
}

QJsonObject PhoneCommandControl(TServerContext& context, const QJsonObject& args) {
    return AnswerPhoneCommand(context, args);
}

// Both the group and the sender are looked up before anything is written, so unknown ids or
// mobiles throw with no side effects.
QJsonObject GroupMessageControl(TServerContext& context, const QJsonObject& args) {
    sqlite3* db = context.Store().Handle();
    const qint64 groupId = RequiredId(args, "groupId");
    const QString mobile = RequiredText(args, "mobile");
    const QString content = RequiredText(args, "content");
    const SqlResultSet group = QuerySqlite(
        db, QStringLiteral("SELECT AccountId, SPCode, Enabled FROM SmsGroup WHERE Id = ?"),
        {groupId});
    if (group.Rows.isEmpty()) throw EServerError(QStringLiteral("Unknown group id"));
    const SqlResultSet sender = QuerySqlite(
        db,
        QStringLiteral("SELECT Name, AllowSend, Enabled FROM SmsGroupMember WHERE GroupId = ? "
                       "AND Mobile = ?"),
        {groupId, mobile});
    if (sender.Rows.isEmpty()) throw EServerError(QStringLiteral("No member has that mobile"));
    // A member who may not send, or is switched off, or whose group is disabled reaches nobody
    // and leaves no trace.
    if (sender.Rows[0][1].toLongLong() == 0 || sender.Rows[0][2].toLongLong() == 0 ||
        group.Rows[0][2].toLongLong() == 0)
        return QJsonObject{{QStringLiteral("id"), 0}};
    // The message row and its relay are committed together.
    SqliteTransaction transaction(db);
    ExecuteSqlite(db,
                  QStringLiteral("INSERT INTO SmsGroupMessage (GroupId, MsgTime, SendName, "
                                 "Content) VALUES (?, ?, ?, ?)"),
                  {groupId, context.Now().Value, sender.Rows[0][0], content});
    const qint64 id = sqlite3_last_insert_rowid(db);
    // The relay goes to enabled members other than the sender, in member-id order. The member's
    // AllowSend flag is not consulted for receiving.
    QStringList others;
    for (const QVariantList& row :
         QuerySqlite(db,
                     QStringLiteral("SELECT Mobile FROM SmsGroupMember WHERE GroupId = ? AND "
                                    "Enabled <> 0 AND Mobile <> ? ORDER BY Id"),
                     {groupId, mobile})
             .Rows)
        others.append(row[0].toString());
    // When the sender is the only enabled member, only the group message row is written.
    if (!others.isEmpty()) {
        // Parts are counted against the first receiver only, and Charged is 0, so a relay takes
        // nothing from the group account's balance.
        PutOutbox(context, {group.Rows[0][0].toLongLong(), 0, QStringLiteral("group-relay"),
                            group.Rows[0][1].toString(), others, content,
                            SmsPartCount(content, others.front()), 0});
    }
    transaction.Commit();
    return QJsonObject{{QStringLiteral("id"), id}};
}

QJsonObject GroupMemberControl(TServerContext& context, const QJsonObject& args) {
    sqlite3* db = context.Store().Handle();
    const qint64 groupId = RequiredId(args, "groupId");
    const QString mobile = RequiredText(args, "mobile");
    if (QuerySqlite(db,
                    QStringLiteral("SELECT 1 FROM SmsGroupMember WHERE GroupId = ? AND "
                                   "Mobile = ?"),
                    {groupId, mobile})
            .Rows.isEmpty())
        throw EServerError(QStringLiteral("No member has that mobile"));
    // Each flag is optional and is updated separately. Only JSON booleans are accepted, written as
    // 1 or 0.
    for (const char* key : {"enabled", "allowSend"}) {
        const QJsonValue value = args.value(QLatin1String(key));
        if (value.isUndefined()) continue;
        if (!value.isBool())
            throw EServerError(QStringLiteral("%1 must be true or false").arg(QLatin1String(key)));
        // The column name comes from the fixed list above, never from the request.
        const QString column =
            qstrcmp(key, "enabled") == 0 ? QStringLiteral("Enabled") : QStringLiteral("AllowSend");
        ExecuteSqlite(db,
                      QStringLiteral("UPDATE SmsGroupMember SET %1 = ? WHERE GroupId = ? AND "
                                     "Mobile = ?")
                          .arg(column),
                      {value.toBool() ? 1 : 0, groupId, mobile});
    }
    return QJsonObject{};
}

QJsonObject BalanceControl(TServerContext& context, const QJsonObject& args) {
    // The account is checked first. remain is required, and totalBuy and totalSend are written
    // only when present.
    const qint64 accountId = RequiredId(args, "accountId");
    RequireAccount(context, accountId);
    sqlite3* db = context.Store().Handle();
    ExecuteSqlite(db, QStringLiteral("UPDATE AccountState SET Remain = ? WHERE AccountId = ?"),
                  {RequiredId(args, "remain"), accountId});
    for (const char* key : {"totalBuy", "totalSend"}) {
        if (!args.contains(QLatin1String(key))) continue;
        // The column comes from a fixed two-way choice, never from request text.
        const QString column = QLatin1String(key) == QLatin1String("totalBuy")
                                   ? QStringLiteral("TotalBuy")
                                   : QStringLiteral("TotalSend");
        ExecuteSqlite(
            db, QStringLiteral("UPDATE AccountState SET %1 = ? WHERE AccountId = ?").arg(column),
            {args.value(QLatin1String(key)).toInteger(), accountId});
    }
    return QJsonObject();
}

QJsonObject QuotaControl(TServerContext& context, const QJsonObject& args) {
    const qint64 operatorId = RequiredId(args, "operatorId");
    if (!context.Store().OperatorById(operatorId))
        throw EServerError(QStringLiteral("Unknown operator id"));
    const qint64 remaining = RequiredId(args, "remaining");
    // -1 means no quota; anything lower is refused.
    if (remaining < -1) throw EServerError(QStringLiteral("Argument remaining is below -1"));
    ExecuteSqlite(context.Store().Handle(),
                  QStringLiteral("UPDATE OperatorState SET Remaining = ? WHERE OperatorId = ?"),
                  {remaining, operatorId});
    return QJsonObject();
}

QJsonObject CardControl(TServerContext& context, const QJsonObject& args) {
    // Only the salt and the hash are stored, never the password itself. money defaults to 0 when
    // absent.
    const PasswordHash hash = HashPassword(RequiredText(args, "password"));
    ExecuteSqlite(context.Store().Handle(),
                  QStringLiteral("INSERT INTO PrepaidCard (CardNo, PasswordSalt, PasswordHash, "
                                 "Messages, Money) VALUES (?, ?, ?, ?, ?)"),
                  {RequiredText(args, "cardNo"), hash.Salt, hash.Hash, RequiredId(args, "messages"),
                   args.value(QLatin1String("money")).toDouble()});
    return QJsonObject();
}

QJsonObject PaymentControl(TServerContext& context, const QJsonObject& args) {
    const qint64 accountId = RequiredId(args, "accountId");
    RequireAccount(context, accountId);
    const qint64 messages = RequiredId(args, "messages");
    // money must be a JSON number. cardNo is trimmed, online defaults to false, and time defaults
    // to the server clock.
    if (!args.value(QLatin1String("money")).isDouble())
        throw EServerError(QStringLiteral("Argument money is required"));
    sqlite3* db = context.Store().Handle();
    SqliteTransaction transaction(db);
    BookPayment(db, {accountId, args.value(QLatin1String("money")).toDouble(), messages,
                     args.value(QLatin1String("cardNo")).toString().trimmed(),
                     args.value(QLatin1String("online")).toBool(), TimeArgument(args, context)});
    transaction.Commit();
    return QJsonObject();
}

QJsonObject PresentControl(TServerContext& context, const QJsonObject& args) {
    const qint64 accountId = RequiredId(args, "accountId");
    RequireAccount(context, accountId);
    const qint64 count = RequiredId(args, "count");
    const TDateTime now = context.Now();
    // days defaults to 30 and is added straight to the time value. For example, with now = N and
    // days 30, ExpireTime = N + 30. A missing expireCutCount is stored as 0.
    const int days = args.value(QLatin1String("days")).toInt(30);
    sqlite3* db = context.Store().Handle();
    SqliteTransaction transaction(db);
    ExecuteSqlite(db,
                  QStringLiteral("INSERT INTO Present (AccountId, Count, GiveTime, "
                                 "ExpireCutCount, ExpireTime) VALUES (?, ?, ?, ?, ?)"),
                  {accountId, count, now.Value,
                   args.value(QLatin1String("expireCutCount")).toInteger(), now.Value + days});
    const qint64 id = sqlite3_last_insert_rowid(db);
    // The gift is added to Remain in the same transaction as the Present row, so the two never
    // disagree.
    ExecuteSqlite(db,
                  QStringLiteral("UPDATE AccountState SET Remain = Remain + ? WHERE "
                                 "AccountId = ?"),
                  {count, accountId});
    transaction.Commit();
    return QJsonObject{{QStringLiteral("id"), id}};
}

QJsonObject AccountStateControl(TServerContext& context, const QJsonObject& args) {
    const qint64 accountId = RequiredId(args, "accountId");
    RequireAccount(context, accountId);
    // The column names come from this fixed table, never from request keys.
    static const std::pair<const char*, const char*> columns[] = {
        {"smsQuery", "SmsQuery"}, {"accountType", "AccountType"}, {"attr", "Attr"}};
    if (args.contains(QLatin1String("contact"))) {
        ExecuteSqlite(context.Store().Handle(),
                      QStringLiteral("UPDATE AccountState SET Contact = ? WHERE AccountId = ?"),
                      {args.value(QLatin1String("contact")).toString(), accountId});
    }
    for (const auto& [key, column] : columns) {
        if (!args.contains(QLatin1String(key))) continue;
        const QJsonValue value = args.value(QLatin1String(key));
        ExecuteSqlite(context.Store().Handle(),
                      QStringLiteral("UPDATE AccountState SET %1 = ? WHERE AccountId = ?")
                          .arg(QLatin1String(column)),
                      {value.isBool() ? qint64(value.toBool()) : value.toInteger(), accountId});
    }
    return QJsonObject();
}

QJsonObject ClockControl(TServerContext& context, const QJsonObject& args) {
    const QString text = args.value(QLatin1String("time")).toString();
    // An empty or absent time clears the fixed clock, and the wall clock returns.
    if (text.isEmpty())
        context.SetClock(std::nullopt);
    else
        context.SetClock(ParseTime(text));
    return QJsonObject();
}

}  // namespace

void RegisterGatewayTestControls(TTestControls& controls, TServerContext& context) {
    const std::pair<const char*, TContextControl> table[] = {
        {"outbox", OutboxControl},
        {"clear-outbox", ClearOutboxControl},
        {"receive", ReceiveControl},
        {"phone-query", PhoneQueryControl},
        {"phone-command", PhoneCommandControl},
        {"group-message", GroupMessageControl},
        {"group-member", GroupMemberControl},
        {"balance", BalanceControl},
        {"quota", QuotaControl},
        {"card", CardControl},
        {"payment", PaymentControl},
        {"present", PresentControl},
        {"account-state", AccountStateControl},
        {"clock", ClockControl},
    };
    // Each entry is wrapped in a closure that holds the function pointer and a reference to
    // context, so context must outlive the registered controls.
    for (const auto& [name, control] : table) {
        controls.Register(
            QString::fromLatin1(name),
            [&context, run = control](const QJsonObject& args) { return run(context, args); });
    }
}

}  // namespace yb
