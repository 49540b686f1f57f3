/*
 * Shows the reminders in a calendar control, with one entry per day that a reminder falls on. The
 * calendar asks for its visible range through OnGetCalendarData. GetCalendarData then loads that
 * range into the source, and BuildCalendarData walks the records, expanding each recurring
 * reminder into day entries sorted by day and time. Left-clicking an entry opens the editor, and
 * the calendar reloads afterwards. Clicking an overflow line sets pending_ and moves to the next
 * tab, so that when the list page is shown it is given the selected day. The calendar callbacks
 * capture this page and are cleared in the destructor.
 */
#include "client/business/notices/fuSchedule.h"

#include "ui_fuSchedule.h"

#include "client/business/notices/fuNotifies.h"
#include "platform/win/Clock.h"
#include "platform/win/Finally.h"
#include "platform/win/SysUtils.h"

#include <QAction>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScreen>

#include <algorithm>
#include <cstdint>

namespace yb {

namespace {

using TDay = std::int64_t;

// The whole-day part of a date value, so each calendar day has its own number.
TDay DayNumber(TDateTime value) {
    return SplitDateTime(value).Days;
}

TDateTime DayValue(TDay day) {
    return JoinDateTime(day, 0);
}

// 0 Sunday ... 6 Saturday; day 0 (1899-12-30) was a Saturday.
int WeekdayBit(TDay day) {
    // The sum adds 7 so that negative day numbers work. Day 0 gives (0+7+6)%7 = 6 (Saturday), day
    // 1 gives 0 (Sunday), and day -1 gives (-1+13)%7 = 5 (Friday).
    return static_cast<int>(((day % 7) + 7 + 6) % 7);
}

// Each entry carries its sort keys beside the calendar info, so the info can be moved out after
// sorting.
struct TSortedEntry {
    TDay Day;
    int MSecOfDay;
    TCalendarInfo Info;
};

}  // namespace

void TNotifyRulesForSchedule::BuildCalendarData(TDateTime rangeFirst, TDateTime rangeLast,
                                                CalendarInfoArray& entries) {
    // Both ends of the range are compared as whole days, and both are inclusive.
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
            const TDay begin = DayNumber(mBeginDate());
            const TDay end = DayNumber(mEndDate());
            const int mode = mTimeMode();
            // A reminder whose span misses the range is skipped before its mode is checked. An
            // unknown mode therefore throws only when its span overlaps the range.
            if (begin > last || end < first) {
                source->Next();
                continue;
            }
            if (mode < ntmEveryDays || mode > ntmMonthly)
                throw Exception(QStringLiteral("内部错误：无法确定的提示类型"));
            const TDateTime time = mTime();
            const int msec = SplitDateTime(time).MSecOfDay;
            const QString caption = TimeToStr(time) + u':' + Content();
            // A recurring entry stores the day at midnight as its start and the time of day
            // separately, whereas a one-time entry stores its moment in both places.
            const auto add = [&](TDay day) {
                found.push_back({day, msec, {id, DayValue(day), time, caption}});
            };
            const TDay from = std::max(begin, first);
            const TDay to = std::min(last, end);
            if (mode == ntmEveryDays) {
                // A step of at least 1 keeps a zero or negative interval from looping forever.
                const TDay step = std::max(1, mInterval());
                // This jumps straight to the first occurrence at or after from, counting from
                // begin. For example, begin 100, step 3 and from 105 give 100 + (5+2)/3*3 = 106.
                TDay day = begin + (from - begin + step - 1) / step * step;
                for (; day <= to; day += step)
                    add(day);
            } else if (mode == ntmWeekly) {
                // Bit i of the mask stands for weekday i, Sunday 0, matching WeekdayBit. Only the
                // days in the overlap are visited.
                const int mask = WeeksMask();
                for (TDay day = from; day <= to; ++day)
                    if ((mask & (1 << WeekdayBit(day))) != 0) add(day);
            } else {
                // For monthly reminders, mInterval is the day of the month. A value outside 1 to
                // 31 gives no entries.
                const int monthDay = mInterval();
                if (monthDay >= 1 && monthDay <= 31) {
                    QDate month = ToQDate(DayValue(from));
                    month = QDate(month.year(), month.month(), 1);
                    // The walk starts at the first of from's month. Months too short for the day,
                    // such as April for the 31st, are skipped, and the year cap ends the walk.
                    while (month.year() <= 9999 && DayNumber(FromQDate(month)) <= to) {
                        if (month.daysInMonth() >= monthDay) {
                            const TDay day =
                                DayNumber(FromQDate(QDate(month.year(), month.month(), monthDay)));
                            // An occurrence past the reminder's end stops the walk, since later
                            // months only fall later.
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
    // stable_sort keeps the source order among entries with the same day and time.
    std::stable_sort(found.begin(), found.end(), [](const TSortedEntry& a, const TSortedEntry& b) {
        return a.Day != b.Day ? a.Day < b.Day : a.MSecOfDay < b.MSecOfDay;
    });
    // The output is replaced, not appended to.
    entries.clear();
    entries.reserve(found.size());
    for (TSortedEntry& entry : found)
        entries.push_back(std::move(entry.Info));
}

// ---- The page ----

TfmSchedule::TfmSchedule(QWidget* parent)
    : TChildTabForm(parent),
      source_(std::make_unique<TRulesDataSource>()),
      rules_(std::make_unique<TNotifyRulesForSchedule>()),
      editor_(std::make_unique<TNotifyRuleEditer>()),
      ui_(std::make_unique<Ui::TfmSchedule>()) {
    rules_->SetDataSource(source_.get());
    ui_->setupUi(this);
    // Never larger than the screen it shows on.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QSize room = screen->availableSize();
        resize(std::min(width(), room.width()), std::min(height(), room.height()));
    }
    btnDay = ui_->btnDay;
    btnWeek = ui_->btnWeek;
    btnMonth = ui_->btnMonth;
    btnNewNotify = ui_->btnNewNotify;
    actAdd = ui_->actAdd;
    actDelete = ui_->actDelete;
    pmSchedule = Named(new QMenu(this), u"pmSchedule");
    pmSchedule->addAction(actAdd);
    pmSchedule->addAction(actDelete);

    calendar_ = Named(new TDvnCalendar(this), u"Calendar");
    calendar_->OnGetCalendarData = [this](QObject* sender, TDateTime first, TDateTime last,
                                          CalendarInfoArray& entries) {
        GetCalendarData(sender, first, last, entries);
    };
    // The calendar opens on today, in the month view.
    calendar_->SetWorkDate(Date());
    calendar_->SetWorkType(EMonthWork);
    calendar_->OnMouseUp = [this](QObject* sender, Qt::MouseButton b, Qt::KeyboardModifiers shift,
                                  int x, int y, TWorkLabel* label) {
        CalendarMouseUp(sender, b, shift, x, y, label);
    };
    SizeCalendar();

    ConnectGuarded(btnDay, &QPushButton::clicked, this, &TfmSchedule::btnDayClick);
    ConnectGuarded(btnWeek, &QPushButton::clicked, this, &TfmSchedule::btnWeekClick);
    ConnectGuarded(btnMonth, &QPushButton::clicked, this, &TfmSchedule::btnMonthClick);
    ConnectGuarded(btnNewNotify, &QPushButton::clicked, this, &TfmSchedule::actAddNowExecute);
    ConnectGuarded(actAdd, &QAction::triggered, this, &TfmSchedule::actAddExecute);
    ConnectGuarded(actDelete, &QAction::triggered, this, &TfmSchedule::actDeleteExecute);
}

TfmSchedule::~TfmSchedule() {
    // The callbacks capture this page, so they are cleared before its members go away, in case the
    // calendar outlives them.
    calendar_->OnGetCalendarData = nullptr;
    calendar_->OnMouseUp = nullptr;
    rules_->SetDataSource(nullptr);
}

void TfmSchedule::SetTabForm(ITabForm* tabForm) {
    TChildTabForm::SetTabForm(tabForm);
    if (tabForm != nullptr)
        tabForm->RegisterNotifyEvent(
            this, [this](QWidget* form) { ScheduleTabShown(form); }, tnShown);
}

void TfmSchedule::ScheduleTabShown(QWidget* form) {
    // Showing this page reloads the calendar, so that changes made on the other pages appear.
    if (form == this) {
        calendar_->RefreshData();
        return;
    }
    if (!pending_) return;
    auto* list = dynamic_cast<TfmNotifies*>(form);
    if (list == nullptr) return;
    // Cleared whatever the list does with the day.
    pending_ = false;
    // DateOf drops the time, so the list queries exactly the one selected day.
    const TDateTime day = DateOf(calendar_->GetSelectedDate());
    list->SetRange(day, day);
}

void TfmSchedule::GetCalendarData(QObject* /*sender*/, TDateTime rangeFirst, TDateTime rangeLast,
                                  CalendarInfoArray& entries) {
    // The records are loaded for exactly the range the calendar asks for, and BuildCalendarData
    // reads only those records.
    source_->LoadReminders(rangeFirst, rangeLast);
    rules_->BuildCalendarData(rangeFirst, rangeLast, entries);
}

void TfmSchedule::CalendarMouseUp(QObject* /*sender*/, Qt::MouseButton button,
                                  Qt::KeyboardModifiers /*shift*/, int x, int y,
                                  TWorkLabel* label) {
    if (button == Qt::RightButton) {
        const TDateTime day = calendar_->HoveredDate();
        // A date value of 0 means no day is under the pointer, so the selection is kept.
        if (day.Value != 0.0) calendar_->SelectDate(day);
        if (label != nullptr) label->SetSelected(true);
        pmSchedule->popup(QPoint(x, y));
        return;
    }
    if (button != Qt::LeftButton || label == nullptr) return;
    // An overflow line stands for hidden entries. The list page shows them once ScheduleTabShown
    // sees pending_ set.
    if (label->IsOverflow()) {
        pending_ = true;
        if (TabForm() != nullptr) TabForm()->NextTab();
        return;
    }
    bool ok = false;
    // An id that does not parse, or a reminder that is no longer found, opens no editor, but the
    // calendar is still reloaded.
    const int id = label->IdText().toInt(&ok);
    if (ok && rules_->LocateRule(id)) editor_->EditRule(*rules_);
    calendar_->RefreshData();
}

// The calendar sizes itself in whole cells, so it is placed by hand rather than by the page's
// layout: at 8, 40 below the view buttons, lower when a larger font makes them taller.
void TfmSchedule::SizeCalendar() {
    // Activating the layout first makes the button's geometry current. For example, a button
    // bottom of 30 gives max(40, 38) = 40, and a bottom of 45 gives 53.
    layout()->activate();
    const int top = std::max(40, ui_->btnDay->geometry().bottom() + 1 + 7);
    calendar_->move(8, top);
    ResizeCalendar(*calendar_, width() - 10, height() - top - 10);
}

void TfmSchedule::resizeEvent(QResizeEvent* event) {
    TChildTabForm::resizeEvent(event);
    RunGuarded([this] { SizeCalendar(); });
}

void TfmSchedule::btnDayClick() {
    showView(EDayWork);
}

void TfmSchedule::btnWeekClick() {
    showView(EWeekWork);
}

void TfmSchedule::btnMonthClick() {
    showView(EMonthWork);
}

void TfmSchedule::showView(EWorkType view) {
    // The view is sized for its cells also when its reminders fail to load.
    const Finally size([this] { SizeCalendar(); });
    calendar_->SetWorkType(view);
}

void TfmSchedule::actAddNowExecute() {
    editor_->AddNew();
    calendar_->RefreshData();
}

void TfmSchedule::actAddExecute() {
    // The new reminder is placed on the calendar's selected day, and the calendar reloads to show
    // it.
    editor_->AddAt(calendar_->GetSelectedDate());
    calendar_->RefreshData();
}

void TfmSchedule::actDeleteExecute() {
    TWorkLabel* label = calendar_->SelectedLabel();
    // The overflow line stands for the entries hidden behind it, not for one of them.
    if (label == nullptr || label->IsOverflow()) return;
    // The label's id text is passed as is; text that does not parse becomes id 0.
    editor_->DeleteReminder(label->IdText().toInt());
    calendar_->RefreshData();
}

}  // namespace yb
