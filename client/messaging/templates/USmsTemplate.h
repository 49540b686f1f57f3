#pragma once

// Message templates: the public ones of the relay service (read-only, grouped in types) and
// the private ones kept in the SMS database under types that the users create. One window
// serves as the manager and as the send window's picker.

#include "client/messaging/templates/uSmsTemplateEdit.h"
#include "client/shell/ybFormIntf.h"
#include "platform/data/DBClient.h"

#include <QString>

#include <memory>

class QListWidget;

namespace Ui {
class TfrmSmsTemplate;
}

namespace yb {

// ---- The private templates' SQL ----

QString PrivateTypesSql();
QString PrivateTemplatesSql(int typeId);
QString UpdateTemplateSql(int typeId, const QString& content, int templateId);
QString DeleteTemplateSql(int templateId);
QString RenameTypeSql(const QString& name, int typeId);
// The type and its templates, one batch.
QString DeleteTypeSql(int typeId);

// 详细内容(字数 %d)：
QString DetailCaption(int length);

// ---- The window ----

class TfrmSmsTemplate : public TYbExceptionForm {
public:
    explicit TfrmSmsTemplate(QWidget* parent = nullptr);
    ~TfrmSmsTemplate() override;

    // Picker: its caption, "选择" shown and default, "关闭" reads "取消", a double click on
    // the grid picks.
    void SetPickerMode();
    // Loads the types and the templates of the active page; a failure is shown and ends in
    // the silent abort.
    void Open();
    // The picked template's text (picker mode, after OK).
    const QString& Selected() const { return selected_; }

    TClientDataSet& Templates() { return templates_; }

    // Handlers.
    void pcTemplatesChange();
    void lstTypesClick();
    void btnSaveAsPrivateClick();
    void btnNewTypeClick();
    void btnEditTypeClick();
    void btnDeleteTypeClick();
    void btnNewClick();
    void btnEditClick();
    void btnDeleteClick();
    void btnSelectClick();

private:
    bool privatePage() const;
    QListWidget& typeList() const;
    // Selects a row of a type list without running the list's handler.
    static void selectType(QListWidget& list, int row);
    // The selected type's id, 0 without one.
    static int selectedTypeId(const QListWidget& list);
    TSmsTemplateTypes privateTypes() const;
    void showButtons();
    void loadPublicTypes();
    void loadPrivateTypes();
    void refreshTemplates();
    void templatesAfterScroll();
    // The current template's id, 0 without one.
    int currentTemplateId();
    QString currentContent();
    void locateTemplate(int templateId);

    std::unique_ptr<Ui::TfrmSmsTemplate> ui_;
    TClientDataSet templates_;
    TDataSource source_{&templates_};
    bool picker_ = false;
    QString selected_;
};

// The manager, modal; nothing shows when the opening fails.
void ShowTemplateManager();
// The picker: empties text, and on OK gives it the chosen template's text.
bool SelectTemplate(QString& text);

}  // namespace yb
