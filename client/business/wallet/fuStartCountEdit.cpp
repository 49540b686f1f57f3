/*
 * A dialog that takes one amount through a number edit; OK accepts without any check.
 */
#include "client/business/wallet/fuStartCountEdit.h"

#include "client/business/wallet/fuInOutAccount.h"
#include "platform/ui/Screen.h"

#include "ui_fuStartCountEdit.h"

namespace yb {

TfmStartCountEdit::TfmStartCountEdit(QWidget* parent)
    : TYbExceptionForm(parent), ui_(std::make_unique<Ui::TfmStartCountEdit>()) {
    ui_->setupUi(this);
    KeepSizeOnceShown(*this);
    SetNumberEdit(*ui_->edtStartCount, ui_->edtStartCount->maxLength());
    connect(ui_->btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui_->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TfmStartCountEdit::~TfmStartCountEdit() = default;

double TfmStartCountEdit::Amount() const {
    const QString text = ui_->edtStartCount->text().trimmed();
    // Empty or unreadable text gives 0, so pressing OK with an empty edit sets an opening amount
    // of 0.
    return IsNumberText(text) ? text.toDouble() : 0;
}

}  // namespace yb
