/*
 * Tests the relay's personal money methods. Entries with a type and a signed amount are added at
 * the fixture clock's time. They are then read back as a list, as totals per type over a range of
 * days, as filtered queries and as a month's opening amount. The Wallet fixture starts the clock
 * at 2024-05-15 10:00 and can move it, so each entry's day and month are known. Entries, the
 * switch and the alarm belong to the signed-in operator.
 */
#include "RulesFixture.h"

#include <memory>

namespace yb::test {
namespace {

class Wallet : public RulesServer {
protected:
    Wallet() { SetClock(EncodeDateTime(2024, 5, 15, 10, 0, 0)); }
    // Moves the time the server's clock reports. The override is created once and its lambda reads
    // now_, so later calls only change now_; the override lasts as long as the fixture.
    void SetClock(TDateTime at) {
        now_ = at;
        if (!clock_) clock_ = std::make_unique<ScopedClockOverride>([this] { return now_; });
    }
    // A failed ASSERT here only returns from this helper, and the test goes on after it.
    void AddEntry(const QString& type, double money, const QString& comment = {}) {
        QString error;
        ASSERT_TRUE(relay().YBAddPersonMoneyIO(type, money, comment, error)) << error.toStdString();
    }
    TPacketView Totals(TDateTime begin, TDateTime end) {
        QVariant data;
        QString error;
        EXPECT_TRUE(relay().YBGetPersonMoneyTypeTotals(begin, end, data, error))
            << error.toStdString();
        return TPacketView(data);
    }
    // Finds one type's total by scanning the MoneyType column; a type with no row is a test
    // failure and reads as 0.
    double Total(const TPacketView& totals, const QString& type) {
        for (qsizetype r = 0; r < totals.Rows(); ++r)
            if (totals.Cell(r, QStringLiteral("MoneyType")).toString() == type)
                return totals.Cell(r, QStringLiteral("MoneyTotal")).toDouble();
        ADD_FAILURE() << "no total of " << type.toStdString();
        return 0;
    }
    // Returns the Money of each matching entry in the server's order; -1 for maxMoney or minMoney
    // leaves that bound off, as the cases below show.
    QList<double> Query(const QString& type, TDateTime begin, TDateTime end, double maxMoney,
                        double minMoney) {
        QVariant data;
        QString error;
        EXPECT_TRUE(
            relay().YBQueryPersonMoneyIOs(type, begin, end, maxMoney, minMoney, data, error))
            << error.toStdString();
        const TPacketView entries(data);
        QList<double> amounts;
        for (qsizetype r = 0; r < entries.Rows(); ++r)
            amounts << entries.Cell(r, QStringLiteral("Money")).toDouble();
        return amounts;
    }
    double Opening(TDateTime at) {
        // Starts at -1, so a call that fails without setting money also shows up as a wrong
        // amount.
        double money = -1;
        QString error;
        EXPECT_TRUE(relay().YBGetPersonMoneyInit(at, money, error)) << error.toStdString();
        return money;
    }

