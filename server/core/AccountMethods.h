#pragma once

namespace yb {

struct TRelayHandlers;
class TServerContext;

// Accounts and sign-in: account application with its verification code, sign-in by mobile,
// the session (ybSetOperator, ybSetCurrentOperator), passwords, balance, prepaid cards, the
// fee bill, payments, gifts, the balance alarm, account type and attributes, the
// administrator's id and child accounts.
void RegisterAccountMethods(TRelayHandlers& handlers, TServerContext& context);

}  // namespace yb
