/*
 * Checks PlanSendTimes, which lists a send rule's times between two instants, and
 * RebuildSendPlans, which stores those times as unsent rows of Sms_SendPlan for one rule or for
 * every rule. The table cases cover the day, week and month modes and the inputs that yield no
 * time at all. The zone cases set TZ to show that the times stay wall-clock times. The rebuild
 * fixture runs a SqlEngine in a temporary folder and checks which stored rows are replaced.
 */
#include "server/core/SendPlan.h"

#include "platform/win/DateTime.h"
#include "server/sql/SqlEngine.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <ctime>

namespace yb {
namespace {

// A malformed text gives an invalid QDateTime.
QDateTime At(const char* text) {
    return QDateTime::fromString(QString::fromLatin1(text), u"yyyy-MM-dd HH:mm:ss");
}

QStringList Texts(const QList<QDateTime>& times) {
    QStringList texts;
    for (const QDateTime& t : times)
        texts.append(t.toString(u"yyyy-MM-dd HH:mm:ss"));
    return texts;
}

// Rule holds, as the cases use it: the mode (0 day, 1 week, 2 month), the interval or day of
// month, the week text, the send time, the begin date and the end date.
struct PlanCase {
    const char* Name;
    TSendRuleTiming Rule;
    const char* From;
    const char* Until;
    QStringList Expected;
};

TEST(SendPlan, SendTimesByMode) {
    // Every 2 days from 05-01 gives 05-01, 05-03, 05-05, 05-07 and 05-09; only the three inside
    // From and Until are expected.
    const PlanCase cases[] = {
        {"every 2 days from the begin date",
         {0, 2, {}, QStringLiteral("17:00:00"), QStringLiteral("2024-05-01"), {}},
         "2024-05-02 00:00:00",
         "2024-05-08 23:59:59",
         {"2024-05-03 17:00:00", "2024-05-05 17:00:00", "2024-05-07 17:00:00"}},
        {"today's time already past",
         {0, 1, {}, QStringLiteral("08:30:00"), {}, {}},
         "2024-05-02 09:00:00",
         "2024-05-04 09:00:00",
         {"2024-05-03 08:30:00", "2024-05-04 08:30:00"}},
        {"end date cuts the plan",
         {0, 1, {}, QStringLiteral("10:00:00"), {}, QStringLiteral("2024-05-03")},
         "2024-05-01 00:00:00",
         "2024-05-31 00:00:00",
         {"2024-05-01 10:00:00", "2024-05-02 10:00:00", "2024-05-03 10:00:00"}},
        // 2024-05-05 is a Sunday; weeks count from the begin date's week.
        {"every 2 weeks on Monday and Friday",
         {1,
          2,
          QStringLiteral("0100010"),
          QStringLiteral("08:30:00"),
          QStringLiteral("2024-05-05"),
          {}},
         "2024-05-05 00:00:00",
         "2024-05-26 00:00:00",
         {"2024-05-06 08:30:00", "2024-05-10 08:30:00", "2024-05-20 08:30:00",
          "2024-05-24 08:30:00"}},
        {"Sunday is the first character",
         {1, 1, QStringLiteral("1000000"), QStringLiteral("12:00:00"), {}, {}},
         "2024-05-01 00:00:00",
         "2024-05-14 00:00:00",
         {"2024-05-05 12:00:00", "2024-05-12 12:00:00"}},
        {"day 31 falls on the last day of short months",
         {2, 31, {}, QStringLiteral("09:00:00"), {}, {}},
         "2024-01-15 00:00:00",
         "2024-04-30 23:00:00",
         {"2024-01-31 09:00:00", "2024-02-29 09:00:00", "2024-03-31 09:00:00",
          "2024-04-30 09:00:00"}},
        {"unreadable time is midnight",
         {0, 1, {}, QStringLiteral("later"), {}, {}},
         "2024-05-01 00:00:00",
         "2024-05-02 00:00:00",
         {"2024-05-01 00:00:00", "2024-05-02 00:00:00"}},
        {"mode outside 0-2",
         {3, 1, {}, QStringLiteral("09:00:00"), {}, {}},
         "2024-05-01 00:00:00",
         "2024-05-09 00:00:00",
         {}},
        {"interval 0",
         {0, 0, {}, QStringLiteral("09:00:00"), {}, {}},
         "2024-05-01 00:00:00",
         "2024-05-09 00:00:00",
         {}},
        {"week text too short",
         {1, 1, QStringLiteral("111111"), QStringLiteral("09:00:00"), {}, {}},
         "2024-05-01 00:00:00",
         "2024-05-09 00:00:00",
         {}},
    };
    // A time equal to Until is kept, as the midnight case shows with 2024-05-02 00:00:00; a time
    // already past on From's day is not.
    for (const PlanCase& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(Texts(PlanSendTimes(c.Rule, At(c.From), At(c.Until))), c.Expected);
    }
}

// The server's clock is a wall-clock time (ToQDateTime tags it UTC); a rule's send time is
// one too, in any zone the server runs in, on a day that skips an hour as well.
TEST(SendPlan, SendTimesAreWallClockTimesInEveryZone) {
    struct ZoneCase {
        const char* Zone;
        const char* SendTime;
        const char* Now;
        const char* First;  // the first send time
    };
    const ZoneCase cases[] = {
        {"Asia/Shanghai", "12:00:00", "2026-12-14 09:00:00", "2026-12-14 12:00:00"},
        {"America/New_York", "06:00:00", "2026-12-14 09:00:00", "2026-12-15 06:00:00"},
        {"America/New_York", "02:30:00", "2027-03-13 23:00:00", "2027-03-14 02:30:00"},
        {"Europe/Berlin", "02:30:00", "2027-03-27 23:00:00", "2027-03-28 02:30:00"},
    };
    for (const ZoneCase& c : cases) {
        SCOPED_TRACE(std::string(c.Zone) + " " + c.SendTime);
        // ScopedEnv sets TZ for this pass only; tzset makes the C runtime read it before the clock
        // conversion.
        const test::ScopedEnv zone("TZ", c.Zone);
        tzset();
        // The round trip through the server's clock form gives now as the server holds it, tagged
        // UTC.
        const QDateTime now = ToQDateTime(FromQDateTime(At(c.Now)));
        // In New York 06:00 has passed at 09:00, so the first time falls the next day; the 02:30
        // cases fall on the night those zones skip an hour, and must still read 02:30.
        const TSendRuleTiming daily{0, 1, {}, QString::fromLatin1(c.SendTime), {}, {}};
        const QStringList times = Texts(PlanSendTimes(daily, now, now.addDays(PlanHorizonDays)));
        EXPECT_EQ(times.value(0), QString::fromLatin1(c.First));
        // A daily rule over PlanHorizonDays days yields exactly one time per day.
        EXPECT_EQ(times.size(), PlanHorizonDays) << "one a day up to the horizon";
    }
    // Run after the last ScopedEnv is gone, so later tests see the zone restored.
    tzset();
}

class SendPlanRebuild : public ::testing::Test {
protected:
    // The folder is declared before engine, so it exists when engine opens on its path.
    SendPlanRebuild() : engine(folder.path()) {}

