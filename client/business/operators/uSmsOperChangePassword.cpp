/*
 * Lets the signed-in operator change his own password. OK first checks the old password against
 * the stored one and the two new entries against each other. It then asks the service to modify
 * the operator, keeping the same account name and sending the mobile found in a fresh operator
 * list. On success it stores the new password and renews the session with it.
 */
#include "client/business/operators/uSmsOperChangePassword.h"

#include "client/service/uSmsCom.h"
#include "platform/ui/ModalHook.h"

#include "ui_uSmsOperChangePassword.h"

#include <exception>

namespace yb {

namespace {

// The operator's mobile in a fresh operator list ("" when he is not in it).
QString OperatorMobile(const QString& account) {
    QVariant list;
    // The mobile is empty when the list call fails, the dataset does not open, or the account is
    // missing, and ModifyOperator then receives that empty mobile.
    if (!GetOperatorList(list)) return {};
    TClientDataSet operators;
    operators.SetData(list);
    if (!operators.Active()) return {};
    for (operators.First(); !operators.Eof(); operators.Next())
        if (operators.FieldByName(u"OperAccount").AsString() == account)
            return operators.FieldByName(u"Mobile").AsString();
    return {};
}

}  // namespace

TfrmSmsOperChangePassword::TfrmSmsOperChangePassword(QWidget* parent)
    : TYbExceptionForm(parent), ui_(std::make_unique<Ui::TfrmSmsOperChangePassword>()) {
    ui_->setupUi(this);
    ui_->edtOperAccount->setText(GetClientAppInfo().OperatorAccount());
    ConnectGuarded(ui_->BtOK, &QPushButton::clicked, this, &TfrmSmsOperChangePassword::BtOKClick);
    connect(ui_->BtCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TfrmSmsOperChangePassword::~TfrmSmsOperChangePassword() = default;

void TfrmSmsOperChangePassword::BtOKClick() {
    TybClientAppInfo& info = GetClientAppInfo();
    const QString oldPass = ui_->EdtOldPass->text().trimmed();
    const QString newPass = ui_->EdtNewPass->text().trimmed();
    // Both sides go through SignInText before comparing; only the typed value is trimmed.
    if (SignInText(oldPass) != SignInText(info.FOperatorPassword)) {
        ShowInfoBox(QStringLiteral("原密码错误，请重新录入！"));
        ui_->EdtOldPass->setFocus();
        return;
    }
    if (newPass != ui_->EdtNewPassVail->text().trimmed()) {
        ShowInfoBox(QStringLiteral("两次录入的新密码不一致，请重新录入！"));
        ui_->EdtNewPassVail->setFocus();
        return;
    }
    const QString account = info.OperatorAccount();
    // The account is passed as both the old and the new name; a false result keeps the dialog
    // open.
    if (!ModifyOperator(account, account, newPass, OperatorMobile(account))) return;
    ShowInfoBox(QStringLiteral("修改密码成功！"));
    // Stored before SetOperator, which is given this stored password.
    info.FOperatorPassword = newPass;
    // Changed on the service: the dialog closes also when renewing the session fails, whose
    // failure follows. Left open, it would refuse the old password the user retries with.
    std::exception_ptr renewFailure;
    try {
        SetOperator(info.FSmsAccount, info.FSmsPassword, account, info.FOperatorPassword);
    } catch (...) {
        // The captured exception keeps its type, so the rethrow after accept reports the same
        // failure.
        renewFailure = std::current_exception();
    }
    accept();
    if (renewFailure) std::rethrow_exception(renewFailure);
}

void ShowOperChangePasswordForm() {
    TfrmSmsOperChangePassword form;
    ExecModal(form);
}

}  // namespace yb
