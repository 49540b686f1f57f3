#pragma once

// The whole entry list with adding and refreshing, and how to book an entry by SMS.

#include "client/business/wallet/fuInOutAccount.h"

namespace Ui {
class TfmInOutAcountManager;
}

namespace yb {

// The hint of booking an entry by SMS to the operator's number.
QString AddIOHintText(const QString& spCodeInfo);

class TfmInOutAcountManager : public TfmInOutAccount {
public:
    explicit TfmInOutAcountManager(QWidget* parent = nullptr);
    ~TfmInOutAcountManager() override;

    void Refresh();
    void btnAddInOutAccountClick();

private:
    std::unique_ptr<Ui::TfmInOutAcountManager> ui_;
};

}  // namespace yb
