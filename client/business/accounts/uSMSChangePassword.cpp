/*
 * Changes the SMS account password. BtOKClick requires all three fields, an old password matching
 * the stored session password, and two equal new entries before it calls ChangePassword. Result 0
 * stores the new password as both the SMS and operator password and renews the session with
 * SetOperator. Result 1 reports that the query feature is off and closes. Any other result leaves
 * the dialog open for another try.
 */
#include "client/business/accounts/uSMSChangePassword.h"

#include "client/service/uSmsCom.h"
#include "platform/ui/Application.h"
#include "platform/ui/KeyPress.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/ModalHook.h"

#include "ui_uSMSChangePassword.h"

#include <exception>

namespace yb {

TfrmSMSChangePassword::TfrmSMSChangePassword(QWidget* parent)
    : TYbExceptionForm(parent), ui_(std::make_unique<Ui::TfrmSMSChangePassword>()) {
    ui_->setupUi(this);
    ui_->EdtSmsAccount->setText(GetClientAppInfo().FSmsAccount);
    SetEnterMovesFocus(*ui_->EdtOldPass, *ui_->EdtNewPass);
    SetEnterMovesFocus(*ui_->EdtNewPass, *ui_->EdtNewPassVail);
    SetEnterMovesFocus(*ui_->EdtNewPassVail, *ui_->BtOK);
    ConnectGuarded(ui_->BtOK, &QPushButton::clicked, this, &TfrmSMSChangePassword::BtOKClick);
    connect(ui_->BtCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui_->btnHelp, &QPushButton::clicked, this,
            Guarded([] { ShowHelpTopic(QStringLiteral("短信账号设置与密码处理")); }));
}

TfrmSMSChangePassword::~TfrmSMSChangePassword() = default;

void TfrmSMSChangePassword::BtOKClick() {
    const QString oldPass = ui_->EdtOldPass->text().trimmed();
    const QString newPass = ui_->EdtNewPass->text().trimmed();
    const QString confirmation = ui_->EdtNewPassVail->text().trimmed();
    TybClientAppInfo& info = GetClientAppInfo();
    if (oldPass.isEmpty() || newPass.isEmpty() || confirmation.isEmpty()) {
        ShowInfoBox(QStringLiteral("密码不能录入空值，请重新录入！"));
        ui_->EdtOldPass->setFocus();
        return;
    }
    // Both sides are compared after SignInText, not as typed.
    if (SignInText(oldPass) != SignInText(info.FSmsPassword)) {
        ShowInfoBox(QStringLiteral("原密码错误，请重新录入！"));
        ui_->EdtOldPass->setFocus();
        return;
    }
    if (newPass != confirmation) {
        ShowInfoBox(QStringLiteral("两次录入的新密码不一致，请重新录入！"));
        ui_->EdtNewPassVail->setFocus();
        return;
    }
    switch (ChangePassword(oldPass, newPass)) {
        case 0: {
            // Both passwords are stored before SetOperator, so the renewal sends the new
            // credentials.
            info.FSmsPassword = newPass;
            info.FOperatorPassword = newPass;
            // The password has changed on the service: the dialog says so and closes also when
            // renewing the session fails, whose failure follows. Left open, it would refuse the
            // old password the user retries with.
            std::exception_ptr renewFailure;
            try {
                SetOperator(info.FSmsAccount, info.FSmsPassword, info.OperatorAccount(),
                            info.FOperatorPassword);
            } catch (...) {
                renewFailure = std::current_exception();
            }
            ShowInfoBox(QStringLiteral("修改密码成功！"));
            accept();
            // The renewal's exception reaches the caller only after the success box and accept()
            // have run.
            if (renewFailure) std::rethrow_exception(renewFailure);
            break;
        }
        case 1:
            ShowInfoBox(QStringLiteral("操作失败，本账套没有启用短信查询功能，不能修改账号密码！"));
            // Unlike the other failures, this result closes the dialog.
            accept();
            break;
        default:
            // The typed fields are kept, so the user can retry without retyping.
            ShowInfoBox(QStringLiteral("修改密码失败，请稍后重试！"));
            break;
    }
}

void ShowChangePasswordForm() {
    TfrmSMSChangePassword form(Application().Window());
    ExecModal(form);
}

}  // namespace yb
