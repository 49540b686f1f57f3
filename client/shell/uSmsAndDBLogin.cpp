#include "client/shell/uSmsAndDBLogin.h"

#include "client/service/uSmsCom.h"
#include "platform/ui/MessageBox.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace yb {

namespace {

void showSystemBox(const QString& text) {
    ShowMessageBox({QStringLiteral("系统提示"), text, TMsgIcon::Information, TMsgButtons::Ok});
}

void readOnlyLook(QLineEdit* edit) {
    edit->setReadOnly(true);
    QPalette palette = edit->palette();
    palette.setColor(QPalette::Base, palette.color(QPalette::Button));
    edit->setPalette(palette);
}

}  // namespace

TfrmSmsAndDBLogin::TfrmSmsAndDBLogin(QWidget* parent) : TYbExceptionForm(parent) {
    setWindowTitle(QStringLiteral("登陆Brellow短信辅助工具"));
    auto* layout = new QVBoxLayout(this);
    auto* group = Named(new QGroupBox(QStringLiteral("请录入当前账套的用户密码进入辅助工具"), this),
                        u"gbLogin");
    auto* form = new QFormLayout(group);
    edtQueryDBName = Named(new QLineEdit(group), u"edtQueryDBName");
    edtDBUser = Named(new QLineEdit(group), u"edtDBUser");
    edtDBPassword = Named(new QLineEdit(group), u"edtDBPassword");
    readOnlyLook(edtQueryDBName);
    readOnlyLook(edtDBUser);
    edtDBPassword->setEchoMode(QLineEdit::Password);
    form->addRow(QStringLiteral("当前帐套："), edtQueryDBName);
    form->addRow(QStringLiteral("用户名："), edtDBUser);
    form->addRow(QStringLiteral("密  码："), edtDBPassword);
    layout->addWidget(group);
    btnLogin = Named(new QPushButton(QStringLiteral("登陆"), this), u"btnLogin");
    btnLogin->setDefault(true);
    btnExit = Named(new QPushButton(QStringLiteral("退出"), this), u"btnExit");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnLogin);
    buttons->addWidget(btnExit);
    layout->addLayout(buttons);
    ConnectGuarded(btnLogin, &QPushButton::clicked, this, &TfrmSmsAndDBLogin::btnLoginClick);
    connect(btnExit, &QPushButton::clicked, this, &QDialog::reject);
    edtDBPassword->setFocus();
    FormCreate();
}

void TfrmSmsAndDBLogin::FormCreate() {
    QString host, user, password, smsDBName, queryDBName, lastError;
    bool windowsSecurity = false;
    if (AccountLoad(host, user, password, windowsSecurity, smsDBName, queryDBName, lastError))
        edtQueryDBName->setText(queryDBName);
    else
        ShowMessageBox({QStringLiteral("错误"), lastError, TMsgIcon::Warning, TMsgButtons::Ok});
    TClientDataSet superUser;
    TrlOpenSql(QStringLiteral(" EXEC YB_GetSuperUser "), superUser);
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
    accept();
}

}  // namespace yb
