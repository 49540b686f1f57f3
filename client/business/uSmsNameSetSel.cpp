/*
 * Lists the quick query codes from SMS_QUERYCODE_SET in a five-column grid and returns the row the
 * user picks. SelectQueryModule builds the form, has LoadModules run the query and fill rows from
 * row 1 down, and then runs the form modally. OK or a double-click goes through
 * StringGrid1DblClick, which copies the row's cells into the form's fields before accepting. The
 * caller copies them out through the getters only when the dialog was accepted; otherwise its
 * outputs are left untouched.
 */
#include "client/business/uSmsNameSetSel.h"

#include "client/service/uSmsCom.h"
#include "platform/data/DBClient.h"
#include "platform/ui/ModalHook.h"
#include "platform/ui/Screen.h"

#include "ui_uSmsNameSetSel.h"

namespace yb {

namespace {

// These are the grid column indexes. mcCode to mcParams follow the SELECT's field order, so column
// c holds field c - 1.
enum : int { mcRowNo = 0, mcCode = 1, mcName = 2, mcId = 3, mcParams = 4 };

}  // namespace

QString QueryModulesSql(bool includeBuiltIn) {
    // The list text from GetReportCodeList is placed between the parentheses as it is. With
    // includeBuiltIn set, no filter is added.
    const QString where = includeBuiltIn ? QString()
                                         : QStringLiteral(" WHERE QryCode not in (") +
                                               GetReportCodeList() + QStringLiteral(")");
    return QStringLiteral(" SELECT QRYCODE, QRYNAME,codeid,Params FROM SMS_QUERYCODE_SET   ") +
           where + QStringLiteral("  ORDER BY CODEID ");
}

void SetupQueryModuleGrid(TStringGridModel& grid) {
    const QStringList titles{QStringLiteral("行号"), QStringLiteral("查询代码"),
                             QStringLiteral("模块名称"), QStringLiteral("编号"),
                             QStringLiteral("参数说明")};
    // Widths of 0 hide the key and parameter columns, but StringGrid1DblClick still reads them.
    const int widths[] = {30, 60, 200, 0, 0};
    grid.SetColCount(5);
    grid.SetDefaultRowHeight(21);
    grid.SetOptions(grid.Options() | goRowSelect);
    for (int col = 0; col < 5; ++col) {
        grid.SetCells(col, 0, titles[col]);
        grid.SetColWidth(col, widths[col]);
    }
    // One data row numbered 1 stays under the titles. Its key cell is empty, so picking it does
    // nothing.
    grid.SetRowCount(2);
    grid.SetCells(mcRowNo, 1, QStringLiteral("1"));
}

TfrmSmsNameSetSel::TfrmSmsNameSetSel(QWidget* parent)
    : TYbExceptionForm(parent), ui_(std::make_unique<Ui::TfrmSmsNameSetSel>()) {
    ui_->setupUi(this);
    KeepSizeOnceShown(*this);
    ConnectGuarded(ui_->Button2, &QPushButton::clicked, this,
                   &TfrmSmsNameSetSel::StringGrid1DblClick);
    connect(ui_->Button3, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui_->StringGrid1, &QAbstractItemView::doubleClicked, this,
            Guarded([this](const QModelIndex&) { StringGrid1DblClick(); }));
    SetupQueryModuleGrid(Grid());
}

TfrmSmsNameSetSel::~TfrmSmsNameSetSel() = default;

TStringGridModel& TfrmSmsNameSetSel::Grid() {
    return ui_->StringGrid1->Model();
}

void TfrmSmsNameSetSel::LoadModules(bool includeBuiltIn) {
    TClientDataSet rows;
    OpenSql(QueryModulesSql(includeBuiltIn), rows);
    // A failed or empty query leaves the placeholder row from SetupQueryModuleGrid.
    if (!rows.Active() || rows.IsEmpty()) return;
    TStringGridModel& grid = Grid();
    int row = 1;
    for (rows.First(); !rows.Eof(); rows.Next(), ++row) {
        grid.SetCells(mcRowNo, row, QString::number(row));
        for (int col = mcCode; col <= mcParams; ++col)
            grid.SetCells(col, row, rows.Field(col - 1).AsString());
    }
    // After the loop, row is one past the last record. Three records give row 4, so the grid keeps
    // rows 0 to 3.
    grid.SetRowCount(std::max(row, 2));
}

void TfrmSmsNameSetSel::StringGrid1DblClick() {
    const TStringGridModel& grid = Grid();
    const int row = grid.Row();
    // Row 0 is the title row, and an empty key marks the placeholder row, so neither of them
    // closes the dialog.
    if (row < 1 || grid.Cells(mcId, row).isEmpty()) return;
    qryCode_ = grid.Cells(mcCode, row);
    qryName_ = grid.Cells(mcName, row);
    params_ = grid.Cells(mcParams, row);
    codeId_ = grid.Cells(mcId, row).toInt();
    accept();
}

bool SelectQueryModule(int& codeId, QString& qryCode, QString& qryName, bool includeBuiltIn,
                       QString& params) {
    TfrmSmsNameSetSel form;
    form.LoadModules(includeBuiltIn);
    if (ExecModal(form) != QDialog::Accepted) return false;
    codeId = form.CodeId();
    qryCode = form.QryCode();
    qryName = form.QryName();
    params = form.Params();
    return true;
}

}  // namespace yb
