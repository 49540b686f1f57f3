/*
 * Tests reminder rules against the account test server. Rules are filled from TRuleRow values and
 * saved with SaveItem and an edit kind. They are read back by loading a date range into a
 * TRulesDataSource that the fixture's rules_ is attached to. While attached, rules_ reads whatever
 * record the source is on, so First, Next and LocateRule change what its getters return. Detached
 * rules are copied with Assign. Server refusals come back as exception text. A last test walks the
 * contact source through a TContactor.
 */
#include "tests/client/business/BusinessTestSupport.h"
#include "tests/client/business/notices/ReminderTestSupport.h"

#include "client/business/notices/ybNotifiesUtils.h"
#include "platform/win/SysUtils.h"

namespace yb {
namespace {

using namespace test;

// Parses a date or date-time through StrToDateTime. The test literals are plain ASCII, so Latin-1
// decoding reads them exactly.
TDateTime D(const char* text) {
    return StrToDateTime(QString::fromLatin1(text));
}

class NotifiesUtilsTest : public AccountServerTest {
protected:
    // Every test saves and loads through the server, so the admin session comes first. Attaching
    // rules_ here makes it follow source_'s current record from then on.
    NotifiesUtilsTest() {
        SignInAdmin();
        rules_.SetDataSource(&source_);
    }

    // Copies every field of a row onto a detached rule with the setters. A row from Recurring, or
    // one built by hand, then becomes a rule ready for SaveItem.
    static void Fill(TNotifyRules& rule, const TRuleRow& row) {
        rule.SetId(row.Id);
        rule.SetContent(row.Content);
        rule.SetMobiles(row.Mobiles);
        rule.SetIsMulti(row.IsMulti);
        rule.SetIsSmsSend(row.IsSmsSend);
        rule.SetsDateTime(row.SDateTime);
        rule.SetmTimeMode(row.Mode);
        rule.SetmInterval(row.Interval);
        rule.SetmWeeks(row.Weeks);
        rule.SetmBeginDate(row.Begin);
        rule.SetmEndDate(row.End);
        rule.SetmTime(row.Time);
    }

    // The values the attached reminder reads, as one text.
    static QString Values(const TNotifyRules& r) {
        // Joins eleven fields with '|'. The start date-time slot is empty for a recurring rule,
        // which is why the weekly expectation shows "||" after "sms".
        return QStringList{r.Content(),
                           r.Mobiles(),
                           r.IsMulti() ? u"multi"_qs : u"once"_qs,
                           r.IsSmsSend() ? u"sms"_qs : u"nosms"_qs,
                           r.IsMulti() ? QString() : DateTimeToStr(r.sDateTime()),
                           QString::number(r.mTimeMode()),
                           QString::number(r.mInterval()),
                           r.mWeeks(),
                           DateToStr(r.mBeginDate()),
                           DateToStr(r.mEndDate()),
                           TimeToStr(r.mTime())}
            .join(u'|');
    }

