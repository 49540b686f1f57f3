#pragma once

// The entry list shared by two wallet tabs: a six-column grid of entries and the income,
// expense and balance totals under it. Pages put their own controls above the grid.

#include "client/business/wallet/ybPersonMoneyUtils.h"
#include "client/shell/ybFormIntf.h"
#include "platform/ui/Grids.h"

#include <QDate>
#include <QString>

#include <memory>

class QBoxLayout;
class QLineEdit;

namespace Ui {
class TfmInOutAccount;
}

namespace yb {

// An edit that takes a signed decimal number of at most maxLength characters: refused keys
// (Ctrl+V among them) are dropped, Backspace always passes.
void SetNumberEdit(QLineEdit& edit, int maxLength);

// The amount of a text, or -1 when it is not a number (empty included).
double AmountBound(const QString& text);

class TfmInOutAccount : public TChildTabForm {
public:
    explicit TfmInOutAccount(QWidget* parent = nullptr);
    ~TfmInOutAccount() override;

    TStringGridModel& Grid();
    TPersonMoneyIo& Io() { return io_; }

protected:
    // Where a page puts its controls, above the grid.
    QBoxLayout& TopLayout();
    TPersonMoneyIosDataSource& IoSource() { return ioSource_; }
    // The observer fills the grid and the labels show its totals.
    void FillAccount();

private:
    std::unique_ptr<Ui::TfmInOutAccount> ui_;
    TPersonMoneyIosDataSource ioSource_;
    TPersonMoneyIo io_;
};

}  // namespace yb
