/*
 * Lets the user pick one SMS account from the sign-in answer in a three-column grid. FillAccounts
 * copies every record into accounts_ and shows one numbered row per account, with row 1 ticked. A
 * double click in the choice column moves the single tick. GetSelectedAccount maps the ticked grid
 * row back to accounts_. The tick text in the grid is the only record of the choice, and grid row
 * r stands for accounts_[r - 1].
 */
#include "client/shell/uSmsAccountSel.h"

#include "platform/data/DB.h"

#include "ui_uSmsAccountSel.h"

#include <QLabel>
#include <QPushButton>

namespace yb {

namespace {

// A row counts as chosen exactly when its choice cell holds this text.
const QString kTick = QStringLiteral("√");

// These are the column indexes of the grid; colCount also serves as the column count.
enum TAccountColumn : int { colRowNo = 0, colChosen = 1, colAccount = 2, colCount = 3 };

// The model takes the column before the row, while these helpers take the row first.
void setCell(TStringGrid& grid, int row, int column, const QString& text) {
    grid.Model().SetCells(column, row, text);
}

QString cellText(const TStringGrid& grid, int row, int column) {
    return grid.Model().Cells(column, row);
}

}  // namespace

TfrmSmsAccountSel::TfrmSmsAccountSel(QWidget* parent)
    : TYbExceptionForm(parent), ui_(std::make_unique<Ui::TfrmSmsAccountSel>()) {
    ui_->setupUi(this);
    lblNote = ui_->lblNote;
    grdAccount = ui_->grdAccount;
    btnOK = ui_->btnOK;
    btnCancel = ui_->btnCancel;
    // OK and Cancel close the dialog directly; the caller reads the choice afterwards.
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    ConnectGuarded(grdAccount, &QAbstractItemView::doubleClicked, this,
                   &TfrmSmsAccountSel::grdAccountDblClick);
    FormCreate();
}

TfrmSmsAccountSel::~TfrmSmsAccountSel() = default;

// Row 0 holds the titles, and the two rows leave one blank data row until FillAccounts runs.
void TfrmSmsAccountSel::FormCreate() {
    TStringGridModel& grid = grdAccount->Model();
    grid.SetOptions(0);
    grid.SetColCount(colCount);
    grid.SetRowCount(2);
    grid.SetDefaultRowHeight(21);
    const int widths[] = {30, 30, 120};
    const QString titles[] = {QStringLiteral("行号"), QStringLiteral("选择"),
                              QStringLiteral("短信帐号")};
    for (int column = 0; column < colCount; ++column) {
        grid.SetColWidth(column, widths[column]);
        setCell(*grdAccount, 0, column, titles[column]);
    }
}

void TfrmSmsAccountSel::FillAccounts(TDataSet& dataSet) {
    accounts_.clear();
    // Every record from the first one on is copied, so the data set's position before the call
    // does not matter.
    dataSet.First();
    while (!dataSet.Eof()) {
        accounts_.push_back({dataSet.FieldByName(u"mAccount").AsString(),
                             dataSet.FieldByName(u"mPassword").AsString(),
                             dataSet.FieldByName(u"sAccount").AsString(),
                             dataSet.FieldByName(u"sPassword").AsString()});
        dataSet.Next();
    }
    // With no records, one blank row numbered 1 stays without a tick, so GetSelectedAccount then
    // clears its outputs.
    if (accounts_.empty()) {
        grdAccount->Model().SetRowCount(2);
        setCell(*grdAccount, 1, colRowNo, QStringLiteral("1"));
        setCell(*grdAccount, 1, colChosen, QString());
        setCell(*grdAccount, 1, colAccount, QString());
        return;
    }
    // One header row plus one row per account: three accounts give four rows, with rows 1 to 3
    // holding accounts_[0] to accounts_[2].
    grdAccount->Model().SetRowCount(static_cast<int>(accounts_.size()) + 1);
    for (int row = 1; row <= static_cast<int>(accounts_.size()); ++row) {
        setCell(*grdAccount, row, colRowNo, QString::number(row));
        setCell(*grdAccount, row, colChosen, row == 1 ? kTick : QString());
        setCell(*grdAccount, row, colAccount,
                accounts_[static_cast<std::size_t>(row - 1)].mAccount);
    }
    // The current cell starts on the first account's name.
    grdAccount->Model().MoveTo(colAccount, 1);
}

void TfrmSmsAccountSel::grdAccountDblClick() {
    const TStringGridModel& grid = grdAccount->Model();
    const int current = grid.Row();
    // Only a double click in the choice column of a data row moves the tick, and the loop then
    // leaves exactly one row ticked.
    if (grid.Col() != colChosen || current < 1) return;
    for (int row = 1; row < grid.RowCount(); ++row)
        setCell(*grdAccount, row, colChosen, row == current ? kTick : QString());
}

// The outputs come in the order mAccount, mPassword, sPassword, sAccount, which differs from the
// struct's field order.
void TfrmSmsAccountSel::GetSelectedAccount(QString& mAccount, QString& mPassword,
                                           QString& sPassword, QString& sAccount) const {
    // The first ticked row wins. A ticked row past the end of accounts_ counts as no choice, and
    // all four outputs are cleared.
    for (int row = 1; row < grdAccount->Model().RowCount(); ++row) {
        if (cellText(*grdAccount, row, colChosen) != kTick) continue;
        const auto index = static_cast<std::size_t>(row - 1);
        if (index >= accounts_.size()) break;
        const TSmsLoginAccount& account = accounts_[index];
        mAccount = account.mAccount;
        mPassword = account.mPassword;
        sPassword = account.sPassword;
        sAccount = account.sAccount;
        return;
    }
    mAccount.clear();
    mPassword.clear();
    sPassword.clear();
    sAccount.clear();
}

}  // namespace yb
