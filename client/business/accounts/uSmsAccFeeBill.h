#pragma once

// The account's consumption summary: fee names and numbers filled by the server, with the
// gift-message details and the message history a click away.

#include "client/shell/ybFormIntf.h"
#include "platform/ui/Grids.h"

#include <QString>

#include <memory>

namespace Ui {
class TfrmSmsAccFeeBill;
}

namespace yb {

class TClientDataSet;

// The layout with its preset names: 17 rows, no fixed row or column.
void SetupFeeBillGrid(TStringGridModel& grid);
// The account name in row 0 and one row per fee (FeeName, FeeNum) from row 2 on; the
// server's rows replace the preset ones.
void FillFeeBillGrid(TStringGridModel& grid, TClientDataSet& fees, const QString& account);

class TfrmSmsAccFeeBill : public TYbExceptionForm {
public:
    explicit TfrmSmsAccFeeBill(QWidget* parent = nullptr);
    ~TfrmSmsAccFeeBill() override;

    TStringGridModel& Grid();

    void Button1Click();
    void btnSmsRecordClick();

private:
    std::unique_ptr<Ui::TfrmSmsAccFeeBill> ui_;
};

// Modal, owned by the application window.
void ShowFeeBill();

}  // namespace yb
