/*
 * Adds a contact group or renames one. PrepareNew or PrepareModify sets groupId_ and the title,
 * and OK checks the name through CheckGroupName before running an insert when groupId_ is below
 * zero, or an update otherwise.
 */
#include "client/messaging/contacts/uSmsContactorGroupEdit.h"

#include "client/messaging/contacts/uSmsContactor.h"
#include "client/service/uSmsCom.h"

#include "ui_uSmsContactorGroupEdit.h"

namespace yb {

QString SameGroupNameSql(qint64 operId, const QString& name, qint64 groupId) {
    return QStringLiteral(
               " SELECT 1 FROM sms_ContactorGroup WHERE OperId=%1 AND FullName=%2 AND Id<>%3 ")
        .arg(SqlInt(operId), SqlStr(name), SqlInt(groupId));
}

QString NewGroupSql(const QString& name, qint64 operId) {
    return QStringLiteral(
               " Insert INTO sms_ContactorGroup    (FullName, OperId)  Values     "
               "(%1, %2) ")
        .arg(SqlStr(name), SqlInt(operId));
}

QString RenameGroupSql(const QString& name, qint64 groupId) {
    return QStringLiteral(" Update sms_ContactorGroup SET    FullName=%1  WHERE Id=%2 ")
        .arg(SqlStr(name), SqlInt(groupId));
}

std::optional<QString> CheckGroupName(const QString& name, qint64 groupId, qint64 operId,
                                      const std::function<bool(const QString& sql)>& exists) {
    const QString trimmed = name.trimmed();
    // Only the trimmed name is checked, so spaces alone count as empty.
    if (trimmed.isEmpty()) return QStringLiteral("分组名称必须录入！");
    // Id<>groupId excludes the renamed group itself; for a new group the id is -1 and every group
    // of the operator counts.
    if (exists(SameGroupNameSql(operId, trimmed, groupId)))
        return QStringLiteral("分组名称不能与已有分组重复！");
    return std::nullopt;
}

TfrmSmsContactorGroupEdit::TfrmSmsContactorGroupEdit(QWidget* parent)
    : TYbExceptionForm(parent), ui_(std::make_unique<Ui::TfrmSmsContactorGroupEdit>()) {
    ui_->setupUi(this);
    ConnectGuarded(ui_->btnOK, &QPushButton::clicked, this, &TfrmSmsContactorGroupEdit::btnOKClick);
    ConnectGuarded(ui_->btnCancel, &QPushButton::clicked, this,
                   &TfrmSmsContactorGroupEdit::btnCancelClick);
}

TfrmSmsContactorGroupEdit::~TfrmSmsContactorGroupEdit() = default;

void TfrmSmsContactorGroupEdit::PrepareNew() {
    groupId_ = -1;
    setWindowTitle(QStringLiteral("新增分组"));
    ui_->edtName->clear();
}

void TfrmSmsContactorGroupEdit::PrepareModify(qint64 groupId, const QString& name) {
    groupId_ = groupId;
    setWindowTitle(QStringLiteral("修改分组"));
    ui_->edtName->setText(name);
}

void TfrmSmsContactorGroupEdit::btnOKClick() {
    const qint64 operId = ContactorOperId();
    const QString name = ui_->edtName->text();
    // SqlHasRow answers the duplicate query. A refusal shows its text, focuses the name and calls
    // Abort before any write.
    if (const auto refusal = CheckGroupName(name, groupId_, operId, SqlHasRow)) {
        ShowInfoBox(*refusal);
        ui_->edtName->setFocus();
        Abort();
    }
    if (!DoSql(groupId_ < 0 ? NewGroupSql(name, operId) : RenameGroupSql(name, groupId_))) {
        ShowInfoBox(QStringLiteral("保存数据失败！"));
        Abort();
    }
    accept();
}

void TfrmSmsContactorGroupEdit::btnCancelClick() {
    reject();
}

}  // namespace yb
