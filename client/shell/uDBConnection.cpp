/*
 * Edits the relay server's query-database login in a modal dialog. On its first show the dialog
 * loads the stored settings through AccountLoad. Opening the database list asks the server for the
 * names under the typed login. OK checks the user and the database name, saves them through
 * AccountSave and closes with Accepted. The two radio buttons only switch the user and password
 * edits between enabled and disabled.
 */
#include "client/shell/uDBConnection.h"

#include "client/service/uSmsCom.h"
#include "platform/ui/Application.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/ModalHook.h"
#include "platform/ui/Screen.h"
#include "platform/win/CommaText.h"

#include "ui_uDBConnection.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace yb {

namespace {

// Every failure of a load or save is shown in this warning box, titled 错误.
void showError(const QString& text) {
    ShowMessageBox({QStringLiteral("错误"), text, TMsgIcon::Warning, TMsgButtons::Ok});
}

// Disabling also clears the edit, so choosing Windows mode drops a typed user and password, and
// choosing SQL Server again starts them empty.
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

// The handler runs before the list opens, so the items it loads are the ones shown; a raise in it
// is reported and the list still opens.
void TDropDownComboBox::showPopup() {
    if (OnDropDown) RunGuarded(OnDropDown);
    QComboBox::showPopup();
}

TfrmDBConnection::TfrmDBConnection(QWidget* parent)
    : TYbExceptionForm(parent), ui_(std::make_unique<Ui::TfrmDBConnection>()) {
    ui_->setupUi(this);
    KeepSizeOnceShown(*this);
    lblNote = ui_->lblNote;
    lblWarning = ui_->lblWarning;
    rdoWindows = ui_->rdoWindows;
    rdoSQLServer = ui_->rdoSQLServer;
    edtHost = ui_->edtHost;
    lblUser = ui_->lblUser;
    edtUser = ui_->edtUser;
    lblPassword = ui_->lblPassword;
    edtPassword = ui_->edtPassword;
    cbQueryDBName = ui_->cbQueryDBName;
    btnOk = ui_->btnOk;
    btnCancel = ui_->btnCancel;

    ConnectGuarded(btnOk, &QPushButton::clicked, this, &TfrmDBConnection::btnOkClick);
    ConnectGuarded(btnCancel, &QPushButton::clicked, this, &TfrmDBConnection::btnCancelClick);
    ConnectGuarded(rdoWindows, &QRadioButton::clicked, this, &TfrmDBConnection::rdoWindowsClick);
    ConnectGuarded(rdoSQLServer, &QRadioButton::clicked, this,
                   &TfrmDBConnection::rdoSQLServerClick);
    // This is the combo's own hook rather than a signal: TDropDownComboBox calls it from
    // showPopup.
    cbQueryDBName->OnDropDown = [this] { cbQueryDBNameDropDown(); };
}

TfrmDBConnection::~TfrmDBConnection() = default;

void TfrmDBConnection::showEvent(QShowEvent* e) {
    TYbExceptionForm::showEvent(e);
    // shown_ keeps the load to the first show, so hiding and showing the dialog again keeps what
    // was typed.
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
    // On a failed load only the error is shown, and the edits keep the values the form file gave
    // them.
    if (!AccountLoad(host, user, password, windowsSecurity, smsDBName, queryDBName, lastError)) {
        showError(lastError);
        return;
    }
    edtHost->clear();
    // The host list gets this single entry each time, whatever host was loaded.
    edtHost->addItem(QStringLiteral("本机"));
    edtUser->setText(user);
    edtPassword->setText(password);
    cbQueryDBName->setEditText(queryDBName);
    rdoSQLServer->setChecked(true);
}

void TfrmDBConnection::cbQueryDBNameDropDown() {
    // In Windows mode the drop-down lists what it already holds.
    if (!rdoSQLServer->isChecked()) return;
    const QString user = edtUser->text().trimmed();
    if (user.isEmpty()) {
        ShowInfoBox(QStringLiteral("请输入SQL数据库用户名！"));
        edtUser->setFocus();
        return;
    }
    QString names, lastError;
    // Names come from the local server with the typed login; the user was checked just above
    // because the call needs one.
    if (!GetAccountNames(QStringLiteral("127.0.0.1"), user, edtPassword->text().trimmed(), names,
                         lastError)) {
        ShowInfoBox(lastError);
        return;
    }
    // clear() would also wipe the typed name, so it is kept and put back after the list is
    // refilled.
    const QString text = cbQueryDBName->currentText();
    cbQueryDBName->clear();
    cbQueryDBName->addItems(SetCommaText(names));
    cbQueryDBName->setEditText(text);
}

void TfrmDBConnection::btnOkClick() {
    const QString user = edtUser->text().trimmed();
    // A user is required only in SQL Server mode; a database name is required in both modes.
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
        // The busy cursor lasts only for the save, so it is normal again before any message box
        // shows.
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

// Gives true only when OK saved the settings and accepted the dialog; Cancel or closing the window
// gives false.
bool ShowDBConnection() {
    TfrmDBConnection dialog(Application().Window());
    return ExecModal(dialog) == QDialog::Accepted;
}

}  // namespace yb
