#pragma once

// The change notices sent when a bill is posted in a query database, and the "erp-event" test
// control that posts one. RelayFamilies registers the control; the notices are charged and sent
// through ChargeAndSend like every other message.

#include "server/sql/ErpDatabase.h"

#include <QString>

namespace yb {

class TServerContext;
class TTestControls;

// The change notices the server sends when a bill is posted in the query database: for
// each enabled notice instance whose condition the bill meets, one message of kind "im" to
// the instance's receivers, charged to the server's SMS account (ybSetAccount); then the
// sale follow-up to the bill's customer. Receivers that don't read, unreadable parameters
// and refused sends are logged and skipped. Answers the messages sent.
int SendErpNotices(TServerContext& context, const QString& queryDb, const TErpBill& bill,
                   qint64 billId);

// The "erp-event" test control (documented in Gateway.h).
void RegisterErpNoticeTestControls(TTestControls& controls, TServerContext& context);

}  // namespace yb
