/*
 * Shows the operator's contact groups in one grid and the members of the selected group in
 * another, and runs the group and member changes against the database. Both grids are filled
 * through FillListGrid from the datasets GroupData and MemberData. LoadMembers reads the group id
 * from the group grid's current row, so each change reloads the groups first and the members
 * after. Group editing goes to TfrmSmsContactorGroupEdit and member picking to the
 * SelectContactors window callback; the link batches come from NewMemberLinksSql and the free SQL
 * builders.
 */
#include "client/messaging/contacts/uSmsContactorGroup.h"

#include "client/messaging/contacts/uSmsContactor.h"
#include "client/messaging/contacts/uSmsContactorEdit.h"
#include "client/messaging/contacts/uSmsContactorGroupEdit.h"
#include "client/service/uSmsCom.h"
#include "client/shell/ybWindows.h"
#include "platform/ui/ModalHook.h"

#include "ui_uSmsContactorGroup.h"

#include <QSet>

namespace yb {

namespace {

// The Id column (index 2, kGroupIdCol) has width -1 and is read back by CellId; the 行号 column has
// no field.
const TListColumn kGroupColumns[] = {
    {u"行号", 30}, {u"我的分组", 120, u"FullName"}, {u"Id", -1, u"Id"}};

}  // namespace

std::span<const TListColumn> GroupColumns() {
    return kGroupColumns;
}

std::span<const TListColumn> MemberColumns() {
    // The contact list's columns with a narrower name and without "所属分组".
    static const std::vector<TListColumn> columns = [] {
        const std::span<const TListColumn> contacts = ContactorColumns();
        std::vector<TListColumn> result(contacts.begin(), contacts.end());
        result[kMemberNameCol].Width = 80;
        // Erasing index 10 shifts the next contact column down to index 10, which the member grid
        // then reads as kMemberIdCol.
        result.erase(result.begin() + kMemberIdCol);
        return result;
    }();
    return columns;
}

QString GroupListSql(qint64 operId) {
    return QStringLiteral(" SELECT * FROM sms_ContactorGroup WHERE OperId=%1 ").arg(SqlInt(operId));
}

QString GroupMembersSql(qint64 groupId) {
    return QStringLiteral(
               " SELECT c.* FROM sms_Contactor c  INNER JOIN sms_ContactorGroup_Link l ON "
               "c.Id=l.ContactorId  WHERE l.GroupId=%1 ")
        .arg(SqlInt(groupId));
}

QString DeleteGroupSql(qint64 groupId) {
    // Deletes the group and all of its links in one batch.
    return QStringLiteral(
               " DELETE FROM sms_ContactorGroup WHERE Id=%1 \rGO\r DELETE FROM "
               "sms_ContactorGroup_Link WHERE GroupId=%1 ")
        .arg(SqlInt(groupId));
}

QString RemoveMemberSql(qint64 groupId, qint64 contactorId) {
    return QStringLiteral(
               " DELETE FROM sms_ContactorGroup_Link WHERE GroupId=%1 AND ContactorId=%2")
        .arg(SqlInt(groupId), SqlInt(contactorId));
}

QString NewMemberLinksSql(const TStringGridModel& members, const std::vector<TSmsRec>& picked,
                          qint64 groupId, qint64 operId) {
    QSet<qint64> present;
    // Row 0 is the header; rows whose id CellId cannot read are skipped.
    for (int row = 1; row < members.RowCount(); ++row) {
        if (const auto id = CellId(members, kMemberIdCol, row)) present.insert(*id);
    }
    QStringList statements;
    for (const TSmsRec& rec : picked) {
        // Picked ids also go into the set, so repeats within the pick are dropped: members 5 and 7
        // with picks 7, 9, 9 give a single statement, for 9.
        if (present.contains(rec.Id)) continue;
        present.insert(rec.Id);
        statements.append(ContactorLinkSql(groupId, rec.Id, operId));
    }
    return statements.join(kSqlBatchSeparator);
}

TfrmSmsContactorGroup::TfrmSmsContactorGroup(QWidget* parent)
    : TYbExceptionForm(parent), ui_(std::make_unique<Ui::TfrmSmsContactorGroup>()) {
    ui_->setupUi(this);
    SetupListGrid(Groups(), GroupColumns());
    SetupListGrid(Members(), MemberColumns());
    // Both grids select whole rows and cannot be edited.
    for (TStringGridModel* grid : {&Groups(), &Members()})
        grid->SetOptions((grid->Options() | goRowSelect) & ~TGridOptions(goEditing));
    ui_->grdGroup->OnClick = [this] { RunGuarded([this] { grdGroupClick(); }); };
    ConnectGuarded(ui_->btnAddGroup, &QPushButton::clicked, this,
                   &TfrmSmsContactorGroup::btnAddGroupClick);
    ConnectGuarded(ui_->btnModifyGroup, &QPushButton::clicked, this,
                   &TfrmSmsContactorGroup::btnModifyGroupClick);
    ConnectGuarded(ui_->btnDeleteGroup, &QPushButton::clicked, this,
                   &TfrmSmsContactorGroup::btnDeleteGroupClick);
    ConnectGuarded(ui_->btnAddMember, &QPushButton::clicked, this,
                   &TfrmSmsContactorGroup::btnAddMemberClick);
    ConnectGuarded(ui_->btnDeleteMember, &QPushButton::clicked, this,
                   &TfrmSmsContactorGroup::btnDeleteMemberClick);
    ConnectGuarded(ui_->btnClose, &QPushButton::clicked, this,
                   &TfrmSmsContactorGroup::btnCloseClick);
    // Groups load first because LoadMembers takes the group id from the group grid's current row.
    LoadGroups();
    LoadMembers();
}

TfrmSmsContactorGroup::~TfrmSmsContactorGroup() = default;

TStringGridModel& TfrmSmsContactorGroup::Groups() {
    return ui_->grdGroup->Model();
}

TStringGridModel& TfrmSmsContactorGroup::Members() {
    return ui_->grdMember->Model();
}

void TfrmSmsContactorGroup::LoadGroups() {
    OpenSql(GroupListSql(ContactorOperId()), GroupData);
    FillListGrid(Groups(), GroupColumns(), GroupData);
}

void TfrmSmsContactorGroup::LoadMembers() {
    const auto groupId = CellId(Groups(), kGroupIdCol, Groups().Row());
    // With no group selected, the member grid is filled from the closed dataset instead of keeping
    // the previous group's rows.
    if (!groupId) {
        MemberData.Close();
        FillListGrid(Members(), MemberColumns(), MemberData);
        return;
    }
    OpenSql(GroupMembersSql(*groupId), MemberData);
    FillListGrid(Members(), MemberColumns(), MemberData);
}

void TfrmSmsContactorGroup::grdGroupClick() {
    LoadMembers();
}

void TfrmSmsContactorGroup::btnAddGroupClick() {
    TfrmSmsContactorGroupEdit editor;
    editor.PrepareNew();
    if (ExecModal(editor) != QDialog::Accepted) return;
    LoadGroups();
    // After the reload the last row is selected and its members are loaded.
    Groups().SetRow(Groups().RowCount() - 1);
    LoadMembers();
}

void TfrmSmsContactorGroup::btnModifyGroupClick() {
    const int row = Groups().Row();
    const auto groupId = CellId(Groups(), kGroupIdCol, row);
    const QString name = Groups().Cells(kGroupNameCol, row);
    // A row without an id or a name opens no editor.
    if (!groupId || name.isEmpty()) return;
    TfrmSmsContactorGroupEdit editor;
    editor.PrepareModify(*groupId, name);
    if (ExecModal(editor) != QDialog::Accepted) return;
    LoadGroups();
    LoadMembers();
}

void TfrmSmsContactorGroup::btnDeleteGroupClick() {
    const auto groupId = CellId(Groups(), kGroupIdCol, Groups().Row());
    if (!groupId) return;
    if (!AskSystemQuestion(QStringLiteral("删除当前联系人分组，是否继续？"))) return;
    // A name in the first member row means the group has members. Declining this second question
    // calls Abort, while declining the first only returns.
    if (!Members().Cells(kMemberNameCol, 1).isEmpty() &&
        !AskSystemQuestion(QStringLiteral("本组联系人资料不为空，确认是否要删除？")))
        Abort();
    if (!DoSql(DeleteGroupSql(*groupId))) {
        ShowInfoBox(QStringLiteral("删除数据失败！"));
        Abort();
    }
    LoadGroups();
    LoadMembers();
}

void TfrmSmsContactorGroup::btnAddMemberClick() {
    const auto groupId = CellId(Groups(), kGroupIdCol, Groups().Row());
    if (!groupId) return;
    const auto& pick = Windows().SelectContactors;
    TSmsRec2 recs;
    // A missing callback or a cancelled pick ends quietly.
    if (!pick || !pick(recs, 0, false, 0)) return;
    const QString batch = NewMemberLinksSql(Members(), recs.Items, *groupId, ContactorOperId());
    // An empty batch means every picked contact is already a member, so nothing is sent.
    if (batch.isEmpty()) return;
    if (!DoSql(batch)) {
        ShowInfoBox(QStringLiteral("选择联系人失败！"));
        Abort();
    }
    // Groups reload before members for the same current-row reason as in the constructor.
    LoadGroups();
    LoadMembers();
}

void TfrmSmsContactorGroup::btnDeleteMemberClick() {
    const auto groupId = CellId(Groups(), kGroupIdCol, Groups().Row());
    const auto contactorId = CellId(Members(), kMemberIdCol, Members().Row());
    if (!groupId || !contactorId) return;
    if (!DoSql(RemoveMemberSql(*groupId, *contactorId))) {
        ShowInfoBox(QStringLiteral("删除数据失败！"));
        Abort();
    }
    // Only the member grid reloads here; the group grid is unchanged.
    LoadMembers();
}

void TfrmSmsContactorGroup::btnCloseClick() {
    reject();
}

void ShowContactorGroupManager() {
    TfrmSmsContactorGroup form;
    ExecModal(form);
}

}  // namespace yb
