#include "server/core/RelayFamilies.h"

#include "server/core/CalendarMethods.h"
#include "server/core/ConfigMethods.h"
#include "server/core/RulesStore.h"
#include "server/core/SqlMethods.h"
#include "server/core/SurveyMethods.h"
#include "server/core/WalletMethods.h"

namespace yb {

TRelayHandlers CreateRelayHandlers(TServerContext& context) {
    TRelayHandlers handlers;
    RegisterSqlMethods(handlers, context);
    RegisterConfigMethods(handlers, context);
    RegisterCalendarMethods(handlers, context);
    RegisterWalletMethods(handlers, context);
    RegisterSurveyMethods(handlers, context);
    return handlers;
}

void RegisterFamilyTestControls(TTestControls& controls, TServerContext& context) {
    RegisterSessionTestControl(controls, context);
    RegisterSurveyTestControls(controls, context);
}

}  // namespace yb
