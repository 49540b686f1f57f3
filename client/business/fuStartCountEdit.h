#pragma once

// The dialog of this month's opening amount.

#include "client/shell/ybFormIntf.h"

class QLineEdit;
class QPushButton;

namespace yb {

class TfmStartCountEdit : public TYbExceptionForm {
public:
    explicit TfmStartCountEdit(QWidget* parent = nullptr);
    ~TfmStartCountEdit() override;

    // The number typed, 0 when it is not a number.
    double Amount() const;

private:
    QLineEdit* edtStartCount;
    QPushButton* btnOk;
    QPushButton* btnCancel;
};

}  // namespace yb
