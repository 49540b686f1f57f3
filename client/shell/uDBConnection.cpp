#include "client/shell/uDBConnection.h"

#include "client/service/uSmsCom.h"
#include "platform/ui/Application.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/ModalHook.h"
#include "platform/ui/Screen.h"
#include "platform/win/CommaText.h"

#include <QApplication>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace yb {

namespace {

// The screen's cursor for a while; the previous one comes back however the scope ends.
class TScreenCursorScope {
public:
    explicit TScreenCursorScope(int cursor) : previous_(Screen().Cursor()) {
        Screen().SetCursor(cursor);
    }
    ~TScreenCursorScope() { Screen().SetCursor(previous_); }
    TScreenCursorScope(const TScreenCursorScope&) = delete;
    TScreenCursorScope& operator=(const TScreenCursorScope&) = delete;

private:
    int previous_;
};

void showError(const QString& text) {
    ShowMessageBox({QStringLiteral("错误"), text, TMsgIcon::Warning, TMsgButtons::Ok});
}

void setEditEnabled(QLabel* label, QLineEdit* edit, bool enabled) {
    label->setEnabled(enabled);
    edit->setEnabled(enabled);
    // Greyed with the button face, or back to the window colour.
    const QPalette standard = QApplication::palette(edit);
    QPalette palette = edit->palette();
    palette.setColor(QPalette::Base, standard.color(enabled ? QPalette::Base : QPalette::Button));
    edit->setPalette(palette);
    if (!enabled) edit->clear();
}

}  // namespace

void TDropDownComboBox::showPopup() {
    if (OnDropDown) RunGuarded(OnDropDown);
    QComboBox::showPopup();
}

TfrmDBConnection::TfrmDBConnection(QWidget* parent) : TYbExceptionForm(parent) {
    setWindowTitle(QStringLiteral("查询帐套设置"));
    auto* layout = new QVBoxLayout(this);
    lblNote = Named(new QLabel(QStringLiteral("提示：请先录入sql数据库的用户名称和密码，选择你需要"
                                              "进行查询的账套名称。"),
                               this),
                    u"lblNote");
    lblWarning = Named(
        new QLabel(
            QStringLiteral("注意：在辅助工具中的相关功能可以将您的Brellow账套数据发送到指定"
                           "手机，因此请确保设置中指定手机号码的准确性，避免公司信息的泄漏。"),
            this),
        u"lblWarning");
    lblNote->setWordWrap(true);
    lblWarning->setWordWrap(true);
    layout->addWidget(lblNote);
    layout->addWidget(lblWarning);

    auto* authentication =
        Named(new QGroupBox(QStringLiteral("连接使用"), this), u"gbAuthentication");
    auto* authLayout = new QVBoxLayout(authentication);
    rdoWindows = Named(new QRadioButton(QStringLiteral("Windows 身份验证(&W)"), authentication),
                       u"rdoWindows");
    rdoSQLServer =
        Named(new QRadioButton(QStringLiteral("SQL Server 身份验证(&Q)"), authentication),
              u"rdoSQLServer");
    rdoWindows->setEnabled(false);
    rdoSQLServer->setEnabled(false);
    rdoSQLServer->setChecked(true);
    authLayout->addWidget(rdoWindows);
    authLayout->addWidget(rdoSQLServer);
    layout->addWidget(authentication);

    auto* form = new QFormLayout;
    edtHost = Named(new QComboBox(this), u"edtHost");
    edtHost->setEnabled(false);
    form->addRow(QStringLiteral("数据库服务器(&S)"), edtHost);
    lblUser = Named(new QLabel(QStringLiteral("SQL用户名(&L)"), this), u"lblUser");
    edtUser = Named(new QLineEdit(this), u"edtUser");
    lblUser->setBuddy(edtUser);
    form->addRow(lblUser, edtUser);
    lblPassword = Named(new QLabel(QStringLiteral("SQL密  码(&P)"), this), u"lblPassword");
    edtPassword = Named(new QLineEdit(this), u"edtPassword");
    edtPassword->setEchoMode(QLineEdit::Password);
    lblPassword->setBuddy(edtPassword);
    form->addRow(lblPassword, edtPassword);
    cbQueryDBName = Named(new TDropDownComboBox(this), u"cbQueryDBName");
    cbQueryDBName->setEditable(true);
    cbQueryDBName->setInsertPolicy(QComboBox::NoInsert);
    form->addRow(QStringLiteral("查询帐套(&D)"), cbQueryDBName);
    layout->addLayout(form);

    btnOk = Named(new QPushButton(QStringLiteral("确定"), this), u"btnOk");
    btnOk->setDefault(true);
    btnCancel = Named(new QPushButton(QStringLiteral("取消"), this), u"btnCancel");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);

    ConnectGuarded(btnOk, &QPushButton::clicked, this, &TfrmDBConnection::btnOkClick);
    ConnectGuarded(btnCancel, &QPushButton::clicked, this, &TfrmDBConnection::btnCancelClick);
    ConnectGuarded(rdoWindows, &QRadioButton::clicked, this, &TfrmDBConnection::rdoWindowsClick);
    ConnectGuarded(rdoSQLServer, &QRadioButton::clicked, this,
                   &TfrmDBConnection::rdoSQLServerClick);
    cbQueryDBName->OnDropDown = [this] { cbQueryDBNameDropDown(); };
}

