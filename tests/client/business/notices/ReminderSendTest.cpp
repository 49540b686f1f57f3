/*
 * Runs stored reminders through the test account server's sending job and compares what went out
 * with what the client's schedule shows. The fixture sets the server clock, stores rules through
 * AddCalendarRule or ModifyCalendarRule, triggers a run and reads calendar messages back from the
 * outbox as sorted send-time and content texts. The tests rely on a send mark: a run sends the due
 * moments after the mark up to the clock. Adding or changing a rule moves the mark to the save
 * time, and a moment already sent does not go again, even after the clock is set back.
 */
#include "tests/client/business/BusinessTestSupport.h"
#include "tests/client/business/notices/ReminderTestSupport.h"

#include "client/business/notices/fuSchedule.h"
#include "platform/win/SysUtils.h"

#include <map>
#include <tuple>

namespace yb {
namespace {

using namespace test;

TDateTime D(const char* text) {
    return StrToDateTime(QString::fromLatin1(text));
}

class ReminderSendTest : public AccountServerTest {
protected:
    ReminderSendTest() { SignInAdmin(); }

    // Sets the server's clock; every later save and run uses it.
    void Clock(const char* time) {
        server_.Control(u"clock"_qs, {{u"time"_qs, QString::fromLatin1(time)}});
    }
    // Stores the row as a new rule, fails the test with the server's error text if that is
    // refused, and returns the new id.
    int Store(const TRuleRow& row) {
        int id = 0;
        QString error;
        EXPECT_TRUE(AddCalendarRule(row.Mobiles, row.Content, row.IsSmsSend, row.IsMulti,
                                    row.SDateTime, row.Mode, row.Begin, row.End, row.Time,
                                    row.Weeks, row.Interval, id, error))
            << error.toStdString();
        return id;
    }
    // Asks the server to run the reminder job now and returns how many messages it sent.
    int Run() { return server_.Control(u"run-reminders"_qs)[u"sent"_qs].toInt(); }
    QStringList CalendarOutbox() {
        QStringList sent;
        for (const QJsonValue& message : Outbox()) {
            // Only calendar messages count; other kinds in the outbox are skipped.
            if (message[u"kind"_qs].toString() != u"calendar"_qs) continue;
            sent << message[u"sendTime"_qs].toString() + u' ' + message[u"content"_qs].toString();
        }
        // Sorting makes the list comparable with the schedule's entries, whatever order the server
        // sent them in.
        sent.sort();
        return sent;
    }
};

TEST_F(ReminderSendTest, DueRemindersAreSentOnceAsTheScheduleShowsThem) {
    // The rules are added just before the range, so no date in it lies before their add mark.
    Clock("2024-04-27 23:59:59");
    std::vector<TRuleRow> rows = {
        Recurring(2, 31, D("2024-01-01"), D("2024-12-31")),
        Recurring(2, 29, D("2024-01-01"), D("2024-12-31")),
        Recurring(2, 1, D("2024-01-01"), D("2024-12-31")),
        Recurring(2, 31, D("2024-01-31"), D("2024-04-30")),
        Recurring(0, 7, D("2024-02-15"), D("2024-12-31")),
        Recurring(0, 3, D("2020-01-01"), D("2030-12-31")),
        Recurring(0, 0, D("2024-05-01"), D("2024-05-31")),
        Recurring(1, 1, D("2024-05-01"), D("2024-05-20"), u"1000001"_qs),
        Recurring(1, 2, D("2024-05-01"), D("2024-05-31"), u"0100000"_qs),
        Recurring(0, 1, D("2024-06-02"), D("2024-12-31")),
    };
    TRuleRow once;
    once.SDateTime = D("2024-05-04 14:00:00");
    rows.push_back(once);
    TRuleRow off = Recurring(0, 1, D("2024-05-01"), D("2024-05-31"));
    off.IsSmsSend = false;
    rows.push_back(off);
    std::map<int, bool> sends;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        rows[i].Content = QStringLiteral("提醒%1").arg(i);
        // Each row gets its own time of day, eight plus its index in hours: row 0 at 08:00, row 11
        // at 19:00. TDateTime counts days, so the hours are divided by 24.
        rows[i].Time = TDateTime(D("2019-06-01").Value + (8.0 + static_cast<double>(i)) / 24.0);
        // Maps each stored id to whether it sends, so the non-sending row's entries can be told
        // apart later.
        sends[Store(rows[i])] = rows[i].IsSmsSend;
    }

    Clock("2024-06-01 23:59:59");
    // One run at the end of the range sends every moment due since the add.
    const int sent = Run();

