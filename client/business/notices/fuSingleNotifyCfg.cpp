#include "client/business/notices/fuSingleNotifyCfg.h"

#include "ui_fuSingleNotifyCfg.h"

#include "client/business/notices/ybNotifiesUtils.h"
#include "platform/ui/TimeEdit.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace yb {

TfmSingleNotifyCfg::TfmSingleNotifyCfg(QWidget* parent)
    : TfmNotifiesCfg(parent), ui_(std::make_unique<Ui::TfmSingleNotifyCfg>()) {
    auto* panel = new QWidget(this);
    ui_->setupUi(panel);
    AddPageControls(panel);
    dtpNotifyDate = ui_->dtpNotifyDate;
    dtpNotifyTime = ui_->dtpNotifyTime;
    SelectSectionOnClick(*dtpNotifyTime);
}

TfmSingleNotifyCfg::~TfmSingleNotifyCfg() = default;

void TfmSingleNotifyCfg::TabShown(QWidget* form) {
    if (form != this) return;
    TfmNotifiesCfg::TabShown(form);
    if (Rule().IsMulti()) {
        if (TabForm() != nullptr) TabForm()->NextTab();
        return;
    }
    dtpNotifyDate->setDate(ToQDate(Rule().sDateTime()));
    dtpNotifyTime->setTime(ToQTime(Rule().sDateTime()));
}

void TfmSingleNotifyCfg::SaveConfig() {
    TfmNotifiesCfg::SaveConfig();
    // Joined as day and time of day: before 1899-12-30 the serial is negative and a plain sum
    // would move the moment back by the time of day.
    Rule().SetsDateTime(JoinDateTime(SplitDateTime(FromQDate(dtpNotifyDate->date())).Days,
                                     dtpNotifyTime->time().msecsSinceStartOfDay()));
}

}  // namespace yb
