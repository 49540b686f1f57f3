#pragma once

// The send window's SMS-group picker: one of the operator's enabled groups.

#include "client/messaging/groups/ybSMSGroupUtils.h"
#include "client/messaging/send/uSmsSend.h"
#include "client/shell/ybFormIntf.h"
#include "platform/ui/Grids.h"

#include <memory>
#include <optional>

class QPushButton;

namespace Ui {
class TfrmSelGroup;
}

namespace yb {

// Grid columns.
enum TSelGroupColumn { sgcRowNo, sgcChoice, sgcName, sgcSpCode, sgcId, sgcCount };

// Titles, widths and row height.
void SetupSelGroupGrid(TStringGridModel& grid);
// The enabled groups, numbered from 1 in list order, the first one chosen; without any,
// one empty row numbered "1".
void FillSelGroupGrid(TStringGridModel& grid, const TSMSGroups& groups);
// Chooses the row, or clears it when it was chosen (unless checkOnly); every other row is
// cleared. Row 0 and rows without id stay as they are.
void ToggleGroupChoice(TStringGridModel& grid, int row, bool checkOnly);
bool AnyGroupChosen(const TStringGridModel& grid);
// The first chosen row; false (group untouched) when row 1 holds no group or nothing is
// chosen.
bool ChosenSmsGroup(const TStringGridModel& grid, TSmsGroupRec& group);

class TfrmSelGroup : public TYbExceptionForm {
public:
    // Holds the shared group list (without members) while it lives; a failing load raises
    // here.
    explicit TfrmSelGroup(QWidget* parent = nullptr);
    ~TfrmSelGroup() override;

    TStringGrid* grdSmsGroup;
    QPushButton* btnOK;
    QPushButton* btnClose;

    void btnOKClick();
    void grdSmsGroupDblClick();

private:
    void FormCreate();

    std::unique_ptr<Ui::TfrmSelGroup> ui_;
    std::optional<TSMSGroupsUse> groups_;
};

// Shows the picker; true with the chosen group after OK.
bool SelectSmsGroup(TSmsGroupRec& group);

}  // namespace yb
