#pragma once

// The editor of one message signature.

#include "client/shell/ybFormIntf.h"

#include <QString>

#include <memory>

namespace Ui {
class TfrmSmsSignEdit;
}

namespace yb {

class TfrmSmsSignEdit : public TYbExceptionForm {
public:
    explicit TfrmSmsSignEdit(QWidget* parent = nullptr);
    ~TfrmSmsSignEdit() override;

    // Change mode with the signature's text; without it the editor makes a new one.
    void SetSign(const QString& sign);
    // Trimmed.
    QString Sign() const;

    void btnOKClick();

private:
    std::unique_ptr<Ui::TfrmSmsSignEdit> ui_;
};

}  // namespace yb
