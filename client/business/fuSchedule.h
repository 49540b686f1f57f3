#pragma once

// The schedule view: the reminders laid out in the calendar control, a recurring reminder
// as one entry per day it falls on.

#include "client/business/ybNotifiesUtils.h"
#include "client/shell/uWorkOfDay.h"

namespace yb {

class TNotifyRulesForSchedule : public TNotifyRules {
public:
    using TNotifyRules::TNotifyRules;

    // The entries of the source's reminders within the range (whole days), sorted by day and
    // time of day. The work per reminder is linear in the days of the range, wherever the
    // reminder begins.
    void BuildCalendarData(TDateTime rangeFirst, TDateTime rangeLast, CalendarInfoArray& entries);
};

}  // namespace yb
