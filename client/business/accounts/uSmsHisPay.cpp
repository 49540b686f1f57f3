/*
 * Modal dialog showing the account's past recharges in a string grid. The constructor fetches the
 * payments into a local dataset with GetHistoryPay. It passes that dataset, or null when the fetch
 * fails, to FillHistoryPayGrid, which writes a header row and one numbered row per record.
 * ShowHisPay builds the dialog on the stack and runs it modally.
 */
#include "client/business/accounts/uSmsHisPay.h"

#include "client/service/uSmsCom.h"
#include "platform/ui/Application.h"
#include "platform/ui/ModalHook.h"

#include "ui_uSmsHisPay.h"

namespace yb {

void FillHistoryPayGrid(TStringGridModel& grid, TClientDataSet* payments) {
    grid.SetColCount(3);
    grid.SetDefaultRowHeight(21);
    grid.SetOptions(grid.Options() | goRowSelect);
    grid.SetCells(0, 0, QStringLiteral("行号"));
    grid.SetCells(1, 0, QStringLiteral("充值金额"));
    grid.SetCells(2, 0, QStringLiteral("充值时间"));
    grid.SetColWidth(0, 30);
    grid.SetColWidth(1, 80);
    grid.SetColWidth(2, 150);  // a whole date and time
    // The header plus a row numbered 1, so a missing dataset still shows one empty numbered line.
    grid.SetRowCount(2);
    grid.SetCells(0, 1, QStringLiteral("1"));
    if (!payments) return;
    // For example, 3 records give 4 rows numbered 1 to 3 under the header, and 0 records leave
    // only the header.
    grid.SetRowCount(payments->RecordCount() + 1);
    int row = 1;
    for (payments->First(); !payments->Eof(); payments->Next(), ++row) {
        grid.SetCells(0, row, QString::number(row));
        grid.SetCells(1, row, payments->FieldByName(u"UserMoney").AsString());
        grid.SetCells(2, row, payments->FieldByName(u"ChargeTime").AsString());
    }
}

TfrmSmsHisPay::TfrmSmsHisPay(QWidget* parent)
    : TYbExceptionForm(parent), ui_(std::make_unique<Ui::TfrmSmsHisPay>()) {
    ui_->setupUi(this);
    connect(ui_->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    TClientDataSet payments;
    FillHistoryPayGrid(Grid(), GetHistoryPay(payments) ? &payments : nullptr);
}

TfrmSmsHisPay::~TfrmSmsHisPay() = default;

TStringGridModel& TfrmSmsHisPay::Grid() {
    return ui_->grdHisPay->Model();
}

void ShowHisPay() {
    TfrmSmsHisPay form(Application().Window());
    ExecModal(form);
}

}  // namespace yb
