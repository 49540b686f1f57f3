/*
 * Tests the reminder list page, the schedule calendar page and loading a rule into the editor
 * pages, against the fake account server. Reminders are first stored through the same
 * AddCalendarRule relay the editor uses. Then pages are built and driven by buttons and by direct
 * calendar mouse-up calls. Editors they open are caught by modal hooks. Checks count server calls
 * by method name and inspect the message boxes shown. Tests where an overflow line must switch to
 * the list put both pages in one tab dialog, schedule first and list second.
 */
#include "tests/client/business/BusinessTestSupport.h"
#include "tests/client/business/notices/ReminderTestSupport.h"

#include "client/business/notices/fuMultiNotifiesCfg.h"
#include "client/business/notices/fuNotifies.h"
#include "client/business/notices/fuSchedule.h"
#include "client/business/notices/fuSingleNotifyCfg.h"
#include "client/shell/fuConfigTabs.h"
#include "client/shell/fuTabs.h"
#include "platform/win/Clock.h"
#include "platform/win/SysUtils.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QJsonArray>
#include <QMap>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimeEdit>

namespace yb {
namespace {

using namespace test;

// Parses the text with StrToDateTime; tests pass dates alone or with a time.
TDateTime D(const char* text) {
    return StrToDateTime(QString::fromLatin1(text));
}

class ReminderPagesTest : public AccountServerTest {
protected:
    // The fixed clock of 2024-05-15 10:20:30 sets the list's default range to 2024-05-01 through
    // 2024-05-15. It also sets the month view to 2024-04-28 through 2024-06-01.
    ReminderPagesTest() : clock_([] { return EncodeDateTime(2024, 5, 15, 10, 20, 30); }) {
        SignInAdmin();
        GetClientAppInfo().FLoginMobile = kDemoAccount;
    }

    // Stores a reminder through the relay, as the editor does.
    int Store(const TRuleRow& row) {
        // The current test fails through the EXPECT, printing the server's error, when the relay
        // returns false. The returned id is whatever the call left in id, starting from 0.
        int id = 0;
        QString error;
        EXPECT_TRUE(AddCalendarRule(row.Mobiles, row.Content, row.IsSmsSend, row.IsMulti,
                                    row.SDateTime, row.Mode, row.Begin, row.End, row.Time,
                                    row.Weeks, row.Interval, id, error))
            << error.toStdString();
        return id;
    }

    // How often the pages asked the server for the rules of a range.
    int RangeCalls() { return Calls("YBGetCalendarRules"); }

    // Twelve one-time reminders on 2024-05-21, more than its month cell shows.
    void StoreAFullDay() {
        for (int i = 0; i < 12; ++i) {
            TRuleRow once;
            once.Content = QStringLiteral("事%1").arg(i);
            // i / 24.0 days adds i hours, so the twelve reminders run from 08:00 to 19:00 on the
            // same day.
            once.SDateTime = TDateTime(D("2024-05-21 08:00").Value + i / 24.0);
            Store(once);
        }
    }

    // The schedule and the list in one tab dialog, the schedule shown.
    static TfmSchedule& ShowSchedulePages(TfmTabs& tabs) {
        // The schedule is tab 0 and the list tab 1; tests reach the list through GetFormInfo(1).
        tabs.AddTab(u"日程"_qs, PageClass<TfmSchedule>());
        tabs.AddTab(u"提醒"_qs, PageClass<TfmNotifies>());
        tabs.ShowTab(0);
        return dynamic_cast<TfmSchedule&>(*tabs.GetFormInfo(0)->Form());
    }

