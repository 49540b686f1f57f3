#pragma once

// Recharge of the SMS account with a prepaid card, with the ways to buy one, the online
// shop's link, the recharge history and the low-balance alarm.

#include "client/shell/ybFormIntf.h"

#include <QString>

#include <memory>

namespace Ui {
class TfrmSMSPayApply;
}

namespace yb {

// The online shop's address: key OnlineShopUrl of section "System" of mvServer.ini beside
// the library; "" when it is not set or is no http(s) address.
QString OnlineShopUrl();
// An absolute http or https address with a host (what the shop link may open: anything else
// would reach the shell as a program to start).
bool IsWebAddress(const QString& text);

class TfrmSMSPayApply : public TYbExceptionForm {
public:
    explicit TfrmSMSPayApply(QWidget* parent = nullptr);
    ~TfrmSMSPayApply() override;

    void BtOKClick();
    void lblTaobaoClick();
    void BthistoryClick();
    void btnAlarmSetClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::unique_ptr<Ui::TfrmSMSPayApply> ui_;
};

// Modal, owned by the application window.
void ShowPayApplyForm();

}  // namespace yb
