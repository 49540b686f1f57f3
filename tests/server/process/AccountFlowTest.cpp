/*
 * Tests the demo-seeded server end to end through the relay client. Each test gets a freshly
 * started server, a connected relay and the demo data, whose credentials and ids are read from the
 * JSON that the seeding control returns. The tests steer the server through test controls
 * (balance, clock, fail, raise, delay, outbox) and then check what the client sees, what the
 * server stored and what it logged.
 */
#include "DemoServerFixture.h"

#include <QJsonArray>

namespace yb {
namespace {

using test::ErrorOf;
using test::Table;

// The demo server with its demo data seeded.
class DemoServer : public test::DemoServerTest {
protected:
    // Runs before each test body, after the base fixture has started the server and connected the
    // relay, so every test starts on freshly seeded demo data.
    DemoServer() { demo = server.Control(QStringLiteral("seed-demo")); }
    // A key the seed answer lacks gives an empty string rather than an error.
    QString Demo(const char* key) const { return demo.value(QLatin1String(key)).toString(); }

    QJsonObject demo;
};

TEST_F(DemoServer, OperatorSignsInSendsAndTheGatewayHasTheMessage) {
    QVariant info;
    ASSERT_TRUE(relay().ybAccVerifyMobile(Demo("operatorMobile"), Demo("operatorPassword"), info));
    const TDataPacketTable rows = Table(info);
    // The verification answers one row whose first four columns are passed on to ybSetOperator in
    // the order the broadcast test uses: account, account password, operator name, operator
    // password.
    ASSERT_EQ(rows.RowCount, 1);
    ASSERT_TRUE(relay().ybSetOperator(rows.Cell(0, 0).toString(), rows.Cell(0, 1).toString(),
                                      rows.Cell(0, 2).toString(), rows.Cell(0, 3).toString()));
    int operatorId = 0;
    QString error;
    ASSERT_TRUE(relay().ybGetOperatorId(operatorId, error));
    EXPECT_EQ(operatorId, demo.value(QLatin1String("operatorId")).toInteger());
    int remaining = 0;
    ASSERT_TRUE(relay().ybOperatorRemaining(remaining, error));
    // The demo operator is expected to report -1 here.
    EXPECT_EQ(remaining, -1);

    QString account, name, lastPay;
    double buy = 0, sent = 0, before = 0, after = 0;
    // The balance read before the send is the baseline, so the difference after it is exactly the
    // charge.
    ASSERT_TRUE(relay().ybAccTotal(account, buy, name, sent, before, lastPay));
    QString msg;
    ASSERT_TRUE(relay().ybSendMulti(QStringLiteral("13912345601,13912345602"),
                                    QStringLiteral("明天九点开会，请准时"), {},
                                    QString::number(operatorId), msg));
    ASSERT_TRUE(relay().ybAccTotal(account, buy, name, sent, after, lastPay));
    // Two receivers in the comma-separated list give a charge of 2.0, one unit per number.
    EXPECT_EQ(before - after, 2.0);
    const TDataPacketTable log = Table(relay().ybOpenSql(
        QStringLiteral("SELECT MOBIL FROM sms_log WHERE OperID = '%1' AND Content = "
                       "'明天九点开会，请准时'")
            .arg(operatorId)));
    // The send log holds one row per receiver.
    EXPECT_EQ(log.RowCount, 2);
    const QJsonArray outbox = server.Control(QStringLiteral("outbox"))[u"messages"].toArray();
    // The gateway outbox holds a single message for both receivers.
    ASSERT_EQ(outbox.size(), 1);
    EXPECT_EQ(outbox[0][u"content"].toString(), QStringLiteral("明天九点开会，请准时"));

    // Above the balance: False with the server's text, nothing charged.
    server.Control(QStringLiteral("balance"),
                   {{QStringLiteral("accountId"), demo.value(QLatin1String("accountId"))},
                    {QStringLiteral("remain"), 1}});
    // With the balance set to 1 and two receivers needing 2, the send must be refused.
    EXPECT_FALSE(relay().ybSendMulti(QStringLiteral("13912345601,13912345602"),
                                     QStringLiteral("再次提醒"), {}, QString::number(operatorId),
                                     msg));
    EXPECT_FALSE(msg.isEmpty());
    ASSERT_TRUE(relay().ybAccTotal(account, buy, name, sent, after, lastPay));
    // The balance stays at the 1 that was set, so the refused send charged nothing.
    EXPECT_EQ(after, 1.0);
    // The operator's password must never be written to the server log.
    EXPECT_FALSE(test::readFile(server.LogFile()).contains(Demo("operatorPassword").toUtf8()));
}

TEST_F(DemoServer, BroadcastExpiresOnTheControlledClock) {
    ASSERT_TRUE(relay().ybSetOperator(Demo("account"), Demo("accountPassword"),
                                      QStringLiteral("管理员"), Demo("adminPassword")));
    // The clock is fixed one day before the broadcast's expiry (18 May, 10:00), so the new
    // broadcast is still current.
    server.Control(QStringLiteral("clock"),
                   {{QStringLiteral("time"), QStringLiteral("2024-05-17 10:00:00")}});
    QString error;
    ASSERT_TRUE(relay().YBAddBroadcast(QStringLiteral("明天停电"), 0,
                                       EncodeDateTime(2024, 5, 18, 10, 0, 0), error));
    QVariant data;
    // Beside the demo's own broadcast, which stays due.
    ASSERT_TRUE(relay().YBReceiveBroadcasts(data, error));
    // The two rows are the demo's broadcast and the new one.
    ASSERT_EQ(Table(data).RowCount, 2);
    // Moving the clock a day past the expiry should drop only the new broadcast.
    server.Control(QStringLiteral("clock"),
                   {{QStringLiteral("time"), QStringLiteral("2024-05-19 10:00:00")}});
    ASSERT_TRUE(relay().YBReceiveBroadcasts(data, error));
    EXPECT_EQ(Table(data).RowCount, 1);
}

TEST_F(DemoServer, SetAccountFailsRaisesOrWaitsWhenArmed) {
    QString runDb;
    // An armed failure makes the call return false with the given last error instead of raising.
    server.Control(QStringLiteral("fail"),
                   {{QStringLiteral("method"), QStringLiteral("ybSetAccount")},
                    {QStringLiteral("lastError"), QStringLiteral("忙")}});
    EXPECT_FALSE(relay().ybSetAccount(Demo("account"), Demo("accountPassword"), QStringLiteral("T"),
                                      3, runDb));
    // A raised error reaches the client as an exception carrying the server's message behind a
    // fixed prefix.
    server.Control(QStringLiteral("raise"),
                   {{QStringLiteral("method"), QStringLiteral("ybSetAccount")},
                    {QStringLiteral("message"), QStringLiteral("帐号服务故障")}});
    EXPECT_EQ(ErrorOf([&] {
                  relay().ybSetAccount(Demo("account"), Demo("accountPassword"),
                                       QStringLiteral("T"), 3, runDb);
              }),
              QStringLiteral("服务器返回错误：帐号服务故障"));

    // The server holds the answer for 1.5 s while the impatient client waits only 300 ms, so the
    // client gives up with error 2901.
    EXPECT_TRUE(ErrorPastReadTimeout(QStringLiteral("ybSetAccount"), [&](IybRService& impatient) {
                    impatient.ybSetAccount(Demo("account"), Demo("accountPassword"),
                                           QStringLiteral("T"), 3, runDb);
                }).startsWith(u"错误2901，接收数据超时"));
    // This plain call succeeding shows that none of the armed controls is still in force.
    EXPECT_TRUE(relay().ybSetAccount(Demo("account"), Demo("accountPassword"), QStringLiteral("T"),
                                     3, runDb));
}

}  // namespace
}  // namespace yb
