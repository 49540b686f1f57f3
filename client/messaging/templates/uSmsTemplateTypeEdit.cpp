/*
 * Dialog that edits a template type's name. SetTypeName switches it to the change caption and
 * preloads the name, TypeName gives the trimmed text, and OK accepts only a non-empty name.
 */
#include "client/messaging/templates/uSmsTemplateTypeEdit.h"

#include "client/service/uInfoBox.h"
#include "platform/win/SysUtils.h"

#include "ui_uSmsTemplateTypeEdit.h"

namespace yb {

TfrmSmsTemplateTypeEdit::TfrmSmsTemplateTypeEdit(QWidget* parent)
    : TYbExceptionForm(parent), ui_(std::make_unique<Ui::TfrmSmsTemplateTypeEdit>()) {
    ui_->setupUi(this);
    ui_->btnOK->setDefault(true);
    ConnectGuarded(ui_->btnOK, &QPushButton::clicked, this, &TfrmSmsTemplateTypeEdit::btnOKClick);
    connect(ui_->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TfrmSmsTemplateTypeEdit::~TfrmSmsTemplateTypeEdit() = default;

void TfrmSmsTemplateTypeEdit::SetTypeName(const QString& name) {
    setWindowTitle(QStringLiteral("修改模板分类"));
    ui_->edtTypeName->setText(name);
}

QString TfrmSmsTemplateTypeEdit::TypeName() const {
    return ui_->edtTypeName->text().trimmed();
}

void TfrmSmsTemplateTypeEdit::btnOKClick() {
    // A blank name shows a notice; the abort that follows keeps accept from running.
    if (TypeName().isEmpty()) {
        ShowInfoBox(QStringLiteral("模板分类名称不能为空！"));
        Abort();
    }
    accept();
}

}  // namespace yb
