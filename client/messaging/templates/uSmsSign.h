#pragma once

// The signature manager: the account's message signatures, kept by the relay service, listed,
// added, changed and deleted.

#include "client/shell/ybFormIntf.h"
#include "platform/data/DBClient.h"

#include <QString>

#include <memory>

namespace Ui {
class TfrmSmsSign;
}

namespace yb {

class TfrmSmsSign : public TYbExceptionForm {
public:
    explicit TfrmSmsSign(QWidget* parent = nullptr);
    ~TfrmSmsSign() override;

    // Loads the signatures; a refusal is shown and ends in the silent abort.
    void Open();
    TClientDataSet& Signs() { return signs_; }
    // The signature "选择" took.
    const QString& Selected() const { return selected_; }

    void btnNewClick();
    void btnEditClick();
    void btnDeleteClick();
    void btnSelectClick();

private:
    // The current row's id, 0 without one.
    int currentId();

    std::unique_ptr<Ui::TfrmSmsSign> ui_;
    TClientDataSet signs_;
    TDataSource source_{&signs_};
    QString selected_;
};

// Modal; nothing shows when the list can't be loaded.
void ShowSignManager();

}  // namespace yb
