#pragma once

namespace yb {

struct TRelayHandlers;
class TServerContext;

// The server's configuration: ybIsNullConfig, ybAccountLoad, ybAccountSave,
// YBGetAccountNames, ybGetAccount, ybSetAccount, ybBindingMobil, ybCreateNewPlan.
void RegisterConfigMethods(TRelayHandlers& handlers, TServerContext& context);

}  // namespace yb
