#pragma once

// The wallet's switch and this month's opening amount.

#include "client/business/wallet/ybPersonMoneyUtils.h"
#include "client/shell/ybFormIntf.h"

#include <memory>

namespace Ui {
class TfmStartCountCfg;
}

namespace yb {

// The hint of setting the opening amount by SMS to the operator's number.
QString InitHintText(const QString& spCodeInfo);

class TfmStartCountCfg : public TChildTabForm {
public:
    explicit TfmStartCountCfg(QWidget* parent = nullptr);
    ~TfmStartCountCfg() override;

    void chkEnablePersonAccountClick();
    void btnSetStartCountClick();
    // Bound to nothing: switches the wallet to the other state.
    void ToggleEnabled();

private:
    void ShowOpeningAmount();
    void SetEnabled(bool value);

    std::unique_ptr<Ui::TfmStartCountCfg> ui_;
    std::unique_ptr<TPersonMoneySetting> setting_;
};

}  // namespace yb
