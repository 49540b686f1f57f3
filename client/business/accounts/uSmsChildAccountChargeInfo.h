#pragma once

// The recharges of one filed customer account.

#include "client/shell/ybFormIntf.h"
#include "platform/data/DBClient.h"

#include <QString>

#include <memory>

namespace Ui {
class TfrmChildAccountChargeInfo;
}

namespace yb {

class TSMSDbGrid;

class TfrmChildAccountChargeInfo : public TYbExceptionForm {
public:
    explicit TfrmChildAccountChargeInfo(QWidget* parent = nullptr);
    ~TfrmChildAccountChargeInfo() override;

    QString ChildAccount() const { return childAccount_; }
    void SetChildAccount(const QString& account);
    TSMSDbGrid& Grid();

    // The account's recharges; a refusal is shown and aborts, the list staying empty.
    void FormShow();

    TClientDataSet ClientDataSet;
    TDataSource DataSource{&ClientDataSet};

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::unique_ptr<Ui::TfrmChildAccountChargeInfo> ui_;
    QString childAccount_;
    bool shown_ = false;
};

}  // namespace yb
