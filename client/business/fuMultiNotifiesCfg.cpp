/*
 * A settings page for a recurring reminder: begin and end dates, a time of day, and a frequency.
 * The frequency is either every N days, chosen weekdays or one day of the month. The editors write
 * into Rule() as they change. The three radio buttons go through ShowPanel, which stores the mode
 * and shows the one matching detail panel. The weekday boxes build weekMask_, one bit per day with
 * Sunday as bit 0. The mask reaches the rule only in SaveConfig, which also rewrites the interval
 * from the panel of the current mode. SetRule fills the controls from a rule and throws on an
 * unknown mode.
 */
#include "client/business/fuMultiNotifiesCfg.h"

#include "client/business/ybNotifiesUtils.h"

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

namespace {

// A spin box limited to 1..max. The line edit inside the spin box holds the typed text, so capping
// its length at digits keeps input within the range; for example, 3 digits allows up to 999.
QSpinBox* SpinEdit(QWidget* parent, const char16_t* name, int max, int digits) {
    auto* spin = Named(new QSpinBox(parent), QStringView(name));
    spin->setRange(1, max);
    spin->findChild<QLineEdit*>()->setMaxLength(digits);
    return spin;
}

// A date editor with a year/month/day display format and a popup calendar.
QDateEdit* DatePicker(QWidget* parent, const char16_t* name) {
    auto* picker = Named(new QDateEdit(parent), QStringView(name));
    picker->setDisplayFormat(QStringLiteral("yyyy年MM月dd日"));
    picker->setCalendarPopup(true);
    return picker;
}

}  // namespace

TfmMultiNotifiesCfg::TfmMultiNotifiesCfg(QWidget* parent) : TfmNotifiesCfg(parent) {
    auto* dates = new QGridLayout;
    dates->addWidget(new QLabel(QStringLiteral("开始日期："), this), 0, 0);
    dtpNotifyBeginDate = DatePicker(this, u"dtpNotifyBeginDate");
    dates->addWidget(dtpNotifyBeginDate, 0, 1);
    dates->addWidget(new QLabel(QStringLiteral("结束日期："), this), 0, 2);
    dtpNotifyEndDate = DatePicker(this, u"dtpNotifyEndDate");
    dates->addWidget(dtpNotifyEndDate, 0, 3);
    dates->addWidget(new QLabel(QStringLiteral("提醒时间："), this), 1, 0);
    dtpNotifyTime = Named(new QTimeEdit(this), u"dtpNotifyTime");
    dtpNotifyTime->setDisplayFormat(QStringLiteral("HH时mm分"));
    dates->addWidget(dtpNotifyTime, 1, 1);
    PageLayout()->addLayout(dates);

    // The outer group holds the mode buttons and the three detail panels side by side.
    auto* sending = Named(new QGroupBox(QStringLiteral("发送频率"), this), u"GroupBox1");
    auto* sendingLayout = new QHBoxLayout(sending);
    auto* kinds = Named(new QGroupBox(QStringLiteral("发生频率"), sending), u"GroupBox2");
    auto* kindsLayout = new QVBoxLayout(kinds);
    rbFreqDay = Named(new QRadioButton(QStringLiteral("每天"), kinds), u"rbFreqDay");
    rbFreqWeek = Named(new QRadioButton(QStringLiteral("每周"), kinds), u"rbFreqWeek");
    rbFreqMonth = Named(new QRadioButton(QStringLiteral("每月"), kinds), u"rbFreqMonth");
    for (QRadioButton* rb : {rbFreqDay, rbFreqWeek, rbFreqMonth})
        kindsLayout->addWidget(rb);
    sendingLayout->addWidget(kinds);

    // Panel4 holds the day interval, Panel5 the weekday boxes and Panel6 the day of the month.
    Panel4 = Named(new QWidget(sending), u"Panel4");
    auto* days = new QHBoxLayout(Panel4);
    days->addWidget(new QLabel(QStringLiteral("每"), Panel4));
    seDayInterval = SpinEdit(Panel4, u"seDayInterval", 999, 3);
    days->addWidget(seDayInterval);
    days->addWidget(new QLabel(QStringLiteral("天"), Panel4));
    Panel5 = Named(new QWidget(sending), u"Panel5");
    auto* weeks = new QGridLayout(Panel5);
    // Listed Sunday first: each index is the box's bit in weekMask_ and its slot in WeekdayBoxes.
    const std::array<std::pair<const char16_t*, const char16_t*>, 7> boxes = {{
        {u"chkSun", u"星期日"},
        {u"chkMon", u"星期一"},
        {u"chkTues", u"星期二"},
        {u"chkWedn", u"星期三"},
        {u"chkThus", u"星期四"},
        {u"chkFri", u"星期五"},
        {u"chkSat", u"星期六"},
    }};
    // The grid is four columns wide: day 4 (Thursday) goes to row 4/4 = 1, column 4%4 = 0.
    for (int day = 0; day < 7; ++day) {
        const auto& [name, caption] = boxes[static_cast<std::size_t>(day)];
        QCheckBox* box =
            Named(new QCheckBox(QString::fromUtf16(caption), Panel5), QStringView(name));
        WeekdayBoxes[static_cast<std::size_t>(day)] = box;
        weeks->addWidget(box, day / 4, day % 4);
        // The lambda captures day, so one handler serves all seven boxes.
        ConnectGuarded(box, &QCheckBox::clicked, this,
                       [day](TfmMultiNotifiesCfg* page) { page->WeekdayClick(day); });
    }
    Panel6 = Named(new QWidget(sending), u"Panel6");
    auto* months = new QHBoxLayout(Panel6);
    months->addWidget(new QLabel(QStringLiteral("每月"), Panel6));
    seMonthInterval = SpinEdit(Panel6, u"seMonthInterval", 31, 2);
    months->addWidget(seMonthInterval);
    months->addWidget(new QLabel(QStringLiteral("日"), Panel6));
    // All panels start hidden and stay so until a mode is chosen.
    for (QWidget* panel : {Panel4, Panel5, Panel6}) {
        sendingLayout->addWidget(panel);
        panel->setVisible(false);
    }
    PageLayout()->addWidget(sending);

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

// Mode, interval and mask are read first because the steps below fire handlers that write back
// into the rule, for example the date and spin editors' change signals.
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
            // setValue clamps to the spin range 1..999, so a stored interval of 0 shows as 1 and
            // is written back as 1 through seDayIntervalChange.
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
            // The spin range is 1..31, so a stored day outside it is clamped before it is shown.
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

// Sets or clears the day's bit from the box's state after the click. For example, checking Tuesday
// (day 2) ORs in 1 << 2 = 4.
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

// The day and month spins share mInterval, so the last one changed wins until SaveConfig picks by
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

// After the base save, the interval is rewritten from the current mode's panel. Weekly stores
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
