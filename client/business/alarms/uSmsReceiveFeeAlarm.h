#pragma once

// The "应收额度超限报警" page: a customer's receivable over an amount. Shares the notice-page
// implementation.

#include "client/business/alarms/uSmsSaleAlarm.h"

namespace yb {

class TfrmSmsReceiveFeeAlarm : public TfrmSmsAlarmPage {
public:
    explicit TfrmSmsReceiveFeeAlarm(QWidget* parent = nullptr);
    void OpenNotify(const QString& imName, const QString& hint);
};

}  // namespace yb
