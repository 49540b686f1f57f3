#pragma once

// A survey's answer counts, the most frequent answer first.

#include "client/shell/ybFormIntf.h"
#include "platform/data/DBClient.h"

#include <memory>

namespace Ui {
class TfrmInvestigateResult;
}

namespace yb {

class TSMSDbGrid;

// Replaces the counts with those of the packet (Key, Count): keys in upper case.
void FillInvestigateResult(TClientDataSet& counts, const QVariant& packet);

class TfrmInvestigateResult : public TYbExceptionForm {
public:
    explicit TfrmInvestigateResult(QWidget* parent = nullptr);
    ~TfrmInvestigateResult() override;

    void SetInvestigateId(int id) { investigateId_ = id; }
    int InvestigateId() const { return investigateId_; }
    TSMSDbGrid& grdResult();

    // The counts from the service, sorted by count descending; a refusal is shown and
    // aborts, keeping the rows shown.
    void LoadResult();
    void btnRefreshClick() { LoadResult(); }

    TClientDataSet cdsResult;
    TDataSource dsResult{&cdsResult};

protected:
    void showEvent(QShowEvent* event) override;

private:
    int investigateId_ = 0;
    bool shown_ = false;
    std::unique_ptr<Ui::TfrmInvestigateResult> ui_;
};

}  // namespace yb
