/*
 * Edits the remaining-message alarm threshold. The first show loads the current value with
 * GetRemainingAlarm. OK checks the value against kMinRemainingAlarm, saves it with
 * SetRemainingAlarm, and closes only when the save succeeds. Each service failure appears in an
 * error box with the service's text.
 */
#include "client/business/accounts/uSMSSetBalance.h"

#include "client/service/uSmsCom.h"
#include "platform/ui/KeyPress.h"
#include "platform/ui/MessageBox.h"

#include "ui_uSMSSetBalance.h"

namespace yb {

namespace {

void errorBox(const QString& text) {
    ShowMessageBox({QStringLiteral("错误"), text, TMsgIcon::Error, TMsgButtons::Ok});
}

}  // namespace

TfrmSMSSetBalance::TfrmSMSSetBalance(QWidget* parent)
    : TYbExceptionForm(parent), ui_(std::make_unique<Ui::TfrmSMSSetBalance>()) {
    ui_->setupUi(this);
    // Lets through digits, backspace and control characters 3 and 24. Any other key is cleared to
    // QChar(0), which drops it.
    SetOnKeyPress(*ui_->edtRemain, [](QChar& key) {
        const bool digit = key >= u'0' && key <= u'9';
        if (!digit && key != QChar(3) && key != QChar(24) && key != u'\b') key = QChar(0);
    });
    ConnectGuarded(ui_->btnOK, &QPushButton::clicked, this, &TfrmSMSSetBalance::btnOKClick);
    connect(ui_->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    ui_->edtRemain->setFocus();
}

TfrmSMSSetBalance::~TfrmSMSSetBalance() = default;

void TfrmSMSSetBalance::showEvent(QShowEvent* event) {
    TYbExceptionForm::showEvent(event);
    // shown_ limits the load to the first show, so showing the dialog again keeps what the user
    // typed.
    if (shown_) return;
    shown_ = true;
    RunGuarded([this] { FormShow(); });
}

void TfrmSMSSetBalance::FormShow() {
    int threshold = 0;
    QString lastError;
    if (GetRemainingAlarm(threshold, lastError))
        ui_->edtRemain->setText(QString::number(threshold));
    else
        errorBox(lastError);
}

void TfrmSMSSetBalance::btnOKClick() {
    const int value = ui_->edtRemain->text().toInt();  // 0 when not a number
    // Empty or non-numeric text converts to 0 and is refused like any value below the minimum,
    // such as 150.
    if (value < kMinRemainingAlarm) {
        ShowMessageBox({QStringLiteral("系统提示"),
                        QStringLiteral("短信报警条数必须大于等于%1").arg(kMinRemainingAlarm),
                        TMsgIcon::Information, TMsgButtons::Ok});
        return;
    }
    QString lastError;
    if (SetRemainingAlarm(value, lastError))
        accept();
    else
        errorBox(lastError);
}

}  // namespace yb
