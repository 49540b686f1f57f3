/*
 * Lets the user mark which of the operator's groups a contact belongs to. GroupLinkSql left-joins
 * every group to that contact's links, and FillGroupLinkGrid puts "√" in the mark column of each
 * linked row. The toggle and mark-all helpers change only that column. SelectContactorGroups runs
 * the dialog and, on OK, reads the marked rows back as ids and names. The form itself writes
 * nothing to the database; only the new-group editor does.
 */
#include "client/messaging/contacts/uSmsContactorGroupLink.h"

#include "client/messaging/contacts/uSmsContactor.h"
#include "client/messaging/contacts/uSmsContactorGroupEdit.h"
#include "client/service/uSmsCom.h"
#include "platform/ui/ModalHook.h"

#include "ui_uSmsContactorGroupLink.h"

namespace yb {

namespace {

// A mark cell holds exactly this text or is empty, and every test compares against it.
const QString kMarked = QStringLiteral("√");

const TListColumn kGroupLinkColumns[] = {
    {u"行号", 30}, {u"选择", 30}, {u"分组", 120, u"FullName"}, {u"Id", -1, u"Id"}};

// Groups exist when there is a data row and the first one has a name, so a grid whose only data
// row is blank counts as empty.
bool hasGroups(const TStringGridModel& grid) {
    return grid.RowCount() > 1 && !grid.Cells(glcName, 1).isEmpty();
}

}  // namespace

QString GroupLinkSql(qint64 operId, qint64 contactorId) {
    // The link filter sits in the subquery, so groups without a link still appear, with a NULL
    // GroupId.
    return QStringLiteral(
               " SELECT g.Id, g.FullName, l.GroupId  FROM sms_ContactorGroup g  LEFT JOIN   "
               "(SELECT * FROM sms_ContactorGroup_Link WHERE OperId=%1 AND ContactorId=%2) l  "
               "ON g.Id=l.GroupId WHERE g.OperId=%1")
        .arg(SqlInt(operId), SqlInt(contactorId));
}

void SetupGroupLinkGrid(TStringGridModel& grid) {
    SetupListGrid(grid, kGroupLinkColumns);
}

void FillGroupLinkGrid(TStringGridModel& grid, TDataSet& rows) {
    FillListGrid(grid, kGroupLinkColumns, rows);
    // An inactive or empty dataset leaves the grid as FillListGrid made it.
    if (!rows.Active() || rows.IsEmpty()) return;
    TField& linked = rows.FieldByName(u"GroupId");
    // Grid row 1 pairs with the first record, and each Next advances both.
    int row = 1;
    for (rows.First(); !rows.Eof(); rows.Next(), ++row)
        grid.SetCells(glcMark, row, linked.AsString().isEmpty() ? QString() : kMarked);
}

void ToggleGroupLink(TStringGridModel& grid, int row) {
    // Rows out of range and rows without a name are ignored.
    if (row < 1 || row >= grid.RowCount() || grid.Cells(glcName, row).isEmpty()) return;
    grid.SetCells(glcMark, row, grid.Cells(glcMark, row) == kMarked ? QString() : kMarked);
}

void MarkAllGroupLinks(TStringGridModel& grid, TMarkAll how) {
    if (!hasGroups(grid)) return;
    for (int row = 1; row < grid.RowCount(); ++row) {
        const bool marked = grid.Cells(glcMark, row) == kMarked;
        // Select marks every row, SelectNone clears every row, and Invert marks exactly the rows
        // that were not marked before.
        const bool mark = how == TMarkAll::Select || (how == TMarkAll::Invert && !marked);
        grid.SetCells(glcMark, row, mark ? kMarked : QString());
    }
}

void MarkedGroupLinks(const TStringGridModel& grid, QStringList& ids, QStringList& names) {
    // Both lists are cleared first, so with no groups they come back empty instead of keeping old
    // entries.
    ids.clear();
    names.clear();
    if (!hasGroups(grid)) return;
    for (int row = 1; row < grid.RowCount(); ++row) {
        if (grid.Cells(glcMark, row) != kMarked) continue;
        ids.append(grid.Cells(glcId, row));
        names.append(grid.Cells(glcName, row));
    }
}

TfrmSmsContactorGroupLink::TfrmSmsContactorGroupLink(QWidget* parent)
    : TYbExceptionForm(parent), ui_(std::make_unique<Ui::TfrmSmsContactorGroupLink>()) {
    ui_->setupUi(this);
    SetupGroupLinkGrid(Grid());
    Grid().SetOptions((Grid().Options() | goRowSelect) & ~TGridOptions(goEditing));
    ConnectGuarded(ui_->grdGroup, &QAbstractItemView::doubleClicked, this,
                   &TfrmSmsContactorGroupLink::grdGroupDblClick);
    ConnectGuarded(ui_->btnSelectAll, &QPushButton::clicked, this,
                   &TfrmSmsContactorGroupLink::btnSelectAllClick);
    ConnectGuarded(ui_->btnSelectNone, &QPushButton::clicked, this,
                   &TfrmSmsContactorGroupLink::btnSelectNoneClick);
    ConnectGuarded(ui_->btnInvert, &QPushButton::clicked, this,
                   &TfrmSmsContactorGroupLink::btnInvertClick);
    ConnectGuarded(ui_->btnNewGroup, &QPushButton::clicked, this,
                   &TfrmSmsContactorGroupLink::btnNewGroupClick);
    ConnectGuarded(ui_->btnOK, &QPushButton::clicked, this, &TfrmSmsContactorGroupLink::btnOKClick);
    ConnectGuarded(ui_->btnCancel, &QPushButton::clicked, this,
                   &TfrmSmsContactorGroupLink::btnCancelClick);
}

TfrmSmsContactorGroupLink::~TfrmSmsContactorGroupLink() = default;

TStringGridModel& TfrmSmsContactorGroupLink::Grid() {
    return ui_->grdGroup->Model();
}

void TfrmSmsContactorGroupLink::LoadGroups(qint64 contactorId) {
    contactorId_ = contactorId;
    OpenSql(GroupLinkSql(ContactorOperId(), contactorId), ClientDataSet1);
    FillGroupLinkGrid(Grid(), ClientDataSet1);
}

void TfrmSmsContactorGroupLink::grdGroupDblClick() {
    ToggleGroupLink(Grid(), Grid().Row());
}

void TfrmSmsContactorGroupLink::btnSelectAllClick() {
    MarkAllGroupLinks(Grid(), TMarkAll::Select);
}

void TfrmSmsContactorGroupLink::btnSelectNoneClick() {
    MarkAllGroupLinks(Grid(), TMarkAll::SelectNone);
}

void TfrmSmsContactorGroupLink::btnInvertClick() {
    MarkAllGroupLinks(Grid(), TMarkAll::Invert);
}

void TfrmSmsContactorGroupLink::btnNewGroupClick() {
    TfrmSmsContactorGroupEdit editor;
    editor.PrepareNew();
    if (ExecModal(editor) != QDialog::Accepted) return;
    LoadGroups(contactorId_);
    // Reloading sets every mark from the stored links, so marks toggled before creating the group
    // are lost; the last row is then selected.
    Grid().SetRow(Grid().RowCount() - 1);
}

void TfrmSmsContactorGroupLink::btnOKClick() {
    accept();
}

void TfrmSmsContactorGroupLink::btnCancelClick() {
    reject();
}

bool SelectContactorGroups(qint64 contactorId, QStringList& ids, QStringList& names) {
    TfrmSmsContactorGroupLink form;
    form.LoadGroups(contactorId);
    // On cancel, ids and names are left untouched and false is returned.
    if (ExecModal(form) != QDialog::Accepted) return false;
    MarkedGroupLinks(form.Grid(), ids, names);
    return true;
}

}  // namespace yb
