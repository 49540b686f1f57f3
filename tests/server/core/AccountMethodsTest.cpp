/*
 * Exercises the account, operator, recharge and password methods of the relay service against an
 * in-process server fixture. Each test builds accounts with MakeAccount, opens a session through
 * ybSetAccount, ybSetOperator or SignIn, and steers server state through Control commands such as
 * clock, card, payment, present and account-state. It then reads the answers back as
 * TDataPacketTable rows or from the SMS outbox. Most checks span several calls: which session a
 * sign-in opens, how sent codes and passwords expire or get used up, how repeated failures are
 * throttled per key, how administrator-only calls refuse other operators, and how the stored SMS
 * password is sealed with a key file in the server folder.
 */
#include "InProcessServer.h"

#include "platform/win/Variants.h"
#include "server/core/MethodSupport.h"
#include "server/core/ServerError.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <functional>

namespace yb {
namespace {

using test::FieldIndex;
using test::FieldNames;
using test::InProcessServer;
using test::Table;

// The operator mobile that the sign-in tests share between several accounts.
const QString Shared = QStringLiteral("13912340000");

// ybAccVerifyMobile answers one row for each account in which the mobile may sign in with the
// given password, always with the same four columns.
TEST_F(InProcessServer, SignInByMobileAnswersEveryAccountTheMobileMayUse) {
    // The mobile is an operator of two accounts, and the administrator of a third with
    // another password.
    const auto a = MakeAccount(QStringLiteral("13800000001"), QStringLiteral("acc-a"), Shared,
                               QStringLiteral("pw-1"));
    const auto b = MakeAccount(QStringLiteral("13800000002"), QStringLiteral("acc-b"), Shared,
                               QStringLiteral("pw-1"));
    MakeAccount(Shared, QStringLiteral("other"), QStringLiteral("13800000009"),
                QStringLiteral("x"));
    Q_UNUSED(a);
    Q_UNUSED(b);

    QVariant info;
    ASSERT_TRUE(relay().ybAccVerifyMobile(Shared, QStringLiteral("pw-1"), info));
    const TDataPacketTable rows = Table(info);
    EXPECT_EQ(FieldNames(rows),
              (QStringList{QStringLiteral("mAccount"), QStringLiteral("mPassword"),
                           QStringLiteral("sAccount"), QStringLiteral("sPassword")}));
    // Only the two accounts where the mobile is an operator with this password match. The third,
    // where its password differs, does not appear.
    ASSERT_EQ(rows.RowCount, 2);
    EXPECT_EQ(rows.Cell(0, 0).toString(), QStringLiteral("13800000001"));
    EXPECT_EQ(rows.Cell(1, 0).toString(), QStringLiteral("13800000002"));
    // sAccount holds the operator's name within the account, and sPassword holds the password just
    // checked.
    EXPECT_EQ(rows.Cell(0, 2).toString(), QStringLiteral("张三"));
    EXPECT_EQ(rows.Cell(0, 3).toString(), QStringLiteral("pw-1"));
    // An operator is not handed the account's password.
    EXPECT_FALSE(rows.Cell(0, 1).isValid() && !rows.Cell(0, 1).toString().isEmpty());

    // The administrator, whose password is the account's, gets it back.
    ASSERT_TRUE(relay().ybAccVerifyMobile(Shared, QStringLiteral("other"), info));
    const TDataPacketTable admin = Table(info);
    ASSERT_EQ(admin.RowCount, 1);
    // For an administrator, column 1 carries the account password, which here is the password
    // given.
    EXPECT_EQ(admin.Cell(0, 1).toString(), QStringLiteral("other"));
    EXPECT_EQ(admin.Cell(0, 2).toString(), QStringLiteral("管理员"));

    // A wrong or empty password still makes the call succeed, but it yields an empty table that
    // keeps its four fields, so callers can read the layout either way.
    for (const QString& wrong : {QStringLiteral("pw-2"), QString()}) {
        ASSERT_TRUE(relay().ybAccVerifyMobile(Shared, wrong, info));
        const TDataPacketTable none = Table(info);
        EXPECT_EQ(none.RowCount, 0);
        EXPECT_EQ(none.Fields.size(), 4u);
    }
    // The password given at sign-in must not reach the server log.
    EXPECT_FALSE(test::readFile(log.FilePath()).contains("pw-1"));
}

// ybSetOperator opens the session that ybGetOperatorId, ybOperatorRemaining and YBGetAdminId read.
// Before it exists, the id call fails and fills error.
TEST_F(InProcessServer, SetOperatorMakesTheSessionOfTheIdAndQuotaMethods) {
    const auto a = MakeAccount(QStringLiteral("13800000001"), QStringLiteral("acc-a"), Shared,
                               QStringLiteral("pw-1"));
    int id = 0;
    QString error;
    EXPECT_FALSE(relay().ybGetOperatorId(id, error));
    EXPECT_FALSE(error.isEmpty());

    // Refused: wrong operator password, wrong account password, unknown operator.
    EXPECT_FALSE(relay().ybSetOperator(QStringLiteral("13800000001"), {}, QStringLiteral("张三"),
                                       QStringLiteral("nope")));
    EXPECT_FALSE(relay().ybSetOperator(QStringLiteral("13800000001"), QStringLiteral("nope"),
                                       QStringLiteral("张三"), QStringLiteral("pw-1")));
    EXPECT_FALSE(relay().ybSetOperator(QStringLiteral("13800000001"), QStringLiteral("acc-a"),
                                       QStringLiteral("李四"), QStringLiteral("pw-1")));
    // None of the three refused attempts left a session behind.
    EXPECT_FALSE(relay().ybGetOperatorId(id, error));

    // The sign-in answer of an operator (no account password) is accepted.
    ASSERT_TRUE(relay().ybSetOperator(QStringLiteral("13800000001"), {}, QStringLiteral("张三"),
                                      QStringLiteral("pw-1")));
    ASSERT_TRUE(relay().ybGetOperatorId(id, error));
    EXPECT_EQ(id, a.OperatorId);
    int remaining = 0;
    ASSERT_TRUE(relay().ybOperatorRemaining(remaining, error));
    // An operator made by MakeAccount answers a remaining quota of -1.
    EXPECT_EQ(remaining, -1);

    // The current operator changes within the account only with its password.
    EXPECT_FALSE(relay().ybSetCurrentOperator(QStringLiteral("管理员"), QStringLiteral("pw-1")));
    ASSERT_TRUE(relay().ybSetCurrentOperator(QStringLiteral("管理员"), QStringLiteral("acc-a")));
    ASSERT_TRUE(relay().ybGetOperatorId(id, error));
    EXPECT_EQ(id, a.AdminId);
    int adminId = 0;
    // YBGetAdminId reports the account's administrator, whoever the current operator is.
    ASSERT_TRUE(relay().YBGetAdminId(adminId, error));
    EXPECT_EQ(adminId, a.AdminId);
}

// Without ybSetAccount, YBGetAdminId answers the not-signed-in text. Once ybSetAccount names the
// server's own SMS account, it answers that account's administrator with no operator signed in.
TEST_F(InProcessServer, WithoutSessionTheServersSmsAccountAndItsAdministratorWork) {
    const auto a = MakeAccount(QStringLiteral("13800000001"), QStringLiteral("acc-a"), Shared,
                               QStringLiteral("pw-1"));
    int adminId = 0;
    QString error;
    EXPECT_FALSE(relay().YBGetAdminId(adminId, error));
    EXPECT_EQ(error, QStringLiteral("尚未登录短信帐号，请先登录！"));
    QString runDb;
    ASSERT_TRUE(relay().ybSetAccount(QStringLiteral("13800000001"), QStringLiteral("acc-a"),
                                     QStringLiteral("T"), 3, runDb));
    ASSERT_TRUE(relay().YBGetAdminId(adminId, error));
    EXPECT_EQ(adminId, a.AdminId);
}

// The six digits after "：" in the newest outbox message (a code or a password).
QString LastCode(const QJsonArray& outbox) {
    const QString content = outbox.last()[u"content"].toString();
    // The pattern is compiled once. Content without the full-width colon and six digits gives an
    // empty capture, which is why callers check the size.
    static const QRegularExpression digits(QStringLiteral("：(\\d{6})"));
    return digits.match(content).captured(1);
}

// An application needs the six-digit code sent to the mobile. The code lives half an hour and
// works once, and a malformed mobile gets no message at all.
TEST_F(InProcessServer, ApplicationNeedsTheCodeSentToTheMobile) {
    IybRService& r = relay();
    QString error;
    const QString mobile = QStringLiteral("13712345678");
    // A number that is too short, one without a mobile prefix, and one with a letter among its
    // digits are each refused with the same text.
    for (const QString& bad : {QStringLiteral("1371234567"), QStringLiteral("0571888888"),
                               QStringLiteral("137123456x8")}) {
        EXPECT_FALSE(r.YBGetAccApplyVerifyCode(bad, error)) << bad.toStdString();
        EXPECT_EQ(error, QStringLiteral("手机号码无效，请输入正确的手机号码！"));
    }
    EXPECT_TRUE(Outbox().isEmpty());

    // The clock is pinned so that later clock settings measure the code's age from a known start.
    Control(QStringLiteral("clock"),
            {{QStringLiteral("time"), QStringLiteral("2024-05-17 08:00:00")}});
    ASSERT_TRUE(r.YBGetAccApplyVerifyCode(mobile, error));
    ASSERT_EQ(Outbox().size(), 1);
    EXPECT_EQ(Outbox()[0][u"mobiles"].toString(), mobile);
    EXPECT_EQ(Outbox()[0][u"kind"].toString(), QStringLiteral("verify"));
    const QString code = LastCode(Outbox());
    ASSERT_EQ(code.size(), 6);
    // Picks a six-digit code that is sure to differ from the one sent.
    const QString wrong = code == u"000000" ? QStringLiteral("111111") : QStringLiteral("000000");

    // error is cleared first so each attempt's message stands on its own.
    auto apply = [&](const QString& verifyCode) {
        error.clear();
        return r.ybAccountApply(mobile, QStringLiteral("new-pw"), QStringLiteral("王五"),
                                QStringLiteral("w@example.com"), QStringLiteral("新公司"), {},
                                mobile, {}, verifyCode, error);
    };
    EXPECT_FALSE(apply(wrong));
    EXPECT_EQ(error, QStringLiteral("验证码错误或已过期，请重新获取验证码！"));
    // Past its half hour the code is refused.
    Control(QStringLiteral("clock"),
            {{QStringLiteral("time"), QStringLiteral("2024-05-17 08:31:00")}});
    // At 31 minutes after sending, past the half hour, the right code fails.
    EXPECT_FALSE(apply(code));
    // Moving the clock back to 29 minutes puts the code inside its window again. This shows expiry
    // is judged against the current clock, and that the expired try did not use the code up.
    Control(QStringLiteral("clock"),
            {{QStringLiteral("time"), QStringLiteral("2024-05-17 08:29:00")}});
    ASSERT_TRUE(apply(code)) << error.toStdString();
    EXPECT_FALSE(apply(code));  // used up

    // The new account is named by the mobile; its administrator signs in with the password.
    QVariant info;
    ASSERT_TRUE(r.ybAccVerifyMobile(mobile, QStringLiteral("new-pw"), info));
    const TDataPacketTable rows = Table(info);
    ASSERT_EQ(rows.RowCount, 1);
    EXPECT_EQ(rows.Cell(0, 0).toString(), mobile);
    // The applicant is the new account's administrator, so the password comes back in column 1.
    EXPECT_EQ(rows.Cell(0, 1).toString(), QStringLiteral("new-pw"));
    // Signs in with the administrator name read from the table rather than a fixed name.
    ASSERT_TRUE(r.ybSetOperator(mobile, QStringLiteral("new-pw"), rows.Cell(0, 2).toString(),
                                QStringLiteral("new-pw")));
    bool isAdmin = false;
    ASSERT_TRUE(r.ybOperatorIsAdmin(rows.Cell(0, 2).toString(), isAdmin, error));
    EXPECT_TRUE(isAdmin);
    QString account, name, lastPay;
    double buy = 0, send = 0, remain = -1;
    ASSERT_TRUE(r.ybAccTotal(account, buy, name, send, remain, lastPay));
    EXPECT_EQ(account, mobile);
    EXPECT_EQ(name, QStringLiteral("新公司"));
    // A new account starts with no messages to send.
    EXPECT_EQ(remain, 0.0);

    // A second application for the mobile is refused.
    ASSERT_TRUE(r.YBGetAccApplyVerifyCode(mobile, error));
    EXPECT_FALSE(apply(LastCode(Outbox())));
    EXPECT_EQ(error, QStringLiteral("帐号%1已经存在！").arg(mobile));
}

// ybChangePassword answers 0 on success, 2 without a session or when the old password is wrong or
// the new one is empty, and 1 when the account's smsQuery state is off.
TEST_F(InProcessServer, ChangePasswordAnswersItsThreeCodes) {
    MakeAccount(QStringLiteral("13800000001"), QStringLiteral("acc-a"), Shared,
                QStringLiteral("pw-1"));
    IybRService& r = relay();
    EXPECT_EQ(r.ybChangePassword(QStringLiteral("acc-a"), QStringLiteral("n")), 2);  // no session
    QString runDb;
    ASSERT_TRUE(r.ybSetAccount(QStringLiteral("13800000001"), QStringLiteral("acc-a"),
                               QStringLiteral("T"), 3, runDb));
    SignIn(QStringLiteral("13800000001"), QStringLiteral("acc-a"), QStringLiteral("管理员"),
           QStringLiteral("acc-a"));

    EXPECT_EQ(r.ybChangePassword(QStringLiteral("wrong"), QStringLiteral("acc-b")), 2);
    EXPECT_EQ(r.ybChangePassword(QStringLiteral("acc-a"), QString()), 2);
    // The account id comes straight from the store so the account-state control can target it.
    const qint64 accountId = context.Store().FindAccount(QStringLiteral("13800000001"))->Id;
    Control(QStringLiteral("account-state"),
            {{QStringLiteral("accountId"), accountId}, {QStringLiteral("smsQuery"), false}});
    EXPECT_EQ(r.ybChangePassword(QStringLiteral("acc-a"), QStringLiteral("acc-b")), 1);
    Control(QStringLiteral("account-state"),
            {{QStringLiteral("accountId"), accountId}, {QStringLiteral("smsQuery"), true}});
    EXPECT_EQ(r.ybChangePassword(QStringLiteral("acc-a"), QStringLiteral("acc-b")), 0);

    // Account, administrator and the server's own SMS account all take the new password.
    EXPECT_TRUE(r.ybAccVerify(QStringLiteral("13800000001"), QStringLiteral("acc-b")));
    EXPECT_FALSE(r.ybAccVerify(QStringLiteral("13800000001"), QStringLiteral("acc-a")));
    EXPECT_TRUE(r.ybSetOperator(QStringLiteral("13800000001"), QStringLiteral("acc-b"),
                                QStringLiteral("管理员"), QStringLiteral("acc-b")));
    QString account, password;
    int interval = 0;
    bool isRun = false;
    // The server's own SMS account, set by ybSetAccount, takes the new password too.
    r.ybGetAccount(account, password, runDb, interval, isRun);
    EXPECT_EQ(password, QStringLiteral("acc-b"));
}

TEST_F(InProcessServer, RegetPasswordSendsANewPasswordToTheMobile) {
    MakeAccount(QStringLiteral("13800000001"), QStringLiteral("acc-a"), Shared,
                QStringLiteral("pw-1"));
    // An unknown mobile is refused and nothing is sent.
    EXPECT_FALSE(relay().ybRegetPassword(QStringLiteral("13600000000")));
    EXPECT_TRUE(Outbox().isEmpty());
    ASSERT_TRUE(relay().ybRegetPassword(Shared));
    ASSERT_EQ(Outbox().size(), 1);
    EXPECT_EQ(Outbox()[0][u"mobiles"].toString(), Shared);
    // The sent password is the six digits in the outbox message.
    const QString password = LastCode(Outbox());
    QVariant info;
    ASSERT_TRUE(relay().ybAccVerifyMobile(Shared, password, info));
    EXPECT_EQ(Table(info).RowCount, 1);
    // Once the sent password has been used, the old one no longer signs in.
    ASSERT_TRUE(relay().ybAccVerifyMobile(Shared, QStringLiteral("pw-1"), info));
    EXPECT_EQ(Table(info).RowCount, 0);
}

// The account starts with a balance of 10. A card of 500 messages for 50 money may be paid only
// once, and it appears in the history, the fee bill and the totals.
TEST_F(InProcessServer, PrepaidCardRaisesTheBalanceOnceAndShowsInTheHistory) {
    MakeAccount(QStringLiteral("13800000001"), QStringLiteral("acc-a"), Shared,
                QStringLiteral("pw-1"), 10);
    SignIn(QStringLiteral("13800000001"), {}, QStringLiteral("管理员"), QStringLiteral("acc-a"));
    Control(QStringLiteral("clock"),
            {{QStringLiteral("time"), QStringLiteral("2024-06-01 10:00:00")}});
    Control(QStringLiteral("card"), {{QStringLiteral("cardNo"), QStringLiteral("C001")},
                                     {QStringLiteral("password"), QStringLiteral("9999")},
                                     {QStringLiteral("messages"), 500},
                                     {QStringLiteral("money"), 50.0}});
    IybRService& r = relay();
    QString msg;
    // A wrong card password and an unknown card number are both refused, and neither touches the
    // balance of 10.
    EXPECT_FALSE(r.ybCardPay(QStringLiteral("C001"), QStringLiteral("1111"), msg));
    EXPECT_EQ(msg, QStringLiteral("充值卡号或密码错误，充值失败！"));
    EXPECT_FALSE(r.ybCardPay(QStringLiteral("C002"), QStringLiteral("9999"), msg));
    EXPECT_EQ(Remain(), 10.0);
    ASSERT_TRUE(r.ybCardPay(QStringLiteral("C001"), QStringLiteral("9999"), msg));
    EXPECT_FALSE(msg.isEmpty());
    QString account, name, lastPay;
    double buy = 0, send = 0, remain = 0;
    ASSERT_TRUE(r.ybAccTotal(account, buy, name, send, remain, lastPay));
    // 10 + 500 = 510 messages. buy counts the card's messages, and lastPay is the pinned clock's
    // day.
    EXPECT_EQ(remain, 510.0);
    EXPECT_EQ(buy, 500.0);
    EXPECT_EQ(lastPay, QStringLiteral("2024-06-01"));
    // A second use of the same card is refused, and the balance stays at 510.
    EXPECT_FALSE(r.ybCardPay(QStringLiteral("C001"), QStringLiteral("9999"), msg));
    EXPECT_EQ(msg, QStringLiteral("该充值卡已经使用过，充值失败！"));
    EXPECT_EQ(Remain(), 510.0);

    // The history lists the money paid, 50, not the messages.
    const TDataPacketTable history = Table(r.ybGetHistoryPay());
    EXPECT_EQ(FieldNames(history),
              (QStringList{QStringLiteral("ChargeTime"), QStringLiteral("UserMoney")}));
    ASSERT_EQ(history.RowCount, 1);
    EXPECT_EQ(history.Fields[0].DataType, ftDateTime);
    EXPECT_EQ(history.Cell(0, 0).value<TDateTime>(), EncodeDateTime(2024, 6, 1, 10, 0, 0));
    EXPECT_EQ(history.Cell(0, 1).toDouble(), 50.0);

    QString billAccount;
    const TDataPacketTable bill = Table(r.ybGetFeeBill(billAccount));
    EXPECT_EQ(billAccount, QStringLiteral("13800000001"));
    EXPECT_EQ(FieldNames(bill), (QStringList{QStringLiteral("FeeName"), QStringLiteral("FeeNum")}));
    // The fee bill has 15 fixed rows. The first carries the money recharged, and the last carries
    // the messages that can still be sent.
    ASSERT_EQ(bill.RowCount, 15);
    EXPECT_EQ(bill.Cell(0, 0).toString(), QStringLiteral("已充值总金额"));
    EXPECT_EQ(bill.Cell(0, 1).toDouble(), 50.0);
    EXPECT_EQ(bill.Cell(14, 0).toString(), QStringLiteral("当前可发送条数"));
    EXPECT_EQ(bill.Cell(14, 1).toDouble(), 510.0);
}

// A gift of 20 messages, recorded at the pinned clock, shows in the present info with its expiry
// and adds to a starting balance of 0.
TEST_F(InProcessServer, GiftsAlarmTypeAndAttributes) {
    const auto a = MakeAccount(QStringLiteral("13800000001"), QStringLiteral("acc-a"), Shared,
                               QStringLiteral("pw-1"), 0);
    SignIn(QStringLiteral("13800000001"), {}, QStringLiteral("管理员"), QStringLiteral("acc-a"));
    Control(QStringLiteral("clock"),
            {{QStringLiteral("time"), QStringLiteral("2024-06-01 10:00:00")}});
    Control(QStringLiteral("present"), {{QStringLiteral("accountId"), a.AccountId},
                                        {QStringLiteral("count"), 20},
                                        {QStringLiteral("expireCutCount"), 5}});
    const TDataPacketTable gifts = Table(relay().ybGetPresentInfo());
    EXPECT_EQ(FieldNames(gifts),
              (QStringList{QStringLiteral("Count"), QStringLiteral("DateTime"),
                           QStringLiteral("ExpireCutCount"), QStringLiteral("ExpireDateTime")}));
    ASSERT_EQ(gifts.RowCount, 1);
    EXPECT_EQ(gifts.Cell(0, 0).toInt(), 20);
    EXPECT_EQ(gifts.Fields[3].DataType, ftDateTime);
    // The expiry is one month after the pinned time.
    EXPECT_EQ(gifts.Cell(0, 3).value<TDateTime>(), EncodeDateTime(2024, 7, 1, 10, 0, 0));
    EXPECT_EQ(Remain(), 20.0);

    QString error;
    int alarm = 50;
    ASSERT_TRUE(relay().YBSetRemainingAlarm(alarm, error));
    alarm = -1;
    // A negative alarm is refused with a reason.
    EXPECT_FALSE(relay().YBSetRemainingAlarm(alarm, error));
    EXPECT_FALSE(error.isEmpty());
    alarm = 0;
    // alarm is reset to 0 first, so reading back 50 proves it was stored.
    ASSERT_TRUE(relay().YBGetRemainingAlarm(alarm, error));
    EXPECT_EQ(alarm, 50);

    // account-state sets the type and attribute directly, and the two getters return them.
    Control(QStringLiteral("account-state"), {{QStringLiteral("accountId"), a.AccountId},
                                              {QStringLiteral("accountType"), 2},
                                              {QStringLiteral("attr"), 3}});
    int type = -1, attr = -1;
    ASSERT_TRUE(relay().ybGetAccountType(type));
    EXPECT_EQ(type, 2);
    ASSERT_TRUE(relay().YBGetAccountAttribute(attr, error));
    EXPECT_EQ(attr, 3);
}

// An agent's operator files a customer account once. The list then shows the customer's balance,
// charges and period total, and the charge detail is given only for a filed account.
TEST_F(InProcessServer, ChildAccountsAreFiledOnceAndShowTheirCharges) {
    MakeAccount(QStringLiteral("13800000001"), QStringLiteral("acc-a"), Shared,
                QStringLiteral("pw-1"));
    // The customer starts with 40 messages.
    MakeAccount(QStringLiteral("13800000002"), QStringLiteral("acc-b"),
                QStringLiteral("13900000002"), QStringLiteral("pw-2"), 40);
    // The customer recharges with a card.
    Control(QStringLiteral("clock"),
            {{QStringLiteral("time"), QStringLiteral("2024-06-01 10:00:00")}});
    Control(QStringLiteral("card"), {{QStringLiteral("cardNo"), QStringLiteral("C9")},
                                     {QStringLiteral("password"), QStringLiteral("p")},
                                     {QStringLiteral("messages"), 100},
                                     {QStringLiteral("money"), 10.0}});
    // The customer's administrator pays the 100-message card, so the balance becomes 40 + 100 =
    // 140.
    SignIn(QStringLiteral("13800000002"), {}, QStringLiteral("管理员"), QStringLiteral("acc-b"));
    QString msg;
    ASSERT_TRUE(relay().ybCardPay(QStringLiteral("C9"), QStringLiteral("p"), msg));

    SignIn(QStringLiteral("13800000001"), {}, QStringLiteral("张三"), QStringLiteral("pw-1"));
    IybRService& r = relay();
    QString error;
    struct Refusal {
        const char* Account;
        const char* Text;
    };
    // An empty account, an unknown account and the caller's own account are each refused with
    // their own text.
    for (const Refusal& c : {Refusal{"", "必须填写要报备的客户注册帐号！"},
                             Refusal{"13800000077", "客户帐号13800000077不存在！"},
                             Refusal{"13800000001", "不能报备自己的帐号！"}}) {
        EXPECT_FALSE(r.YBAddChildAccount(QString::fromUtf8(c.Account), error));
        EXPECT_EQ(error, QString::fromUtf8(c.Text));
    }
    ASSERT_TRUE(r.YBAddChildAccount(QStringLiteral("13800000002"), error));
    // Filing the same account a second time is refused.
    EXPECT_FALSE(r.YBAddChildAccount(QStringLiteral("13800000002"), error));
    EXPECT_EQ(error, QStringLiteral("客户帐号13800000002已经被报备过！"));

    QVariant data;
    ASSERT_TRUE(r.YBGetChildAccountChargeInfos(data, error));
    const TDataPacketTable list = Table(data);
    EXPECT_EQ(FieldNames(list),
              (QStringList{QStringLiteral("Account"), QStringLiteral("Company"),
                           QStringLiteral("Contactor"), QStringLiteral("Remaining"),
                           QStringLiteral("ChargeTotal"), QStringLiteral("NetChargeTotal"),
                           QStringLiteral("LastChargeTime"), QStringLiteral("BBOperAccount"),
                           QStringLiteral("YHPeriodChargeTotal")}));
    ASSERT_EQ(list.RowCount, 1);
    EXPECT_EQ(list.Cell(0, 0).toString(), QStringLiteral("13800000002"));
    EXPECT_EQ(list.Cell(0, 3).toInt(), 140);
    EXPECT_EQ(list.Cell(0, 4).toDouble(), 10.0);
    EXPECT_EQ(list.Fields[6].DataType, ftDateTime);
    // BBOperAccount names the operator who filed the account.
    EXPECT_EQ(list.Cell(0, 7).toString(), QStringLiteral("张三"));
    // The card was paid in June, inside the period, so the period total equals the 10 money paid.
    EXPECT_EQ(list.Cell(0, 8).toDouble(), 10.0);  // June is in the May-August period

    ASSERT_TRUE(r.YBGetChildAccountChargeInfo(QStringLiteral("13800000002"), data, error));
    const TDataPacketTable charges = Table(data);
    EXPECT_EQ(FieldNames(charges),
              (QStringList{QStringLiteral("CardNo"), QStringLiteral("ChargeMoney"),
                           QStringLiteral("ChargeTime")}));
    ASSERT_EQ(charges.RowCount, 1);
    EXPECT_EQ(charges.Cell(0, 0).toString(), QStringLiteral("C9"));
    // The caller's own account was never filed, so its charges are refused with a reason.
    EXPECT_FALSE(r.YBGetChildAccountChargeInfo(QStringLiteral("13800000001"), data, error));
    EXPECT_FALSE(error.isEmpty());
}

// Recharges booked by the test control as a card recharge books them; the period sum takes
// May to August of the server clock's year, both ends included to the last second.
TEST_F(InProcessServer, PaymentsAndContactReachTheChildAccountList) {
    using namespace Qt::StringLiterals;
    const auto agent = MakeAccount(QStringLiteral("13800000001"), QStringLiteral("pw-1"), Shared,
                                   QStringLiteral("op-1"));
    // The child starts at zero, so its balance is made of the payments below alone.
    const auto child = MakeAccount(QStringLiteral("20240001"), QStringLiteral("pw-2"),
                                   QStringLiteral("13900000002"), QStringLiteral("op-2"), 0);
    Control(QStringLiteral("account-state"),
            {{QStringLiteral("accountId"), child.AccountId},
             {QStringLiteral("contact"), QStringLiteral("王经理")}});
    struct Pay {
        const char* Time;
        double Money;
        int Messages;
        const char* Card;
        bool Online;
    };
    // Two payments fall on the ends of the period and one falls a day before it. In all that is
    // 2000 + 500 + 1000 = 3500 messages and 350 money, of which 200 was online and 250 falls
    // inside the period.
    for (const Pay& p : {Pay{"2024-05-01 00:00:00", 200, 2000, "", true},
                         Pay{"2024-08-31 23:59:00", 50, 500, "C002", false},
                         Pay{"2024-04-30 00:00:00", 100, 1000, "C001", false}}) {
        Control(QStringLiteral("payment"), {{QStringLiteral("accountId"), child.AccountId},
                                            {QStringLiteral("money"), p.Money},
                                            {QStringLiteral("messages"), p.Messages},
                                            {QStringLiteral("cardNo"), QString::fromLatin1(p.Card)},
                                            {QStringLiteral("online"), p.Online},
                                            {QStringLiteral("time"), QString::fromLatin1(p.Time)}});
    }
    // A payment for an account id that doesn't exist raises EServerError from the control.
    EXPECT_THROW(Control(QStringLiteral("payment"), {{QStringLiteral("accountId"), 9999},
                                                     {QStringLiteral("money"), 1.0},
                                                     {QStringLiteral("messages"), 1}}),
                 EServerError);
    // The clock's year decides which May to August counts as the period.
    Control(QStringLiteral("clock"),
            {{QStringLiteral("time"), QStringLiteral("2024-09-10 09:00:00")}});
    SignIn(QStringLiteral("13800000001"), {}, QStringLiteral("管理员"), QStringLiteral("pw-1"));
    QString error;
    ASSERT_TRUE(relay().YBAddChildAccount(QStringLiteral("20240001"), error));
    QVariant data;
    ASSERT_TRUE(relay().YBGetChildAccountChargeInfos(data, error));
    const TDataPacketTable list = Table(data);
    ASSERT_EQ(list.RowCount, 1);
    QStringList row;
    // Column 6 is a date-time and is printed with TimeText, while every other column uses
    // toString.
    for (int col = 0; col < 9; ++col)
        row << (col == 6 ? TimeText(list.Cell(0, col).value<TDateTime>())
                         : list.Cell(0, col).toString());
    // LastChargeTime is the latest payment, not the last one booked.
    EXPECT_EQ(row, (QStringList{u"20240001"_s, u"20240001公司"_s, u"王经理"_s, u"3500"_s, u"350"_s,
                                u"200"_s, u"2024-08-31 23:59:00"_s, u"管理员"_s, u"250"_s}));
    // The balance as the customer's own sign-in sees it: the last date does not go back.
    SignIn(QStringLiteral("20240001"), {}, QStringLiteral("管理员"), QStringLiteral("pw-2"));
    QString account, name, lastPay;
    double buy = 0, send = 0, remain = 0;
    ASSERT_TRUE(relay().ybAccTotal(account, buy, name, send, remain, lastPay));
    EXPECT_EQ(buy, 3500);
    EXPECT_EQ(remain, 3500);
    EXPECT_EQ(lastPay, u"2024-08-31"_s);
    (void)agent;
}

}  // namespace
}  // namespace yb

