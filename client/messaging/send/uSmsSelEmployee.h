#pragma once

// The employee picker: one leaf of the ERP employee tree, on the tree-picker design.

#include "client/messaging/send/uSmsSelGoods.h"

#include <memory>

namespace Ui {
class TfrmSelEmployee;
}

namespace yb {

using TEmployeeRec = TTreeItemRec;

class TfrmSelEmployee : public TfrmSmsTreePicker {
public:
    explicit TfrmSelEmployee(QWidget* parent = nullptr);
    ~TfrmSelEmployee() override;

    TSMSDbGrid* grdEmployee;
    TClientDataSet& cdsEmployee;

private:
    std::unique_ptr<Ui::TfrmSelEmployee> ui_;
};

// Opens at parentId ("" the root); true with the chosen employee after OK (the record
// untouched when the level was empty).
bool SelectEmployee(TEmployeeRec& employee, const QString& parentId);

}  // namespace yb
