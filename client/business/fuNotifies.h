#pragma once

// The reminder list: the reminders of a date range in a string grid, one row each with its
// number, its text and its timing; the row's reminder id rides in the column after the
// three shown ones.

#include "client/business/ybNotifiesUtils.h"

namespace yb {

class TStringGridModel;

class TNotifyRulesForQuery : public TNotifyRules {
public:
    using TNotifyRules::TNotifyRules;

    // Column of the grid that carries a row's reminder id (not shown).
    static constexpr int kIdColumn = 3;

    // Titles, then one row per reminder; one blank row when there is none.
    void FillReminderGrid(TStringGridModel& grid);
    // The timing of the current reminder as the list shows it.
    QString DescribeReminder() const;
    // The names of the days set in mWeeks, joined with ",".
    QString WeekdayNames() const;
};

}  // namespace yb
