/*
 * Manages the quick-query code groups in a modal form. The upper grid lists each group with its
 * name, a hidden id and its joined mobiles; the lower grid lists the codes of the current group.
 * LoadGroups rebuilds the upper grid and then calls LoadMembers for the current row, and later
 * selection changes reload the lower grid through StringGrid1Click. The buttons add, edit or
 * delete a group through EditCodeGroup and the SQL built here, or replace its mobiles through
 * EditMobileList. Deletions and mobile changes then call BindingMobil.
 */
#include "client/business/querycodes/uSmsCodeGroup.h"

#include "client/business/querycodes/uSmsCodeGroupOne.h"
#include "client/business/querycodes/uSmsSetMobil.h"
#include "client/service/uSmsCom.h"
#include "platform/data/DBClient.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/ModalHook.h"
#include "platform/ui/Screen.h"

#include "ui_uSmsCodeGroup.h"

#include <QItemSelectionModel>
#include <QScopedValueRollback>

namespace yb {

namespace {

// Column indexes of the group grid; gcId holds the group id that every button uses to reach the
// database.
enum : int { gcRowNo = 0, gcName = 1, gcId = 2, gcMobiles = 3 };

void setupGrid(TStringGridModel& grid, const QStringList& titles, const QList<int>& widths) {
    grid.SetColCount(4);
    grid.SetDefaultRowHeight(21);
    grid.SetOptions(grid.Options() | goRowSelect);
    for (int col = 0; col < 4; ++col) {
        grid.SetCells(col, 0, titles[col]);
        grid.SetColWidth(col, widths[col]);
    }
    // Row 0 holds the titles, and one data row always stays, blank when there is nothing to show.
    grid.SetRowCount(2);
}

// Blanks every cell below the title row without changing the row count.
void clearDataRows(TStringGridModel& grid) {
    for (int row = 1; row < grid.RowCount(); ++row)
        for (int col = 0; col < grid.ColCount(); ++col)
            grid.SetCells(col, row, QString());
}

}  // namespace

QString CodeGroupsSql() {
    return QStringLiteral("SELECT ID, GNAME FROM SMS_GROUPNAME_SET");
}

QString GroupMembersSql(int groupId) {
    return QStringLiteral(
               "SELECT A.QRYCODE, A.QRYNAME FROM SMS_QUERYCODE_SET A, "
               "SMS_GROUPCODE_SET B WHERE B.GID = ") +
           SqlInt(groupId) + QStringLiteral(" AND A.QRYCODE = B.QRYCODE");
}

QString DeleteCodeGroupSql(int groupId) {
    const QString id = SqlInt(groupId);
    // Deletes the group row, its codes and its mobiles, with the three statements separated by GO
    // lines.
    return QStringLiteral("DELETE FROM SMS_GROUPNAME_SET WHERE ID = ") + id +
           QStringLiteral("\rGO\rDELETE FROM SMS_GROUPCODE_SET WHERE GID = ") + id +
           QStringLiteral("\rGO\rDELETE FROM SMS_GROUPMOBIL_SET WHERE GID = ") + id;
}

QString ReplaceGroupMobilesSql(int groupId, const QString& mobiles) {
    QString drop = QStringLiteral("DELETE FROM SMS_GROUPMOBIL_SET WHERE GID = ") + SqlInt(groupId);
    // SkipEmptyParts drops blanks, so "a,,b" gives two inserts, while "" or "," gives only the
    // delete, which clears the group's mobiles.
    const QStringList list = mobiles.split(u',', Qt::SkipEmptyParts);
    if (list.isEmpty()) return drop;
    return drop + QStringLiteral(" \rGO\r") +
           KeyValueInsertScript(QStringLiteral("SMS_GROUPMOBIL_SET"), QStringLiteral("GID"),
                                QString::number(groupId), QStringLiteral("Mobil"), list);
}

void SetupCodeGroupGrid(TStringGridModel& grid) {
    // The id column has width 0, so it is carried for lookups but not seen.
    setupGrid(grid, {u"行号"_qs, u"分组名称"_qs, u"GID"_qs, u"查询手机"_qs}, {30, 100, 0, 100});
}

void SetupGroupMemberGrid(TStringGridModel& grid) {
    setupGrid(grid, {u"行号"_qs, u"短信代码"_qs, u"功能名称"_qs, u"CODEID"_qs}, {30, 60, 120, 0});
}

QString GetGroupMobiles(int groupId) {
    return JoinedMobiles(GroupMobilesSql(groupId));
}

TfrmSmsCodeGroup::TfrmSmsCodeGroup(QWidget* parent)
    : TYbExceptionForm(parent), ui_(std::make_unique<Ui::TfrmSmsCodeGroup>()) {
    ui_->setupUi(this);
    KeepSizeOnceShown(*this);
    ConnectGuarded(ui_->Button1, &QPushButton::clicked, this, &TfrmSmsCodeGroup::Button1Click);
    ConnectGuarded(ui_->Button2, &QPushButton::clicked, this, &TfrmSmsCodeGroup::Button2Click);
    ConnectGuarded(ui_->Button3, &QPushButton::clicked, this, &TfrmSmsCodeGroup::Button3Click);
    ConnectGuarded(ui_->Button4, &QPushButton::clicked, this, &TfrmSmsCodeGroup::Button4Click);
    ConnectGuarded(ui_->Button5, &QPushButton::clicked, this, &TfrmSmsCodeGroup::Button5Click);
    // A new current group, by click or keys, shows its codes.
    ConnectGuarded(ui_->StringGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged,
                   this, &TfrmSmsCodeGroup::StringGrid1Click);
    SetupCodeGroupGrid(Groups());
    SetupGroupMemberGrid(Members());
    LoadGroups();
}

TfrmSmsCodeGroup::~TfrmSmsCodeGroup() = default;

TStringGridModel& TfrmSmsCodeGroup::Groups() {
    return ui_->StringGrid1->Model();
}

TStringGridModel& TfrmSmsCodeGroup::Members() {
    return ui_->StringGrid2->Model();
}

void TfrmSmsCodeGroup::LoadGroups() {
    TStringGridModel& groups = Groups();
    {
        // loading_ stays true until this block ends, including on the early returns, so
        // currentRowChanged signals fired while rows are rebuilt do not start LoadMembers on a
        // half-filled grid.
        const QScopedValueRollback guard(loading_, true);
        clearDataRows(groups);
        groups.SetRowCount(2);
        clearDataRows(Members());
        Members().SetRowCount(2);
        TClientDataSet rows;
        try {
            OpenSql(CodeGroupsSql(), rows);
        } catch (...) {  // NOLINT(bugprone-empty-catch): an unreadable list stays empty
            return;
        }
        // A failed or empty list returns before LoadMembers; the member grid was already cleared
        // above.
        if (!rows.Active() || rows.IsEmpty()) return;
        int row = 1;
        for (rows.First(); !rows.Eof(); rows.Next(), ++row) {
            const int id = rows.FieldByName(u"ID").AsInteger();
            groups.SetCells(gcRowNo, row, QString::number(row));
            groups.SetCells(gcName, row, rows.FieldByName(u"GNAME").AsString());
            groups.SetCells(gcId, row, QString::number(id));
            groups.SetCells(gcMobiles, row, GetGroupMobiles(id));
        }
        // row ends one past the last data row. For example, three groups leave row at 4, giving
        // four rows with the title.
        groups.SetRowCount(std::max(row, 2));
    }
    LoadMembers();
}

void TfrmSmsCodeGroup::LoadMembers() {
    TStringGridModel& members = Members();
    clearDataRows(members);
    // Recording the row first lets StringGrid1Click skip a reload for the row already shown, even
    // when that row has no number.
    memberRowOf_ = Groups().Row();
    const int row = numberedRow();
    if (row == 0) return;
    TClientDataSet rows;
    // The id comes from the hidden column. A failing query is not caught here.
    OpenSql(GroupMembersSql(Groups().Cells(gcId, row).toInt()), rows);
    if (!rows.Active() || rows.IsEmpty()) return;
    int member = 1;
    for (rows.First(); !rows.Eof(); rows.Next(), ++member) {
        members.SetCells(0, member, QString::number(member));
        members.SetCells(1, member, rows.Field(0).AsString());
        members.SetCells(2, member, rows.Field(1).AsString());
    }
    members.SetRowCount(std::max(member, 2));
}

void TfrmSmsCodeGroup::StringGrid1Click() {
    // Ignores changes made during LoadGroups and re-selections of the row whose codes are already
    // shown.
    if (!loading_ && Groups().Row() != memberRowOf_) LoadMembers();
}

int TfrmSmsCodeGroup::numberedRow() {
    const int row = Groups().Row();
    // The blank placeholder row has no number, so it counts as no selection.
    return row >= 1 && !Groups().Cells(gcRowNo, row).isEmpty() ? row : 0;
}

void TfrmSmsCodeGroup::Button1Click() {
    // Id 0 and an empty name open the editor for a new group. The list is reloaded only when the
    // editor reports a change.
    if (EditCodeGroup(0, QString())) LoadGroups();
}

void TfrmSmsCodeGroup::Button4Click() {
    const int row = numberedRow();
    if (row == 0) return;
    if (EditCodeGroup(Groups().Cells(gcId, row).toInt(), Groups().Cells(gcName, row))) LoadGroups();
}

void TfrmSmsCodeGroup::Button5Click() {
    const int row = numberedRow();
    if (row == 0) return;
    if (ShowMessageBox({QStringLiteral("提示"), QStringLiteral("请确认是否删除分组？"),
                        TMsgIcon::Question, TMsgButtons::YesNo}) != IDYES)
        return;
    if (!DoSql(DeleteCodeGroupSql(Groups().Cells(gcId, row).toInt()))) {
        ShowQueryHint(QStringLiteral("系统错误，请稍候再试。"));
        return;
    }
    // The group's mobiles lose the right to query its codes now.
    BindingMobil();
    LoadGroups();
}

void TfrmSmsCodeGroup::Button2Click() {
    const int row = numberedRow();
    if (row == 0) return;
    const int id = Groups().Cells(gcId, row).toInt();
    QString mobiles;
    if (!EditMobileList(id, Groups().Cells(gcName, row), mobiles)) return;
    if (!DoSql(ReplaceGroupMobilesSql(id, mobiles))) {
        ShowQueryHint(QStringLiteral("指定手机不成功，请稍候再试。"));
        return;
    }
    // The cell takes the edited text in place rather than being reloaded from the database.
    Groups().SetCells(gcMobiles, row, mobiles);
    BindingMobil();
}

void TfrmSmsCodeGroup::Button3Click() {
    reject();
}

void ShowCodeGroupManager() {
    // The form lives on the stack only while the modal loop runs.
    TfrmSmsCodeGroup form;
    ExecModal(form);
}

}  // namespace yb
