#pragma once

// The account's past recharges: number, amount and time, in the server's order.

#include "client/shell/ybFormIntf.h"
#include "platform/ui/Grids.h"

#include <memory>

namespace Ui {
class TfrmSmsHisPay;
}

namespace yb {

class TClientDataSet;

// Columns and one numbered empty row, then one row per recharge (fields UserMoney and
// ChargeTime) when there are any.
void FillHistoryPayGrid(TStringGridModel& grid, TClientDataSet* payments);

class TfrmSmsHisPay : public TYbExceptionForm {
public:
    explicit TfrmSmsHisPay(QWidget* parent = nullptr);
    ~TfrmSmsHisPay() override;

    TStringGridModel& Grid();

private:
    std::unique_ptr<Ui::TfrmSmsHisPay> ui_;
};

// Modal, owned by the application window.
void ShowHisPay();

}  // namespace yb