namespace yb {
namespace {

using test::InProcessServer;
using test::Table;

// The message of the exception the call raises; empty when none.
template <typename Call>
QString ErrorOf(Call&& call) {
    try {
        // Only Exception and its subclasses are caught. Any other throw escapes to the test.
        call();
    } catch (const Exception& e) {
        return e.Message();
    }
    return {};
}

// Mobiles of the account's administrator and of its operator in the tests below.
const QString AdminMobile = QStringLiteral("13800000001");
const QString OperatorMobile = QStringLiteral("13912340000");

// ybGetAccount gives the SMS account password when nobody is signed in or the administrator is,
// but gives an empty password to a signed-in operator.
TEST_F(InProcessServer, AccountPasswordGoesOnlyToTheToolWindowAndTheAdministrator) {
    MakeAccount(AdminMobile, QStringLiteral("acc-a"), OperatorMobile, QStringLiteral("pw-1"));
    QString runDb;
    ASSERT_TRUE(
        relay().ybSetAccount(AdminMobile, QStringLiteral("acc-a"), QStringLiteral("T"), 3, runDb));
    // Reads the password part of ybGetAccount's answer and checks the account name along the way.
    const auto password = [this] {
        QString account, given, database;
        int interval = 0;
        bool isRun = false;
        EXPECT_TRUE(relay().ybGetAccount(account, given, database, interval, isRun));
        EXPECT_EQ(account, AdminMobile);
        return given;
    };
    EXPECT_EQ(password(), QStringLiteral("acc-a"));  // nobody signed in: the tool window
    SignIn(AdminMobile, QString(), QStringLiteral("张三"), QStringLiteral("pw-1"));
    EXPECT_EQ(password(), QString());
    SignIn(AdminMobile, QStringLiteral("acc-a"), QStringLiteral("管理员"), QStringLiteral("acc-a"));
    EXPECT_EQ(password(), QStringLiteral("acc-a"));
}

// A sent password waits beside the old one, and both work until the sent one is first used. From
// then on it replaces the old one for sign-ins and account checks alike, and if it waits unused
// for more than a day it becomes void.
TEST_F(InProcessServer, SentPasswordWaitsBesideTheOldOneUntilItIsUsed) {
    MakeAccount(AdminMobile, QStringLiteral("acc-a"), OperatorMobile, QStringLiteral("pw-1"));
    const auto signsIn = [this](const QString& password) {
        QVariant info;
        EXPECT_TRUE(relay().ybAccVerifyMobile(AdminMobile, password, info));
        return Table(info).RowCount == 1;
    };
    // The new password is asked for the administrator's mobile.
    ASSERT_TRUE(relay().ybRegetPassword(AdminMobile));
    ASSERT_EQ(Outbox().size(), 1);
    const QString sent = LastCode(Outbox());
    ASSERT_EQ(sent.size(), 6);
    // Whoever asked, the owner still signs in with the old password.
    EXPECT_TRUE(signsIn(QStringLiteral("acc-a")));
    EXPECT_TRUE(relay().ybAccVerify(AdminMobile, QStringLiteral("acc-a")));
    // The sent one works and from then on replaces it, for the account too.
    EXPECT_TRUE(signsIn(sent));
    EXPECT_FALSE(signsIn(QStringLiteral("acc-a")));
    EXPECT_FALSE(relay().ybAccVerify(AdminMobile, QStringLiteral("acc-a")));
    EXPECT_TRUE(relay().ybAccVerify(AdminMobile, sent));

    // A sent password that waits longer than a day is void.
    ASSERT_TRUE(relay().ybRegetPassword(OperatorMobile));
    const QString late = LastCode(Outbox());
    // Setting the clock two days past the real time puts the unused sent password beyond its day.
    Control(QStringLiteral("clock"),
            {{QStringLiteral("time"), QDateTime::currentDateTime().addDays(2).toString(
                                          QStringLiteral("yyyy-MM-dd HH:mm:ss"))}});
    QVariant info;
    EXPECT_TRUE(relay().ybAccVerifyMobile(OperatorMobile, late, info));
    EXPECT_EQ(Table(info).RowCount, 0);
    // The old password still works after the sent one has become void.
    EXPECT_TRUE(relay().ybAccVerifyMobile(OperatorMobile, QStringLiteral("pw-1"), info));
    EXPECT_EQ(Table(info).RowCount, 1);
}

// A password set after one was sent voids the sent one, which can't then replace it; an
// operator whose sent password was never used can still be deleted.
TEST_F(InProcessServer, ASentPasswordDiesWithAPasswordSetLater) {
    MakeAccount(AdminMobile, QStringLiteral("acc-a"), OperatorMobile, QStringLiteral("pw-1"));
    const auto signsIn = [this](const QString& mobile, const QString& password) {
        QVariant info;
        EXPECT_TRUE(relay().ybAccVerifyMobile(mobile, password, info));
        return Table(info).RowCount == 1;
    };
    QString runDb;
    ASSERT_TRUE(
        relay().ybSetAccount(AdminMobile, QStringLiteral("acc-a"), QStringLiteral("T"), 3, runDb));
    SignIn(AdminMobile, QStringLiteral("acc-a"), QStringLiteral("管理员"), QStringLiteral("acc-a"));

    ASSERT_TRUE(relay().ybRegetPassword(AdminMobile));
    const QString sentToAdmin = LastCode(Outbox());
    // Changing the account password after the send voids the sent one, so it no longer signs in.
    ASSERT_EQ(relay().ybChangePassword(QStringLiteral("acc-a"), QStringLiteral("acc-b")), 0);
    EXPECT_FALSE(signsIn(AdminMobile, sentToAdmin));
    EXPECT_TRUE(signsIn(AdminMobile, QStringLiteral("acc-b")));

    ASSERT_TRUE(relay().ybRegetPassword(OperatorMobile));
    const QString sentToOperator = LastCode(Outbox());
    QString error;
    // Modifying the operator with a new password voids the operator's sent password in the same
    // way.
    ASSERT_TRUE(relay().ybModifyOperator(QStringLiteral("张三"), QStringLiteral("张三"),
                                         QStringLiteral("pw-2"), OperatorMobile, error))
        << error.toStdString();
    EXPECT_FALSE(signsIn(OperatorMobile, sentToOperator));
    EXPECT_TRUE(signsIn(OperatorMobile, QStringLiteral("pw-2")));

    // A sent password still pending for the operator doesn't stop the operator from being deleted.
    ASSERT_TRUE(relay().ybRegetPassword(OperatorMobile));
    EXPECT_TRUE(relay().ybDeleteOperator(QStringLiteral("张三"), error)) << error.toStdString();
    EXPECT_FALSE(context.Store().FindOperatorByMobile(context.Store().FindAccount(AdminMobile)->Id,
                                                      OperatorMobile));
}

// Five failures for one mobile refuse its next tries, right or wrong, until a minute after the
// last failure. Another mobile is unaffected, and a success clears the count.
TEST_F(InProcessServer, GuessingIsRefusedForAMinuteAfterFiveFailures) {
    MakeAccount(AdminMobile, QStringLiteral("acc-a"), OperatorMobile, QStringLiteral("pw-1"));
    ConfigureQueryDb();
    const auto at = [this](const char* time) {
        Control(QStringLiteral("clock"), {{QStringLiteral("time"), QString::fromLatin1(time)}});
    };
    const auto rows = [this](const QString& mobile, const QString& password) {
        QVariant info;
        EXPECT_TRUE(relay().ybAccVerifyMobile(mobile, password, info));
        return Table(info).RowCount;
    };
    const QString tooMany = QStringLiteral("尝试次数过多，请稍后再试！");

    at("2024-05-01 10:00:00");
    for (int i = 0; i < 5; ++i) {
        // The failures happen at 0, 10, 20, 30 and 40 seconds, so the last one is at 10:00:40.
        at(QStringLiteral("2024-05-01 10:00:%1").arg(i * 10, 2, 10, QLatin1Char('0')).toLatin1());
        EXPECT_EQ(rows(OperatorMobile, QStringLiteral("wrong")), 0);
    }
    // Five seconds after the fifth failure, the sixth try is refused, and so is the right
    // password.
    at("2024-05-01 10:00:45");
    EXPECT_TRUE(ErrorOf([&] { rows(OperatorMobile, QStringLiteral("wrong")); }).contains(tooMany));
    EXPECT_TRUE(ErrorOf([&] { rows(OperatorMobile, QStringLiteral("pw-1")); }).contains(tooMany));
    EXPECT_EQ(rows(AdminMobile, QStringLiteral("acc-a")), 1);  // another mobile is unaffected
    // 10:01:39 is 59 s after the last failure, still inside the minute.
    at("2024-05-01 10:01:39");
    EXPECT_TRUE(ErrorOf([&] { rows(OperatorMobile, QStringLiteral("pw-1")); }).contains(tooMany));
    at("2024-05-01 10:01:41");  // 60 s after the last failure
    EXPECT_EQ(rows(OperatorMobile, QStringLiteral("pw-1")), 1);
    // The success cleared the count: one failure is no longer refused.
    EXPECT_EQ(rows(OperatorMobile, QStringLiteral("wrong")), 0);
    EXPECT_EQ(rows(OperatorMobile, QStringLiteral("pw-1")), 1);

    // The account check and the ERP user check count the same way.
    for (int i = 0; i < 5; ++i)
        EXPECT_FALSE(relay().ybAccVerify(AdminMobile, QStringLiteral("wrong")));
    EXPECT_TRUE(ErrorOf([&] {
                    relay().ybAccVerify(AdminMobile, QStringLiteral("acc-a"));
                }).contains(tooMany));
    // Runs the stored procedure through trlOpenSql. The one-cell result tells whether the password
    // is valid.
    const auto checkErpUser = [this](const char* password) {
        return relay().trlOpenSql(
            QStringLiteral(" DECLARE @IsValid BIT  EXEC YB_CheckSuperUser '00001', '%1', "
                           "@IsValid OUTPUT  SELECT @IsValid ")
                .arg(QLatin1String(password)));
    };
    for (int i = 0; i < 5; ++i)
        EXPECT_FALSE(Table(checkErpUser("nope")).Cell(0, 0).toBool());
    EXPECT_TRUE(ErrorOf([&] { checkErpUser("erp123"); }).contains(tooMany));
    // By 10:03 more than a minute has passed since the fifth failure, so the right password is
    // accepted.
    at("2024-05-01 10:03:00");
    EXPECT_TRUE(Table(checkErpUser("erp123")).Cell(0, 0).toBool());
}

// Every check of a password or a sent code that a caller names counts against the throttle,
// not only the sign-ins: five failures and the next try is refused, the right one included.
TEST_F(InProcessServer, EveryPasswordAndCodeCheckIsThrottled) {
    MakeAccount(AdminMobile, QStringLiteral("acc-a"), OperatorMobile, QStringLiteral("pw-1"));
    ConfigureQueryDb();
    SignIn(AdminMobile, QStringLiteral("acc-a"), QStringLiteral("管理员"), QStringLiteral("acc-a"));
    Control(QStringLiteral("card"), {{QStringLiteral("cardNo"), QStringLiteral("C001")},
                                     {QStringLiteral("password"), QStringLiteral("9999")},
                                     {QStringLiteral("messages"), 500},
                                     {QStringLiteral("money"), 50.0}});
    IybRService& r = relay();
    QString error;
    const QString applicant = QStringLiteral("13712345678");
    ASSERT_TRUE(r.YBGetAccApplyVerifyCode(applicant, error));
    const QString code = LastCode(Outbox());
    const QString wrongCode =
        code == u"000000" ? QStringLiteral("111111") : QStringLiteral("000000");
    const auto apply = [&](const QString& verifyCode) {
        return r.ybAccountApply(applicant, QStringLiteral("new-pw"), QStringLiteral("王五"), {}, {},
                                {}, applicant, {}, verifyCode, error);
    };
    const auto setAccount = [&](const char* password) {
        QString runDb;
        return r.ybSetAccount(AdminMobile, QLatin1String(password), QStringLiteral("T"), 3, runDb);
    };
    const auto saveQueryDb = [&](const char* password) {
        return r.ybAccountSave(QStringLiteral("127.0.0.1"), QStringLiteral("sa"),
                               QLatin1String(password), false, {}, QStringLiteral("demo"), error);
    };
    const auto listQueryDbs = [&](const char* password) {
        QString names;
        return r.YBGetAccountNames(QStringLiteral("127.0.0.1"), QStringLiteral("sa"),
                                   QLatin1String(password), names, error);
    };
    const auto cardPay = [&](const char* password) {
        return r.ybCardPay(QStringLiteral("C001"), QLatin1String(password), error);
    };
    struct TCase {
        const char* Method;
        std::function<bool()> Wrong;
        std::function<bool()> Right;
    };
    // Each case pairs a wrong call and a right call of one method. ybChangePassword keeps the same
    // password in its right call, so the account's password is unchanged for the cases that
    // follow.
    const std::vector<TCase> cases = {
        {"ybSetCurrentOperator",
         [&] { return r.ybSetCurrentOperator(QStringLiteral("张三"), QStringLiteral("wrong")); },
         [&] { return r.ybSetCurrentOperator(QStringLiteral("管理员"), QStringLiteral("acc-a")); }},
        {"ybAccVerifyOper",
         [&] { return r.ybAccVerifyOper(QStringLiteral("张三"), QStringLiteral("wrong")); },
         [&] { return r.ybAccVerifyOper(QStringLiteral("张三"), QStringLiteral("pw-1")); }},
        {"ybChangePassword",
         [&] { return r.ybChangePassword(QStringLiteral("wrong"), QStringLiteral("acc-a")) == 0; },
         [&] { return r.ybChangePassword(QStringLiteral("acc-a"), QStringLiteral("acc-a")) == 0; }},
        {"ybSetAccount", [&] { return setAccount("wrong"); }, [&] { return setAccount("acc-a"); }},
        {"ybAccountSave", [&] { return saveQueryDb("wrong"); },
         [&] { return saveQueryDb("sa-pass"); }},
        {"YBGetAccountNames", [&] { return listQueryDbs("wrong"); },
         [&] { return listQueryDbs("sa-pass"); }},
        {"ybCardPay", [&] { return cardPay("1111"); }, [&] { return cardPay("9999"); }},
        {"ybAccountApply", [&] { return apply(wrongCode); }, [&] { return apply(code); }},
    };
    const QString tooMany = QStringLiteral("尝试次数过多，请稍后再试！");
    // Starts from the real time, because the application code above was sent at the server's
    // current time.
    QDateTime at = QDateTime::currentDateTime();
    const auto setClock = [this](const QDateTime& time) {
        Control(QStringLiteral("clock"),
                {{QStringLiteral("time"), time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))}});
    };
    // Each case ends with a success, which clears its key; all of them within the half hour
    // that the application code lives.
    for (const TCase& c : cases) {
        // Each case moves two minutes on, so the eighth starts 16 minutes after the first, all
        // within the application code's half hour.
        at = at.addSecs(120);
        setClock(at);
        for (int i = 0; i < 5; ++i)
            EXPECT_FALSE(c.Wrong()) << c.Method;
        // The sixth try, the right call, is refused.
        EXPECT_TRUE(ErrorOf([&] { c.Right(); }).contains(tooMany)) << c.Method;
        // 61 s later, past the minute since the fifth failure, the right call succeeds and clears
        // the key.
        setClock(at.addSecs(61));
        EXPECT_TRUE(c.Right()) << c.Method;
    }
}

