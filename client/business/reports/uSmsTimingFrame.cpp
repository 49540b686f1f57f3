/*
 * A timing frame that edits a send schedule in one of three modes (every n days, every n weeks on
 * ticked weekdays, or on day n of each month), plus helpers that turn a stored schedule into text.
 * Radio buttons pick the mode through ShowPanel, which shows that mode's panel, sizes the
 * background and marks the frame modified. SetTiming loads a stored schedule and clears the
 * modified flag, GetTiming reads it back, and ValidateTiming checks it before a save.
 */
#include "client/business/reports/uSmsTimingFrame.h"

#include "client/service/uInfoBox.h"
#include "client/shell/ybFormIntf.h"
#include "platform/ui/TimeEdit.h"
#include "platform/win/DateTime.h"
#include "platform/win/SysUtils.h"

#include "ui_uSmsTimingFrame.h"

#include <QCheckBox>
#include <QLineEdit>

namespace yb {

namespace {

constexpr int kWeekDays = 7;

QTime TimeOf(const QString& text) {
    TDateTime value;
    // Text that does not read as a time becomes midnight.
    if (!TryStrToTime(text, value)) return QTime(0, 0);
    return ToQDateTime(value).time();
}

QString TimeText(const QTime& time) {
    // The date part is TDateTime's zero day, so only the time of day is converted.
    return TimeToStr(FromQDateTime(QDateTime(QDate(1899, 12, 30), time)));
}

}  // namespace

QString WeekDaysText(const QString& weeks) {
    // Fewer than 7 characters, or no day ticked, gives an empty text; characters past the seventh
    // are ignored.
    if (weeks.size() <= 6 || weeks == u"0000000") return {};
    // Index 0 is 星期日, so "1000001" gives "星期日,星期六".
    static const QStringList names =
        QStringLiteral("星期日,星期一,星期二,星期三,星期四,星期五,星期六").split(u',');
    QStringList days;
    for (int i = 0; i < kWeekDays; ++i)
        if (weeks[i] == u'1') days.append(names[i]);
    return days.join(u',');
}

QString DescribeTiming(int timeMode, int interval, const QString& weeks, const QString& sendTime) {
    switch (timeMode) {
        case 0:
            return QStringLiteral("每 %1 天 %2 发送").arg(interval).arg(sendTime);
        case 1:
            // The two-argument arg fills %2 with the weekday text and %3 with the send time; mode
            // 1, interval 2, "0100000" and "08:00:00" give "每 2 周在：星期一 的 08:00:00 发送".
            return QStringLiteral("每 %1 周在：%2 的 %3 发送")
                .arg(interval)
                .arg(WeekDaysText(weeks), sendTime);
        case 2:
            return QStringLiteral("每月第 %1 天 %2 发送").arg(interval).arg(sendTime);
        default:
            // An unknown mode shows the raw values.
            return QStringLiteral("TimeMode: %1,  Interval: %2,  Weeks: %3, SendTime: %4")
                .arg(timeMode)
                .arg(interval)
                .arg(weeks, sendTime);
    }
}

TfraSmsTiming::TfraSmsTiming(QWidget* parent)
    : QWidget(parent), ui_(std::make_unique<Ui::TfraSmsTiming>()) {
    ui_->setupUi(this);
    setObjectName(QStringLiteral("fraSmsTiming"));
    // At most three digits of day interval and two of week or month interval can be typed.
    ui_->edtDayInterval->findChild<QLineEdit*>()->setMaxLength(3);
    ui_->edtWeekInterval->findChild<QLineEdit*>()->setMaxLength(2);
    ui_->edtMonthInterval->findChild<QLineEdit*>()->setMaxLength(2);
    SelectSectionOnClick(*ui_->dtkSendTime);

    ConnectGuarded(ui_->rbDay, &QRadioButton::clicked, this, &TfraSmsTiming::rbDayClick);
    ConnectGuarded(ui_->rbWeek, &QRadioButton::clicked, this, &TfraSmsTiming::rbWeekClick);
    ConnectGuarded(ui_->rbMonth, &QRadioButton::clicked, this, &TfraSmsTiming::rbMonthClick);
    ConnectGuarded(ui_->dtkSendTime, &QTimeEdit::timeChanged, this,
                   &TfraSmsTiming::dtkSendTimeChange);
    for (QSpinBox* edit : {ui_->edtDayInterval, ui_->edtWeekInterval, ui_->edtMonthInterval})
        ConnectGuarded(edit, &QSpinBox::valueChanged, this, &TfraSmsTiming::dtkSendTimeChange);
    for (int i = 0; i < kWeekDays; ++i) {
        // Searched recursively here; GetWeeks and SetWeeks look only at direct children of
        // pnlWeek.
        auto* box = ui_->pnlWeek->findChild<QCheckBox*>(QStringLiteral("ckWeek%1").arg(i));
        ConnectGuarded(box, &QCheckBox::clicked, this, &TfraSmsTiming::dtkSendTimeChange);
    }
    // Shows the day panel first, then clears the flag that ShowPanel set.
    rbDayClick();
    modified_ = false;
}

TfraSmsTiming::~TfraSmsTiming() = default;

void TfraSmsTiming::ShowPanel(QWidget* panel, int height) {
    for (QWidget* each : {ui_->pnlDay, ui_->pnlWeek, ui_->pnlMonth})
        each->setVisible(each == panel);
    ui_->pnlTimeEditBK->setFixedHeight(height);
    modified_ = true;
}

void TfraSmsTiming::rbDayClick() {
    ShowPanel(ui_->pnlDay, kDayHeight);
}

void TfraSmsTiming::rbWeekClick() {
    ShowPanel(ui_->pnlWeek, kWeekHeight);
}

void TfraSmsTiming::rbMonthClick() {
    ShowPanel(ui_->pnlMonth, kMonthHeight);
}

// Resets the values of all three modes but not the chosen mode or the send time.
void TfraSmsTiming::ResetTiming() {
    ui_->edtDayInterval->setValue(1);
    ui_->edtWeekInterval->setValue(1);
    ui_->edtMonthInterval->setValue(1);
    SetWeeks(QStringLiteral("0000000"));
}

QString TfraSmsTiming::GetWeeks() const {
    QString weeks;
    for (int i = 0; i < kWeekDays; ++i) {
        const auto* box = ui_->pnlWeek->findChild<QCheckBox*>(QStringLiteral("ckWeek%1").arg(i),
                                                              Qt::FindDirectChildrenOnly);
        YB_ASSERT(box != nullptr);
        weeks += box->isChecked() ? u'1' : u'0';
    }
    return weeks;
}

void TfraSmsTiming::SetWeeks(const QString& weeks) {
    // Fewer than 7 characters leaves the boxes as they were.
    if (weeks.size() <= 6) return;
    for (int i = 0; i < kWeekDays; ++i) {
        auto* box = ui_->pnlWeek->findChild<QCheckBox*>(QStringLiteral("ckWeek%1").arg(i),
                                                        Qt::FindDirectChildrenOnly);
        YB_ASSERT(box != nullptr);
        box->setChecked(weeks[i] == u'1');
    }
}

void TfraSmsTiming::SetTiming(int timeMode, int interval, const QString& weeks,
                              const QString& sendTime) {
    // Resetting first keeps values of another mode from a previous rule.
    ResetTiming();
    // A mode outside 0 to 2 keeps the reset values and leaves the chosen mode and the send time as
    // they were.
    if (timeMode >= 0 && timeMode <= 2) {
        if (timeMode == 0) {
            ui_->rbDay->setChecked(true);
            ui_->edtDayInterval->setValue(interval);
        } else if (timeMode == 1) {
            ui_->rbWeek->setChecked(true);
            ui_->edtWeekInterval->setValue(interval);
            SetWeeks(weeks);
        } else {
            ui_->rbMonth->setChecked(true);
            ui_->edtMonthInterval->setValue(interval);
        }
        ui_->dtkSendTime->setTime(TimeOf(sendTime));
        // setChecked does not emit clicked, so the matching panel is shown here by calling its
        // handler directly.
        if (ui_->rbDay->isChecked())
            rbDayClick();
        else if (ui_->rbWeek->isChecked())
            rbWeekClick();
        else
            rbMonthClick();
    }
    // Cleared last, since ShowPanel marks the frame modified.
    modified_ = false;
}

void TfraSmsTiming::GetTiming(int& timeMode, int& interval, QString& weeks,
                              QString& sendTime) const {
    sendTime = TimeText(ui_->dtkSendTime->time());
    // Weeks stays empty except in week mode; with no mode button checked the frame reports day
    // mode.
    weeks.clear();
    if (ui_->rbWeek->isChecked()) {
        timeMode = 1;
        interval = ui_->edtWeekInterval->value();
        weeks = GetWeeks();
    } else if (ui_->rbMonth->isChecked()) {
        timeMode = 2;
        interval = ui_->edtMonthInterval->value();
    } else {
        timeMode = 0;
        interval = ui_->edtDayInterval->value();
    }
}

void TfraSmsTiming::ValidateTiming() const {
    if (ui_->rbDay->isChecked() && ui_->edtDayInterval->value() <= 0) {
        ShowInfoBox(QStringLiteral("间隔天数必须大于0！"));
        Abort();
    }
    if (ui_->rbWeek->isChecked() && GetWeeks() == u"0000000") {
        ShowInfoBox(QStringLiteral("每周至少要选择一天！"));
        Abort();
    }
    // The day is read in every mode but checked only in month mode.
    const int day = ui_->edtMonthInterval->value();
    if (ui_->rbMonth->isChecked() && (day < 1 || day > 31)) {
        ShowInfoBox(QStringLiteral("每月只能选择在第%1-%2天发送！").arg(1).arg(31));
        Abort();
    }
}

}  // namespace yb
