/*
 * Tests the relay's calendar-rule methods (add, fetch by date range, modify, delete) through a
 * fixture that passes every field of a TRuleInput to the matching relay call. The tests check the
 * columns and field types the reply packet carries, which rules a range selects, and the refusal
 * messages along with the fact that a refusal stores nothing. They also check that rules belong to
 * one operator and that every method needs a signed-in operator. A second suite builds a rules
 * file whose CalendarRule table has no SentMark column and checks that opening it gives the old
 * rule a mark near the current time.
 */
#include "RulesFixture.h"

#include "platform/win/Variants.h"

#include <limits>

namespace yb::test {
namespace {

// A one-off rule due 2024-05-10 09:30, whose unused recurring page covers 2024-05-06 to
// 2024-05-20; tests copy it and change only the field under test.
struct TRuleInput {
    QString Mobiles = QStringLiteral("13800138000,13900139000");
    QString Content = QStringLiteral("开会");
    bool IsSmsSend = true;
    bool IsMulti = false;
    TDateTime SDateTime = EncodeDateTime(2024, 5, 10, 9, 30, 0);
    int MTimeMode = 1;
    TDateTime MBeginDate = EncodeDate(2024, 5, 6);
    TDateTime MEndDate = EncodeDate(2024, 5, 20);
    TDateTime MTime = EncodeDateTime(2024, 5, 6, 8, 0, 0);
    QString MWeeks = QStringLiteral("0100010");
    int MInterval = 1;
};

class CalendarRules : public RulesServer {
protected:
    // Returns false with the server's message in error on a refusal; the refusal test relies on id
    // staying 0 then.
    bool Add(const TRuleInput& r, int& id, QString& error) {
        return relay().YBAddCalendarRule(r.Mobiles, r.Content, r.IsSmsSend, r.IsMulti, r.SDateTime,
                                         r.MTimeMode, r.MBeginDate, r.MEndDate, r.MTime, r.MWeeks,
                                         r.MInterval, id, error);
    }
    // The failure is a non-fatal expectation, so a test keeps running and gets back the id still
    // at 0.
    int Add(const TRuleInput& r) {
        int id = 0;
        QString error;
        EXPECT_TRUE(Add(r, id, error)) << error.toStdString();
        return id;
    }
    bool Modify(int id, const TRuleInput& r, QString& error) {
        return relay().YBModifyCalendarRule(id, r.Mobiles, r.Content, r.IsSmsSend, r.IsMulti,
                                            r.SDateTime, r.MTimeMode, r.MBeginDate, r.MEndDate,
                                            r.MTime, r.MWeeks, r.MInterval, error);
    }
    // The range query's reply is wrapped as a packet view even when the call fails, so a failure
    // shows up as a failed expectation, not a crash.
    TPacketView Rules(TDateTime begin, TDateTime end) {
        QVariant data;
        QString error;
        EXPECT_TRUE(relay().YBGetCalendarRules(begin, end, data, error)) << error.toStdString();
        return TPacketView(data);
    }
    // Ids keep the packet's row order, and QList comparison is order-sensitive, so expected lists
    // such as {onceId, recurringId} also fix the order of the rows.
    QList<int> RuleIds(TDateTime begin, TDateTime end) {
        const TPacketView rules = Rules(begin, end);
        QList<int> ids;
        for (qsizetype r = 0; r < rules.Rows(); ++r)
            ids << rules.Cell(r, QStringLiteral("Id")).toInt();
        return ids;
    }
};

TEST_F(CalendarRules, AddedRuleComesBackWithTheColumnsAndTypesTheClientReads) {
    TRuleInput input;
    const int id = Add(input);
    ASSERT_GT(id, 0);

    const TPacketView rules = Rules(EncodeDate(2024, 5, 1), EncodeDate(2024, 5, 31));
    ASSERT_EQ(rules.Rows(), 1);
    // Names are compared in order and with their exact mixed case, e.g. isSmsSend beside IsMulti,
    // because the client reads them by those names.
    EXPECT_EQ(rules.Names(),
              QStringList({"Id", "Mobiles", "Content", "isSmsSend", "IsMulti", "sDateTime",
                           "MTimeMode", "mBeginDate", "mEndDate", "mTime", "MWeeks", "MInterval"}));
    EXPECT_EQ(rules.Type(QStringLiteral("IsMulti")), ftString);
    EXPECT_EQ(rules.Type(QStringLiteral("isSmsSend")), ftBoolean);
    for (const char* name : {"sDateTime", "mBeginDate", "mEndDate", "mTime"})
        EXPECT_EQ(rules.Type(QString::fromLatin1(name)), ftDateTime) << name;

    EXPECT_EQ(rules.Cell(0, QStringLiteral("Id")).toInt(), id);
    EXPECT_EQ(rules.Cell(0, QStringLiteral("IsMulti")).toString(), QStringLiteral("False"));
    EXPECT_EQ(rules.Cell(0, QStringLiteral("isSmsSend")), QVariant(true));
    EXPECT_EQ(rules.Cell(0, QStringLiteral("Mobiles")).toString(), input.Mobiles);
    EXPECT_EQ(rules.Cell(0, QStringLiteral("Content")).toString(), input.Content);
    EXPECT_EQ(rules.Cell(0, QStringLiteral("sDateTime")).value<TDateTime>(), input.SDateTime);
    EXPECT_EQ(rules.Cell(0, QStringLiteral("mBeginDate")).value<TDateTime>(), input.MBeginDate);
    EXPECT_EQ(rules.Cell(0, QStringLiteral("mEndDate")).value<TDateTime>(), input.MEndDate);
    EXPECT_EQ(rules.Cell(0, QStringLiteral("mTime")).value<TDateTime>(), input.MTime);
    EXPECT_EQ(rules.Cell(0, QStringLiteral("MTimeMode")).toInt(), 1);
    EXPECT_EQ(rules.Cell(0, QStringLiteral("MWeeks")).toString(), QStringLiteral("0100010"));
    EXPECT_EQ(rules.Cell(0, QStringLiteral("MInterval")).toInt(), 1);
}

TEST_F(CalendarRules, RangesSelectRulesByWholeDays) {
    TRuleInput once;  // 2024-05-10 09:30
    const int onceId = Add(once);
    TRuleInput recurring;
    recurring.IsMulti = true;
    recurring.IsSmsSend = false;
    recurring.SDateTime = EncodeDate(2024, 1, 1);  // ignored for a recurring rule
    const int recurringId = Add(recurring);        // 2024-05-06 .. 2024-05-20

    // A one-off rule matches a range that contains its day; a recurring rule matches a range that
    // overlaps its begin..end days, so the 12:00–13:00 range still returns the 09:30 rule, and a
    // range whose begin is after its end returns nothing.
    const struct {
        TDateTime Begin, End;
        QList<int> Ids;
    } cases[] = {
        {EncodeDate(2024, 5, 10), EncodeDate(2024, 5, 10), {onceId, recurringId}},
        {EncodeDate(2024, 5, 1), EncodeDate(2024, 5, 5), {}},
        {EncodeDate(2024, 5, 1), EncodeDate(2024, 5, 6), {recurringId}},
        {EncodeDate(2024, 5, 11), EncodeDate(2024, 5, 30), {recurringId}},
        {EncodeDate(2024, 5, 20), EncodeDate(2024, 5, 20), {recurringId}},
        {EncodeDate(2024, 5, 21), EncodeDate(2024, 6, 30), {}},
        {EncodeDateTime(2024, 5, 10, 12, 0, 0),
         EncodeDateTime(2024, 5, 10, 13, 0, 0),
         {onceId, recurringId}},
        {EncodeDate(2024, 5, 11), EncodeDate(2024, 5, 9), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(ToQDateTime(c.Begin).toString().toStdString() + " .. " +
                     ToQDateTime(c.End).toString().toStdString());
        EXPECT_EQ(RuleIds(c.Begin, c.End), c.Ids);
    }
    // 2024-05-12 lies only in the recurring period, so the single row shows the flags stored for
    // that rule.
    const TPacketView rules = Rules(EncodeDate(2024, 5, 12), EncodeDate(2024, 5, 12));
    ASSERT_EQ(rules.Rows(), 1);
    EXPECT_EQ(rules.Cell(0, QStringLiteral("IsMulti")).toString(), QStringLiteral("True"));
    EXPECT_EQ(rules.Cell(0, QStringLiteral("isSmsSend")), QVariant(false));
}

TEST_F(CalendarRules, ModifyReplacesTheFieldsAndDeleteRemovesTheRule) {
    const int id = Add(TRuleInput());
    TRuleInput changed;
    changed.Content = QStringLiteral("改期");
    changed.SDateTime = EncodeDateTime(2024, 6, 1, 10, 0, 0);
    QString error;
    ASSERT_TRUE(Modify(id, changed, error)) << error.toStdString();
    // Moving the time to 2024-06-01 must take the rule off its old day, not add a second copy.
    EXPECT_TRUE(RuleIds(EncodeDate(2024, 5, 10), EncodeDate(2024, 5, 10)).isEmpty());
    const TPacketView rules = Rules(EncodeDate(2024, 6, 1), EncodeDate(2024, 6, 1));
    ASSERT_EQ(rules.Rows(), 1);
    EXPECT_EQ(rules.Cell(0, QStringLiteral("Content")).toString(), QStringLiteral("改期"));

    ASSERT_TRUE(relay().YBDeleteCalendarRule(id, error)) << error.toStdString();
    EXPECT_TRUE(RuleIds(EncodeDate(2024, 1, 1), EncodeDate(2024, 12, 31)).isEmpty());
    // A second delete of the same id fails with the same not-found message that modify uses.
    EXPECT_FALSE(relay().YBDeleteCalendarRule(id, error));
    EXPECT_EQ(error, QStringLiteral("该日程不存在！"));
}

TEST_F(CalendarRules, RulesBelongToTheirOperator) {
    const int id = Add(TRuleInput());
    // Same account, different operator: that operator sees no rules and gets the not-found message
    // on modify, so another operator's rule looks like a missing one.
    SignIn(AccountId, OperatorId + 1);
    EXPECT_TRUE(RuleIds(EncodeDate(2024, 5, 1), EncodeDate(2024, 5, 31)).isEmpty());
    QString error;
    EXPECT_FALSE(Modify(id, TRuleInput(), error));
    EXPECT_EQ(error, QStringLiteral("该日程不存在！"));
    EXPECT_FALSE(relay().YBDeleteCalendarRule(id, error));
    // Back as the owner, the rule is still there, so the refused modify and delete changed
    // nothing.
    SignIn(AccountId, OperatorId);
    EXPECT_EQ(RuleIds(EncodeDate(2024, 5, 1), EncodeDate(2024, 5, 31)), QList<int>({id}));
}

// Each case changes one field of the default rule and expects a refusal with its own message.
// Mobiles made only of spaces count as empty. A NaN time is refused even on a recurring rule,
// while a year-1800 time on that unused page is kept (see the next test). A lone NUL or an ESC
// between numbers is refused as a control character.
TEST_F(CalendarRules, RefusalsKeepNothingAndSayWhy) {
    const auto with = [](auto change) {
        TRuleInput r;
        change(r);
        return r;
    };
    const struct {
        TRuleInput Input;
        QString Error;
    } cases[] = {
        {with([](TRuleInput& r) { r.Mobiles = QStringLiteral("  "); }),
         QStringLiteral("请选择提醒接收人！")},
        {with([](TRuleInput& r) { r.Content.clear(); }), QStringLiteral("提醒内容不能为空！")},
        {with([](TRuleInput& r) {
             r.IsMulti = true;
             r.MTimeMode = 3;
         }),
         QStringLiteral("提醒周期无效！")},
        {with([](TRuleInput& r) { r.SDateTime = TDateTime(1e300); }),
         QStringLiteral("提醒时间无效！")},
        {with([](TRuleInput& r) { r.SDateTime = EncodeDate(1800, 1, 1); }),
         QStringLiteral("提醒时间无效！")},
        {with([](TRuleInput& r) {
             r.IsMulti = true;
             r.MBeginDate = EncodeDate(1800, 1, 1);
         }),
         QStringLiteral("提醒时间无效！")},
        {with([](TRuleInput& r) {
             r.IsMulti = true;
             r.SDateTime = TDateTime(std::numeric_limits<double>::quiet_NaN());
         }),
         QStringLiteral("提醒时间无效！")},
        {with([](TRuleInput& r) { r.Mobiles = QString(QChar(u'\0')); }),
         QStringLiteral("接收手机号码含有控制字符！")},
        {with([](TRuleInput& r) { r.Mobiles = QStringLiteral("13800138000\x1b,13900139000"); }),
         QStringLiteral("接收手机号码含有控制字符！")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Error.toStdString());
        int id = 0;
        QString error;
        EXPECT_FALSE(Add(c.Input, id, error));
        EXPECT_EQ(error, c.Error);
        // A refused add leaves the caller's id untouched.
        EXPECT_EQ(id, 0);
    }
    // A whole-year range finds nothing, so no refused case left a row behind.
    EXPECT_TRUE(RuleIds(EncodeDate(2024, 1, 1), EncodeDate(2024, 12, 31)).isEmpty());

    // A modification is checked the same way and leaves the rule as it was.
    const int id = Add(TRuleInput());
    QString error;
    // cases[1] is the empty-content rule.
    EXPECT_FALSE(Modify(id, cases[1].Input, error));
    EXPECT_EQ(error, cases[1].Error);
    const TPacketView rules = Rules(EncodeDate(2024, 5, 10), EncodeDate(2024, 5, 10));
    ASSERT_EQ(rules.Rows(), 1);
    EXPECT_EQ(rules.Cell(0, QStringLiteral("Content")).toString(), QStringLiteral("开会"));
}

// The editor sends both of its pages: a value on the page not in use does not stop the save,
// and a period that ends before it begins is kept (it is never due).
TEST_F(CalendarRules, ValuesOutsideTheTimingInUseAreKept) {
    // The recurring rule carries a year-1800 one-off time on its unused page, and a begin date of
    // 2024-05-21, which is after its end date of 2024-05-20.
    TRuleInput recurring;
    recurring.IsMulti = true;
    recurring.SDateTime = EncodeDateTime(1800, 1, 1, 20, 0, 0);
    recurring.MBeginDate = EncodeDate(2024, 5, 21);
    TRuleInput once;
    // The one-off rule carries a year-1800 begin date on its unused recurring page.
    once.MBeginDate = EncodeDate(1800, 1, 1);
    for (const TRuleInput& input : {recurring, once}) {
        int id = 0;
        QString error;
        EXPECT_TRUE(Add(input, id, error)) << error.toStdString();
        EXPECT_GT(id, 0);
    }
}

TEST_F(CalendarRules, EveryMethodNeedsASignedInOperator) {
    // Signing in with account and operator 0 leaves no operator signed in, and each method then
    // refuses with the same not-signed-in message.
    SignIn(0, 0);
    int id = 0;
    QString addError, getError, modifyError, deleteError;
    QVariant data;
    EXPECT_FALSE(Add(TRuleInput(), id, addError));
    EXPECT_FALSE(relay().YBGetCalendarRules(EncodeDate(2024, 1, 1), EncodeDate(2024, 12, 31), data,
                                            getError));
    EXPECT_FALSE(Modify(1, TRuleInput(), modifyError));
    EXPECT_FALSE(relay().YBDeleteCalendarRule(1, deleteError));
    for (const QString& error : {addError, getError, modifyError, deleteError})
        EXPECT_EQ(error, QStringLiteral("尚未登录短信帐号，请先登录！"));
}

}  // namespace
}  // namespace yb::test

#include "server/core/RulesStore.h"
#include "server/sql/SqliteConnection.h"

#include <QDateTime>
#include <QTemporaryDir>

namespace yb::test {
namespace {

// A rule kept by an older server, without a send mark, starts from the time the file is
// opened: its past reminders don't all go out at once.
TEST(CalendarRulesFile, OlderRulesStartTheirSendsFromNow) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("server.db"));
    {
        SqliteConnection db = OpenSqlite(path, SqliteOpenMode::Create);
        // Builds the table without a SentMark column and holds one recurring rule, so the store
        // has to add the column when it opens the file.
        ExecSqlite(db.get(),
                   "CREATE TABLE CalendarRule (Id INTEGER PRIMARY KEY AUTOINCREMENT, OperatorId "
                   "INTEGER NOT NULL, Mobiles TEXT NOT NULL, Content TEXT NOT NULL, IsSmsSend "
                   "INTEGER NOT NULL, IsMulti INTEGER NOT NULL, SDateTime REAL NOT NULL, "
                   "MTimeMode INTEGER NOT NULL, MBeginDate REAL NOT NULL, MEndDate REAL NOT NULL, "
                   "MTime REAL NOT NULL, MWeeks TEXT NOT NULL, MInterval INTEGER NOT NULL);"
                   "INSERT INTO CalendarRule (OperatorId, Mobiles, Content, IsSmsSend, IsMulti, "
                   "SDateTime, MTimeMode, MBeginDate, MEndDate, MTime, MWeeks, MInterval) VALUES "
                   "(1, '13800138000', 'x', 1, 1, 0, 0, 40000, 60000, 0, '', 1);");
    }
    TRulesStore store(path);
    const SqlResultSet rows = store.Query(QStringLiteral("SELECT SentMark FROM CalendarRule"));
    ASSERT_EQ(rows.Rows.size(), 1);
    // Both values are in TDateTime units, and the tolerance of 1.0 covers the time taken between
    // opening the store and reading the clock.
    const double now = FromQDateTime(QDateTime::currentDateTime()).Value;
    EXPECT_NEAR(rows.Rows[0][0].toDouble(), now, 1.0);
}

}  // namespace
}  // namespace yb::test