// ybSetAccount alone gives a session in which the administrator-only operator calls refuse with
// the not-signed-in text and change nothing. After signing in as the administrator, all of them
// succeed.
TEST_F(InProcessServer, OperatorManagementNeedsAnAdministratorWhoSignedIn) {
    MakeAccount(AdminMobile, QStringLiteral("acc-a"), OperatorMobile, QStringLiteral("pw-1"));
    QString runDb;
    ASSERT_TRUE(
        relay().ybSetAccount(AdminMobile, QStringLiteral("acc-a"), QStringLiteral("T"), 3, runDb));
    IybRService& r = relay();
    const QString notSignedIn = NotSignedInText();
    struct TCase {
        const char* Method;
        std::function<bool(QString&)> Call;
    };
    const std::vector<TCase> adminCalls = {
        {"ybAddOperator",
         [&](QString& e) {
             return r.ybAddOperator(QStringLiteral("李四"), QStringLiteral("pw-4"),
                                    QStringLiteral("13900000004"), e);
         }},
        {"ybModifyOperator",
         [&](QString& e) {
             return r.ybModifyOperator(QStringLiteral("张三"), QStringLiteral("张三"),
                                       QStringLiteral("stolen"), OperatorMobile, e);
         }},
        {"ybSetOperatorRemaining",
         [&](QString& e) { return r.ybSetOperatorRemaining(QStringLiteral("张三"), 5, e); }},
        {"ybOperatorSendIdApply",
         [&](QString& e) {
             QString sendId;
             return r.ybOperatorSendIdApply(QStringLiteral("张三"), sendId, e);
         }},
        {"ybOperatorSendIdCancel",
         [&](QString& e) { return r.ybOperatorSendIdCancel(QStringLiteral("张三"), e); }},
        {"ybOperatorIsAdmin",
         [&](QString& e) {
             bool isAdmin = false;
             return r.ybOperatorIsAdmin(QStringLiteral("管理员"), isAdmin, e);
         }},
        {"ybDeleteOperator",
         [&](QString& e) { return r.ybDeleteOperator(QStringLiteral("张三"), e); }},
    };
    // A caller that holds the token but never signed in manages nothing.
    for (const TCase& c : adminCalls) {
        QString error;
        EXPECT_FALSE(c.Call(error)) << c.Method;
        EXPECT_EQ(error, notSignedIn) << c.Method;
    }
    // The account still has its two operators, the administrator and the operator MakeAccount
    // created.
    EXPECT_EQ(context.Store().Operators(context.Store().FindAccount(AdminMobile)->Id).size(), 2);

    // What the tool window and the start-up ask before anyone signs in still answers.
    int adminId = 0;
    QString error;
    // YBGetAdminId still answers before anyone signs in.
    EXPECT_TRUE(r.YBGetAdminId(adminId, error)) << error.toStdString();
    EXPECT_GT(adminId, 0);

    // Signed in as the administrator, the same calls work.
    SignIn(AdminMobile, QStringLiteral("acc-a"), QStringLiteral("管理员"), QStringLiteral("acc-a"));
    // Order matters in the list: ybDeleteOperator comes last, so every earlier call still finds
    // the operator.
    for (const TCase& c : adminCalls) {
        QString reason;
        EXPECT_TRUE(c.Call(reason)) << c.Method << " " << reason.toStdString();
    }
}

