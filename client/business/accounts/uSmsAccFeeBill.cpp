/*
 * Shows the account's consumption summary in a three-column string grid. SetupFeeBillGrid writes
 * the preset names. The constructor then calls GetFeeBill and, only if it succeeds, lets
 * FillFeeBillGrid overwrite them with the account and the server's fees. The buttons open the
 * gift-message details modally and the message history through a callback from Windows().
 */
#include "client/business/accounts/uSmsAccFeeBill.h"

#include "client/business/accounts/uSmsAccPresentFeeInfo.h"
#include "client/service/uSmsCom.h"
#include "client/shell/ybCommands.h"
#include "client/shell/ybWindows.h"
#include "platform/ui/Application.h"
#include "platform/ui/ModalHook.h"

#include "ui_uSmsAccFeeBill.h"

namespace yb {

void SetupFeeBillGrid(TStringGridModel& grid) {
    // The table index is the row. Entry 1 is empty, which leaves row 1 blank between the account
    // row and the fee rows.
    static const char16_t* const names[] = {u"帐户名称",       u"",
                                            u"已充值总金额",   u"已充值总条数",
                                            u"普通发送次数",   u"扣减可发送条数",
                                            u"及时语发送次数", u"扣减可发送条数",
                                            u"手机查询次数",   u"扣减可发送条数",
                                            u"定时发送次数",   u"扣减可发送条数",
                                            u"日程发送条数",   u"钱包发送条数",
                                            u"电网发送条数",   u"已发送总条数",
                                            u"当前可发送条数"};
    grid.SetFixedRows(0);
    grid.SetFixedCols(0);
    grid.SetColCount(3);
    // 17 is the size of the names table; the row count and both loops must change with it.
    grid.SetRowCount(17);
    grid.SetDefaultRowHeight(21);
    grid.SetOptions(grid.Options() | goRowSelect);
    const int widths[] = {50, 150, 80};
    for (int col = 0; col < 3; ++col)
        grid.SetColWidth(col, widths[col]);
    for (int row = 0; row < 17; ++row)
        grid.SetCells(1, row, QString::fromUtf16(names[row]));
}

void FillFeeBillGrid(TStringGridModel& grid, TClientDataSet& fees, const QString& account) {
    // Two leading rows plus one per record: 5 records give 7 rows and drop the preset rows past
    // that. Column 0 is never written.
    grid.SetRowCount(fees.RecordCount() + 2);
    grid.SetCells(2, 0, account);
    int row = 2;
    // The row advances with the record cursor, so record n lands in row n + 2.
    for (fees.First(); !fees.Eof(); fees.Next(), ++row) {
        grid.SetCells(1, row, fees.FieldByName(u"FeeName").AsString());
        grid.SetCells(2, row, fees.FieldByName(u"FeeNum").AsString());
    }
}

TfrmSmsAccFeeBill::TfrmSmsAccFeeBill(QWidget* parent)
    : TYbExceptionForm(parent), ui_(std::make_unique<Ui::TfrmSmsAccFeeBill>()) {
    ui_->setupUi(this);
    ui_->grdFeeBill->setStyleSheet(QStringLiteral("background-color: white;"));
    ConnectGuarded(ui_->Button1, &QPushButton::clicked, this, &TfrmSmsAccFeeBill::Button1Click);
    ConnectGuarded(ui_->btnSmsRecord, &QPushButton::clicked, this,
                   &TfrmSmsAccFeeBill::btnSmsRecordClick);
    connect(ui_->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    SetupFeeBillGrid(Grid());
    TClientDataSet fees;
    QString account;
    // If GetFeeBill fails, the preset names stay with no numbers.
    if (GetFeeBill(fees, account)) FillFeeBillGrid(Grid(), fees, account);
}

TfrmSmsAccFeeBill::~TfrmSmsAccFeeBill() = default;

TStringGridModel& TfrmSmsAccFeeBill::Grid() {
    return ui_->grdFeeBill->Model();
}

void TfrmSmsAccFeeBill::Button1Click() {
    ShowPresentFeeInfo();
}

void TfrmSmsAccFeeBill::btnSmsRecordClick() {
    // All messages of a chosen range, not only the new ones.
    if (const auto& history = Windows().ShowSmsHistory) history();
}

void ShowFeeBill() {
    TfrmSmsAccFeeBill form(Application().Window());
    ExecModal(form);
}

}  // namespace yb
