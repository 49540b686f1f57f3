#pragma once

// The application for a new SMS account: a verification code sent to the administrator's
// mobile, the contact data and a password; the service creates the account named after the
// mobile.

#include "client/shell/ybFormIntf.h"

#include <memory>

namespace Ui {
class TfrmSMSAccountApply;
}

namespace yb {

// One code may be requested per process: false after the first one was sent.
bool& VerifyCodeSendAllowed();

class TfrmSMSAccountApply : public TYbExceptionForm {
public:
    explicit TfrmSMSAccountApply(QWidget* parent = nullptr);
    ~TfrmSMSAccountApply() override;

    void btnSendVerifyClick();
    void BtOKClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::unique_ptr<Ui::TfrmSMSAccountApply> ui_;
};

// Modal, owned by the application window.
void ShowAccountApplyForm();

}  // namespace yb
