#pragma once

// The schedule view: the reminders laid out in the calendar control, a recurring reminder
// as one entry per day it falls on.

#include "client/business/notices/ybNotifiesUtils.h"
#include "client/shell/uWorkOfDay.h"
#include "client/shell/ybFormIntf.h"

class QAction;
class QMenu;
class QPushButton;

namespace Ui {
class TfmSchedule;
}

namespace yb {

class TNotifyRulesForSchedule : public TNotifyRules {
public:
    using TNotifyRules::TNotifyRules;

    // The entries of the source's reminders within the range (whole days), sorted by day and
    // time of day. The work per reminder is linear in the days of the range, wherever the
    // reminder begins.
    void BuildCalendarData(TDateTime rangeFirst, TDateTime rangeLast, CalendarInfoArray& entries);
};

// The schedule page of the reminder dialog: the calendar asks for its range and gets the
// reminders of it from the server, laid out per day.
class TfmSchedule : public TChildTabForm {
public:
    explicit TfmSchedule(QWidget* parent = nullptr);
    ~TfmSchedule() override;

    void SetTabForm(ITabForm* tabForm) override;
    void ScheduleTabShown(QWidget* form);
    void GetCalendarData(QObject* sender, TDateTime rangeFirst, TDateTime rangeLast,
                         CalendarInfoArray& entries);
    void CalendarMouseUp(QObject* sender, Qt::MouseButton button, Qt::KeyboardModifiers shift,
                         int x, int y, TWorkLabel* label);

    void btnDayClick();
    void btnWeekClick();
    void btnMonthClick();
    void actAddExecute();
    void actAddNowExecute();
    void actDeleteExecute();

    TDvnCalendar& Calendar() const { return *calendar_; }

    QPushButton* btnDay;
    QPushButton* btnWeek;
    QPushButton* btnMonth;
    QPushButton* btnNewNotify;
    QMenu* pmSchedule;
    QAction* actAdd;
    QAction* actDelete;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void SizeCalendar();
    void showView(EWorkType view);

    std::unique_ptr<TRulesDataSource> source_;
    std::unique_ptr<TNotifyRulesForSchedule> rules_;
    std::unique_ptr<TNotifyRuleEditer> editor_;
    std::unique_ptr<Ui::TfmSchedule> ui_;
    TDvnCalendar* calendar_;
    bool pending_ = false;
};

}  // namespace yb
