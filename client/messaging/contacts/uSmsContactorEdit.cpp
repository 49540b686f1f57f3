/*
 * Edits one address-book contact and its group links: the SQL builders and input checks are free
 * functions, and the dialog ties them to the widgets. A dialog starts either through PrepareNew,
 * which sets the id to -1, or through LoadContactor, which fills the fields and the group list
 * from the database. contactorId_ and groupIds_ are the state the later handlers share. The group
 * button replaces groupIds_ from the group picker. OK adopts rows that have no operator, runs
 * CheckContactorInput, then inserts or updates depending on whether contactorId_ is negative, and
 * writes the links in the same step.
 */
#include "client/messaging/contacts/uSmsContactorEdit.h"

#include "client/messaging/contacts/uSmsContactor.h"
#include "client/messaging/contacts/uSmsContactorGroupLink.h"
#include "client/service/uSmsCom.h"
#include "client/service/ybStringDataset.h"
#include "platform/ui/KeyPress.h"
#include "platform/ui/ModalHook.h"

#include "ui_uSmsContactorEdit.h"

#include <algorithm>

namespace yb {

// ---- SQL ----

QString LoadContactorSql(qint64 contactorId, qint64 operId) {
    // Every query here is scoped by OperId, so a contact stored under another operator loads no
    // row.
    return QStringLiteral(" SELECT * FROM sms_Contactor WHERE Id=%1 AND OperId=%2 ")
        .arg(SqlInt(contactorId), SqlInt(operId));
}

// Gives the Id and FullName of each group linked to the contact; LoadContactor reads both columns
// by name.
QString ContactorGroupsSql(qint64 contactorId, qint64 operId) {
    return QStringLiteral(
               " SELECT g.Id, g.FullName  FROM sms_ContactorGroup g  INNER JOIN "
               "sms_ContactorGroup_Link l    ON g.Id=l.GroupId  WHERE g.OperId=%1 AND "
               "l.ContactorId=%2 ")
        .arg(SqlInt(operId), SqlInt(contactorId));
}

// Three statements split by the same "\rGO\r" text as kSqlBatchSeparator; rows whose OperId is
// NULL or 0 take the given operator.
QString AdoptOrphanRowsSql(qint64 operId) {
    return QStringLiteral(
               " UPDATE sms_Contactor SET OperId=%1 WHERE (OperId IS NULL) OR (OperId=0) "
               "\rGO\r UPDATE sms_ContactorGroup SET OperId=%1 WHERE (OperId IS NULL) OR "
               "(OperId=0) \rGO\r UPDATE sms_ContactorGroup_Link SET OperId=%1 WHERE (OperId "
               "IS NULL) OR (OperId=0) ")
        .arg(SqlInt(operId));
}

// Id<>%3 leaves the edited contact out of its own duplicate check; for a new contact the id is -1,
// so every row of the operator counts.
QString SameContactorNameSql(qint64 operId, const QString& name, qint64 contactorId) {
    return QStringLiteral(
               " SELECT 1 FROM sms_Contactor WHERE OperId=%1 AND FullName=%2 AND "
               "Id<>%3 ")
        .arg(SqlInt(operId), SqlStr(name), SqlInt(contactorId));
}

QString SameContactorMobileSql(qint64 operId, const QString& mobile, qint64 contactorId) {
    return QStringLiteral(
               " SELECT 1 FROM sms_Contactor WHERE OperId=%1 AND Mobile=%2 AND "
               "Id<>%3 ")
        .arg(SqlInt(operId), SqlStr(mobile), SqlInt(contactorId));
}

QString NewContactorLinkSql(qint64 groupId, qint64 contactorId, qint64 operId) {
    return QStringLiteral(
               " INSERT INTO sms_ContactorGroup_Link (GroupId, ContactorId, OperId)  "
               "   VALUES (%1, %2, %3) ")
        .arg(SqlInt(groupId), SqlInt(contactorId), SqlInt(operId));
}

// Besides the update, the batch deletes every link of the contact, so saveStored must append the
// current links after it or the contact ends with no group. A birthday that is not a date is
// written as an empty string through NormalizedBirthday.
QString UpdateContactorSql(const TContactorFields& fields, qint64 contactorId) {
    return QStringLiteral(
               " Update sms_Contactor SET    FullName=%1, NickName=%2, Sex=%3, Mobile=%4, "
               "Phone=%5,    Company=%6, Department=%7, Duty=%8, Birthday=%9  WHERE Id=%10 "
               "\rGO\r DELETE FROM sms_ContactorGroup_Link WHERE ContactorId=%10 ")
        .arg(SqlStr(fields.FullName), SqlStr(fields.NickName), SqlStr(fields.Sex),
             SqlStr(fields.Mobile), SqlStr(fields.Phone), SqlStr(fields.Company),
             SqlStr(fields.Department), SqlStr(fields.Duty),
             SqlStr(NormalizedBirthday(fields.Birthday)), SqlInt(contactorId));
}

QString ContactorLinkSql(qint64 groupId, qint64 contactorId, qint64 operId) {
    return QStringLiteral(
               "   INSERT INTO sms_ContactorGroup_Link (GroupId, ContactorId, "
               "OperId)     VALUES (%1, %2, %3) ")
        .arg(SqlInt(groupId), SqlInt(contactorId), SqlInt(operId));
}

// ---- Rules ----

int SexIndex(const QString& sex) {
    // Example: a stored Sex of " " (the blank item 0, as Fields reads it back) gives 0, so the
    // list shows the blank item again.
    if (sex == u"男") return 1;
    if (sex == u"女") return 2;
    return 0;
}

QString NormalizedBirthday(const QString& text) {
    TDateTime date;
    // When TryStrToDate accepts the text, it is returned exactly as typed; nothing is reformatted.
    return TryStrToDate(text, date) ? text : QString();
}

bool IsBlankBirthday(const QString& text) {
    // The blank mask text "    -  -  " has no digit and counts as blank; "1990-  -  " has digits,
    // so it is not blank and goes on to the date check.
    return std::none_of(text.cbegin(), text.cend(), [](QChar c) { return c.isDigit(); });
}

std::optional<TContactorRefusal> CheckContactorInput(
    const TContactorFields& fields, qint64 contactorId, qint64 operId,
    const std::function<bool(const QString& sql)>& exists) {
    // Emptiness is judged on trimmed text, so a name of only spaces is refused.
    const QString name = fields.FullName.trimmed();
    QString mobile = fields.Mobile.trimmed();
    if (name.isEmpty())
        return TContactorRefusal{TContactorField::FullName, QStringLiteral("姓名必须录入！")};
    if (mobile.isEmpty())
        return TContactorRefusal{TContactorField::Mobile, QStringLiteral("移动电话必须录入！")};
    // A nonzero result refuses with empty text, so refuse shows no box of its own and only focuses
    // the mobile edit.
    if (ValidateMobileList(mobile, true, true) != 0)
        return TContactorRefusal{TContactorField::Mobile, QString()};
    // Only a partly filled or invalid birthday is refused; a blank one passes and is later stored
    // as empty.
    if (!IsBlankBirthday(fields.Birthday) && NormalizedBirthday(fields.Birthday).isEmpty())
        return TContactorRefusal{TContactorField::Birthday, QStringLiteral("无效的日期格式！")};
    // The database queries come last, so they run only for input that passed every local check; a
    // name hit returns at once and the mobile query is skipped.
    if (exists(SameContactorNameSql(operId, name, contactorId)))
        return TContactorRefusal{TContactorField::FullName,
                                 QStringLiteral("姓名不能与已有联系人重复！")};
    if (exists(SameContactorMobileSql(operId, fields.Mobile.trimmed(), contactorId)))
        return TContactorRefusal{TContactorField::Mobile,
                                 QStringLiteral("移动电话不能与已有联系人重复！")};
    return std::nullopt;
}

// ---- The window ----

TfrmSmsContactorEdit::TfrmSmsContactorEdit(QWidget* parent)
    : TYbExceptionForm(parent), ui_(std::make_unique<Ui::TfrmSmsContactorEdit>()) {
    ui_->setupUi(this);
    // The form's reader drops an item text that is only a blank.
    ui_->cmbSex->setItemText(0, QStringLiteral(" "));
    // Blank text "    -  -  ": the date separator is "-".
    ui_->edtBirthday->setInputMask(QStringLiteral("9999-99-99; "));
    // Ten characters is the length of the masked form 9999-99-99.
    ui_->edtBirthday->setMaxLength(10);
    SetOnKeyPress(*ui_->edtMobile, [this](QChar& key) { edtMobileKeyPress(key); });
    ConnectGuarded(ui_->btnGroups, &QPushButton::clicked, this,
                   &TfrmSmsContactorEdit::btnGroupsClick);
    ConnectGuarded(ui_->btnOK, &QPushButton::clicked, this, &TfrmSmsContactorEdit::btnOKClick);
    ConnectGuarded(ui_->btnCancel, &QPushButton::clicked, this,
                   &TfrmSmsContactorEdit::btnCancelClick);
}

TfrmSmsContactorEdit::~TfrmSmsContactorEdit() = default;

void TfrmSmsContactorEdit::PrepareNew() {
    // -1 marks a contact not yet stored: btnOKClick then calls saveNew, and the duplicate checks
    // exclude no row.
    contactorId_ = -1;
    groupIds_.clear();
    ui_->edtGroups->clear();
}

void TfrmSmsContactorEdit::LoadContactor(qint64 contactorId) {
    const qint64 operId = ContactorOperId();
    TClientDataSet row;
    OpenSql(LoadContactorSql(contactorId, operId), row);
    // Exactly one row is expected: the id must exist and belong to the current operator.
    YB_ASSERT(row.Active() && row.RecordCount() == 1);
    // The id is taken only after the row was found, so OK then updates this contact through
    // saveStored.
    contactorId_ = contactorId;
    const auto text = [&](const char16_t* name) { return row.FieldByName(name).AsString(); };
    ui_->edtFullName->setText(text(u"FullName"));
    ui_->edtNickName->setText(text(u"NickName"));
    ui_->edtMobile->setText(text(u"Mobile"));
    ui_->edtPhone->setText(text(u"Phone"));
    ui_->edtCompany->setText(text(u"Company"));
    ui_->edtDepartment->setText(text(u"Department"));
    ui_->edtDuty->setText(text(u"Duty"));
    ui_->cmbSex->setCurrentIndex(SexIndex(text(u"Sex")));
    // A stored birthday that is not a date leaves the masked edit blank instead of showing the raw
    // text.
    const QString birthday = NormalizedBirthday(text(u"Birthday"));
    if (birthday.isEmpty())
        ui_->edtBirthday->clear();
    else
        ui_->edtBirthday->setText(birthday);
    TClientDataSet groups;
    OpenSql(ContactorGroupsSql(contactorId, operId), groups);
    // Ids are kept as text in query order and parsed again with toLongLong when the links are
    // written.
    groupIds_.clear();
    QStringList names;
    if (groups.Active()) {
        for (groups.First(); !groups.Eof(); groups.Next()) {
            groupIds_.append(groups.FieldByName(u"Id").AsString());
            names.append(groups.FieldByName(u"FullName").AsString());
        }
    }
    ui_->edtGroups->setText(names.join(u"、"));
}

TContactorFields TfrmSmsContactorEdit::Fields() const {
    // The order follows the declaration of TContactorFields; Sex is the combo's text, so the blank
    // item gives " ".
    return {ui_->edtFullName->text(),   ui_->edtNickName->text(), ui_->cmbSex->currentText(),
            ui_->edtMobile->text(),     ui_->edtPhone->text(),    ui_->edtCompany->text(),
            ui_->edtDepartment->text(), ui_->edtDuty->text(),     ui_->edtBirthday->text()};
}

void TfrmSmsContactorEdit::edtMobileKeyPress(QChar& key) {
    FilterMobileKey(int(ui_->edtMobile->text().size()), int(ui_->edtMobile->selectedText().size()),
                    key);
}

void TfrmSmsContactorEdit::btnGroupsClick() {
    QStringList ids;
    QStringList names;
    // When the picker is cancelled, the handler calls Abort and leaves groupIds_ and the shown
    // names as they were; an accepted picker with nothing marked empties both.
    if (!SelectContactorGroups(contactorId_, ids, names)) Abort();
    // Only the in-memory list changes here; the database links are written when OK saves.
    groupIds_ = ids;
    ui_->edtGroups->setText(names.join(u"、"));
}

void TfrmSmsContactorEdit::refuse(const TContactorRefusal& refusal) {
    // Empty text means the mobile rule has already spoken, so no second box appears.
    if (!refusal.Text.isEmpty()) ShowInfoBox(refusal.Text);
    switch (refusal.Field) {
        case TContactorField::FullName:
            ui_->edtFullName->setFocus();
            break;
        case TContactorField::Mobile:
            ui_->edtMobile->setFocus();
            break;
        case TContactorField::Birthday:
            ui_->edtBirthday->setFocus();
            break;
    }
    // refuse always ends in Abort, and btnOKClick has no return after calling it.
    Abort();
}

bool TfrmSmsContactorEdit::saveNew(const TContactorFields& fields, qint64 operId) {
    TStringDataset row;
    // The ten field names and the values below are paired by index, so a new column means changing
    // both lists and the loop bound.
    row.CreateFields({QStringLiteral("FullName"), QStringLiteral("NickName"), QStringLiteral("Sex"),
                      QStringLiteral("Mobile"), QStringLiteral("Phone"), QStringLiteral("Company"),
                      QStringLiteral("Department"), QStringLiteral("Duty"),
                      QStringLiteral("Birthday"), QStringLiteral("OperId")});
    row.Append();
    const QString values[] = {
        fields.FullName,        fields.NickName, fields.Sex,
        fields.Mobile,          fields.Phone,    fields.Company,
        fields.Department,      fields.Duty,     NormalizedBirthday(fields.Birthday),
        QString::number(operId)};
    for (int i = 0; i < 10; ++i)
        row.Field(i).SetAsString(values[i]);
    row.Post();
    bool isNumber = false;
    // The insert reports the new identity as text; it is trimmed and parsed, and a non-number
    // trips the assertion.
    const qint64 id =
        DatasetInsertIdentity(QStringLiteral("sms_Contactor"), row.Data(), QStringLiteral("Id"))
            .trimmed()
            .toLongLong(&isNumber);
    YB_ASSERT(isNumber);
    // From here the contact is stored: a failed link batch leaves the next save to update it.
    contactorId_ = id;
    QStringList links;
    // One insert per chosen group goes into a single batch that uses the contact's new id.
    for (const QString& groupId : groupIds_)
        links.append(NewContactorLinkSql(groupId.toLongLong(), id, operId));
    return DoSql(links.join(kSqlBatchSeparator));
}

bool TfrmSmsContactorEdit::saveStored(const TContactorFields& fields, qint64 operId) {
    // Example: groups "3" and "5" give update, delete of all links, insert 3, insert 5, in that
    // order in one batch, so the stored links end equal to groupIds_.
    QString batch = UpdateContactorSql(fields, contactorId_);
    for (const QString& groupId : groupIds_)
        batch += kSqlBatchSeparator + ContactorLinkSql(groupId.toLongLong(), contactorId_, operId);
    return DoSql(batch);
}

void TfrmSmsContactorEdit::btnOKClick() {
    const qint64 operId = ContactorOperId();
    // Orphan rows are adopted before the checks so the duplicate queries, which filter on OperId,
    // see them; this batch's result is not checked.
    DoSql(AdoptOrphanRowsSql(operId));
    const TContactorFields fields = Fields();
    if (const auto refusal = CheckContactorInput(fields, contactorId_, operId, SqlHasRow))
        refuse(*refusal);
    // contactorId_ is -1 after PrepareNew and stays so until saveNew stores the row.
    const bool saved = contactorId_ < 0 ? saveNew(fields, operId) : saveStored(fields, operId);
    // A failed save shows the box and calls Abort before accept.
    if (!saved) {
        ShowInfoBox(QStringLiteral("保存数据失败！"));
        Abort();
    }
    accept();
}

void TfrmSmsContactorEdit::btnCancelClick() {
    reject();
}

bool ShowNewContactorForm() {
    TfrmSmsContactorEdit editor;
    // PrepareNew resets the id to -1 so OK inserts instead of updating.
    editor.PrepareNew();
    return ExecModal(editor) == QDialog::Accepted;
}

}  // namespace yb
