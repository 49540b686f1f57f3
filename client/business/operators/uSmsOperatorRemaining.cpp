/*
 * Edits one operator's message quota in a modal dialog. SetRemaining fills the account label, the
 * limit check box and the number before the dialog is shown, and the check box enables or disables
 * the number box. OK validates the number and writes it through SetOperatorRemaining; only after
 * that write succeeds does it store the value for Remaining() and accept. Unchecked means no
 * limit, kNoQuota.
 */
#include "client/business/operators/uSmsOperatorRemaining.h"

#include "client/service/uSmsCom.h"
#include "platform/ui/KeyPress.h"

#include "ui_uSmsOperatorRemaining.h"

namespace yb {

namespace {

// Nine digits keep any typed value at or below 999999999, which is inside int range for toInt in
// btnOKClick.
constexpr int kMaxQuotaDigits = 9;

}  // namespace

TfrmOperatorRemaining::TfrmOperatorRemaining(QWidget* parent)
    : TYbExceptionForm(parent), ui_(std::make_unique<Ui::TfrmOperatorRemaining>()) {
    ui_->setupUi(this);
    SetOnKeyPress(*ui_->edtRemaining, [this](QChar& key) {
        if (key == u'\b') return;
        const bool digit = key >= u'0' && key <= u'9';
        // Backspace always passes. Any other non-digit, and any key once the box holds nine
        // characters, is nulled to refuse it.
        if (!digit || ui_->edtRemaining->text().size() >= kMaxQuotaDigits) key = QChar(0);
    });
    ConnectGuarded(ui_->ckRemaining, &QCheckBox::toggled, this,
                   &TfrmOperatorRemaining::ckRemainingClick);
    ConnectGuarded(ui_->btnOK, &QPushButton::clicked, this, &TfrmOperatorRemaining::btnOKClick);
    connect(ui_->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TfrmOperatorRemaining::~TfrmOperatorRemaining() = default;

void TfrmOperatorRemaining::SetRemaining(const QString& account, int remaining) {
    YB_ASSERT(remaining >= kNoQuota);
    ui_->lblOperAccount->setText(account);
    remaining_ = remaining;
    const bool limited = remaining != kNoQuota;
    ui_->ckRemaining->setChecked(limited);
    // setChecked emits toggled only on a change, so the handler is called directly to set the
    // box's enabled state and colour even when the check box already had that state. The number is
    // set afterwards because the handler clears the box when unlimited.
    ckRemainingClick();
    if (limited) ui_->edtRemaining->setText(QString::number(remaining));
}

void TfrmOperatorRemaining::ckRemainingClick() {
    QLineEdit* edit = ui_->edtRemaining;
    const bool limited = ui_->ckRemaining->isChecked();
    edit->setEnabled(limited);
    edit->setStyleSheet(limited ? QStringLiteral("background-color: white;")
                                : QStringLiteral("background-color: #EAEAEA;"));
    if (!limited) edit->clear();
}

void TfrmOperatorRemaining::btnOKClick() {
    int quota = kNoQuota;
    if (ui_->ckRemaining->isChecked()) {
        const QString text = ui_->edtRemaining->text().trimmed();
        bool ok = false;
        quota = text.toInt(&ok);
        // An empty box and text that toInt rejects both leave ok false. The empty case is tested
        // only to pick its own message.
        if (text.isEmpty() || !ok) {
            ShowInfoBox(text.isEmpty() ? QStringLiteral("可使用条数必须录入！")
                                       : QStringLiteral("可使用条数必须是整数！"));
            ui_->edtRemaining->setFocus();
            return;
        }
    }
    // When the write fails, the dialog stays open and remaining_ keeps its old value.
    if (!SetOperatorRemaining(ui_->lblOperAccount->text(), quota)) return;
    remaining_ = quota;
    accept();
}

}  // namespace yb
