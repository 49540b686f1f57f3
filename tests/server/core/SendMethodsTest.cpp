/*
 * Tests the SMS send paths of the in-process server's relay. The number rules and part counts are
 * checked first on the gateway functions alone. The SendServer tests then send through one
 * signed-in account and check the outcome in the balance, the sms_log table, the outbox and the
 * receive log. Each test builds its own account, so Remain() counts the parts charged in that test
 * alone. Control calls set the clock, store reminders and quotas, and inject received messages;
 * their order matters, since a reminder is due only once the clock passes its time.
 */
#include "InProcessServer.h"

#include "server/core/Gateway.h"

namespace yb {
namespace {

using test::InProcessServer;
using test::Table;

// Codes as the cases show: 0 accepted, -1 for a wrong length, -2 for a non-digit, -3 for a first
// digits not allowed; the lone "0" is accepted.
TEST(Gateway, MobileRulesAndPartCounts) {
    struct MobileCase {
        const char* Mobile;
        int Code;
    };
    for (const MobileCase& c :
         {MobileCase{"13912345678", 0}, MobileCase{"1391234567", -1}, MobileCase{"14912345678", -3},
          MobileCase{"139123456789", -1}, MobileCase{"0", 0}, MobileCase{"0123456789012", -1},
          MobileCase{"23912345678", -3}, MobileCase{"1391234567a", -2}, MobileCase{"", -1},
          MobileCase{"15812345678", 0}, MobileCase{"18812345678", 0}}) {
        EXPECT_EQ(CheckGatewayMobile(QString::fromUtf8(c.Mobile)), c.Code) << c.Mobile;
    }
    // Numbers beginning "1" take 69 characters in one part, else parts of 64; other numbers
    // (PHS) 58, else parts of 53.
    struct PartCase {
        int Length;
        const char* Mobile;
        int Parts;
    };
    // Boundaries sit at the multiples. 128 = 2 × 64 is still two parts and 129 takes a third; for
    // the other numbers 106 = 2 × 53 is two parts and 107 is three. An empty text is zero parts.
    for (const PartCase& c : {PartCase{0, "13912345678", 0}, PartCase{1, "13912345678", 1},
                              PartCase{69, "13912345678", 1}, PartCase{70, "13912345678", 2},
                              PartCase{128, "13912345678", 2}, PartCase{129, "13912345678", 3},
                              PartCase{0, "075512345678", 0}, PartCase{58, "075512345678", 1},
                              PartCase{59, "075512345678", 2}, PartCase{106, "075512345678", 2},
                              PartCase{107, "075512345678", 3}}) {
        // The text repeats one CJK character, so the length counts characters, not UTF-8 bytes.
        EXPECT_EQ(SmsPartCount(QString(c.Length, QChar(u'短')), QString::fromUtf8(c.Mobile)),
                  c.Parts)
            << c.Length << " " << c.Mobile;
    }
}

// Each test gets its own account, starting with a balance of 10 (Remain() reads 10.0 while nothing
// is charged), signed in as its operator.
class SendServer : public InProcessServer {
protected:
    SendServer() {
        ids = MakeAccount(QStringLiteral("13800000001"), QStringLiteral("acc-a"),
                          QStringLiteral("13900000001"), QStringLiteral("pw-1"), 10);
        SignIn(QStringLiteral("13800000001"), {}, QStringLiteral("张三"), QStringLiteral("pw-1"));
    }
    int SmsLogRows() {
        // One row per number sent, whatever its part count: a three-part send to one number adds a
        // single row.
        return int(Table(relay().ybOpenSql(QStringLiteral("SELECT LogID FROM sms_log"))).RowCount);
    }
    bool Send(const QString& mobiles, const QString& content, QString& msg) {
        // The operator id goes over as text; false means refused, with the reason left in msg.
        return relay().ybSendMulti(mobiles, content, {}, QString::number(ids.OperatorId), msg);
    }
    TAccountIds ids;
};

TEST_F(SendServer, SendMultiChargesTheBalanceAndLogsEveryNumber) {
    QString msg;
    // A number given twice is sent, charged and logged once.
    ASSERT_TRUE(Send(QStringLiteral("13912345601,13912345602,13912345601"),
                     QStringLiteral("十个字的短信内容啊"), msg))
        << msg.toStdString();
    // Nine characters are one part per number, and the two distinct numbers cost 2, so 10 falls to
    // 8.
    EXPECT_EQ(Remain(), 8.0);
    const TDataPacketTable logRows = Table(relay().ybOpenSql(
        QStringLiteral("SELECT MOBIL, Content, OperID FROM sms_log ORDER BY LogID")));
    ASSERT_EQ(logRows.RowCount, 2);
    EXPECT_EQ(logRows.Cell(0, 0).toString(), QStringLiteral("13912345601"));
    EXPECT_EQ(logRows.Cell(1, 0).toString(), QStringLiteral("13912345602"));
    EXPECT_EQ(logRows.Cell(1, 2).toString(), QString::number(ids.OperatorId));
    // One outbox entry per call holds the deduplicated list, in the order first given.
    const QJsonArray outbox = Outbox();
    ASSERT_EQ(outbox.size(), 1);
    EXPECT_EQ(outbox[0][u"mobiles"].toString(), QStringLiteral("13912345601,13912345602"));
    EXPECT_EQ(outbox[0][u"operatorId"].toInteger(), ids.OperatorId);

    // Above the balance: refused with a text, nothing changes.
    ASSERT_TRUE(Send(QStringLiteral("13912345601"), QString(129, QChar(u'长')), msg));  // 3 parts
    // 129 characters to a number starting 1 is three parts: 8 - 3 = 5.
    EXPECT_EQ(Remain(), 5.0);
    msg.clear();
    // Two numbers at three parts each need 6 against 5 left, so the whole call is refused, not
    // sent in part; balance, log and outbox stay as they were.
    EXPECT_FALSE(Send(QStringLiteral("13912345601,13912345602"), QString(129, QChar(u'长')), msg));
    EXPECT_TRUE(msg.startsWith(u"短信余额不足")) << msg.toStdString();
    EXPECT_EQ(Remain(), 5.0);
    EXPECT_EQ(SmsLogRows(), 3);
    EXPECT_EQ(Outbox().size(), 2);
}

TEST_F(SendServer, EachNumberIsChargedAsItsPhoneCountsTheParts) {
    QString msg;
    // 70 characters pass both one-part limits (69 and 58), so each number costs two parts: 4 in
    // all, and 10 - 4 = 6.
    ASSERT_TRUE(Send(QStringLiteral("13912345601,075512345678"), QString(70, QChar(u'长')), msg))
        << msg.toStdString();
    EXPECT_EQ(Remain(), 6.0);  // two parts each
    ASSERT_EQ(Outbox().size(), 1);
    EXPECT_EQ(Outbox()[0][u"charged"].toInteger(), 4);
    // 58 characters is exactly the one-part limit for a number not starting 1: 6 - 1 = 5.
    ASSERT_TRUE(Send(QStringLiteral("075512345678"), QString(58, QChar(u'长')), msg));
    EXPECT_EQ(Remain(), 5.0);
}

TEST_F(SendServer, BadNumbersAndEmptyTextsAreRefused) {
    struct Case {
        const char* Mobiles;
        const char* Content;
        const char* Error;
    };
    // Each message names the bad number, and one bad number refuses the whole list, even with a
    // good one beside it.
    for (const Case& c :
         {Case{"13912345601,1391234560", "你好", "手机号码 1391234560 位数不正确。"},
          Case{"14912345601", "你好", "手机号码 14912345601 不是13,15,18或0开头。"},
          Case{"1391234560a", "你好", "手机号码 1391234560a 含有非数字字符。"},
          Case{"", "你好", "接收手机号码不能为空！"},
          Case{"13912345601", "  ", "短信内容不能为空！"}}) {
        QString msg;
        EXPECT_FALSE(Send(QString::fromUtf8(c.Mobiles), QString::fromUtf8(c.Content), msg));
        EXPECT_EQ(msg, QString::fromUtf8(c.Error));
    }
    QString msg;
    // An operator id with no such operator is refused too; the checks below show that none of
    // these refusals logged or charged anything.
    EXPECT_FALSE(relay().ybSendMulti(QStringLiteral("13912345601"), QStringLiteral("你好"), {},
                                     QStringLiteral("99999"), msg));
    EXPECT_EQ(SmsLogRows(), 0);
    EXPECT_EQ(Remain(), 10.0);
    // A repeated number is sent once; the full-width comma separates too.
    ASSERT_TRUE(Send(QStringLiteral("13912345601，13912345601"), QStringLiteral("你好"), msg));
    EXPECT_EQ(SmsLogRows(), 1);
}

// A control character in a receiver list (a NUL too) is refused at once by both sends and
// by a stored reminder when it comes due; tabs and line breaks separate numbers like blanks.
TEST_F(SendServer, ReceiverListsWithControlCharactersAreRefused) {
    const QString refusal = QStringLiteral("接收手机号码含有控制字符！");
    const QString nul(QChar(u'\0'));
    // A lone NUL, a NUL inside a list, 0x01, DEL (0x7f) and the C1 control 0x9b.
    const QString lists[] = {nul,
                             QStringLiteral("13912345601") + nul + QStringLiteral("13912345602"),
                             QStringLiteral("13912345601,\x01"),
                             QStringLiteral("\x7f"
                                            "13912345601"),
                             QStringLiteral("13912345601\u009b")};
    for (const QString& list : lists) {
        // The hex form keeps the failure message readable when the list holds control characters.
        SCOPED_TRACE(list.toUtf8().toHex().toStdString());
        QString msg;
        EXPECT_FALSE(Send(list, QStringLiteral("你好"), msg));
        EXPECT_EQ(msg, refusal);
        QString lastError;
        // The SP-code send refuses with the same text in its own error argument.
        EXPECT_FALSE(relay().YBSpecialSPCodeSend(QStringLiteral("你好"), QStringLiteral("10657"),
                                                 list, lastError));
        EXPECT_EQ(lastError, refusal);
    }
    EXPECT_EQ(SmsLogRows(), 0);
    EXPECT_EQ(Remain(), 10.0);
    QString msg;
    // Tab and CR LF split the list into two numbers, so two rows are logged.
    ASSERT_TRUE(Send(QStringLiteral("13912345601\t13912345602\r\n"), QStringLiteral("你好"), msg))
        << msg.toStdString();
    EXPECT_EQ(SmsLogRows(), 2);

    // Reminders kept before the rule: the one with a NUL is logged and passed over.
    Control(QStringLiteral("clock"),
            {{QStringLiteral("time"), QStringLiteral("2024-05-10 09:00:00")}});
    // Stored through Control, not through a send, so the list with a NUL reaches the table
    // unchecked; both fall due at 09:30 while the clock reads 09:00.
    for (const QString& mobiles :
         {QStringLiteral("13912345603") + nul, QStringLiteral("13912345604")}) {
        Control(QStringLiteral("calendar-rule"),
                {{QStringLiteral("operatorId"), ids.OperatorId},
                 {QStringLiteral("Mobiles"), mobiles},
                 {QStringLiteral("Content"), QStringLiteral("开会")},
                 {QStringLiteral("sDateTime"), QStringLiteral("2024-05-10 09:30:00")}});
    }
    Control(QStringLiteral("clock"),
            {{QStringLiteral("time"), QStringLiteral("2024-05-10 10:00:00")}});
    // Only the clean reminder counts as sent.
    EXPECT_EQ(Control(QStringLiteral("run-reminders"))[u"sent"].toInt(), 1);
    const TDataPacketTable logRows =
        Table(relay().ybOpenSql(QStringLiteral("SELECT MOBIL FROM sms_log ORDER BY LogID")));
    // Two rows from the tab-separated send plus one from the reminder, which is the clean number.
    ASSERT_EQ(logRows.RowCount, 3);
    EXPECT_EQ(logRows.Cell(2, 0).toString(), QStringLiteral("13912345604"));
}

TEST_F(SendServer, TheOperatorsQuotaLimitsAndFalls) {
    // The operator may send 3 more parts.
    Control(QStringLiteral("quota"),
            {{QStringLiteral("operatorId"), ids.OperatorId}, {QStringLiteral("remaining"), 3}});
    QString msg;
    // 71 characters are two parts per number, 4 in all, over the quota of 3: refused with the
    // balance untouched.
    EXPECT_FALSE(Send(QStringLiteral("13912345601,13912345602"), QString(71, QChar(u'长')), msg));
    EXPECT_TRUE(msg.startsWith(u"操作员可发送短信条数不足")) << msg.toStdString();
    EXPECT_EQ(Remain(), 10.0);
    ASSERT_TRUE(Send(QStringLiteral("13912345601,13912345602"), QStringLiteral("你好"), msg));
    int remaining = 0;
    QString error;
    // Two one-part sends took 2 from the quota, leaving 1, and 2 from the balance.
    ASSERT_TRUE(relay().ybOperatorRemaining(remaining, error));
    EXPECT_EQ(remaining, 1);
    EXPECT_EQ(Remain(), 8.0);
}

TEST_F(SendServer, SpecialSpCodeSendGoesOutFromThatNumber) {
    QString error;
    // An SP code with letters is refused, with a non-empty error.
    EXPECT_FALSE(relay().YBSpecialSPCodeSend(QStringLiteral("你好"), QStringLiteral("10abc"),
                                             QStringLiteral("13912345601"), error));
    EXPECT_FALSE(error.isEmpty());
    ASSERT_TRUE(relay().YBSpecialSPCodeSend(QStringLiteral("你好"), QStringLiteral("1065758888"),
                                            QStringLiteral("13912345601"), error))
        << error.toStdString();
    // The outbox entry carries the SP code and a kind of its own; the one-part text costs 1.
    ASSERT_EQ(Outbox().size(), 1);
    EXPECT_EQ(Outbox()[0][u"spCode"].toString(), QStringLiteral("1065758888"));
    EXPECT_EQ(Outbox()[0][u"kind"].toString(), QStringLiteral("spcode"));
    EXPECT_EQ(Remain(), 9.0);
    EXPECT_EQ(SmsLogRows(), 1);
}

}  // namespace
}  // namespace yb