void TfrmDBConnection::showEvent(QShowEvent* e) {
    TYbExceptionForm::showEvent(e);
    if (shown_) return;
    shown_ = true;
    RunGuarded([this] { FormShow(); });
}

void TfrmDBConnection::FormShow() {
    LoadDBSettings();
}

void TfrmDBConnection::LoadDBSettings() {
    QString host, user, password, smsDBName, queryDBName, lastError;
    bool windowsSecurity = false;
    if (!AccountLoad(host, user, password, windowsSecurity, smsDBName, queryDBName, lastError)) {
        showError(lastError);
        return;
    }
    edtHost->clear();
    edtHost->addItem(QStringLiteral("本机"));
    edtUser->setText(user);
    edtPassword->setText(password);
    cbQueryDBName->setEditText(queryDBName);
    rdoSQLServer->setChecked(true);
}

void TfrmDBConnection::cbQueryDBNameDropDown() {
    if (!rdoSQLServer->isChecked()) return;
    const QString user = edtUser->text().trimmed();
    if (user.isEmpty()) {
        ShowInfoBox(QStringLiteral("请输入SQL数据库用户名！"));
        edtUser->setFocus();
        return;
    }
    QString names, lastError;
    if (!GetAccountNames(QStringLiteral("127.0.0.1"), user, edtPassword->text().trimmed(), names,
                         lastError)) {
        ShowInfoBox(lastError);
        return;
    }
    const QString text = cbQueryDBName->currentText();
    cbQueryDBName->clear();
    cbQueryDBName->addItems(SetCommaText(names));
    cbQueryDBName->setEditText(text);
}

void TfrmDBConnection::btnOkClick() {
    const QString user = edtUser->text().trimmed();
    if (rdoSQLServer->isChecked() && user.isEmpty()) {
        ShowInfoBox(QStringLiteral("请输入SQL数据库用户名！"));
        edtUser->setFocus();
        return;
    }
    const QString queryDBName = cbQueryDBName->currentText().trimmed();
    if (queryDBName.isEmpty()) {
        ShowInfoBox(QStringLiteral("请选择或录入查询帐套！"));
        cbQueryDBName->setFocus();
        return;
    }
    {
        const TScreenCursorScope busy(crHourGlass);
        QString lastError;
        if (!AccountSave(QStringLiteral("127.0.0.1"), user, edtPassword->text().trimmed(), false,
                         QString(), queryDBName, lastError)) {
            showError(lastError);
            Abort();
        }
    }
    ShowInfoBox(QStringLiteral("操作成功"));
    accept();
}

void TfrmDBConnection::btnCancelClick() {
    reject();
}

void TfrmDBConnection::rdoWindowsClick() {
    setEditEnabled(lblUser, edtUser, false);
    setEditEnabled(lblPassword, edtPassword, false);
}

void TfrmDBConnection::rdoSQLServerClick() {
    setEditEnabled(lblUser, edtUser, true);
    setEditEnabled(lblPassword, edtPassword, true);
    edtUser->setFocus();
}

bool ShowDBConnection() {
    TfrmDBConnection dialog(Application().Window());
    return ExecModal(dialog) == QDialog::Accepted;
}

}  // namespace yb
