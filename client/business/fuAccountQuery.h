/*
 * Declares the period-totals tab: its filter controls, its grid, and a data source with the totals
 * object that fills the grid from it.
 */
#pragma once

// Totals per money type of a period.

#include "client/business/ybPersonMoneyUtils.h"
#include "client/shell/ybFormIntf.h"

class QComboBox;
class QDateEdit;
class QPushButton;

namespace yb {

class TPeriodControls;

class TfmAccountQuery : public TChildTabForm {
public:
    explicit TfmAccountQuery(QWidget* parent = nullptr);
    ~TfmAccountQuery() override;

    TStringGridModel& Grid() { return sgdAcountTypies->Model(); }
    void btnOkClick();

private:
    QComboBox* cbbCountType;
    QDateEdit* dtpStartDate;
    QDateEdit* dtpEndDate;
    QPushButton* btnOk;
    TStringGrid* sgdAcountTypies;

    TPeriodControls* period_;
    // Declared before totals_, so it is built before and destroyed after the object that reads it.
    TPersonMoneyTypeTotalsDataSource totalSource_;
    TPersonMoneyTypeTotal totals_;
};

}  // namespace yb
