/*
 * The ERP sign-in dialog fills the query database name from the saved account and the user from
 * the YB_GetSuperUser row, keeping both read-only so only the password is typed. On login, a wrong
 * password shows a box and calls Abort. Otherwise the super user and password go into the client
 * app info, and when an SMS account is present or loads, the admin id becomes the operator id.
 */
#include "client/shell/uSmsAndDBLogin.h"

#include "client/service/uSmsCom.h"
#include "platform/ui/MessageBox.h"

#include "ui_uSmsAndDBLogin.h"

#include <QLineEdit>
#include <QPushButton>

namespace yb {

namespace {

void showSystemBox(const QString& text) {
    ShowMessageBox({QStringLiteral("系统提示"), text, TMsgIcon::Information, TMsgButtons::Ok});
}

void readOnlyLook(QLineEdit* edit) {
    edit->setReadOnly(true);
    QPalette palette = edit->palette();
    // Painting the base with the button colour greys the box so it reads as not editable.
    palette.setColor(QPalette::Base, palette.color(QPalette::Button));
    edit->setPalette(palette);
}

}  // namespace

TfrmSmsAndDBLogin::TfrmSmsAndDBLogin(QWidget* parent)
    : TYbExceptionForm(parent), ui_(std::make_unique<Ui::TfrmSmsAndDBLogin>()) {
    ui_->setupUi(this);
    edtQueryDBName = ui_->edtQueryDBName;
    edtDBUser = ui_->edtDBUser;
    edtDBPassword = ui_->edtDBPassword;
    btnLogin = ui_->btnLogin;
    btnExit = ui_->btnExit;
    readOnlyLook(edtQueryDBName);
    readOnlyLook(edtDBUser);
    ConnectGuarded(btnLogin, &QPushButton::clicked, this, &TfrmSmsAndDBLogin::btnLoginClick);
    connect(btnExit, &QPushButton::clicked, this, &QDialog::reject);
    edtDBPassword->setFocus();
    FormCreate();
}

TfrmSmsAndDBLogin::~TfrmSmsAndDBLogin() = default;

void TfrmSmsAndDBLogin::FormCreate() {
    QString host, user, password, smsDBName, queryDBName, lastError;
    bool windowsSecurity = false;
    // A failed account load only warns; the super user is still read below.
    if (AccountLoad(host, user, password, windowsSecurity, smsDBName, queryDBName, lastError))
        edtQueryDBName->setText(queryDBName);
    else
        ShowMessageBox({QStringLiteral("错误"), lastError, TMsgIcon::Warning, TMsgButtons::Ok});
    TClientDataSet superUser;
    TrlOpenSql(QStringLiteral(" EXEC YB_GetSuperUser "), superUser);
    // LoginName and LoginId are taken from the first row only.
    YB_ASSERT(!superUser.IsEmpty());
    superUser.First();
    edtDBUser->setText(superUser.FieldByName(u"LoginName").AsString());
    LoginId = superUser.FieldByName(u"LoginId").AsString();
}

void TfrmSmsAndDBLogin::btnLoginClick() {
    const QString password = edtDBPassword->text();
    if (!CheckErpSuperUser(LoginId, password)) {
        showSystemBox(QStringLiteral("查询帐套用户名或密码错误！"));
        Abort();
    }
    TybClientAppInfo& info = GetClientAppInfo();
    info.FErpUser = LoginId;
    info.FErpPassword = password;
    // With no SMS account at all, FSmsAccountReady keeps its earlier value.
    if (info.HasSmsAccount() || LoadSmsAccount()) {
        int adminId = 0;
        QString lastError;
        if (GetAdminId(adminId, lastError)) {
            info.FOperatorId = QString::number(adminId);
            info.FSmsAccountReady = true;
        } else {
            info.FSmsAccountReady = false;
            showSystemBox(QStringLiteral("短信帐号设置不正确，请重新设置！"));
        }
    }
    // Reached whether or not the SMS account turned out ready.
    accept();
}

}  // namespace yb
