/*
 * Dialog that edits one private template: a type picked from a combo box and a text of at most
 * kTemplateMaxLength characters. SetTemplate fills the combo with the types, each item carrying
 * its id as item data, and loads the text. Every text change rewrites the hint with the current
 * length. OK checks that a type is chosen and that the trimmed text is non-empty before accepting;
 * TypeId and Content then give the result.
 */
#include "client/messaging/templates/uSmsTemplateEdit.h"

#include "client/service/uSmsCom.h"
#include "platform/win/SysUtils.h"

#include "ui_uSmsTemplateEdit.h"

#include <QComboBox>
#include <QPlainTextEdit>

#include <memory>

namespace yb {

QString TemplateHint(int length) {
    return QStringLiteral("短信字数多于60个字将被拆分为多条，当前字数%1个").arg(length);
}

TfrmSmsTemplateEdit::TfrmSmsTemplateEdit(QWidget* parent)
    : TYbExceptionForm(parent), ui_(std::make_unique<Ui::TfrmSmsTemplateEdit>()) {
    ui_->setupUi(this);
    ui_->btnOK->setDefault(true);
    ui_->memContent->SetLimit(kTemplateMaxLength);
    ConnectGuarded(ui_->memContent, &QPlainTextEdit::textChanged, this,
                   &TfrmSmsTemplateEdit::memContentChange);
    ConnectGuarded(ui_->btnOK, &QPushButton::clicked, this, &TfrmSmsTemplateEdit::btnOKClick);
    connect(ui_->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Runs once here so that the hint shows a count before the first edit, e.g. 0 for an empty
    // box.
    memContentChange();
}

TfrmSmsTemplateEdit::~TfrmSmsTemplateEdit() = default;

void TfrmSmsTemplateEdit::SetTemplate(bool changeMode, const TSmsTemplateTypes& types, int typeId,
                                      const QString& text) {
    setWindowTitle(changeMode ? QStringLiteral("修改短信模板") : QStringLiteral("新建短信模板"));
    QComboBox& combo = *ui_->cmbType;
    combo.clear();
    for (const TSmsTemplateType& type : types)
        combo.addItem(type.Name, type.Id);
    if (typeId != 0) {
        const int index = combo.findData(typeId);
        YB_ASSERT(index >= 0);
        combo.setCurrentIndex(index);
    } else {
        // With no types the combo has no current item (index -1), which TypeId reports as 0 and OK
        // refuses.
        combo.setCurrentIndex(combo.count() > 0 ? 0 : -1);
    }
    ui_->memContent->setPlainText(text);
    memContentChange();
}

int TfrmSmsTemplateEdit::TypeId() const {
    return ui_->cmbType->currentIndex() < 0 ? 0 : ui_->cmbType->currentData().toInt();
}

QString TfrmSmsTemplateEdit::Content() const {
    return Trim(ui_->memContent->toPlainText());
}

void TfrmSmsTemplateEdit::memContentChange() {
    ui_->lblHint->setText(TemplateHint(SmsTextLength(ui_->memContent->toPlainText())));
}

void TfrmSmsTemplateEdit::btnOKClick() {
    // The type is checked before the text, so an empty dialog only reports the missing type.
    if (ui_->cmbType->currentIndex() < 0) {
        ShowInfoBox(QStringLiteral("模板分类必须选择！如果没有模板分类，请先创建！"));
        Abort();
    }
    if (Content().isEmpty()) {
        ShowInfoBox(QStringLiteral("模板内容不能为空！"));
        Abort();
    }
    accept();
}

}  // namespace yb
