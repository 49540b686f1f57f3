/*
 * Lists the customer accounts filed by this account and files new ones. The list shows in a
 * read-only grid bound through DataSource to ClientDataSet. The constructor loads the list, and
 * filing an account reloads it. The charge-info button or a double-click opens the recharge
 * details of the current row. Keys typed in the account field go through FilterMobileKey, which
 * can clear a key to drop it.
 */
#include "client/business/accounts/uSmsChildAccount.h"

#include "client/business/accounts/uSmsChildAccountChargeInfo.h"
#include "client/service/uSmsCom.h"
#include "lib/UIclassic/utlSMSGrid.h"
#include "platform/ui/Grids.h"
#include "platform/ui/ModalHook.h"

#include "ui_uSmsChildAccount.h"

#include <QKeyEvent>

namespace yb {

TfrmSmsChildAccount::TfrmSmsChildAccount(QWidget* parent)
    : TYbExceptionForm(parent), ui_(std::make_unique<Ui::TfrmSmsChildAccount>()) {
    ui_->setupUi(this);
    setMinimumSize(550, 370);
    // Digits only: composed text would pass by the key filter.
    ui_->edtChildAccount->setAttribute(Qt::WA_InputMethodEnabled, false);
    ui_->edtChildAccount->installEventFilter(this);
    TSMSDbGrid& grid = Grid();
    grid.SetOptions(TSMSDbGrid::CommonOptions | dgEditing);
    grid.SetReadOnly(true);
    grid.SetDefaultRowHeight(24);
    grid.AddColumns({{u"Account", u"帐号", 105},
                     {u"Company", u"公司", 90},
                     {u"Contactor", u"联系人", 79},
                     {u"Remaining", u"短信剩余条数", 95},
                     {u"ChargeTotal", u"充值总金额", 87},
                     {u"NetChargeTotal", u"网上充值金额", 84},
                     {u"LastChargeTime", u"最近充值时间", 128},
                     {u"BBOperAccount", u"报备操作员", 76},
                     {u"YHPeriodChargeTotal", u"5至8月充值金额", 105}});
    grid.SetDataSource(&DataSource);
    // A double-click does the same as the charge-info button.
    grid.OnDblClick = Guarded([this](TgaCustomGrid&) { GridDblClick(); });
    ConnectGuarded(ui_->btnAddChildAccount, &QPushButton::clicked, this,
                   &TfrmSmsChildAccount::btnAddChildAccountClick);
    ConnectGuarded(ui_->btnChargeInfo, &QPushButton::clicked, this,
                   &TfrmSmsChildAccount::btnChargeInfoClick);
    connect(ui_->btnClose, &QPushButton::clicked, this, &QDialog::reject);
    // Runs guarded, so a refusal inside the load does not stop the form from being built.
    RunGuarded([this] { LoadChildAccounts(); });
}

TfrmSmsChildAccount::~TfrmSmsChildAccount() {
    // The grid is a child widget that lives until the base destructor, after ClientDataSet and
    // DataSource are gone. Unbinding it here keeps it from pointing at them.
    Grid().SetDataSource(nullptr);
}

TSMSDbGrid& TfrmSmsChildAccount::Grid() {
    return *ui_->Grid;
}

bool TfrmSmsChildAccount::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ui_->edtChildAccount && event->type() == QEvent::KeyPress) {
        const auto& keyEvent = static_cast<const QKeyEvent&>(*event);
        QChar key = GridKeyChar(keyEvent);
        // Enter, Escape and the moving keys carry no typed character here.
        if (!key.isNull() && key != u'\r' && key.unicode() != 27) {
            const QLineEdit& edit = *ui_->edtChildAccount;
            // Passes the length of the field and of its selection. When the filter clears the key,
            // returning true swallows the event, so the field never sees it.
            FilterMobileKey(static_cast<int>(edit.text().size()),
                            static_cast<int>(edit.selectedText().size()), key);
            if (key.isNull()) return true;
        }
    }
    return TYbExceptionForm::eventFilter(watched, event);
}

void TfrmSmsChildAccount::LoadChildAccounts() {
    QVariant packet;
    QString lastError;
    // SetData is reached only when the call succeeded.
    ShowRefusal(GetChildAccountChargeInfos(packet, lastError), lastError);
    ClientDataSet.SetData(packet);
}

void TfrmSmsChildAccount::btnAddChildAccountClick() {
    const QString account = ui_->edtChildAccount->text();
    if (account.isEmpty()) {
        ShowInfoBox(QStringLiteral("必须填写要报备的客户注册帐号！"));
        // Abort ends the handler here, so an empty account never reaches AddChildAccount.
        Abort();
    }
    QString lastError;
    ShowRefusal(AddChildAccount(account, lastError), lastError);
    // Reached only after a successful filing. The field is cleared and the list is reloaded so the
    // new account shows.
    ShowInfoBox(QStringLiteral("客户报备成功！"));
    ui_->edtChildAccount->clear();
    LoadChildAccounts();
}

void TfrmSmsChildAccount::btnChargeInfoClick() {
    // Does nothing when the list is not loaded or is empty, or when the current row has no
    // account.
    if (!ClientDataSet.Active() || ClientDataSet.IsEmpty()) return;
    const QString account = ClientDataSet.FieldByName(u"Account").AsString();
    if (account.isEmpty()) return;
    TfrmChildAccountChargeInfo form;
    form.SetChildAccount(account);
    ExecModal(form);
}

void ShowSmsChildAccount() {
    // Opened with no parent, unlike the other Show functions here.
    TfrmSmsChildAccount form;
    ExecModal(form);
}

}  // namespace yb
