#pragma once

// The SMS sign-in: a mobile number and its password; the server answers with the accounts
// the mobile may act for, and the chosen one becomes the session's account and operator.

#include "client/shell/ybFormIntf.h"

#include <QString>

#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace Ui {
class TfrmSmsLogin;
}

namespace yb {

// The last six mobiles signed in with, as comma text under the current user's key.
inline constexpr char16_t kLoginMobilesKey[] = u"\\SOFTWARE\\Trelm\\YB2";
inline constexpr char16_t kLoginMobilesValue[] = u"LoginMobiles";
inline constexpr int kMaxLoginMobiles = 6;

class TfrmSmsLogin : public TYbExceptionForm {
public:
    explicit TfrmSmsLogin(QWidget* parent = nullptr);
    ~TfrmSmsLogin() override;

    // Asks the server for the mobile's accounts; with several the user picks one. False
    // with the text to show (empty when the user cancelled the choice).
    bool VerifyLogin(const QString& mobile, const QString& password, QString& errorText,
                     QString& sPassword, QString& sAccount, QString& mPassword, QString& mAccount);

    QLabel* lblMobile;
    QLabel* lblPassword;
    QComboBox* cmbMobile;
    QLineEdit* edtPassword;
    QPushButton* btnLogin;
    QPushButton* btnCancel;
    QPushButton* btnQuickStart;
    QPushButton* btnAccApply;
    QPushButton* btnRegetPassword;

    void FormCreate();
    void btnLoginClick();
    void btnRegetPasswordClick();
    void btnAccApplyClick();
    void btnQuickStartClick();

private:
    // The checked, trimmed mobile; a bad one is shown and ends the action silently.
    QString CheckedMobile();
    // Puts the mobile first in the list and stores the list.
    void RememberMobile(const QString& mobile);

    std::unique_ptr<Ui::TfrmSmsLogin> ui_;
};

}  // namespace yb
