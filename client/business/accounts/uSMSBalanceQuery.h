#pragma once

// Bought, sent and remaining message counts of the SMS account and its last recharge time.

#include "client/shell/ybFormIntf.h"

#include <memory>

namespace Ui {
class TfrmSMSBalanceQuery;
}

namespace yb {

class TfrmSMSBalanceQuery : public TYbExceptionForm {
public:
    explicit TfrmSMSBalanceQuery(QWidget* parent = nullptr);
    ~TfrmSMSBalanceQuery() override;

    // Fills the fields from the server; false when it refused.
    bool LoadBalance();

private:
    std::unique_ptr<Ui::TfrmSMSBalanceQuery> ui_;
};

// Modal, owned by the application window; a refused query shows its box instead.
void ShowBalanceQuery();

}  // namespace yb
