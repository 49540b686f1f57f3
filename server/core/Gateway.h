#pragma once

// The simulated SMS gateway: the number rules, message parts, the outbox every send lands in, the
// query codes' mobiles, and the test controls that inject received messages, phone queries and
// commands and read the outbox. The sending families (send, SMS groups, operators, accounts,
// configuration), RelayFamilies and main use it.

#include "platform/win/DateTime.h"

#include <QString>
#include <QStringList>

namespace yb {

class TServerContext;
class TTestControls;

// The simulated SMS gateway: nothing reaches a phone network. Sent messages land in the
// outbox of server.db (read by the test controls); received messages, phone queries and
// SMS-group messages are injected through the test controls.

// The number rules of the gateway, the same as the client's: 0 valid; -1 empty or wrong
// length; -2 a character that is no digit; -3 a wrong beginning (mobiles begin 13, 15 or
// 18 and have 11 digits; numbers beginning 0 have at most 12).
int CheckGatewayMobile(const QString& mobile);
// The refusal text of a bad number ("" for a valid one).
QString GatewayMobileError(const QString& mobile);

// Parts of one message to one number, counted in UTF-16 units: to a number beginning "1"
// 69 characters fit one part and a longer text goes in parts of 64; to any other number
// (PHS) 58 fit and parts hold 53. An empty text has no parts.
int SmsPartCount(const QString& content, const QString& mobile);
// Messages taken from the balance for one text to these numbers: each number's parts.
qint64 ChargedParts(const QString& content, const QStringList& mobiles);

// Kinds of outbox messages: "send" (ybSendMulti), "spcode" (YBSpecialSPCodeSend), "group"
// (YBUserGroupSend), "group-relay" (a member's message to the other members), "verify" (an
// application code), "password" (ybRegetPassword), "query" (the answer to a phone's query code);
// the fee bill counts "calendar" and "wallet" sends of other families the same way.
struct TOutboxMessage {
    qint64 AccountId = 0;
    qint64 OperatorId = 0;
    QString Kind;
    QString SPCode;
    QStringList Mobiles;
    QString Content;
    int Parts = 0;       // parts of one copy, to the first number
    qint64 Charged = 0;  // messages taken from the balance
    TDateTime SendTime;  // 0: the server's time
};
// Puts a message into the outbox at the server's time; answers its id.
qint64 PutOutbox(TServerContext& context, const TOutboxMessage& message);

// Reads again which mobiles may query each quick query code: the code's own mobiles and
// those of every code group holding it. Runs at start, after the demo seed and at
// ybBindingMobil; a query is answered only to mobiles bound then.
void BindQueryCodeMobiles(TServerContext& context);

// Test controls of the gateway (arguments -> answer):
//   outbox {}                             -> {"messages": [{id, kind, spCode, mobiles,
//                                             content, parts, accountId, operatorId,
//                                             sendTime, charged}, ...]} oldest first
//   clear-outbox {}                       -> {}
//   receive {mobile, content, operatorId?, time?}  -> {"id": n}  a received message
//                                             (Sms_ReceiveLog, SmsType 1, State 1)
//   phone-query {mobile, qryCode, response, content?, smsType?(2|3), operatorId?, time?}
//                                         -> {"id": n}  (SmsType 2 or 3, State 10)
//   phone-command {mobile, text, time?} -> {"answered": true, "response", "id"} or
//                                             {"answered": false}  a text from a phone:
//                                             first word the code (any case), the rest its
//                                             parameter; answered when the code is enabled,
//                                             the mobile bound for it and a query database
//                                             set: the code's procedure runs there, one log
//                                             row (SmsType 2, State 10) and one outbox
//                                             message of kind "query" to the mobile, charged
//                                             to the account that owns the codes (the
//                                             ybSetAccount account, else the signed-in one;
//                                             none, or too small a balance: not answered)
//   group-message {groupId, mobile, content} -> {"id": n}  a member's message to an SMS
//                                             group, relayed to the other enabled
//                                             members; from a member who may not send or
//                                             is switched off nothing is kept: {"id": 0}
//   group-member {groupId, mobile, enabled?, allowSend?} -> {}  sets a member's flags
//                                             (true/false), e.g. a member the service
//                                             has switched off
//   balance {accountId, remain, totalBuy?, totalSend?}  -> {}
//   quota {operatorId, remaining}         -> {}  -1 = no quota
//   card {cardNo, password, messages, money} -> {}  a prepaid card
//   present {accountId, count, expireCutCount?, days?} -> {"id": n}  gift messages
//   payment {accountId, money, messages, cardNo?, online?, time?} -> {}  a recharge booked
//                                             as a card recharge books it (Payment row,
//                                             ChargeTotal, TotalBuy, Remain, LastPayDate)
//   account-state {accountId, smsQuery?, accountType?, attr?, contact?} -> {}
//   clock {time?}                         -> {}  fixes the server's clock at
//                                             "yyyy-mm-dd hh:nn:ss"; without time the
//                                             wall clock returns
//   erp-event {kind, partnerId?, total?, lines?: [{goodsId, qty, amount?}], date?}
//                                         -> {"billId": n, "notices": k}  a bill posted in
//                                             the query database (ErpNotices.h): kind "sale",
//                                             "receipt", "payment", "expense" or "stock-in";
//                                             a sale's total is the sum of its line amounts,
//                                             one without lines takes its total (a sale with
//                                             neither is refused); unknown partners or goods
//                                             are refused. Then per
//                                             enabled notice instance one "im" message to its
//                                             Phones, charged to the ybSetAccount account, in
//                                             this order: the bill notices of its kind when the
//                                             total reaches the amount; for a stock-in the
//                                             stock-in notices of its goods; after a sale the
//                                             receivable alarm of its partner (receivable now
//                                             above the amount), the low-stock alarms of its
//                                             goods (stock now below the quantity) and each
//                                             enabled follow-up (sms_IMNotify with a Content):
//                                             its procedure's mobiles for the bill, those of
//                                             its black list left out. Unreadable parameters,
//                                             bad receivers and refused sends are logged and
//                                             skipped.
// Times ("time") are "yyyy-mm-dd hh:nn:ss"; default: the server's clock.
void RegisterGatewayTestControls(TTestControls& controls, TServerContext& context);

}  // namespace yb
