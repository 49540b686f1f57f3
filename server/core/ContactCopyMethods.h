#pragma once

// The relay methods on an operator's address-book copy kept by the server, and the contacts'
// mobiles. Only RelayFamilies uses it, to register the methods.

namespace yb {

struct TRelayHandlers;
class TServerContext;

// The operator's address-book copy on the server (upload replaces it; download answers it
// as three packets and deletes it when asked) and ybGetContactorMobiles (the operator's
// contacts of the SMS tables: Id, FullName, Mobile).
void RegisterContactCopyMethods(TRelayHandlers& handlers, TServerContext& context);

}  // namespace yb
