// Laying 1,000 recurring reminders out over a year, and over one month view with every
// reminder beginning years earlier, against a plain day-by-day walk of the same rules over
// the same days. Prints both figures warm (best run) and cold (the first run in a fresh
// process), their ratios and the goal: at most 3 (cold: at most 4.5).

#include "client/business/notices/fuSchedule.h"

#include "bench/BenchTiming.h"
#include "platform/win/SysUtils.h"
#include "tests/client/business/notices/ReminderTestSupport.h"

#include <algorithm>
#include <cstdio>
#include <tuple>
#include <vector>

namespace {

using namespace yb;
using yb::test::TRuleRow;

// Builds 1,000 rules: the first 400 repeat every Interval days (1 to 10), the next 300 fall on
// chosen weekdays, and the last 300 fall on day Interval of each month (1 to 31).
std::vector<TRuleRow> MakeRules(bool earlyBegins) {
    std::vector<TRuleRow> rules;
    for (int i = 0; i < 1000; ++i) {
        TRuleRow r;
        r.Id = i + 1;
        r.IsMulti = true;
        r.Content = QStringLiteral("提醒%1").arg(i);
        // Spreads begins over about five years from 2020-01-01; for example, i = 50 gives 1850 %
        // 1826 = 24, so the begin is 2020-01-25.
        const QDate begin = QDate(2020, 1, 1).addDays((i * 37) % 1826);
        r.Begin = earlyBegins ? EncodeDate(2000, 1, 1) : FromQDate(begin);
        const QDate end = QDate(2024, 3, 1).addMonths(i % 34);
        // Each end is the last day of a month from March 2024 through December 2026; for example,
        // i = 10 ends on 2025-01-31.
        r.End = FromQDate(QDate(end.year(), end.month(), end.daysInMonth()));
        r.Time = EncodeDateTime(2019 + i % 5, 1 + i % 12, 1 + i % 28, i % 24, (i * 7) % 60, 0);
        if (i < 400) {
            r.Mode = 0;
            r.Interval = 1 + i % 10;
        } else if (i < 700) {
            r.Mode = 1;
            r.Interval = 1;
            // One to three weekday flags, at positions (i + 2k) % 7; for example, i = 401 sets
            // positions 2, 4 and 6.
            QString weeks(7, u'0');
            for (int k = 0; k <= i % 3; ++k)
                weeks[(i + 2 * k) % 7] = u'1';
            r.Weeks = weeks;
        } else {
            r.Mode = 2;
            r.Interval = 1 + i % 31;
        }
        rules.push_back(r);
    }
    return rules;
}

struct TPlainEntry {
    int Id;
    QDate Date;
    TDateTime Time;
    QString Caption;
};

// Walks each rule day by day over its own range clipped to [first, last]. If the two don't meet,
// the rule gives no entries.
std::vector<TPlainEntry> Baseline(const std::vector<TRuleRow>& rules, QDate first, QDate last) {
    std::vector<TPlainEntry> entries;
    for (const TRuleRow& r : rules) {
        const QDate begin = ToQDate(r.Begin);
        const QDate end = ToQDate(r.End);
        const QString caption = TimeToStr(r.Time) + u':' + r.Content;
        int mask = 0;
        for (int k = 0; k < 7; ++k)
            if (r.Weeks[k] == u'1') mask |= 1 << k;
        for (QDate d = std::max(begin, first); d <= std::min(end, last); d = d.addDays(1)) {
            bool hit = false;
            if (r.Mode == 0)
                hit = begin.daysTo(d) % std::max(1, r.Interval) == 0;
            else if (r.Mode == 1)
                hit = (mask & (1 << (d.dayOfWeek() % 7))) != 0;
            else
                hit = d.day() == r.Interval;
            if (hit) entries.push_back({r.Id, d, r.Time, caption});
        }
    }
    // Orders the entries by date, then by time of day.
    std::sort(entries.begin(), entries.end(), [](const TPlainEntry& a, const TPlainEntry& b) {
        return a.Date != b.Date ? a.Date < b.Date : TimeOf(a.Time).Value < TimeOf(b.Time).Value;
    });
    return entries;
}

void Compare(const char* name, const char* key, bool earlyBegins, QDate first, QDate last) {
    const std::vector<TRuleRow> rules = MakeRules(earlyBegins);
    TRulesDataSource source;
    TNotifyRulesForSchedule schedule;
    schedule.SetDataSource(&source);
    source.LoadData(yb::test::RulesPacket(rules));

    CalendarInfoArray ours;
    std::vector<TPlainEntry> plain;
    const QByteArray oursName = QByteArray("ours-") + key;
    const QByteArray plainName = QByteArray("plain-") + key;
    const bench::TColdWarm oursMs = bench::ColdAndWarm(
        oursName.constData(),
        [&] { schedule.BuildCalendarData(FromQDate(first), FromQDate(last), ours); }, 5);
    const bench::TColdWarm plainMs = bench::ColdAndWarm(
        plainName.constData(), [&] { plain = Baseline(rules, first, last); }, 5);
    // A cold run only times. The comparison and printing happen in the warm process.
    if (bench::IsColdRun()) return;

    // Compares only (Julian day, Id) pairs as sorted lists, so times, captions and output order
    // don't affect the verdict.
    std::vector<std::pair<qint64, int>> a;
    std::vector<std::pair<qint64, int>> b;
    for (const TCalendarInfo& e : ours)
        a.emplace_back(ToQDate(e.Date).toJulianDay(), e.Id);
    for (const TPlainEntry& e : plain)
        b.emplace_back(e.Date.toJulianDay(), e.Id);
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    std::printf("%s: %zu entries (%s), BuildCalendarData vs plain walk:\n", name, ours.size(),
                a == b ? "same as the walk" : "DIFFERENT FROM THE WALK");
    bench::PrintColdWarmGoal("  BuildCalendarData / plain walk", oursMs, plainMs, 3.0);
}

}  // namespace

int main(int argc, char** argv) {
    bench::StartBenchmark(argc, argv);
    Compare("year 2024", "year", false, QDate(2024, 1, 1), QDate(2024, 12, 31));
    // A six-week view: 6 May days, 30 June days and 6 July days, 42 in all.
    Compare("June 2024 view, begins 2000-01-01", "june", true, QDate(2024, 5, 26),
            QDate(2024, 7, 6));
    return 0;
}
