/*
 * Dialog listing one child account's recharges in a grid bound to DataSource, which reads
 * ClientDataSet. SetChildAccount has to come before the first show, because the first showEvent
 * runs FormShow once. FormShow fetches the charges for childAccount_ and loads the returned packet
 * into ClientDataSet.
 */
#include "client/business/accounts/uSmsChildAccountChargeInfo.h"

#include "client/service/uSmsCom.h"
#include "lib/UIclassic/utlSMSGrid.h"

#include "ui_uSmsChildAccountChargeInfo.h"

namespace yb {

TfrmChildAccountChargeInfo::TfrmChildAccountChargeInfo(QWidget* parent)
    : TYbExceptionForm(parent), ui_(std::make_unique<Ui::TfrmChildAccountChargeInfo>()) {
    ui_->setupUi(this);
    TSMSDbGrid& grid = Grid();
    grid.SetOptions(TSMSDbGrid::CommonOptions);
    grid.SetDefaultRowHeight(22);
    grid.AddColumns({{u"CardNo", u"充值卡号", 101},
                     {u"ChargeMoney", u"充值金额", 0},
                     {u"ChargeTime", u"充值时间", 150}});
    grid.SetDataSource(&DataSource);
    connect(ui_->btnClose, &QPushButton::clicked, this, &QDialog::reject);
}

TfrmChildAccountChargeInfo::~TfrmChildAccountChargeInfo() {
    // The grid is a child widget deleted by the base QWidget destructor, after DataSource is
    // destroyed, so it is detached here to keep it from pointing at a destroyed source.
    Grid().SetDataSource(nullptr);
}

TSMSDbGrid& TfrmChildAccountChargeInfo::Grid() {
    return *ui_->Grid;
}

void TfrmChildAccountChargeInfo::SetChildAccount(const QString& account) {
    // Setting the same account again leaves the edit untouched.
    if (account == childAccount_) return;
    childAccount_ = account;
    ui_->edtChildAccount->setText(account);
}

void TfrmChildAccountChargeInfo::showEvent(QShowEvent* event) {
    TYbExceptionForm::showEvent(event);
    // Only the first show fetches; later shows keep the loaded list.
    if (shown_) return;
    shown_ = true;
    RunGuarded([this] { FormShow(); });
}

void TfrmChildAccountChargeInfo::FormShow() {
    QVariant packet;
    QString lastError;
    ShowRefusal(GetChildAccountChargeInfo(childAccount_, packet, lastError), lastError);
    ClientDataSet.SetData(packet);
}

}  // namespace yb
