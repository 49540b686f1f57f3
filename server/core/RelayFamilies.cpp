/*
 * Builds the server's complete relay handler table and test-control set by handing one shared
 * table or control set to each method family's Register function in turn. Each family fills only
 * its own part. The same TServerContext is passed to every family.
 */
#include "server/core/RelayFamilies.h"

#include "server/core/AccountMethods.h"
#include "server/core/BroadcastMethods.h"
#include "server/core/CalendarMethods.h"
#include "server/core/ConfigMethods.h"
#include "server/core/ContactCopyMethods.h"
#include "server/core/ErpNotices.h"
#include "server/core/Gateway.h"
#include "server/core/OperatorMethods.h"
#include "server/core/ReportSends.h"
#include "server/core/RulesStore.h"
#include "server/core/SendMethods.h"
#include "server/core/SignTemplateMethods.h"
#include "server/core/SmsGroupMethods.h"
#include "server/core/SqlMethods.h"
#include "server/core/SurveyMethods.h"
#include "server/core/WalletMethods.h"

namespace yb {

// Starts from a table whose slots are all empty std::function objects. A slot no Register call
// fills makes TRelayService raise EServerError with NotImplementedText. A slot filled through
// TRelayBinder keeps a pointer to `context`, so the context must outlive the returned handlers.
TRelayHandlers CreateRelayHandlers(TServerContext& context) {
    TRelayHandlers handlers;
    RegisterSqlMethods(handlers, context);
    RegisterConfigMethods(handlers, context);
    RegisterCalendarMethods(handlers, context);
    RegisterWalletMethods(handlers, context);
    RegisterSurveyMethods(handlers, context);
    RegisterAccountMethods(handlers, context);
    RegisterOperatorMethods(handlers, context);
    RegisterSendMethods(handlers, context);
    RegisterSmsGroupMethods(handlers, context);
    RegisterSignTemplateMethods(handlers, context);
    RegisterContactCopyMethods(handlers, context);
    RegisterBroadcastMethods(handlers, context);
    return handlers;
}

// These family controls are added to the controls that TTestControls already has built in.
void RegisterFamilyTestControls(TTestControls& controls, TServerContext& context) {
    RegisterSessionTestControl(controls, context);
    RegisterSurveyTestControls(controls, context);
    RegisterGatewayTestControls(controls, context);
    RegisterCalendarTestControls(controls, context);
    RegisterReportSendTestControls(controls, context);
    RegisterErpNoticeTestControls(controls, context);
}

}  // namespace yb
