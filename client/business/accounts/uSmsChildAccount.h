#pragma once

// The customer accounts an agent account has filed, with their balances and recharges, and
// the filing of a new one.

#include "client/shell/ybFormIntf.h"
#include "platform/data/DBClient.h"

#include <memory>

namespace Ui {
class TfrmSmsChildAccount;
}

namespace yb {

class TSMSDbGrid;

class TfrmSmsChildAccount : public TYbExceptionForm {
public:
    explicit TfrmSmsChildAccount(QWidget* parent = nullptr);
    ~TfrmSmsChildAccount() override;

    TSMSDbGrid& Grid();
    // The filed accounts from the service; a refusal is shown and aborts, keeping the list.
    void LoadChildAccounts();

    void btnAddChildAccountClick();
    void btnChargeInfoClick();
    void GridDblClick() { btnChargeInfoClick(); }

    TClientDataSet ClientDataSet;
    TDataSource DataSource{&ClientDataSet};

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::unique_ptr<Ui::TfrmSmsChildAccount> ui_;
};

// Modal without owner, freed when closed.
void ShowSmsChildAccount();

}  // namespace yb
