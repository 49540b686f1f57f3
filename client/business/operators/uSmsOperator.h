#pragma once

// The operators of the SMS account: add, modify, delete, per-operator message quota and
// reply routing. The administrator's row can be neither modified nor deleted.

#include "client/shell/ybFormIntf.h"
#include "platform/ui/Grids.h"

#include <QVariant>

#include <memory>

namespace Ui {
class TfrmSmsOperator;
}

namespace yb {

enum TOperatorColumn : int {
    ocRowNo = 0,
    ocSelect = 1,
    ocAccount = 2,
    ocRemaining = 3,
    ocSendId = 4,
    ocIsAdmin = 5,
    ocPassword = 6,
    ocMobile = 7
};

// Titles, widths (hidden columns 0 wide), and one numbered empty row.
void SetupOperatorGrid(TStringGridModel& grid);
// One row per operator of the list packet, numbered from 1; an empty list keeps one
// numbered empty row.
void FillOperatorGrid(TStringGridModel& grid, const QVariant& operatorList);
// The quota cell's text: "无限制" for -1, else the number.
QString RemainingText(int remaining);
// The account type's name ("" for an unknown type).
QString AccountTypeText(int accountType);

class TfrmSmsOperator : public TYbExceptionForm {
public:
    explicit TfrmSmsOperator(QWidget* parent = nullptr);
    ~TfrmSmsOperator() override;

    TStringGridModel& Grid();
    void LoadOperators();

    void btnAddClick();
    void btnModifyClick();
    void btnDeleteClick();
    void btnRemainingClick();
    void btnSendIdClick();

private:
    // The current row's account, "" on the title row.
    QString currentAccount();

    std::unique_ptr<Ui::TfrmSmsOperator> ui_;
};

// Modal, without owner.
void ShowOperatorManager();

}  // namespace yb