    // The time the clock override returns, read each time the server asks for the time.
    TDateTime now_;
    std::unique_ptr<ScopedClockOverride> clock_;
};

TEST_F(Wallet, SignedEntriesOfATypeTotalToTheirSum) {
    AddEntry(QStringLiteral("工资"), 100, QStringLiteral("五月"));
    AddEntry(QStringLiteral("工资"), -30);
    AddEntry(QStringLiteral("工资"), 0);
    AddEntry(QStringLiteral("餐费"), -12.5);

    const TPacketView totals = Totals(EncodeDate(2024, 5, 1), EncodeDate(2024, 5, 31));
    EXPECT_EQ(totals.Names(), QStringList({"MoneyType", "MoneyTotal"}));
    EXPECT_EQ(totals.Type(QStringLiteral("MoneyTotal")), ftFloat);
    ASSERT_EQ(totals.Rows(), 2);
    // 100 - 30 + 0 = 70; the zero entry is accepted and adds nothing.
    EXPECT_DOUBLE_EQ(Total(totals, QStringLiteral("工资")), 70);
    EXPECT_DOUBLE_EQ(Total(totals, QStringLiteral("餐费")), -12.5);
    // The entries' day is inside a one-day range; other days give nothing.
    EXPECT_EQ(Totals(EncodeDate(2024, 5, 15), EncodeDate(2024, 5, 15)).Rows(), 2);
    // The range is in whole days: 15th to 15th covers the 10:00 entries, and from the 16th on
    // there are none.
    EXPECT_EQ(Totals(EncodeDate(2024, 5, 16), EncodeDate(2024, 5, 31)).Rows(), 0);

    QVariant types;
    QString error;
    ASSERT_TRUE(relay().YBGetPersonMoneyTypes(types, error));
    const TPacketView typeView(types);
    EXPECT_EQ(typeView.Names(), QStringList({"MoneyType"}));
    // Each type is listed once: four entries give two rows.
    EXPECT_EQ(typeView.Rows(), 2);
}

TEST_F(Wallet, EntriesCarryTheirTimeTypeCommentAndSignedAmount) {
    AddEntry(QStringLiteral("工资"), 100, QStringLiteral("五月"));
    SetClock(EncodeDateTime(2024, 5, 16, 8, 0, 0));
    AddEntry(QStringLiteral("手机"), -1800, QStringLiteral("诺基亚5500"));

    QVariant data;
    QString error;
    ASSERT_TRUE(relay().YBGetPersonMoneyIOs(data, error));
    const TPacketView entries(data);
    EXPECT_EQ(entries.Names(), QStringList({"MoneyTime", "MoneyType", "Comment", "Money"}));
    EXPECT_EQ(entries.Type(QStringLiteral("MoneyTime")), ftDateTime);
    EXPECT_EQ(entries.Type(QStringLiteral("Money")), ftFloat);
    ASSERT_EQ(entries.Rows(), 2);
    // Rows come in time order, and the first entry keeps the fixture clock's 10:00.
    EXPECT_EQ(entries.Cell(0, QStringLiteral("MoneyTime")).value<TDateTime>(),
              EncodeDateTime(2024, 5, 15, 10, 0, 0));
    EXPECT_EQ(entries.Cell(1, QStringLiteral("MoneyType")).toString(), QStringLiteral("手机"));
    EXPECT_EQ(entries.Cell(1, QStringLiteral("Comment")).toString(), QStringLiteral("诺基亚5500"));
    EXPECT_DOUBLE_EQ(entries.Cell(1, QStringLiteral("Money")).toDouble(), -1800);
}

TEST_F(Wallet, QueriesFilterByTypeDaysAndUnsignedAmountBounds) {
    AddEntry(QStringLiteral("工资"), 100);
    AddEntry(QStringLiteral("餐费"), -30);
    SetClock(EncodeDateTime(2024, 6, 2, 12, 0, 0));
    AddEntry(QStringLiteral("工资"), 200);

    const TDateTime may1 = EncodeDate(2024, 5, 1);
    const TDateTime may31 = EncodeDate(2024, 5, 31);
    const TDateTime june30 = EncodeDate(2024, 6, 30);
    // Max and Min bound the amount without its sign, inclusively. Max 150 drops 200 but keeps -30,
    // and Min 50 drops -30. Max 100 with Min 30 keeps both 100 and -30, and Min 0 keeps all three.
    const struct {
        QString Type;
        TDateTime Begin, End;
        double Max, Min;
        QList<double> Amounts;
    } cases[] = {
        {{}, may1, june30, -1, -1, {100, -30, 200}},
        {QStringLiteral("工资"), may1, june30, -1, -1, {100, 200}},
        {{}, may1, may31, -1, -1, {100, -30}},
        {{}, EncodeDate(2024, 6, 2), EncodeDate(2024, 6, 2), -1, -1, {200}},
        {{}, may1, june30, 150, -1, {100, -30}},
        {{}, may1, june30, -1, 50, {100, 200}},
        {{}, may1, june30, 100, 30, {100, -30}},
        {{}, may1, june30, -1, 0, {100, -30, 200}},
        {QStringLiteral("房租"), may1, june30, -1, -1, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Type.toStdString() + " " + std::to_string(c.Max) + " " +
                     std::to_string(c.Min));
        EXPECT_EQ(Query(c.Type, c.Begin, c.End, c.Max, c.Min), c.Amounts);
    }
}

TEST_F(Wallet, OpeningAmountOfAMonthCarriesTheEntriesForward) {
    // Nothing set: the entries before the month.
    AddEntry(QStringLiteral("工资"), 500);
    // With no opening set and no entry before May, May opens at 0 and June carries May's 500.
    EXPECT_DOUBLE_EQ(Opening(EncodeDate(2024, 5, 20)), 0);
    EXPECT_DOUBLE_EQ(Opening(EncodeDate(2024, 6, 1)), 500);

    QString error;
    // Sets the opening of the clock's month, May. The -300 entry after it is also in May.
    ASSERT_TRUE(relay().ybSetPersonMoneyInit(18000, error)) << error.toStdString();
    AddEntry(QStringLiteral("餐费"), -300);
    // Any time in May gives the set 18000. Any later month gives 18000 + 500 - 300 = 18200, even
    // three months on. April, before the set month, gives 0.
    const struct {
        TDateTime At;
        double Opening;
    } cases[] = {
        {EncodeDate(2024, 5, 1), 18000},
        {EncodeDateTime(2024, 5, 31, 23, 0, 0), 18000},
        {EncodeDate(2024, 6, 15), 18000 + 500 - 300},
        {EncodeDate(2024, 8, 1), 18000 + 500 - 300},
        {EncodeDate(2024, 4, 30), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(ToQDateTime(c.At).toString().toStdString());
        EXPECT_DOUBLE_EQ(Opening(c.At), c.Opening);
    }

    // A later month's own amount wins over the carried one.
    SetClock(EncodeDateTime(2024, 7, 3, 9, 0, 0));
    ASSERT_TRUE(relay().ybSetPersonMoneyInit(1000, error));
    EXPECT_DOUBLE_EQ(Opening(EncodeDate(2024, 7, 31)), 1000);
    // Setting July leaves June's carried 18200 as it was.
    EXPECT_DOUBLE_EQ(Opening(EncodeDate(2024, 6, 1)), 18200);
}

// Enabled and alarm both start false and are set separately, so switching enabled off leaves the
// alarm on. Another operator of the same account has its own alarm and its own entries.
TEST_F(Wallet, SwitchAndAlarmAreKeptPerOperator) {
    bool enabled = true, alarm = true;
    QString error;
    ASSERT_TRUE(relay().YBGetPersonMoneyInfo(enabled, alarm, error));
    EXPECT_FALSE(enabled);
    EXPECT_FALSE(alarm);

    ASSERT_TRUE(relay().YBSetPersonMoneyEnabled(true, error));
    ASSERT_TRUE(relay().YBGetPersonMoneyInfo(enabled, alarm, error));
    EXPECT_TRUE(enabled);
    EXPECT_FALSE(alarm);
    ASSERT_TRUE(relay().YBSetPersonMoneyAlarm(true, error));
    ASSERT_TRUE(relay().YBSetPersonMoneyEnabled(false, error));
    ASSERT_TRUE(relay().YBGetPersonMoneyInfo(enabled, alarm, error));
    EXPECT_FALSE(enabled);
    EXPECT_TRUE(alarm);

    SignIn(AccountId, OperatorId + 1);
    ASSERT_TRUE(relay().YBGetPersonMoneyInfo(enabled, alarm, error));
    EXPECT_FALSE(alarm);
    QVariant data;
    AddEntry(QStringLiteral("工资"), 1);
    SignIn(AccountId, OperatorId);
    ASSERT_TRUE(relay().YBGetPersonMoneyIOs(data, error));
    // The entry added by OperatorId + 1 is not in this operator's list.
    EXPECT_EQ(TPacketView(data).Rows(), 0);
}

TEST_F(Wallet, RefusalsSayWhy) {
    QString error;
    EXPECT_FALSE(relay().YBAddPersonMoneyIO(QStringLiteral(" "), 10, {}, error));
    // A type of spaces only counts as empty.
    EXPECT_EQ(error, QStringLiteral("收支项目不能为空！"));
    EXPECT_FALSE(relay().YBAddPersonMoneyIO(QStringLiteral("工资"), qQNaN(), {}, error));
    EXPECT_EQ(error, QStringLiteral("金额无效！"));
    QVariant data;
    ASSERT_TRUE(relay().YBGetPersonMoneyIOs(data, error));
    // Neither refused call added an entry.
    EXPECT_EQ(TPacketView(data).Rows(), 0);

    // With no one signed in, both adding and totals are refused with the sign-in message.
    SignIn(0, 0);
    error.clear();
    EXPECT_FALSE(relay().YBAddPersonMoneyIO(QStringLiteral("工资"), 10, {}, error));
    EXPECT_EQ(error, QStringLiteral("尚未登录短信帐号，请先登录！"));
    error.clear();
    EXPECT_FALSE(relay().YBGetPersonMoneyTypeTotals(EncodeDate(2024, 1, 1),
                                                    EncodeDate(2024, 12, 31), data, error));
    EXPECT_EQ(error, QStringLiteral("尚未登录短信帐号，请先登录！"));
}

}  // namespace
}  // namespace yb::test
