/*
 * Runs the template window. It has two tab pages: public types and templates come from
 * GetPublicTemplateTypes and GetPublicTemplates, and private ones are read and written with SQL on
 * sms_Template_Type and sms_Template. Open fills both type lists, then refreshTemplates loads the
 * selected type's templates for the active page into templates_. The grid shows templates_ through
 * source_, and its AfterScroll keeps the detail memo and length caption in step. Each handler
 * checks its input, asks an edit dialog, writes, then reloads or relocates. A failure goes through
 * Refuse, which ends the handler and leaves the window as it is.
 */
#include "client/messaging/templates/USmsTemplate.h"

#include "client/messaging/templates/uSmsTemplateTypeEdit.h"
#include "client/service/uSmsCom.h"
#include "client/service/ybStringDataset.h"
#include "lib/UIclassic/utlSMSGrid.h"
#include "platform/ui/Application.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/ModalHook.h"
#include "platform/win/SysUtils.h"

#include "ui_USmsTemplate.h"

#include <QListWidget>
#include <QScopeGuard>
#include <QSignalBlocker>

#include <functional>

namespace yb {

namespace {

// A failure of an action: its text in the information box, then the silent abort; the
// window keeps what it shows.
[[noreturn]] void Refuse(const QString& text) {
    ShowInfoBox(text);
    // Abort does not return here, which is why Refuse is [[noreturn]]. Callers can use it as a
    // guard without an else branch.
    Abort();
}

// Runs a call of the SQL channel; one that raises is logged as the channel logs its
// failures and answers false.
bool TrySql(const QString& method, const std::function<void()>& call) {
    // catch (...) turns any exception from the call into false, so the caller chooses the message
    // it shows.
    try {
        call();
        return true;
    } catch (...) {
        LogSqlFailure(method);
        return false;
    }
}

// Inserts one row of texts into an SMS-database table; the new identity, or 0 when the
// insert raised or answered no id above 0.
int InsertIdentity(const QString& table, const QString& idField, const QString& fieldList,
                   const QStringList& values) {
    // This builds a one-row dataset whose values are set by position. For example, fieldList
    // "TypeId,Content" with {"3", "Hi"} puts "3" in TypeId.
    TStringDataset row;
    row.CreateFieldsFromList(fieldList);
    row.Append();
    for (int i = 0; i < values.size(); ++i)
        row.Field(i).SetText(values.at(i));
    row.Post();
    QString answer;
    if (!TrySql(QStringLiteral("ybDatasetInsertIdentity"),
                [&] { answer = DatasetInsertIdentity(table, row.Data(), idField); }))
        return 0;
    bool ok = false;
    // The answer is trimmed and parsed. For example, " 42 " gives 42, while "abc" or "-1" gives 0,
    // the failure value.
    const int id = answer.trimmed().toInt(&ok);
    return ok && id > 0 ? id : 0;
}

// TypeId goes in as decimal text, in the same order as the field list.
int InsertTemplate(int typeId, const QString& content) {
    return InsertIdentity(QStringLiteral("sms_Template"), QStringLiteral("TemplateId"),
                          QStringLiteral("TypeId,Content"), {QString::number(typeId), content});
}

}  // namespace

QString PrivateTypesSql() {
    return QStringLiteral(" SELECT TypeId AS Id, TypeName AS Name FROM sms_Template_Type ");
}

QString PrivateTemplatesSql(int typeId) {
    return QStringLiteral(
               " SELECT TemplateId AS Id, TypeId, Content + %1 AS Content FROM sms_Template  "
               "WHERE TypeId = %2 ")
        .arg(SqlStr(QString()), SqlInt(typeId));
}

QString UpdateTemplateSql(int typeId, const QString& content, int templateId) {
    return QStringLiteral(" UPDATE sms_Template SET TypeId=%1,Content=%2 WHERE TemplateId=%3 ")
        .arg(SqlInt(typeId), SqlStr(content), SqlInt(templateId));
}

QString DeleteTemplateSql(int templateId) {
    return QStringLiteral(" DELETE FROM sms_Template WHERE TemplateId=%1 ").arg(SqlInt(templateId));
}

QString RenameTypeSql(const QString& name, int typeId) {
    return QStringLiteral(" UPDATE sms_Template_Type SET TypeName=%1 WHERE TypeId=%2 ")
        .arg(SqlStr(name), SqlInt(typeId));
}

QString DeleteTypeSql(int typeId) {
    // The same %1 fills both statements: the type row is deleted first, then its templates.
    return QStringLiteral(
               " DELETE FROM sms_Template_Type WHERE TypeId=%1 \rGO\r DELETE FROM sms_Template "
               "WHERE TypeId=%1 ")
        .arg(SqlInt(typeId));
}

// For example, DetailCaption(12) gives "详细内容(字数 12)：".
QString DetailCaption(int length) {
    return QStringLiteral("详细内容(字数 %1)：").arg(length);
}

TfrmSmsTemplate::TfrmSmsTemplate(QWidget* parent)
    : TYbExceptionForm(parent), ui_(std::make_unique<Ui::TfrmSmsTemplate>()) {
    ui_->setupUi(this);
    TSMSDbGrid& grid = *ui_->grdTemplates;
    // Whole rows are selected and several can be marked; the grid never edits templates_.
    grid.SetOptions(TSMSDbGrid::CommonOptions | dgRowSelect | dgMultiSelect);
    grid.SetReadOnly(true);
    grid.SetDefaultRowHeight(24);
    TgaColumn& content = grid.Columns().Add();
    content.SetFieldName(QStringLiteral("Content"));
    content.Title().SetCaption(QStringLiteral("内容"));
    content.SetWidth(800);
    grid.SetDataSource(&source_);
    // A double click picks only in picker mode. RunGuarded keeps a Refuse inside btnSelectClick
    // from leaving the grid callback.
    grid.OnDblClick = [this](TgaCustomGrid&) {
        RunGuarded([this] {
            if (picker_) btnSelectClick();
        });
    };
    // These are the manager-mode defaults; SetPickerMode swaps them.
    ui_->btnClose->setDefault(true);
    ui_->btnSelect->setVisible(false);

    // Only the user's choice of a page or a type reaches these; the window's own
    // selections block the signals.
    ConnectGuarded(ui_->pcTemplates, &QTabWidget::currentChanged, this,
                   &TfrmSmsTemplate::pcTemplatesChange);
    ConnectGuarded(ui_->lstPublicTypes, &QListWidget::currentRowChanged, this,
                   &TfrmSmsTemplate::lstTypesClick);
    ConnectGuarded(ui_->lstPrivateTypes, &QListWidget::currentRowChanged, this,
                   &TfrmSmsTemplate::lstTypesClick);
    ConnectGuarded(ui_->btnSaveAsPrivate, &QPushButton::clicked, this,
                   &TfrmSmsTemplate::btnSaveAsPrivateClick);
    ConnectGuarded(ui_->btnNewType, &QPushButton::clicked, this, &TfrmSmsTemplate::btnNewTypeClick);
    ConnectGuarded(ui_->btnEditType, &QPushButton::clicked, this,
                   &TfrmSmsTemplate::btnEditTypeClick);
    ConnectGuarded(ui_->btnDeleteType, &QPushButton::clicked, this,
                   &TfrmSmsTemplate::btnDeleteTypeClick);
    ConnectGuarded(ui_->btnNew, &QPushButton::clicked, this, &TfrmSmsTemplate::btnNewClick);
    ConnectGuarded(ui_->btnEdit, &QPushButton::clicked, this, &TfrmSmsTemplate::btnEditClick);
    ConnectGuarded(ui_->btnDelete, &QPushButton::clicked, this, &TfrmSmsTemplate::btnDeleteClick);
    ConnectGuarded(ui_->btnSelect, &QPushButton::clicked, this, &TfrmSmsTemplate::btnSelectClick);
    // Close only rejects, so it is not guarded.
    connect(ui_->btnClose, &QPushButton::clicked, this, &QDialog::reject);
}

TfrmSmsTemplate::~TfrmSmsTemplate() {
    // AfterScroll captures this and writes to ui_ widgets. The grid holds source_, which is
    // destroyed before templates_, and templates_ is destroyed before ui_. So both links are cut
    // first.
    templates_.AfterScroll = nullptr;
    ui_->grdTemplates->SetDataSource(nullptr);
}

void TfrmSmsTemplate::SetPickerMode() {
    picker_ = true;
    const QString caption = QStringLiteral("选择短信模板");
    setWindowTitle(caption);
    ui_->lblTitle->setText(caption);
    ui_->btnSelect->setVisible(true);
    ui_->btnClose->setDefault(false);
    ui_->btnSelect->setDefault(true);
    ui_->btnClose->setText(QStringLiteral("取消"));
}

void TfrmSmsTemplate::Open() {
    // The buttons follow the page shown at opening. Both lists are filled before refreshTemplates
    // reads the active one.
    showButtons();
    loadPublicTypes();
    loadPrivateTypes();
    refreshTemplates();
}

bool TfrmSmsTemplate::privatePage() const {
    return ui_->pcTemplates->currentWidget() == ui_->tsPrivate;
}

QListWidget& TfrmSmsTemplate::typeList() const {
    return privatePage() ? *ui_->lstPrivateTypes : *ui_->lstPublicTypes;
}

void TfrmSmsTemplate::selectType(QListWidget& list, int row) {
    const QSignalBlocker blocker(list);
    list.setCurrentRow(row);
}

int TfrmSmsTemplate::selectedTypeId(const QListWidget& list) {
    const QListWidgetItem* item = list.currentItem();
    // The id comes from Qt::UserRole, where FillTypes put it. No current item gives 0, which
    // refreshTemplates treats as no type.
    return item ? item->data(Qt::UserRole).toInt() : 0;
}

TSmsTemplateTypes TfrmSmsTemplate::privateTypes() const {
    TSmsTemplateTypes types;
    const QListWidget& list = *ui_->lstPrivateTypes;
    for (int row = 0; row < list.count(); ++row)
        types.push_back({list.item(row)->data(Qt::UserRole).toInt(), list.item(row)->text()});
    return types;
}

void TfrmSmsTemplate::showButtons() {
    const bool own = privatePage();
    // Saving a copy is offered only on the public page; the editing buttons appear only on the
    // private page.
    ui_->btnSaveAsPrivate->setVisible(!own);
    for (QPushButton* button : {ui_->btnNewType, ui_->btnEditType, ui_->btnDeleteType, ui_->btnNew,
                                ui_->btnEdit, ui_->btnDelete})
        button->setVisible(own);
}

namespace {

// Fills a type list from a packet of Id and Name, without running its handler.
void FillTypes(QListWidget& list, const QVariant& packet) {
    TClientDataSet types;
    types.SetData(packet);
    const QSignalBlocker blocker(list);
    // clear also runs under the blocker. An inactive packet leaves the list empty.
    list.clear();
    if (!types.Active()) return;
    for (types.First(); !types.Eof(); types.Next()) {
        auto* item = new QListWidgetItem(types.FieldByName(u"Name").AsString(), &list);
        item->setData(Qt::UserRole, types.FieldByName(u"Id").AsInteger());
    }
}

}  // namespace

void TfrmSmsTemplate::loadPublicTypes() {
    QVariant packet;
    QString error;
    // On failure, the service's error text is shown and the list keeps what it had.
    if (!GetPublicTemplateTypes(packet, error)) Refuse(error);
    FillTypes(*ui_->lstPublicTypes, packet);
}

void TfrmSmsTemplate::loadPrivateTypes() {
    TClientDataSet types;
    // If OpenSql raises, the failure is logged and shown as this fixed message.
    if (!TrySql(QStringLiteral("ybOpenSql"), [&] { OpenSql(PrivateTypesSql(), types); }))
        Refuse(QStringLiteral("加载数据错误！"));
    FillTypes(*ui_->lstPrivateTypes, types.Data());
}

void TfrmSmsTemplate::refreshTemplates() {
    {
        // Attached again whatever the reload does: a failed reload must not leave the detail
        // frozen while the user moves through the rows still shown.
        templates_.AfterScroll = nullptr;
        const auto attach = qScopeGuard(
            [this] { templates_.AfterScroll = [this](TDataSet&) { templatesAfterScroll(); }; });
        QListWidget& list = typeList();
        // A list that has items but no current row gets its first row selected, without running
        // lstTypesClick.
        if (list.count() > 0 && list.currentRow() < 0) selectType(list, 0);
        const int typeId = selectedTypeId(list);
        // A type id of 0 (an empty list) leaves templates_ untouched. After pcTemplatesChange has
        // closed it, the grid stays empty and the detail is cleared.
        if (typeId != 0) {
            YB_ASSERT(typeId >= 1);
            if (privatePage()) {
                if (!TrySql(QStringLiteral("ybOpenSql"),
                            [&] { OpenSql(PrivateTemplatesSql(typeId), templates_); }))
                    Refuse(QStringLiteral("数据加载失败！"));
            } else {
                QVariant packet;
                QString error;
                if (!GetPublicTemplates(typeId, packet, error)) Refuse(error);
                // The packet replaces whatever templates_ held from the other page.
                templates_.SetData(packet);
            }
        }
    }
    // This runs even when nothing was loaded, so the detail shows the current row or becomes
    // empty.
    templatesAfterScroll();
}

void TfrmSmsTemplate::templatesAfterScroll() {
    const QString content = currentContent();
    ui_->memDetail->setPlainText(content);
    // The count comes from SmsTextLength, not from the QString size.
    ui_->lblDetail->setText(DetailCaption(SmsTextLength(content)));
}

int TfrmSmsTemplate::currentTemplateId() {
    if (!templates_.Active() || templates_.IsEmpty()) return 0;
    return templates_.FieldByName(u"Id").AsInteger();
}

QString TfrmSmsTemplate::currentContent() {
    if (!templates_.Active() || templates_.IsEmpty()) return {};
    return templates_.FieldByName(u"Content").AsString();
}

void TfrmSmsTemplate::locateTemplate(int templateId) {
    // The detail is refreshed for whatever row is current after the search.
    if (templates_.Active()) templates_.Locate(u"Id", templateId);
    templatesAfterScroll();
}

void TfrmSmsTemplate::pcTemplatesChange() {
    showButtons();
    // templates_ is closed so that a page with no type shows an empty grid instead of the other
    // page's templates.
    templates_.Close();
    refreshTemplates();
}

void TfrmSmsTemplate::lstTypesClick() {
    refreshTemplates();
}

void TfrmSmsTemplate::btnSaveAsPrivateClick() {
    YB_ASSERT(!privatePage());
    // This refuses before the dialog opens, since the copy needs a private type to go into.
    if (ui_->lstPrivateTypes->count() == 0)
        Refuse(QStringLiteral("尚未建立个人模板分类，请先创建！"));
    // With no template selected, the click does nothing and shows no message.
    if (currentTemplateId() == 0) return;
    TfrmSmsTemplateEdit edit;
    edit.SetTemplate(false, privateTypes(), 0, currentContent());
    if (ExecModal(edit) != QDialog::Accepted) return;
    // The copy lands in a private type; the public page on display is not reloaded.
    if (InsertTemplate(edit.TypeId(), edit.Content()) == 0)
        Refuse(QStringLiteral("保存短信模板失败！"));
}

void TfrmSmsTemplate::btnNewTypeClick() {
    YB_ASSERT(privatePage());
    TfrmSmsTemplateTypeEdit edit;
    if (ExecModal(edit) != QDialog::Accepted) return;
    if (InsertIdentity(QStringLiteral("sms_Template_Type"), QStringLiteral("TypeId"),
                       QStringLiteral("TypeName"), {edit.TypeName()}) == 0)
        Refuse(QStringLiteral("新建分类失败！"));
    // The private list is reloaded and its last row is selected before the grid is refreshed.
    loadPrivateTypes();
    QListWidget& list = *ui_->lstPrivateTypes;
    selectType(list, list.count() - 1);
    refreshTemplates();
}

void TfrmSmsTemplate::btnEditTypeClick() {
    YB_ASSERT(privatePage());
    QListWidget& list = *ui_->lstPrivateTypes;
    if (list.count() == 0) return;
    // When no row is current, the first one is selected with signals blocked so the grid does not
    // reload.
    if (list.currentRow() < 0) selectType(list, 0);
    const int typeId = selectedTypeId(list);
    YB_ASSERT(typeId >= 1);
    TfrmSmsTemplateTypeEdit edit;
    edit.SetTypeName(list.currentItem()->text());
    if (ExecModal(edit) != QDialog::Accepted) return;
    // On success only the item's text changes; the list and grid are not reloaded.
    if (!DoSql(RenameTypeSql(edit.TypeName(), typeId))) Refuse(QStringLiteral("修改分类失败！"));
    list.currentItem()->setText(edit.TypeName());
}

void TfrmSmsTemplate::btnDeleteTypeClick() {
    YB_ASSERT(privatePage());
    QListWidget& list = *ui_->lstPrivateTypes;
    if (list.count() == 0) return;
    // The row is saved before the reload so the selection can move to the row above. For example,
    // deleting row 2 selects row 1, and deleting row 0 selects the new row 0.
    const int row = list.currentRow();
    const int typeId = selectedTypeId(list);
    YB_ASSERT(typeId >= 1);
    // The question is asked only when the grid's dataset has rows. On the private page that
    // dataset holds the selected type's templates.
    if (templates_.Active() && !templates_.IsEmpty() &&
        ShowMessageBox({QStringLiteral("系统提示"),
                        QStringLiteral("该分类下面的短信模板不为空，如果删除分类会将其一并删除，"
                                       "是否继续？"),
                        TMsgIcon::Question, TMsgButtons::YesNo}) != IDYES)
        return;
    if (!DoSql(DeleteTypeSql(typeId))) Refuse(QStringLiteral("删除分类失败！"));
    loadPrivateTypes();
    // When the last type is removed, the grid is closed and the detail cleared, as there is no
    // type left to load.
    if (list.count() == 0) {
        templates_.Close();
        templatesAfterScroll();
        return;
    }
    selectType(list, row > 0 ? row - 1 : 0);
    refreshTemplates();
}

void TfrmSmsTemplate::btnNewClick() {
    YB_ASSERT(privatePage());
    QListWidget& list = *ui_->lstPrivateTypes;
    if (list.count() == 0) return;
    // This can be 0 when no row is current; the dialog receives it as the preselected type.
    const int selectedType = selectedTypeId(list);
    TfrmSmsTemplateEdit edit;
    edit.SetTemplate(false, privateTypes(), selectedType, QString());
    if (ExecModal(edit) != QDialog::Accepted) return;
    const int templateId = InsertTemplate(edit.TypeId(), edit.Content());
    if (templateId == 0) Refuse(QStringLiteral("新增短信模板失败！"));
    // A template saved into another type is not in the shown list, so the grid is left as it is.
    if (edit.TypeId() != selectedType) return;
    refreshTemplates();
    locateTemplate(templateId);
}

void TfrmSmsTemplate::btnEditClick() {
    YB_ASSERT(privatePage());
    const int templateId = currentTemplateId();
    if (templateId == 0) return;
    TfrmSmsTemplateEdit edit;
    edit.SetTemplate(true, privateTypes(), selectedTypeId(*ui_->lstPrivateTypes), currentContent());
    if (ExecModal(edit) != QDialog::Accepted) return;
    if (!DoSql(UpdateTemplateSql(edit.TypeId(), edit.Content(), templateId)))
        Refuse(QStringLiteral("修改短信模板失败！"));
    // The grid is reloaded and the edited id located. If the type was changed, the id is no longer
    // among the reloaded rows.
    refreshTemplates();
    locateTemplate(templateId);
}

void TfrmSmsTemplate::btnDeleteClick() {
    YB_ASSERT(privatePage());
    const int templateId = currentTemplateId();
    if (templateId == 0) return;
    // Only the current row's template is deleted, then the grid is reloaded.
    if (!DoSql(DeleteTemplateSql(templateId))) Refuse(QStringLiteral("删除失败！"));
    refreshTemplates();
}

void TfrmSmsTemplate::btnSelectClick() {
    if (currentTemplateId() == 0) return;
    // The text is stored before accept so that SelectTemplate can read it once ExecModal returns.
    selected_ = currentContent();
    accept();
}

void ShowTemplateManager() {
    TfrmSmsTemplate form(Application().Window());
    // RunGuarded returns false when Open failed, and the form is then never shown.
    if (!RunGuarded([&] { form.Open(); })) return;
    ExecModal(form);
}

bool SelectTemplate(QString& text) {
    // text is cleared first, so every false return leaves it empty.
    text.clear();
    TfrmSmsTemplate form(Application().Window());
    form.SetPickerMode();
    if (!RunGuarded([&] { form.Open(); })) return false;
    if (ExecModal(form) != QDialog::Accepted) return false;
    text = form.Selected();
    return true;
}

}  // namespace yb
