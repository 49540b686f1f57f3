/*
 * Lets the operator pick one enabled SMS group from a string grid with a choice column, a name
 * column, an SP-code column and a hidden id column. The free functions work on the grid model
 * alone: filling marks row 1, and toggling keeps at most one row marked. The window loads the
 * group list in FormCreate. A double click toggles the mark or picks a row, and OK requires a
 * marked row. SelectSmsGroup reads the marked row only after the dialog was accepted.
 */
#include "client/messaging/send/uSmsSelGroup.h"

#include "platform/ui/MessageBox.h"
#include "platform/ui/ModalHook.h"
#include "ui_uSmsSelGroup.h"

#include <QPushButton>

namespace yb {

namespace {

// Filling, toggling and reading all compare against this mark; any other cell text counts as not
// chosen.
const QString kChosen = QStringLiteral("√");

}  // namespace

void SetupSelGroupGrid(TStringGridModel& grid) {
    struct TColumn {
        const char16_t* Title;
        int Width;
    };
    // The id column has zero width, so it is hidden but still holds the group id that
    // ChosenSmsGroup reads back.
    static const TColumn columns[sgcCount] = {
        {u"行号", 30}, {u"选择", 30}, {u"电网名称", 100}, {u"电网号码", 300}, {u"Id", 0}};
    grid.SetColCount(sgcCount);
    grid.SetDefaultRowHeight(21);
    for (int col = 0; col < sgcCount; ++col) {
        grid.SetCells(col, 0, QString::fromUtf16(columns[col].Title));
        grid.SetColWidth(col, columns[col].Width);
    }
}

void FillSelGroupGrid(TStringGridModel& grid, const TSMSGroups& groups) {
    // The row counter advances only for enabled groups, so disabled groups leave no gaps; for
    // example, enabled, disabled, enabled fills rows 1 and 2.
    int row = 0;
    for (int i = 0; i < groups.Count(); ++i) {
        const TSMSGroupRef group = groups.Items(i);
        if (!group->Enabled()) continue;
        ++row;
        // Row 0 is the title row, so the grid always has one more row than the groups shown so
        // far.
        grid.SetRowCount(row + 1);
        grid.SetCells(sgcRowNo, row, QString::number(row));
        grid.SetCells(sgcChoice, row, row == 1 ? kChosen : QString());
        grid.SetCells(sgcName, row, group->GroupName());
        grid.SetCells(sgcSpCode, row, group->SpCode());
        grid.SetCells(sgcId, row, QString::number(group->Id()));
    }
    // Without any enabled group, a single blank row numbered 1 remains; its empty id makes
    // ToggleGroupChoice ignore it and ChosenSmsGroup return false.
    if (row > 0) return;
    grid.SetRowCount(2);
    grid.SetCells(sgcRowNo, 1, QStringLiteral("1"));
    for (int col = sgcChoice; col < sgcCount; ++col)
        grid.SetCells(col, 1, QString());
}

void ToggleGroupChoice(TStringGridModel& grid, int row, bool checkOnly) {
    // The title row, rows out of range and id-less rows are left alone.
    if (row <= 0 || row >= grid.RowCount() || grid.Cells(sgcId, row).isEmpty()) return;
    const bool chosen = grid.Cells(sgcChoice, row) == kChosen;
    // A double click outside the choice column passes checkOnly, so it never clears the row it is
    // about to accept.
    if (checkOnly && chosen) return;
    // For example, with row 2 marked, toggling row 3 marks only row 3; toggling row 3 again
    // without checkOnly leaves no row marked.
    for (int r = 1; r < grid.RowCount(); ++r)
        grid.SetCells(sgcChoice, r, r == row && !chosen ? kChosen : QString());
}

bool AnyGroupChosen(const TStringGridModel& grid) {
    for (int row = 1; row < grid.RowCount(); ++row)
        if (grid.Cells(sgcChoice, row) == kChosen) return true;
    return false;
}

bool ChosenSmsGroup(const TStringGridModel& grid, TSmsGroupRec& group) {
    // An empty id in row 1 means the grid holds only the blank placeholder row.
    if (grid.RowCount() < 2 || grid.Cells(sgcId, 1).isEmpty()) return false;
    for (int row = 1; row < grid.RowCount(); ++row) {
        if (grid.Cells(sgcChoice, row) != kChosen) continue;
        bool isNumber = false;
        const int id = grid.Cells(sgcId, row).toInt(&isNumber);
        // An id cell that does not parse as a number gives -1.
        group.Id = isNumber ? id : -1;
        group.Name = grid.Cells(sgcName, row);
        group.SpCode = grid.Cells(sgcSpCode, row);
        return true;
    }
    return false;
}

TfrmSelGroup::TfrmSelGroup(QWidget* parent)
    : TYbExceptionForm(parent), ui_(std::make_unique<Ui::TfrmSelGroup>()) {
    ui_->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    grdSmsGroup = ui_->grdSmsGroup;
    btnOK = ui_->btnOK;
    btnClose = ui_->btnClose;
    ConnectGuarded(btnOK, &QPushButton::clicked, this, &TfrmSelGroup::btnOKClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    ConnectGuarded(grdSmsGroup, &QAbstractItemView::doubleClicked, this,
                   &TfrmSelGroup::grdSmsGroupDblClick);
    FormCreate();
}

TfrmSelGroup::~TfrmSelGroup() = default;

void TfrmSelGroup::FormCreate() {
    setWindowTitle(QStringLiteral("选择电网"));
    TStringGridModel& grid = grdSmsGroup->Model();
    SetupSelGroupGrid(grid);
    // The list is held before the grid is filled from it, and it stays alive as long as the window
    // does.
    groups_.emplace(false);
    FillSelGroupGrid(grid, groups_->Groups());
}

void TfrmSelGroup::btnOKClick() {
    // OK only checks for a mark; reading the group is left to SelectSmsGroup after the dialog
    // closes.
    if (AnyGroupChosen(grdSmsGroup->Model())) {
        accept();
        return;
    }
    ShowMessageBox({QStringLiteral("系统提示"), QStringLiteral("请选择一个电网！"),
                    TMsgIcon::Information, TMsgButtons::Ok});
}

void TfrmSelGroup::grdSmsGroupDblClick() {
    TStringGridModel& grid = grdSmsGroup->Model();
    // A double click in the choice column only toggles the mark and keeps the dialog open.
    if (grid.Col() == sgcChoice) {
        ToggleGroupChoice(grid, grid.Row(), false);
        return;
    }
    // Elsewhere the row is marked, never cleared, and the dialog closes. On the placeholder row
    // nothing gets marked, so SelectSmsGroup returns false even though the dialog was accepted.
    ToggleGroupChoice(grid, grid.Row(), true);
    accept();
}

bool SelectSmsGroup(TSmsGroupRec& group) {
    TfrmSelGroup form;
    if (ExecModal(form) != QDialog::Accepted) return false;
    // An accepted dialog alone is not enough: the result depends on a marked row with an id.
    return ChosenSmsGroup(form.grdSmsGroup->Model(), group);
}

}  // namespace yb
