#pragma once

// The account choice of the sign-in: a mobile that may act for several SMS accounts picks
// one of them.

#include "client/shell/ybFormIntf.h"
#include "platform/ui/Grids.h"

#include <QString>

#include <memory>
#include <vector>

class QLabel;
class QPushButton;

namespace Ui {
class TfrmSmsAccountSel;
}

namespace yb {

class TDataSet;

// One account of the sign-in answer.
struct TSmsLoginAccount {
    QString mAccount;
    QString mPassword;
    QString sAccount;
    QString sPassword;
};

class TfrmSmsAccountSel : public TYbExceptionForm {
public:
    explicit TfrmSmsAccountSel(QWidget* parent = nullptr);
    ~TfrmSmsAccountSel() override;

    // One grid row per record, the first one ticked.
    void FillAccounts(TDataSet& dataSet);
    // The ticked row's values.
    void GetSelectedAccount(QString& mAccount, QString& mPassword, QString& sPassword,
                            QString& sAccount) const;

    QLabel* lblNote;
    TStringGrid* grdAccount;
    QPushButton* btnOK;
    QPushButton* btnCancel;

    void FormCreate();
    void grdAccountDblClick();

private:
    // The grid shows the account names only; the rest of each row stays here.
    std::vector<TSmsLoginAccount> accounts_;
    std::unique_ptr<Ui::TfrmSmsAccountSel> ui_;
};

}  // namespace yb
