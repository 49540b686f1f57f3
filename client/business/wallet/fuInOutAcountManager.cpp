/*
 * Shows every wallet entry, lets the user add one through the entry dialog, and explains how to
 * book one by SMS to the operator's number. Each change reloads the whole list without balance
 * rows.
 */
#include "client/business/wallet/fuInOutAcountManager.h"

#include "client/business/wallet/fuInOutItemEdit.h"
#include "client/service/uSmsCom.h"
#include "platform/ui/ModalHook.h"

#include "ui_fuInOutAcountManager.h"

namespace yb {

QString AddIOHintText(const QString& spCodeInfo) {
    return QStringLiteral(
               "操作提示：您可用通过手机短信发送 \"钱包 <金额> <项目> <备注(可省略)>\" "
               "(例如：钱包 -1800 买手机 诺基亚5500) 到号码(%1)添加短信钱包收支明细")
        .arg(spCodeInfo);
}

TfmInOutAcountManager::TfmInOutAcountManager(QWidget* parent)
    : TfmInOutAccount(parent), ui_(std::make_unique<Ui::TfmInOutAcountManager>()) {
    auto* top = new QWidget(this);  // NOLINT: owned by the page
    ui_->setupUi(top);
    TopLayout().addWidget(top);

    // The list is loaded before the number is requested, so a failure there throws out of the
    // constructor after the load.
    Refresh();
    QString spCodeInfo, lastError;
    if (!GetOperatorSPCodeInfo(spCodeInfo, lastError)) throw Exception(lastError);
    ui_->lblAddIOHint->setText(AddIOHintText(spCodeInfo));

    ConnectGuarded(ui_->btnAddInOutAccount, &QPushButton::clicked, this,
                   &TfmInOutAcountManager::btnAddInOutAccountClick);
    ConnectGuarded(ui_->btnRefresh, &QPushButton::clicked, this, &TfmInOutAcountManager::Refresh);
}

TfmInOutAcountManager::~TfmInOutAcountManager() = default;

void TfmInOutAcountManager::Refresh() {
    IoSource().LoadAll();
    Io().SetShowBalanceRows(false);
    FillAccount();
}

void TfmInOutAcountManager::btnAddInOutAccountClick() {
    TfmInOutItemEdit dialog(this);
    dialog.setWindowTitle(QStringLiteral("新增短信钱包收支明细"));
    if (ExecModal(dialog) != QDialog::Accepted) return;
    // Only an accepted dialog reaches this line, so its item and amount have passed btnOkClick's
    // checks. The list is then reloaded from the service.
    TPersonMoneyIo::AddEntry(dialog.ItemText(), dialog.CommentText(), dialog.Amount());
    Refresh();
}

}  // namespace yb
