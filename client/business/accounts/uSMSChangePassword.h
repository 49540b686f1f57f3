#pragma once

// Changes the password of the signed-in SMS account; on success the session and the
// server's working credentials take the new password.

#include "client/shell/ybFormIntf.h"

#include <memory>

namespace Ui {
class TfrmSMSChangePassword;
}

namespace yb {

class TfrmSMSChangePassword : public TYbExceptionForm {
public:
    explicit TfrmSMSChangePassword(QWidget* parent = nullptr);
    ~TfrmSMSChangePassword() override;

    void BtOKClick();

private:
    std::unique_ptr<Ui::TfrmSMSChangePassword> ui_;
};

// Modal, owned by the application window.
void ShowChangePasswordForm();

}  // namespace yb