    TRulesDataSource source;
    TNotifyRulesForSchedule schedule;
    schedule.SetDataSource(&source);
    // The schedule is built from the reminders the server returns for the same range.
    source.LoadReminders(D("2024-04-28"), D("2024-06-01"));
    CalendarInfoArray entries;
    schedule.BuildCalendarData(D("2024-04-28"), D("2024-06-01"), entries);
    QStringList shown;
    bool offShown = false;
    for (const TCalendarInfo& entry : entries) {
        // The rule with IsSmsSend false still appears in the schedule but must not be sent, so its
        // entries are left out of the comparison.
        if (!sends[entry.Id]) {
            offShown = true;
            continue;
        }
        // The caption is "hh:nn:ss:" and the content.
        shown << DateToStr(entry.Date) + u' ' + entry.Caption.left(8) + u' ' + entry.Caption.mid(9);
    }
    shown.sort();
    EXPECT_TRUE(offShown) << "the schedule shows the reminder that is not sent";
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_EQ(CalendarOutbox(), shown);
    EXPECT_EQ(sent, shown.size());
    // The mark now lies past every sent moment, so a second run sends nothing and the outbox does
    // not grow.
    EXPECT_EQ(Run(), 0) << "nothing twice";
    EXPECT_EQ(CalendarOutbox().size(), shown.size());
}

TEST_F(ReminderSendTest, ChangedReminderSendsNothingPast) {
    Clock("2024-05-01 00:00:00");
    TRuleRow daily = Recurring(0, 1, D("2024-04-01"), D("2024-05-31"));
    daily.Content = u"周会"_qs;
    const int id = Store(daily);
    Clock("2024-05-03 12:00:00");
    EXPECT_EQ(Run(), 3);  // 05-01 to 05-03 at 08:00; April lies before the add
    Clock("2024-05-10 12:00:00");
    QString error;
    ASSERT_TRUE(ModifyCalendarRule(id, daily.Mobiles, u"周例会"_qs, true, true, {}, 0, daily.Begin,
                                   daily.End, daily.Time, daily.Weeks, 1, error));
    // The change, saved at 05-10 12:00, moved the mark there, so the 08:00 moments from 05-04 to
    // 05-10 never go.
    EXPECT_EQ(Run(), 0) << "the change moved the mark";
    Clock("2024-05-11 09:00:00");
    // The next day's 08:00 is due and goes out with the new content.
    EXPECT_EQ(Run(), 1);
    EXPECT_EQ(CalendarOutbox().last(), u"2024-05-11 08:00:00 周例会"_qs);
}

// After the clock is set back, saving a reminder does not send again what went out already.
TEST_F(ReminderSendTest, ChangedAfterTheClockWentBackSendsNothingTwice) {
    Clock("2024-05-03 00:00:00");
    TRuleRow daily = Recurring(0, 1, D("2024-05-01"), D("2024-05-31"));
    const int id = Store(daily);
    Clock("2024-05-03 09:00:00");
    ASSERT_EQ(Run(), 1);
    // The clock goes back before 08:00 and the rule is saved again, yet the mark does not move
    // back over the 08:00 already sent.
    Clock("2024-05-03 07:30:00");
    QString error;
    ASSERT_TRUE(ModifyCalendarRule(id, daily.Mobiles, daily.Content, true, true, {}, 0, daily.Begin,
                                   daily.End, daily.Time, daily.Weeks, 1, error));
    Clock("2024-05-03 08:00:30");
    // The 05-03 08:00 moment went out at 09:00, so it is not sent twice.
    EXPECT_EQ(Run(), 0);
    Clock("2024-05-04 08:00:30");
    EXPECT_EQ(Run(), 1);
}

// The editor presets the moment it opens: a one-time reminder of earlier today goes once it is
// saved, however long typing the text took; one of an earlier day does not.
TEST_F(ReminderSendTest, AOneTimeReminderOfEarlierTodayIsSentOnceSaved) {
    // Each reminder is stored at 14:00:11, after its own moment.
    Clock("2024-05-04 14:00:11");
    for (const char* moment :
         {"2024-05-04 14:00:05", "2024-05-04 13:59:50", "2024-05-03 23:59:00"}) {
        TRuleRow once;
        once.SDateTime = D(moment);
        once.Content = QString::fromLatin1(moment);
        Store(once);
    }
    Clock("2024-05-04 14:01:00");
    // The two moments earlier the same day go; the one from the day before does not.
    EXPECT_EQ(Run(), 2);
    EXPECT_EQ(CalendarOutbox(), (QStringList{u"2024-05-04 13:59:50 2024-05-04 13:59:50"_qs,
                                             u"2024-05-04 14:00:05 2024-05-04 14:00:05"_qs}));
    EXPECT_EQ(Run(), 0) << "nothing twice";
}

// A receiver list with a bad number is refused at every moment: no moment goes to the numbers
// before the bad one.
TEST_F(ReminderSendTest, AListWithABadNumberSendsToNoneOfIt) {
    Clock("2024-05-01 00:00:00");
    // The rule is written straight into the server, with its second number too short.
    server_.Control(u"calendar-rule"_qs, {{u"operatorId"_qs, Demo()[u"adminId"_qs]},
                                          {u"Mobiles"_qs, u"13912345601,139"_qs},
                                          {u"Content"_qs, u"晨会"_qs},
                                          {u"IsMulti"_qs, true},
                                          {u"mTimeMode"_qs, 0},
                                          {u"mBeginDate"_qs, u"2024-05-01 00:00:00"_qs},
                                          {u"mEndDate"_qs, u"2024-05-31 00:00:00"_qs},
                                          {u"mTime"_qs, u"2024-05-01 08:30:00"_qs},
                                          {u"mInterval"_qs, 1}});
    Clock("2024-05-03 09:00:00");
    // The run refuses the whole list, so the valid first number gets nothing either.
    EXPECT_EQ(Run(), 0);
    EXPECT_TRUE(CalendarOutbox().isEmpty());
}

// A change moves the mark to the minute it is saved in, as an add does, but never back over a
// moment already sent.
TEST_F(ReminderSendTest, AReminderChangedToTheMinuteItIsSavedInIsSentOnce) {
    Clock("2024-05-04 14:00:00");
    TRuleRow moved;
    moved.SDateTime = D("2024-05-04 15:00:00");
    moved.Content = u"稍后"_qs;
    const int movedId = Store(moved);
    TRuleRow sent;
    sent.SDateTime = D("2024-05-04 14:00:02");
    sent.Content = u"已发过"_qs;
    const int sentId = Store(sent);
    Clock("2024-05-04 14:00:20");
    // Only the 14:00:02 reminder is due at 14:00:20.
    ASSERT_EQ(Run(), 1);

    Clock("2024-05-04 14:00:40");
    QString error;
    for (const auto& [id, moment, content] :
         {std::tuple{movedId, "2024-05-04 14:00:05", u"改到本分钟"_qs},
          std::tuple{sentId, "2024-05-04 14:00:02", u"改过内容"_qs}}) {
        // At 14:00:40 the first reminder is moved to 14:00:05, inside the save minute, and the
        // second keeps its sent moment with new content.
        ASSERT_TRUE(ModifyCalendarRule(id, moved.Mobiles, content, true, false, D(moment), 0, {},
                                       {}, {}, {}, 0, error))
            << error.toStdString();
    }
    Clock("2024-05-04 14:01:00");
    // The moved reminder goes at the next run; the moment already sent does not go again under its
    // new content.
    EXPECT_EQ(Run(), 1);
    EXPECT_TRUE(CalendarOutbox().contains(u"2024-05-04 14:00:05 改到本分钟"_qs));
    EXPECT_FALSE(CalendarOutbox().contains(u"2024-05-04 14:00:02 改过内容"_qs));
}

TEST_F(ReminderSendTest, RulesStoredByAnotherClient) {
    const QJsonValue oper = Demo()[u"adminId"_qs];
    Clock("2024-05-01 00:00:00");
    // Stores a rule through the server control, as another client would, and returns its id.
    const auto store = [&](int mode, int interval, const QString& weeks) {
        return server_
            .Control(u"calendar-rule"_qs, {{u"operatorId"_qs, oper},
                                           {u"Mobiles"_qs, kDemoAccount},
                                           {u"Content"_qs, u"外来"_qs},
                                           {u"IsMulti"_qs, true},
                                           {u"mTimeMode"_qs, mode},
                                           {u"mBeginDate"_qs, u"2024-05-01 00:00:00"_qs},
                                           {u"mEndDate"_qs, u"2024-05-31 00:00:00"_qs},
                                           {u"mTime"_qs, u"2024-05-01 08:00:00"_qs},
                                           {u"mWeeks"_qs, weeks},
                                           {u"mInterval"_qs, interval}})[u"id"_qs]
            .toInt();
    };
    QString weeks40(40, u'0');
    weeks40[32] = u'1';
    // Day 0 and day 40 in mode 2, and a weeks text whose 1 lies past the integer's bits, are all
    // stored.
    EXPECT_GT(store(2, 0, {}), 0);
    EXPECT_GT(store(2, 40, {}), 0);
    EXPECT_GT(store(1, 1, weeks40), 0);
    Clock("2024-06-01 00:00:00");
    EXPECT_EQ(Run(), 0) << "day 0, day 40 and a weeks text past the integer give nothing";

    TRulesDataSource source;
    TNotifyRulesForSchedule schedule;
    schedule.SetDataSource(&source);
    source.LoadReminders(D("2024-04-28"), D("2024-06-01"));
    CalendarInfoArray entries;
    schedule.BuildCalendarData(D("2024-04-28"), D("2024-06-01"), entries);
    // The schedule agrees and shows no entry for them.
    EXPECT_TRUE(entries.empty());

    // For mode 3 the server sends nothing, while the client's schedule throws.
    store(3, 1, {});
    EXPECT_EQ(Run(), 0);
    source.LoadReminders(D("2024-04-28"), D("2024-06-01"));
    EXPECT_THROW(schedule.BuildCalendarData(D("2024-04-28"), D("2024-06-01"), entries), Exception);
}

}  // namespace
}  // namespace yb