    // Holds the records of the last LoadReminders call. rules_ reads them and, because it is
    // attached, cannot be the target of Assign.
    TRulesDataSource source_;
    TNotifyRules rules_;
};

TEST_F(NotifiesUtilsTest, SavedRemindersReadBackThroughTheAttachedRule) {
    // Only content, start time and the SMS flag are set here. In the read-back, the unset dates
    // appear as the zero TDateTime, which DateToStr shows as 1899-12-30.
    TRuleRow once;
    once.Content = u"复诊"_qs;
    once.SDateTime = D("2024-05-04 14:00:00");
    once.IsSmsSend = false;
    // Read back, this row is mode 1, interval 1, weeks "0100010" and time 08:00:00.
    TRuleRow weekly = Recurring(1, 1, D("2024-05-01"), D("2024-05-31"), u"0100010"_qs);
    weekly.Content = u"周会"_qs;
    weekly.Mobiles = u"13912345601,13912345602"_qs;
    for (const TRuleRow& row : {once, weekly}) {
        TNotifyRules rule;
        Fill(rule, row);
        // Edit kind 1 adds a rule, and each add is one YBAddCalendarRule call, so the two rows
        // give 2.
        rule.SaveItem(1);
    }
    EXPECT_EQ(Calls("YBAddCalendarRule"), 2);

    // Both reminders fall in May, so the load returns two records: the one-time one first, then
    // the weekly one.
    source_.LoadReminders(D("2024-05-01"), D("2024-05-31"));
    ASSERT_EQ(source_.RecordCount(), 2);
    source_.First();
    const int onceId = rules_.Id();
    EXPECT_EQ(Values(rules_),
              u"复诊|13800138000|once|nosms|2024-05-04 14:00:00|0|1|0000000|"
              u"1899-12-30|1899-12-30|00:00:00"_qs);
    source_.Next();
    const int weeklyId = rules_.Id();
    EXPECT_EQ(Values(rules_),
              u"周会|13912345601,13912345602|multi|sms||1|1|0100010|2024-05-01|"
              u"2024-05-31|08:00:00"_qs);
    // WeeksMask reads the weeks text as binary digits: "0100010" gives 0b0100010, which is 34.
    EXPECT_EQ(rules_.WeeksMask(), 0b0100010);

    // A detached copy of the recurring one, changed and saved back under its id.
    ASSERT_TRUE(rules_.LocateRule(weeklyId));
    TNotifyRules copy;
    // Assign from the attached rule keeps the id. Edit kind 2 then writes back to that record
    // instead of adding a new one.
    copy.Assign(rules_);
    EXPECT_EQ(copy.Id(), weeklyId);
    copy.SetContent(u"周例会"_qs);
    copy.SaveItem(2);
    // After reloading, the renamed weekly rule keeps its weeks, and the one-time rule is
    // unchanged.
    source_.LoadReminders(D("2024-05-01"), D("2024-05-31"));
    ASSERT_TRUE(rules_.LocateRule(weeklyId));
    EXPECT_EQ(rules_.Content(), u"周例会"_qs);
    EXPECT_EQ(rules_.mWeeks(), u"0100010"_qs);
    ASSERT_TRUE(rules_.LocateRule(onceId));
    EXPECT_EQ(rules_.Content(), u"复诊"_qs);
    EXPECT_FALSE(rules_.LocateRule(weeklyId + 100));

    // Outside the range: nothing.
    source_.LoadReminders(D("2024-06-01"), D("2024-06-30"));
    EXPECT_EQ(source_.RecordCount(), 0);
}

TEST_F(NotifiesUtilsTest, AssignCopiesTheValuesOfTheReminderKindOnly) {
    TNotifyRules once;
    Fill(once, Recurring(2, 15, D("2024-01-01"), D("2024-12-31")));
    // The rule is filled as a recurring one and then turned one-time. Assign should take its start
    // time but none of its recurrence fields.
    once.SetIsMulti(false);
    once.SetsDateTime(D("2024-05-17 09:30"));
    TNotifyRules target;
    // A marker value: if Assign copied recurrence from a one-time rule, 3 would be overwritten
    // with 15.
    target.SetmInterval(3);
    target.Assign(once);
    EXPECT_EQ(target.sDateTime(), D("2024-05-17 09:30"));
    EXPECT_EQ(target.mInterval(), 3) << "a one-time reminder carries no recurrence";

    TNotifyRules multi;
    Fill(multi, Recurring(2, 15, D("2024-01-01"), D("2024-12-31")));
    // A recurring source does bring its interval and end date across.
    target.Assign(multi);
    EXPECT_EQ(target.mInterval(), 15);
    EXPECT_EQ(target.mEndDate(), D("2024-12-31"));

    try {
        // rules_ is attached to source_, so Assign onto it must throw instead of changing the
        // source's record.
        rules_.Assign(multi);
        FAIL() << "an attached reminder was overwritten";
    } catch (const Exception& error) {
        EXPECT_EQ(error.Message(), u"内部错误：不能覆盖有数据源的规则！"_qs);
    }
    try {
        // Only edit kinds 1 and 2 are used for saving here. Kind 3 is expected to raise the
        // internal-error Exception before anything reaches the server.
        target.SaveItem(3);
        FAIL();
    } catch (const Exception& error) {
        EXPECT_EQ(error.Message(), u"内部错误：未知的编辑类型！"_qs);
    }
}

TEST_F(NotifiesUtilsTest, RefusalsRaiseTheServersText) {
    // Makes the server fail YBAddCalendarRule with this lastError text. SaveItem then raises
    // EYbException carrying exactly that text.
    server_.Control(u"fail"_qs,
                    {{u"method"_qs, u"YBAddCalendarRule"_qs}, {u"lastError"_qs, u"日程已满"_qs}});
    // Returns the EYbException message, or "no refusal" when SaveItem succeeds, so one EXPECT_EQ
    // covers both outcomes.
    const auto refusalOf = [](TNotifyRules& rule) {
        try {
            rule.SaveItem(1);
        } catch (const EYbException& error) {
            return error.Message();
        }
        return u"no refusal"_qs;
    };
    TNotifyRules rule;
    Fill(rule, Recurring(0, 1, D("2024-05-01"), D("2024-05-31")));
    EXPECT_EQ(refusalOf(rule), u"日程已满"_qs);
    // A recurrence the server does not know: it refuses, the client only passes its text on.
    Fill(rule, Recurring(3, 1, D("2024-05-01"), D("2024-05-31")));
    EXPECT_EQ(refusalOf(rule), u"提醒周期无效！"_qs);
    // Neither refused save left a record anywhere in the year.
    source_.LoadReminders(D("2024-01-01"), D("2024-12-31"));
    EXPECT_EQ(source_.RecordCount(), 0) << "nothing added";
}

TEST_F(NotifiesUtilsTest, ContactsCarryTheirNamesAndMobiles) {
    // TContactor follows the source's current record the way rules_ does. CreateItem builds a
    // TContactorItem whose Mobile matches the current record. FreeItem takes the item back by
    // move. The six demo contacts are expected in this order.
    TContactorDataSource contacts;
    TContactor contactor;
    contactor.SetDataSource(&contacts);
    QStringList seen;
    contacts.First();
    while (!contacts.Eof()) {
        seen << contacts.FieldAsString(u"ContactorName") + u' ' + contactor.Mobile();
        auto item = contactor.CreateItem(u"ContactorName"_qs);
        EXPECT_EQ(dynamic_cast<TContactorItem&>(*item).Mobile, contactor.Mobile());
        contactor.FreeItem(std::move(item));
        contacts.Next();
    }
    EXPECT_EQ(seen, (QStringList{u"张伟 13912345601"_qs, u"王芳 13912345602"_qs,
                                 u"李娜 13912345603"_qs, u"刘洋 13912345604"_qs,
                                 u"陈静 13912345605"_qs, u"赵磊 13912345606"_qs}));
}

}  // namespace
}  // namespace yb
