#pragma once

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
