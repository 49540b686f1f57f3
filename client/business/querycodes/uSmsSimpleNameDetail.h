/*
 * Declares the read-only detail dialog of a quick query code and the free function that opens it.
 * The generated UI type is only forward-declared, which is why the destructor is declared here and
 * defaulted in the source file.
 */
#pragma once

// A quick query code's description, read-only.

#include "client/shell/ybFormIntf.h"

#include <memory>

namespace Ui {
class TfrmSmsSimpleNameDetail;
}

namespace yb {

class TfrmSmsSimpleNameDetail : public TYbExceptionForm {
public:
    explicit TfrmSmsSimpleNameDetail(QWidget* parent = nullptr);
    ~TfrmSmsSimpleNameDetail() override;

    void SetCode(const QString& code, const QString& version, const QString& name,
                 const QString& description, const QString& params);

private:
    std::unique_ptr<Ui::TfrmSmsSimpleNameDetail> ui_;
};

void ShowQueryCodeDetail(const QString& code, const QString& version, const QString& name,
                         const QString& description, const QString& params);

}  // namespace yb
