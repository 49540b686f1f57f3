/*
 * Shows and switches whether the wallet is on, and sets this month's opening amount. The setting
 * object reads the switch and the operator's number from the service when it is built. A switch
 * goes through SetEnabled, and a new opening amount from the edit dialog is stored and then shown
 * again as the balance at the current moment.
 */
#include "client/business/wallet/fuStartCountCfg.h"

#include "client/business/wallet/fuStartCountEdit.h"
#include "platform/ui/ModalHook.h"
#include "platform/win/Clock.h"

#include "ui_fuStartCountCfg.h"

namespace yb {

QString InitHintText(const QString& spCodeInfo) {
    return QStringLiteral(
               "提示：您可用通过手机短信发送 钱包期初 <金额>\"(例如：钱包期初 18000) "
               "到号码(%1) 修改您的当月短信钱包期初金额，或者在软件中设置当月期初金额。")
        .arg(spCodeInfo);
}

TfmStartCountCfg::TfmStartCountCfg(QWidget* parent)
    : TChildTabForm(parent), ui_(std::make_unique<Ui::TfmStartCountCfg>()) {
    ui_->setupUi(this);
    setting_ = std::make_unique<TPersonMoneySetting>();
    ui_->chkEnablePersonAccount->setChecked(setting_->Enabled());
    ui_->lblInitHint->setText(InitHintText(setting_->SPCodeInfo()));
    ShowOpeningAmount();

    // clicked, not toggled: showing the stored state must not write it back.
    ConnectGuarded(ui_->chkEnablePersonAccount, &QCheckBox::clicked, this,
                   &TfmStartCountCfg::chkEnablePersonAccountClick);
    ConnectGuarded(ui_->btnSetStartCount, &QPushButton::clicked, this,
                   &TfmStartCountCfg::btnSetStartCountClick);
}

TfmStartCountCfg::~TfmStartCountCfg() = default;

void TfmStartCountCfg::ShowOpeningAmount() {
    // The shown amount is read back from the service at Now rather than taken from the dialog.
    ui_->edtInitAccount->setText(FloatToStr(GetWalletBalanceAt(Now())) + QStringLiteral("元"));
}

void TfmStartCountCfg::SetEnabled(bool value) {
    try {
        setting_->SetEnabled(value);
    } catch (const EYbException& error) {
        // The message is shown here instead of being rethrown, so the checkbox below is always
        // reset.
        ShowExceptionMessage(error);
    }
    // A refused switch shows again what the server keeps.
    ui_->chkEnablePersonAccount->setChecked(setting_->Enabled());
}

void TfmStartCountCfg::chkEnablePersonAccountClick() {
    SetEnabled(ui_->chkEnablePersonAccount->isChecked());
}

void TfmStartCountCfg::ToggleEnabled() {
    SetEnabled(!ui_->chkEnablePersonAccount->isChecked());
}

void TfmStartCountCfg::btnSetStartCountClick() {
    TfmStartCountEdit dialog(this);
    if (ExecModal(dialog) != QDialog::Accepted) return;
    // A refused store throws before ShowOpeningAmount, so the shown amount stays as it was.
    setting_->SetOpeningAmount(dialog.Amount());
    ShowOpeningAmount();
}

}  // namespace yb
