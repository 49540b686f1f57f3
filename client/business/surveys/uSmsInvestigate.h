#pragma once

// The account's SMS surveys: listed with their reply numbers, created, changed, closed and
// sent, with their answer counts and a prize draw among the phones of the most frequent
// answer.

#include "client/shell/ybFormIntf.h"
#include "platform/data/DBClient.h"

#include <QString>

#include <memory>

namespace Ui {
class TfrmSmsInvestigate;
}

namespace yb {

class TSMSDbGrid;

// The answer to draw among: the first answer with the strictly highest Count in the
// packet's order; empty when there are no answers or that count is 0.
QString InvestigateDrawKey(TDataSet& answers);
// Whether the current survey is closed ("Finished" reads "True").
bool InvestigateFinished(TDataSet& surveys);

class TfrmSmsInvestigate : public TYbExceptionForm {
public:
    explicit TfrmSmsInvestigate(QWidget* parent = nullptr);
    ~TfrmSmsInvestigate() override;

    TSMSDbGrid& grdInvestigate();
    // The surveys from the service; a refusal is shown and aborts, keeping the list.
    void LoadInvestigates();

    void btnAddClick();
    void btnModifyClick();
    void btnFinishClick();
    void btnSendClick();
    void btnResultClick();
    void btnAwardClick();

    TClientDataSet cdsInvestigate;
    TDataSource dsInvestigate{&cdsInvestigate};

private:
    // The current survey's id, 0 when there is none.
    int CurrentId();
    // The current survey's id when it is still open, else 0.
    int CurrentOpenId();

    std::unique_ptr<Ui::TfrmSmsInvestigate> ui_;
};

// Modal, freed when closed.
void ShowSmsInvestigate();

}  // namespace yb
