/*
 * Manages the quick query codes in a string grid whose columns follow TQueryCodeColumn. FormCreate
 * sets up the grid and fills it from the code list query. Each code's allowed mobiles come from
 * GetCodeMobiles. The row buttons act on the current numbered row, found by numberedRow; row 0
 * means there is none. State changes and mobile edits go to the server first. A grid cell is
 * rewritten only after DoSql reports success, so the grid shows what was stored.
 */
#include "client/business/querycodes/uSmsSimpleNameSet.h"

#include "client/business/querycodes/uSmsCodeGroup.h"
#include "client/business/querycodes/uSmsSetMobil.h"
#include "client/business/querycodes/uSmsSimpleNameDetail.h"
#include "client/service/uSmsCom.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/ModalHook.h"
#include "platform/ui/Screen.h"

#include "ui_uSmsSimpleNameSet.h"

namespace yb {

namespace {

// The two texts of the state column; QueryCodeStateText maps only state 1 to kEnabled.
const QString kEnabled = QStringLiteral("已启用");
const QString kDisabled = QStringLiteral("未启用");

}  // namespace

// ORDER BY CODEID fixes the order of the grid rows, and so the row numbers.
QString QueryCodeListSql() {
    return QStringLiteral(
        "SELECT QRYCODE, QRYNAME, PARAMS, STATE, CONTENT FROM SMS_QUERYCODE_SET ORDER BY CODEID");
}

// For enabled the statement sets STATE to 1, else to 0. The code is passed through SqlStr rather
// than pasted in.
QString QueryCodeStateSql(const QString& code, bool enabled) {
    return QStringLiteral("UPDATE SMS_QUERYCODE_SET SET STATE = ") + (enabled ? u'1' : u'0') +
           QStringLiteral(" WHERE QRYCODE = ") + SqlStr(code);
}

// The delete always comes first, so the code's own mobiles are replaced, not merged.
QString ReplaceCodeMobilesSql(const QString& code, const QString& mobiles) {
    QString sql = QStringLiteral("DELETE FROM SMS_CODEMOBIL_SET WHERE QRYCODE = ") + SqlStr(code);
    // SkipEmptyParts drops empty pieces, e.g. "138,,139," gives two values. An empty or all-comma
    // list returns only the delete, which clears the code's own mobiles.
    const QStringList list = mobiles.split(u',', Qt::SkipEmptyParts);
    if (list.isEmpty()) return sql;
    return sql + QStringLiteral("\rGO\r") +
           KeyValueInsertScript(QStringLiteral("SMS_CODEMOBIL_SET"), QStringLiteral("QryCode"),
                                code, QStringLiteral("Mobil"), list);
}

// Any state other than 1, e.g. 0 or 2, shows as kDisabled.
QString QueryCodeStateText(int state) {
    return state == 1 ? kEnabled : kDisabled;
}

// Builds the title row and the column widths. A width of 0 hides a column on screen while its
// cells still hold values. SetRowCount(2) leaves one blank data row when no codes are loaded.
void SetupQueryCodeGrid(TStringGridModel& grid) {
    struct TColumn {
        const char16_t* Title;
        int Width;
    };
    // The array order must follow TQueryCodeColumn, since the loop below uses one index for the
    // array and for the column.
    static const TColumn columns[] = {{u"行号", 30},      {u"短信代码", 100}, {u"适用版本", 0},
                                      {u"功能名称", 160}, {u"存储过程", 0},   {u"参数定义", 300},
                                      {u"状态", 60},      {u"功能说明", 0},   {u"详细内容", 0},
                                      {u"查询手机", 100}};
    grid.SetColCount(10);
    grid.SetDefaultRowHeight(21);
    grid.SetOptions(grid.Options() | goRowSelect | goColSizing);
    for (int col = 0; col < 10; ++col) {
        grid.SetCells(col, 0, QString::fromUtf16(columns[col].Title));
        grid.SetColWidth(col, columns[col].Width);
    }
    grid.SetRowCount(2);
}

void FillQueryCodeGrid(TStringGridModel& grid, TDataSet& codes,
                       const std::function<QString(const QString& code)>& mobilesOf) {
    // An inactive or empty data set leaves the grid as SetupQueryCodeGrid left it: the title row
    // and one blank row.
    if (!codes.Active() || codes.IsEmpty()) return;
    int row = 1;
    // Data rows start at 1, below the title row. row moves with each record, so three records
    // leave row at 4, and the row count becomes 4: the title plus three rows.
    for (codes.First(); !codes.Eof(); codes.Next(), ++row) {
        const QString code = codes.FieldByName(u"QRYCODE").AsString();
        grid.SetCells(qcRowNo, row, QString::number(row));
        grid.SetCells(qcCode, row, code);
        grid.SetCells(qcName, row, codes.FieldByName(u"QRYNAME").AsString());
        grid.SetCells(qcParams, row, codes.FieldByName(u"PARAMS").AsString());
        grid.SetCells(qcState, row, QueryCodeStateText(codes.FieldByName(u"STATE").AsInteger()));
        grid.SetCells(qcContent, row, codes.FieldByName(u"CONTENT").AsString());
        // mobilesOf runs once per record; with GetCodeMobiles that is one query per code.
        grid.SetCells(qcMobiles, row, mobilesOf(code));
    }
    // max keeps at least one data row below the title.
    grid.SetRowCount(std::max(row, 2));
}

void SetAllQueryCodeStates(TStringGridModel& grid, bool enabled,
                           const std::function<bool(const QString& sql)>& doSql) {
    // The loop stops at the first row whose number cell is empty, so the blank row is never sent.
    // A failed update leaves that row's state cell unchanged, and the loop goes on with the next
    // row.
    for (int row = 1; row < grid.RowCount() && !grid.Cells(qcRowNo, row).isEmpty(); ++row)
        if (doSql(QueryCodeStateSql(grid.Cells(qcCode, row), enabled)))
            grid.SetCells(qcState, row, QueryCodeStateText(enabled ? 1 : 0));
}

// Passed as mobilesOf to FillQueryCodeGrid and used to re-read single rows after edits.
QString GetCodeMobiles(const QString& code) {
    return JoinedMobiles(CodeMobilesSql(code));
}

TfrmSmsSimpleNameSet::TfrmSmsSimpleNameSet(QWidget* parent)
    : TYbExceptionForm(parent), ui_(std::make_unique<Ui::TfrmSmsSimpleNameSet>()) {
    ui_->setupUi(this);
    KeepSizeOnceShown(*this);
    ConnectGuarded(ui_->Button1, &QPushButton::clicked, this, &TfrmSmsSimpleNameSet::Button1Click);
    ConnectGuarded(ui_->Button2, &QPushButton::clicked, this, &TfrmSmsSimpleNameSet::Button2Click);
    ConnectGuarded(ui_->Button3, &QPushButton::clicked, this, &TfrmSmsSimpleNameSet::Button3Click);
    ConnectGuarded(ui_->Button5, &QPushButton::clicked, this, &TfrmSmsSimpleNameSet::Button5Click);
    ConnectGuarded(ui_->Button6, &QPushButton::clicked, this, &TfrmSmsSimpleNameSet::Button6Click);
    ConnectGuarded(ui_->Button7, &QPushButton::clicked, this, &TfrmSmsSimpleNameSet::Button7Click);
    ConnectGuarded(ui_->Button8, &QPushButton::clicked, this, &TfrmSmsSimpleNameSet::Button8Click);
    ConnectGuarded(ui_->Button9, &QPushButton::clicked, this, &TfrmSmsSimpleNameSet::Button9Click);
    ConnectGuarded(ui_->btnHelp, &QPushButton::clicked, this, &TfrmSmsSimpleNameSet::btnHelpClick);
    // A double-click ignores the clicked index and uses the current row, the same way Button1 does
    // through showDetail.
    connect(ui_->StringGrid1, &QAbstractItemView::doubleClicked, this,
            Guarded([this](const QModelIndex&) { StringGrid1DblClick(); }));
    // Runs last, after setupUi, because it fills the grid widget.
    FormCreate();
}

TfrmSmsSimpleNameSet::~TfrmSmsSimpleNameSet() = default;

TStringGridModel& TfrmSmsSimpleNameSet::Grid() {
    return ui_->StringGrid1->Model();
}

void TfrmSmsSimpleNameSet::FormCreate() {
    ui_->lbSP->setText(OperatorInfo());
    SetupQueryCodeGrid(Grid());
    // When the list query throws, the grid keeps its title and blank row. numberedRow then returns
    // 0 and every row button does nothing.
    TClientDataSet codes;
    try {
        OpenSql(QueryCodeListSql(), codes);
    } catch (...) {  // NOLINT(bugprone-empty-catch): an unreadable list keeps the blank row
        return;
    }
    FillQueryCodeGrid(Grid(), codes, &GetCodeMobiles);
}

// Example: the title row (0) gives 0, and the blank row 1 of an empty list gives 0 because its
// number cell is empty.
int TfrmSmsSimpleNameSet::numberedRow() {
    const int row = Grid().Row();
    return row >= 1 && !Grid().Cells(qcRowNo, row).isEmpty() ? row : 0;
}

// Passes five cells of the current row to the detail dialog; without a numbered row nothing opens.
void TfrmSmsSimpleNameSet::showDetail() {
    const int row = numberedRow();
    if (row == 0) return;
    const TStringGridModel& grid = Grid();
    ShowQueryCodeDetail(grid.Cells(qcCode, row), grid.Cells(qcVersion, row),
                        grid.Cells(qcName, row), grid.Cells(qcContent, row),
                        grid.Cells(qcParams, row));
}

void TfrmSmsSimpleNameSet::Button1Click() {
    showDetail();
}

void TfrmSmsSimpleNameSet::StringGrid1DblClick() {
    showDetail();
}

void TfrmSmsSimpleNameSet::Button2Click() {
    // The code groups are kept in their own window; afterwards every code's mobiles are read
    // again, since a group lends its mobiles to its codes.
    if (numberedRow() == 0) return;
    ShowCodeGroupManager();
    // Uses the same stop rule as SetAllQueryCodeStates and runs one mobiles query per numbered
    // row.
    for (int row = 1; row < Grid().RowCount() && !Grid().Cells(qcRowNo, row).isEmpty(); ++row)
        Grid().SetCells(qcMobiles, row, GetCodeMobiles(Grid().Cells(qcCode, row)));
}

void TfrmSmsSimpleNameSet::Button3Click() {
    reject();
}

// The grid cell changes only when DoSql reports that the update ran.
void TfrmSmsSimpleNameSet::setState(bool enabled) {
    const int row = numberedRow();
    if (row == 0) return;
    if (DoSql(QueryCodeStateSql(Grid().Cells(qcCode, row), enabled)))
        Grid().SetCells(qcState, row, QueryCodeStateText(enabled ? 1 : 0));
}

void TfrmSmsSimpleNameSet::Button6Click() {
    setState(true);
}

void TfrmSmsSimpleNameSet::Button7Click() {
    setState(false);
}

void TfrmSmsSimpleNameSet::Button5Click() {
    // DoSql runs each row's update; failed rows keep their old state text.
    SetAllQueryCodeStates(Grid(), true, &DoSql);
}

void TfrmSmsSimpleNameSet::Button9Click() {
    SetAllQueryCodeStates(Grid(), false, &DoSql);
}

// With group id 0 the mobile dialog loads the code's list. Cancel returns at once without writing.
// A failed write shows the hint and keeps the old cell.
void TfrmSmsSimpleNameSet::Button8Click() {
    const int row = numberedRow();
    if (row == 0) return;
    const QString code = Grid().Cells(qcCode, row);
    QString mobiles;
    if (!EditMobileList(0, code, mobiles)) return;
    if (!DoSql(ReplaceCodeMobilesSql(code, mobiles))) {
        ShowQueryHint(QStringLiteral("指定手机不成功，请稍候再试。"));
        return;
    }
    // The cell is read back from the server instead of taking mobiles, because the shown list also
    // includes the mobiles of the code's groups. BindingMobil is reached only after a successful
    // write.
    Grid().SetCells(qcMobiles, row, GetCodeMobiles(code));
    BindingMobil();
}

void TfrmSmsSimpleNameSet::btnHelpClick() {
    ShowHelpTopic(QStringLiteral("查询代码设置"));
}

// The form lives on the stack and is destroyed when ExecModal returns.
void ShowQueryCodeManager() {
    TfrmSmsSimpleNameSet form;
    ExecModal(form);
}

}  // namespace yb
