/*
 * Manages the operators of the SMS account in an eight-column string grid filled from the
 * service's operator list. The buttons act on the account of the current row and then either
 * reload the whole list or change a single cell. The handlers read back cell texts written by
 * FillOperatorGrid: the admin cell against kYes, the quota cell against kUnlimited, and the
 * routing cell against kRouted. Those constants must therefore match between writing and
 * comparing.
 */
#include "client/business/operators/uSmsOperator.h"

#include "client/business/operators/uSmsOperatorEdit.h"
#include "client/business/operators/uSmsOperatorRemaining.h"
#include "client/service/uSmsCom.h"
#include "platform/ui/ModalHook.h"

#include "ui_uSmsOperator.h"

namespace yb {

namespace {

const QString kUnlimited = QStringLiteral("无限制");
const QString kYes = QStringLiteral("是");
const QString kRouted = QStringLiteral("√");

}  // namespace

void SetupOperatorGrid(TStringGridModel& grid) {
    struct TColumn {
        const char16_t* Title;
        int Width;
    };
    // Order must match TOperatorColumn. The 0-wide columns are hidden, but the password column is
    // still read back when modifying.
    static const TColumn columns[] = {{u"行号", 30},          {u"选择", 0},     {u"操作员", 100},
                                      {u"可用短信条数", 100}, {u"接收回复", 0}, {u"是否管理员", 80},
                                      {u"密码", 0},           {u"手机", 80}};
    grid.SetColCount(8);
    grid.SetDefaultRowHeight(21);
    // Columns can be resized, and row selection is turned off.
    grid.SetOptions((grid.Options() | goColSizing) & ~TGridOptions(goRowSelect));
    for (int col = 0; col < 8; ++col) {
        grid.SetCells(col, 0, QString::fromUtf16(columns[col].Title));
        grid.SetColWidth(col, columns[col].Width);
    }
    // The title row plus one empty row numbered 1.
    grid.SetRowCount(2);
    grid.SetCells(ocRowNo, 1, QStringLiteral("1"));
}

QString RemainingText(int remaining) {
    // Any negative count reads as unlimited, not only -1; 5 gives "5".
    return remaining < 0 ? kUnlimited : QString::number(remaining);
}

QString AccountTypeText(int accountType) {
    switch (accountType) {
        case 0:
            return QStringLiteral("促销用户");
        case 1:
            return QStringLiteral("普通正式用户");
        case 2:
            return QStringLiteral("特殊正式用户");
        default:
            return {};
    }
}

void FillOperatorGrid(TStringGridModel& grid, const QVariant& operatorList) {
    // Clears every cell but the row-number column before shrinking, so stale text can't reappear
    // when rows are added back.
    for (int row = 1; row < grid.RowCount(); ++row)
        for (int col = 1; col < grid.ColCount(); ++col)
            grid.SetCells(col, row, QString());
    grid.SetRowCount(2);
    grid.SetCells(ocRowNo, 1, QStringLiteral("1"));
    TClientDataSet operators;
    operators.SetData(operatorList);
    if (!operators.Active() || operators.IsEmpty()) return;
    // One extra row for the titles; three operators give four rows.
    grid.SetRowCount(operators.RecordCount() + 1);
    int row = 1;
    for (operators.First(); !operators.Eof(); operators.Next(), ++row) {
        const auto field = [&](const char16_t* name) -> TField& {
            return operators.FieldByName(name);
        };
        grid.SetCells(ocRowNo, row, QString::number(row));
        grid.SetCells(ocSelect, row, QString());
        grid.SetCells(ocAccount, row, field(u"OperAccount").AsString());
        grid.SetCells(ocRemaining, row, RemainingText(field(u"Remaining").AsInteger()));
        // Any non-empty SendId shows the check mark that btnSendIdClick toggles.
        grid.SetCells(ocSendId, row, field(u"SendId").AsString().isEmpty() ? QString() : kRouted);
        grid.SetCells(ocIsAdmin, row, field(u"IsAdmin").AsBoolean() ? kYes : QStringLiteral("否"));
        grid.SetCells(ocPassword, row, field(u"OperPassword").AsString());
        grid.SetCells(ocMobile, row, field(u"Mobile").AsString());
    }
}

TfrmSmsOperator::TfrmSmsOperator(QWidget* parent)
    : TYbExceptionForm(parent), ui_(std::make_unique<Ui::TfrmSmsOperator>()) {
    ui_->setupUi(this);
    ConnectGuarded(ui_->btnAdd, &QPushButton::clicked, this, &TfrmSmsOperator::btnAddClick);
    ConnectGuarded(ui_->btnModify, &QPushButton::clicked, this, &TfrmSmsOperator::btnModifyClick);
    ConnectGuarded(ui_->btnDelete, &QPushButton::clicked, this, &TfrmSmsOperator::btnDeleteClick);
    ConnectGuarded(ui_->btnRemaining, &QPushButton::clicked, this,
                   &TfrmSmsOperator::btnRemainingClick);
    ConnectGuarded(ui_->btnSendId, &QPushButton::clicked, this, &TfrmSmsOperator::btnSendIdClick);
    connect(ui_->btnClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui_->grdOperator, &QAbstractItemView::doubleClicked, this,
            Guarded([this](const QModelIndex& index) {
                // Only a double-click in the quota column opens the quota editor.
                if (index.column() == ocRemaining) btnRemainingClick();
            }));
    SetupOperatorGrid(Grid());
    int accountType = 0;
    // The account type label is set only when the call succeeds.
    if (GetAccountType(accountType)) ui_->lbSmsType->setText(AccountTypeText(accountType));
    LoadOperators();
}

TfrmSmsOperator::~TfrmSmsOperator() = default;

TStringGridModel& TfrmSmsOperator::Grid() {
    return ui_->grdOperator->Model();
}

void TfrmSmsOperator::LoadOperators() {
    QVariant list;
    GetOperatorList(list);
    // The grid is rebuilt from whatever packet the call leaves in list.
    FillOperatorGrid(Grid(), list);
}

QString TfrmSmsOperator::currentAccount() {
    const int row = Grid().Row();
    // Row 0 is the title row. The empty placeholder row also yields "", so every handler that
    // checks for it does nothing on an empty list.
    return row < 1 ? QString() : Grid().Cells(ocAccount, row).trimmed();
}

void TfrmSmsOperator::btnAddClick() {
    TfrmSmsOperatorEdit edit;
    // Reloads only after an accepted add.
    if (ExecModal(edit) == QDialog::Accepted) LoadOperators();
}

void TfrmSmsOperator::btnModifyClick() {
    const TStringGridModel& grid = Grid();
    const int row = grid.Row();
    // Checked before the account; the title row's text is never kYes, so a title row falls through
    // to the empty-account return.
    if (grid.Cells(ocIsAdmin, row) == kYes) {
        ShowInfoBox(QStringLiteral("不能修改管理员！"));
        return;
    }
    const QString account = currentAccount();
    if (account.isEmpty()) return;
    TfrmSmsOperatorEdit edit;
    edit.SetOperator(account, grid.Cells(ocPassword, row), grid.Cells(ocMobile, row));
    if (ExecModal(edit) != QDialog::Accepted) return;
    // The signed-in operator's own row: the server learns the new name and password.
    if (GetClientAppInfo().OperatorAccount() == account)
        SetCurrentOperator(edit.OperAccount(), edit.OperPassword());
    LoadOperators();
}

void TfrmSmsOperator::btnDeleteClick() {
    const QString account = currentAccount();
    if (account.isEmpty()) return;
    if (Grid().Cells(ocIsAdmin, Grid().Row()) == kYes) {
        ShowInfoBox(QStringLiteral("不能删除管理员！"));
        return;
    }
    if (DeleteOperator(account)) LoadOperators();
}

void TfrmSmsOperator::btnRemainingClick() {
    const QString account = currentAccount();
    if (account.isEmpty()) return;
    TStringGridModel& grid = Grid();
    const int row = grid.Row();
    const QString cell = grid.Cells(ocRemaining, row);
    TfrmOperatorRemaining quota;
    // The unlimited text maps to kNoQuota; other text goes through toInt. On OK only this cell is
    // rewritten from the dialog's result, without reloading.
    quota.SetRemaining(account, cell == kUnlimited ? kNoQuota : cell.toInt());
    if (ExecModal(quota) != QDialog::Accepted) return;
    grid.SetCells(ocRemaining, row, RemainingText(quota.Remaining()));
}

void TfrmSmsOperator::btnSendIdClick() {
    const QString account = currentAccount();
    if (account.isEmpty()) return;
    TStringGridModel& grid = Grid();
    const int row = grid.Row();
    // Toggles routing: an unmarked row is applied and marked, and a marked row is cancelled and
    // cleared, without reloading.
    if (grid.Cells(ocSendId, row) != kRouted) {
        OperatorSendIdApply(account);
        grid.SetCells(ocSendId, row, kRouted);
    } else {
        OperatorSendIdCancel(account);
        grid.SetCells(ocSendId, row, QString());
    }
}

void ShowOperatorManager() {
    TfrmSmsOperator form;
    ExecModal(form);
}

}  // namespace yb
