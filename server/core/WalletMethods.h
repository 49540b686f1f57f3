#pragma once

// The personal wallet family of relay methods. Only RelayFamilies uses it, to register the methods.

namespace yb {

struct TRelayHandlers;
class TServerContext;

// The signed-in operator's personal wallet: its switch and alarm, the opening amount of a
// month, the income (positive) and expense (negative) entries by money type and their totals.
void RegisterWalletMethods(TRelayHandlers& handlers, TServerContext& context);

}  // namespace yb
