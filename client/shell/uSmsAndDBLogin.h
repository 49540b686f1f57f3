#pragma once

// The ERP administrator's sign-in before the tool window: the password of the query
// database's super user.

#include "client/shell/ybFormIntf.h"

#include <QString>

#include <memory>

class QLineEdit;
class QPushButton;

namespace Ui {
class TfrmSmsAndDBLogin;
}

namespace yb {

class TfrmSmsAndDBLogin : public TYbExceptionForm {
public:
    // Reads the query database's name and its super user; a database without one raises
    // EAssertionFailed.
    explicit TfrmSmsAndDBLogin(QWidget* parent = nullptr);
    ~TfrmSmsAndDBLogin() override;

    QLineEdit* edtQueryDBName;
    QLineEdit* edtDBUser;
    QLineEdit* edtDBPassword;
    QPushButton* btnLogin;
    QPushButton* btnExit;
    // The super user's login id.
    QString LoginId;

    void FormCreate();
    void btnLoginClick();

private:
    std::unique_ptr<Ui::TfrmSmsAndDBLogin> ui_;
};

}  // namespace yb
