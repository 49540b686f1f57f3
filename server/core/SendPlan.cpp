/*
 * Plans the send times of a report rule and rewrites the rule's unsent rows of Sms_SendPlan.
 * PlanSendTimes steps through the days that the rule and the window share, asks IsSendDay about
 * each one, and keeps the send times that fall inside the window. RebuildSendPlans feeds it the
 * next PlanHorizonDays days and inserts only the times after the rule's last sent or missed row,
 * all under one transaction.
 */
#include "server/core/SendPlan.h"

#include "platform/win/Variants.h"
#include "server/sql/SqliteConnection.h"

namespace yb {

namespace {

// Mode 0 counts days from the anchor: with Interval 3, the anchor, anchor+3 and anchor+6 are send
// days. The loop in PlanSendTimes never tests a day before the anchor, so the remainder is never
// negative.
bool IsSendDay(const TSendRuleTiming& rule, const QDate& day, const QDate& anchor) {
    switch (rule.TimeMode) {
        case 0:
            return anchor.daysTo(day) % rule.Interval == 0;
        // Mode 1 first needs the day's character in Weeks to be 1. It then counts whole weeks
        // between the Sunday that starts the anchor's week and the Sunday that starts this day's
        // week. With Interval 2, the anchor's week and every second week after it qualify. A Weeks
        // text shorter than seven characters picks no day.
        case 1: {
            const int weekday = day.dayOfWeek() % 7;  // Sunday 0
            if (rule.Weeks.size() < 7 || rule.Weeks[weekday] != u'1') return false;
            const QDate anchorSunday = anchor.addDays(-(anchor.dayOfWeek() % 7));
            const QDate daySunday = day.addDays(-weekday);
            return (anchorSunday.daysTo(daySunday) / 7) % rule.Interval == 0;
        }
        // Mode 2 takes Interval as the day of the month, clamped to the month's length: 31 picks
        // the 30th of a 30-day month, and 15 picks the 15th.
        case 2:
            return day.day() == std::min(rule.Interval, day.daysInMonth());
        default:
            return false;
    }
}

}  // namespace

QList<QDateTime> PlanSendTimes(const TSendRuleTiming& rule, const QDateTime& fromTime,
                               const QDateTime& untilTime) {
    // Wall-clock times on both sides: the server's clock is one, tagged UTC, and a send time
    // made in the local zone would be compared by its instant, off by the zone's offset and
    // missing on a day that skips the hour.
    const auto wallClock = [](const QDate& day, const QTime& time) {
        return QDateTime(day, time, Qt::UTC);
    };
    const QDateTime from = wallClock(fromTime.date(), fromTime.time());
    const QDateTime until = wallClock(untilTime.date(), untilTime.time());
    QList<QDateTime> times;
    if (rule.TimeMode < 0 || rule.TimeMode > 2 || rule.Interval < 1) return times;
    QTime sendTime = QTime::fromString(rule.SendTime, u"hh:mm:ss");
    if (!sendTime.isValid()) sendTime = QTime(0, 0);
    const QDate begin = QDate::fromString(rule.BeginDate.left(10), u"yyyy-MM-dd");
    const QDate end = QDate::fromString(rule.EndDate.left(10), u"yyyy-MM-dd");
    const QDate anchor = begin.isValid() ? begin : from.date();
    QDate day = std::max(from.date(), anchor);
    QDate last = until.date();
    if (end.isValid()) last = std::min(last, end);
    for (; day <= last; day = day.addDays(1)) {
        if (!IsSendDay(rule, day, anchor)) continue;
        const QDateTime at = wallClock(day, sendTime);
        // The first and last days can hold a send time outside the window: a window starting at
        // 10:00 drops a 09:00 send on its first day.
        if (at >= from && at <= until) times.append(at);
    }
    return times;
}

bool RebuildSendPlans(sqlite3* smsDb, int ruleId, const QDateTime& now) {
    SqliteTransaction transaction(smsDb);
    // The same filter and key serve both the delete and the select; rule 0 leaves both without a
    // condition.
    const QString where = ruleId == 0 ? QString() : QStringLiteral(" AND RuleId = ?");
    const QVariantList key = ruleId == 0 ? QVariantList() : QVariantList{ruleId};
    ExecuteSqlite(smsDb, QStringLiteral("DELETE FROM Sms_SendPlan WHERE State = 0") + where, key);
    const SqlResultSet rules = QuerySqlite(
        smsDb,
        QStringLiteral("SELECT RuleId, Enabled, TimeMode, Interval, Weeks, SendTime, BeginDate, "
                       "EndDate FROM sms_SetSendRule WHERE 1 = 1") +
            where,
        key);
    const QDateTime until = now.addDays(PlanHorizonDays);
    for (const QVariantList& row : rules.Rows) {
        if (VarToInt(row[1]) == 0) continue;
        const TSendRuleTiming timing{VarToInt(row[2]), VarToInt(row[3]), VarToStr(row[4]),
                                     VarToStr(row[5]), VarToStr(row[6]), VarToStr(row[7])};
        // A time already sent or missed is not planned again.
        const QString done = VarToStr(
            QuerySqlite(smsDb,
                        QStringLiteral("SELECT MAX(PlanTime) FROM Sms_SendPlan WHERE State <> 0 "
                                       "AND RuleId = ?"),
                        {row[0]})
                .Rows.value(0)
                .value(0));
        for (const QDateTime& at : PlanSendTimes(timing, now, until)) {
            // PlanTime text in this fixed-width format sorts the way time does, so the text
            // comparison skips every time up to and including the last sent or missed one.
            if (!done.isEmpty() && at.toString(u"yyyy-MM-dd HH:mm:ss") <= done) continue;
            ExecuteSqlite(smsDb,
                          QStringLiteral("INSERT INTO Sms_SendPlan (RuleId, PlanTime, State) "
                                         "VALUES (?, ?, 0)"),
                          {row[0], at.toString(u"yyyy-MM-dd HH:mm:ss")});
        }
    }
    transaction.Commit();
    return ruleId == 0 || !rules.Rows.isEmpty();
}

}  // namespace yb
