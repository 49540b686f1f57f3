/*
 * Lists the general report rules in a string grid and hands adding and editing to the modal rule
 * editor, reloading the grid only when the editor reports a save. The grid is set up once by
 * SetupRuleListGrid and then filled by FillRuleListGrid from the rule-list query. The hidden ID
 * column is what CurrentRuleId reads to pick the rule for editing or deleting. Deleting runs a
 * two-statement batch, shows its outcome, rebinds and reloads.
 */
#include "client/business/reports/uSmsRuleList.h"

#include "client/business/reports/uSmsRuleMod.h"
#include "client/service/uSkinData.h"
#include "client/service/uSmsCom.h"
#include "platform/ui/MessageBox.h"

#include "ui_uSmsRuleList.h"

#include <QShowEvent>

namespace yb {

namespace {

// Must equal the number of entries in the column table and the TRuleListColumn values 0 to 7.
constexpr int kColumns = 8;

void ShowSystemBox(const QString& text) {
    ShowMessageBox({QStringLiteral("系统提示"), text, TMsgIcon::Information, TMsgButtons::Ok});
}

}  // namespace

void SetupRuleListGrid(TStringGridModel& grid) {
    struct TColumn {
        const char16_t* Title;
        int Width;  // 0: hidden
    };
    // Width 0 hides the ID and quick-query-code columns; they still hold the data that
    // CurrentRuleId reads.
    static const TColumn columns[kColumns] = {
        {u"行号", 30},       {u"报告名称", 120}, {u"对应模块", 100},   {u"手机号码", 160},
        {u"已发送次数", 70}, {u"ID", 0},         {u"快速查询代码", 0}, {u"启用", 40}};
    grid.SetColCount(kColumns);
    grid.SetFixedCols(1);
    grid.SetFixedRows(1);
    grid.SetDefaultRowHeight(21);
    grid.SetOptions(grid.Options() | goRowSelect | goColSizing);
    for (int col = 0; col < kColumns; ++col) {
        grid.SetCells(col, 0, QString::fromUtf16(columns[col].Title));
        grid.SetColWidth(col, columns[col].Width);
    }
    grid.SetRowCount(2);
}

void FillRuleListGrid(TStringGridModel& grid, TDataSet& rules) {
    // Row 0 is the title row, so the first rule lands in row 1 and takes the number 1.
    int row = 0;
    if (rules.Active()) {
        for (rules.First(); !rules.Eof(); rules.Next()) {
            ++row;
            if (grid.RowCount() <= row) grid.SetRowCount(row + 1);
            const auto text = [&rules](const char16_t* field) {
                return rules.FieldByName(field).AsString();
            };
            grid.SetCells(rlNo, row, QString::number(row));
            grid.SetCells(rlName, row, text(u"RuleName"));
            grid.SetCells(rlModule, row, text(u"QRYNAME"));
            grid.SetCells(rlPhones, row, text(u"Phones"));
            grid.SetCells(rlSendCount, row, text(u"SendCount"));
            grid.SetCells(rlId, row, text(u"RuleID"));
            grid.SetCells(rlCustomQueryCode, row, text(u"CustomQueryCode"));
            grid.SetCells(
                rlEnabled, row,
                text(u"Enabled").toInt() == 1 ? QStringLiteral("是") : QStringLiteral("否"));
        }
    }
    // Shrinking to row + 1 drops rows left from a longer earlier fill: 3 rules after 5 leave 4
    // rows.
    if (row > 0) {
        grid.SetRowCount(row + 1);
        return;
    }
    // No rule, or a closed data set, keeps one blank row numbered 1 with its other cells cleared;
    // its empty ID makes edit and delete do nothing.
    grid.SetRowCount(2);
    grid.SetCells(rlNo, 1, QStringLiteral("1"));
    for (int col = 1; col < kColumns; ++col)
        grid.SetCells(col, 1, QString());
}

TfrmRuleList::TfrmRuleList(QWidget* parent)
    : TYbExceptionForm(parent), ui_(std::make_unique<Ui::TfrmRuleList>()) {
    ui_->setupUi(this);
    ui_->lblTitle->setText(QStringLiteral("经营报告设置"));
    setWindowTitle(QStringLiteral("经营报告设置"));
    ConnectGuarded(ui_->btnadd, &QPushButton::clicked, this, &TfrmRuleList::btnaddClick);
    ConnectGuarded(ui_->Btnmod, &QPushButton::clicked, this, &TfrmRuleList::BtnmodClick);
    ConnectGuarded(ui_->btndel, &QPushButton::clicked, this, &TfrmRuleList::btndelClick);
    // A double-click on the grid edits the current rule, like the modify button.
    ConnectGuarded(ui_->StringGrid1, &QTableView::doubleClicked, this, &TfrmRuleList::BtnmodClick);
}

TfrmRuleList::~TfrmRuleList() = default;

TStringGridModel& TfrmRuleList::Grid() {
    return ui_->StringGrid1->Model();
}

void TfrmRuleList::showEvent(QShowEvent* event) {
    TYbExceptionForm::showEvent(event);
    // Only shows that the program asks for apply the skin; spontaneous ones from the window
    // system, such as restoring a minimised window, do not.
    if (!event->spontaneous()) RunGuarded([this] { ApplySkin(*this); });
}

void TfrmRuleList::InitRuleList() {
    SetupRuleListGrid(Grid());
    LoadRuleList();
}

void TfrmRuleList::LoadRuleList() {
    TClientDataSet rules;
    OpenSql(RuleListSql(), rules);
    FillRuleListGrid(Grid(), rules);
}

int TfrmRuleList::CurrentRuleId(QString* name) {
    TStringGridModel& grid = Grid();
    const int row = grid.Row();
    // Row 0 is the title row, and a row out of range counts as no rule.
    if (row < 1 || row >= grid.RowCount()) return 0;
    const QString id = grid.Cells(rlId, row);
    if (id.isEmpty()) return 0;
    if (name) *name = grid.Cells(rlName, row);
    return id.toInt();
}

void TfrmRuleList::btnaddClick() {
    if (ShowRuleEditor(0)) LoadRuleList();
}

void TfrmRuleList::BtnmodClick() {
    const int id = CurrentRuleId();
    if (id == 0) return;
    if (ShowRuleEditor(id)) LoadRuleList();
}

void TfrmRuleList::btndelClick() {
    QString name;
    const int id = CurrentRuleId(&name);
    if (id == 0) return;
    // Any answer but OK leaves the rule in place.
    if (ShowMessageBox({QStringLiteral("系统提示"),
                        QStringLiteral("确实要删除经营报告%1吗？").arg(name), TMsgIcon::Question,
                        TMsgButtons::OkCancel}) != IDOK)
        return;
    ShowSystemBox(DoSql(DeleteRuleBatchSql(id)) ? QStringLiteral("删除成功！")
                                                : QStringLiteral("删除失败！"));
    // Rebinding and reloading run whether or not the delete succeeded.
    BindingMobil();
    LoadRuleList();
}

std::unique_ptr<QWidget> RuleListPage(QWidget* owner) {
    auto page = std::make_unique<TfrmRuleList>(owner);
    page->InitRuleList();
    return page;
}

}  // namespace yb
