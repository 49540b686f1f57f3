#pragma once

// The operator family of relay methods: an account's operators, their quotas, send ids and
// information. Only RelayFamilies uses it, to register the methods.

namespace yb {

struct TRelayHandlers;
class TServerContext;

// What ybGetOperatorList shows in OperPassword to the administrator: passwords are kept
// hashed, and ybModifyOperator keeps the password unchanged when it gets this text back.
// Control characters, which nobody types, so that any password a user chooses (even
// "******") is taken; the password edit shows them masked.
inline constexpr char16_t OperatorPasswordPlaceholder[] = u"\x01\x01\x01\x01\x01\x01";

// The operators of the signed-in account: list, add, modify, delete, administrator flag,
// current id, quotas (-1 = no quota), send ids, the operator's information text and its
// SP-code information. Changes to other operators need the administrator.
void RegisterOperatorMethods(TRelayHandlers& handlers, TServerContext& context);

}  // namespace yb
