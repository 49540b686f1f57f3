#pragma once

// The account family of relay methods (application, sign-in, passwords, balance, cards and bills,
// account facts, child accounts) and BookPayment, the one way a recharge is booked. RelayFamilies
// registers the methods; the gateway's test controls and the demo set-up book payments through
// BookPayment.

#include "platform/win/DateTime.h"

#include <QString>

struct sqlite3;

namespace yb {

struct TRelayHandlers;
class TServerContext;

// A recharge of the account: one Payment row, and the messages and money added to its
// state; the last payment date moves forward only. Runs in the caller's transaction.
struct TPayment {
    qint64 AccountId = 0;
    double Money = 0;
    qint64 Messages = 0;
    QString CardNo;
    bool Online = false;
    TDateTime Time;
};
void BookPayment(sqlite3* db, const TPayment& payment);

// Accounts and sign-in: account application with its verification code, sign-in by mobile,
// the session (ybSetOperator, ybSetCurrentOperator), passwords, balance, prepaid cards, the
// fee bill, payments, gifts, the balance alarm, account type and attributes, the
// administrator's id and child accounts.
void RegisterAccountMethods(TRelayHandlers& handlers, TServerContext& context);

}  // namespace yb
