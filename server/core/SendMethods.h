#pragma once

// The send family of relay methods, the receiver-list checks, and the charged send that every
// sender goes through (balance and quota checks, outbox entry, charges). RelayFamilies registers
// the methods; the SMS groups, calendar reminders, report sends and ERP notices send through
// ChargeAndSend.

#include "server/core/MethodSupport.h"

#include <QString>
#include <QStringList>

namespace yb {

struct TRelayHandlers;
class TServerContext;

// One message to many numbers, charged to an account and an operator.
struct TSendOrder {
    QStringList Mobiles;  // checked, without repeats
    QString Content;
    QString Kind;        // the outbox kind (see Gateway.h)
    QString SPCode;      // the number it is sent from; "" for the account's own
    TDateTime SendTime;  // 0: the server's time
};

// The refusal of a send that costs more messages than the account has left; "" when it has
// enough.
QString CheckBalance(sqlite3* store, qint64 accountId, qint64 cost);
// Takes the messages sent from the account's balance and adds them to its sent total.
void TakeFromBalance(sqlite3* store, qint64 accountId, qint64 cost);

// Charges parts x numbers to the account's balance and the operator's quota (-1 = none),
// writes one sms_log row per number with the operator's id and puts the message into the
// outbox. Answers "" when sent, else the refusal text (nothing changed then).
QString ChargeAndSend(TServerContext& context, const TSignedIn& signedIn, const TSendOrder& order);

// The refusal of a receiver list that holds a control character (tab and line breaks pass:
// they separate numbers like blanks); "" otherwise.
QString ReceiversControlError(QStringView list);

// The receivers of a send: the comma list split, checked with the gateway's number rules
// and freed of repeats. Answers "" or the refusal text (and no receivers).
QString ParseReceivers(const QString& list, QStringList& mobiles);

// ybSendMulti and YBSpecialSPCodeSend.
void RegisterSendMethods(TRelayHandlers& handlers, TServerContext& context);

}  // namespace yb
