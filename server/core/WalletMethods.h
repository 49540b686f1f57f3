#pragma once

namespace yb {

struct TRelayHandlers;
class TServerContext;

// The signed-in operator's personal wallet: its switch and alarm, the opening amount of a
// month, the income (positive) and expense (negative) entries by money type and their totals.
void RegisterWalletMethods(TRelayHandlers& handlers, TServerContext& context);

}  // namespace yb
