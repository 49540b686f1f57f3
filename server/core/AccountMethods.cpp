/*
 * Implements the account-side relay methods: applying for an account with a mobile code, signing
 * in by account, operator or mobile, resetting and changing passwords, topping up with prepaid
 * cards, reading balances and bills, and filing child accounts under an agent.
 * RegisterAccountMethods binds each public method to its handler slot. Each method works on the
 * SQLite store in TServerContext and reads the signed-in account from the context's session, which
 * ybSetOperator and ybSetCurrentOperator set. Password checks go through ThrottledCheck keyed by
 * account, mobile or card. The CheckOperatorPassword helper lets a one-time sent password stand in
 * for, and then replace, the stored one. Payments go through BookPayment, which keeps the Payment
 * rows and the running totals in AccountState in step.
 */
#include "server/core/AccountMethods.h"

#include "platform/win/Variants.h"
#include "server/core/Gateway.h"
#include "server/core/MethodSupport.h"
#include "server/core/RelayService.h"
#include "server/core/ServerContext.h"
#include "server/core/ServerSettings.h"
#include "server/sql/PasswordHash.h"
#include "server/sql/SqliteConnection.h"

#include <QRandomGenerator>

namespace yb {

namespace {

// How long an application code stays valid, in days.
constexpr double VerifyCodeLifetime = 30.0 / (24 * 60);
// How long a password sent by ybRegetPassword stays valid, in days.
constexpr double PendingPasswordLifetime = 1.0;

// Each digit comes from the system generator's bounded(10), so it is 0 to 9 and leading zeros are
// kept. A count of 6 gives strings such as "048213".
QString RandomDigits(int count) {
    QString digits;
    for (int i = 0; i < count; ++i)
        digits.append(QChar(u'0' + QRandomGenerator::system()->bounded(10)));
    return digits;
}

// One account's row of AccountState. The defaults are what LoadState returns for an account with
// no row: zero totals, AccountType 1, Attr 0 and SmsQuery on.
struct TAccountState {
    qint64 TotalBuy = 0;
    qint64 TotalSend = 0;
    qint64 Remain = 0;
    double ChargeTotal = 0;
    QString LastPayDate;
    qint64 RemainingAlarm = 0;
    int AccountType = 1;
    int Attr = 0;
    bool SmsQuery = true;
};

// Reads the single AccountState row by column position, so the SELECT list and the index reads
// below must stay in the same order.
TAccountState LoadState(TServerContext& context, qint64 accountId) {
    const SqlResultSet rows =
        QuerySqlite(context.Store().Handle(),
                    QStringLiteral("SELECT TotalBuy, TotalSend, Remain, ChargeTotal, LastPayDate, "
                                   "RemainingAlarm, AccountType, Attr, SmsQuery FROM AccountState "
                                   "WHERE AccountId = ?"),
                    {accountId});
    TAccountState state;
    // A missing row is not an error; callers get the defaults of TAccountState.
    if (rows.Rows.isEmpty()) return state;
    const QVariantList& r = rows.Rows[0];
    state.TotalBuy = r[0].toLongLong();
    state.TotalSend = r[1].toLongLong();
    state.Remain = r[2].toLongLong();
    state.ChargeTotal = r[3].toDouble();
    state.LastPayDate = r[4].toString();
    state.RemainingAlarm = r[5].toLongLong();
    state.AccountType = r[6].toInt();
    state.Attr = r[7].toInt();
    // SmsQuery is stored as an integer; any non-zero value counts as on.
    state.SmsQuery = r[8].toLongLong() != 0;
    return state;
}

// The server's own SMS account keeps its password as given; a password change or reset of
// that account must reach it, or the query service stops signing in.
void UpdateServerAccountPassword(TServerContext& context, const ServerAccount& account,
                                 const QString& password) {
    auto setting = LoadSmsAccountSetting(context.Store());
    // Only a setting whose account name matches ignoring case is touched. Without a stored
    // setting, or with another account name, nothing changes.
    if (!setting || setting->Account.compare(account.Account, Qt::CaseInsensitive) != 0) return;
    setting->Password = password;
    StoreSmsAccountSetting(context.Store(), *setting);
}

// The administrator's password is the account's: both change together.
void SetAccountAndAdminPassword(TServerContext& context, const ServerAccount& account,
                                const QString& password) {
    ServerStore& store = context.Store();
    store.SetAccountPassword(account.Id, password);
    // Every admin operator of the account gets the new password, not just the first one.
    for (const ServerOperator& oper : store.Operators(account.Id)) {
        if (oper.IsAdmin) store.SetOperatorPassword(oper.Id, password);
    }
    UpdateServerAccountPassword(context, account, password);
}

// The operator's password, or the one ybRegetPassword sent: used once, that replaces the
// old password (the administrator's with the account's).
bool CheckOperatorPassword(TServerContext& context, qint64 operatorId, const QString& password) {
    ServerStore& store = context.Store();
    // The stored password is tried first, so a pending sent password is looked at only when it
    // fails.
    if (store.CheckOperatorPassword(operatorId, password)) return true;
    // The pending password is checked against the current time, so an expired one fails here.
    if (!store.CheckPendingPassword(operatorId, password, context.Now().Value)) return false;
    const auto oper = store.OperatorById(operatorId);
    const auto account = oper ? store.AccountById(oper->AccountId) : std::nullopt;
    // An admin whose account still exists takes the SetAccountAndAdminPassword path, which also
    // sets the account's password and any matching server SMS setting. Any other operator,
    // including an admin whose account lookup fails, changes only their own password.
    if (oper && oper->IsAdmin && account) {
        SetAccountAndAdminPassword(context, *account, password);
    } else {
        store.SetOperatorPassword(operatorId, password);  // which also drops the sent one
    }
    context.Log().Write(
        QStringLiteral("operator %1 signed in with the sent password").arg(operatorId));
    return true;
}

// The account's password, or the sent password of its administrator.
bool CheckAccountPassword(TServerContext& context, qint64 accountId, const QString& password) {
    ServerStore& store = context.Store();
    if (store.CheckAccountPassword(accountId, password)) return true;
    // Only admin operators are tried. A sent password that matches one of them also becomes the
    // account's password through CheckOperatorPassword, so the next CheckAccountPassword succeeds
    // directly.
    for (const ServerOperator& oper : store.Operators(accountId)) {
        if (oper.IsAdmin && CheckOperatorPassword(context, oper.Id, password)) return true;
    }
    return false;
}

// Sum of the messages charged and the number of sends of the given outbox kinds.
std::pair<qint64, qint64> SendTotals(TServerContext& context, qint64 accountId,
                                     const QStringList& kinds) {
    // The first member of the result is the count and the second the charged sum. For example,
    // kinds {"send","spcode"} with 3 rows charging 5 and 2 rows charging 4 give {5, 9}.
    qint64 count = 0, charged = 0;
    for (const QString& kind : kinds) {
        const SqlResultSet rows =
            QuerySqlite(context.Store().Handle(),
                        QStringLiteral("SELECT count(*), coalesce(sum(Charged), 0) FROM Outbox "
                                       "WHERE AccountId = ? AND Kind = ?"),
                        {accountId, kind});
        // count(*) always yields one row, even for no matches, and coalesce turns an empty sum
        // into 0, so Rows[0] is always there.
        count += rows.Rows[0][0].toLongLong();
        charged += rows.Rows[0][1].toLongLong();
    }
    return {count, charged};
}

// The administrator, who alone reads the account's bills and payments; none for another
// operator.
std::optional<TSignedIn> AccountBillsReader(TServerContext& context) {
    // The refusal text is thrown away; callers only learn that no administrator is signed in.
    QString refusal;
    return RequireAdminSignIn(context, refusal);
}

// Builds the bill as label and number pairs. Every number is widened to double because the FeeNum
// column is typed Float.
QByteArray FeeBillPacket(TServerContext& context, const ServerAccount& account) {
    const TAccountState state = LoadState(context, account.Id);
    const auto normal =
        SendTotals(context, account.Id, {QStringLiteral("send"), QStringLiteral("spcode")});
    const auto im = SendTotals(context, account.Id, {QStringLiteral("im")});
    const auto query = SendTotals(context, account.Id, {QStringLiteral("query")});
    const auto timed = SendTotals(context, account.Id, {QStringLiteral("timer")});
    const auto calendar = SendTotals(context, account.Id, {QStringLiteral("calendar")});
    const auto wallet = SendTotals(context, account.Id, {QStringLiteral("wallet")});
    const auto group = SendTotals(context, account.Id, {QStringLiteral("group")});
    // The fifteen rows start with the charged total and the bought total. Normal, im, query and
    // timer sends each give a count row followed by a charged row that reuses the same label.
    // Calendar, wallet and group give only their charged sums. The sent total and the remaining
    // balance close the list.
    const QList<QVariantList> rows = {
        {QStringLiteral("已充值总金额"), state.ChargeTotal},
        {QStringLiteral("已充值总条数"), double(state.TotalBuy)},
        {QStringLiteral("普通发送次数"), double(normal.first)},
        {QStringLiteral("扣减可发送条数"), double(normal.second)},
        {QStringLiteral("及时语发送次数"), double(im.first)},
        {QStringLiteral("扣减可发送条数"), double(im.second)},
        {QStringLiteral("手机查询次数"), double(query.first)},
        {QStringLiteral("扣减可发送条数"), double(query.second)},
        {QStringLiteral("定时发送次数"), double(timed.first)},
        {QStringLiteral("扣减可发送条数"), double(timed.second)},
        {QStringLiteral("日程发送条数"), double(calendar.second)},
        {QStringLiteral("钱包发送条数"), double(wallet.second)},
        {QStringLiteral("电网发送条数"), double(group.second)},
        {QStringLiteral("已发送总条数"), double(state.TotalSend)},
        {QStringLiteral("当前可发送条数"), double(state.Remain)},
    };
    return BuildPacket({{QStringLiteral("FeeName"), SqlFieldType::Text},
                        {QStringLiteral("FeeNum"), SqlFieldType::Float}},
                       rows);
}

QByteArray ChildAccountsPacket(TServerContext& context, qint64 agentId) {
    sqlite3* db = context.Store().Handle();
    // The period runs from 1 May up to, but not including, 1 September of the current year.
    const int year = ToQDate(context.Now()).year();
    const double periodBegin = EncodeDate(year, 5, 1).Value;
    const double periodEnd = EncodeDate(year, 9, 1).Value;
    // The binds follow the order of the placeholders: period start, period end, then the agent's
    // id. LastChargeTime is NULL for a child with no payments, while the sums fall back to 0
    // through coalesce.
    return QueryPacket(
        db,
        {{QStringLiteral("Account"), SqlFieldType::Text},
         {QStringLiteral("Company"), SqlFieldType::Text},
         {QStringLiteral("Contactor"), SqlFieldType::Text},
         {QStringLiteral("Remaining"), SqlFieldType::Integer},
         {QStringLiteral("ChargeTotal"), SqlFieldType::Float},
         {QStringLiteral("NetChargeTotal"), SqlFieldType::Float},
         {QStringLiteral("LastChargeTime"), SqlFieldType::DateTime},
         {QStringLiteral("BBOperAccount"), SqlFieldType::Text},
         {QStringLiteral("YHPeriodChargeTotal"), SqlFieldType::Float}},
        QStringLiteral(
            "SELECT a.Account, a.Name, s.Contact, s.Remain, "
            "(SELECT coalesce(sum(Money), 0) FROM Payment p WHERE p.AccountId = a.Id), "
            "(SELECT coalesce(sum(Money), 0) FROM Payment p WHERE p.AccountId = a.Id AND "
            "p.Online <> 0), "
            "(SELECT max(ChargeTime) FROM Payment p WHERE p.AccountId = a.Id), s.FiledBy, "
            "(SELECT coalesce(sum(Money), 0) FROM Payment p WHERE p.AccountId = a.Id AND "
            "p.ChargeTime >= ? AND p.ChargeTime < ?) "
            "FROM Account a JOIN AccountState s ON s.AccountId = a.Id WHERE s.AgentId = ? "
            "ORDER BY a.Account"),
        {periodBegin, periodEnd, agentId});
}

}  // namespace

// Records one payment and adds its messages to both TotalBuy and Remain, and its money to
// ChargeTotal. The two statements run separately; ybCardPay calls this inside its own transaction
// so that the card mark and both writes commit together.
void BookPayment(sqlite3* db, const TPayment& payment) {
    ExecuteSqlite(db,
                  QStringLiteral("INSERT INTO Payment (AccountId, CardNo, Money, Messages, Online, "
                                 "ChargeTime) VALUES (?, ?, ?, ?, ?, ?)"),
                  {payment.AccountId, payment.CardNo, payment.Money, payment.Messages,
                   qint64(payment.Online), payment.Time.Value});
    // LastPayDate keeps the larger of the stored value and the first ten characters of the
    // payment's time text, compared by SQLite's max.
    ExecuteSqlite(db,
                  QStringLiteral("UPDATE AccountState SET TotalBuy = TotalBuy + ?, Remain = "
                                 "Remain + ?, ChargeTotal = ChargeTotal + ?, LastPayDate = "
                                 "max(LastPayDate, ?) WHERE AccountId = ?"),
                  {payment.Messages, payment.Messages, payment.Money,
                   TimeText(payment.Time).left(10), payment.AccountId});
}

namespace {

bool YBGetAccApplyVerifyCode(TServerContext& context, const QString& Mobile, QString& LastError) {
    const QString mobile = Mobile.trimmed();
    // A mobile must pass CheckGatewayMobile and also start with 1; ybAccountApply applies the same
    // test.
    if (CheckGatewayMobile(mobile) != 0 || !mobile.startsWith(u'1')) {
        LastError = QStringLiteral("手机号码无效，请输入正确的手机号码！");
        return false;
    }
    const QString code = RandomDigits(6);
    // Only the salt and hash of the code are stored; the plain digits exist only in the message
    // put in the outbox.
    const PasswordHash hash = HashPassword(code);
    ExecuteSqlite(context.Store().Handle(),
                  QStringLiteral("INSERT OR REPLACE INTO VerifyCode (Mobile, CodeSalt, CodeHash, "
                                 "Created) VALUES (?, ?, ?, ?)"),
                  {mobile, hash.Salt, hash.Hash, context.Now().Value});
    PutOutbox(context, {0,
                        0,
                        QStringLiteral("verify"),
                        {},
                        {mobile},
                        QStringLiteral("您的短信帐号申请验证码是：%1，30分钟内有效。").arg(code),
                        1,
                        0});
    context.Log().Write(QStringLiteral("application code sent"));
    return true;
}

// Creates an account named by the applicant's mobile, together with its admin operator, after the
// mobile's code checks out. The code row is deleted on success, so each code works once.
bool ybAccountApply(TServerContext& context, const QString& Account, const QString& Password,
                    const QString& Contact, const QString& Email, const QString& Company,
                    const QString& Phone, const QString& Mobil, const QString& IMNo,
                    const QString& VerifyCode, QString& rLastError) {
    Q_UNUSED(Account);  // the account is named by the mobile
    ServerStore& store = context.Store();
    sqlite3* db = store.Handle();
    const QString mobile = Mobil.trimmed();
    if (CheckGatewayMobile(mobile) != 0 || !mobile.startsWith(u'1')) {
        rLastError = QStringLiteral("手机号码无效，请输入正确的手机号码！");
        return false;
    }
    if (Password.isEmpty()) {
        rLastError = QStringLiteral("密码不能为空！");
        return false;
    }
    // The stored code is read before the throttled check so that the lambda only compares values.
    const SqlResultSet code = QuerySqlite(
        db, QStringLiteral("SELECT CodeSalt, CodeHash, Created FROM VerifyCode WHERE Mobile = ?"),
        {mobile});
    // The check is throttled per mobile. It fails when no code was requested, when the code is
    // older than VerifyCodeLifetime, or when the hash differs. With VerifyCodeLifetime = 30 / 1440
    // ≈ 0.0208 days, a code made at time T still passes at T + 0.02 and fails at T + 0.021.
    if (!ThrottledCheck(context, QStringLiteral("apply:") + mobile, [&] {
            return !code.Rows.isEmpty() &&
                   context.Now().Value - code.Rows[0][2].toDouble() <= VerifyCodeLifetime &&
                   VerifyPassword(VerifyCode.trimmed(), code.Rows[0][0].toByteArray(),
                                  code.Rows[0][1].toByteArray());
        })) {
        rLastError = QStringLiteral("验证码错误或已过期，请重新获取验证码！");
        return false;
    }
    // The existing-account test runs after the code check, so an unverified caller only ever sees
    // the code error.
    if (store.FindAccount(mobile)) {
        rLastError = QStringLiteral("帐号%1已经存在！").arg(mobile);
        return false;
    }
    // Account, operator, state details and the code deletion commit as one unit. If any step
    // throws before Commit, none of them remain.
    SqliteTransaction transaction(db);
    // The company name is used when one is given; otherwise the contact's name is.
    const QString name = Company.trimmed().isEmpty() ? Contact.trimmed() : Company.trimmed();
    const qint64 accountId = store.AddAccount({0, mobile, name, mobile}, Password);
    store.AddOperator({0, accountId, QStringLiteral("管理员"), mobile, true}, Password);
    ExecuteSqlite(db,
                  QStringLiteral("UPDATE AccountState SET Contact = ?, Email = ?, Phone = ?, "
                                 "IMNo = ? WHERE AccountId = ?"),
                  {Contact.trimmed(), Email.trimmed(), Phone.trimmed(), IMNo.trimmed(), accountId});
    ExecuteSqlite(db, QStringLiteral("DELETE FROM VerifyCode WHERE Mobile = ?"), {mobile});
    transaction.Commit();
    context.Log().Write(QStringLiteral("account %1 applied").arg(mobile));
    return true;
}

// Finds every operator whose mobile matches and returns one row per operator whose password fits.
// Each row holds the account name, the account password when known, the operator name and the
// given password. The method always returns true; a caller with no match gets an empty packet.
bool ybAccVerifyMobile(TServerContext& context, const QString& Mobile, const QString& Password,
                       QVariant& Info) {
    ServerStore& store = context.Store();
    const SqlResultSet candidates = QuerySqlite(
        store.Handle(),
        QStringLiteral("SELECT o.Id, a.Id, a.Account, o.Name FROM Operator o JOIN Account a "
                       "ON a.Id = o.AccountId WHERE o.Mobile = ? ORDER BY a.Id, o.Id"),
        {Mobile.trimmed()});
    QList<QVariantList> rows;
    // The throttle result is ignored: the packet is built from whatever rows were collected.
    ThrottledCheck(context, QStringLiteral("mobile:") + Mobile.trimmed(), [&] {
        for (const QVariantList& c : candidates.Rows) {
            // CheckOperatorPassword may accept a pending sent password and make it the operator's
            // own. For an admin it also becomes the account's password, so the account check below
            // then fills mPassword.
            if (!CheckOperatorPassword(context, c[0].toLongLong(), Password)) continue;
            // The account's password goes back only to whom it already knows it (the
            // administrator, whose password is the account's); ybSetOperator accepts an
            // operator's own password in its place.
            const QString accountPassword =
                store.CheckAccountPassword(c[1].toLongLong(), Password) ? Password : QString();
            rows.append({c[2], accountPassword, c[3], Password});
        }
        return !rows.isEmpty();
    });
    Info = BuildPacket({{QStringLiteral("mAccount"), SqlFieldType::Text},
                        {QStringLiteral("mPassword"), SqlFieldType::Text},
                        {QStringLiteral("sAccount"), SqlFieldType::Text},
                        {QStringLiteral("sPassword"), SqlFieldType::Text}},
                       rows);
    context.Log().Write(QStringLiteral("sign-in by mobile: %1 account(s)").arg(rows.size()));
    return true;
}

// Sets the session to the named account and operator once the passwords check out. When mPassword
// is given it must be the account's password, or an admin's sent password. When it is not given,
// only the operator's password is checked.
bool ybSetOperator(TServerContext& context, const QString& mAccount, const QString& mPassword,
                   const QString& sAccount, const QString& sPassword) {
    ServerStore& store = context.Store();
    const auto account = store.FindAccount(mAccount.trimmed());
    if (!account) return false;
    const auto oper = FindOperatorByName(store, account->Id, sAccount);
    // The lambda returns false when the operator was not found, so a true result guarantees oper
    // is set before oper->Id is used below.
    const bool valid = ThrottledCheck(context, AccountThrottleKey(*account), [&] {
        if (!mPassword.isEmpty() && !CheckAccountPassword(context, account->Id, mPassword))
            return false;
        return oper && CheckOperatorPassword(context, oper->Id, sPassword);
    });
    if (!valid) return false;
    context.SetSession({account->Id, oper->Id});
    context.Log().Write(QStringLiteral("session: account %1, operator %2")
                            .arg(account->Account, QString::number(oper->Id)));
    return true;
}

// Switches the operator within the already signed-in account. It needs an existing session and is
// throttled under the same account key as the other sign-ins.
bool ybSetCurrentOperator(TServerContext& context, const QString& Name, const QString& Password) {
    const auto signedIn = CurrentSignIn(context);
    if (!signedIn) return false;
    ServerStore& store = context.Store();
    const auto oper = FindOperatorByName(store, signedIn->Account.Id, Name);
    if (!ThrottledCheck(context, AccountThrottleKey(signedIn->Account),
                        [&] { return oper && CheckOperatorPassword(context, oper->Id, Password); }))
        return false;
    context.SetSession({signedIn->Account.Id, oper->Id});
    context.Log().Write(QStringLiteral("current operator %1").arg(oper->Id));
    return true;
}

// Checks the account password, or an admin's sent password, without touching the session.
bool ybAccVerify(TServerContext& context, const QString& Account, const QString& Password) {
    const auto account = context.Store().FindAccount(Account.trimmed());
    if (!account) return false;
    return ThrottledCheck(context, AccountThrottleKey(*account),
                          [&] { return CheckAccountPassword(context, account->Id, Password); });
}

// Verifies an operator of the signed-in account without switching the session to them.
bool ybAccVerifyOper(TServerContext& context, const QString& OperAccount,
                     const QString& OperPassword) {
    const auto signedIn = CurrentSignIn(context);
    if (!signedIn) return false;
    const auto oper = FindOperatorByName(context.Store(), signedIn->Account.Id, OperAccount);
    return ThrottledCheck(context, AccountThrottleKey(signedIn->Account), [&] {
        return oper && CheckOperatorPassword(context, oper->Id, OperPassword);
    });
}

// Passwords are kept hashed, so a new one is made and sent to the mobile. It waits beside
// the old one, which keeps working until the new one is used: whoever asks for it can't
// lock the owner out.
bool ybRegetPassword(TServerContext& context, const QString& Mobile) {
    // The same new password is set as pending on every operator with this mobile, across all their
    // accounts. One message then lists those account names.
    ServerStore& store = context.Store();
    const QString mobile = Mobile.trimmed();
    if (mobile.isEmpty()) return false;
    const SqlResultSet operators = QuerySqlite(
        store.Handle(),
        QStringLiteral("SELECT o.Id, o.AccountId, o.IsAdmin FROM Operator o WHERE o.Mobile = ? "
                       "ORDER BY o.AccountId, o.Id"),
        {mobile});
    // A mobile with no operators gets no message and a false result.
    if (operators.Rows.isEmpty()) return false;
    const QString password = RandomDigits(6);
    QStringList accounts;
    for (const QVariantList& row : operators.Rows) {
        const auto account = store.AccountById(row[1].toLongLong());
        // Operators whose account lookup fails are skipped; they get no pending password and their
        // account is left out of the message.
        if (!account) continue;
        store.SetPendingPassword(row[0].toLongLong(), password,
                                 context.Now().Value + PendingPasswordLifetime);
        accounts.append(account->Account);
    }
    PutOutbox(context, {0,
                        0,
                        QStringLiteral("password"),
                        {},
                        {mobile},
                        QStringLiteral("您的短信帐号%1的新密码是：%2")
                            .arg(accounts.join(QStringLiteral("、")), password),
                        1,
                        0});
    context.Log().Write(QStringLiteral("password sent again"));
    return true;
}

// Returns 0 on success. It returns 1 when the account's SmsQuery flag is off. It returns 2 when
// nobody is signed in, the new password is empty or the old password is wrong.
int ybChangePassword(TServerContext& context, const QString& OldPass, const QString& NewPass) {
    const auto signedIn = CurrentSignIn(context);
    if (!signedIn || NewPass.isEmpty()) return 2;
    if (!LoadState(context, signedIn->Account.Id).SmsQuery) return 1;
    if (!ThrottledCheck(context, AccountThrottleKey(signedIn->Account), [&] {
            // The store's own check is used here, so only the account's current password counts
            // and a pending sent password does not.
            return context.Store().CheckAccountPassword(signedIn->Account.Id, OldPass);
        }))
        return 2;
    SetAccountAndAdminPassword(context, signedIn->Account, NewPass);
    context.Log().Write(QStringLiteral("account password changed"));
    return 0;
}

bool ybAccTotal(TServerContext& context, QString& VAccount, double& TotalBuy, QString& VName,
                double& TotalSend, double& TotalRemain, QString& LastPayDate) {
    const auto signedIn = CurrentSignIn(context);
    if (!signedIn) return false;
    const TAccountState state = LoadState(context, signedIn->Account.Id);
    VAccount = signedIn->Account.Account;
    VName = signedIn->Account.Name;
    // The integer counters are widened to double to fit the relay's output types.
    TotalBuy = double(state.TotalBuy);
    TotalSend = double(state.TotalSend);
    TotalRemain = double(state.Remain);
    LastPayDate = state.LastPayDate;
    return true;
}

// Tops up the signed-in account with a prepaid card. Only an admin may do so; on refusal
// RequireAdminSignIn fills AMsg.
bool ybCardPay(TServerContext& context, const QString& CardNo, const QString& CardPass,
               QString& AMsg) {
    const auto signedIn = RequireAdminSignIn(context, AMsg);
    if (!signedIn) return false;
    sqlite3* db = context.Store().Handle();
    const SqlResultSet card = QuerySqlite(
        db,
        QStringLiteral("SELECT PasswordSalt, PasswordHash, Messages, Money, UsedBy FROM "
                       "PrepaidCard WHERE CardNo = ?"),
        {CardNo.trimmed()});
    // The throttle is keyed by card number. An unknown card and a wrong card password give the
    // same message.
    if (!ThrottledCheck(context, QStringLiteral("card:") + CardNo.trimmed(), [&] {
            return !card.Rows.isEmpty() && VerifyPassword(CardPass, card.Rows[0][0].toByteArray(),
                                                          card.Rows[0][1].toByteArray());
        })) {
        AMsg = QStringLiteral("充值卡号或密码错误，充值失败！");
        return false;
    }
    // A card is used once its UsedBy column is set. This is checked only after the password
    // matches.
    if (!card.Rows[0][4].isNull()) {
        AMsg = QStringLiteral("该充值卡已经使用过，充值失败！");
        return false;
    }
    const qint64 messages = card.Rows[0][2].toLongLong();
    const double money = card.Rows[0][3].toDouble();
    const TDateTime now = context.Now();
    // Marking the card used and booking the payment commit together, so a card cannot be marked
    // without the money and messages being credited.
    SqliteTransaction transaction(db);
    ExecuteSqlite(
        db, QStringLiteral("UPDATE PrepaidCard SET UsedBy = ?, UsedTime = ? WHERE CardNo = ?"),
        {signedIn->Account.Id, now.Value, CardNo.trimmed()});
    // A card payment is booked as not online, with the card number on the Payment row.
    BookPayment(db, {signedIn->Account.Id, money, messages, CardNo.trimmed(), false, now});
    transaction.Commit();
    AMsg = QStringLiteral("充值成功！本次充值%1条短信。").arg(messages);
    context.Log().Write(
        QStringLiteral("card payment for account %1").arg(signedIn->Account.Account));
    return true;
}

// szAccount is set only when the admin is signed in; otherwise a null variant is returned and
// szAccount is left untouched.
QVariant ybGetFeeBill(TServerContext& context, QString& szAccount) {
    const auto signedIn = AccountBillsReader(context);
    if (!signedIn) return VarNull();
    szAccount = signedIn->Account.Account;
    return FeeBillPacket(context, signedIn->Account);
}

// Payments are listed in time order, with Id breaking ties between equal times.
QVariant ybGetHistoryPay(TServerContext& context) {
    const auto signedIn = AccountBillsReader(context);
    if (!signedIn) return VarNull();
    return QueryPacket(
        context.Store().Handle(),
        {{QStringLiteral("ChargeTime"), SqlFieldType::DateTime},
         {QStringLiteral("UserMoney"), SqlFieldType::Float}},
        QStringLiteral("SELECT ChargeTime, Money FROM Payment WHERE AccountId = ? ORDER BY "
                       "ChargeTime, Id"),
        {signedIn->Account.Id});
}

QVariant ybGetPresentInfo(TServerContext& context) {
    const auto signedIn = AccountBillsReader(context);
    if (!signedIn) return VarNull();
    return QueryPacket(
        context.Store().Handle(),
        {{QStringLiteral("Count"), SqlFieldType::Integer},
         {QStringLiteral("DateTime"), SqlFieldType::DateTime},
         {QStringLiteral("ExpireCutCount"), SqlFieldType::Integer},
         {QStringLiteral("ExpireDateTime"), SqlFieldType::DateTime}},
        QStringLiteral("SELECT Count, GiveTime, ExpireCutCount, ExpireTime FROM Present "
                       "WHERE AccountId = ? ORDER BY GiveTime, Id"),
        {signedIn->Account.Id});
}

// RemainingAlarm is read only by an admin and goes through ToRelayInt because it is stored as a
// 64-bit value.
bool YBGetRemainingAlarm(TServerContext& context, int& RemainingAlarm, QString& LastError) {
    const auto signedIn = RequireAdminSignIn(context, LastError);
    if (!signedIn) return false;
    RemainingAlarm = ToRelayInt(LoadState(context, signedIn->Account.Id).RemainingAlarm);
    return true;
}

bool YBSetRemainingAlarm(TServerContext& context, int& RemainingAlarm, QString& LastError) {
    const auto signedIn = RequireAdminSignIn(context, LastError);
    if (!signedIn) return false;
    // Zero is accepted; only negative values are refused.
    if (RemainingAlarm < 0) {
        LastError = QStringLiteral("报警条数不能小于0！");
        return false;
    }
    ExecuteSqlite(context.Store().Handle(),
                  QStringLiteral("UPDATE AccountState SET RemainingAlarm = ? WHERE AccountId = ?"),
                  {RemainingAlarm, signedIn->Account.Id});
    return true;
}

// Without a state row this reports the default type 1.
bool ybGetAccountType(TServerContext& context, int& AType) {
    const auto signedIn = CurrentSignIn(context);
    if (!signedIn) return false;
    AType = LoadState(context, signedIn->Account.Id).AccountType;
    return true;
}

bool YBGetAccountAttribute(TServerContext& context, int& Attr, QString& LastError) {
    const auto signedIn = RequireSignIn(context, LastError);
    if (!signedIn) return false;
    Attr = LoadState(context, signedIn->Account.Id).Attr;
    return true;
}

// Reports the first admin in the order the store's Operators returns them. An account without an
// admin gets an error instead.
bool YBGetAdminId(TServerContext& context, int& AdminId, QString& LastError) {
    const auto signedIn = RequireSignIn(context, LastError);
    if (!signedIn) return false;
    for (const ServerOperator& oper : context.Store().Operators(signedIn->Account.Id)) {
        if (!oper.IsAdmin) continue;
        AdminId = ToRelayInt(oper.Id);
        return true;
    }
    LastError = QStringLiteral("短信帐号没有管理员！");
    return false;
}

// Returns an empty string when nobody is signed in.
QString ybGetAccountMobile(TServerContext& context) {
    const auto signedIn = CurrentSignIn(context);
    return signedIn ? signedIn->Account.Mobile : QString();
}

// Only the signed-in account itself is reported, as both the list of accounts and the list of
// names.
bool ybGetAvailableAccount(TServerContext& context, QString& Accounts, QString& AccountNames) {
    const auto signedIn = CurrentSignIn(context);
    if (!signedIn) return false;
    Accounts = signedIn->Account.Account;
    AccountNames = signedIn->Account.Name;
    return true;
}

// Files an existing account under the signed-in account as its agent and records the filing
// operator's name. An account can be filed only once, and an account cannot file itself.
bool YBAddChildAccount(TServerContext& context, const QString& ChildAccount, QString& LastError) {
    const auto signedIn = RequireSignIn(context, LastError);
    if (!signedIn) return false;
    const QString name = ChildAccount.trimmed();
    if (name.isEmpty()) {
        LastError = QStringLiteral("必须填写要报备的客户注册帐号！");
        return false;
    }
    const auto child = context.Store().FindAccount(name);
    if (!child) {
        LastError = QStringLiteral("客户帐号%1不存在！").arg(name);
        return false;
    }
    if (child->Id == signedIn->Account.Id) {
        LastError = QStringLiteral("不能报备自己的帐号！");
        return false;
    }
    const SqlResultSet filed = QuerySqlite(
        context.Store().Handle(),
        QStringLiteral("SELECT AgentId FROM AccountState WHERE AccountId = ?"), {child->Id});
    // A child with a non-null AgentId is already filed. A child without a state row passes this
    // test.
    if (!filed.Rows.isEmpty() && !filed.Rows[0][0].isNull()) {
        LastError = QStringLiteral("客户帐号%1已经被报备过！").arg(name);
        return false;
    }
    ExecuteSqlite(context.Store().Handle(),
                  QStringLiteral("UPDATE AccountState SET AgentId = ?, FiledBy = ? WHERE "
                                 "AccountId = ?"),
                  {signedIn->Account.Id, signedIn->Operator.Name, child->Id});
    context.Log().Write(QStringLiteral("child account filed"));
    return true;
}

bool YBGetChildAccountChargeInfos(TServerContext& context, QVariant& Data, QString& LastError) {
    const auto signedIn = RequireSignIn(context, LastError);
    if (!signedIn) return false;
    // Lists every account filed under the signed-in agent, with their payment totals.
    Data = ChildAccountsPacket(context, signedIn->Account.Id);
    return true;
}

bool YBGetChildAccountChargeInfo(TServerContext& context, const QString& Account, QVariant& Data,
                                 QString& LastError) {
    const auto signedIn = RequireSignIn(context, LastError);
    if (!signedIn) return false;
    const auto child = context.Store().FindAccount(Account.trimmed());
    // An unknown account gives an empty result set, so it is refused by the same test as an
    // account filed by another agent. A non-empty set therefore also means child is set.
    const SqlResultSet filed =
        child ? QuerySqlite(context.Store().Handle(),
                            QStringLiteral("SELECT AgentId FROM AccountState WHERE AccountId = ?"),
                            {child->Id})
              : SqlResultSet();
    if (filed.Rows.isEmpty() || filed.Rows[0][0].toLongLong() != signedIn->Account.Id) {
        LastError = QStringLiteral("客户帐号%1不是您报备的客户！").arg(Account.trimmed());
        return false;
    }
    Data = QueryPacket(
        context.Store().Handle(),
        {{QStringLiteral("CardNo"), SqlFieldType::Text},
         {QStringLiteral("ChargeMoney"), SqlFieldType::Float},
         {QStringLiteral("ChargeTime"), SqlFieldType::DateTime}},
        QStringLiteral("SELECT CardNo, Money, ChargeTime FROM Payment WHERE AccountId = ? "
                       "ORDER BY ChargeTime, Id"),
        {child->Id});
    return true;
}

}  // namespace

// Hooks each method of this file to its relay handler slot through a TRelayBinder built over the
// shared context.
void RegisterAccountMethods(TRelayHandlers& handlers, TServerContext& context) {
    const TRelayBinder bind(context);

    // ---- Application and sign-in ----
    bind(handlers.YBGetAccApplyVerifyCode, YBGetAccApplyVerifyCode);
    bind(handlers.ybAccountApply, ybAccountApply);
    bind(handlers.ybAccVerifyMobile, ybAccVerifyMobile);
    bind(handlers.ybSetOperator, ybSetOperator);
    bind(handlers.ybSetCurrentOperator, ybSetCurrentOperator);
    bind(handlers.ybAccVerify, ybAccVerify);
    bind(handlers.ybAccVerifyOper, ybAccVerifyOper);
    bind(handlers.ybRegetPassword, ybRegetPassword);
    bind(handlers.ybChangePassword, ybChangePassword);

    // ---- Balance, cards, bills ----

    bind(handlers.ybAccTotal, ybAccTotal);
    bind(handlers.ybCardPay, ybCardPay);
    bind(handlers.ybGetFeeBill, ybGetFeeBill);
    bind(handlers.ybGetHistoryPay, ybGetHistoryPay);
    bind(handlers.ybGetPresentInfo, ybGetPresentInfo);
    bind(handlers.YBGetRemainingAlarm, YBGetRemainingAlarm);
    bind(handlers.YBSetRemainingAlarm, YBSetRemainingAlarm);

    // ---- Account facts ----

    bind(handlers.ybGetAccountType, ybGetAccountType);
    bind(handlers.YBGetAccountAttribute, YBGetAccountAttribute);
    bind(handlers.YBGetAdminId, YBGetAdminId);
    bind(handlers.ybGetAccountMobile, ybGetAccountMobile);
    bind(handlers.ybGetAvailableAccount, ybGetAvailableAccount);

    // ---- Child accounts ----

    bind(handlers.YBAddChildAccount, YBAddChildAccount);
    bind(handlers.YBGetChildAccountChargeInfos, YBGetChildAccountChargeInfos);
    bind(handlers.YBGetChildAccountChargeInfo, YBGetChildAccountChargeInfo);
}

}  // namespace yb
