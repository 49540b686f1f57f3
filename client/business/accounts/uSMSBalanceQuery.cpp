/*
 * Shows the SMS account totals from AccTotal in the dialog's fields. ShowBalanceQuery loads them
 * before opening the dialog, so a refused query shows only an error box and the empty form is
 * never shown.
 */
#include "client/business/accounts/uSMSBalanceQuery.h"

#include "client/service/uSmsCom.h"
#include "platform/ui/Application.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/ModalHook.h"

#include "ui_uSMSBalanceQuery.h"

namespace yb {

TfrmSMSBalanceQuery::TfrmSMSBalanceQuery(QWidget* parent)
    : TYbExceptionForm(parent), ui_(std::make_unique<Ui::TfrmSMSBalanceQuery>()) {
    ui_->setupUi(this);
    connect(ui_->BtCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui_->btnHelp, &QPushButton::clicked, this,
            Guarded([] { ShowHelpTopic(QStringLiteral("短信业务查询")); }));
}

TfrmSMSBalanceQuery::~TfrmSMSBalanceQuery() = default;

bool TfrmSMSBalanceQuery::LoadBalance() {
    QString account, name, lastPayDate;
    double totalBuy = 0, totalSend = 0, totalRemain = 0;
    // On refusal the fields stay empty. The three counts go through FloatToStr as the service
    // returns them.
    if (!AccTotal(account, totalBuy, name, totalSend, totalRemain, lastPayDate)) return false;
    ui_->EdtAccount->setText(account);
    ui_->EdtTotalBuy->setText(FloatToStr(totalBuy));
    ui_->EdtTotalSend->setText(FloatToStr(totalSend));
    ui_->EdtTotalRemain->setText(FloatToStr(totalRemain));
    ui_->EdtLastPayDate->setText(lastPayDate);
    return true;
}

void ShowBalanceQuery() {
    TfrmSMSBalanceQuery form(Application().Window());
    // Loading before ExecModal keeps a failed query from opening the dialog.
    if (!form.LoadBalance()) {
        ShowMessageBox({QStringLiteral("系统提示"),
                        QStringLiteral("读取账户信息错误，请稍后重试！"), TMsgIcon::None,
                        TMsgButtons::Ok});
        return;
    }
    ExecModal(form);
}

}  // namespace yb
