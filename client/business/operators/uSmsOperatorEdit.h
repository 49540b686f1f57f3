#pragma once

// Adds an operator or modifies one; in modify mode it remembers the operator's previous
// account name.

#include "client/shell/ybFormIntf.h"

#include <QString>

#include <memory>

namespace Ui {
class TfrmSmsOperatorEdit;
}

namespace yb {

class TfrmSmsOperatorEdit : public TYbExceptionForm {
public:
    explicit TfrmSmsOperatorEdit(QWidget* parent = nullptr);
    ~TfrmSmsOperatorEdit() override;

    // Modify mode with the row's values; without it the dialog adds.
    void SetOperator(const QString& account, const QString& password, const QString& mobile);
    QString OperAccount() const;
    QString OperPassword() const;

    void btnOKClick();

private:
    std::unique_ptr<Ui::TfrmSmsOperatorEdit> ui_;
    QString previousAccount_;  // empty when adding
};

}  // namespace yb
