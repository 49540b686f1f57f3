/*
 * Dialog that edits one signature's text. OK accepts only when the trimmed text is non-empty;
 * otherwise it shows a notice and the abort skips accept. Cancel rejects. Callers read the result
 * through Sign once the dialog is accepted.
 */
#include "client/messaging/templates/uSmsSignEdit.h"

#include "client/service/uInfoBox.h"
#include "platform/win/SysUtils.h"

#include "ui_uSmsSignEdit.h"

namespace yb {

TfrmSmsSignEdit::TfrmSmsSignEdit(QWidget* parent)
    : TYbExceptionForm(parent), ui_(std::make_unique<Ui::TfrmSmsSignEdit>()) {
    ui_->setupUi(this);
    ui_->btnOK->setDefault(true);
    ConnectGuarded(ui_->btnOK, &QPushButton::clicked, this, &TfrmSmsSignEdit::btnOKClick);
    connect(ui_->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TfrmSmsSignEdit::~TfrmSmsSignEdit() = default;

void TfrmSmsSignEdit::SetSign(const QString& sign) {
    const QString caption = QStringLiteral("修改短信签名");
    setWindowTitle(caption);
    ui_->lblTitle->setText(caption);
    ui_->edtSign->setText(sign);
}

QString TfrmSmsSignEdit::Sign() const {
    return ui_->edtSign->text().trimmed();
}

void TfrmSmsSignEdit::btnOKClick() {
    // Abort does not return, so an empty or all-blank signature never reaches accept.
    if (Sign().isEmpty()) {
        ShowInfoBox(QStringLiteral("短信签名不能为空！"));
        Abort();
    }
    accept();
}

}  // namespace yb
