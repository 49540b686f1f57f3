/*
 * Dialog that asks for a begin and an end date. SelectDateRange runs it modally. OK turns both
 * pickers into year-month-day text, refuses an end before the begin, and otherwise stores both in
 * Condition before accepting.
 */
#include "client/messaging/uSmsSel.h"

#include "platform/ui/Application.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/ModalHook.h"
#include "platform/win/Clock.h"
#include "platform/win/DateTime.h"

#include "ui_uSmsSel.h"

namespace yb {

namespace {

QString pickerText(const QDateEdit& picker) {
    return picker.date().toString(QStringLiteral("yyyy-MM-dd"));
}

}  // namespace

QString DateRangeRefusal(const QString& beginDate, const QString& endDate) {
    // A plain string comparison is enough because both texts have the fixed-width year-month-day
    // form, in which text order equals date order.
    return endDate < beginDate ? QStringLiteral("结束日期不能小于开始日期！") : QString();
}

TfrmSmsSel::TfrmSmsSel(QWidget* parent)
    : TYbExceptionForm(parent), ui_(std::make_unique<Ui::TfrmSmsSel>()) {
    ui_->setupUi(this);
    ConnectGuarded(ui_->btnOK, &QPushButton::clicked, this, &TfrmSmsSel::btnOKClick);
    ConnectGuarded(ui_->btnClose, &QPushButton::clicked, this, &TfrmSmsSel::btnCloseClick);
}

TfrmSmsSel::~TfrmSmsSel() = default;

void TfrmSmsSel::SetToday() {
    const QDate today = ToQDateTime(Date()).date();
    ui_->dtpBegin->setDate(today);
    ui_->dtpEnd->setDate(today);
}

void TfrmSmsSel::btnOKClick() {
    const QString begin = pickerText(*ui_->dtpBegin);
    const QString end = pickerText(*ui_->dtpEnd);
    if (const QString refusal = DateRangeRefusal(begin, end); !refusal.isEmpty()) {
        ShowMessageBox(
            {QStringLiteral("系统提示"), refusal, TMsgIcon::Information, TMsgButtons::Ok});
        // The dialog stays open so the dates can be corrected, and Condition keeps its earlier
        // value.
        return;
    }
    Condition = {begin, end};
    accept();
}

void TfrmSmsSel::btnCloseClick() {
    reject();
}

bool SelectDateRange(TRecCondition& condition, int keep) {
    TfrmSmsSel form(Application().Window());
    // Any other keep value leaves the pickers untouched.
    if (keep == 0) form.SetToday();
    if (ExecModal(form) != QDialog::Accepted) return false;
    // Copied only after acceptance; on cancel the caller's condition is left as it was.
    condition = form.Condition;
    return true;
}

}  // namespace yb
