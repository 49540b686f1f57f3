#pragma once

// The "商品库存报警通知" page: a goods item's stock below a quantity. Shares the notice-page
// implementation.

#include "client/business/alarms/uSmsSaleAlarm.h"

namespace yb {

class TfrmSmsStockAlarm : public TfrmSmsAlarmPage {
public:
    explicit TfrmSmsStockAlarm(QWidget* parent = nullptr);
    void OpenNotify(const QString& imName, const QString& hint);
};

}  // namespace yb