// What the windows offer the administrator alone (recharge, the account's bills, broadcasts,
// sends in another operator's name) the server refuses to another operator too.
TEST_F(InProcessServer, AdministratorsOnlyCallsRefuseAnotherOperator) {
    // ids supplies the administrator's and the operator's ids for the sends made in their names.
    const auto ids =
        MakeAccount(AdminMobile, QStringLiteral("acc-a"), OperatorMobile, QStringLiteral("pw-1"));
    Control(QStringLiteral("card"), {{QStringLiteral("cardNo"), QStringLiteral("C001")},
                                     {QStringLiteral("password"), QStringLiteral("9999")},
                                     {QStringLiteral("messages"), 500},
                                     {QStringLiteral("money"), 50.0}});
    IybRService& r = relay();
    // A TDateTime unit is one day, so the broadcasts end one day after the server's now.
    const TDateTime finish{context.Now().Value + 1.0};
    struct TCase {
        const char* Method;
        std::function<bool(QString&)> Call;
    };
    const std::vector<TCase> calls = {
        {"ybCardPay",
         [&](QString& e) {
             return r.ybCardPay(QStringLiteral("C001"), QStringLiteral("9999"), e);
         }},
        {"YBSetRemainingAlarm",
         [&](QString& e) {
             int alarm = 300;
             return r.YBSetRemainingAlarm(alarm, e);
         }},
        {"YBGetRemainingAlarm",
         [&](QString& e) {
             int alarm = 0;
             return r.YBGetRemainingAlarm(alarm, e);
         }},
        {"YBAddBroadcast",
         [&](QString& e) { return r.YBAddBroadcast(QStringLiteral("通知"), 0, finish, e); }},
        {"YBModifyBroadcast",
         [&](QString& e) { return r.YBModifyBroadcast(1, QStringLiteral("改"), 0, finish, e); }},
        {"YBDeleteBroadcast", [&](QString& e) { return r.YBDeleteBroadcast(1, e); }},
        {"ybSendMulti in the administrator's name",
         [&](QString& e) {
             return r.ybSendMulti(QStringLiteral("13900000009"), QStringLiteral("hi"), {},
                                  QString::number(ids.AdminId), e);
         }},
    };
    const auto bills = [&] {
        QString account;
        return QList<QVariant>{r.ybGetFeeBill(account), r.ybGetHistoryPay(), r.ybGetPresentInfo()};
    };

    // Signed in as the operator, every call in the list is refused with the administrators-only
    // text.
    SignIn(AdminMobile, {}, QStringLiteral("张三"), QStringLiteral("pw-1"));
    for (const TCase& c : calls) {
        QString error;
        EXPECT_FALSE(c.Call(error)) << c.Method;
        EXPECT_EQ(error, QStringLiteral("只有管理员才有操作权限！")) << c.Method;
    }
    // For the operator the bills come back null instead of raising.
    for (const QVariant& bill : bills())
        EXPECT_TRUE(VarIsNull(bill));
    // The refused card payment left the default starting balance of 100 untouched.
    EXPECT_EQ(Remain(), 100.0);
    QString error;
    // Sending in the operator's own name is allowed.
    EXPECT_TRUE(r.ybSendMulti(QStringLiteral("13900000009"), QStringLiteral("hi"), {},
                              QString::number(ids.OperatorId), error))
        << error.toStdString();

    SignIn(AdminMobile, QStringLiteral("acc-a"), QStringLiteral("管理员"), QStringLiteral("acc-a"));
    // As the administrator every call succeeds. The modify and delete of broadcast 1 follow the
    // add in the list, so their order matters.
    for (const TCase& c : calls) {
        QString reason;
        EXPECT_TRUE(c.Call(reason)) << c.Method << " " << reason.toStdString();
    }
    for (const QVariant& bill : bills())
        EXPECT_FALSE(VarIsNull(bill));
}

