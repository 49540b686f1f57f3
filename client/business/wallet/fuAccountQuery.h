/*
 * Declares the totals page: a data source loads a period's per-type totals, and the observer bound
 * to it fills the grid.
 */
#pragma once

// Totals per money type of a period.

#include "client/business/wallet/ybPersonMoneyUtils.h"
#include "client/shell/ybFormIntf.h"

#include <memory>

namespace Ui {
class TfmAccountQuery;
}

namespace yb {

class TPeriodControls;

class TfmAccountQuery : public TChildTabForm {
public:
    explicit TfmAccountQuery(QWidget* parent = nullptr);
    ~TfmAccountQuery() override;

    TStringGridModel& Grid();
    void btnOkClick();

private:
    std::unique_ptr<Ui::TfmAccountQuery> ui_;
    // Its QObject parent is the period combo, so it is not deleted here.
    TPeriodControls* period_;
    TPersonMoneyTypeTotalsDataSource totalSource_;
    TPersonMoneyTypeTotal totals_;
};

}  // namespace yb
