#pragma once

// The name dialog of the SMS-group console: the name of a new group, or a group's new name.

#include "client/shell/ybFormIntf.h"

#include <QString>

#include <memory>

class QLineEdit;
class QPushButton;

namespace Ui {
class TfrmSMSGroupApply;
}

namespace yb {

inline constexpr int kGroupNameMaxLength = 20;

class TfrmSMSGroupApply : public TYbExceptionForm {
public:
    // Titled "修改电网" for a rename, else "申请电网".
    explicit TfrmSMSGroupApply(bool rename, QWidget* parent = nullptr);
    ~TfrmSMSGroupApply() override;

    // The trimmed name after OK, empty after Cancel.
    const QString& GroupName() const { return name_; }
    bool Confirmed() const { return confirmed_; }

    QLineEdit* edtGroupName;
    QPushButton* btnOK;
    QPushButton* btnCancel;

    void btnOKClick();
    void btnCancelClick();

private:
    std::unique_ptr<Ui::TfrmSMSGroupApply> ui_;
    QString name_;
    bool confirmed_ = false;
};

// Shows the name dialog (owned by the application window) with the name filled in for a
// rename; true with the trimmed name when the user confirmed.
bool EditSMSGroupName(QString& name, bool rename);

}  // namespace yb
