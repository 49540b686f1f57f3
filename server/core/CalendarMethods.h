#pragma once

namespace yb {

struct TRelayHandlers;
class TServerContext;

// The signed-in operator's schedule rules: YBGetCalendarRules, YBAddCalendarRule,
// YBModifyCalendarRule, YBDeleteCalendarRule.
void RegisterCalendarMethods(TRelayHandlers& handlers, TServerContext& context);

}  // namespace yb
