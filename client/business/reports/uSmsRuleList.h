#pragma once

// The list of general report rules: rules whose code is a phone query code rather than a
// built-in report. It saves nothing itself; the editor writes each rule.

#include "client/shell/ybFormIntf.h"
#include "platform/data/DB.h"
#include "platform/ui/Grids.h"

#include <memory>

namespace Ui {
class TfrmRuleList;
}

namespace yb {

// The list's columns.
enum TRuleListColumn : int {
    rlNo = 0,
    rlName = 1,
    rlModule = 2,
    rlPhones = 3,
    rlSendCount = 4,
    rlId = 5,
    rlCustomQueryCode = 6,
    rlEnabled = 7,
};

// Titles, widths and options of the list grid.
void SetupRuleListGrid(TStringGridModel& grid);
// One numbered row per rule; an empty list keeps one blank row numbered "1".
void FillRuleListGrid(TStringGridModel& grid, TDataSet& rules);

class TfrmRuleList : public TYbExceptionForm {
public:
    explicit TfrmRuleList(QWidget* parent = nullptr);
    ~TfrmRuleList() override;

    TStringGridModel& Grid();

    void InitRuleList();
    void LoadRuleList();

    void btnaddClick();
    void BtnmodClick();
    void btndelClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    // The rule id of the current row; 0 when it is no data row or has none.
    int CurrentRuleId(QString* name = nullptr);

    std::unique_ptr<Ui::TfrmRuleList> ui_;
};

// The tool window's page of the rule list: made and loaded.
std::unique_ptr<QWidget> RuleListPage(QWidget* owner);

}  // namespace yb
