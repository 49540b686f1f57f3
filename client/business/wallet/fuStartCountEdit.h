#pragma once

// The dialog of this month's opening amount.

#include "client/shell/ybFormIntf.h"

#include <memory>

namespace Ui {
class TfmStartCountEdit;
}

namespace yb {

class TfmStartCountEdit : public TYbExceptionForm {
public:
    explicit TfmStartCountEdit(QWidget* parent = nullptr);
    ~TfmStartCountEdit() override;

    // The number typed, 0 when it is not a number.
    double Amount() const;

private:
    std::unique_ptr<Ui::TfmStartCountEdit> ui_;
};

}  // namespace yb
