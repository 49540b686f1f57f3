/*
 * Declares the editor page of a recurring reminder, which builds on the shared reminder page
 * (receivers, text, SMS flag, and the one-time/recurring box) and adds its own controls. These are
 * a begin and end date, a time of day, and a choice of three recurrences: every so many days, on
 * ticked weekdays, or monthly. Each recurrence has its own radio button and click handler. Each
 * weekday box has a click handler that takes the day's index, and each date, time and spin box has
 * a change handler.
 */
#pragma once

// The editor page of a recurring reminder: its period, time of day and recurrence.

#include "client/business/notices/fuNotifiesCfg.h"

#include <array>

class QDateEdit;
class QRadioButton;
class QSpinBox;
class QTimeEdit;

namespace Ui {
class TfmMultiNotifiesCfg;
}

namespace yb {

class TfmMultiNotifiesCfg : public TfmNotifiesCfg {
public:
    explicit TfmMultiNotifiesCfg(QWidget* parent = nullptr);
    ~TfmMultiNotifiesCfg() override;

    void SaveConfig() override;
    void TabShown(QWidget* form) override;
    // An unknown recurrence raises ENotifyError.
    void SetRule(TNotifyRules* rule) override;

    void rbFreqDayClick();
    void rbFreqWeekClick();
    void rbFreqMonthClick();
    // Sunday 0 ... Saturday 6.
    void WeekdayClick(int day);
    void dtpNotifyBeginDateChange();
    void dtpNotifyEndDateChange();
    void dtpNotifyTimeChange();
    void seDayIntervalChange();
    void seMonthIntervalChange();

    QDateEdit* dtpNotifyBeginDate;
    QDateEdit* dtpNotifyEndDate;
    QTimeEdit* dtpNotifyTime;
    QRadioButton* rbFreqDay;
    QRadioButton* rbFreqWeek;
    QRadioButton* rbFreqMonth;
    QWidget* Panel4;
    QWidget* Panel5;
    QWidget* Panel6;
    QSpinBox* seDayInterval;
    QSpinBox* seMonthInterval;
    // chkSun ... chkSat.
    std::array<QCheckBox*, 7> WeekdayBoxes{};

private:
    void ShowPanel(int mode);
    std::unique_ptr<Ui::TfmMultiNotifiesCfg> ui_;
    int weekMask_ = 0;
};

}  // namespace yb
