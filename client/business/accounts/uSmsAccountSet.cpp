/*
 * Edits the SMS account the query service uses and its polling interval in minutes. The first show
 * fills the fields from GetAccount. OK requires an account and a password, normalizes the
 * interval, and saves with SetAccount. A successful save accepts the dialog, so ShowAccountSetForm
 * returns true. The interval field takes only digits and is normalized again each time it loses
 * focus.
 */
#include "client/business/accounts/uSmsAccountSet.h"

#include "client/service/uSmsCom.h"
#include "platform/ui/Application.h"
#include "platform/ui/KeyPress.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/ModalHook.h"
#include "platform/ui/Screen.h"

#include "ui_uSmsAccountSet.h"

#include <QEvent>

namespace yb {

QString NormalizeSmsInterval(const QString& text) {
    const QString trimmed = text.trimmed();
    // An all-zero value is no interval either: the minimum is one minute.
    bool ok = false;
    // "00" converts to 0 and becomes "1". Non-numeric text fails ok and is returned unchanged, as
    // is any nonzero value, such as " 5 " with its spaces.
    if (trimmed.isEmpty() || (trimmed.toInt(&ok) == 0 && ok)) return QStringLiteral("1");
    return text;
}

TfrmSmsAccountSet::TfrmSmsAccountSet(QWidget* parent)
    : TYbExceptionForm(parent), ui_(std::make_unique<Ui::TfrmSmsAccountSet>()) {
    ui_->setupUi(this);
    KeepSizeOnceShown(*this);
    SetEnterMovesFocus(*ui_->EdtSmsAccount, *ui_->EdtPassword);
    SetEnterMovesFocus(*ui_->EdtPassword, *ui_->EdtSmsTime);
    SetOnKeyPress(*ui_->EdtSmsTime, [this](QChar& key) {
        // Enter moves focus to OK instead of being typed. Digits and backspace pass; every other
        // key is cleared.
        if (key == u'\r') {
            ui_->BtOK->setFocus();
            key = QChar(0);
        } else if (!(key >= u'0' && key <= u'9') && key != u'\b') {
            key = QChar(0);
        }
    });
    // Loss of focus arrives through eventFilter and runs EdtSmsTimeExit.
    ui_->EdtSmsTime->installEventFilter(this);
    ConnectGuarded(ui_->BtOK, &QPushButton::clicked, this, &TfrmSmsAccountSet::BtOKClick);
    connect(ui_->BtCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui_->btnHelp, &QPushButton::clicked, this,
            Guarded([] { ShowHelpTopic(QStringLiteral("短信账号设置与密码处理")); }));
}

TfrmSmsAccountSet::~TfrmSmsAccountSet() = default;

void TfrmSmsAccountSet::showEvent(QShowEvent* event) {
    TYbExceptionForm::showEvent(event);
    if (shown_) return;
    shown_ = true;
    RunGuarded([this] { FormShow(); });
}

bool TfrmSmsAccountSet::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ui_->EdtSmsTime && event->type() == QEvent::FocusOut)
        RunGuarded([this] { EdtSmsTimeExit(); });
    return TYbExceptionForm::eventFilter(watched, event);
}

void TfrmSmsAccountSet::FormShow() {
    QString account, password, runDB;
    int interval = 0;
    bool isRun = false;
    GetAccount(account, password, runDB, interval, isRun);
    ui_->EdtSmsAccount->setText(account);
    ui_->EdtPassword->setText(password);
    // A stored interval of 0 shows as the default 3.
    ui_->EdtSmsTime->setText(interval != 0 ? QString::number(interval) : QStringLiteral("3"));
}

void TfrmSmsAccountSet::EdtSmsTimeExit() {
    const QString text = NormalizeSmsInterval(ui_->EdtSmsTime->text());
    // The text is written only when normalization changed it.
    if (text != ui_->EdtSmsTime->text()) ui_->EdtSmsTime->setText(text);
}

void TfrmSmsAccountSet::BtOKClick() {
    const QString account = ui_->EdtSmsAccount->text().trimmed();
    const QString password = ui_->EdtPassword->text().trimmed();
    if (account.isEmpty()) {
        ShowInfoBox(QStringLiteral("短信账号不能为空，请先录入短信账号！"));
        ui_->EdtSmsAccount->setFocus();
        return;
    }
    if (password.isEmpty()) {
        ShowInfoBox(QStringLiteral("验证密码不能为空，请先录入验证密码！"));
        ui_->EdtPassword->setFocus();
        return;
    }
    // Normalizing here covers a click on OK without leaving the field. Text that is not a number
    // becomes 0 through toInt.
    const int interval = NormalizeSmsInterval(ui_->EdtSmsTime->text()).trimmed().toInt();
    QString runDB;
    // "T" is tried first and "R" only if that fails, both with the same account, password and
    // interval.
    if (SetAccount(account, password, QStringLiteral("T"), interval, runDB) ||
        SetAccount(account, password, QStringLiteral("R"), interval, runDB)) {
        ShowInfoBox(QStringLiteral("操作成功！"));
        accept();
        return;
    }
    ShowInfoBox(QStringLiteral("操作失败，请确认正确输入了您的短信帐号和密码，稍后重试！"));
}

bool ShowAccountSetForm() {
    TfrmSmsAccountSet form(Application().Window());
    // True only after a successful save, the one path that accepts.
    return ExecModal(form) == QDialog::Accepted;
}

}  // namespace yb
