#pragma once

// The query database (查询帐套) setting of the relay server: the SQL login and the ERP
// database that the business messages read.

#include "client/shell/ybFormIntf.h"

#include <QComboBox>
#include <QString>

#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace Ui {
class TfrmDBConnection;
}

namespace yb {

// A combo box that tells before its list drops down, so that the list can be filled then.
class TDropDownComboBox : public QComboBox {
public:
    using QComboBox::QComboBox;
    std::function<void()> OnDropDown;
    void showPopup() override;
};

class TfrmDBConnection : public TYbExceptionForm {
public:
    explicit TfrmDBConnection(QWidget* parent = nullptr);
    ~TfrmDBConnection() override;

    QLabel* lblNote;
    QLabel* lblWarning;
    QRadioButton* rdoWindows;
    QRadioButton* rdoSQLServer;
    QComboBox* edtHost;
    QLabel* lblUser;
    QLineEdit* edtUser;
    QLabel* lblPassword;
    QLineEdit* edtPassword;
    TDropDownComboBox* cbQueryDBName;
    QPushButton* btnOk;
    QPushButton* btnCancel;

    void FormShow();
    void btnOkClick();
    void btnCancelClick();
    void cbQueryDBNameDropDown();
    void rdoWindowsClick();
    void rdoSQLServerClick();

protected:
    void showEvent(QShowEvent* e) override;

private:
    void LoadDBSettings();
    bool shown_ = false;
    std::unique_ptr<Ui::TfrmDBConnection> ui_;
};

// The dialog, owned by the application window, modal; true on OK.
bool ShowDBConnection();

}  // namespace yb
