#include "client/business/accounts/USMSAccountApply.h"

#include "client/service/uSmsCom.h"
#include "platform/ui/Application.h"
#include "platform/ui/KeyPress.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/ModalHook.h"
#include "platform/ui/Screen.h"

#include "ui_USMSAccountApply.h"

namespace yb {

namespace {

constexpr int kMobileMaxLength = 12;

void hintBox(const QString& text, TMsgIcon icon) {
    ShowMessageBox({QStringLiteral("提示"), text, icon, TMsgButtons::Ok});
}

// The mobile fields take digits, "," and Ctrl+C, Backspace, Ctrl+V; Enter has moved the
// focus before it is dropped.
void FilterMobileFieldKey(QChar& key) {
    const bool digit = key >= u'0' && key <= u'9';
    if (!digit && key != u',' && key != QChar(3) && key != u'\b' && key != QChar(22))
        key = QChar(0);
}

}  // namespace

bool& VerifyCodeSendAllowed() {
    static bool allowed = true;
    return allowed;
}

TfrmSMSAccountApply::TfrmSMSAccountApply(QWidget* parent)
    : TYbExceptionForm(parent), ui_(std::make_unique<Ui::TfrmSMSAccountApply>()) {
    ui_->setupUi(this);
    KeepSizeOnceShown(*this);
    SetEnterMovesFocus(*ui_->EdtPersion, *ui_->EdtMobile);
    SetEnterMovesFocus(*ui_->edtPassword, *ui_->EdtEmail);
    SetEnterMovesFocus(*ui_->edtVerifyCode, *ui_->EdtEmail);
    SetEnterMovesFocus(*ui_->EdtEmail, *ui_->EdtCompany);
    SetEnterMovesFocus(*ui_->EdtCompany, *ui_->EdtPhone);
    SetEnterMovesFocus(*ui_->EdtPhone, *ui_->EdtQQ);
    SetEnterMovesFocus(*ui_->EdtQQ, *ui_->BtOK);
    SetOnKeyPress(*ui_->EdtMobile, [this](QChar& key) {
        if (key == u'\r') ui_->edtPassword->setFocus();
        FilterMobileFieldKey(key);
        // A full field refuses a typed character, wherever the caret is.
        const QLineEdit& mobile = *ui_->EdtMobile;
        if (key.isPrint() &&
            mobile.text().size() - mobile.selectedText().size() >= kMobileMaxLength)
            key = QChar(0);
    });
    SetOnKeyPress(*ui_->edtAccount, FilterMobileFieldKey);
    // The field's maximum length holds for what the user types or pastes; a text the program
    // sets stays whole, and the list check at submission judges it.
    connect(ui_->EdtMobile, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (text.size() > kMobileMaxLength) ui_->EdtMobile->setText(text.left(kMobileMaxLength));
    });
    // The account copies the field as it stands: a text cut back to the maximum length changes
    // the field again while the first change is still being announced.
    connect(ui_->EdtMobile, &QLineEdit::textChanged, this,
            [this] { ui_->edtAccount->setText(ui_->EdtMobile->text()); });
    ConnectGuarded(ui_->btnSendVerify, &QPushButton::clicked, this,
                   &TfrmSMSAccountApply::btnSendVerifyClick);
    ConnectGuarded(ui_->BtOK, &QPushButton::clicked, this, &TfrmSMSAccountApply::BtOKClick);
    connect(ui_->BtCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui_->btnHelp, &QPushButton::clicked, this,
            Guarded([] { ShowHelpTopic(QStringLiteral("申请短信账户")); }));
}

TfrmSMSAccountApply::~TfrmSMSAccountApply() = default;

void TfrmSMSAccountApply::showEvent(QShowEvent* event) {
    TYbExceptionForm::showEvent(event);
    ui_->btnSendVerify->setEnabled(VerifyCodeSendAllowed());
}

void TfrmSMSAccountApply::btnSendVerifyClick() {
    const QString mobile = ui_->EdtMobile->text().trimmed();
    if (mobile.isEmpty()) {
        ShowInfoBox(QStringLiteral("手机号不能为空，请录入手机号！"));
        ui_->EdtMobile->setFocus();
        return;
    }
    if (CheckMobileWithMessage(mobile) < 0) {
        ui_->EdtMobile->setFocus();
        return;
    }
    QString lastError;
    if (!GetAccApplyVerifyCode(mobile, lastError)) {
        hintBox(lastError, TMsgIcon::Error);
        return;
    }
    ui_->btnSendVerify->setEnabled(false);
    VerifyCodeSendAllowed() = false;
    hintBox(QStringLiteral("验证码发送成功"), TMsgIcon::Information);
}

void TfrmSMSAccountApply::BtOKClick() {
    const auto refuse = [](const QString& text, QWidget* field) {
        ShowInfoBox(text);
        field->setFocus();
    };
    const QString contact = ui_->EdtPersion->text().trimmed();
    if (contact.isEmpty())
        return refuse(QStringLiteral("联系人姓名不能为空，请录入联系人姓名！"), ui_->EdtPersion);
    QString mobile = ui_->EdtMobile->text().trimmed();
    if (ValidateMobileList(mobile, true, true) < 0) return;
    // The account is named after one mobile; a list would become a name like "a,b".
    if (mobile.contains(u','))
        return refuse(QStringLiteral("只能录入一个手机号码！"), ui_->EdtMobile);
    if (mobile.isEmpty())
        return refuse(QStringLiteral("手机号不能为空，请录入手机号！"), ui_->EdtMobile);
    const QString verifyCode = ui_->edtVerifyCode->text().trimmed();
    if (verifyCode.isEmpty())
        return refuse(QStringLiteral("验证码不能为空，请录入验证码！"), ui_->edtVerifyCode);
    const QString password = ui_->edtPassword->text().trimmed();
    if (password.isEmpty())
        return refuse(QStringLiteral("账号密码不能为空，请录入账号密码！"), ui_->edtPassword);
    QString lastError;
    if (!AccountApply(ui_->edtAccount->text().trimmed(), password, contact,
                      ui_->EdtEmail->text().trimmed(), ui_->EdtCompany->text().trimmed(),
                      ui_->EdtPhone->text().trimmed(), mobile, ui_->EdtQQ->text().trimmed(),
                      verifyCode, lastError)) {
        hintBox(lastError, TMsgIcon::None);
        return;
    }
    ShowInfoBox(QStringLiteral("申请成功！请用手机号登录。"));
    accept();
}

void ShowAccountApplyForm() {
    TfrmSMSAccountApply form(Application().Window());
    ExecModal(form);
}

}  // namespace yb
