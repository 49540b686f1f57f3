#pragma once

// The broadcast family of relay methods (an account's notices to its staff or its customers). Only
// RelayFamilies uses it, to register the methods.

namespace yb {

struct TRelayHandlers;
class TServerContext;

// Broadcasts of the account: list, add, modify, delete (type 0 internal, 1 customers; the
// finish time not in the past), and the unexpired ones due for this client by creation
// time: the account's own, and the customer broadcasts of the agent that filed it.
void RegisterBroadcastMethods(TRelayHandlers& handlers, TServerContext& context);

}  // namespace yb
