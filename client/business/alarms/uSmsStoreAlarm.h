#pragma once

// The "商品入库通知" page: the goods item taken into stock. Shares the notice-page implementation.

#include "client/business/alarms/uSmsSaleAlarm.h"

namespace yb {

class TfrmSmsStoreAlarm : public TfrmSmsAlarmPage {
public:
    explicit TfrmSmsStoreAlarm(QWidget* parent = nullptr);
    void OpenNotify(const QString& imName, const QString& hint);
};

}  // namespace yb
