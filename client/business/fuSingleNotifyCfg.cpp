/*
 * A settings page for a one-time reminder: a date editor and a time editor in one row. When its
 * tab is shown, it loads the rule's sDateTime into both editors, or moves on to the next tab if
 * the rule is recurring. SaveConfig joins the two editors back into sDateTime.
 */
#include "client/business/fuSingleNotifyCfg.h"

#include "client/business/ybNotifiesUtils.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace yb {

TfmSingleNotifyCfg::TfmSingleNotifyCfg(QWidget* parent) : TfmNotifiesCfg(parent) {
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("提醒时间："), this));
    dtpNotifyDate = Named(new QDateEdit(this), u"dtpNotifyDate");
    dtpNotifyDate->setDisplayFormat(QStringLiteral("yyyy年MM月dd日"));
    dtpNotifyDate->setCalendarPopup(true);
    dtpNotifyTime = Named(new QTimeEdit(this), u"dtpNotifyTime");
    dtpNotifyTime->setDisplayFormat(QStringLiteral("HH时mm分"));
    row->addWidget(dtpNotifyDate);
    row->addWidget(dtpNotifyTime);
    row->addStretch();
    PageLayout()->addLayout(row);
}

// A recurring rule has nothing to edit here, so the tab form is moved to its next tab and the
// editors are left as they are.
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
    // The date's value and the time's value are added to give one moment.
    Rule().SetsDateTime(
        TDateTime(FromQDate(dtpNotifyDate->date()).Value + FromQTime(dtpNotifyTime->time()).Value));
}

}  // namespace yb
