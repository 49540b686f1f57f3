#pragma once

// The dialog of a new wallet entry: a money type (listed or new), an amount and a comment.

#include "client/business/wallet/ybPersonMoneyUtils.h"
#include "client/shell/ybFormIntf.h"

#include <memory>

namespace Ui {
class TfmInOutItemEdit;
}

namespace yb {

class TfmInOutItemEdit : public TYbExceptionForm {
public:
    explicit TfmInOutItemEdit(QWidget* parent = nullptr);
    ~TfmInOutItemEdit() override;

    QString ItemText() const;
    QString CommentText() const;
    // The number of the amount edit (checked by OK).
    double Amount() const;

    void btnOkClick();

private:
    std::unique_ptr<Ui::TfmInOutItemEdit> ui_;
    TPersonMoneyTypesDataSource typeSource_;
    TPersonMoneyType types_;
};

}  // namespace yb
