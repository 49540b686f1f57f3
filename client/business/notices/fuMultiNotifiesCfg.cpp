/*
 * A settings page for a recurring reminder, built from the generated form held by ui_: begin and
 * end dates, a time of day, and a frequency. The frequency is a day interval, chosen weekdays or a
 * day of the month. Editors write into Rule() as they change, and the radio buttons go through
 * ShowPanel, which stores the mode and shows the matching panel. Weekday boxes keep weekMask_,
 * Sunday as bit 0, which reaches the rule only in SaveConfig. SetRule fills the controls from a
 * rule and throws on an unknown mode.
 */
#include "client/business/notices/fuMultiNotifiesCfg.h"

#include "ui_fuMultiNotifiesCfg.h"

#include "client/business/notices/ybNotifiesUtils.h"
#include "platform/ui/TimeEdit.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace yb {

// ui_ owns the generated form. Its widgets are built onto an inner panel that AddPageControls
// places in the page, and the fields below are only shortcuts to them.
TfmMultiNotifiesCfg::TfmMultiNotifiesCfg(QWidget* parent)
    : TfmNotifiesCfg(parent), ui_(std::make_unique<Ui::TfmMultiNotifiesCfg>()) {
    auto* panel = new QWidget(this);
    ui_->setupUi(panel);
    AddPageControls(panel);
    dtpNotifyBeginDate = ui_->dtpNotifyBeginDate;
    dtpNotifyEndDate = ui_->dtpNotifyEndDate;
    dtpNotifyTime = ui_->dtpNotifyTime;
    SelectSectionOnClick(*dtpNotifyTime);
    rbFreqDay = ui_->rbFreqDay;
    rbFreqWeek = ui_->rbFreqWeek;
    rbFreqMonth = ui_->rbFreqMonth;
    Panel4 = ui_->Panel4;
    Panel5 = ui_->Panel5;
    Panel6 = ui_->Panel6;
    seDayInterval = ui_->seDayInterval;
    seMonthInterval = ui_->seMonthInterval;
    // The value's digits bind what the user types.
    seDayInterval->findChild<QLineEdit*>()->setMaxLength(3);
    seMonthInterval->findChild<QLineEdit*>()->setMaxLength(2);
    // Sunday first: each index is the box's bit in weekMask_.
    WeekdayBoxes = {ui_->chkSun,  ui_->chkMon, ui_->chkTues, ui_->chkWedn,
                    ui_->chkThus, ui_->chkFri, ui_->chkSat};
    for (int day = 0; day < 7; ++day) {
        // The lambda captures day, so one handler serves all seven boxes.
        ConnectGuarded(WeekdayBoxes[static_cast<std::size_t>(day)], &QCheckBox::clicked, this,
                       [day](TfmMultiNotifiesCfg* page) { page->WeekdayClick(day); });
    }
    // All panels stay hidden until a mode is chosen.
    for (QWidget* p : {Panel4, Panel5, Panel6})
        p->setVisible(false);

    ConnectGuarded(rbFreqDay, &QRadioButton::clicked, this, &TfmMultiNotifiesCfg::rbFreqDayClick);
    ConnectGuarded(rbFreqWeek, &QRadioButton::clicked, this, &TfmMultiNotifiesCfg::rbFreqWeekClick);
    ConnectGuarded(rbFreqMonth, &QRadioButton::clicked, this,
                   &TfmMultiNotifiesCfg::rbFreqMonthClick);
    ConnectGuarded(dtpNotifyBeginDate, &QDateEdit::dateChanged, this,
                   &TfmMultiNotifiesCfg::dtpNotifyBeginDateChange);
    ConnectGuarded(dtpNotifyEndDate, &QDateEdit::dateChanged, this,
                   &TfmMultiNotifiesCfg::dtpNotifyEndDateChange);
    ConnectGuarded(dtpNotifyTime, &QTimeEdit::timeChanged, this,
                   &TfmMultiNotifiesCfg::dtpNotifyTimeChange);
    ConnectGuarded(seDayInterval, &QSpinBox::valueChanged, this,
                   &TfmMultiNotifiesCfg::seDayIntervalChange);
    ConnectGuarded(seMonthInterval, &QSpinBox::valueChanged, this,
                   &TfmMultiNotifiesCfg::seMonthIntervalChange);
}

TfmMultiNotifiesCfg::~TfmMultiNotifiesCfg() = default;

