/*
 * The stock-alarm page: the shared notice page on StockAlarmFamily, opened with an empty title.
 */
#include "client/business/alarms/uSmsStockAlarm.h"

namespace yb {

TfrmSmsStockAlarm::TfrmSmsStockAlarm(QWidget* parent)
    : TfrmSmsAlarmPage(StockAlarmFamily(), parent) {}

void TfrmSmsStockAlarm::OpenNotify(const QString& imName, const QString& hint) {
    Open(imName, {}, hint);
}

}  // namespace yb
