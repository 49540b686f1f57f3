/*
 * Checks how reminder rules become calendar entries and list texts, without a server. TSchedule
 * loads rows built by RulesPacket into a data source and asks TNotifyRulesForSchedule for the
 * entries between two dates. The table-driven test compares only the entry dates, while later
 * tests also check ids, captions and times. The list tests feed the same packets to
 * TNotifyRulesForQuery for the timing text and the grid rows, and the weeks mask is checked on
 * TNotifyRules directly.
 */
#include "tests/client/business/notices/ReminderTestSupport.h"

#include "client/business/notices/fuNotifies.h"
#include "client/business/notices/fuSchedule.h"
#include "platform/ui/Grids.h"
#include "platform/win/SysUtils.h"

#include <gtest/gtest.h>

namespace yb {
namespace {

using namespace test;

// Parses a Latin-1 date or date-time text with StrToDateTime, so cases can be written as plain
// literals.
TDateTime D(const char* text) {
    return StrToDateTime(QString::fromLatin1(text));
}

// Source is declared before Rules, so Rules, which points at Source, is destroyed first.
struct TSchedule {
    TRulesDataSource Source;
    TNotifyRulesForSchedule Rules;
    explicit TSchedule(const std::vector<TRuleRow>& rows) {
        // The data source is attached before the packet is loaded into it.
        Rules.SetDataSource(&Source);
        Source.LoadData(RulesPacket(rows));
    }
    CalendarInfoArray Build(const char* first, const char* last) {
        CalendarInfoArray entries;
        Rules.BuildCalendarData(D(first), D(last), entries);
        return entries;
    }
    // Reduces the entries to date texts, in the order BuildCalendarData returns them.
    QStringList Days(const char* first, const char* last) {
        QStringList days;
        for (const TCalendarInfo& entry : Build(first, last))
            days << DateToStr(entry.Date);
        return days;
    }
};

QStringList Dates(std::initializer_list<const char*> texts) {
    QStringList days;
    for (const char* text : texts)
        days << QString::fromLatin1(text);
    return days;
}

QStringList EveryDay(const char* from, int count) {
    QStringList days;
    for (int i = 0; i < count; ++i)
        days << DateToStr(TDateTime(D(from).Value + i));
    return days;
}

struct TExpansionCase {
    const char* Name;
    TRuleRow Rule;
    const char* First;
    const char* Last;
    QStringList Expected;
};

TEST(ReminderExpansionTest, OccurrencesOfRecurringRemindersWithinTheRange) {
    // Builds a rule that runs through all of 2024 with the given mode and interval; the weeks text
    // defaults to seven zeros.
    const auto y2024 = [](int mode, int interval, QString weeks = u"0000000"_qs) {
        return Recurring(mode, interval, D("2024-01-01"), D("2024-12-31"), std::move(weeks));
    };
    // Mode 2 repeats on a day of the month and skips months without that day. Day 31 gives 7 dates
    // in 2024, day 30 gives none in February, and day 29 hits 29 February only in the leap year.
    // Mode 0 steps the interval in days from the begin date, so the 2020 rule's phase puts
    // 2024-04-30 first, and interval 0 gives every day. Mode 1 reads the weeks text, whose first
    // character is Sunday and last is Saturday, and ignores the interval.
    const std::vector<TExpansionCase> cases = {
        // Month ends and leap years.
        {"day 31 over 2024", y2024(2, 31), "2024-01-01", "2024-12-31",
         Dates({"2024-01-31", "2024-03-31", "2024-05-31", "2024-07-31", "2024-08-31", "2024-10-31",
                "2024-12-31"})},
        {"day 30 Feb 2024", y2024(2, 30), "2024-01-28", "2024-03-02", Dates({"2024-01-30"})},
        {"day 29 Feb 2024", y2024(2, 29), "2024-01-28", "2024-03-02",
         Dates({"2024-01-29", "2024-02-29"})},
        {"day 1 Feb 2024", y2024(2, 1), "2024-01-28", "2024-03-02",
         Dates({"2024-02-01", "2024-03-01"})},
        {"day 29 Feb 2023", Recurring(2, 29, D("2023-01-01"), D("2023-12-31")), "2023-01-29",
         "2023-03-04", Dates({"2023-01-29"})},
        {"day 31 Jan-Apr", Recurring(2, 31, D("2024-01-31"), D("2024-04-30")), "2024-01-01",
         "2024-12-31", Dates({"2024-01-31", "2024-03-31"})},
        // Days and weeks.
        {"7 days 2024", Recurring(0, 7, D("2024-02-15"), D("2024-12-31")), "2024-01-28",
         "2024-03-02", Dates({"2024-02-15", "2024-02-22", "2024-02-29"})},
        {"7 days 2023", Recurring(0, 7, D("2023-02-15"), D("2023-12-31")), "2023-01-29",
         "2023-03-04", Dates({"2023-02-15", "2023-02-22", "2023-03-01"})},
        {"3 days from 2020", Recurring(0, 3, D("2020-01-01"), D("2030-12-31")), "2024-04-28",
         "2024-06-01",
         Dates({"2024-04-30", "2024-05-03", "2024-05-06", "2024-05-09", "2024-05-12", "2024-05-15",
                "2024-05-18", "2024-05-21", "2024-05-24", "2024-05-27", "2024-05-30"})},
        {"interval 0", Recurring(0, 0, D("2024-05-01"), D("2024-05-31")), "2024-04-28",
         "2024-06-01", EveryDay("2024-05-01", 31)},
        {"weekends", Recurring(1, 1, D("2024-05-01"), D("2024-05-20"), u"1000001"_qs), "2024-04-28",
         "2024-06-01",
         Dates(
             {"2024-05-04", "2024-05-05", "2024-05-11", "2024-05-12", "2024-05-18", "2024-05-19"})},
        {"mondays, interval unused",
         Recurring(1, 2, D("2024-05-01"), D("2024-05-31"), u"0100000"_qs), "2024-04-28",
         "2024-06-01", Dates({"2024-05-06", "2024-05-13", "2024-05-20", "2024-05-27"})},
        // Bounds.
        {"ends before",
         Recurring(0, 1, D("2024-01-01"), D("2024-04-27")),
         "2024-04-28",
         "2024-06-01",
         {}},
        {"begins after",
         Recurring(0, 1, D("2024-06-02"), D("2024-12-31")),
         "2024-04-28",
         "2024-06-01",
         {}},
        {"begins late on the day", Recurring(0, 1, D("2024-05-31 23:00"), D("2024-12-31")),
         "2024-05-31", "2024-05-31", Dates({"2024-05-31"})},
        {"day 0",
         Recurring(2, 0, D("1900-01-01"), D("9999-12-31")),
         "1900-01-01",
         "9999-12-31",
         {}},
        {"day 32",
         Recurring(2, 32, D("1900-01-01"), D("9999-12-31")),
         "1900-01-01",
         "9999-12-31",
         {}},
        {"day -5",
         Recurring(2, -5, D("1900-01-01"), D("9999-12-31")),
         "1900-01-01",
         "9999-12-31",
         {}},
        {"one-time after the range",
         [] {
             // A row left at its defaults has IsMulti false, the one-time kind, so only its
             // sDateTime counts, and here that lies after the range.
             TRuleRow row;
             row.SDateTime = D("2024-06-10 09:00");
             return row;
         }(),
         "2024-04-28",
         "2024-06-01",
         {}},
    };
    for (const TExpansionCase& c : cases) {
        // Each case gets its own schedule, so rows from different cases never mix.
        TSchedule schedule({c.Rule});
        EXPECT_EQ(schedule.Days(c.First, c.Last), c.Expected) << c.Name;
    }
}

TEST(ReminderExpansionTest, MonthlyWalkReachesTheLastYear) {
    // With day 31 over the whole date range, the month walk must reach December 9999 and still
    // find its 31st.
    TSchedule schedule({Recurring(2, 31, D("1900-01-01"), D("9999-12-31"))});
    EXPECT_EQ(schedule.Days("9999-11-01", "9999-12-31"), Dates({"9999-12-31"}));
}

TEST(ReminderExpansionTest, UnknownModeIsAnInternalError) {
    // Mode 3 is none of the three known modes, so building the entries throws an Exception
    // carrying the internal error message.
    TSchedule schedule({Recurring(3, 1, D("2024-05-01"), D("2024-05-31"))});
    try {
        schedule.Build("2024-04-28", "2024-06-01");
        FAIL() << "no error";
    } catch (const Exception& error) {
        EXPECT_EQ(error.Message(), u"内部错误：无法确定的提示类型"_qs);
    }
}

TEST(ReminderExpansionTest, EntriesOfADaySortedByTimeOfDayWithCaptions) {
    TRuleRow once;
    once.Id = 7;
    once.Content = u"复诊"_qs;
    once.SDateTime = D("2024-05-04 14:00:00");
    // Saturday 2024-05-04 is hit by all three rules: the one-time at 14:00, the weekly with only
    // the Saturday character set, and the monthly on day 4.
    TRuleRow weekly = Recurring(1, 1, D("2024-05-01"), D("2024-05-31"), u"0000001"_qs);
    weekly.Id = 8;
    weekly.Content = u"周会"_qs;
    // Only the time of day of mTime counts; its date has nothing to do with the range.
    weekly.Time = D("2030-01-01 08:00:00");
    TRuleRow monthly = Recurring(2, 4, D("2024-01-01"), D("2024-12-31"));
    monthly.Id = 9;
    monthly.Content = u"交房租"_qs;
    monthly.Time = D("2019-06-01 09:30:00");
    TSchedule schedule({once, weekly, monthly});
    const CalendarInfoArray entries = schedule.Build("2024-05-04", "2024-05-04");
    ASSERT_EQ(entries.size(), 3u);
    // Entries are ordered by time of day, not by kind or id. Recurring entries carry the bare
    // date, which DateTimeToStr prints without a time, while the one-time entry keeps its full
    // moment; each caption is hh:nn:ss, a colon and the content.
    const std::vector<std::tuple<int, QString, QString>> expected = {
        {8, u"2024-05-04"_qs, u"08:00:00:周会"_qs},
        {9, u"2024-05-04"_qs, u"09:30:00:交房租"_qs},
        {7, u"2024-05-04 14:00:00"_qs, u"14:00:00:复诊"_qs}};
    for (std::size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(
            std::make_tuple(entries[i].Id, DateTimeToStr(entries[i].Date), entries[i].Caption),
            expected[i]);
    }
    EXPECT_EQ(entries[0].Time, weekly.Time) << "a recurring entry's time is its mTime";
}

// ---- The list's texts ----

TEST(ReminderListTextTest, TimingTexts) {
    TRuleRow once;
    once.SDateTime = D("2024-05-17 09:30:00");
    TRuleRow midnight;
    midnight.SDateTime = D("2024-05-17");
    // Recurring sets mTime to 08:00, which the days text shows.
    TRuleRow days = Recurring(0, 3, D("2024-05-01"), D("2024-05-31"));
    // The weeks text 0100010 marks Monday and Friday.
    TRuleRow weekly = Recurring(1, 1, D("2024-05-01"), D("2024-05-31"), u"0100010"_qs);
    weekly.Time = D("2024-05-01 08:30:00");
    TRuleRow monthly = Recurring(2, 15, D("2024-01-01"), D("2024-12-31"));
    monthly.Time = D("2024-01-01 09:00:00");
    // A midnight sDateTime is printed as the date alone.
    const std::vector<std::pair<TRuleRow, QString>> cases = {
        {once, u"2024-05-17 09:30:00"_qs},
        {midnight, u"2024-05-17"_qs},
        {days, u"2024-05-01到2024-05-31 每3天 08:00:00"_qs},
        {weekly, u"2024-05-01到2024-05-31 每1周 星期一,星期五 08:30:00"_qs},
        {monthly, u"2024-01-01到2024-12-31 每月15日 09:00:00"_qs},
    };
    for (const auto& [row, text] : cases) {
        TRulesDataSource source;
        TNotifyRulesForQuery rules;
        rules.SetDataSource(&source);
        source.LoadData(RulesPacket({row}));
        // DescribeReminder describes the current record, so the source is moved to its first row.
        source.First();
        EXPECT_EQ(rules.DescribeReminder(), text);
    }
}

TEST(ReminderListTextTest, WeeksMaskBothWays) {
    TNotifyRules rule;
    // 0b1000001 has the first and seventh bits set and becomes the text 1000001.
    rule.SetWeeksMask(0b1000001);
    EXPECT_EQ(rule.mWeeks(), u"1000001"_qs);
    rule.SetmWeeks(u"0100000"_qs);
    // The second character maps to bit 1, value 2, so the character index equals the bit index.
    EXPECT_EQ(rule.WeeksMask(), 2);
    QString long40(40, u'0');
    long40[32] = u'1';
    rule.SetmWeeks(long40);
    EXPECT_EQ(rule.WeeksMask(), 0) << "character 33 lies past the integer";
}

TEST(ReminderListTextTest, GridRowsCarryNumberContentTimingAndId) {
    TRulesDataSource source;
    TNotifyRulesForQuery rules;
    rules.SetDataSource(&source);
    std::vector<TRuleRow> rows;
    for (int i = 1; i <= 3; ++i) {
        TRuleRow row;
        row.Id = 10 + i;
        row.Content = QStringLiteral("提醒%1").arg(i);
        row.SDateTime = D("2024-05-17 09:30:00");
        rows.push_back(row);
    }
    source.LoadData(RulesPacket(rows));
    TStringGridModel grid;
    rules.FillReminderGrid(grid);
    // Row 0 holds the headers, so three reminders fill rows 1 to 3 and RowCount is 4; the id sits
    // in kIdColumn beside the three shown columns.
    ASSERT_EQ(grid.RowCount(), 4);
    EXPECT_EQ(grid.ColCount(), 3);
    EXPECT_EQ((QStringList{grid.Cells(0, 0), grid.Cells(1, 0), grid.Cells(2, 0)}),
              (QStringList{u"序号"_qs, u"内容"_qs, u"提醒时间"_qs}));
    for (int i = 1; i <= 3; ++i) {
        EXPECT_EQ((QStringList{grid.Cells(0, i), grid.Cells(1, i), grid.Cells(2, i),
                               grid.Cells(TNotifyRulesForQuery::kIdColumn, i)}),
                  (QStringList{QString::number(i), QStringLiteral("提醒%1").arg(i),
                               u"2024-05-17 09:30:00"_qs, QString::number(10 + i)}));
    }
    source.LoadData(RulesPacket({}));
    rules.FillReminderGrid(grid);
    // With no reminders the grid keeps one blank body row, and every cell of it, the id included,
    // is cleared of the earlier fill.
    ASSERT_EQ(grid.RowCount(), 2);
    for (int col = 0; col <= TNotifyRulesForQuery::kIdColumn; ++col)
        EXPECT_EQ(grid.Cells(col, 1), QString()) << col;
}

}  // namespace
}  // namespace yb
