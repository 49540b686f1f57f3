#pragma once

// The list of every relay method family and of their test controls: the one place a new family is
// added. main, the in-process server of the tests and the relay fuzzer build their handlers here.

#include "server/core/RelayService.h"

namespace yb {

class TServerContext;
class TTestControls;

// The handlers of every method family of the server. A new family adds its Register call to
// the list in RelayFamilies.cpp; methods that no family fills answer "not implemented".
TRelayHandlers CreateRelayHandlers(TServerContext& context);

// The test controls of the method families (beyond the built-in ones of TTestControls); a
// family adds its Register call to the list in RelayFamilies.cpp.
void RegisterFamilyTestControls(TTestControls& controls, TServerContext& context);

}  // namespace yb
