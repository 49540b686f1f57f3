/*
 * Recharges the SMS account with a prepaid card number and password through CardPay, once both are
 * filled and the user confirms in a box that names the account. Other buttons open the recharge
 * history and, modally, the low-balance alarm dialog. The lblTaobao label opens the configured
 * shop address through the shell. It is enabled only when OnlineShopUrl gives an address at
 * construction, and its clicks arrive through the event filter, not through a signal.
 */
#include "client/business/accounts/USMSPayApply.h"

#include "client/business/accounts/uSMSSetBalance.h"
#include "client/business/accounts/uSmsHisPay.h"
#include "client/service/uSmsCom.h"
#include "platform/ui/Application.h"
#include "platform/ui/KeyPress.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/ModalHook.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ShellOpen.h"
#include "platform/win/IniFile.h"
#include "platform/win/ModulePath.h"

#include "ui_USMSPayApply.h"

#include <QDir>
#include <QMouseEvent>
#include <QUrl>

namespace yb {

bool IsWebAddress(const QString& text) {
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == u"http" || scheme == u"https") && !url.host().isEmpty();
}

QString OnlineShopUrl() {
    // The ini file is read anew on each call, so an edited address takes effect on the next click.
    const TIniFile ini(QDir(LibraryFolder()).filePath(QStringLiteral("mvServer.ini")));
    const QString url = ini.ReadString(u"System", u"OnlineShopUrl", QString()).trimmed();
    return IsWebAddress(url) ? url : QString();
}

TfrmSMSPayApply::TfrmSMSPayApply(QWidget* parent)
    : TYbExceptionForm(parent), ui_(std::make_unique<Ui::TfrmSMSPayApply>()) {
    ui_->setupUi(this);
    KeepSizeOnceShown(*this);
    ui_->CbPayType->setCurrentIndex(0);
    ui_->EdtAccount->setText(GetClientAppInfo().FSmsAccount);
    ui_->lblTaobao->setCursor(Qt::PointingHandCursor);
    ui_->lblTaobao->setEnabled(!OnlineShopUrl().isEmpty());
    ui_->lblTaobao->installEventFilter(this);
    SetEnterMovesFocus(*ui_->CbPayType, *ui_->edtCardNo);
    SetEnterMovesFocus(*ui_->edtCardNo, *ui_->edtCardPas);
    SetEnterMovesFocus(*ui_->edtCardPas, *ui_->BtOK);
    ConnectGuarded(ui_->BtOK, &QPushButton::clicked, this, &TfrmSMSPayApply::BtOKClick);
    connect(ui_->BtCancel, &QPushButton::clicked, this, &QDialog::reject);
    ConnectGuarded(ui_->Bthistory, &QPushButton::clicked, this, &TfrmSMSPayApply::BthistoryClick);
    ConnectGuarded(ui_->btnAlarmSet, &QPushButton::clicked, this,
                   &TfrmSMSPayApply::btnAlarmSetClick);
}

TfrmSMSPayApply::~TfrmSMSPayApply() = default;

bool TfrmSMSPayApply::eventFilter(QObject* watched, QEvent* event) {
    // Reacts to the release of any mouse button while the label is enabled, then passes the event
    // on to the base filter.
    if (watched == ui_->lblTaobao && event->type() == QEvent::MouseButtonRelease &&
        ui_->lblTaobao->isEnabled())
        RunGuarded([this] { lblTaobaoClick(); });
    return TYbExceptionForm::eventFilter(watched, event);
}

void TfrmSMSPayApply::BtOKClick() {
    const QString cardNo = ui_->edtCardNo->text().trimmed();
    const QString cardPass = ui_->edtCardPas->text().trimmed();
    if (cardNo.isEmpty()) {
        ShowInfoBox(QStringLiteral("充值卡号不能为空，请录入充值卡号！"));
        ui_->edtCardNo->setFocus();
        return;
    }
    if (cardPass.isEmpty()) {
        ShowInfoBox(QStringLiteral("充值卡密码不能为空，请录入充值卡密码！"));
        ui_->edtCardPas->setFocus();
        return;
    }
    // Anything but OK returns without recharging and keeps the typed card data.
    if (ShowMessageBox({QStringLiteral("系统提示"),
                        QStringLiteral("系统将为账户%1充值，请确认！").arg(ui_->EdtAccount->text()),
                        TMsgIcon::None, TMsgButtons::OkCancel}) != IDOK)
        return;
    QString message;
    // A refusal shows CardPay's own message text.
    if (CardPay(cardNo, cardPass, message))
        ShowInfoBox(QStringLiteral("充值成功！"));
    else
        ShowInfoBox(message);
}

void TfrmSMSPayApply::lblTaobaoClick() {
    const QString url = OnlineShopUrl();
    // The address is checked again because the file may have changed since the label was enabled.
    if (!url.isEmpty()) ShellOpen({url, QString()});
}

void TfrmSMSPayApply::BthistoryClick() {
    ShowHisPay();
}

void TfrmSMSPayApply::btnAlarmSetClick() {
    TfrmSMSSetBalance alarm;
    ExecModal(alarm);
}

void ShowPayApplyForm() {
    TfrmSMSPayApply form(Application().Window());
    ExecModal(form);
}

}  // namespace yb
