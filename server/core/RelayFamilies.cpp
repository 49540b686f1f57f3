#include "server/core/RelayFamilies.h"

#include "server/core/ConfigMethods.h"
#include "server/core/SqlMethods.h"

namespace yb {

TRelayHandlers CreateRelayHandlers(TServerContext& context) {
    TRelayHandlers handlers;
    RegisterSqlMethods(handlers, context);
    RegisterConfigMethods(handlers, context);
    return handlers;
}

void RegisterFamilyTestControls(TTestControls& controls, TServerContext& context) {
    // No family has controls of its own yet.
    (void)controls;
    (void)context;
}

}  // namespace yb
