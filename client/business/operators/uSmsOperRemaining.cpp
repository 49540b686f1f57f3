/*
 * A read-only dialog showing the signed-in operator's account and the remaining-messages text from
 * GetRemainingText. Its only button rejects it.
 */
#include "client/business/operators/uSmsOperRemaining.h"

#include "client/messaging/send/uSmsSend.h"
#include "client/service/uSmsCom.h"
#include "platform/ui/ModalHook.h"

#include "ui_uSmsOperRemaining.h"

namespace yb {

TfrmSmsOperRemaining::TfrmSmsOperRemaining(QWidget* parent)
    : TYbExceptionForm(parent), ui_(std::make_unique<Ui::TfrmSmsOperRemaining>()) {
    ui_->setupUi(this);
    connect(ui_->btnClose, &QPushButton::clicked, this, &QDialog::reject);
    ui_->edtOperAccount->setText(GetClientAppInfo().OperatorAccount());
    // The same count the send window shows as remaining.
    ui_->edtRemaining->setText(GetRemainingText());
}

TfrmSmsOperRemaining::~TfrmSmsOperRemaining() = default;

void ShowOperRemainingForm() {
    TfrmSmsOperRemaining form;
    ExecModal(form);
}

}  // namespace yb