    // Inserts a daily rule at 17:00, enabled or not.
    void AddRule(int id, int enabled) {
        engine.DoSql(
            QStringLiteral("INSERT INTO sms_SetSendRule (RuleId, RuleName, CodeId, TimeMode, "
                           "Interval, Weeks, SendTime, Enabled) VALUES (%1, N'r', 1, 0, 1, '', "
                           "'17:00:00', %2)")
                .arg(id)
                .arg(enabled));
    }
    QStringList Plans(int ruleId, int state) {
        const SqlResultSet rows = engine.OpenSql(
            QStringLiteral("SELECT PlanTime FROM Sms_SendPlan WHERE RuleId=%1 AND State=%2 "
                           "ORDER BY PlanTime")
                .arg(ruleId)
                .arg(state));
        QStringList texts;
        for (const auto& row : rows.Rows)
            texts.append(row[0].toString());
        return texts;
    }

    test::TempDir folder;
    SqlEngine engine;
};

TEST_F(SendPlanRebuild, ReplacesUnsentRowsAndKeepsSentOnes) {
    AddRule(1, 1);
    AddRule(2, 1);
    AddRule(3, 0);
    // Rule 1 has one sent row (State 1) and one unsent row; rule 2 has one unsent row.
    engine.DoSql(
        QStringLiteral("INSERT INTO Sms_SendPlan (RuleId, PlanTime, State) VALUES "
                       "(1, '2024-04-30 17:00:00', 1), (1, '2030-01-01 00:00:00', 0), (2, "
                       "'2030-01-01 00:00:00', 0)"));
    const QDateTime now = At("2024-05-01 18:00:00");

    // 05-01 17:00 has passed at 18:00, so rule 1's new rows start the next day; its unsent 2030
    // row is gone, since the count is exactly the horizon.
    EXPECT_TRUE(RebuildSendPlans(engine.Sms().Handle(), 1, now));
    const QStringList rule1 = Plans(1, 0);
    ASSERT_EQ(rule1.size(), PlanHorizonDays);
    EXPECT_EQ(rule1.first(), QStringLiteral("2024-05-02 17:00:00"));
    EXPECT_EQ(Plans(1, 1), QStringList{QStringLiteral("2024-04-30 17:00:00")});
    EXPECT_EQ(Plans(2, 0), QStringList{QStringLiteral("2030-01-01 00:00:00")});  // untouched

    // Id 0 rebuilds every rule: rule 2 gets a full plan, the disabled rule 3 gets none.
    EXPECT_TRUE(RebuildSendPlans(engine.Sms().Handle(), 0, now));
    EXPECT_EQ(Plans(2, 0).size(), PlanHorizonDays);
    EXPECT_TRUE(Plans(3, 0).isEmpty());  // disabled

    // An id with no rule returns false.
    EXPECT_FALSE(RebuildSendPlans(engine.Sms().Handle(), 99, now));
}

}  // namespace
}  // namespace yb
