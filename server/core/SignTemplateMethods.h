#pragma once

// The relay methods on an account's message signatures and the public templates. Only RelayFamilies
// uses it, to register the methods.

namespace yb {

struct TRelayHandlers;
class TServerContext;

// The account's message signatures and the public templates (seeded, read-only).
void RegisterSignTemplateMethods(TRelayHandlers& handlers, TServerContext& context);

}  // namespace yb
