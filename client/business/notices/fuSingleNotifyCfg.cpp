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
    Rule().SetsDateTime(
        TDateTime(FromQDate(dtpNotifyDate->date()).Value + FromQTime(dtpNotifyTime->time()).Value));
}

}  // namespace yb
