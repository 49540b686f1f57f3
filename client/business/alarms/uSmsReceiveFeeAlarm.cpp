/*
 * Receivable-limit alarm page; OpenNotify passes an empty title because this family brings its
 * own.
 */
#include "client/business/alarms/uSmsReceiveFeeAlarm.h"

namespace yb {

TfrmSmsReceiveFeeAlarm::TfrmSmsReceiveFeeAlarm(QWidget* parent)
    : TfrmSmsAlarmPage(ReceiveFeeAlarmFamily(), parent) {}

void TfrmSmsReceiveFeeAlarm::OpenNotify(const QString& imName, const QString& hint) {
    Open(imName, {}, hint);
}

}  // namespace yb
