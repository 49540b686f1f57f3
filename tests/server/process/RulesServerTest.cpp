/*
 * Exercises a running demo server through its relay calls and its test-control channel, covering
 * calendar rules, wallet totals, survey replies and the sign-in gate. The fixture constructor
 * seeds the demo data and then signs in as the demo operator, so each relay call in these tests
 * runs as that operator unless a test signs out. Answers come back as data packets, which
 * DecodeDataPacket turns into tables. Columns are found by name with ColumnOf, and rows are
 * checked by index.
 */
#include "DemoServerFixture.h"
#include "platform/win/Clock.h"

namespace yb {
namespace {

// Returns the index of the first field whose name matches exactly. A missing column records a
// non-fatal failure and returns 0, so the caller still reads column 0 but the test is already
// marked failed.
int ColumnOf(const TDataPacketTable& table, const char* name) {
    for (std::size_t i = 0; i < table.Fields.size(); ++i)
        if (table.Fields[i].Name == QLatin1String(name)) return static_cast<int>(i);
    ADD_FAILURE() << "no column " << name;
    return 0;
}

// The demo operator signed in through the session control.
class RulesOnRunningServer : public test::DemoServerTest {
protected:
    // The order matters here: "seed-demo" answers the account and operator ids that the "session"
    // control then signs in with.
    RulesOnRunningServer() {
        const QJsonObject demo = server.Control(QStringLiteral("seed-demo"));
        server.Control(QStringLiteral("session"),
                       {{QStringLiteral("accountId"), demo.value(QStringLiteral("accountId"))},
                        {QStringLiteral("operatorId"), demo.value(QStringLiteral("operatorId"))}});
    }
};

TEST_F(RulesOnRunningServer, CalendarRuleComesBackForARangeThatCoversIt) {
    int id = 0;
    QString error;
    // One rule dated 2024-05-10 at 09:30 runs from that day to that day. The May 1 to May 31 query
    // covers it, so exactly one row carrying the new id is expected.
    const TDateTime at = EncodeDateTime(2024, 5, 10, 9, 30, 0);
    ASSERT_TRUE(relay().YBAddCalendarRule(QStringLiteral("13800138001"), QStringLiteral("开会"),
                                          true, false, at, 0, EncodeDate(2024, 5, 10),
                                          EncodeDate(2024, 5, 10), at, QStringLiteral("0000000"), 1,
                                          id, error))
        << error.toStdString();
    EXPECT_GT(id, 0);
    QVariant data;
    ASSERT_TRUE(
        relay().YBGetCalendarRules(EncodeDate(2024, 5, 1), EncodeDate(2024, 5, 31), data, error));
    const TDataPacketTable rules = DecodeDataPacket(data.toByteArray());
    ASSERT_EQ(rules.RowCount, 1);
    EXPECT_EQ(rules.Cell(0, ColumnOf(rules, "Id")).toInt(), id);
    // The two cells differ in type: IsMulti is expected as the text False, while isSmsSend is
    // expected as a boolean true.
    EXPECT_EQ(rules.Cell(0, ColumnOf(rules, "IsMulti")), QVariant(QStringLiteral("False")));
    EXPECT_EQ(rules.Cell(0, ColumnOf(rules, "isSmsSend")), QVariant(true));
}

TEST_F(RulesOnRunningServer, WalletEntriesOfATypeTotalToTheirSum) {
    QString error;
    // Three entries of one money type add up to 100 - 30 + 0 = 70, so one totals row is expected.
    // The zero amount is accepted and adds nothing.
    for (const double money : {100.0, -30.0, 0.0})
        ASSERT_TRUE(relay().YBAddPersonMoneyIO(QStringLiteral("工资"), money, {}, error));
    QVariant data;
    // Around the server's today, whatever its clock says at midnight.
    const TDateTime today = Date();
    // The range reaches one unit of Value on each side of the server's date, so the entries just
    // added fall inside it.
    ASSERT_TRUE(relay().YBGetPersonMoneyTypeTotals(TDateTime(today.Value - 1),
                                                   TDateTime(today.Value + 1), data, error));
    const TDataPacketTable totals = DecodeDataPacket(data.toByteArray());
    ASSERT_EQ(totals.RowCount, 1);
    EXPECT_EQ(totals.Cell(0, ColumnOf(totals, "MoneyType")).toString(), QStringLiteral("工资"));
    EXPECT_DOUBLE_EQ(totals.Cell(0, ColumnOf(totals, "MoneyTotal")).toDouble(), 70);
}

TEST_F(RulesOnRunningServer, InjectedSurveyRepliesAreCountedUntilTheSurveyIsFinished) {
    QString error;
    ASSERT_TRUE(
        relay().YBInvestigateApply(QStringLiteral("午餐"), QStringLiteral("A 米饭 B 面条"), error));
    QVariant data;
    ASSERT_TRUE(relay().YBGetInvestigates(data, error));
    const TDataPacketTable list = DecodeDataPacket(data.toByteArray());
    // The new survey after the demo's own.
    ASSERT_EQ(list.RowCount, 2);
    // Row 1 is the new survey. The replies below are sent to its SPCode2 number, so that number
    // must not be empty.
    const int id = list.Cell(1, ColumnOf(list, "Id")).toInt();
    const QString replyNumber = list.Cell(1, ColumnOf(list, "SPCode2")).toString();
    ASSERT_FALSE(replyNumber.isEmpty());

    // There are two replies "a" and one reply "b". The result is expected with "a" first and a
    // count of 2, then "b" with 1. The mobiles for "a" are expected in the order the replies were
    // sent.
    const std::pair<const char*, const char*> replies[] = {
        {"13900000001", "a"}, {"13900000002", "a"}, {"13900000003", "b"}};
    for (const auto& [mobile, text] : replies) {
        server.Control(QStringLiteral("survey-reply"),
                       {{QStringLiteral("spCode"), replyNumber},
                        {QStringLiteral("mobile"), QLatin1String(mobile)},
                        {QStringLiteral("text"), QLatin1String(text)}});
    }
    ASSERT_TRUE(relay().YBInvestigateResult(id, data, error));
    const TDataPacketTable result = DecodeDataPacket(data.toByteArray());
    ASSERT_EQ(result.RowCount, 2);
    EXPECT_EQ(result.Cell(0, ColumnOf(result, "Key")).toString(), QStringLiteral("a"));
    EXPECT_EQ(result.Cell(0, ColumnOf(result, "Count")).toInt(), 2);
    EXPECT_EQ(result.Cell(1, ColumnOf(result, "Count")).toInt(), 1);

    ASSERT_TRUE(relay().YBInvestigateGetMobiles(id, QStringLiteral("a"), data, error));
    const TDataPacketTable mobiles = DecodeDataPacket(data.toByteArray());
    ASSERT_EQ(mobiles.RowCount, 2);
    EXPECT_EQ(mobiles.Cell(0, 0).toString(), QStringLiteral("13900000001"));
    EXPECT_EQ(mobiles.Cell(1, 0).toString(), QStringLiteral("13900000002"));

    // After the survey is finished, modifying it must fail with the finished-survey message.
    ASSERT_TRUE(relay().YBInvestigateFinish(id, error));
    EXPECT_FALSE(
        relay().YBInvestigateModify(id, QStringLiteral("晚餐"), QStringLiteral("A"), false, error));
    EXPECT_EQ(error, QStringLiteral("该调查已结束，不能修改！"));
}

// Account 999 is not the demo's, so the session control throws. Passing 0 and 0 then signs out,
// and a call that needs a sign-in fails with the not-signed-in message.
TEST_F(RulesOnRunningServer, SessionControlSignsOutAndRefusesAForeignOperator) {
    EXPECT_THROW(server.Control(QStringLiteral("session"), {{QStringLiteral("accountId"), 999},
                                                            {QStringLiteral("operatorId"), 1}}),
                 std::runtime_error);
    server.Control(QStringLiteral("session"),
                   {{QStringLiteral("accountId"), 0}, {QStringLiteral("operatorId"), 0}});
    QVariant data;
    QString error;
    EXPECT_FALSE(relay().YBGetPersonMoneyIOs(data, error));
    EXPECT_EQ(error, QStringLiteral("尚未登录短信帐号，请先登录！"));
}

}  // namespace
}  // namespace yb