namespace yb {
namespace {

TEST_F(SendServer, InjectedMessagesAndPhoneQueriesLandInTheReceiveLog) {
    Control(QStringLiteral("receive"),
            {{QStringLiteral("mobile"), QStringLiteral("13912345601")},
             {QStringLiteral("content"), QStringLiteral("收到，谢谢")},
             {QStringLiteral("operatorId"), ids.OperatorId},
             {QStringLiteral("time"), QStringLiteral("2024-05-17 09:30:00")}});
    // A query with its response lands as State 10 and SmsType 3, with its code and response
    // stored.
    Control(QStringLiteral("phone-query"),
            {{QStringLiteral("mobile"), QStringLiteral("13912345602")},
             {QStringLiteral("qryCode"), QStringLiteral("KCCX")},
             {QStringLiteral("response"), QStringLiteral("库存10件")},
             {QStringLiteral("smsType"), 3}});
    // A query with smsType 1 and no response makes Control throw and adds no row, as the count of
    // two below shows.
    EXPECT_THROW(Control(QStringLiteral("phone-query"),
                         {{QStringLiteral("mobile"), QStringLiteral("13912345602")},
                          {QStringLiteral("qryCode"), QStringLiteral("KCCX")},
                          {QStringLiteral("smsType"), 1}}),
                 Exception);
    const TDataPacketTable rows = Table(relay().ybOpenSql(QStringLiteral(
        "SELECT PhoneNo, RecSTime, Content, State, OperID, SmsType, QryCode, Response FROM "
        "Sms_ReceiveLog ORDER BY ID")));
    ASSERT_EQ(rows.RowCount, 2);
    EXPECT_EQ(rows.Cell(0, 1).toString(), QStringLiteral("2024-05-17 09:30:00"));
    // The injected message is stored with State 1 and SmsType 1.
    EXPECT_EQ(rows.Cell(0, 3).toInt(), 1);
    EXPECT_EQ(rows.Cell(0, 4).toString(), QString::number(ids.OperatorId));
    EXPECT_EQ(rows.Cell(0, 5).toInt(), 1);
    EXPECT_EQ(rows.Cell(1, 3).toInt(), 10);
    EXPECT_EQ(rows.Cell(1, 5).toInt(), 3);
    EXPECT_EQ(rows.Cell(1, 6).toString(), QStringLiteral("KCCX"));
    EXPECT_EQ(rows.Cell(1, 7).toString(), QStringLiteral("库存10件"));
}

}  // namespace
}  // namespace yb