// Mode, interval and mask are read first because the steps below fire handlers that write back
// into the rule.
void TfmMultiNotifiesCfg::SetRule(TNotifyRules* rule) {
    TfmNotifiesCfg::SetRule(rule);
    const int mode = rule->mTimeMode();
    const int interval = rule->mInterval();
    const int mask = rule->WeeksMask();
    dtpNotifyBeginDate->setDate(ToQDate(rule->mBeginDate()));
    dtpNotifyEndDate->setDate(ToQDate(rule->mEndDate()));
    dtpNotifyTime->setTime(ToQTime(rule->mTime()));
    // A radio button checked here runs its handler, as a click would.
    switch (mode) {
        case ntmEveryDays:
            rbFreqDay->setChecked(true);
            rbFreqDayClick();
            // setValue clamps to the spin box's range and, when the value changes, writes it back
            // through seDayIntervalChange.
            seDayInterval->setValue(interval);
            break;
        case ntmWeekly:
            rbFreqWeek->setChecked(true);
            rbFreqWeekClick();
            // setChecked does not emit clicked, so WeekdayClick does not run and the mask is
            // copied straight from the rule.
            weekMask_ = mask;
            for (int day = 0; day < 7; ++day)
                if ((mask & (1 << day)) != 0)
                    WeekdayBoxes[static_cast<std::size_t>(day)]->setChecked(true);
            break;
        case ntmMonthly:
            rbFreqMonth->setChecked(true);
            rbFreqMonthClick();
            seMonthInterval->setValue(interval);
            break;
        default:
            // By this point the dates and time are already shown; only the mode controls are left
            // untouched.
            throw ENotifyError(QStringLiteral("未知的提醒类型！"));
    }
}

// The mode goes into the rule at once, and at most one panel stays visible.
void TfmMultiNotifiesCfg::ShowPanel(int mode) {
    Rule().SetmTimeMode(mode);
    Panel4->setVisible(mode == ntmEveryDays);
    Panel5->setVisible(mode == ntmWeekly);
    Panel6->setVisible(mode == ntmMonthly);
}

void TfmMultiNotifiesCfg::rbFreqDayClick() {
    ShowPanel(ntmEveryDays);
}

void TfmMultiNotifiesCfg::rbFreqWeekClick() {
    ShowPanel(ntmWeekly);
}

void TfmMultiNotifiesCfg::rbFreqMonthClick() {
    ShowPanel(ntmMonthly);
}

// Sets or clears the day's bit from the box's state after the click; checking Friday (day 5) ORs
// in 1 << 5 = 32.
void TfmMultiNotifiesCfg::WeekdayClick(int day) {
    if (WeekdayBoxes[static_cast<std::size_t>(day)]->isChecked())
        weekMask_ |= 1 << day;
    else
        weekMask_ &= ~(1 << day);
}

// Each editor writes its value straight into the rule as it changes.
void TfmMultiNotifiesCfg::dtpNotifyBeginDateChange() {
    Rule().SetmBeginDate(FromQDate(dtpNotifyBeginDate->date()));
}

void TfmMultiNotifiesCfg::dtpNotifyEndDateChange() {
    Rule().SetmEndDate(FromQDate(dtpNotifyEndDate->date()));
}

void TfmMultiNotifiesCfg::dtpNotifyTimeChange() {
    Rule().SetmTime(FromQTime(dtpNotifyTime->time()));
}

// Both spins write the shared mInterval, so the last one changed wins until SaveConfig picks by
// mode.
void TfmMultiNotifiesCfg::seDayIntervalChange() {
    Rule().SetmInterval(seDayInterval->value());
}

void TfmMultiNotifiesCfg::seMonthIntervalChange() {
    Rule().SetmInterval(seMonthInterval->value());
}

// Passes the call on only when the tab being shown is this page.
void TfmMultiNotifiesCfg::TabShown(QWidget* form) {
    if (form == this) TfmNotifiesCfg::TabShown(form);
}

// After the base save, the interval is rewritten from the current mode's spin. Weekly stores
// interval 1 and the mask; an unknown mode leaves the rule as it is.
void TfmMultiNotifiesCfg::SaveConfig() {
    TfmNotifiesCfg::SaveConfig();
    switch (Rule().mTimeMode()) {
        case ntmEveryDays:
            Rule().SetmInterval(seDayInterval->value());
            break;
        case ntmWeekly:
            Rule().SetmInterval(1);
            Rule().SetWeeksMask(weekMask_);
            break;
        case ntmMonthly:
            Rule().SetmInterval(seMonthInterval->value());
            break;
        default:
            break;
    }
}

}  // namespace yb
