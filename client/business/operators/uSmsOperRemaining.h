#pragma once

// The signed-in operator's remaining messages: his quota, or the account's remaining count
// when he has none.

#include "client/shell/ybFormIntf.h"

#include <memory>

namespace Ui {
class TfrmSmsOperRemaining;
}

namespace yb {

class TfrmSmsOperRemaining : public TYbExceptionForm {
public:
    explicit TfrmSmsOperRemaining(QWidget* parent = nullptr);
    ~TfrmSmsOperRemaining() override;

private:
    std::unique_ptr<Ui::TfrmSmsOperRemaining> ui_;
};

// Modal, without owner.
void ShowOperRemainingForm();

}  // namespace yb