    ScopedClockOverride clock_;
};

TEST_F(ReminderPagesTest, ListLoadsOnQueryEditsAndDeletes) {
    TRuleRow weekly = Recurring(1, 1, D("2024-05-01"), D("2024-05-31"), u"0100010"_qs);
    weekly.Content = u"周会"_qs;
    const int weeklyId = Store(weekly);
    TRuleRow once;
    once.Content = u"复诊"_qs;
    once.SDateTime = D("2024-05-04 14:00:00");
    Store(once);

    // The list opens on the first of the month through today and asks the server nothing until
    // Query.
    TfmNotifies list;
    EXPECT_EQ(list.dtpBegin->date(), QDate(2024, 5, 1));
    EXPECT_EQ(list.dtpEnd->date(), QDate(2024, 5, 15));
    EXPECT_EQ(RangeCalls(), 0) << "nothing loaded on creation";
    TStringGridModel& grid = list.sgdNotifies->Model();
    EXPECT_EQ(Row(grid, 0), (QStringList{u"序号"_qs, u"内容"_qs, u"提醒时间"_qs}));

    list.btnQuery->click();
    // Row 0 is the header, so two stored reminders give 3 rows.
    ASSERT_EQ(grid.RowCount(), 3);
    EXPECT_EQ(Column(grid, 1), (QStringList{u"内容"_qs, u"周会"_qs, u"复诊"_qs}));

    // Change the weekly one: its recurring page opens, OK saves under its id.
    grid.MoveTo(1, 1);
    bool recurringPage = false;
    {
        const auto hook = Acting<TfmConfigTabs>([&](TfmConfigTabs& dialog) {
            auto* page = dynamic_cast<TfmMultiNotifiesCfg*>(dialog.CurrentInfo()->Form());
            recurringPage = page != nullptr && page->rbFreqWeek->isChecked();
            if (page) page->mmoContent->setPlainText(u"周例会"_qs);
            dialog.btnOk->click();
        });
        // The hook presses OK, so the rule is modified under its stored id, which the id column
        // still holds after the reload.
        list.btnModify->click();
    }
    EXPECT_TRUE(recurringPage);
    EXPECT_EQ(Calls("YBModifyCalendarRule"), 1);
    EXPECT_EQ(grid.Cells(1, 1), u"周例会"_qs) << "reloaded";
    EXPECT_EQ(grid.Cells(TNotifyRulesForQuery::kIdColumn, 1), QString::number(weeklyId));

    // Delete asks; No keeps it, Yes deletes.
    boxes_.Answer(IDNO);
    list.btnDelete->click();
    EXPECT_EQ(Calls("YBDeleteCalendarRule"), 0);
    boxes_.Answer(IDYES);
    list.btnDelete->click();
    EXPECT_EQ(Calls("YBDeleteCalendarRule"), 1);
    ASSERT_GE(boxes_.Count(), 2u);
    EXPECT_EQ(boxes_.Last().Text, u"确定要删除该日程吗？"_qs);
    EXPECT_EQ(boxes_.Last().Caption, u"提示"_qs);
    // After deleting the first row, the one-time reminder moves up to row 1.
    ASSERT_EQ(grid.RowCount(), 2);
    EXPECT_EQ(grid.Cells(1, 1), u"复诊"_qs);

    // A begin after the end keeps the list.
    boxes_.Clear();
    // A begin of 05-20 after the end of 05-15 is refused with a box; no load is made and the grid
    // is kept.
    list.dtpBegin->setDate(QDate(2024, 5, 20));
    const int calls = RangeCalls();
    list.btnQuery->click();
    EXPECT_EQ(RangeCalls(), calls);
    ASSERT_EQ(boxes_.Count(), 1u);
    EXPECT_EQ(boxes_.Last().Text, u"开始时间必须比结束时间小！"_qs);
    EXPECT_EQ(grid.Cells(1, 1), u"复诊"_qs);
}

TEST_F(ReminderPagesTest, TheDialogKeepsItsSizeOnTheListTabAndTheListFitsItsTexts) {
    TRuleRow weekly = Recurring(1, 1, D("2024-05-01"), D("2024-05-31"), u"0100010"_qs);
    weekly.Content = u"每周例会，请带上本周的周报"_qs;
    Store(weekly);
    TfmTabs tabs;
    // With auto-fit on, switching from the schedule tab to the list tab must leave the dialog's
    // size unchanged.
    tabs.SetAutoFitChildSize(true);
    ShowSchedulePages(tabs);
    const QSize scheduleSize = tabs.size();
    tabs.ShowTab(1);
    EXPECT_EQ(tabs.size(), scheduleSize);

    auto& list = dynamic_cast<TfmNotifies&>(*tabs.GetFormInfo(1)->Form());
    list.btnQuery->click();
    const TStringGridModel& grid = list.sgdNotifies->Model();
    ASSERT_EQ(grid.RowCount(), 2);
    const QFontMetrics metrics(list.sgdNotifies->font());
    // The content and time columns must be at least as wide as the texts of their first data row.
    for (int col : {1, 2}) {
        EXPECT_GE(list.sgdNotifies->columnWidth(col), metrics.horizontalAdvance(grid.Cells(col, 1)))
            << grid.Cells(col, 1).toStdString();
    }
}

TEST_F(ReminderPagesTest, ModifyOnTheBlankRowDoesNothing) {
    TfmNotifies list;
    list.btnQuery->click();
    // With nothing stored, Query gives the header and one blank row. Modify and Delete on that row
    // open no dialog and show no box.
    ASSERT_EQ(list.sgdNotifies->Model().RowCount(), 2);
    int dialogs = 0;
    const auto hook = ScopedModalHook([&](QDialog&) { ++dialogs; });
    list.btnModify->click();
    list.btnDelete->click();
    EXPECT_EQ(dialogs, 0);
    EXPECT_EQ(boxes_.Count(), 0u);
}

TEST_F(ReminderPagesTest, ScheduleLoadsTheShownRangeOncePerView) {
    // Server call counts are reset, so the constructor's single load is counted as 1.
    server_.Control(u"clear-calls"_qs);
    TfmSchedule schedule;
    EXPECT_EQ(RangeCalls(), 1);
    // Month view of Wednesday 05-15 spans Sunday 04-28 through Saturday 06-01, five weeks. Week
    // view spans Sunday 05-12 through Saturday 05-18, and day view is 05-15 alone; each switch
    // makes one more load.
    EXPECT_EQ(DateToStr(schedule.Calendar().FirstDate()), u"2024-04-28"_qs);
    EXPECT_EQ(DateToStr(schedule.Calendar().LastDate()), u"2024-06-01"_qs);
    schedule.btnWeek->click();
    EXPECT_EQ(RangeCalls(), 2);
    EXPECT_EQ(DateToStr(schedule.Calendar().FirstDate()), u"2024-05-12"_qs);
    EXPECT_EQ(DateToStr(schedule.Calendar().LastDate()), u"2024-05-18"_qs);
    schedule.btnDay->click();
    EXPECT_EQ(RangeCalls(), 3);
    EXPECT_EQ(DateToStr(schedule.Calendar().FirstDate()), u"2024-05-15"_qs);
    EXPECT_EQ(DateToStr(schedule.Calendar().LastDate()), u"2024-05-15"_qs);
}

// The view buttons sit in a row that grows with the font; the calendar starts below them.
TEST_F(ReminderPagesTest, TheCalendarStartsBelowTheViewButtonsAtAnyFontSize) {
    for (const int extraPoints : {0, 12}) {
        SCOPED_TRACE(extraPoints);
        TfmSchedule schedule;
        QFont font = schedule.font();
        font.setPointSize(font.pointSize() + extraPoints);
        schedule.setFont(font);
        schedule.resize(720, 560);
        schedule.show();
        const QWidget& calendar = schedule.Calendar();
        if (extraPoints == 0) {
            // The exact place is checked only at the default font; the larger font checks only the
            // relations below.
            EXPECT_EQ(calendar.pos(), QPoint(8, 40));
        }
        QRect row;
        for (const QPushButton* button :
             {schedule.btnDay, schedule.btnWeek, schedule.btnMonth, schedule.btnNewNotify}) {
            // Each button must not overlap the union of those before it and must be at least as
            // wide as its size hint. The calendar must start below that row and end within the
            // page.
            EXPECT_FALSE(row.intersects(button->geometry())) << button->objectName().toStdString();
            EXPECT_GE(button->width(), button->sizeHint().width())
                << button->objectName().toStdString();
            row |= button->geometry();
        }
        EXPECT_GT(calendar.y(), row.bottom());
        EXPECT_LE(calendar.geometry().bottom(), schedule.height());
    }
}

// A view whose reminders fail to load is still sized as that view is.
TEST_F(ReminderPagesTest, AViewWhoseLoadFailsIsSizedForThatView) {
    TfmSchedule schedule;
    schedule.resize(720, 560);
    schedule.show();
    const auto cellSize = [&] { return schedule.Calendar().GetWorkPanel(0)->size(); };
    // Loaded sizes are taken in the order week, day, month, so the failing loop below switches
    // away from month first.
    QMap<QString, QSize> sizes;  // each view's cells, loaded
    for (QPushButton* button : {schedule.btnWeek, schedule.btnDay, schedule.btnMonth}) {
        button->click();
        sizes[button->objectName()] = cellSize();
    }
    for (QPushButton* button : {schedule.btnDay, schedule.btnWeek, schedule.btnMonth}) {
        SCOPED_TRACE(button->objectName().toStdString());
        // Each switch's load fails with that message. The error box appears, and the first cell
        // must still have the size that view had when it loaded.
        server_.Control(u"fail"_qs, {{u"method"_qs, u"YBGetCalendarRules"_qs},
                                     {u"lastError"_qs, u"读取日程失败"_qs}});
        button->click();
        EXPECT_EQ(BoxTexts().value(0), u"读取日程失败"_qs);
        boxes_.Clear();
        EXPECT_EQ(cellSize(), sizes[button->objectName()]);
    }
}

TEST_F(ReminderPagesTest, RightButtonSelectsTheDayAndAddsOnIt) {
    TfmSchedule schedule;
    // The hovered date stands in for the mouse position. A right button there selects 05-20 and
    // shows the popup menu.
    schedule.Calendar().SetHoveredDate(QDate(2024, 5, 20));
    schedule.CalendarMouseUp(&schedule.Calendar(), Qt::RightButton, Qt::NoModifier, 10, 10,
                             nullptr);
    EXPECT_EQ(DateToStr(schedule.Calendar().GetSelectedDate()), u"2024-05-20"_qs);
    EXPECT_TRUE(schedule.pmSchedule->isVisible());
    schedule.pmSchedule->hide();

    QStringList seen;
    {
        const auto hook = Acting<TfmConfigTabs>([&](TfmConfigTabs& dialog) {
            auto& page = dynamic_cast<TfmSingleNotifyCfg&>(*dialog.CurrentInfo()->Form());
            seen << page.dtpNotifyDate->text() << page.dtpNotifyTime->text();
            page.mmoContent->setPlainText(u"复诊"_qs);
            dialog.btnOk->click();
        });
        // Add opens the one-time page on the selected day at the clock's time, 10时20分.
        schedule.actAdd->trigger();
    }
    EXPECT_EQ(seen, (QStringList{u"2024年05月20日"_qs, u"10时20分"_qs}));
    EXPECT_EQ(Calls("YBAddCalendarRule"), 1);

    // The new entry is on its day; deleting without a selected entry asks nothing.
    boxes_.Clear();
    // The new entry exists but is not selected, so Delete asks nothing and calls nothing.
    schedule.actDelete->trigger();
    EXPECT_EQ(boxes_.Count(), 0u);
    EXPECT_EQ(Calls("YBDeleteCalendarRule"), 0);
}

TEST_F(ReminderPagesTest, OverflowLineOpensTheListOfItsDayAndIsNoEntryToDelete) {
    StoreAFullDay();
    TfmTabs tabs;
    TfmSchedule& schedule = ShowSchedulePages(tabs);
    TDvnCalendar& calendar = schedule.Calendar();
    // Cell index is the days from the calendar's first date to 05-21: from 04-28 that is 23.
    const int index = static_cast<int>(D("2024-05-21").Value - calendar.FirstDate().Value);
    TWorkPanel& cell = *calendar.GetWorkPanel(index);
    // FitCount entries fit in a cell. With twelve reminders there are more, so the last slot that
    // fits holds the overflow line.
    const int last = calendar.LabelsLayOut().FitCount() - 1;
    ASSERT_GT(cell.EntryCount(), last);
    TWorkLabel* overflow = cell.GetEntry(last);
    ASSERT_TRUE(overflow->IsOverflow());

    overflow->SetSelected(true);
    ASSERT_EQ(calendar.SelectedLabel(), overflow);
    // With the overflow line selected, Delete asks nothing and calls nothing.
    schedule.actDelete->trigger();
    EXPECT_EQ(boxes_.Count(), 0u);
    EXPECT_EQ(Calls("YBDeleteCalendarRule"), 0);

    // A left click on the overflow line switches to the list tab set to 05-21 alone and loads it:
    // 12 reminders plus the header give 13 rows.
    schedule.CalendarMouseUp(&calendar, Qt::LeftButton, Qt::NoModifier, 0, 0, overflow);
    ASSERT_EQ(tabs.CurrentInfo(), tabs.GetFormInfo(1));
    auto& list = dynamic_cast<TfmNotifies&>(*tabs.GetFormInfo(1)->Form());
    EXPECT_EQ(list.dtpBegin->date(), QDate(2024, 5, 21));
    EXPECT_EQ(list.dtpEnd->date(), QDate(2024, 5, 21));
    EXPECT_EQ(list.sgdNotifies->Model().RowCount(), 13);
}

TEST_F(ReminderPagesTest, LeftClickOnAnEntryOpensIt) {
    TRuleRow weekly = Recurring(1, 1, D("2024-05-01"), D("2024-05-31"), u"0000001"_qs);
    weekly.Content = u"周会"_qs;
    Store(weekly);
    TfmSchedule schedule;
    TDvnCalendar& calendar = schedule.Calendar();
    // The rule flags one weekday only; 2024-05-04 is a Saturday and the cell at index 6 from
    // 04-28, holding one entry.
    const int index = static_cast<int>(D("2024-05-04").Value - calendar.FirstDate().Value);
    TWorkPanel& cell = *calendar.GetWorkPanel(index);
    ASSERT_EQ(cell.EntryCount(), 1);
    QStringList seen;
    const auto hook = Acting<TfmConfigTabs>([&](TfmConfigTabs& dialog) {
        auto* page = dynamic_cast<TfmMultiNotifiesCfg*>(dialog.CurrentInfo()->Form());
        ASSERT_NE(page, nullptr);
        seen << page->mmoContent->toPlainText() << page->dtpNotifyBeginDate->text();
    });
    schedule.CalendarMouseUp(&calendar, Qt::LeftButton, Qt::NoModifier, 0, 0, cell.GetEntry(0));
    // The entry opens the recurring page with the rule's text and its begin date, 05-01.
    EXPECT_EQ(seen, (QStringList{u"周会"_qs, u"2024年05月01日"_qs}));
}

TEST_F(ReminderPagesTest, SwitchingAnEditedReminderShowsTodayAndNow) {
    TRuleRow once;
    once.Content = u"复诊"_qs;
    once.SDateTime = D("2024-05-20 14:00:00");
    Store(once);
    TRulesDataSource source;
    TNotifyRules rules;
    rules.SetDataSource(&source);
    // Loading May and moving to the first record puts the stored one-time reminder of 05-20 into
    // rules.
    source.LoadReminders(D("2024-05-01"), D("2024-05-31"));
    source.First();
    QStringList seen;
    const auto hook = Acting<TfmConfigTabs>([&](TfmConfigTabs& dialog) {
        auto* single = dynamic_cast<TfmSingleNotifyCfg*>(dialog.CurrentInfo()->Form());
        ASSERT_NE(single, nullptr);
        seen << single->dtpNotifyDate->text();
        single->chkNotifyTimeType->click();
        auto* multi = dynamic_cast<TfmMultiNotifiesCfg*>(dialog.CurrentInfo()->Form());
        ASSERT_NE(multi, nullptr);
        seen << multi->dtpNotifyBeginDate->text() << multi->dtpNotifyTime->text();
    });
    TNotifyRuleEditer editor;
    editor.EditRule(rules);
    // The one-time page shows the stored day. After switching, the recurring page shows today,
    // 05-15, and the clock's time, 10时20分, not the stored values.
    EXPECT_EQ(seen, (QStringList{u"2024年05月20日"_qs, u"2024年05月15日"_qs, u"10时20分"_qs}));
}

TEST_F(ReminderPagesTest, UnknownRecurrenceCannotBeEdited) {
    TNotifyRules rule;
    rule.SetIsMulti(true);
    rule.SetmTimeMode(3);
    TfmMultiNotifiesCfg page;
    try {
        // SetRule throws ENotifyError with 未知的提醒类型 for this time mode; reaching the next line
        // fails the test.
        page.SetRule(&rule);
        FAIL() << "no error";
    } catch (const ENotifyError& error) {
        EXPECT_EQ(error.Message(), u"未知的提醒类型！"_qs);
    }
}

TEST_F(ReminderPagesTest, PendingDayIsClearedWhenTheListFailsToLoad) {
    StoreAFullDay();
    TfmTabs tabs;
    TfmSchedule& schedule = ShowSchedulePages(tabs);
    TDvnCalendar& calendar = schedule.Calendar();
    TWorkPanel& cell = *calendar.GetWorkPanel(
        static_cast<int>(D("2024-05-21").Value - calendar.FirstDate().Value));
    TWorkLabel* overflow = cell.GetEntry(calendar.LabelsLayOut().FitCount() - 1);
    ASSERT_TRUE(overflow->IsOverflow());
    overflow->SetSelected(true);
    // The list's next load fails, so the click on the overflow line throws out of CalendarMouseUp.
    server_.Control(u"fail"_qs,
                    {{u"method"_qs, u"YBGetCalendarRules"_qs}, {u"lastError"_qs, u"服务忙"_qs}});
    EXPECT_ANY_THROW(
        schedule.CalendarMouseUp(&calendar, Qt::LeftButton, Qt::NoModifier, 0, 0, overflow));
    // Shown again later: the list is not set to that day any more.
    auto& list = dynamic_cast<TfmNotifies&>(*tabs.GetFormInfo(1)->Form());
    list.dtpBegin->setDate(QDate(2024, 5, 2));
    const int calls = RangeCalls();
    // Showing the list tab again makes no load and keeps begin at 05-02. This proves the day left
    // pending by the failed click was cleared.
    schedule.ScheduleTabShown(&list);
    EXPECT_EQ(RangeCalls(), calls);
    EXPECT_EQ(list.dtpBegin->date(), QDate(2024, 5, 2));
}

}  // namespace
}  // namespace yb
