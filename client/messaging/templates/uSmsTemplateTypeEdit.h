#pragma once

// The editor of a private template type's name.

#include "client/shell/ybFormIntf.h"

#include <QString>

#include <memory>

namespace Ui {
class TfrmSmsTemplateTypeEdit;
}

namespace yb {

class TfrmSmsTemplateTypeEdit : public TYbExceptionForm {
public:
    explicit TfrmSmsTemplateTypeEdit(QWidget* parent = nullptr);
    ~TfrmSmsTemplateTypeEdit() override;

    // Change mode with the type's name; without it the editor makes a new type.
    void SetTypeName(const QString& name);
    // Trimmed.
    QString TypeName() const;

    void btnOKClick();

private:
    std::unique_ptr<Ui::TfrmSmsTemplateTypeEdit> ui_;
};

}  // namespace yb
