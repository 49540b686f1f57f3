#pragma once

// The schedule family: the relay methods on an operator's calendar rules, the rules' timing (their
// occurrences), the reminder pass that sends what is due, and its test controls. RelayFamilies
// registers the methods and controls; main runs the reminder pass on the server's timer.

#include "platform/win/DateTime.h"

#include <QString>

#include <vector>

namespace yb {

struct TRelayHandlers;
class TServerContext;
class TTestControls;

// The signed-in operator's schedule rules: YBGetCalendarRules, YBAddCalendarRule,
// YBModifyCalendarRule, YBDeleteCalendarRule.
// Adding or changing a rule sets its send mark to the server's clock: nothing before it is
// sent.
void RegisterCalendarMethods(TRelayHandlers& handlers, TServerContext& context);

// The values of a rule that its occurrences depend on.
struct TCalendarTiming {
    bool IsMulti = false;
    TDateTime SDateTime;
    int MTimeMode = 0;
    TDateTime MBeginDate;
    TDateTime MEndDate;
    TDateTime MTime;
    QString MWeeks;
    int MInterval = 0;
};

// The moments of a rule after `after` and not after `upTo`, oldest first: a one-time rule
// its moment; a recurring one each of its days at the time of day of MTime. Linear in the
// days between the two moments.
std::vector<TDateTime> CalendarOccurrences(const TCalendarTiming& rule, TDateTime after,
                                           TDateTime upTo);

// Sends every occurrence that came due since each rule's mark, up to the server's clock, as
// outbox messages of kind "calendar" charged like a send (a refused one is logged and
// skipped), and moves the marks on. Answers the messages sent.
int RunCalendarReminders(TServerContext& context);

// Test controls (arguments -> answer):
//   calendar-rule {operatorId, Mobiles, Content, IsSmsSend, IsMulti, sDateTime, mTimeMode,
//                  mBeginDate, mEndDate, mTime, mWeeks, mInterval} -> {"id": n}
//                  stores a rule without the checks of the relay methods, as another
//                  client may have stored it (times "yyyy-mm-dd hh:nn:ss")
//   run-reminders {} -> {"sent": n}   RunCalendarReminders now
void RegisterCalendarTestControls(TTestControls& controls, TServerContext& context);

}  // namespace yb
