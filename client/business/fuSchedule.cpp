/*
 * Expands the source's reminders into calendar entries for a date range, all compared as whole-day
 * numbers. A one-time reminder adds one entry when its day falls inside the range. A recurring
 * reminder is expanded over the overlap of its own span and the range, stepping by day interval,
 * weekday mask or day of month. The results are stable-sorted by day and time of day, then moved
 * into the output array.
 */
#include "client/business/fuSchedule.h"

#include "platform/win/SysUtils.h"

#include <algorithm>
#include <cstdint>

namespace yb {

namespace {

using TDay = std::int64_t;

// The whole-day part of a date-time.
TDay DayNumber(TDateTime value) {
    return SplitDateTime(value).Days;
}

// Midnight of the given day number.
TDateTime DayValue(TDay day) {
    return JoinDateTime(day, 0);
}

// 0 Sunday ... 6 Saturday; day 0 (1899-12-30) was a Saturday.
int WeekdayBit(TDay day) {
    // The + 7 keeps a negative remainder positive, and the + 6 maps day 0 to 6 (Saturday). Day 1
    // gives (1 + 13) % 7 = 0, Sunday; day -1 gives 12 % 7 = 5, Friday.
    return static_cast<int>(((day % 7) + 7 + 6) % 7);
}

// Day and MSecOfDay are only the sort key; Info is what gets moved into the output.
struct TSortedEntry {
    TDay Day;
    int MSecOfDay;
    TCalendarInfo Info;
};

}  // namespace

void TNotifyRulesForSchedule::BuildCalendarData(TDateTime rangeFirst, TDateTime rangeLast,
                                                CalendarInfoArray& entries) {
    // Both ends are reduced to whole days, so any time part of the range bounds is ignored.
    const TDay first = DayNumber(rangeFirst);
    const TDay last = DayNumber(rangeLast);
    std::vector<TSortedEntry> found;
    TOMPDataSource* source = Source();
    if (source != nullptr && source->Active()) {
        source->First();
        while (!source->Eof()) {
            const int id = Id();
            if (!IsMulti()) {
                // The server filters by the range as well; one entry outside it would hold
                // the calendar's later entries back.
                const TDateTime moment = sDateTime();
                const TDay day = DayNumber(moment);
                if (day >= first && day <= last) {
                    const QString caption = TimeToStr(moment) + u':' + Content();
                    found.push_back(
                        {day, SplitDateTime(moment).MSecOfDay, {id, moment, moment, caption}});
                }
                source->Next();
                continue;
            }
            // A recurring reminder whose span does not touch the range is skipped before its mode
            // is checked.
            const TDay begin = DayNumber(mBeginDate());
            const TDay end = DayNumber(mEndDate());
            const int mode = mTimeMode();
            if (begin > last || end < first) {
                source->Next();
                continue;
            }
            // The mode is checked as a numeric range from ntmEveryDays to ntmMonthly; anything
            // else throws and ends the whole build.
            if (mode < ntmEveryDays || mode > ntmMonthly)
                throw Exception(QStringLiteral("内部错误：无法确定的提示类型"));
            const TDateTime time = mTime();
            const int msec = SplitDateTime(time).MSecOfDay;
            const QString caption = TimeToStr(time) + u':' + Content();
            // Each entry gets midnight of its own day as its date, with the reminder's time kept
            // beside it.
            const auto add = [&](TDay day) {
                found.push_back({day, msec, {id, DayValue(day), time, caption}});
            };
            // from..to is the overlap of the reminder's span and the range.
            const TDay from = std::max(begin, first);
            const TDay to = std::min(last, end);
            if (mode == ntmEveryDays) {
                // An interval below 1 is taken as 1.
                const TDay step = std::max(1, mInterval());
                // The steps are counted from begin, not from the range. With begin 10, step 3 and
                // from 15: 10 + (5 + 2) / 3 * 3 = 16, then 19, 22 and so on.
                TDay day = begin + (from - begin + step - 1) / step * step;
                for (; day <= to; day += step)
                    add(day);
            } else if (mode == ntmWeekly) {
                // Each day in the overlap is tested against the mask bit of its weekday.
                const int mask = WeeksMask();
                for (TDay day = from; day <= to; ++day)
                    if ((mask & (1 << WeekdayBit(day))) != 0) add(day);
            } else {
                // mInterval is the day of the month; outside 1..31 the reminder yields no entries.
                const int monthDay = mInterval();
                if (monthDay >= 1 && monthDay <= 31) {
                    QDate month = ToQDate(DayValue(from));
                    month = QDate(month.year(), month.month(), 1);
                    // The walk starts at the first of from's month and stops after year 9999 or
                    // once a month begins past to.
                    while (month.year() <= 9999 && DayNumber(FromQDate(month)) <= to) {
                        // A month shorter than monthDay is skipped; day 31, for example, skips
                        // April.
                        if (month.daysInMonth() >= monthDay) {
                            const TDay day =
                                DayNumber(FromQDate(QDate(month.year(), month.month(), monthDay)));
                            // Later months can only be further past the reminder's end, so the
                            // walk stops.
                            if (day > end) break;
                            if (day >= from && day <= to) add(day);
                        }
                        month = month.addMonths(1);
                    }
                }
            }
            source->Next();
        }
    }
    // The stable sort keeps source order for entries on the same day and time.
    std::stable_sort(found.begin(), found.end(), [](const TSortedEntry& a, const TSortedEntry& b) {
        return a.Day != b.Day ? a.Day < b.Day : a.MSecOfDay < b.MSecOfDay;
    });
    // The output is cleared even when the source is missing or inactive, leaving it empty.
    entries.clear();
    entries.reserve(found.size());
    for (TSortedEntry& entry : found)
        entries.push_back(std::move(entry.Info));
}

}  // namespace yb
