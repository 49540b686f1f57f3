#pragma once

// The partner picker: one customer or supplier ("往来单位") of the ERP partner tree, on the
// tree-picker design of the goods picker.

#include "client/messaging/send/uSmsSelGoods.h"

#include <memory>

class QLabel;

namespace Ui {
class TfrmSelPartner;
}

namespace yb {

using TPartnersRec = TTreeItemRec;

class TfrmSelPartner : public TfrmSmsTreePicker {
public:
    explicit TfrmSelPartner(QWidget* parent = nullptr);
    ~TfrmSelPartner() override;

    QLabel* lblTitle;
    TSMSDbGrid* grdPartners;
    TClientDataSet& cdsPartners;

private:
    std::unique_ptr<Ui::TfrmSelPartner> ui_;
};

// Opens at parentId ("" the root); true with the chosen partner after OK (the record
// untouched when the level was empty).
bool SelectPartner(TPartnersRec& partner, const QString& parentId);

}  // namespace yb
