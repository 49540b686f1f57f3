#pragma once

// The member dialog of the SMS-group console ("成员信息"): a member's name and mobile.

#include "client/shell/ybFormIntf.h"

#include <QChar>
#include <QString>

#include <memory>

class QLineEdit;
class QPushButton;

namespace Ui {
class TfmMeberEdit;
}

namespace yb {

inline constexpr int kMemberNameMaxLength = 20;
inline constexpr int kMemberMobileMaxLength = 12;

// Keys the mobile edit lets through: Ctrl+C (#3), Ctrl+X (#24), ",", digits and Backspace.
bool MemberMobileKeyAllowed(QChar key);

class TfmMeberEdit : public TYbExceptionForm {
public:
    explicit TfmMeberEdit(QWidget* parent = nullptr);
    ~TfmMeberEdit() override;

    QLineEdit* edtName;
    QLineEdit* edtMobile;
    QPushButton* btnOK;
    QPushButton* btnCancel;

    // The checks, then OK; a failed check raises EYbException and the dialog stays.
    void btnOKClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::unique_ptr<Ui::TfmMeberEdit> ui_;
};

// Shows the member dialog with the name and mobile; true with the edited values after OK.
bool EditSMSGroupMember(QString& name, QString& mobile);

}  // namespace yb