// The SMS password setting is stored sealed with a versioned prefix and answered in clear. The key
// is a 32-byte file readable only by its owner, each seal uses a fresh nonce, a clear value is
// sealed at the next start, and under another key the value is lost.
TEST_F(InProcessServer, TheAccountPasswordIsSealedAtRestAndAnswersInClear) {
    MakeAccount(AdminMobile, QStringLiteral("acc-a"), OperatorMobile, QStringLiteral("pw-1"));
    QString runDb;
    ASSERT_TRUE(
        relay().ybSetAccount(AdminMobile, QStringLiteral("acc-a"), QStringLiteral("T"), 3, runDb));
    const auto stored = [this] {
        return context.Store().Setting(QStringLiteral("Sms.Password")).value_or(QString());
    };
    const auto answered = [this] {
        QString account, password, database;
        int interval = 0;
        bool isRun = false;
        relay().ybGetAccount(account, password, database, interval, isRun);
        return password;
    };
    EXPECT_TRUE(stored().startsWith(u"sealed:v1:")) << stored().toStdString();
    EXPECT_FALSE(stored().contains(u"acc-a"));
    EXPECT_EQ(answered(), QStringLiteral("acc-a"));
    // The key file sits in the server folder beside the store.
    const QString keyFile = folder.filePath(QStringLiteral("server.key"));
    ASSERT_TRUE(QFileInfo::exists(keyFile));
    EXPECT_EQ(QFileInfo(keyFile).size(), 32);
    // Only the owner and the user may read or write the key file.
    EXPECT_EQ(QFile::permissions(keyFile),
              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    // Two seals of one password differ (a fresh nonce each time).
    context.Store().SetSealedSetting(QStringLiteral("Sms.Password"), QStringLiteral("acc-a"));
    const QString first = stored();
    context.Store().SetSealedSetting(QStringLiteral("Sms.Password"), QStringLiteral("acc-a"));
    EXPECT_NE(stored(), first);

    // A file of an earlier server holds the password in clear: the next start seals it once.
    context.Store().SetSetting(QStringLiteral("Sms.Password"), QStringLiteral("acc-a"));
    {
        // A second context over the same folder stands for a restart and seals the clear value it
        // finds.
        TServerContext restarted(folder.path(), log);
        const QString sealed =
            restarted.Store().Setting(QStringLiteral("Sms.Password")).value_or(QString());
        EXPECT_TRUE(sealed.startsWith(u"sealed:v1:"));
        EXPECT_EQ(LoadSmsAccountSetting(restarted.Store())->Password, QStringLiteral("acc-a"));
    }
    // The running context still answers in clear after the restart rewrote the setting.
    EXPECT_EQ(answered(), QStringLiteral("acc-a"));

    // Under another key (the database copied without its key file) the password is lost,
    // not garbled.
    ASSERT_TRUE(QFile::remove(keyFile));
    // With the key file removed, a new context can't open the seal, so the password loads as
    // empty.
    TServerContext elsewhere(folder.path(), log);
    EXPECT_EQ(LoadSmsAccountSetting(elsewhere.Store())->Password, QString());
}

}  // namespace
}  // namespace yb
