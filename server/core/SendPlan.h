#pragma once

// The send times of a report rule and the rows of its unsent plan. The configuration family
// (ybCreateNewPlan) writes plans with it and the report sends keep them filled.

#include <QDateTime>
#include <QList>
#include <QString>

#include <sqlite3.h>

namespace yb {

// How far ahead the unsent plan of a rule reaches.
inline constexpr int PlanHorizonDays = 31;

// The timing columns of one row of sms_SetSendRule.
struct TSendRuleTiming {
    int TimeMode = 0;  // 0 every Interval days, 1 every Interval weeks on Weeks, 2 monthly
    int Interval = 1;
    QString Weeks;      // seven "0"/"1", Sunday first
    QString SendTime;   // "hh:nn:ss"; a text that doesn't read is midnight
    QString BeginDate;  // "yyyy-mm-dd" or empty
    QString EndDate;    // "yyyy-mm-dd" or empty
};

// The send times of a rule between `from` and `until` (both included), in order, as
// wall-clock times tagged UTC, whatever zone `from` and `until` carry. Days and
// weeks count from BeginDate (from the day of `from` without one); weeks start on Sunday;
// in mode 2 a day past the end of a month is the month's last day. A mode outside 0-2 or an
// interval below 1 has no send times.
QList<QDateTime> PlanSendTimes(const TSendRuleTiming& rule, const QDateTime& from,
                               const QDateTime& until);

// Replaces the unsent rows (State 0) of Sms_SendPlan of rule `ruleId`, or of every rule for
// 0, with the enabled rules' send times of the next PlanHorizonDays days from `now` that are
// later than the rule's last sent or missed row. Sent
// rows stay. False when a rule id other than 0 names no rule (its unsent rows are removed).
bool RebuildSendPlans(sqlite3* smsDb, int ruleId, const QDateTime& now);

}  // namespace yb
