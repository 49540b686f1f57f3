/*
 * Shows one quick query code's fields in a read-only dialog. ShowQueryCodeDetail builds the form
 * on the stack, fills it through SetCode and then runs it modally, so the fields are set before
 * the window appears. The form is destroyed when ExecModal returns.
 */
#include "client/business/querycodes/uSmsSimpleNameDetail.h"

#include "platform/ui/ModalHook.h"
#include "platform/ui/Screen.h"

#include "ui_uSmsSimpleNameDetail.h"

namespace yb {

TfrmSmsSimpleNameDetail::TfrmSmsSimpleNameDetail(QWidget* parent)
    : TYbExceptionForm(parent), ui_(std::make_unique<Ui::TfrmSmsSimpleNameDetail>()) {
    ui_->setupUi(this);
    KeepSizeOnceShown(*this);
    // Button3 is wired only to reject, so closing by it gives no result and changes nothing.
    connect(ui_->Button3, &QPushButton::clicked, this, &QDialog::reject);
}

TfrmSmsSimpleNameDetail::~TfrmSmsSimpleNameDetail() = default;

void TfrmSmsSimpleNameDetail::SetCode(const QString& code, const QString& version,
                                      const QString& name, const QString& description,
                                      const QString& params) {
    ui_->edtQryCode->setText(code);
    ui_->edtVersion->setText(version);
    ui_->edtQryName->setText(name);
    // The description goes into a plain-text memo, so its line breaks are kept and any markup in
    // it shows as text.
    ui_->mmContent->setPlainText(description);
    ui_->edtParams->setText(params);
}

void ShowQueryCodeDetail(const QString& code, const QString& version, const QString& name,
                         const QString& description, const QString& params) {
    TfrmSmsSimpleNameDetail form;
    form.SetCode(code, version, name, description, params);
    ExecModal(form);
}

}  // namespace yb
