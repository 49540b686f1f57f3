/*
 * The stock-in page: the shared notice page on StoreAlarmFamily, opened with an empty title.
 */
#include "client/business/alarms/uSmsStoreAlarm.h"

namespace yb {

TfrmSmsStoreAlarm::TfrmSmsStoreAlarm(QWidget* parent)
    : TfrmSmsAlarmPage(StoreAlarmFamily(), parent) {}

void TfrmSmsStoreAlarm::OpenNotify(const QString& imName, const QString& hint) {
    Open(imName, {}, hint);
}

}  // namespace yb
