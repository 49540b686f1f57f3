#pragma once

// The configuration family of relay methods: the database settings, the server's own SMS account,
// the query-code mobiles and the send plans. Only RelayFamilies uses it, to register the methods.

namespace yb {

struct TRelayHandlers;
class TServerContext;

// The server's configuration: ybIsNullConfig, ybAccountLoad, ybAccountSave,
// YBGetAccountNames, ybGetAccount, ybSetAccount, ybBindingMobil, ybCreateNewPlan.
void RegisterConfigMethods(TRelayHandlers& handlers, TServerContext& context);

}  // namespace yb
