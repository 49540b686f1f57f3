#pragma once

// The remaining-message count below which the service warns the account (at least 200).

#include "client/shell/ybFormIntf.h"

#include <memory>

namespace Ui {
class TfrmSMSSetBalance;
}

namespace yb {

inline constexpr int kMinRemainingAlarm = 200;

class TfrmSMSSetBalance : public TYbExceptionForm {
public:
    explicit TfrmSMSSetBalance(QWidget* parent = nullptr);
    ~TfrmSMSSetBalance() override;

    void FormShow();
    void btnOKClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::unique_ptr<Ui::TfrmSMSSetBalance> ui_;
    bool shown_ = false;
};

}  // namespace yb
