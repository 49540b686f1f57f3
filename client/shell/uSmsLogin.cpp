/*
 * Runs the SMS sign-in dialog. The constructor wires the buttons, and FormCreate fills the mobile
 * list from the current user's registry value. A login click checks the mobile with CheckedMobile
 * and asks the server for the mobile's accounts in VerifyLogin, where the user picks one when
 * several come back. SetOperator must then take the chosen account. Only after that does the code
 * write the accounts and passwords into the client app info and move the mobile to the front of
 * the remembered list. The other buttons ask for the password again, open the account application
 * form when one is wired, or show help.
 */
#include "client/shell/uSmsLogin.h"

#include "client/service/uSmsCom.h"
#include "client/shell/uSmsAccountSel.h"
#include "client/shell/ybCommands.h"
#include "client/shell/ybWindows.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/ModalHook.h"
#include "platform/win/CommaText.h"
#include "platform/win/Registry.h"

#include "ui_uSmsLogin.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace yb {

namespace {

// Shown both when the server returns no account for the mobile and when SetOperator refuses the
// chosen one.
const QString kLoginFailed = QStringLiteral("登录失败，密码错误或者手机尚未注册！");

}  // namespace

TfrmSmsLogin::TfrmSmsLogin(QWidget* parent)
    : TYbExceptionForm(parent), ui_(std::make_unique<Ui::TfrmSmsLogin>()) {
    // Must run first: the public widget pointers below are copies of what setupUi builds.
    ui_->setupUi(this);
    lblMobile = ui_->lblMobile;
    lblPassword = ui_->lblPassword;
    cmbMobile = ui_->cmbMobile;
    edtPassword = ui_->edtPassword;
    btnLogin = ui_->btnLogin;
    btnCancel = ui_->btnCancel;
    btnQuickStart = ui_->btnQuickStart;
    btnAccApply = ui_->btnAccApply;
    btnRegetPassword = ui_->btnRegetPassword;

    // The action buttons go through ConnectGuarded, so the Abort from CheckedMobile and server
    // errors end at the guard instead of escaping the signal; Cancel only rejects and needs no
    // guard.
    ConnectGuarded(btnLogin, &QPushButton::clicked, this, &TfrmSmsLogin::btnLoginClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    ConnectGuarded(btnQuickStart, &QPushButton::clicked, this, &TfrmSmsLogin::btnQuickStartClick);
    ConnectGuarded(btnAccApply, &QPushButton::clicked, this, &TfrmSmsLogin::btnAccApplyClick);
    ConnectGuarded(btnRegetPassword, &QPushButton::clicked, this,
                   &TfrmSmsLogin::btnRegetPasswordClick);
    // Runs last, once cmbMobile has been assigned.
    FormCreate();
}

TfrmSmsLogin::~TfrmSmsLogin() = default;

void TfrmSmsLogin::FormCreate() {
    // Only read here: a user who may not write the settings still gets the list.
    TRegistry registry(TRegistryRoot::CurrentUser, TRegistryAccess::Read);
    // A key that can't be opened leaves the list empty with nothing preselected.
    if (!registry.OpenKeyReadOnly(kLoginMobilesKey)) return;
    // The value is comma text, so "a,b" gives the two items "a" and "b", and "a" becomes the
    // current one below.
    cmbMobile->addItems(SetCommaText(registry.ReadString(kLoginMobilesValue)));
    if (cmbMobile->count() > 0) cmbMobile->setCurrentIndex(0);
}

QString TfrmSmsLogin::CheckedMobile() {
    const QString mobile = cmbMobile->currentText().trimmed();
    QString problem;
    if (mobile.isEmpty())
        problem = QStringLiteral("手机号码必须录入！");
    else if (CheckMobile(mobile) < 0)
        problem = QStringLiteral("手机号码格式无效！");
    if (problem.isEmpty()) return mobile;
    // The message and the focus move come before Abort, because Abort ends the whole action and
    // nothing after it runs.
    ShowMessageBox({QStringLiteral("提示"), problem, TMsgIcon::Information, TMsgButtons::Ok});
    cmbMobile->setFocus();
    Abort();
}

void TfrmSmsLogin::btnLoginClick() {
    const QString mobile = CheckedMobile();
    // Trimmed like the mobile, so blanks typed around the password never reach the server.
    const QString password = edtPassword->text().trimmed();
    QString errorText, sPassword, sAccount, mPassword, mAccount;
    if (!VerifyLogin(mobile, password, errorText, sPassword, sAccount, mPassword, mAccount)) {
        // An empty errorText means the user cancelled the account choice: the dialog stays open
        // and says nothing.
        if (!errorText.isEmpty()) ShowInfoBox(errorText);
        return;
    }
    // The server must take the account before the session holds it: a refusal is a failed
    // sign-in, not a signed-in user the server doesn't know.
    if (!SetOperator(mAccount, mPassword, sAccount, sPassword)) {
        ShowInfoBox(kLoginFailed);
        return;
    }
    // The session fields change only after both server checks passed, so a failed attempt leaves
    // the previous session as it was.
    TybClientAppInfo& info = GetClientAppInfo();
    info.FSmsAccount = mAccount;
    info.FSmsPassword = mPassword;
    info.SetOperatorAccount(sAccount);
    info.FOperatorPassword = sPassword;
    // An id kept from before (the tool window works as the administrator) is not this
    // operator's: it is asked for again, else lists and sends would act as that one.
    info.FOperatorId.clear();
    info.FLoginMobile = mobile;
    // The mobile is remembered only on success; accept then closes the dialog as Accepted for the
    // caller.
    RememberMobile(mobile);
    accept();
}

bool TfrmSmsLogin::VerifyLogin(const QString& mobile, const QString& password, QString& errorText,
                               QString& sPassword, QString& sAccount, QString& mPassword,
                               QString& mAccount) {
    errorText.clear();
    QVariant answer;
    TClientDataSet accounts;
    // A false answer from AccVerifyMobile leaves the data set inactive, which the next test treats
    // like an empty result.
    if (AccVerifyMobile(mobile, password, answer)) accounts.SetData(answer);
    if (!accounts.Active() || accounts.IsEmpty()) {
        errorText = kLoginFailed;
        return false;
    }
    // With exactly one account its four fields are taken directly, with no choice dialog.
    if (accounts.RecordCount() == 1) {
        accounts.First();
        mAccount = accounts.FieldByName(u"mAccount").AsString();
        mPassword = accounts.FieldByName(u"mPassword").AsString();
        sAccount = accounts.FieldByName(u"sAccount").AsString();
        sPassword = accounts.FieldByName(u"sPassword").AsString();
        return true;
    }
    TfrmSmsAccountSel choice(this);
    choice.FillAccounts(accounts);
    // Cancelling returns false with errorText still empty, which btnLoginClick reads as "show
    // nothing".
    if (ExecModal(choice) != QDialog::Accepted) return false;
    // The selection comes back with sPassword before sAccount, unlike this method's own parameter
    // order.
    choice.GetSelectedAccount(mAccount, mPassword, sPassword, sAccount);
    return true;
}

void TfrmSmsLogin::RememberMobile(const QString& mobile) {
    QStringList items;
    for (int i = 0; i < cmbMobile->count(); ++i)
        items.append(cmbMobile->itemText(i));
    // For the list A,B,C, signing in with C gives index 2, and the swap yields C,B,A. A new mobile
    // D is put first, and the list is then cut back to kMaxLoginMobiles from the end.
    const int index = static_cast<int>(items.indexOf(mobile));
    if (index < 0) {
        items.prepend(mobile);
        while (items.size() > kMaxLoginMobiles)
            items.removeLast();
    } else if (index > 0) {
        items.swapItemsAt(0, index);
    }
    cmbMobile->clear();
    cmbMobile->addItems(items);
    cmbMobile->setCurrentIndex(0);
    // Opened for writing and created if missing; when it can't be opened, the combo box still
    // shows the new order but the stored value keeps the old one.
    TRegistry registry(TRegistryRoot::CurrentUser);
    if (registry.OpenKey(kLoginMobilesKey, true))
        registry.WriteString(kLoginMobilesValue, GetCommaText(items));
}

void TfrmSmsLogin::btnRegetPasswordClick() {
    // An empty or malformed mobile aborts here, before any server call.
    const QString mobile = CheckedMobile();
    // A transport failure passes on to the guard, which shows its translated text.
    if (RegetPassword(mobile))
        ShowInfoBox(QStringLiteral("密码已经发送到您的手机上，请查收！"));
    else
        ShowInfoBox(QStringLiteral("您的手机没有注册，如果有问题请与Dovrin公司客服人员联系！"));
}

void TfrmSmsLogin::btnAccApplyClick() {
    // The apply form is an optional slot of the window table; with no slot set the button does
    // nothing.
    if (Windows().ShowAccountApplyForm) Windows().ShowAccountApplyForm();
}

void TfrmSmsLogin::btnQuickStartClick() {
    ShowHelp();
}

}  // namespace yb
