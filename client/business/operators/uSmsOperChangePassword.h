#pragma once

// The signed-in operator changes his own password.

#include "client/shell/ybFormIntf.h"

#include <memory>

namespace Ui {
class TfrmSmsOperChangePassword;
}

namespace yb {

class TfrmSmsOperChangePassword : public TYbExceptionForm {
public:
    explicit TfrmSmsOperChangePassword(QWidget* parent = nullptr);
    ~TfrmSmsOperChangePassword() override;

    void BtOKClick();

private:
    std::unique_ptr<Ui::TfrmSmsOperChangePassword> ui_;
};

// Modal, without owner.
void ShowOperChangePasswordForm();

}  // namespace yb
