#pragma once

// The gift messages of the account: when, how many, until when, and what expiry cuts.

#include "client/shell/ybFormIntf.h"
#include "platform/ui/Grids.h"

#include <memory>

namespace Ui {
class TfrmSmsAccPresentFeeInfo;
}

namespace yb {

class TClientDataSet;

// Columns and one numbered empty row, then one row per gift (DateTime, Count,
// ExpireDateTime, ExpireCutCount) when there are any.
void FillPresentGrid(TStringGridModel& grid, TClientDataSet* gifts);

class TfrmSmsAccPresentFeeInfo : public TYbExceptionForm {
public:
    explicit TfrmSmsAccPresentFeeInfo(QWidget* parent = nullptr);
    ~TfrmSmsAccPresentFeeInfo() override;

    TStringGridModel& Grid();

private:
    std::unique_ptr<Ui::TfrmSmsAccPresentFeeInfo> ui_;
};

// Modal, owned by the application window.
void ShowPresentFeeInfo();

}  // namespace yb
